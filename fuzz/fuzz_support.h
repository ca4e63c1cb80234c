// What both fuzz targets share: the failed-check stop, a quiet message
// handler, and the one QCoreApplication of the process. Neither target
// creates a widget, so no GUI application is needed.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Stops the run with a message; libFuzzer saves the input as a crash.
inline void Check(bool Ok, const char *What)
{
    if (!Ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", What);
        std::abort();
    }
}

// Qt's warnings (a settings file naming a type that does not exist, say)
// would fill the log at thousands of inputs a second; fatal messages still
// end the run.
inline void QuietMessages(QtMsgType Type, const QMessageLogContext &, const QString &Text)
{
    if (Type == QtFatalMsg) {
        std::fprintf(stderr, "Qt fatal: %s\n", qPrintable(Text));
        std::abort();
    }
}

// Creates the application on first use; it lives until the process ends.
inline QCoreApplication &Application()
{
    static QCoreApplication *app = [] {
        qInstallMessageHandler(QuietMessages);
        static int argc = 1;
        static char name[] = "tolvane-fuzz";
        static char *argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    return *app;
}

}  // namespace fuzz
