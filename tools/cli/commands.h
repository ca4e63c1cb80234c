// The commands of tolvane-cli as one table. Each row names a command, the
// argument and the groups of options it takes, and the function that runs
// it; the parser's options, the usage checks and the help text all come
// from this table and from the rig table (a setting option for each
// setting kind, a memory option for each memory of the largest rig).
#pragma once

#include <QCommandLineParser>
#include <QString>

#include <vector>

namespace cli {

// Options a command takes as a whole.
enum Group : unsigned {
    LineOptions = 1u << 0,  // --port, --baud, --model, --address: which rig, on which line
    JsonOption = 1u << 1,   // --json
    AllOption = 1u << 2,    // --all
    ItemOptions = 1u << 3,  // --m1..--mN and an option for each setting kind: what to write
    DryRunOption = 1u << 4, // --dry-run
    LogOption = 1u << 5,    // --log FILE: every frame on the line
    WithSerialOption = 1u << 6,  // --with-serial: the contest number too
    FileOutputOption = 1u << 7,  // -o FILE: what import and export write
    FormatOption = 1u << 8,      // --format n1mm|tlf
    ImportOptions = 1u << 9,     // --keys, --mycall
    FromRigOption = 1u << 10,    // --from-rig: the rig's memories in place of the command's file
    VerifyOption = 1u << 11,     // --no-verify: no read-back after each store (--verify: the default)
};

struct Command {
    const char *name;
    const char *argument;  // the one argument after the name ("FILE"); null: none; --from-rig stands in for it
    unsigned takes;        // the groups it takes
    unsigned needs;        // groups of which at least one option must be given
    const char *summary;   // its line in the help
    // Runs the command once its command line has passed the usage checks;
    // returns the exit status.
    int (*run)(const QCommandLineParser &parser);
};

// The most memories a rig of the table has: the memory options, --m1 up to
// it, are named by memoryOption.
int mostMemories();
QString memoryOption(int number);

// In the order the help lists them.
const std::vector<Command> &commands();
// The row of that name; nullptr for another word.
const Command *findCommand(const QString &name);

// Gives the parser the help text, every option and the command argument
// (not the help and version options).
void describe(QCommandLineParser &parser);

// The first fault of the command line for this command; empty when none.
QString usageFault(const Command &command, const QCommandLineParser &parser);

// Says what is wrong and where help is; returns the usage exit status.
int usageError(const QString &text);

}  // namespace cli
