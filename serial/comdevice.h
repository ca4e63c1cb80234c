// Which device a COM port number stands for, and how a failed open is told
// to the user.
#pragma once

#include "serialerror.h"

#include <QString>

// Where COM<n> leads: a device path, or the report of a setting that names
// no single device. The program decides how a number maps to a device (it
// keeps a map of its own); this component only opens what it is given.
struct ComDevice {
    QString path;         // the device to open; empty when `problem` is set
    QString problem;      // the text for the user; empty when `path` can be opened
    QString missingHint;  // added to the report when there is no such device: how to point COM<n> elsewhere
};

// A device named "tcp://HOST:PORT": the rig's serial line served over the
// network (ser2net in raw mode, socat), opened as a connection.
bool isNetworkDevice(const QString &path);
// A path in the system's own device names: one beginning with "/" (on
// Windows: "\\.\", as \\.\COM12).
bool isSystemDevicePath(const QString &name);
// What a user may name a device by: an absolute path (on Windows a device
// path, \\.\COM12), or a network device of the form tcp://HOST:PORT.
bool isDeviceName(const QString &name);

// The serial port that COM<n> stands for when nothing else is said:
// /dev/ttyS<n-1>; on Windows the port of that name, \\.\COM<n>.
ComDevice defaultComDevice(int n);

// The text shown when the port called `name` ("COM2 (/dev/ttyUSB0)", or a
// device's path) could not open `path` for `fault`: the device, the
// system's reason and, where one helps, what the user can do about it.
QString openFailureText(const QString &name, const QString &path, const SerialFault &fault,
                        const QString &missingHint = QString());
