#include "restoredialog.h"

#include "comparisonmarks.h"
#include "contentsdiff.h"
#include "keyertext.h"
#include "rigmodels.h"
#include "storeresult.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

RestoreDialog::RestoreDialog(const QList<backups::Backup> &found, const QString &folder, bool hasSerial,
                             const std::optional<RigNow> &now, QWidget *parent)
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
                             QStringLiteral("Holds"), QStringLiteral("Against the rig now")});
    for (const backups::Backup &b : m_backups) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, b.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        item->setText(1, b.model);
        item->setText(2, civ::modelIdText(b.address));
        item->setText(3, b.contents ? holdsText(*b.contents) : QStringLiteral("(cannot be read: %1)").arg(b.error));
        item->setText(4, b.contents ? differsText(b, now) : QString());
        // The whole texts and the file in the tooltip.
        QStringList whole;
        if (b.contents)
            for (auto it = b.contents->memories.cbegin(); it != b.contents->memories.cend(); ++it)
                whole << QStringLiteral("M%1: %2").arg(it.key()).arg(it.value());
        whole << b.path;
        item->setToolTip(3, whole.join(QLatin1Char('\n')));
        if (!b.contents)
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->setMinimumWidth(760);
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

namespace {
// A memory's beginning: enough to tell two backups apart at a glance.
constexpr int BeginningLength = 14;

// "a", "a and b", "a, b and c".
QString listed(const QStringList &items)
{
    if (items.size() < 2)
        return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}
}  // namespace

QString RestoreDialog::holdsText(const KeyerContents &contents)
{
    QStringList memories;
    for (auto it = contents.memories.cbegin(); it != contents.memories.cend(); ++it) {
        QString text = civ::visibleKeyerText(it.value());
        if (text.size() > BeginningLength)
            text = text.left(BeginningLength - 1) + QChar(0x2026);
        memories << QStringLiteral("M%1 %2").arg(it.key()).arg(text.isEmpty() ? QStringLiteral("-") : text);
    }
    QStringList settings;
    const RigModel *model = civ::findRigModel(contents.model);
    for (auto it = contents.settings.cbegin(); it != contents.settings.cend(); ++it) {
        const civ::KeyerSetting *row = model ? model->setting(it.key()) : nullptr;
        settings << store::itemName(store::Item::forSetting(it.key())) + QLatin1Char(' ') +
                        (row ? ComparisonMarks::settingText(*row, it.value()).trimmed() : QString::number(it.value()));
    }
    QString text = memories.join(QStringLiteral(" | "));
    if (!settings.isEmpty())
        text += QString::fromUtf8(" \u00b7 ") + settings.join(QStringLiteral(", "));
    return text;
}

QString RestoreDialog::differsText(const backups::Backup &backup, const std::optional<RigNow> &now)
{
    if (!now || !backup.contents)
        return QStringLiteral("no read yet");
    const RigModel *model = civ::findRigModel(now->model);
    if (!model || backup.model != now->model || backup.address != now->address)
        return QStringLiteral("another rig");
    // Both as the rig held them, compared as they are.
    const KeyerContents differing =
        contentsdiff::differing(*backup.contents, now->contents, *model, TextForm::AsRead);
    QStringList items;
    for (auto it = differing.memories.cbegin(); it != differing.memories.cend(); ++it)
        items << store::itemName(store::Item::forMemory(it.key()));
    for (auto it = differing.settings.cbegin(); it != differing.settings.cend(); ++it)
        items << store::itemName(store::Item::forSetting(it.key()));
    if (items.isEmpty())
        return QStringLiteral("the same");
    return listed(items) + (items.size() > 1 ? QStringLiteral(" differ") : QStringLiteral(" differs"));
}
