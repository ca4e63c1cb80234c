#include "addressedit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace {
constexpr int Places = 2;

QString Normalised(const QString &Text)
{
    QString t = Text.left(Places).toUpper();
    while (t.size() < Places)
        t += QLatin1Char(' ');
    return t;
}
}  // namespace

TAddressEdit::TAddressEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(Places);
    // Every change goes through the two places: no paste menu, no drops.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    Show(0);
}

void TAddressEdit::SetText(const QString &Text)
{
    const QString t = Normalised(Text);
    if (t == FText)
        return;
    FText = t;
    Show(0);
    emit Changed();
}

void TAddressEdit::Show(int Cursor)
{
    QString shown = FText;
    shown.replace(QLatin1Char(' '), QLatin1Char('_'));
    QLineEdit::setText(shown);
    setCursorPosition(qBound(0, Cursor, Places));
}

void TAddressEdit::PutAt(int Place, QChar c)
{
    FText[Place] = c;
}

void TAddressEdit::Put(const QString &Typed)
{
    const QString before = FText;
    int cursor = hasSelectedText() ? selectionStart() : cursorPosition();
    if (hasSelectedText()) {
        for (int i = selectionStart(); i < selectionStart() + selectedText().size() && i < Places; ++i)
            PutAt(i, QLatin1Char(' '));
    }
    for (QChar c : Typed) {
        if (!c.isLetterOrNumber() || c.unicode() > 0x7F)
            continue;  // only letters and digits fit a place
        if (cursor >= Places)
            break;
        PutAt(cursor++, c.toUpper());
    }
    Show(cursor);
    if (FText != before)
        emit Changed();
}

void TAddressEdit::keyPressEvent(QKeyEvent *e)
{
    const QString before = FText;
    if (e->matches(QKeySequence::Paste)) {
        Put(QApplication::clipboard()->text());
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        copy();
        Put(QString());
        return;
    }
    switch (e->key()) {
    case Qt::Key_Backspace: {
        int cursor = cursorPosition();
        if (hasSelectedText()) {
            Put(QString());
            return;
        }
        if (cursor > 0) {
            --cursor;
            PutAt(cursor, QLatin1Char(' '));
        }
        Show(cursor);
        break;
    }
    case Qt::Key_Delete: {
        if (hasSelectedText()) {
            Put(QString());
            return;
        }
        const int cursor = cursorPosition();
        if (cursor < Places)
            PutAt(cursor, QLatin1Char(' '));
        Show(cursor);
        break;
    }
    default:
        if (!e->text().isEmpty() && e->text().at(0).isPrint() &&
            !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            Put(e->text());
            return;
        }
        // Cursor movement, selection, copy, focus keys and shortcuts.
        QLineEdit::keyPressEvent(e);
        if (QLineEdit::text() != QString(FText).replace(QLatin1Char(' '), QLatin1Char('_')))
            Show(cursorPosition());  // nothing but this class changes the places
        return;
    }
    if (FText != before)
        emit Changed();
}

void TAddressEdit::inputMethodEvent(QInputMethodEvent *e)
{
    if (!e->commitString().isEmpty())
        Put(e->commitString());
    e->accept();
}
