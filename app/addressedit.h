// A two-place edit for the rig's CI-V address.
//
// Each of the two places holds a letter, a digit or a blank, so that the
// text keeps its positions: "5" in the first place reads "5 ", in the second
// " 5". Letters are shown in upper case and blank places as "_". Typing
// overwrites the place at the cursor; Backspace and Delete blank a place.
#pragma once

#include <QLineEdit>

class AddressEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit AddressEdit(QWidget *parent = nullptr);

    // The two places, blanks included ("  " when nothing is typed).
    QString addressText() const { return m_text; }
    // Sets the places from text (upper case, cut or filled with blanks to
    // two places). Emits addressChanged only when the text differs.
    void setAddressText(const QString &text);

signals:
    void addressChanged();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;

private:
    void putAt(int place, QChar c);
    void display(int cursor);
    void put(const QString &typed);
    QString m_text{QStringLiteral("  ")};
};
