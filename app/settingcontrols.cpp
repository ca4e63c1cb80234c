#include "settingcontrols.h"

#include "radiogroup.h"
#include "rigmodels.h"
#include "settinggroup.h"
#include "wpmspinbox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// A spin box's group is wide enough for its title and its largest value.
QGroupBox *numberGroup(const civ::KeyerSetting &row, const QString &name, QSpinBox **spin, QWidget *parent)
{
    auto *group = new SettingGroup(QString::fromLatin1(row.caption), parent);
    group->setObjectName(name + QStringLiteral("Group"));
    // A speed with a published scale is shown and typed in words per
    // minute, one per step; the value the rig stores stays the raw one.
    QSpinBox *box = row.hasWpm() ? new WpmSpinBox(row, group) : new QSpinBox(group);
    box->setObjectName(name + QStringLiteral("Spin"));
    box->setRange(row.minimum, row.maximum);
    QString spokenName = QString::fromLatin1(civ::settingKindInfo(row.kind).description);
    spokenName[0] = spokenName[0].toUpper();
    box->setAccessibleName(row.hasWpm() ? spokenName + QStringLiteral(" in words per minute") : spokenName);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(box);
    // Beside it, the raw value the rig stores, also told to a screen reader.
    if (row.hasWpm()) {
        layout->setSpacing(0);
        auto *raw = new QLabel(group);
        raw->setObjectName(name + QStringLiteral("Raw"));
        const auto show = [raw, box](int value) {
            raw->setText(QStringLiteral("raw %1").arg(value));
            box->setAccessibleDescription(QStringLiteral("raw value %1").arg(value));
        };
        // As wide as its widest text, so that the group never clips it.
        raw->setMinimumWidth(raw->fontMetrics().horizontalAdvance(QStringLiteral("raw %1").arg(row.maximum)));
        QObject::connect(box, qOverload<int>(&QSpinBox::valueChanged), raw, show);
        show(box->value());
        layout->addWidget(raw);
    }
    // Room for the title, which the group's size hint leaves out.
    group->setMinimumWidth(group->fontMetrics().horizontalAdvance(group->title()) + 16);
    *spin = box;
    return group;
}

// A switch per memory: a check box for each memory, one under the other
// beside the memory rows, as a memory choice's radio buttons stand.
QGroupBox *switchGroup(const civ::KeyerSetting &row, const QString &name, QList<QCheckBox *> *boxes, QWidget *parent)
{
    auto *group = new SettingGroup(QString::fromLatin1(row.caption), parent);
    group->setObjectName(name + QStringLiteral("Group"));
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 0, 2, 0);
    layout->setSpacing(0);
    for (int n = 1; n <= row.parts(); ++n) {
        auto *box = new QCheckBox(QString::number(n), group);
        box->setObjectName(name + QStringLiteral("M%1").arg(n));
        // Heard by what it does, not by its digit.
        box->setAccessibleName(QStringLiteral("Count up on M%1").arg(n));
        layout->addWidget(box);
        *boxes << box;
    }
    group->setMinimumWidth(group->fontMetrics().horizontalAdvance(group->title()) + 16);
    return group;
}
}  // namespace

SettingControls::SettingControls(const RigModel &model, QWidget *parent)
{
    for (const civ::KeyerSetting &row : model.settings) {
        const civ::SettingKindInfo &info = civ::settingKindInfo(row.kind);
        const QString name = QString::fromLatin1(info.objectName);
        Control c{&row, nullptr, nullptr, nullptr, {}};
        if (row.isSwitchPerMemory()) {
            c.group = switchGroup(row, name, &c.switches, parent);
            if (!m_beside)
                m_beside = c.group;
        } else if (row.isChoice()) {
            QStringList captions;
            for (int v = row.minimum; v <= row.maximum; ++v)
                captions << row.choiceCaption(v);
            // Named values run in two columns; memory numbers in one, beside the rows.
            const bool memories = !row.choices;
            c.choice = new RadioGroup(QString::fromLatin1(row.caption), captions, memories ? 1 : 2, parent);
            c.choice->setObjectName(name + QStringLiteral("Group"));
            c.choice->setMinimumWidth(c.choice->fontMetrics().horizontalAdvance(c.choice->title()) + 16);
            c.group = c.choice;
            // A screen reader names a memory choice by what it does, not by its digit.
            if (memories && row.kind == civ::SettingKind::CountUpTrigger)
                for (int i = 0; i < c.choice->count(); ++i)
                    c.choice->button(i)->setAccessibleName(QStringLiteral("Count up on M%1").arg(row.minimum + i));
            if (memories && !m_beside)
                m_beside = c.group;
        } else {
            c.group = numberGroup(row, name, &c.number, parent);
        }
        m_controls.push_back(c);
        setValue(row.kind, info.initialValue);
    }
    std::vector<Control> under;
    for (const Control &c : m_controls)
        if (c.group != m_beside)
            under.push_back(c);
    std::stable_sort(under.begin(), under.end(), [](const Control &a, const Control &b) {
        return civ::settingKindInfo(a.row->kind).windowPlace < civ::settingKindInfo(b.row->kind).windowPlace;
    });
    for (const Control &c : under)
        m_under << c.group;
}

SettingControls::~SettingControls()
{
    for (const Control &c : m_controls)
        delete c.group;
}

QList<QWidget *> SettingControls::focusOrder() const
{
    QList<QWidget *> order;
    QList<QGroupBox *> groups;
    if (m_beside)
        groups << m_beside;
    groups << m_under;
    for (QGroupBox *group : groups)
        for (const Control &c : m_controls) {
            if (c.group != group)
                continue;
            // A choice's buttons one after the other: Tab stops at the checked one.
            if (c.choice)
                for (int i = 0; i < c.choice->count(); ++i)
                    order << c.choice->button(i);
            else if (c.number)
                order << c.number;
            for (QCheckBox *box : c.switches)
                order << box;
        }
    return order;
}

const SettingControls::Control *SettingControls::find(civ::SettingKind kind) const
{
    for (const Control &c : m_controls)
        if (c.row->kind == kind)
            return &c;
    return nullptr;
}

std::optional<int> SettingControls::value(civ::SettingKind kind) const
{
    const Control *c = find(kind);
    if (!c)
        return std::nullopt;
    if (c->choice)
        return c->row->minimum + c->choice->currentIndex();
    if (!c->number) {
        int mask = 0;
        for (int n = 1; n <= c->switches.size(); ++n)
            if (c->switches.at(n - 1)->isChecked())
                mask |= 1 << (n - 1);
        return mask;
    }
    c->number->interpretText();
    return c->number->value();
}

void SettingControls::setValue(civ::SettingKind kind, int value)
{
    const Control *c = find(kind);
    if (!c)
        return;
    value = c->row->bounded(value);
    if (c->choice)
        c->choice->setCurrentIndex(value - c->row->minimum);
    else if (c->number)
        c->number->setValue(value);
    for (int n = 1; n <= c->switches.size(); ++n)
        c->switches.at(n - 1)->setChecked(c->row->partValue(value, n));
}

void SettingControls::collect(KeyerContents &values) const
{
    for (const Control &c : m_controls)
        if (const std::optional<int> v = value(c.row->kind))
            values.settings.insert(c.row->kind, *v);
}
