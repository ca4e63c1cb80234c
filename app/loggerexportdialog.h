// LoggerExportDialog: the memory fields as a contest logger's function keys,
// before a file is chosen. The operator picks the logger (and Not1MM's page)
// and a caption for each key where the logger keeps one; the dialog shows
// the lines the logger's file gets and names what the logger cannot take.
// Accepting hands the choices to the window, which asks for the file and
// writes only its key lines into a logger's file that is already there.
#pragma once

#include "keyercontents.h"
#include "loggerkeys.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

class LoggerExportDialog : public QDialog {
    Q_OBJECT

public:
    LoggerExportDialog(const KeyerContents &set, int memoryCount, QWidget *parent = nullptr);

    loggerkeys::Format format() const;
    loggerkeys::ExportChoices choices() const;
    // What the preview shows: the lines of a new file, and what is left out.
    QString preview() const;
    QStringList leftOut() const;

    // As the operator would.
    void chooseFormat(loggerkeys::Format format);
    void setCaption(int memory, const QString &caption);
    void chooseSearchAndPounce(bool on);

private:
    void update();

    KeyerContents m_set;
    QComboBox *m_formatChoice = nullptr;
    QComboBox *m_pageChoice = nullptr;
    QList<QLineEdit *> m_captions;
    QPlainTextEdit *m_preview = nullptr;
    QListWidget *m_leftOut = nullptr;
};
