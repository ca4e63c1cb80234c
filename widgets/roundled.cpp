#include "roundled.h"

#include <QPainter>
#include <QPen>
#include <QRect>

namespace {

// Rectangles below are given as Windows GDI gives them to Ellipse(): left,
// top, right, bottom, with the right and bottom edge just outside the shape.
// An aliased QPainter ellipse with a 1-pixel pen covers the pixels from x to
// x + width inclusive, so the GDI rectangle (l, t, r, b) becomes a QRect of
// width r - l - 1 and height b - t - 1; both then cover columns l..r-1 and
// rows t..b-1.
QRect gdiEllipseRect(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left - 1, bottom - top - 1);
}

const QColor highlightLit(0xFF, 0xFF, 0xFF);
const QColor highlightDark(0xC0, 0xC0, 0xC0);

} // namespace

RoundLed::RoundLed(QWidget *parent)
    : QWidget(parent)
{
    // The lamp draws on its parent: no background of its own, so the parent
    // shows in the corners outside the circle.
    setAutoFillBackground(false);
    resize(10, 10);
}

RoundLed::~RoundLed() = default;

void RoundLed::setLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
}

void RoundLed::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QColor RoundLed::fillColor() const
{
    const QColor rgb = m_color.toRgb();
    if (m_lit)
        return QColor(rgb.red(), rgb.green(), rgb.blue());
    return QColor(rgb.red() / 2, rgb.green() / 2, rgb.blue() / 2);
}

void RoundLed::paintEvent(QPaintEvent *)
{
    ++m_paintCount;

    const int w = width();
    const int h = height();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);

    painter.setBrush(fillColor());
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.drawEllipse(gdiEllipseRect(0, 0, w, h));

    // The highlight spot: larger and further right on a lamp wider than 10.
    const QColor highlight = m_lit ? highlightLit : highlightDark;
    painter.setBrush(highlight);
    painter.setPen(QPen(highlight, 1, Qt::SolidLine));
    if (w > 10)
        painter.drawEllipse(gdiEllipseRect(5, 4, 8, 7));
    else
        painter.drawEllipse(gdiEllipseRect(3, 3, 5, 5));
}
