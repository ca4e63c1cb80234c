// A setting's titled group in the window. While its value differs from the
// rig's, the group draws its title and its frame in the mark colour; the
// controls inside keep the window's own colours, since a colour set on the
// group's palette would reach every radio item and spin box in it.
#pragma once

#include <QColor>
#include <QGroupBox>

class SettingGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit SettingGroup(const QString &title, QWidget *parent = nullptr);

    // The colour of the title and the frame; an invalid colour: the style's own.
    void setMarkColour(const QColor &colour);
    QColor markColour() const { return m_markColour; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QColor m_markColour;
};
