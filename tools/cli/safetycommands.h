// The commands that look before they write: what differs between the rig
// and a message set (diff, load --dry-run), and the backups kept before
// every write (backups).
#pragma once

#include "clirun.h"
#include "keyercontents.h"

#include <QCommandLineParser>

namespace cli {

// The items of the set the options hold that differ from what the rig
// holds, or all of them. Typed texts are compared as a store would send
// them (blanks at the ends and, where the rig keeps upper case, the case do
// not count); texts as a read found them must be the same to the byte.
KeyerContents changes(const CliOptions &options, const KeyerContents &held, bool all);

// load: says on stderr that the set's contest number was left out, where
// the rig holds another ("serial=57 left out; --with-serial writes it").
void noteSerialLeftOut(const CliOptions &options, const KeyerContents &held);

// diff: one line per item that differs; the run ends 0 when none does, 1
// when one does.
void printDifferences(CliRun &run, const KeyerContents &held);
// load --dry-run: what load would write, and nothing written.
void printPlannedWrites(CliRun &run, const KeyerContents &held);

// backups [--json]: the backups, newest first.
int listBackups(const QCommandLineParser &parser);

}  // namespace cli
