// A two-place edit for the rig's CI-V address.
//
// Each of the two places holds a letter, a digit or a blank, so that the
// text keeps its positions: "5" in the first place reads "5 ", in the second
// " 5". Letters are shown in upper case and blank places as "_". Typing
// overwrites the place at the cursor; Backspace and Delete blank a place.
#pragma once

#include <QLineEdit>

class TAddressEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TAddressEdit(QWidget *parent = nullptr);

    // The two places, blanks included ("  " when nothing is typed).
    QString Text() const { return FText; }
    // Sets the places from Text (upper case, cut or filled with blanks to
    // two places). Emits Changed only when the text differs.
    void SetText(const QString &Text);

signals:
    void Changed();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;

private:
    void PutAt(int Place, QChar c);
    void Show(int Cursor);
    void Put(const QString &Typed);
    QString FText{QStringLiteral("  ")};
};
