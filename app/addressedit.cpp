#include "addressedit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace {
constexpr int Places = 2;

QString normalised(const QString &text)
{
    QString t = text.left(Places).toUpper();
    while (t.size() < Places)
        t += QLatin1Char(' ');
    return t;
}
}  // namespace

AddressEdit::AddressEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(Places);
    // Every change goes through the two places: no paste menu, no drops.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    display(0);
}

void AddressEdit::setAddressText(const QString &text)
{
    const QString t = normalised(text);
    if (t == m_text)
        return;
    m_text = t;
    display(0);
    emit addressChanged();
}

void AddressEdit::display(int cursor)
{
    QString shown = m_text;
    shown.replace(QLatin1Char(' '), QLatin1Char('_'));
    QLineEdit::setText(shown);
    setCursorPosition(qBound(0, cursor, Places));
}

void AddressEdit::putAt(int place, QChar c)
{
    m_text[place] = c;
}

void AddressEdit::put(const QString &typed)
{
    const QString before = m_text;
    int cursor = hasSelectedText() ? selectionStart() : cursorPosition();
    if (hasSelectedText()) {
        for (int i = selectionStart(); i < selectionStart() + selectedText().size() && i < Places; ++i)
            putAt(i, QLatin1Char(' '));
    }
    for (QChar c : typed) {
        if (!c.isLetterOrNumber() || c.unicode() > 0x7F)
            continue;  // only letters and digits fit a place
        if (cursor >= Places)
            break;
        putAt(cursor++, c.toUpper());
    }
    display(cursor);
    if (m_text != before)
        emit addressChanged();
}

void AddressEdit::keyPressEvent(QKeyEvent *e)
{
    const QString before = m_text;
    if (e->matches(QKeySequence::Paste)) {
        put(QApplication::clipboard()->text());
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        copy();
        put(QString());
        return;
    }
    switch (e->key()) {
    case Qt::Key_Backspace: {
        int cursor = cursorPosition();
        if (hasSelectedText()) {
            put(QString());
            return;
        }
        if (cursor > 0) {
            --cursor;
            putAt(cursor, QLatin1Char(' '));
        }
        display(cursor);
        break;
    }
    case Qt::Key_Delete: {
        if (hasSelectedText()) {
            put(QString());
            return;
        }
        const int cursor = cursorPosition();
        if (cursor < Places)
            putAt(cursor, QLatin1Char(' '));
        display(cursor);
        break;
    }
    default:
        if (!e->text().isEmpty() && e->text().at(0).isPrint() &&
            !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            put(e->text());
            return;
        }
        // cursor movement, selection, copy, focus keys and shortcuts.
        QLineEdit::keyPressEvent(e);
        if (QLineEdit::text() != QString(m_text).replace(QLatin1Char(' '), QLatin1Char('_')))
            display(cursorPosition());  // nothing but this class changes the places
        return;
    }
    if (m_text != before)
        emit addressChanged();
}

void AddressEdit::inputMethodEvent(QInputMethodEvent *e)
{
    if (!e->commitString().isEmpty())
        put(e->commitString());
    e->accept();
}
