// The commands that read the rig first and then act on what it holds:
// read, write, save, load and diff. Each checks and gathers what it needs
// (and tells its faults) before the port is opened.
#include "rigcommands.h"

#include "clirun.h"
#include "commands.h"
#include "itemkeys.h"
#include "keyertext.h"
#include "loggercommands.h"
#include "loggerkeys.h"
#include "memoryfit.h"
#include "messageset.h"
#include "quitonsignals.h"
#include "rigline.h"
#include "rigmodels.h"
#include "safetycommands.h"
#include "sendingtime.h"
#include "storeresult.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#ifndef Q_OS_WIN
#include <poll.h>
#endif
#include <unistd.h>

namespace cli {
namespace {

// --- What the commands do with the rig ---

// Puts text on standard output; a closed or full one ends the run with
// the I/O status.
// The run ends well when its output was written, in the output's fault
// otherwise.
void finishWritten(CliRun &run, bool written, const QString &error)
{
    if (written)
        run.finish(exitcode::Done);
    else
        run.fail(error, exitcode::IoError);
}

void finishWithOutput(CliRun &run, const QByteArray &text)
{
    const bool written = std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size()) &&
                         std::fflush(stdout) == 0;
    finishWritten(run, written,
                  QStringLiteral("cannot write to standard output: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
}

// read: the rig as a message set, or as one JSON object.
void printRead(CliRun &run, const KeyerContents &read)
{
    QByteArray text;
    if (!run.options().json) {
        text = messageset::format(read, QString(), TextForm::AsRead);
    } else {
        QJsonObject o;
        o.insert(QStringLiteral("model"), read.model);
        for (auto it = read.memories.begin(); it != read.memories.end(); ++it)
            o.insert(items::memoryKey(it.key()), it.value());
        for (const civ::SettingKindInfo &kind : civ::settingKinds())
            if (const std::optional<int> value = read.setting(kind.kind)) {
                // The count-up switches as the list of memories they are on in.
                if (kind.kind == civ::SettingKind::CountUp) {
                    QJsonArray on;
                    for (int n = 1; *value >> (n - 1); ++n)
                        if (*value & (1 << (n - 1)))
                            on.append(n);
                    o.insert(QLatin1String(kind.key), on);
                } else {
                    o.insert(QLatin1String(kind.key), *value);
                }
            }
        // The key speed in words per minute too, where the rig's scale is known.
        const civ::KeyerSetting *speed = run.options().model->setting(civ::SettingKind::KeySpeed);
        if (const std::optional<int> value = read.setting(civ::SettingKind::KeySpeed); value && speed)
            if (const std::optional<int> wpm = speed->wpmForValue(*value))
                o.insert(QLatin1String(civ::WpmKey), *wpm);
        // Each memory's sending time at that speed, to a tenth of a second.
        const QMap<int, double> seconds = sendingtime::memorySeconds(read, *run.options().model);
        if (!seconds.isEmpty()) {
            QJsonObject times;
            for (auto it = seconds.begin(); it != seconds.end(); ++it)
                times.insert(items::memoryKey(it.key()), std::round(it.value() * 10) / 10);
            o.insert(QStringLiteral("seconds"), times);
        }
        text = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    }
    finishWithOutput(run, text);
}

// "-" as a file names standard input or output.
bool isStandardStream(const QString &file)
{
    return file == QLatin1String("-");
}

// save: the rig as a message set file, or on standard output. The contest
// number is the rig's own, which it counts up: it goes into the set only
// when asked for.
void saveRead(CliRun &run, const KeyerContents &rig)
{
    KeyerContents read = rig;
    if (!run.options().withSerial)
        read.settings.remove(civ::SettingKind::PresentNumber);
    if (isStandardStream(run.options().file)) {
        finishWithOutput(run, messageset::format(read, QString(), TextForm::AsRead));
        return;
    }
    QString error;
    const bool written = messageset::save(run.options().file, read, &error, QString(), TextForm::AsRead);
    finishWritten(run, written, error);
}

// export --from-rig: the memories read as the logger's function keys.
// What the logger could not take is named, as an export of a set names it.
void exportRead(CliRun &run, const KeyerContents &rig)
{
    // writeLoggerFile has said why when it wrote nothing.
    run.finish(writeLoggerFile(rig, *loggerkeys::formatForName(run.options().loggerFormat), run.options().output,
                               run.options().loggerSearchAndPounce));
}

// write: what the options give.
void storeGiven(CliRun &run, const KeyerContents &)
{
    run.store(run.options().values);
}

// load: the items of the set that differ from the rig, or every one.
void storeDifferences(CliRun &run, const KeyerContents &read)
{
    noteSerialLeftOut(run.options(), read);
    const KeyerContents writes = changes(run.options(), read, run.options().all);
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
        if (const memoryfit::Misfit misfit = memoryfit::check(n, text, target, TextForm::Typed))
            return memoryfit::describe(n, misfit, target, true);
        o.values.memories.insert(n, text);
    }
    for (const civ::SettingKindInfo &kind : civ::settingKinds()) {
        const QString key = QLatin1String(kind.key);
        if (!parser.isSet(key))
            continue;
        const civ::KeyerSetting *setting = target.setting(kind.kind);
        if (!setting)
            return QStringLiteral("the %1 has no %2 setting").arg(target.nameText(), key);
        if (setting->isSwitchPerMemory()) {
            const std::optional<int> mask = civ::memoryListMask(parser.value(key), target.memoryCount);
            if (!mask)
                return QStringLiteral("--") + messageset::memoryListFault(key, target.memoryCount);
            o.values.settings.insert(kind.kind, *mask);
            continue;
        }
        const std::optional<int> value = items::wholeNumber(parser.value(key), setting->minimum, setting->maximum);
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
            return messageset::noWpmScaleText(target);
        if (parser.isSet(QLatin1String(civ::settingKindInfo(civ::SettingKind::KeySpeed).key)))
            return QStringLiteral("give --speed or --wpm, not both");
        const std::optional<int> wpm = items::wholeNumber(parser.value(wpmKey), speed->wpmAtMinimum, speed->wpmAtMaximum);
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

// A set from standard input, no larger than a set file may be. The wait
// for input gives way to SIGINT and SIGTERM (nothing is read then).
std::optional<KeyerContents> setFromStandardInput(const RigModel &target, QStringList *errors, QStringList *notes,
                                                  TextForm *form)
{
    QByteArray text;
    char buffer[4096];
    for (;;) {
#ifndef Q_OS_WIN
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {quitsignals::wakeDescriptor(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            *errors = QStringList{QStringLiteral("cannot read standard input: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))};
            return std::nullopt;
        }
#endif
        if (quitsignals::received())
            return std::nullopt;
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
#ifdef Q_OS_WIN
        // Windows: Ctrl+C ends the read itself (quitonsignals_win.cpp).
        if (quitsignals::received())
            return std::nullopt;
#endif
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0) {
            *errors = QStringList{QStringLiteral("cannot read standard input: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))};
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(buffer, n);
        if (text.size() > messageset::MaxFileBytes) {
            *errors = QStringList{QStringLiteral("more than a message set can be (%1 bytes)").arg(messageset::MaxFileBytes)};
            return std::nullopt;
        }
    }
    return messageset::parse(text, target, errors, notes, form);
}

// load: the set in the file (or on standard input), every fault of it
// told, and what a set of another rig leaves out.
// export --from-rig: the format and the file, which is not the log.
bool takeExport(const QCommandLineParser &parser, CliOptions &o)
{
    o.loggerFormat = parser.value(QStringLiteral("format"));
    o.output = parser.value(QStringLiteral("output"));
    QString fault;
    const std::optional<loggerkeys::Format> format = loggerkeys::formatForName(o.loggerFormat);
    if (!parser.isSet(QStringLiteral("format")))
        fault = QStringLiteral("export needs --format %1").arg(loggerkeys::formatNames(true));
    else if (!format || !loggerkeys::canExport(*format))
        fault = QStringLiteral("--format must be %1, not \"%2\"").arg(loggerkeys::formatNames(true), o.loggerFormat);
    else if (const QString page = pageFault(parser, *format, &o.loggerSearchAndPounce); !page.isEmpty())
        fault = page;
    else if (o.output.isEmpty())
        fault = QStringLiteral("export needs -o FILE");
    else if (!o.logFile.isEmpty() && (o.logFile == o.output || sameFile(o.logFile, o.output)))
        fault = QStringLiteral("--log %1 is the file export writes; give the log a name of its own").arg(o.logFile);
    if (fault.isEmpty())
        return true;
    usageError(fault);
    return false;
}

bool takeSet(const QCommandLineParser &, CliOptions &o)
{
    QStringList errors, notes;
    const bool standardInput = isStandardStream(o.file);
    const std::optional<KeyerContents> set = standardInput ? setFromStandardInput(*o.model, &errors, &notes, &o.form)
                                                           : messageset::load(o.file, *o.model, &errors, &notes, &o.form);
    const QString source = standardInput ? QStringLiteral("standard input") : o.file;
    for (const QString &e : errors + notes)
        printError(source + QStringLiteral(": ") + e);
    if (!set)
        return false;
    o.values = *set;
    // The contest number is the rig's running count: a set's number (every
    // backup holds one) goes to the rig only when the operator asks for it
    // now. Once the rig is read, load says so where it differs, and diff
    // shows it without counting it.
    const civ::SettingKind serial = civ::SettingKind::PresentNumber;
    const std::optional<int> number = o.values.setting(serial);
    if (number && !o.withSerial && o.model->setting(serial)) {
        o.values.settings.remove(serial);
        o.serialLeftOut = number;
    }
    return true;
}

// An empty name names no file; the log never goes into the file the
// command reads or writes.
QString filesFault(const QCommandLineParser &parser, const CliOptions &o)
{
    const QString log = QStringLiteral("log");
    if (parser.isSet(log) && o.logFile.isEmpty())
        return QStringLiteral("--log needs a file name (- for standard error)");
    if (parser.positionalArguments().size() > 1 && o.file.isEmpty())
        return QStringLiteral("%1 needs a file name, not an empty one").arg(parser.positionalArguments().first());
    if (!o.logFile.isEmpty() && !o.file.isEmpty() && !isStandardStream(o.file) &&
        (o.logFile == o.file || sameFile(o.logFile, o.file)))
        return QStringLiteral("--log %1 is the file the command works on; give the log a name of its own").arg(o.logFile);
    return QString();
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
    o.withSerial = parser.isSet(QStringLiteral("with-serial"));
    // Every store is read back unless the operator says otherwise, and
    // always on a rig whose facts are not published first-hand.
    if (parser.isSet(QStringLiteral("verify")) && parser.isSet(QStringLiteral("no-verify")))
        return usageError(QStringLiteral("--verify and --no-verify contradict each other; give one"));
    o.verify = !parser.isSet(QStringLiteral("no-verify"));
    if (!o.verify && o.model->readsBack) {
        printError(QStringLiteral("--no-verify does not apply to the %1: its memory length or items are not "
                                  "published first-hand, so every store is read back")
                       .arg(o.model->nameText()));
        o.verify = true;
    }
    o.logFile = parser.value(QStringLiteral("log"));
    if (const QString fault = filesFault(parser, o); !fault.isEmpty())
        return usageError(fault);
    if (prepare && !prepare(parser, o))
        return quitsignals::received() ? 128 + quitsignals::received() : exitcode::Usage;
    return runOnRig(o, afterRead);
}

}  // namespace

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

int exportFromRigCommand(const QCommandLineParser &parser)
{
    return onRig(parser, exportRead, takeExport);
}

}  // namespace cli
