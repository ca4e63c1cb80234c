#include "application.h"

#include <QMessageBox>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *e)
{
    try {
        return QApplication::notify(receiver, e);
    } catch (const std::exception &Error) {
        ShowException(Error);
        return false;
    }
}

void TApplication::ShowException(const std::exception &Error)
{
    const QString title = QApplication::applicationDisplayName().isEmpty()
                              ? QApplication::applicationName()
                              : QApplication::applicationDisplayName();
    QMessageBox::critical(QApplication::activeWindow(), title, QString::fromLocal8Bit(Error.what()));
}
