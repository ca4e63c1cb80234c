// The program's map from COM port numbers to devices: the environment
// variable TOLVANE_COMn, else the setting devices/COMn, else /dev/ttyS<n-1>.
#pragma once

#include "comdevice.h"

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
