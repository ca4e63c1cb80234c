// Which device a COM port number stands for, and how a failed open is told
// to the user.
#pragma once

#include <QString>

// The device path of COM<n>:
//  1. the environment variable TOLVANE_COM<n>, if set and not empty;
//  2. else the setting "devices/COM<n>" of QSettings("Marvek-soft",
//     "icom-civ"), if not empty (on Linux the file
//     ~/.config/Marvek-soft/icom-civ.conf, section [devices]);
//  3. else /dev/ttyS<n-1>.
QString ComDevicePath(int n);

// The text shown when COM<n> at `path` could not be opened with the system
// error `code`: the device, the system's reason and, where one helps, what
// the user can do about it.
QString OpenFailureText(int n, const QString &path, int code);
