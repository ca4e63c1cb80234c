#include "messagehistory.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
// Changes a field's drop-down list without touching the text in the field
// (an editable combo box replaces or empties it when its list changes).
template <typename F>
void keepingText(QComboBox *field, F &&change)
{
    const QString text = field->currentText();
    const int cursor = field->lineEdit()->cursorPosition();
    const bool blocked = field->blockSignals(true);
    change();
    field->setEditText(text);
    field->lineEdit()->setCursorPosition(cursor);
    field->blockSignals(blocked);
}
}  // namespace

MessageHistory::MessageHistory(const QList<QComboBox *> &fields) : m_fields(fields) {}

void MessageHistory::add(const QString &text)
{
    if (text.isEmpty() || entries().contains(text))
        return;
    QComboBox *first = m_fields.first();
    keepingText(first, [&] { first->addItem(text); });
    const QStringList items = entries();
    for (QComboBox *field : m_fields.mid(1)) {
        keepingText(field, [&] {
            field->clear();
            field->addItems(items);
        });
    }
}

void MessageHistory::clear()
{
    for (QComboBox *field : m_fields)
        keepingText(field, [field] { field->clear(); });
}

QStringList MessageHistory::entries() const
{
    QStringList items;
    QComboBox *first = m_fields.first();
    for (int i = 0; i < first->count(); ++i)
        items << first->itemText(i);
    return items;
}

int MessageHistory::count() const
{
    return m_fields.first()->count();
}
