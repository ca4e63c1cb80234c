#include "rled_component.h"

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
QRect GdiEllipseRect(int Left, int Top, int Right, int Bottom)
{
    return QRect(Left, Top, Right - Left - 1, Bottom - Top - 1);
}

const QColor HighlightLit(0xFF, 0xFF, 0xFF);
const QColor HighlightDark(0xC0, 0xC0, 0xC0);

} // namespace

TRoundLed::TRoundLed(QWidget *Owner)
    : QWidget(Owner), FLedColor(clRed), FOnOff(false)
{
    // A paint box draws on its parent: no background of its own, so the
    // parent shows in the corners outside the circle.
    setAutoFillBackground(false);
    resize(10, 10);
}

TRoundLed::~TRoundLed() = default;

void TRoundLed::SetOnOff(bool Value)
{
    if (Value == FOnOff)
        return;
    FOnOff = Value;
    update();
}

void TRoundLed::SetLedColor(const QColor &Value)
{
    if (Value == FLedColor)
        return;
    FLedColor = Value;
    update();
}

QColor TRoundLed::FillColor() const
{
    const QColor Rgb = FLedColor.toRgb();
    if (FOnOff)
        return QColor(Rgb.red(), Rgb.green(), Rgb.blue());
    return QColor(Rgb.red() / 2, Rgb.green() / 2, Rgb.blue() / 2);
}

void TRoundLed::paintEvent(QPaintEvent *)
{
    ++FPaintCount;
    Paint();
}

void TRoundLed::Paint()
{
    const int W = width();
    const int H = height();

    QPainter Canvas(this);
    Canvas.setRenderHint(QPainter::Antialiasing, false);

    Canvas.setBrush(FillColor());
    Canvas.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    Canvas.drawEllipse(GdiEllipseRect(0, 0, W, H));

    const QColor Highlight = FOnOff ? HighlightLit : HighlightDark;
    Canvas.setBrush(Highlight);
    Canvas.setPen(QPen(Highlight, 1, Qt::SolidLine));
    if (W > 10)
        Canvas.drawEllipse(GdiEllipseRect(5, 4, 8, 7));
    else
        Canvas.drawEllipse(GdiEllipseRect(3, 3, 5, 5));
}
