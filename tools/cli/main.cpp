// tolvane-cli: the rig's keyer memories and settings from a script.
//
//   tolvane-cli [--port COMn|PATH] [--baud N] [--model NAME] [--address HEX] COMMAND
//     read [--json]          print memories and settings (a message set, or JSON)
//     write [--m1 TEXT] ... [--m8 TEXT] [--speed N] [--style N] [--trigger N] [--serial N]
//     save FILE              rig -> message set file
//     load FILE [--all]      message set file -> rig (only what differs, unless --all)
//     detect [--json]        which rig answers on which device at which rate
//
// Every line option defaults to the window's stored settings.
#include "clirun.h"
#include "detect.h"
#include "comdevices.h"
#include "serialport.h"
#include "settingsstore.h"

#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <QCoreApplication>

#include <cstdio>
#include <optional>

namespace {
int usage(const QString &text)
{
    std::fprintf(stderr, "tolvane-cli: %s\nTry 'tolvane-cli --help'.\n", qUtf8Printable(text));
    return exitcode::Usage;
}

// A whole number in a range from an option, or an error text.
std::optional<int> number(const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}
}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tolvane-cli"));
    app.setApplicationVersion(QStringLiteral(TOLVANE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads and writes the CW keyer memories and keyer settings of an Icom rig over CI-V.\n\n"
                       "Commands:\n"
                       "  read [--json]       print the memories and settings\n"
                       "  write [--m1 TEXT] ... [--m8 TEXT] [--speed N] [--style N] [--trigger N] [--serial N]\n"
                       "                      write only what is given\n"
                       "  save FILE           save the rig's memories and settings as a message set\n"
                       "  load FILE [--all]   write a message set to the rig (only what differs, unless --all)\n"
                       "  detect [--json]     find the rig: every serial device at every rate, ID query only\n\n"
                       "Exit status: 0 done, 1 the rig refused an item, 2 no answer or the port failed,\n"
                       "64 usage error. Line options default to the window's stored settings."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("COMn, or a device path."), QStringLiteral("port"));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("CI-V baud rate."), QStringLiteral("N"));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("Rig model as the window's Rig menu names it, e.g. IC-756Pro2 or IC-705."), QStringLiteral("NAME"));
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("The rig's CI-V address (hex)."), QStringLiteral("HEX"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("read, detect: print JSON."));
    const QCommandLineOption all(QStringLiteral("all"), QStringLiteral("load: write every item of the set."));
    const QCommandLineOption speed(QStringLiteral("speed"), QStringLiteral("write: key speed, 0..255."), QStringLiteral("N"));
    const QCommandLineOption style(QStringLiteral("style"), QStringLiteral("write: short number style, 0..4."), QStringLiteral("N"));
    const QCommandLineOption trigger(QStringLiteral("trigger"), QStringLiteral("write: count-up trigger memory, 1..4."), QStringLiteral("N"));
    const QCommandLineOption serial(QStringLiteral("serial"), QStringLiteral("write: current serial number, 1..9999."), QStringLiteral("N"));
    parser.addOptions({port, baud, model, address, json, all, speed, style, trigger, serial});
    QList<QCommandLineOption> memoryOptions;
    for (int n = 1; n <= 8; ++n)
        memoryOptions << QCommandLineOption(QStringLiteral("m%1").arg(n), QStringLiteral("write: text of memory M%1.").arg(n),
                                            QStringLiteral("TEXT"));
    parser.addOptions(memoryOptions);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("read, write, save, load or detect"));
    if (!parser.parse(app.arguments()))
        return usage(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
        return exitcode::Done;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("tolvane-cli %s\n", TOLVANE_VERSION);
        return exitcode::Done;
    }

    CliOptions o;
    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    if (command == QLatin1String("detect")) {
        // Every device at every rate: the line options do not apply.
        for (const QCommandLineOption &option : {port, baud, model, address, all, speed, style, trigger, serial})
            if (parser.isSet(option))
                return usage(QStringLiteral("detect takes only --json"));
        if (args.size() != 1)
            return usage(QStringLiteral("detect takes no further arguments"));
        return detectRigs(parser.isSet(json));
    }
    const int wantArgs = command == QLatin1String("save") || command == QLatin1String("load") ? 2 : 1;
    if (command == QLatin1String("read"))
        o.command = CliOptions::Command::Read;
    else if (command == QLatin1String("write"))
        o.command = CliOptions::Command::Write;
    else if (command == QLatin1String("save"))
        o.command = CliOptions::Command::Save;
    else if (command == QLatin1String("load"))
        o.command = CliOptions::Command::Load;
    else
        return usage(command.isEmpty() ? QStringLiteral("no command given") : QStringLiteral("unknown command '%1'").arg(command));
    if (args.size() != wantArgs)
        return usage(wantArgs == 2 ? QStringLiteral("%1 takes one FILE").arg(command)
                                   : QStringLiteral("%1 takes no further arguments").arg(command));
    o.file = args.value(1);
    o.json = parser.isSet(json);
    o.all = parser.isSet(all);
    // An option that belongs to another command is a mistake, not a no-op.
    QStringList writeOptions{QStringLiteral("speed"), QStringLiteral("style"), QStringLiteral("trigger"),
                             QStringLiteral("serial")};
    for (int n = 1; n <= 8; ++n)
        writeOptions << QStringLiteral("m%1").arg(n);
    const bool writes = std::any_of(writeOptions.begin(), writeOptions.end(),
                                    [&parser](const QString &name) { return parser.isSet(name); });
    if (o.json && o.command != CliOptions::Command::Read)
        return usage(QStringLiteral("--json goes with read"));
    if (o.all && o.command != CliOptions::Command::Load)
        return usage(QStringLiteral("--all goes with load"));
    if (writes && o.command != CliOptions::Command::Write)
        return usage(QStringLiteral("--m1..--m8, --speed, --style, --trigger and --serial go with write"));
    if (!writes && o.command == CliOptions::Command::Write)
        return usage(QStringLiteral("write needs at least one of --m1..--m8, --speed, --style, --trigger, --serial"));

    // The line: options first, the window's stored settings for the rest.
    // The file is only read: a damaged one is said so and left to the
    // window, which keeps a copy before it writes the file anew.
    StoredSettings stored;
    stored.model = QStringLiteral("IC-756Pro");
    const bool needStored = !parser.isSet(port) || !parser.isSet(baud) || !parser.isSet(model) ||
                            (!parser.isSet(address) && !parser.isSet(model));
    if (needStored) {
        try {
            SettingsStore store;
            if (std::optional<StoredSettings> loaded = store.load(SettingsStore::Damaged::LeaveAlone))
                stored = *loaded;
            if (!store.notice().isEmpty())
                std::fprintf(stderr, "tolvane-cli: %s\n", qUtf8Printable(store.notice()));
        } catch (const std::exception &error) {
            return usage(QString::fromLocal8Bit(error.what()));
        }
    }
    o.model = parser.isSet(model) ? parser.value(model) : stored.model;
    const RigModel *target = civ::findRigModel(o.model);
    if (!target)
        return usage(QStringLiteral("'%1' is not a rig model this program knows").arg(o.model));
    if (parser.isSet(baud)) {
        const std::optional<int> rate = number(parser.value(baud), 1, 4000000);
        const std::vector<int> &rates = civ::supportedBaudRates();
        if (!rate || std::find(rates.begin(), rates.end(), *rate) == rates.end())
        {
            QStringList names;
            for (int r : rates)
                names << QString::number(r);
            return usage(QStringLiteral("--baud must be one of ") + names.join(QStringLiteral(", ")));
        }
        o.baudRate = *rate;
    } else {
        o.baudRate = stored.baudRate;
    }
    // With a model named and no address, the model's own address, as a model
    // change in the window gives.
    const int defaultAddress = parser.isSet(model) ? int(target->id) : stored.address;
    o.address = parser.isSet(address) ? parser.value(address)
                                      : QStringLiteral("%1").arg(defaultAddress, 2, 16, QLatin1Char('0')).toUpper();
    const int rigAddress = civ::addressFromText(o.address);
    if (rigAddress < 0 || o.address.trimmed().isEmpty() || o.address.trimmed().size() > 2)
        return usage(QStringLiteral("'%1' is not a valid hexadecimal CI-V address").arg(o.address));
    // Broadcast, the controller's own address and the reserved range name no rig.
    if (rigAddress == 0x00 || rigAddress == 0xE0 || rigAddress >= 0xF0)
        return usage(QStringLiteral("'%1' is not the address of a rig").arg(o.address));
    const QString portText = parser.isSet(port) ? parser.value(port) : stored.portName;
    if (portText.startsWith(QLatin1String("COM")) && number(portText.mid(3), 1, 9)) {
        o.portNumber = portText.mid(3).toInt();
        SerialPort::setDeviceMap(resolveComDevice);
    } else if (portText.startsWith(QLatin1Char('/'))) {
        o.portNumber = 1;
        o.devicePath = portText;
        SerialPort::setDeviceMap([portText](int) { return ComDevice{portText, {}, {}}; });
    } else {
        return usage(QStringLiteral("--port must be COM1..COM9 or a device path"));
    }

    // What to write, checked before the port is opened.
    if (o.command == CliOptions::Command::Write) {
        for (int n = 1; n <= 8; ++n) {
            if (!parser.isSet(memoryOptions.at(n - 1)))
                continue;
            const QString text = parser.value(memoryOptions.at(n - 1));
            const QString report = RigSession::unsendableReport(n, text, target);
            if (n > target->memoryCount)
                return usage(QStringLiteral("the %1 has no memory M%2").arg(QLatin1String(target->name)).arg(n));
            if (!report.isEmpty())
                return usage(report.mid(QStringLiteral("Error writing ").size()));
            if (RigSession::preparedText(text, target).size() > target->memoryLength)
                return usage(QStringLiteral("M%1 is longer than the %2 keeps (%3 characters)")
                                 .arg(n)
                                 .arg(QLatin1String(target->name))
                                 .arg(target->memoryLength));
            o.changes.memories.insert(n, text);
        }
        const struct { const QCommandLineOption &option; const char *name; int low, high; bool has; } values[] = {
            {speed, "speed", 0, 255, target->hasKeySpeed},
            {style, "style", 0, 4, target->hasSerialNumberSettings},
            {trigger, "trigger", 1, 4, target->hasSerialNumberSettings},
            {serial, "serial", 1, 9999, target->hasSerialNumberSettings}};
        for (const auto &v : values) {
            if (!parser.isSet(v.option))
                continue;
            if (!v.has)
                return usage(QStringLiteral("the %1 has no %2 setting").arg(QLatin1String(target->name), QLatin1String(v.name)));
            const std::optional<int> value = number(parser.value(v.option), v.low, v.high);
            if (!value)
                return usage(QStringLiteral("--%1 must be a whole number from %2 to %3").arg(QLatin1String(v.name)).arg(v.low).arg(v.high));
            if (&v.option == &speed)
                o.changes.keySpeed = value;
            else if (&v.option == &style)
                o.changes.numberStyle = value;
            else if (&v.option == &trigger)
                o.changes.trigger = *value - 1;
            else
                o.changes.serialNumber = value;
        }
    }
    if (o.command == CliOptions::Command::Load) {
        QStringList errors;
        const std::optional<MessageSet> set = messageset::load(o.file, *target, &errors);
        if (!set) {
            for (const QString &e : errors)
                std::fprintf(stderr, "tolvane-cli: %s: %s\n", qUtf8Printable(o.file), qUtf8Printable(e));
            return exitcode::Usage;
        }
        o.loaded = *set;
    }

    CliRun run(o);
    int status = exitcode::Done;
    QObject::connect(&run, &CliRun::finished, &app, [&status, &app](int s) {
        status = s;
        app.quit();
    });
    QMetaObject::invokeMethod(&run, &CliRun::start, Qt::QueuedConnection);
    app.exec();
    return status;
}
