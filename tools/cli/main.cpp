// tolvane-cli: the rig's keyer memories and settings from a script.
//
//   tolvane-cli [--port COMn|PATH] [--baud N] [--model NAME] [--address HEX] COMMAND
//
// The commands, the options each takes and the help text are the table in
// commands.cpp. Every line option defaults to the window's stored settings.
#include "clirun.h"
#include "commands.h"
#include "quitonsignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tolvane-cli"));
    app.setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    quitsignals::install();

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    cli::describe(parser);
    if (!parser.parse(app.arguments()))
        return cli::usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
        return exitcode::Done;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("tolvane-cli %s\n", TOLVANE_VERSION);
        return exitcode::Done;
    }

    const QString name = parser.positionalArguments().value(0);
    const cli::Command *command = cli::findCommand(name);
    if (!command)
        return cli::usageError(name.isEmpty() ? QStringLiteral("no command given")
                                              : QStringLiteral("unknown command '%1'").arg(name));
    const QString fault = cli::usageFault(*command, parser);
    if (!fault.isEmpty())
        return cli::usageError(fault);
    return command->run(parser);
}
