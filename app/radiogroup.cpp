#include "radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString &caption, const QStringList &items, int columns, QWidget *parent)
    : SettingGroup(caption, parent), m_group(new QButtonGroup(this))
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 0, 2, 0);
    grid->setSpacing(0);
    const int rows = (items.size() + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), this);
        m_group->addButton(b, i);
        m_buttons << b;
        grid->addWidget(b, i % rows, i / rows);  // items run down the first column first
    }
    connect(m_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            updateTabStops();
    });
    if (!m_buttons.isEmpty())
        m_buttons.first()->setChecked(true);
    updateTabStops();
}

QRadioButton *RadioGroup::checkedButton() const
{
    const int id = m_group->checkedId();
    return id >= 0 ? m_buttons.at(id) : (m_buttons.isEmpty() ? nullptr : m_buttons.first());
}

void RadioGroup::updateTabStops()
{
    QRadioButton *checked = checkedButton();
    for (QRadioButton *b : m_buttons)
        b->setFocusPolicy(b == checked ? Qt::StrongFocus : Qt::ClickFocus);
}

int RadioGroup::currentIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setCurrentIndex(int index)
{
    if (m_buttons.isEmpty())
        return;
    m_buttons.at(qBound(0, index, static_cast<int>(m_buttons.size()) - 1))->setChecked(true);
}
