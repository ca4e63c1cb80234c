#include "memoryrows.h"

#include "civtext.h"
#include "keyertext.h"
#include "memoryfield.h"
#include "messagehistory.h"
#include "rigmodels.h"
#include "sendingtime.h"
#include "settingcontrols.h"

#include <QColor>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <algorithm>

namespace {
// The store buttons: the letters of "Store" mark the first five; M6 to M8
// have none, since Alt and the digit goes to the field's caption.
const char *const StoreButtonCaptions[] = {"&Store M1", "S&tore M2", "St&ore M3", "Sto&re M4",
                                           "Stor&e M5", "Store M6",  "Store M7",  "Store M8"};
}  // namespace

MemoryRows::MemoryRows(QWidget *parent) : m_model(&civ::defaultRigModel())
{
    for (int i = 0; i < MaxMemories; ++i) {
        const int number = i + 1;
        // Heard as "M1", with its length and any difference from the rig
        // as its description (updateDescription).
        auto *field = new MemoryField(QStringLiteral("M%1").arg(number), parent);
        field->setObjectName(QStringLiteral("memoryField%1").arg(number));
        // No completer: it would complete a typed "5NN" inline to a longer
        // history entry, and on leaving the field swap in an entry that
        // differs only in case. Only a choice from the list replaces the text.
        field->setCompleter(nullptr);
        field->setInsertPolicy(QComboBox::NoInsert);
        field->setMaxVisibleItems(10);
        // The arrow and page keys would replace the typed text with the
        // list's neighbouring entry, which a store would then write; the list
        // opens with Alt+Down or F4, and only a choice there replaces the text.
        field->installEventFilter(this);
        m_fields[i] = field;
        m_captions[i] = new QLabel(QStringLiteral("M&%1:").arg(number), parent);
        m_captions[i]->setObjectName(QStringLiteral("memoryLabel%1").arg(number));
        m_captions[i]->setBuddy(field);
        m_lengths[i] = new QLabel(QStringLiteral("0"), parent);
        m_lengths[i]->setObjectName(QStringLiteral("lengthLabel%1").arg(number));
        m_times[i] = new QLabel(QString(), parent);
        m_times[i]->setObjectName(QStringLiteral("sendingTimeLabel%1").arg(number));
        connect(field, &QComboBox::editTextChanged, this, [this, number] {
            updateLength(number);
            emit textChanged(number);
        });
        m_storeButtons[i] = new QPushButton(QString::fromLatin1(StoreButtonCaptions[i]), parent);
        m_storeButtons[i]->setObjectName(QStringLiteral("storeButton%1").arg(number));
        connect(m_storeButtons[i], &QPushButton::clicked, this, [this, number] { emit storeRequested(number); });
    }
    m_history = std::make_unique<MessageHistory>(fields());
}

MemoryRows::~MemoryRows() = default;

QList<QComboBox *> MemoryRows::fields() const
{
    return QList<QComboBox *>(std::begin(m_fields), std::end(m_fields));
}

QList<QPushButton *> MemoryRows::storeButtons() const
{
    return QList<QPushButton *>(std::begin(m_storeButtons), std::end(m_storeButtons));
}

QComboBox *MemoryRows::fieldHolding(const QWidget *w) const
{
    for (QComboBox *f : m_fields)
        if (f == w || f->isAncestorOf(w))
            return f;
    return nullptr;
}

bool MemoryRows::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, e);
    const auto *ke = static_cast<QKeyEvent *>(e);
    const int key = ke->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_PageUp && key != Qt::Key_PageDown)
        return QObject::eventFilter(watched, e);
    const Qt::KeyboardModifiers modifiers = ke->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Down && modifiers == Qt::AltModifier)
        return QObject::eventFilter(watched, e);  // opens the list
    // Up and Down alone go to the memory above or below, as down a column
    // of cells; at the first and last memory they stay.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && modifiers == Qt::NoModifier) {
        const int at = int(std::find(std::begin(m_fields), std::end(m_fields), watched) - std::begin(m_fields));
        if (at == MaxMemories)
            return true;
        const int step = key == Qt::Key_Up ? -1 : 1;
        for (int i = at + step; i >= 0 && i < MaxMemories; i += step) {
            QComboBox *next = m_fields[i];
            if (next->isVisibleTo(next->window()) && next->isEnabled()) {
                next->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    return true;
}

void MemoryRows::setModel(const RigModel &model)
{
    m_model = &model;
}

void MemoryRows::setMaxLength(int length)
{
    for (QComboBox *field : m_fields)
        field->lineEdit()->setMaxLength(length);
}

void MemoryRows::showRigText(int number, const QString &text)
{
    // A text the operator typed and did not store stays in the drop-down
    // list (texts that came from the rig are there already).
    QComboBox *field = this->field(number);
    m_history->add(trimmedBlanks(field->currentText()));
    // Bytes the rig holds that no keyer sends show as U+FFFD: the field is
    // marked as differing from the rig, and a store refuses the sign.
    const QString shown = civ::shownKeyerText(text);
    field->setEditText(shown);
    if (shown == text)
        m_history->add(text);
    lengthLabel(number)->setText(QString::number(field->currentText().size()));
}

void MemoryRows::updateAll()
{
    for (int n = 1; n <= MaxMemories; ++n)
        updateLength(n);
}

void MemoryRows::updateLength(int number)
{
    QComboBox *field = this->field(number);
    QLabel *counter = lengthLabel(number);
    const QString text = field->currentText();
    counter->setText(QString::number(text.size()));
    const QList<char32_t> unsendable = civ::unsendableCharacters(civ::preparedKeyerText(text, m_model), m_model);
    QString tip;
    if (!unsendable.isEmpty()) {
        QStringList names;
        for (char32_t c : unsendable)
            names << civ::characterName(c);
        tip = QStringLiteral("The %1 cannot send %2").arg(m_model->nameText(), names.join(QStringLiteral(", ")));
    }
    // An empty palette overrides nothing: the counter takes the window's colours again.
    QPalette palette;
    if (!unsendable.isEmpty())
        palette.setColor(QPalette::WindowText, QColor(Qt::red));
    counter->setPalette(palette);
    counter->setToolTip(tip);
    field->setToolTip(tip);
    m_unsendable[number - 1] = tip;
    updateDescription(number);
}

void MemoryRows::setRigValue(int number, const QString &rigValue)
{
    m_rigValues[number - 1] = rigValue;
    updateDescription(number);
}

void MemoryRows::updateDescription(int number)
{
    QComboBox *field = this->field(number);
    QStringList parts{QStringLiteral("%1 characters").arg(field->currentText().size())};
    if (const QString time = updateSendingTime(number); !time.isEmpty())
        parts << QStringLiteral("%1 seconds to send").arg(time);
    if (!m_unsendable[number - 1].isEmpty())
        parts << m_unsendable[number - 1];
    if (!m_rigValues[number - 1].isEmpty())
        parts << QStringLiteral("differs from the rig: it holds ") + m_rigValues[number - 1];
    const QString description = parts.join(QStringLiteral("; "));
    field->setAccessibleDescription(description);
    field->lineEdit()->setAccessibleDescription(description);
}

// The time at the key speed and with the contest number the window shows,
// as "· 4.1 s" beside the length. Nothing for an empty text, a text with a
// character the rig cannot send, or a rig whose speed has no scale in words
// per minute.
QString MemoryRows::updateSendingTime(int number)
{
    QLabel *label = timeLabel(number);
    QString time;
    const QString text = field(number)->currentText();
    const RigModel &model = *m_model;
    if (m_settings && !text.trimmed().isEmpty() &&
        !civ::firstUnsendableCharacter(civ::preparedKeyerText(text, &model), &model)) {
        KeyerContents settings;
        m_settings->collect(settings);
        if (const std::optional<double> seconds = sendingtime::textSeconds(text, settings, model))
            time = *seconds < 100 ? QString::number(*seconds, 'f', 1) : QString::number(qRound(*seconds));
    }
    label->setText(time.isEmpty() ? QString() : QString::fromUtf8("\u00b7 %1 s").arg(time));
    // The classic window has no room beside the length: there the counter's
    // tooltip tells the time, unless it names characters the rig cannot send.
    QLabel *counter = lengthLabel(number);
    if (label->isHidden() && m_unsendable[number - 1].isEmpty())
        counter->setToolTip(time.isEmpty() ? QString() : QStringLiteral("%1 seconds to send").arg(time));
    return time;
}
