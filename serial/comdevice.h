// Which device a COM port number stands for, and how a failed open is told
// to the user.
#pragma once

#include <QString>

// Where COM<n> leads: a device path, or the report of a setting that names
// no single device.
struct ComDevice {
    QString path;     // the device to open; empty when `problem` is set
    QString problem;  // the text for the user; empty when `path` can be opened
};

// The device of COM<n>:
//  1. the environment variable TOLVANE_COM<n>, if set and not empty;
//  2. else the setting "devices/COM<n>" of QSettings("Marvek-soft",
//     "icom-civ") (on Linux the file ~/.config/Marvek-soft/icom-civ.conf,
//     section [devices]), trimmed, if there is one. An entry that is empty,
//     holds a list (an unquoted comma) or is not text gives a `problem`
//     naming the setting and its file, and no path: a mistyped entry must
//     not quietly open some other port;
//  3. else /dev/ttyS<n-1>.
ComDevice ResolveComDevice(int n);

// The text shown when COM<n> at `path` could not be opened with the system
// error `code`: the device, the system's reason and, where one helps, what
// the user can do about it.
QString OpenFailureText(int n, const QString &path, int code);
