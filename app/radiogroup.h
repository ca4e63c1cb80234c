// A titled group of radio buttons with one selected item, laid out in columns.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString &Caption, const QStringList &Items, int Columns, QWidget *parent = nullptr);

    int ItemIndex() const;
    // Selects item Index; an index beyond the last item selects the last.
    void SetItemIndex(int Index);
    int Count() const { return FButtons.size(); }
    QRadioButton *Button(int Index) const { return FButtons.at(Index); }

private:
    QButtonGroup *FGroup;
    QList<QRadioButton *> FButtons;
};
