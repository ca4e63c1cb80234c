#include "commands.h"

#include "clirun.h"
#include "detect.h"
#include "keyertext.h"
#include "messageset.h"
#include "rigline.h"
#include "safetycommands.h"
#include "rigmodels.h"
#include "storeresult.h"

#include <QCommandLineOption>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace cli {
namespace {

// The options of one group.
struct OptionGroup {
    Group group;
    QList<QCommandLineOption> options;  // described without the commands that take them
    QStringList shown;                  // how messages name them: "--m1..--m8", "--speed"
    QString synopsis;                   // how a command's help line shows them; empty: not shown
};

// The most memories a rig of the table has: the memory options go up to it.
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
        const QString help = QLatin1String(kind.description) + settingRange(kind.kind) + QLatin1Char('.');
        items.options << option(kind.key, help, "N");
        items.shown << QStringLiteral("--") + QLatin1String(kind.key);
        items.synopsis += QStringLiteral(" [--%1 N]").arg(QLatin1String(kind.key));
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
            plainGroup(LineOptions, {option("port", QStringLiteral("COMn, a device path, or tcp://HOST:PORT."), "port"),
                                     option("baud", QStringLiteral("CI-V baud rate."), "N"),
                                     option("model", modelHelp, "NAME"),
                                     option("address", QStringLiteral("The rig's CI-V address (hex)."), "HEX")}),
            plainGroup(JsonOption, {option("json", QStringLiteral("print JSON."))}, QStringLiteral("[--json]")),
            plainGroup(AllOption, {option("all", QStringLiteral("write every item of the set."))},
                       QStringLiteral("[--all]")),
            plainGroup(DryRunOption,
                       {option("dry-run", QStringLiteral("print what would be written, and write nothing."))},
                       QStringLiteral("[--dry-run]")),
            plainGroup(LogOption,
                       {option("log", QStringLiteral("write every CI-V frame sent and received to FILE."), "FILE")}),
            itemGroup()};
    }();
    return groups;
}

bool anySet(const OptionGroup &group, const QCommandLineParser &parser)
{
    return std::any_of(group.options.begin(), group.options.end(),
                       [&parser](const QCommandLineOption &option) { return parser.isSet(option.names().first()); });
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

// --- What the commands do with the rig ---

// read: the rig as a message set, or as one JSON object.
void printRead(CliRun &run, const KeyerContents &read)
{
    if (!run.options().json) {
        std::fputs(messageset::format(read).constData(), stdout);
    } else {
        QJsonObject o;
        o.insert(QStringLiteral("model"), read.model);
        for (auto it = read.memories.begin(); it != read.memories.end(); ++it)
            o.insert(QStringLiteral("M%1").arg(it.key()), it.value());
        for (const civ::SettingKindInfo &kind : civ::settingKinds())
            if (const std::optional<int> value = read.setting(kind.kind))
                o.insert(QLatin1String(kind.key), *value);
        // The key speed in words per minute too, where the rig's scale is known.
        const civ::KeyerSetting *speed = run.options().model->setting(civ::SettingKind::KeySpeed);
        if (const std::optional<int> value = read.setting(civ::SettingKind::KeySpeed); value && speed)
            if (const std::optional<int> wpm = speed->wpmForValue(*value))
                o.insert(QLatin1String(civ::WpmKey), *wpm);
        std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
        std::fputc('\n', stdout);
    }
    run.finish(exitcode::Done);
}

// "-" as a file names standard input or output.
bool isStandardStream(const QString &file)
{
    return file == QLatin1String("-");
}

// save: the rig as a message set file, or on standard output.
void saveRead(CliRun &run, const KeyerContents &read)
{
    if (isStandardStream(run.options().file)) {
        const QByteArray text = messageset::format(read);
        if (std::fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size()) ||
            std::fflush(stdout) != 0) {
            run.fail(QStringLiteral("cannot write the set to standard output"), exitcode::Usage);
            return;
        }
        run.finish(exitcode::Done);
        return;
    }
    QString error;
    if (!messageset::save(run.options().file, read, &error)) {
        run.fail(error, exitcode::Usage);
        return;
    }
    run.finish(exitcode::Done);
}

// write: what the options give.
void storeGiven(CliRun &run, const KeyerContents &)
{
    run.store(run.options().values);
}

// load: the items of the set that differ from the rig, or every one.
void storeDifferences(CliRun &run, const KeyerContents &read)
{
    const KeyerContents writes = changes(read, run.options().values, run.options().all);
    if (writes.isEmpty()) {
        // The set equals what the rig holds.
        std::printf("nothing to write: the rig holds it already\n");
        run.finish(exitcode::Done);
        return;
    }
    run.store(writes);
}

// --- What the commands check before the port is opened ---

// write: the items the options give, each one the model has, in its range,
// with a text the rig can send and keep.
QString itemsFault(const QCommandLineParser &parser, CliOptions &o)
{
    const RigModel &target = *o.model;
    for (int n = 1; n <= mostMemories(); ++n) {
        if (!parser.isSet(memoryOption(n)))
            continue;
        const QString text = parser.value(memoryOption(n));
        const QString item = store::itemName(store::Item::forMemory(n));
        if (n > target.memoryCount)
            return QStringLiteral("the %1 has no memory %2").arg(target.nameText(), item);
        if (const std::optional<char32_t> c = civ::firstUnsendableCharacter(text, &target))
            return QStringLiteral("%1: %2").arg(item, store::cannotSendText(*c));
        if (civ::preparedKeyerText(text, &target).size() > target.memoryLength)
            return QStringLiteral("%1 is longer than the %2 keeps (%3 characters)")
                .arg(item, target.nameText())
                .arg(target.memoryLength);
        o.values.memories.insert(n, text);
    }
    for (const civ::SettingKindInfo &kind : civ::settingKinds()) {
        const QString key = QLatin1String(kind.key);
        if (!parser.isSet(key))
            continue;
        const civ::KeyerSetting *setting = target.setting(kind.kind);
        if (!setting)
            return QStringLiteral("the %1 has no %2 setting").arg(target.nameText(), key);
        const std::optional<int> value = wholeNumber(parser.value(key), setting->minimum, setting->maximum);
        if (!value)
            return QStringLiteral("--%1 must be a whole number from %2 to %3")
                .arg(key)
                .arg(setting->minimum)
                .arg(setting->maximum);
        o.values.settings.insert(kind.kind, *value);
    }
    const QString wpmKey = QLatin1String(civ::WpmKey);
    if (parser.isSet(wpmKey)) {
        const civ::KeyerSetting *speed = target.setting(civ::SettingKind::KeySpeed);
        if (!speed || !speed->hasWpm())
            return QStringLiteral("the %1's key speed has no known scale in words per minute").arg(target.nameText());
        if (parser.isSet(QLatin1String(civ::settingKindInfo(civ::SettingKind::KeySpeed).key)))
            return QStringLiteral("give --speed or --wpm, not both");
        const std::optional<int> wpm = wholeNumber(parser.value(wpmKey), speed->wpmAtMinimum, speed->wpmAtMaximum);
        if (!wpm)
            return QStringLiteral("--wpm must be a whole number from %1 to %2")
                .arg(speed->wpmAtMinimum)
                .arg(speed->wpmAtMaximum);
        o.values.settings.insert(civ::SettingKind::KeySpeed, *speed->valueForWpm(*wpm));
    }
    return QString();
}

bool takeItems(const QCommandLineParser &parser, CliOptions &o)
{
    const QString fault = itemsFault(parser, o);
    if (fault.isEmpty())
        return true;
    usageError(fault);
    return false;
}

// A set from standard input, no larger than a set file may be.
std::optional<KeyerContents> setFromStandardInput(const RigModel &target, QStringList *errors, QStringList *notes)
{
    QFile in;
    QByteArray text;
    if (in.open(stdin, QIODevice::ReadOnly))
        text = in.read(messageset::MaxFileBytes + 1);
    if (in.error() != QFileDevice::NoError) {
        *errors = QStringList{QStringLiteral("cannot read standard input: %1").arg(in.errorString())};
        return std::nullopt;
    }
    if (text.size() > messageset::MaxFileBytes) {
        *errors = QStringList{QStringLiteral("more than a message set can be (%1 bytes)").arg(messageset::MaxFileBytes)};
        return std::nullopt;
    }
    return messageset::parse(text, target, errors, notes);
}

// load: the set in the file (or on standard input), every fault of it
// told, and what a set of another rig leaves out.
bool takeSet(const QCommandLineParser &, CliOptions &o)
{
    QStringList errors, notes;
    const bool standardInput = isStandardStream(o.file);
    const std::optional<KeyerContents> set = standardInput ? setFromStandardInput(*o.model, &errors, &notes)
                                                           : messageset::load(o.file, *o.model, &errors, &notes);
    const QString source = standardInput ? QStringLiteral("standard input") : o.file;
    for (const QString &e : errors + notes)
        printError(source + QStringLiteral(": ") + e);
    if (!set)
        return false;
    o.values = *set;
    return true;
}

// A command that talks to the rig: the line, then what the command checks
// and gathers itself (it tells its faults), and only then the port.
using Prepare = bool (*)(const QCommandLineParser &parser, CliOptions &o);
int onRig(const QCommandLineParser &parser, CliRun::AfterRead afterRead, Prepare prepare = nullptr)
{
    CliOptions o;
    const QString fault = rigLineFromOptions(parser, o);
    if (!fault.isEmpty())
        return usageError(fault);
    // The usage checks let these through only to the commands that take them.
    o.json = parser.isSet(QStringLiteral("json"));
    o.all = parser.isSet(QStringLiteral("all"));
    o.file = parser.positionalArguments().value(1);
    o.dryRun = parser.isSet(QStringLiteral("dry-run"));
    o.logFile = parser.value(QStringLiteral("log"));
    if (prepare && !prepare(parser, o))
        return exitcode::Usage;
    return runOnRig(o, afterRead);
}

int readCommand(const QCommandLineParser &parser)
{
    return onRig(parser, printRead);
}

int writeCommand(const QCommandLineParser &parser)
{
    return onRig(parser, storeGiven, takeItems);
}

int saveCommand(const QCommandLineParser &parser)
{
    return onRig(parser, saveRead);
}

int loadCommand(const QCommandLineParser &parser)
{
    return onRig(parser, parser.isSet(QStringLiteral("dry-run")) ? printPlannedWrites : storeDifferences, takeSet);
}

int diffCommand(const QCommandLineParser &parser)
{
    return onRig(parser, printDifferences, takeSet);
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
        {"write", nullptr, LineOptions | LogOption | ItemOptions, ItemOptions, "write only what is given",
         writeCommand},
        {"save", "FILE", LineOptions | LogOption, 0, "save the rig's memories and settings as a message set (- for stdout)",
         saveCommand},
        {"load", "FILE", LineOptions | LogOption | AllOption | DryRunOption, 0,
         "write a message set (- for stdin) or a backup to the rig (only what differs, unless --all)", loadCommand},
        {"diff", "FILE", LineOptions | LogOption, 0,
         "print what differs between the rig and a message set (exit 1 when anything does)", diffCommand},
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
        if (command.argument)
            synopsis += QLatin1Char(' ') + QLatin1String(command.argument);
        for (const OptionGroup &group : optionGroups())
            if ((command.takes & group.group) && !group.synopsis.isEmpty())
                synopsis += QLatin1Char(' ') + group.synopsis;
        // The summaries in a column of their own; a synopsis too wide for
        // its column has its summary on the next line.
        const QString column = synopsis.size() <= 18 ? synopsis.leftJustified(20)
                                                     : synopsis + QLatin1Char('\n') + QString(22, QLatin1Char(' '));
        text += QStringLiteral("  ") + column + QLatin1String(command.summary) + QLatin1Char('\n');
    }
    text += QStringLiteral("\nExit status: 0 done, 1 the rig refused an item (diff: the rig and the set differ),\n"
                           "2 no answer or the port failed, 64 usage error. Line options default to the window's\n"
                           "stored settings. Before any write, what the rig held is kept in the backups folder.");
    parser.setApplicationDescription(text);

    for (const OptionGroup &group : optionGroups()) {
        // Past the line options, each option says which commands take it.
        const QString takers = group.group == LineOptions
                                   ? QString()
                                   : commandsTaking(group.group).join(QStringLiteral(", ")) + QStringLiteral(": ");
        for (QCommandLineOption option : group.options) {
            option.setDescription(takers + option.description());
            parser.addOption(option);
        }
    }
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
                foreign = foreign || anySet(group, parser);
        }
        if (foreign)
            return own.isEmpty() ? QStringLiteral("%1 takes no options").arg(name)
                                 : QStringLiteral("%1 takes only %2").arg(name, joined(own, QStringLiteral(" and ")));
    }
    if (parser.positionalArguments().size() != (command.argument ? 2 : 1))
        return command.argument ? QStringLiteral("%1 takes one %2").arg(name, QLatin1String(command.argument))
                                : QStringLiteral("%1 takes no further arguments").arg(name);
    // An option that belongs to another command is a mistake, not a no-op;
    // the message names the commands on the rig's line that take it.
    for (const OptionGroup &group : optionGroups()) {
        if (!(command.takes & group.group) && anySet(group, parser))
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
