// RestoreDialog: the backups kept before each write, newest first (time,
// model, address, what each holds: the beginnings of its memories and its
// settings, and how it differs from the rig now where a read is at hand),
// for the operator to pick one to put into the fields. Choosing writes
// nothing to the rig.
#pragma once

#include "backups.h"

#include <QDialog>
#include <QList>

#include <cstdint>
#include <optional>

class QCheckBox;
class QDialogButtonBox;
class QTreeWidget;

class RestoreDialog : public QDialog {
    Q_OBJECT

public:
    // What a complete read found on the rig the window talks to.
    struct RigNow {
        QString model;
        std::uint8_t address = 0;
        KeyerContents contents;
    };

    // hasSerial: the rig has a contest number, which the dialog offers to
    // take from the backup (off unless ticked). now: the rig's contents,
    // where a read is at hand, that each backup is compared with.
    RestoreDialog(const QList<backups::Backup> &found, const QString &folder, bool hasSerial,
                  const std::optional<RigNow> &now = std::nullopt, QWidget *parent = nullptr);

    // What a backup holds, in a line: each memory's beginning, then the
    // settings ("M1 CQ TEST DE K1… | M2 TU 5NN | M3 - | M4 QRZ? · key speed
    // 28, number style 190 as ANT").
    static QString holdsText(const KeyerContents &contents);
    // How a backup differs from the rig now: "the same", "M1, M2 and key
    // speed differ", "another rig" (another model or address), "no read yet".
    static QString differsText(const backups::Backup &backup, const std::optional<RigNow> &now);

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
