// Every name under which the program stores something, in one place: the
// settings file (QSettings organisation and application), its values, the
// COM device map and the environment variables that override it. These
// names are what earlier runs wrote; they never change.
#pragma once

#include <QByteArray>
#include <QString>

namespace stored {

inline const QString Organisation = QStringLiteral("Marvek-soft");
inline const QString Application = QStringLiteral("icom-civ");

inline const QString PortName = QStringLiteral("port");
inline const QString BaudRate = QStringLiteral("speed");
inline const QString PortNumber = QStringLiteral("pnum");
inline const QString Model = QStringLiteral("mod");
inline const QString Address = QStringLiteral("adr");

// The folder of the message set file saved or loaded last.
inline const QString MessageFolder = QStringLiteral("msgdir");

// Whether Ctrl+A and Ctrl+X store (all, all and exit) while the focus is in
// a memory field, "true", or select and cut there, "false"; absent (or any
// other text) until the operator answers the question they raise there.
inline const QString StoreKeysInFields = QStringLiteral("storekeysinfields");

// Whether every store is read back on the rigs where that is not always
// done: "true" (the default) or "false".
inline const QString ReadBack = QStringLiteral("readback");

// The operator's own call, for a contest logger's own-call macro.
inline const QString OperatorCall = QStringLiteral("mycall");

// The message set files loaded or saved last, newest first.
inline const QString RecentSets = QStringLiteral("recentsets");
constexpr int RecentSetCount = 6;

// The first ten history entries: km0 (the oldest) to km9.
constexpr int HistoryEntries = 10;
inline QString historyEntry(int index)
{
    return QStringLiteral("km%1").arg(index);
}

// COMn's device path, set by the user: the setting, and the environment
// variable that wins over it.
inline QString deviceEntry(int port)
{
    return QStringLiteral("devices/COM%1").arg(port);
}
inline QByteArray deviceVariable(int port)
{
    return QByteArrayLiteral("TOLVANE_COM") + QByteArray::number(port);
}

}  // namespace stored
