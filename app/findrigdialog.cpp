#include "findrigdialog.h"

#include "choicebuttons.h"
#include "rigmodels.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

FindRigDialog::FindRigDialog(QWidget *parent) : QDialog(parent), m_finder(new RigFinder(this))
{
    setObjectName(QStringLiteral("findRigDialog"));
    setWindowTitle(QStringLiteral("Find rig"));

    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("findProgress"));
    m_progress->setWordWrap(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("foundList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels(
        {QStringLiteral("Model"), QStringLiteral("Address"), QStringLiteral("Device"), QStringLiteral("Baud rate")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_buttons = makeChoiceButtons(this, m_list, QStringLiteral("findRigButtons"));
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Use this rig"));

    connect(m_finder, &RigFinder::probing, this, [this](const QString &device, int rate) {
        m_progress->setText(rate > 0 ? QStringLiteral("Probing %1 at %2 baud...").arg(device).arg(rate)
                                     : QStringLiteral("Probing %1...").arg(device));
    });
    connect(m_finder, &RigFinder::deviceSkipped, this,
            [this](const QString &device, const QString &reason) { m_skipped << device + QStringLiteral(": ") + reason; });
    connect(m_finder, &RigFinder::found, this, &FindRigDialog::showFound);
    connect(m_finder, &RigFinder::finished, this, &FindRigDialog::showFinished);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_progress);
    layout->addWidget(m_list);
    layout->addWidget(m_buttons);
    resize(560, 260);
}

void FindRigDialog::start(const QStringList &devices, const QList<int> &rates)
{
    m_found.clear();
    m_skipped.clear();
    m_list->clear();
    if (devices.isEmpty()) {
        showFinished(false);
        return;
    }
    m_finder->start(devices, rates);
}

bool FindRigDialog::isSearching() const
{
    return m_finder->isRunning();
}

void FindRigDialog::setCurrentRow(int row)
{
    m_list->setCurrentItem(m_list->topLevelItem(row));
}

std::optional<FoundRig> FindRigDialog::chosen() const
{
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0)
        return std::nullopt;
    return m_found.at(row);
}

void FindRigDialog::done(int result)
{
    m_finder->cancel();
    QDialog::done(result);
}

void FindRigDialog::showFound(const FoundRig &rig)
{
    m_found << rig;
    // Each model as the Rig menu names it, with the rigs that share its ID.
    QStringList names;
    for (const QString &name : rig.models) {
        const RigModel *m = civ::findRigModel(name);
        names << (m ? m->displayName() : name);
    }
    const QString model = names.isEmpty() ? QStringLiteral("unknown (ID %1)").arg(civ::modelIdText(rig.id))
                                          : names.join(QStringLiteral(" / "));
    auto *item = new QTreeWidgetItem(
        m_list, {model, civ::modelIdText(rig.address), rig.device,
                 rig.baudRate > 0 ? QString::number(rig.baudRate) : QStringLiteral("the server's")});
    // The first rig found is the likely choice.
    if (!m_list->currentItem())
        m_list->setCurrentItem(item);
}

void FindRigDialog::showFinished(bool cancelled)
{
    QString text;
    if (cancelled)
        text = QStringLiteral("Search stopped.");
    else if (m_found.isEmpty())
        text = QStringLiteral("No rig answered on any device.");
    else
        text = m_found.size() == 1 ? QStringLiteral("Found 1 rig.") : QStringLiteral("Found %1 rigs.").arg(m_found.size());
    if (!m_skipped.isEmpty())
        text += QStringLiteral("\nNot probed: ") + m_skipped.join(QStringLiteral("; "));
    m_progress->setText(text);
    emit searchFinished(cancelled);
}
