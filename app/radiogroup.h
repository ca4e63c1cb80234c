// A titled group of radio buttons with one selected item, laid out in columns.
#pragma once

#include "settinggroup.h"

#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class RadioGroup : public SettingGroup {
    Q_OBJECT
public:
    RadioGroup(const QString &caption, const QStringList &items, int columns, QWidget *parent = nullptr);

    int currentIndex() const;
    // Selects item index; an index beyond the last item selects the last.
    void setCurrentIndex(int index);
    int count() const { return m_buttons.size(); }
    QRadioButton *button(int index) const { return m_buttons.at(index); }
    // The button that stands for the group in the tab order: the checked one.
    QRadioButton *checkedButton() const;

private:
    // Only the checked button takes the focus by Tab, so that Tab into the
    // group lands on it and Tab out of it leaves the group; the arrow keys
    // move between the items.
    void updateTabStops();

    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
};
