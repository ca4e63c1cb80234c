// The program's map from COM port numbers to devices: the environment
// variable TOLVANE_COMn, else the setting devices/COMn, else /dev/ttyS<n-1>.
#pragma once

#include "comdevice.h"
#include "devicelist.h"

// The COM ports the window's menu offers and tolvane-cli takes: COM1..COM8.
constexpr int ComPortCount = 8;

// The device of COM<n>:
//  1. the environment variable TOLVANE_COM<n>, if set and not empty;
//  2. else the setting "devices/COM<n>" of the program's settings (on Linux
//     ~/.config/Marvek-soft/icom-civ.conf, section [devices]), trimmed, if
//     there is one. An entry that is empty, holds a list (an unquoted comma)
//     or is not text gives a `problem` naming the setting and its file, and
//     no path: a mistyped entry must not quietly open some other port;
//  3. else /dev/ttyS<n-1>.
// A device that is not there is reported with a hint at 1 and 2.
ComDevice resolveComDevice(int n);

// The serial devices to offer and to search: what the lister finds, and
// every device a COM port is mapped to (a pty, an unusual path), each once.
QList<SerialDevice> knownDevices(const SerialDeviceLister &lister);

// Points COM<n> at a device for good: the setting devices/COM<n>.
void assignDevice(int n, const QString &path);

// The COM port (1..8) whose device is this path, or 0.
int portOfDevice(const QString &path);
