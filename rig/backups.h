// Backups: what a rig held before the program wrote to it. Before the first
// write of every store the session keeps the last read's contents (model,
// memories, settings) as a message set file in the backups folder, named by
// rig, address and time, so that the operator can always go back. The
// newest MaxKept files are kept; a backup equal to the newest one of the
// same rig and address is not written again.
#pragma once

#include "keyercontents.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace backups {

constexpr int MaxKept = 100;

// $XDG_DATA_HOME/tolvane/backups (~/.local/share/tolvane/backups), whatever
// the application's own names are.
QString defaultFolder();

// "<model>_64_2026-12-17_15-20-01.123.txt": only the model table's name
// (other characters than letters, digits and '-' become '_'), the address
// and the time in UTC go into it, never text read off the rig.
QString fileName(const QString &model, std::uint8_t address, const QDateTime &time);

// What keep() did.
struct Kept {
    QString path;        // the backup that holds the rig's contents; empty on failure
    bool written = false;  // false: the newest backup held the same already
    QString error;       // why nothing could be kept
};

// Keeps what the rig at address held as the newest backup in folder, then
// removes all but the newest MaxKept backups there.
Kept keep(const QString &folder, const KeyerContents &held, std::uint8_t address,
          const QDateTime &time = QDateTime::currentDateTimeUtc());

// One backup in the folder.
struct Backup {
    QString path;
    QDateTime time;                       // UTC, from the file name
    QString model;                        // from the file name
    std::uint8_t address = 0;
    std::optional<KeyerContents> contents;  // none when the file cannot be read
    QString error;                        // why not
};

// Every backup in the folder, newest first.
QList<Backup> list(const QString &folder);

}  // namespace backups
