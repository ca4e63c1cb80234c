// The serial devices present, by name: what a user sees in a list to pick
// the rig's cable from.
#pragma once

#include <QList>
#include <QString>

struct SerialDevice {
    QString path;          // the device node, /dev/ttyUSB0
    QString stablePath;    // its /dev/serial/by-id/ name where it has one (stays when adapters move), else path
    QString description;   // "FT232R USB UART"
    QString manufacturer;  // "FTDI"
    QString serialNumber;

    // "/dev/ttyUSB0 FT232R USB UART": how a menu or a list names it.
    QString label() const;
};

// Where the list comes from; tests list their pseudo-terminals instead.
class SerialDeviceLister {
public:
    virtual ~SerialDeviceLister() = default;
    virtual QList<SerialDevice> devices() const = 0;
};

// The devices the system has (QSerialPortInfo; on Windows the registry's
// list of COM ports), with their stable names.
class SystemSerialDevices : public SerialDeviceLister {
public:
    QList<SerialDevice> devices() const override;
};
