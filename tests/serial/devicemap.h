// A COM device map for tests, installed with SerialPort::setDeviceMap: COM<n>
// leads where the test put it. A port the test did not map reports a
// problem instead of opening /dev/ttyS<n-1>, so that a stray open shows up
// as an error and never reaches a real serial port of the machine.
//
// resetDeviceMap() empties the map; call it before each test (init()) so
// that the entries of one test or data row do not reach the next.
#pragma once

#include "comdevice.h"
#include "serialport.h"

#include <QHash>
#include <QString>

namespace testdevices {

inline QHash<int, ComDevice> &entries()
{
    static QHash<int, ComDevice> map;
    return map;
}

inline ComDevice lookup(int n)
{
    const auto it = entries().constFind(n);
    if (it != entries().constEnd())
        return *it;
    return {{}, QStringLiteral("COM%1 is not mapped in this test.").arg(n), {}};
}

inline void install()
{
    SerialPort::setDeviceMap(&lookup);
}

}  // namespace testdevices

// COM<n> opens `path`; `missingHint` is what the component adds to its
// report when there is no such device.
inline void mapPort(int n, const QString &path, const QString &missingHint = QString())
{
    testdevices::entries()[n] = {path, {}, missingHint};
    testdevices::install();
}

// COM<n> reports `problem`. A path mapped before stays in the entry, so a
// test can show that a port with a problem is not opened even when it has
// a path.
inline void mapProblem(int n, const QString &problem)
{
    testdevices::entries()[n].problem = problem;
    testdevices::install();
}

inline void resetDeviceMap()
{
    testdevices::entries().clear();
    testdevices::install();
}
