// LoggerImportDialog: a contest logger's function keys, before they fill
// the memory fields. It shows which key goes into which memory and the text
// it becomes there, and names what is left out; the operator picks the keys
// (or none, or an empty memory), the memory that counts the serial number up
// when several keys send it, QLog's profile, and gives the call for the
// logger's own-call macro. Accepting hands the set to the window, which
// fills the fields; nothing is written to the rig.
#pragma once

#include "keyercontents.h"
#include "loggerkeys.h"

#include <QDialog>
#include <QList>

#include <optional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;

class LoggerImportDialog : public QDialog {
    Q_OBJECT

public:
    // file: the file's messages; triggerMemory: the count-up trigger memory
    // the window shows, preferred when several keys send the serial number;
    // myCall: the call to start with, callSource where it came from.
    // profiles: QLog's profiles, the one of file first chosen.
    LoggerImportDialog(const QString &path, loggerkeys::Format format, const loggerkeys::LoggerFile &file,
                       const RigModel &model, int triggerMemory, const QString &myCall, const QString &callSource,
                       const loggerkeys::QlogProfiles &profiles = {}, const QString &profile = QString(),
                       QWidget *parent = nullptr);

    // The set the chosen keys make; nothing while something stops it.
    const std::optional<KeyerContents> &set() const { return m_set; }
    QString myCall() const;
    // What the preview shows for memory n, and what is left out.
    QString previewText(int memory) const;
    QStringList leftOut() const;
    QString problems() const;

    // As the operator would: the call typed, a key chosen for a memory
    // (an empty key: none, the field stays as it is).
    void setMyCall(const QString &call);
    void chooseKey(int memory, const QString &key);
    // The key whose memory counts the serial number up; the keys offered.
    void chooseTrigger(const QString &key);
    QStringList triggerKeys() const;
    // QLog's profile: its keys replace the file's.
    void chooseProfile(const QString &name);

private:
    void update();
    void fillKeyChoices();
    void updateTriggerChoice();

    QString m_path;
    loggerkeys::Format m_format;
    QList<loggerkeys::LoggerKey> m_keys;
    const RigModel &m_model;
    int m_triggerMemory;
    std::optional<KeyerContents> m_set;
    QLineEdit *m_callEdit = nullptr;
    QList<QComboBox *> m_keyChoices;
    QComboBox *m_triggerChoice = nullptr;
    bool m_triggerChosen = false;  // by the operator, not by default
    QLabel *m_triggerLabel = nullptr;
    QComboBox *m_profileChoice = nullptr;
    QList<QLabel *> m_previews;
    QListWidget *m_leftOut = nullptr;
    QLabel *m_problems = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
