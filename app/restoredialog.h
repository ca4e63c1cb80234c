// RestoreDialog: the backups kept before each write, newest first (time,
// model, address, M1's text), for the operator to pick one to put into the
// fields. Choosing writes nothing to the rig.
#pragma once

#include "backups.h"

#include <QDialog>
#include <QList>

#include <optional>

class QCheckBox;
class QDialogButtonBox;
class QTreeWidget;

class RestoreDialog : public QDialog {
    Q_OBJECT

public:
    // hasSerial: the rig has a contest number, which the dialog offers to
    // take from the backup (off unless ticked).
    RestoreDialog(const QList<backups::Backup> &found, const QString &folder, bool hasSerial,
                  QWidget *parent = nullptr);

    // Selects the backup in row `row` of the list.
    void setCurrentRow(int row);
    // The selected backup, if any.
    std::optional<backups::Backup> chosen() const;
    // The operator ticked "Write the contest number too".
    bool withSerial() const;

private:
    QList<backups::Backup> m_backups;
    QTreeWidget *m_list = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QCheckBox *m_withSerial = nullptr;
};
