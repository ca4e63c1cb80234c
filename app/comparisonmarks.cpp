#include "comparisonmarks.h"

#include "captions.h"
#include "contentsdiff.h"
#include "keyertext.h"
#include "markcolour.h"
#include "memoryrows.h"
#include "rigmodels.h"
#include "settingcontrols.h"
#include "settinggroup.h"

#include <QComboBox>
#include <QLabel>
#include <QPalette>

namespace {
const QString RigHolds = QStringLiteral("The rig holds ");

// Marks a caption whose value differs from the rig's: bold and in a colour
// of the palette that reads on its window (styles that draw group titles
// bold anyway still show the colour, light or dark), with the rig's value in
// its tooltip. A setting group colours only its title and frame; the
// controls inside keep their own font and colours.
void mark(QWidget *caption, const std::optional<QString> &rigValue)
{
    const bool differs = rigValue.has_value();
    const QString tip = differs ? RigHolds + *rigValue : QString();
    // Styles and tests see the mark as the property too. Each setter below
    // does nothing when the value is the one set already.
    caption->setProperty("differsFromRig", differs);
    QFont f = caption->font();
    f.setBold(differs);
    caption->setFont(f);
    const QColor colour = differs ? markcolour::forPalette(caption->window()->palette()) : QColor();
    if (auto *group = qobject_cast<SettingGroup *>(caption)) {
        group->setMarkColour(colour);
        for (QWidget *child : group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            QFont own = child->font();
            own.setBold(false);
            child->setFont(own);
        }
    } else {
        // An empty palette overrides nothing: the caption takes the window's colours again.
        QPalette colours;
        if (differs)
            colours.setColor(QPalette::WindowText, colour);
        caption->setPalette(colours);
    }
    caption->setToolTip(tip);
}

}  // namespace

QString ComparisonMarks::settingText(const civ::KeyerSetting &row, int value)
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

KeyerContents ComparisonMarks::shown(const RigModel &model) const
{
    KeyerContents contents;
    for (int n = 1; n <= qMin(model.memoryCount, int(MemoryRows::MaxMemories)); ++n)
        contents.memories.insert(n, m_rows.field(n)->currentText());
    if (m_settings)
        for (const civ::KeyerSetting &row : model.settings)
            contents.settings.insert(row.kind, m_settings->value(row.kind).value_or(-1));
    return contents;
}

QList<ComparisonMarks::Difference> ComparisonMarks::compare(const RigModel &model, const KeyerContents &held) const
{
    QList<Difference> differences;
    if (!m_settings)
        return differences;
    KeyerContents wanted = shown(model);
    // A setting the read did not find is not compared.
    for (const civ::KeyerSetting &row : model.settings)
        if (!held.setting(row.kind))
            wanted.settings.remove(row.kind);
    const KeyerContents differing = contentsdiff::differing(wanted, held, model, TextForm::Typed);
    // What the operator changed differs from what the read put there too.
    const std::optional<KeyerContents> untouched =
        m_shownAsRead ? std::optional<KeyerContents>(contentsdiff::differing(wanted, *m_shownAsRead, model,
                                                                             TextForm::AsRead))
                      : std::nullopt;
    for (auto it = differing.memories.begin(); it != differing.memories.end(); ++it) {
        const QString rigText = held.memories.value(it.key());
        differences.append({store::Item::forMemory(it.key()), QStringLiteral("M%1").arg(it.key()),
                            QLatin1Char('"') + civ::visibleKeyerText(rigText) + QLatin1Char('"'),
                            !untouched || untouched->memories.contains(it.key())});
    }
    for (const civ::KeyerSetting &row : model.settings)
        if (differing.setting(row.kind))
            differences.append({store::Item::forSetting(row.kind),
                                shownCaption(QString::fromLatin1(row.caption)).remove(QLatin1Char(':')),
                                settingText(row, *held.setting(row.kind)),
                                !untouched || untouched->setting(row.kind).has_value()});
    return differences;
}

QStringList ComparisonMarks::differingItems(const RigModel &model, const KeyerContents &held) const
{
    QStringList items;
    for (const Difference &d : compare(model, held))
        if (d.changed)
            items << store::itemName(d.item);
    return items;
}

void ComparisonMarks::update(bool known, const RigModel &model, const KeyerContents &held)
{
    if (!m_settings)
        return;
    m_marked = known ? compare(model, held) : QList<Difference>();
    const auto rigValueOf = [this](const store::Item &item) -> std::optional<QString> {
        for (const Difference &d : m_marked)
            if (d.item == item)
                return d.rigValue;
        return std::nullopt;
    };
    for (int n = 1; n <= int(MemoryRows::MaxMemories); ++n) {
        const std::optional<QString> rigValue = rigValueOf(store::Item::forMemory(n));
        mark(m_rows.caption(n), rigValue);
        m_rows.setRigValue(n, rigValue.value_or(QString()));
    }
    for (const civ::KeyerSetting &row : model.settings) {
        QGroupBox *group = m_settings->group(row.kind);
        if (!group)
            continue;
        const std::optional<QString> rigValue = rigValueOf(store::Item::forSetting(row.kind));
        mark(group, rigValue);
        // Within reach of the keyboard: the group's description says it too.
        group->setAccessibleDescription(rigValue ? QStringLiteral("differs from the rig: it holds ") + *rigValue
                                                 : QString());
    }
}

QWidget *ComparisonMarks::captionOf(const store::Item &item) const
{
    if (item.isMemory())
        return item.memory <= MemoryRows::MaxMemories ? m_rows.caption(item.memory) : nullptr;
    return m_settings ? m_settings->group(item.kind) : nullptr;
}

QStringList ComparisonMarks::markedLines() const
{
    QStringList lines;
    for (const Difference &d : m_marked) {
        // Only the marks on the screen: a row the layout hides is not listed.
        const QWidget *caption = captionOf(d.item);
        if (caption && caption->isVisible())
            lines << d.caption + QStringLiteral(": ") + RigHolds + d.rigValue;
    }
    return lines;
}

void ComparisonMarks::readReady(const RigModel &model)
{
    if (!m_shownAsRead)
        m_shownAsRead = shown(model);
}
