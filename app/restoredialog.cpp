#include "restoredialog.h"

#include "rigmodels.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

RestoreDialog::RestoreDialog(const QList<backups::Backup> &found, const QString &folder, bool hasSerial,
                             QWidget *parent)
    : QDialog(parent), m_backups(found)
{
    setObjectName(QStringLiteral("restoreDialog"));
    setWindowTitle(QStringLiteral("Restore earlier contents"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(
        found.isEmpty()
            ? QStringLiteral("No backups yet. Before each write, what the rig held is kept in\n%1.").arg(folder)
            : QStringLiteral("What the rig held before each write, newest first. The chosen contents go into the "
                             "fields; nothing is written until you store."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("backupList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Model"), QStringLiteral("Address"),
                             QStringLiteral("M1")});
    for (const backups::Backup &b : m_backups) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, b.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        item->setText(1, b.model);
        item->setText(2, civ::modelIdText(b.address));
        item->setText(3, b.contents ? b.contents->memories.value(1) : QStringLiteral("(cannot be read: %1)").arg(b.error));
        item->setToolTip(3, b.path);
        if (!b.contents)
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->setMinimumWidth(560);
    layout->addWidget(m_list);

    // A backup holds the contest number the rig had then; the contest has
    // counted on since, so it goes into the field only when ticked now.
    if (hasSerial) {
        m_withSerial = new QCheckBox(QStringLiteral("Write the &contest number too"), this);
        m_withSerial->setObjectName(QStringLiteral("restoreWithSerial"));
        layout->addWidget(m_withSerial);
    }

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_buttons);
    QPushButton *ok = m_buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this, ok] { ok->setEnabled(chosen().has_value()); });
    connect(m_list, &QTreeWidget::itemActivated, this, [this] {
        if (chosen())
            accept();
    });
}

void RestoreDialog::setCurrentRow(int row)
{
    m_list->setCurrentItem(m_list->topLevelItem(row));
}

std::optional<backups::Backup> RestoreDialog::chosen() const
{
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || row >= m_backups.size() || !m_backups.at(row).contents)
        return std::nullopt;
    return m_backups.at(row);
}

bool RestoreDialog::withSerial() const
{
    return m_withSerial && m_withSerial->isChecked();
}
