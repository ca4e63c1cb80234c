#include "radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString &Caption, const QStringList &Items, int Columns, QWidget *parent)
    : QGroupBox(Caption, parent), FGroup(new QButtonGroup(this))
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 0, 2, 0);
    grid->setSpacing(0);
    const int rows = (Items.size() + Columns - 1) / Columns;
    for (int i = 0; i < Items.size(); ++i) {
        auto *b = new QRadioButton(Items.at(i), this);
        FGroup->addButton(b, i);
        FButtons << b;
        grid->addWidget(b, i % rows, i / rows);  // items run down the first column first
    }
    if (!FButtons.isEmpty())
        FButtons.first()->setChecked(true);
}

int TRadioGroup::ItemIndex() const
{
    return FGroup->checkedId();
}

void TRadioGroup::SetItemIndex(int Index)
{
    if (FButtons.isEmpty())
        return;
    FButtons.at(qBound(0, Index, static_cast<int>(FButtons.size()) - 1))->setChecked(true);
}
