#include "commands.h"

#include "clirun.h"
#include "comdevices.h"
#include "detect.h"
#include "loggercommands.h"
#include "rigcommands.h"
#include "rigmodels.h"
#include "safetycommands.h"

#include <QCommandLineOption>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace cli {

int mostMemories()
{
    int most = 0;
    for (const RigModel &model : civ::rigModels())
        most = std::max(most, model.memoryCount);
    return most;
}

QString memoryOption(int number)
{
    return QStringLiteral("m%1").arg(number);
}

namespace {

// The options of one group.
struct OptionGroup {
    Group group;
    QList<QCommandLineOption> options;  // described without the commands that take them
    QStringList shown;                  // how messages name them: "--m1..--m8", "--speed"
    QString synopsis;                   // how a command's help line shows them; empty: not shown
};

// ", 0..255": the values any rig of the table takes for a setting kind;
// empty when no rig has it.
QString settingRange(civ::SettingKind kind)
{
    std::optional<int> low, high;
    for (const RigModel &model : civ::rigModels()) {
        if (const civ::KeyerSetting *setting = model.setting(kind)) {
            low = std::min(low.value_or(setting->minimum), setting->minimum);
            high = std::max(high.value_or(setting->maximum), setting->maximum);
        }
    }
    return low ? QStringLiteral(", %1..%2").arg(*low).arg(*high) : QString();
}

// ", 6..48": the words per minute the rigs' key speeds cover.
QString wpmRange()
{
    std::optional<int> low, high;
    for (const RigModel &model : civ::rigModels()) {
        const civ::KeyerSetting *speed = model.setting(civ::SettingKind::KeySpeed);
        if (speed && speed->hasWpm()) {
            low = std::min(low.value_or(speed->wpmAtMinimum), speed->wpmAtMinimum);
            high = std::max(high.value_or(speed->wpmAtMaximum), speed->wpmAtMaximum);
        }
    }
    return low ? QStringLiteral(", %1..%2").arg(*low).arg(*high) : QString();
}

// "a, b and c", "a or b".
QString joined(const QStringList &words, const QString &last)
{
    if (words.size() < 2)
        return words.join(QString());
    return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + last + words.last();
}

QCommandLineOption option(const char *name, const QString &description, const char *value = nullptr)
{
    return value ? QCommandLineOption(QLatin1String(name), description, QLatin1String(value))
                 : QCommandLineOption(QLatin1String(name), description);
}

// A group whose messages name each option as it is written.
OptionGroup plainGroup(Group group, const QList<QCommandLineOption> &options, const QString &synopsis = QString())
{
    QStringList shown;
    for (const QCommandLineOption &o : options)
        shown << QStringLiteral("--") + o.names().first();
    return {group, options, shown, synopsis};
}

// What write takes: the memories, named as one range in messages, and an
// option for each setting kind under its key.
OptionGroup itemGroup()
{
    const int memories = mostMemories();
    OptionGroup items{ItemOptions, {}, {QStringLiteral("--m1..--m%1").arg(memories)},
                      QStringLiteral("[--m1 TEXT] ... [--m%1 TEXT]").arg(memories)};
    for (const civ::SettingKindInfo &kind : civ::settingKinds()) {
        // The count-up switches take the list of memories whose switch is on.
        const bool list = kind.kind == civ::SettingKind::CountUp;
        const QString help = QLatin1String(kind.description) +
                             (list ? QStringLiteral(": the memories it is on in, as 1,3, or none")
                                   : settingRange(kind.kind)) +
                             QLatin1Char('.');
        const char *valueName = list ? "LIST" : "N";
        items.options << option(kind.key, help, valueName);
        items.shown << QStringLiteral("--") + QLatin1String(kind.key);
        items.synopsis += QStringLiteral(" [--%1 %2]").arg(QLatin1String(kind.key), QLatin1String(valueName));
        // The key speed may be given in words per minute instead.
        if (kind.kind == civ::SettingKind::KeySpeed) {
            items.options << option(civ::WpmKey, QStringLiteral("key speed in words per minute") + wpmRange() +
                                                      QStringLiteral(", instead of --speed."),
                                    "N");
            items.shown << QStringLiteral("--") + QLatin1String(civ::WpmKey);
            items.synopsis += QStringLiteral(" [--%1 N]").arg(QLatin1String(civ::WpmKey));
        }
    }
    for (int n = 1; n <= memories; ++n)
        items.options << QCommandLineOption(memoryOption(n), QStringLiteral("text of memory M%1.").arg(n),
                                            QStringLiteral("TEXT"));
    return items;
}

const std::vector<OptionGroup> &optionGroups()
{
    static const std::vector<OptionGroup> groups = [] {
        QStringList models;
        for (const RigModel &model : civ::rigModels())
            models << model.nameText();
        const QString modelHelp = QStringLiteral("Rig model as the window's Rig menu names it: ") +
                                  joined(models, QStringLiteral(" or ")) + QLatin1Char('.');
        return std::vector<OptionGroup>{
            plainGroup(LineOptions, {option("port", QStringLiteral("COM1..COM%1, a device path, or tcp://HOST:PORT.").arg(ComPortCount), "port"),
                                     option("baud", QStringLiteral("CI-V baud rate."), "N"),
                                     option("model", modelHelp, "NAME"),
                                     option("address", QStringLiteral("The rig's CI-V address (hex)."), "HEX")}),
            plainGroup(JsonOption, {option("json", QStringLiteral("print JSON."))}, QStringLiteral("[--json]")),
            plainGroup(AllOption, {option("all", QStringLiteral("write every item of the set."))},
                       QStringLiteral("[--all]")),
            plainGroup(DryRunOption,
                       {option("dry-run", QStringLiteral("print what would be written, and write nothing."))},
                       QStringLiteral("[--dry-run]")),
            plainGroup(WithSerialOption,
                       {option("with-serial", QStringLiteral("the current contest number too: save keeps it in the "
                                                             "set, load writes the set's number to the rig, diff counts "
                                                             "it (without it, it is left out: the rig counts it up)."))},
                       QStringLiteral("[--with-serial]")),
            plainGroup(VerifyOption,
                       {option("no-verify", QStringLiteral("do not read each item back after the rig's OK: \"stored\" "
                                                           "then means only that the rig answered OK (not on the "
                                                           "rigs whose memory length or items are not published "
                                                           "first-hand).")),
                        option("verify", QStringLiteral("read each item back after the rig's OK and compare (the "
                                                        "default)."))},
                       QStringLiteral("[--no-verify]")),
            plainGroup(LogOption,
                       {option("log", QStringLiteral("write every CI-V frame sent and received to FILE."), "FILE")}),
            plainGroup(FileOutputOption,
                       {QCommandLineOption({QStringLiteral("output"), QStringLiteral("o")},
                                           QStringLiteral("the file to write."), QStringLiteral("FILE"))},
                       QStringLiteral("-o FILE")),
            plainGroup(FormatOption,
                       {option("format", QStringLiteral("the logger's file: n1mm (N1MM Logger+ .mc), tlf (TLF's "
                                                        "logcfg.dat or rules file), cqrlog (CQRlog's cqrlog.cfg or "
                                                        ".cwm), qlog (QLog's database, import only) or not1mm "
                                                        "(Not1MM's cwmacros.txt); import tells it from the "
                                                        "file's content when not given."),
                               "NAME"),
                        option("page", QStringLiteral("Not1MM's and N1MM's keys: run (the default) or sp, the "
                                                      "Search-and-Pounce keys."),
                               "run|sp")},
                       QStringLiteral("--format n1mm|tlf|cqrlog|qlog|not1mm [--page run|sp]")),
            plainGroup(ImportOptions,
                       {option("keys", QStringLiteral("the function keys for M1, M2, ... in order (F1..F12, SP1..SP12 "
                                                      "for the Search-and-Pounce keys; empty: the memory stays as "
                                                      "it is, CLEAR: it is emptied); default F1..Fn."),
                               "F1,F2,..."),
                        option("mycall", QStringLiteral("your call, for the logger's own-call macro (default: the "
                                                        "call the logger's file names, else the window's)."),
                               "CALL"),
                        option("trigger", QStringLiteral("the key whose memory counts the serial number up, when "
                                                         "several send it (default: the first)."),
                               "Fn"),
                        option("profile", QStringLiteral("the CW shortcut profile of QLog's database to take "
                                                         "(default: the one QLog uses)."),
                               "NAME")},
                       QStringLiteral("[--keys F1,F2,...] [--mycall CALL] [--trigger Fn] [--profile NAME]")),
            plainGroup(FromRigOption,
                       {option("from-rig", QStringLiteral("the rig's memories, read first, in place of SET."))}),
            itemGroup()};
    }();
    return groups;
}

bool anySet(const OptionGroup &group, const QCommandLineParser &parser)
{
    return std::any_of(group.options.begin(), group.options.end(),
                       [&parser](const QCommandLineOption &option) { return parser.isSet(option.names().first()); });
}

// Whether an option of a group the command does not take is set, past
// those it takes in a group of its own.
bool foreignSet(const OptionGroup &group, const QCommandLineParser &parser, unsigned takes)
{
    return std::any_of(group.options.begin(), group.options.end(), [&](const QCommandLineOption &option) {
        const QString name = option.names().first();
        if (!parser.isSet(name))
            return false;
        for (const OptionGroup &own : optionGroups())
            if ((takes & own.group) && std::any_of(own.options.begin(), own.options.end(), [&](const QCommandLineOption &o) {
                    return o.names().first() == name;
                }))
                return false;
        return true;
    });
}

// The commands that take every group of the mask, by name.
QStringList commandsTaking(unsigned groups)
{
    QStringList names;
    for (const Command &command : commands())
        if ((command.takes & groups) == groups)
            names << QLatin1String(command.name);
    return names;
}

int backupsCommand(const QCommandLineParser &parser)
{
    return listBackups(parser);
}

int detectCommand(const QCommandLineParser &parser)
{
    return detectRigs(parser.isSet(QStringLiteral("json")));
}

}  // namespace

const std::vector<Command> &commands()
{
    static const std::vector<Command> table = {
        // name, argument, takes, needs, summary, run
        {"read", nullptr, LineOptions | LogOption | JsonOption, 0, "print the memories and settings", readCommand},
        {"write", nullptr, LineOptions | LogOption | VerifyOption | ItemOptions, ItemOptions, "write only what is given",
         writeCommand},
        {"save", "FILE", LineOptions | LogOption | WithSerialOption, 0, "save the rig's memories and settings as a message set (- for stdout)",
         saveCommand},
        {"load", "FILE", LineOptions | LogOption | VerifyOption | AllOption | DryRunOption | WithSerialOption, 0,
         "write a message set (- for stdin) or a backup to the rig (only what differs, unless --all)", loadCommand},
        {"diff", "FILE", LineOptions | LogOption | WithSerialOption, 0,
         "print what differs between the rig and a message set (exit 1 when anything does)", diffCommand},
        {"import", "FILE", LineOptions | FileOutputOption | FormatOption | ImportOptions, FileOutputOption,
         "make a message set from a logger's function keys (N1MM .mc, TLF, CQRlog, QLog, Not1MM); --model names the rig", importCommand},
        // --format is needed too; export says so itself (the group holds --page).
        {"export", "SET", LineOptions | LogOption | FileOutputOption | FormatOption | FromRigOption, FileOutputOption,
         "write a message set's memories, or the rig's (--from-rig), as a logger's function keys (into the logger's own file: only its key lines)", exportCommand},
        // Every device at every rate: the line options do not apply.
        {"detect", nullptr, JsonOption, 0, "find the rig: every serial device at every rate, ID query only",
         detectCommand},
        // The files kept before each write: the rig is not asked.
        {"backups", nullptr, JsonOption, 0, "list the backups kept before each write, newest first",
         backupsCommand},
    };
    return table;
}

const Command *findCommand(const QString &name)
{
    for (const Command &command : commands())
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

void describe(QCommandLineParser &parser)
{
    QString text = QStringLiteral("Reads and writes the CW keyer memories and keyer settings of an Icom rig over "
                                  "CI-V.\n\nCommands:\n");
    QStringList names;
    for (const Command &command : commands()) {
        names << QLatin1String(command.name);
        QString synopsis = QLatin1String(command.name);
        // --from-rig stands in for the argument: "export SET|--from-rig".
        if (command.argument)
            synopsis += QLatin1Char(' ') + QLatin1String(command.argument) +
                        ((command.takes & FromRigOption) ? QStringLiteral("|--from-rig") : QString());
        for (const OptionGroup &group : optionGroups())
            if ((command.takes & group.group) && !group.synopsis.isEmpty())
                synopsis += QLatin1Char(' ') + group.synopsis;
        // The summaries in a column of their own; a synopsis too wide for
        // its column has its summary on the next line.
        const QString column = synopsis.size() <= 18 ? synopsis.leftJustified(20)
                                                     : synopsis + QLatin1Char('\n') + QString(22, QLatin1Char(' '));
        text += QStringLiteral("  ") + column + QLatin1String(command.summary) + QLatin1Char('\n');
    }
    text += QStringLiteral("\nExit status: %1 done, %2 the rig refused an item (diff: the rig and the set differ),\n"
                           "%3 no answer or the port failed, %4 usage error or a faulty set file, %5 a file, the\n"
                           "CI-V log or standard output could not be written, 128+N ended by signal N (130 for\n"
                           "Ctrl+C). Line options default to the window's stored settings. Before any write, what\n"
                           "the rig held is kept in the backups folder.")
                .arg(exitcode::Done)
                .arg(exitcode::Refused)
                .arg(exitcode::NoAnswer)
                .arg(exitcode::Usage)
                .arg(exitcode::IoError);
    parser.setApplicationDescription(text);

    // An option two groups share (import's --trigger names a key, write's a
    // memory) is one option with both descriptions.
    QList<QCommandLineOption> all;
    for (const OptionGroup &group : optionGroups()) {
        // Past the line options, each option says which commands take it.
        const QString takers = group.group == LineOptions
                                   ? QString()
                                   : commandsTaking(group.group).join(QStringLiteral(", ")) + QStringLiteral(": ");
        for (QCommandLineOption option : group.options) {
            const auto same = std::find_if(all.begin(), all.end(), [&](const QCommandLineOption &o) {
                return o.names() == option.names();
            });
            if (same != all.end()) {
                same->setDescription(same->description() + QLatin1Char(' ') + takers + option.description());
                continue;
            }
            option.setDescription(takers + option.description());
            all << option;
        }
    }
    for (const QCommandLineOption &option : all)
        parser.addOption(option);
    parser.addPositionalArgument(QStringLiteral("command"), joined(names, QStringLiteral(" or ")));
}

QString usageFault(const Command &command, const QCommandLineParser &parser)
{
    const QString name = QLatin1String(command.name);
    // A command that leaves the line options aside takes nothing but its own.
    if (!(command.takes & LineOptions)) {
        QStringList own;
        bool foreign = false;
        for (const OptionGroup &group : optionGroups()) {
            if (command.takes & group.group)
                own += group.shown;
            else
                foreign = foreign || foreignSet(group, parser, command.takes);
        }
        if (foreign)
            return own.isEmpty() ? QStringLiteral("%1 takes no options").arg(name)
                                 : QStringLiteral("%1 takes only %2").arg(name, joined(own, QStringLiteral(" and ")));
    }
    const bool fromRig = (command.takes & FromRigOption) && parser.isSet(QStringLiteral("from-rig"));
    if (fromRig && parser.positionalArguments().size() > 1)
        return QStringLiteral("%1 --from-rig reads the rig: it takes no %2").arg(name, QLatin1String(command.argument));
    if (parser.positionalArguments().size() != (command.argument && !fromRig ? 2 : 1))
        return command.argument ? QStringLiteral("%1 takes one %2").arg(name, QLatin1String(command.argument))
                                : QStringLiteral("%1 takes no further arguments").arg(name);
    // An option that belongs to another command is a mistake, not a no-op;
    // the message names the commands on the rig's line that take it.
    for (const OptionGroup &group : optionGroups()) {
        if (!(command.takes & group.group) && foreignSet(group, parser, command.takes))
            return QStringLiteral("%1 %2 with %3")
                .arg(joined(group.shown, QStringLiteral(" and ")),
                     group.shown.size() == 1 ? QStringLiteral("goes") : QStringLiteral("go"),
                     joined(commandsTaking(group.group | LineOptions), QStringLiteral(" or ")));
    }
    for (const OptionGroup &group : optionGroups()) {
        if ((command.needs & group.group) && !anySet(group, parser))
            return QStringLiteral("%1 needs at least one of %2").arg(name, group.shown.join(QStringLiteral(", ")));
    }
    return QString();
}

int usageError(const QString &text)
{
    std::fprintf(stderr, "tolvane-cli: %s\nTry 'tolvane-cli --help'.\n", qUtf8Printable(text));
    return exitcode::Usage;
}

}  // namespace cli
