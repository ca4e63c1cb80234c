// FindRigDialog: searches the serial devices for rigs that answer the ID
// query, shows the device and rate being probed and every rig found, and
// lets the operator pick one. Cancel stops the search and closes it.
#pragma once

#include "rigfinder.h"

#include <QDialog>
#include <QList>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QTreeWidget;

class FindRigDialog : public QDialog {
    Q_OBJECT

public:
    explicit FindRigDialog(QWidget *parent = nullptr);

    // Probes the devices at the rates (the finder tries the fastest first).
    void start(const QStringList &devices, const QList<int> &rates);
    bool isSearching() const;
    // The rigs found so far, in the list's order.
    QList<FoundRig> results() const { return m_found; }
    // Selects the rig in row `row` of the list.
    void setCurrentRow(int row);
    // The selected rig, if any.
    std::optional<FoundRig> chosen() const;

    // A choice, or closing, ends a search still running.
    void done(int result) override;

signals:
    void searchFinished(bool cancelled);

private:
    void showFound(const FoundRig &rig);
    void showFinished(bool cancelled);

    RigFinder *m_finder = nullptr;
    QLabel *m_progress = nullptr;
    QTreeWidget *m_list = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QList<FoundRig> m_found;
    QStringList m_skipped;  // "device: reason" for every device that could not be probed
};
