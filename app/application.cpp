#include "application.h"

#include "messages.h"

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *e)
{
    try {
        return QApplication::notify(receiver, e);
    } catch (const std::exception &error) {
        showException(error);
        return false;
    }
}

void Application::showException(const std::exception &error)
{
    messages::show(QApplication::activeWindow(), QMessageBox::Critical, messages::applicationTitle(),
                   QString::fromLocal8Bit(error.what()));
}
