#include "application.h"
#include "zevu.h"

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tolvane"));
    app.setApplicationDisplayName(QStringLiteral("Tolvane"));
    auto *window = new Tzevform;
    window->show();
    const int result = app.exec();
    // Destroying the window closes the port and saves the settings.
    delete window;
    return result;
}
