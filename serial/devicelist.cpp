#include "devicelist.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>

QString SerialDevice::label() const
{
    return description.isEmpty() ? path : path + QLatin1Char(' ') + description;
}

QList<SerialDevice> SystemSerialDevices::devices() const
{
    // udev's stable names: links in /dev/serial/by-id to the device nodes.
    QHash<QString, QString> stable;
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    for (const QFileInfo &link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        stable.insert(link.canonicalFilePath(), link.absoluteFilePath());

    QList<SerialDevice> list;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        SerialDevice d;
        d.path = info.systemLocation();
        d.stablePath = stable.value(QFileInfo(d.path).canonicalFilePath(), d.path);
        d.description = info.description();
        d.manufacturer = info.manufacturer();
        d.serialNumber = info.serialNumber();
        list << d;
    }
    return list;
}
