#include "comparisonmarks.h"

#include "captions.h"
#include "contentsdiff.h"
#include "keyertext.h"
#include "markcolour.h"
#include "memoryrows.h"
#include "rigmodels.h"
#include "settingcontrols.h"
#include "storeresult.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>

namespace {
// Marks a caption whose value differs from the rig's: bold and in a colour
// of the palette that reads on its window (styles that draw group titles
// bold anyway still show the colour, light or dark), with the rig's value in
// its tooltip. The controls inside a group keep their own font and colours.
void mark(QWidget *caption, bool differs, const QString &rigValue)
{
    if (caption->property("differsFromRig").toBool() == differs &&
        (!differs || caption->toolTip().endsWith(rigValue)))
        return;
    caption->setProperty("differsFromRig", differs);
    QFont f = caption->font();
    f.setBold(differs);
    caption->setFont(f);
    // An empty palette overrides nothing: the caption takes the window's colours again.
    QPalette colours;
    if (differs)
        colours.setColor(QPalette::WindowText, markcolour::forPalette(caption->window()->palette()));
    caption->setPalette(colours);
    for (QWidget *child : caption->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        QFont own = child->font();
        own.setBold(false);
        child->setFont(own);
        child->setPalette(QPalette());
    }
    caption->setToolTip(differs ? QStringLiteral("The rig holds ") + rigValue : QString());
}

// A setting's value as the window names it: a memory as "M3", a named
// choice by its name, a number as it is, count-up switches by the memories
// they are on in.
QString settingText(const civ::KeyerSetting &row, int value)
{
    if (row.coding == civ::ValueCoding::MemoryFrom0 || row.coding == civ::ValueCoding::MemoryFrom1)
        return QStringLiteral("M%1").arg(value);
    if (row.isSwitchPerMemory())
        return value ? QStringLiteral("switches on in M") +
                           civ::memoryListText(value).replace(QLatin1Char(','), QStringLiteral(", M"))
                     : QStringLiteral("every switch off");
    if (row.choices)
        return row.choiceCaption(value).remove(QLatin1Char('&'));
    // A speed in the words per minute its control shows, and the rig's value.
    if (const std::optional<int> wpm = row.wpmForValue(value))
        return QStringLiteral("%1 WPM (raw %2)").arg(*wpm).arg(value);
    return QString::number(value);
}
}  // namespace

QStringList ComparisonMarks::differingItems(const RigModel &model, const KeyerContents &held) const
{
    QStringList items;
    if (!m_settings)
        return items;
    // What the window shows of each item the read found.
    KeyerContents shown;
    for (int n = 1; n <= qMin(model.memoryCount, int(MemoryRows::MaxMemories)); ++n)
        shown.memories.insert(n, m_rows.field(n)->currentText());
    for (const civ::KeyerSetting &row : model.settings)
        if (held.setting(row.kind))  // a control without a value (-1) differs from any
            shown.settings.insert(row.kind, m_settings->value(row.kind).value_or(-1));
    const KeyerContents differing = contentsdiff::differing(shown, held, model, TextForm::Typed);
    for (auto it = differing.memories.begin(); it != differing.memories.end(); ++it)
        items << store::itemName(store::Item::forMemory(it.key()));
    for (const civ::KeyerSetting &row : model.settings)
        if (differing.setting(row.kind))
            items << store::itemName(store::Item::forSetting(row.kind));
    return items;
}

void ComparisonMarks::update(bool known, const RigModel &model, const KeyerContents &held)
{
    if (!m_settings)
        return;
    for (int n = 1; n <= int(MemoryRows::MaxMemories); ++n) {
        const QString rigText = held.memories.value(n);
        const bool differs = known && n <= model.memoryCount &&
                             contentsdiff::textDiffers(m_rows.field(n)->currentText(), rigText, model, TextForm::Typed);
        mark(m_rows.caption(n), differs, QLatin1Char('"') + civ::visibleKeyerText(rigText) + QLatin1Char('"'));
        m_rows.updateDescription(n);
    }
    for (const civ::KeyerSetting &row : model.settings) {
        QGroupBox *group = m_settings->group(row.kind);
        if (!group)
            continue;
        const std::optional<int> rigValue = held.setting(row.kind);
        const bool differs = known && rigValue && m_settings->value(row.kind) != rigValue;
        mark(group, differs, rigValue ? settingText(row, *rigValue) : QString());
        // Within reach of the keyboard: the group's description says it too.
        group->setAccessibleDescription(differs ? QStringLiteral("differs from the rig: it holds ") +
                                                      settingText(row, *rigValue)
                                                : QString());
    }
}

QStringList ComparisonMarks::markedLines(const RigModel &model) const
{
    QList<QWidget *> captions;
    for (int n = 1; n <= int(MemoryRows::MaxMemories); ++n)
        captions << m_rows.caption(n);
    if (m_settings)
        for (const civ::KeyerSetting &row : model.settings)
            if (QGroupBox *group = m_settings->group(row.kind))
                captions << group;
    QStringList lines;
    for (QWidget *caption : captions) {
        if (!caption->property("differsFromRig").toBool() || !caption->isVisible())
            continue;
        const QString name = qobject_cast<QGroupBox *>(caption) ? qobject_cast<QGroupBox *>(caption)->title()
                                                                : qobject_cast<QLabel *>(caption)->text();
        lines << shownCaption(name).remove(QLatin1Char(':')) + QStringLiteral(": ") + caption->toolTip();
    }
    return lines;
}
