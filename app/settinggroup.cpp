#include "settinggroup.h"

#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

SettingGroup::SettingGroup(const QString &title, QWidget *parent) : QGroupBox(title, parent) {}

void SettingGroup::setMarkColour(const QColor &colour)
{
    if (colour == m_markColour)
        return;
    m_markColour = colour;
    update();
}

void SettingGroup::paintEvent(QPaintEvent *e)
{
    if (!m_markColour.isValid()) {
        QGroupBox::paintEvent(e);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // The title in the mark colour, whichever role the style draws it with.
    option.textColor = m_markColour;
    option.palette.setColor(QPalette::WindowText, m_markColour);
    option.palette.setColor(QPalette::Text, m_markColour);
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
    // The frame over the style's own, which many styles draw from an image
    // that no palette colours.
    const QRect frame = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
    if (frame.isValid()) {
        painter.setPen(QPen(m_markColour, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
    }
}
