#include "messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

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
                             const QString &filter, const QString &defaultSuffix)
{
    if (installedChooser()) {
        QString path = installedChooser()(action, title, folder, filter);
        if (action == FileAction::Save && !path.isEmpty() && !defaultSuffix.isEmpty() &&
            QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + defaultSuffix;
        return path;
    }
    if (action == FileAction::Open)
        return QFileDialog::getOpenFileName(parent, title, folder, filter);
    // The dialog adds the suffix to a bare name before it asks whether to
    // replace an existing file, so the question is about the file written.
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString messages::applicationTitle()
{
    return QApplication::applicationDisplayName().isEmpty() ? QApplication::applicationName()
                                                            : QApplication::applicationDisplayName();
}
