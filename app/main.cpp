#include "application.h"
#include "mainwindow.h"
#include "quitonsignals.h"

#include <QIcon>

int main(int argc, char **argv)
{
    Application app(argc, argv);
    app.setApplicationName(QStringLiteral("Tolvane"));
    app.setApplicationDisplayName(QStringLiteral("Tolvane"));
    // Ties the window to its menu entry and icon on desktops that ask.
    app.setDesktopFileName(QStringLiteral("tolvane"));
    app.setWindowIcon(QIcon::fromTheme(QStringLiteral("tolvane")));
    quitsignals::install();
    auto *window = new MainWindow;
    window->show();
    const int result = app.exec();
    // Destroying the window closes the port and saves the settings.
    delete window;
    return result;
}
