// The one way the program shows a message box. Tests install a handler
// that records what would have been shown and answers at once.
#pragma once

#include <QMap>
#include <QMessageBox>
#include <QString>

#include <functional>

namespace messages {

// Shows the box modally and returns the button that closed it.
// defaultButton is the one Enter presses (NoButton: the box's own choice).
// buttonTexts, where given, are the captions of those buttons in the box;
// the button returned is still the standard one, as a handler answers.
using Handler = std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString &title,
                                                          const QString &text, QMessageBox::StandardButtons buttons,
                                                          QMessageBox::StandardButton defaultButton)>;

// Replaces how boxes are shown; an empty handler restores the real boxes.
void setHandler(Handler handler);

QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                 const QMap<QMessageBox::StandardButton, QString> &buttonTexts = {});

// The application's name, as the title of its error boxes.
QString applicationTitle();

// Asks for a file to open or to save to, starting in folder; an empty text
// when the user cancelled. A name to save to without a suffix gets
// defaultSuffix. A check box, when given, stands in the dialog with its
// caption and state, and holds the user's choice afterwards. Tests install a
// chooser that answers at once.
enum class FileAction { Open, Save };
struct FileCheck {
    QString caption;
    bool checked = false;
};
using FileChooser = std::function<QString(FileAction action, const QString &title, const QString &folder,
                                          const QString &filter, FileCheck *check)>;
void setFileChooser(FileChooser chooser);
QString chooseFile(QWidget *parent, FileAction action, const QString &title, const QString &folder,
                   const QString &filter, const QString &defaultSuffix = QString(), FileCheck *check = nullptr);

}  // namespace messages
