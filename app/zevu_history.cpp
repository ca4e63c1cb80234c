// The message history shared by the four message fields, and their
// length counters.
#include "zevu.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {
// Changes a field's drop-down list without touching the text in the field
// (an editable combo box replaces or empties it when its list changes).
template <typename F>
void KeepingText(QComboBox *Field, F &&Change)
{
    const QString text = Field->currentText();
    const int cursor = Field->lineEdit()->cursorPosition();
    const bool blocked = Field->blockSignals(true);
    Change();
    Field->setEditText(text);
    Field->lineEdit()->setCursorPosition(cursor);
    Field->blockSignals(blocked);
}
}  // namespace

QComboBox *Tzevform::MessageField(int Number) const
{
    QComboBox *const fields[] = {cb1, cb2, cb3, cb4};
    return fields[Number - 1];
}

QLabel *Tzevform::LengthLabel(int Number) const
{
    QLabel *const labels[] = {lbl1, lbl2, lbl3, lbl4};
    return labels[Number - 1];
}

void Tzevform::AddToHistory(const QString &Text)
{
    if (Text.isEmpty())
        return;
    for (int i = 0; i < cb1->count(); ++i)
        if (cb1->itemText(i) == Text)
            return;
    KeepingText(cb1, [&] { cb1->addItem(Text); });
    RefillHistoryCopies();
}

void Tzevform::RefillHistoryCopies()
{
    QStringList items;
    for (int i = 0; i < cb1->count(); ++i)
        items << cb1->itemText(i);
    for (QComboBox *cb : {cb2, cb3, cb4}) {
        KeepingText(cb, [&] {
            cb->clear();
            cb->addItems(items);
        });
    }
}

void Tzevform::LengthChanged(int Number)
{
    LengthLabel(Number)->setText(QString::number(MessageField(Number)->currentText().size()));
}

void Tzevform::cb1Change() { LengthChanged(1); }
void Tzevform::cb2Change() { LengthChanged(2); }
void Tzevform::cb3Change() { LengthChanged(3); }
void Tzevform::cb4Change() { LengthChanged(4); }

void Tzevform::Clearalledithistories1Click()
{
    for (QComboBox *cb : {cb1, cb2, cb3, cb4})
        KeepingText(cb, [cb] { cb->clear(); });
    WriteEmptyStoredHistory();
}
