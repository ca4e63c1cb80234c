#include "wpmspinbox.h"

#include "keyersettings.h"

#include <QLineEdit>

#include <algorithm>

WpmSpinBox::WpmSpinBox(const civ::KeyerSetting &row, QWidget *parent) : QSpinBox(parent), m_row(row)
{
    setRange(row.minimum, row.maximum);
    setSuffix(QStringLiteral(" WPM"));
}

int WpmSpinBox::wpm() const
{
    return m_row.wpmForValue(value()).value_or(m_row.wpmAtMinimum);
}

QString WpmSpinBox::textFromValue(int value) const
{
    const std::optional<int> words = m_row.wpmForValue(value);
    return QString::number(words.value_or(m_row.wpmAtMinimum));
}

QString WpmSpinBox::digits(const QString &text) const
{
    QString s = text.trimmed();
    if (s.endsWith(suffix().trimmed(), Qt::CaseInsensitive))
        s.chop(suffix().trimmed().size());
    return s.trimmed();
}

int WpmSpinBox::valueFromText(const QString &text) const
{
    bool ok = false;
    const int words = digits(text).toInt(&ok);
    if (!ok)
        return value();
    // The same speed as shown keeps the rig's own value.
    if (m_row.wpmForValue(value()) == words)
        return value();
    const int inScale = std::clamp(words, m_row.wpmAtMinimum, m_row.wpmAtMaximum);
    return m_row.valueForWpm(inScale).value_or(value());
}

QValidator::State WpmSpinBox::validate(QString &input, int &) const
{
    const QString s = digits(input);
    if (s.isEmpty())
        return QValidator::Intermediate;
    if (!std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); })
        || s.size() > 3)
        return QValidator::Invalid;
    const int words = s.toInt();
    if (words > m_row.wpmAtMaximum)
        return QValidator::Invalid;
    // A first digit below the scale may still become a speed in it.
    if (words < m_row.wpmAtMinimum)
        return QValidator::Intermediate;
    return QValidator::Acceptable;
}

void WpmSpinBox::fixup(QString &input) const
{
    // A speed left unfinished goes back to the one the box holds.
    input = textFromValue(value()) + suffix();
}

void WpmSpinBox::stepBy(int steps)
{
    // A speed being typed counts before the step, as a plain spin box's does.
    interpretText();
    const int target = std::clamp(wpm() + steps, m_row.wpmAtMinimum, m_row.wpmAtMaximum);
    if (target != wpm())
        setValue(m_row.valueForWpm(target).value_or(value()));
    selectAll();
}

QAbstractSpinBox::StepEnabled WpmSpinBox::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    StepEnabled enabled = StepNone;
    if (wpm() > m_row.wpmAtMinimum)
        enabled |= StepDownEnabled;
    if (wpm() < m_row.wpmAtMaximum)
        enabled |= StepUpEnabled;
    return enabled;
}
