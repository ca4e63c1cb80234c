// QLog keeps its CW shortcut profiles in its SQLite database; what the
// logger-file code needs to know of it besides the read itself
// (qlogdatabase.cpp, the one part of the logger files on SQLite).
#pragma once

#include <QByteArray>

namespace loggerkeys {

// A profile's keys: f1_macro .. f7_macro.
inline constexpr int QlogKeyCount = 7;
// The first bytes of every SQLite database file.
inline const QByteArray SqliteHeader("SQLite format 3\0", 16);

}  // namespace loggerkeys
