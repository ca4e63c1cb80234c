#include "loggercommands.h"

#include "clirun.h"
#include "commands.h"
#include "itemkeys.h"
#include "loggerkeys.h"
#include "messageset.h"
#include "quitonsignals.h"
#include "rigcommands.h"
#include "rigline.h"
#include "settingsstore.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace cli {
namespace {

// The line options name the rig the set is made for; of them only --model
// means anything here.
QString modelFromOptions(const QCommandLineParser &parser, CliOptions &o, const char *command)
{
    for (const char *name : {"port", "baud", "address", "log"})
        if (parser.isSet(QLatin1String(name)))
            return QStringLiteral("%1 works on files only: --%2 goes with the commands that talk to the rig")
                .arg(QLatin1String(command), QLatin1String(name));
    return rigModelFromOptions(parser, o);
}

// The output file: given, and not the file read.
QString outputFault(const QCommandLineParser &parser, const QString &input, const char *command)
{
    const QString output = parser.value(QStringLiteral("output"));
    if (!parser.isSet(QStringLiteral("output")) || output.isEmpty())
        return QStringLiteral("%1 needs -o FILE").arg(QLatin1String(command));
    if (output == input || sameFile(output, input))
        return QStringLiteral("-o %1 is the file %2 reads; give the result a name of its own").arg(output, QLatin1String(command));
    return QString();
}

// The logger named by --format; for export only one whose file is written.
std::optional<loggerkeys::Format> formatOption(const QCommandLineParser &parser, QString *fault, bool forExport)
{
    const QString name = parser.value(QStringLiteral("format"));
    std::optional<loggerkeys::Format> format = loggerkeys::formatForName(name);
    if (format && forExport && !loggerkeys::canExport(*format)) {
        *fault = QStringLiteral("export does not write QLog's database; --format must be %1")
                     .arg(loggerkeys::formatNames(true));
        return std::nullopt;
    }
    if (!format)
        *fault = QStringLiteral("--format must be %1, not \"%2\"").arg(loggerkeys::formatNames(forExport), name);
    return format;
}

// A signal that came during a long read ends the command as it ends any.
int signalStatus()
{
    return quitsignals::received() ? 128 + quitsignals::received() : 0;
}

}  // namespace

QString pageFault(const QCommandLineParser &parser, loggerkeys::Format format, bool *searchAndPounce)
{
    *searchAndPounce = false;
    if (!parser.isSet(QStringLiteral("page")))
        return QString();
    const QString page = parser.value(QStringLiteral("page")).toLower();
    if (page != QLatin1String("run") && page != QLatin1String("sp"))
        return QStringLiteral("--page must be run or sp, not \"%1\"").arg(parser.value(QStringLiteral("page")));
    if (format != loggerkeys::Format::Not1mm && format != loggerkeys::Format::N1mm)
        return QStringLiteral("--page goes with Not1MM's and N1MM's files, whose keys have a Run and a "
                              "Search-and-Pounce page");
    *searchAndPounce = page == QLatin1String("sp");
    return QString();
}

int writeLoggerFile(const KeyerContents &set, loggerkeys::Format format, const QString &output, bool searchAndPounce,
                    const QString &source)
{
    // The logger's own file, when one is there, keeps every line but its keys.
    QByteArray existing;
    if (QFileInfo::exists(output)) {
        QString error;
        const std::optional<QByteArray> read = messageset::readFile(output, &error);
        if (!read) {
            printError(output + QStringLiteral(": ") + error);
            return exitcode::IoError;
        }
        existing = *read;
    }
    loggerkeys::ExportChoices choices;
    choices.searchAndPounce = searchAndPounce;
    QStringList notes, errors;
    const std::optional<QByteArray> bytes = loggerkeys::exportSet(set, format, existing, choices, &notes, &errors);
    const QString prefix = source.isEmpty() ? QString() : source + QStringLiteral(": ");
    // When the export stops, only what stopped it.
    if (!bytes) {
        for (const QString &line : errors)
            printError(output + QStringLiteral(": ") + line);
        return exitcode::Usage;
    }
    for (const QString &line : notes)
        printError(prefix + line);
    QString error;
    if (!messageset::saveBytes(output, *bytes, &error)) {
        printError(error);
        return exitcode::IoError;
    }
    return exitcode::Done;
}

int importCommand(const QCommandLineParser &parser)
{
    CliOptions o;
    const QString input = parser.positionalArguments().value(1);
    if (QString fault = modelFromOptions(parser, o, "import"); !fault.isEmpty())
        return usageError(fault);
    if (QString fault = outputFault(parser, input, "import"); !fault.isEmpty())
        return usageError(fault);

    QString readError;
    const std::optional<QByteArray> read = loggerkeys::readFile(input, &readError);
    if (!read) {
        printError(readError);
        return exitcode::Usage;
    }
    const QByteArray &contents = *read;

    std::optional<loggerkeys::Format> format;
    if (parser.isSet(QStringLiteral("format"))) {
        QString fault;
        format = formatOption(parser, &fault, false);
        if (!format)
            return usageError(fault);
    } else {
        const loggerkeys::Recognised what = loggerkeys::recognise(contents);
        if (what.kind != loggerkeys::FileKind::Logger) {
            printError(input + QStringLiteral(": ") + loggerkeys::notALoggerFileText(what));
            return exitcode::Usage;
        }
        format = what.format;
    }
    const QString profile = parser.value(QStringLiteral("profile"));
    if (parser.isSet(QStringLiteral("profile")) && *format != loggerkeys::Format::Qlog)
        return usageError(QStringLiteral("--profile names one of QLog's CW shortcut profiles; %1 is no QLog database")
                              .arg(input));

    loggerkeys::ImportChoices choices;
    choices.model = o.model;
    if (QString fault = pageFault(parser, *format, &choices.searchAndPounce); !fault.isEmpty())
        return usageError(fault);
    if (parser.isSet(QStringLiteral("keys")))
        for (const QString &key : parser.value(QStringLiteral("keys")).split(QLatin1Char(',')))
            choices.keys << key.trimmed().toUpper();
    if (parser.isSet(QStringLiteral("trigger")))
        choices.triggerKey = parser.value(QStringLiteral("trigger")).trimmed().toUpper();

    QStringList errors, notes, callKeys;
    loggerkeys::QlogLimits limits;
    limits.interrupted = [] { return quitsignals::received() != 0; };
    const std::optional<loggerkeys::LoggerFile> file = *format == loggerkeys::Format::Qlog
                                                           ? loggerkeys::readQlog(input, profile, &errors, limits)
                                                           : loggerkeys::parse(contents, *format, &errors);
    if (const int status = signalStatus())
        return status;

    // The call: --mycall, else the one the logger's file names, else the
    // one the window keeps in the settings.
    const bool callGiven = parser.isSet(QStringLiteral("mycall"));
    QString callSource;
    if (callGiven) {
        choices.myCall = parser.value(QStringLiteral("mycall")).trimmed();
    } else if (file && !file->ownCall.isEmpty()) {
        choices.myCall = file->ownCall;
        callSource = *format == loggerkeys::Format::Tlf ? QStringLiteral("from the file's CALL=")
                                                        : QStringLiteral("from the file's station call");
    } else {
        choices.myCall = SettingsStore::operatorCall();
        callSource = QStringLiteral("from the settings");
    }
    std::optional<KeyerContents> set =
        file ? loggerkeys::toMessageSet(file->keys, *format, choices, &notes, &errors, &callKeys) : std::nullopt;
    if (file)
        notes = file->notes + notes;
    // A call that the command line did not give is named where it went.
    if (set && !callGiven && !callKeys.isEmpty())
        notes.prepend(QStringLiteral("%1: your call %2 %3 (--mycall gives another)")
                          .arg(callKeys.join(QStringLiteral(", ")), choices.myCall, callSource));
    // What import writes always loads back: a set the loader refuses is
    // not written.
    if (set) {
        QStringList loadErrors;
        if (!messageset::parse(messageset::format(*set), *o.model, &loadErrors)) {
            errors << loadErrors;
            set.reset();
        }
    }
    // When the import stops, only what stopped it.
    for (const QString &line : set ? notes : errors)
        printError(input + QStringLiteral(": ") + line);
    if (!set)
        return exitcode::Usage;

    const QString output = parser.value(QStringLiteral("output"));
    QString error;
    const QString heading = QStringLiteral("Imported from %1 (%2)").arg(input, loggerkeys::formatName(*format));
    if (!messageset::save(output, *set, &error, heading)) {
        printError(error);
        return exitcode::IoError;
    }
    QStringList memories;
    for (auto it = set->memories.begin(); it != set->memories.end(); ++it)
        memories << items::memoryKey(it.key());
    std::printf("%s: %s\n", qUtf8Printable(output),
                memories.isEmpty() ? "no memories" : qUtf8Printable(memories.join(QLatin1Char(' '))));
    return std::fflush(stdout) == 0 ? exitcode::Done : exitcode::IoError;
}

int exportCommand(const QCommandLineParser &parser)
{
    if (parser.isSet(QStringLiteral("from-rig")))
        return exportFromRigCommand(parser);
    CliOptions o;
    const QString input = parser.positionalArguments().value(1);
    if (QString fault = modelFromOptions(parser, o, "export"); !fault.isEmpty())
        return usageError(fault);
    if (!parser.isSet(QStringLiteral("format")))
        return usageError(QStringLiteral("export needs --format %1").arg(loggerkeys::formatNames(true)));
    QString fault;
    const std::optional<loggerkeys::Format> format = formatOption(parser, &fault, true);
    if (!format)
        return usageError(fault);
    if (QString fault = outputFault(parser, input, "export"); !fault.isEmpty())
        return usageError(fault);
    bool searchAndPounce = false;
    if (QString fault = pageFault(parser, *format, &searchAndPounce); !fault.isEmpty())
        return usageError(fault);

    // Without --model, the set is read for the rig its model line names.
    if (!parser.isSet(QStringLiteral("model"))) {
        QFile file(input);
        static const QRegularExpression modelLine(QStringLiteral("^model=(.*)$"), QRegularExpression::MultilineOption);
        if (file.open(QIODevice::ReadOnly))
            if (const RigModel *own = civ::findRigModel(
                    modelLine.match(QString::fromUtf8(file.read(messageset::MaxFileBytes))).captured(1).trimmed()))
                o.model = own;
    }
    QStringList errors, notes;
    const std::optional<KeyerContents> set = messageset::load(input, *o.model, &errors, &notes);
    for (const QString &line : errors + notes)
        printError(input + QStringLiteral(": ") + line);
    if (!set)
        return exitcode::Usage;
    return writeLoggerFile(*set, *format, parser.value(QStringLiteral("output")), searchAndPounce, input);
}

}  // namespace cli
