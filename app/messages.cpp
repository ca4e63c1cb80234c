#include "messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>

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
                                           const QString &text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton,
                                           const QMap<QMessageBox::StandardButton, QString> &buttonTexts)
{
    if (installed())
        return installed()(icon, title, text, buttons, defaultButton);
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    for (auto it = buttonTexts.cbegin(); it != buttonTexts.cend(); ++it)
        if (QAbstractButton *b = box.button(it.key()))
            b->setText(it.value());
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
                             const QString &filter, const QString &defaultSuffix, FileCheck *check)
{
    if (installedChooser()) {
        QString path = installedChooser()(action, title, folder, filter, check);
        if (action == FileAction::Save && !path.isEmpty() && !defaultSuffix.isEmpty() &&
            QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + defaultSuffix;
        return path;
    }
    if (action == FileAction::Open && !check)
        return QFileDialog::getOpenFileName(parent, title, folder, filter);
    // The dialog adds the suffix to a bare name before it asks whether to
    // replace an existing file, so the question is about the file written.
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setAcceptMode(action == FileAction::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(action == FileAction::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
    QCheckBox *box = nullptr;
    if (check) {
        // The check box goes under the dialog's own rows, which only the
        // program's own dialog has (the desktop's cannot take it).
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        box = new QCheckBox(check->caption, &dialog);
        box->setObjectName(QStringLiteral("fileCheck"));
        box->setChecked(check->checked);
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
            grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    if (box)
        check->checked = box->isChecked();
    return dialog.selectedFiles().value(0);
}

QString messages::applicationTitle()
{
    return QApplication::applicationDisplayName().isEmpty() ? QApplication::applicationName()
                                                            : QApplication::applicationDisplayName();
}
