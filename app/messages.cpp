#include "messages.h"

#include <QApplication>
#include <QFileDialog>

namespace {
messages::Handler &installed()
{
    static messages::Handler handler;
    return handler;
}
}  // namespace

void messages::setHandler(Handler handler)
{
    installed() = std::move(handler);
}

QMessageBox::StandardButton messages::show(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                           const QString &text, QMessageBox::StandardButtons buttons)
{
    if (installed())
        return installed()(icon, title, text, buttons);
    QMessageBox box(icon, title, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

namespace {
messages::FileChooser &installedChooser()
{
    static messages::FileChooser chooser;
    return chooser;
}
}  // namespace

void messages::setFileChooser(FileChooser chooser)
{
    installedChooser() = std::move(chooser);
}

QString messages::chooseFile(QWidget *parent, FileAction action, const QString &title, const QString &folder,
                             const QString &filter)
{
    if (installedChooser())
        return installedChooser()(action, title, folder, filter);
    return action == FileAction::Open ? QFileDialog::getOpenFileName(parent, title, folder, filter)
                                      : QFileDialog::getSaveFileName(parent, title, folder, filter);
}

QString messages::applicationTitle()
{
    return QApplication::applicationDisplayName().isEmpty() ? QApplication::applicationName()
                                                            : QApplication::applicationDisplayName();
}
