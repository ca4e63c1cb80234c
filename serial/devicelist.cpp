#include "devicelist.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QHash>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QSerialPortInfo>
#endif

QString SerialDevice::label() const
{
    return description.isEmpty() ? path : path + QLatin1Char(' ') + description;
}

#ifdef Q_OS_WIN
QList<SerialDevice> SystemSerialDevices::devices() const
{
    // The COM ports present, as Windows lists them: each value of
    // HARDWARE\DEVICEMAP\SERIALCOMM names a port (COM5), its name the driver's
    // device (\Device\Silabser0), which tells the kind of adapter.
    QList<SerialDevice> list;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return list;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        wchar_t data[256];
        DWORD dataBytes = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG rc = ::RegEnumValueW(key, i, name, &nameLength, nullptr, &type,
                                        reinterpret_cast<BYTE *>(data), &dataBytes);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS || type != REG_SZ)
            continue;
        data[dataBytes / sizeof(wchar_t)] = L'\0';
        const QString port = QString::fromWCharArray(data).trimmed();
        if (port.isEmpty())
            continue;
        SerialDevice d;
        d.path = QStringLiteral("\\\\.\\") + port;
        d.stablePath = d.path;
        d.description = QString::fromWCharArray(name, int(nameLength));
        list << d;
    }
    ::RegCloseKey(key);
    std::sort(list.begin(), list.end(), [](const SerialDevice &a, const SerialDevice &b) {
        return a.path.size() != b.path.size() ? a.path.size() < b.path.size() : a.path < b.path;
    });
    return list;
}
#else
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
#endif
