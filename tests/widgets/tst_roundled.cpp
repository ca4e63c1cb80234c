// Tests of RoundLed: what it paints, pixel by pixel, and when it repaints.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTest>
#include <QWidget>

#include <functional>
#include <vector>

#include "roundled.h"

namespace {

// The colour of the lamp's parent. No lamp case uses it, so any pixel of
// this colour is one the lamp left alone.
const QRgb Background = qRgb(0x12, 0x34, 0x56);
const QRgb Black = qRgb(0, 0, 0);

// A parent that paints itself Background by hand (not through the palette,
// which the lamp would share), holding one lamp away from its origin, so
// the lamp must paint in its own coordinates on the parent's surface.
class Surface : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(Background)); }
};

struct LampOnParent {
    Surface parent;
    RoundLed *lamp;

    LampOnParent()
    {
        parent.resize(40, 40);
        lamp = new RoundLed(&parent);
        lamp->move(7, 5);
    }

    // The parent's pixels under the lamp, lamp-local coordinates.
    QImage grabLamp()
    {
        return parent.grab(lamp->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// Does the pixel (x, y), as the unit square at that position, lie wholly
// inside (sign > 0) or wholly outside (sign < 0) the ellipse with the given
// centre and radii? Checked at the square's four corners, which is exact
// for "wholly inside" and good enough for the lamp's small convex shape
// when asking "wholly outside" away from the ellipse's extreme points.
bool cornersAll(int x, int y, double cx, double cy, double rx, double ry, int sign)
{
    for (int dy = 0; dy <= 1; ++dy) {
        for (int dx = 0; dx <= 1; ++dx) {
            const double nx = (x + dx - cx) / rx;
            const double ny = (y + dy - cy) / ry;
            const double d = nx * nx + ny * ny;
            if (sign > 0 ? !(d < 1.0) : !(d > 1.0))
                return false;
        }
    }
    return true;
}

QString at(int x, int y, QRgb c)
{
    return QStringLiteral("pixel (%1,%2) is #%3").arg(x).arg(y).arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

} // namespace

class tst_RoundLed : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void properties();
    void paintsLamp_data();
    void paintsLamp();
    void repaintsOnlyOnChange();
};

void tst_RoundLed::defaults()
{
    QCOMPARE(RoundLed::Red, QColor(255, 0, 0));
    QCOMPARE(RoundLed::Lime, QColor(0, 255, 0));

    RoundLed lamp;
    QCOMPARE(lamp.color(), RoundLed::Red);
    QCOMPARE(lamp.isLit(), false);
    QCOMPARE(lamp.size(), QSize(10, 10));

    // The size can be changed after construction (the highlight depends on it).
    lamp.resize(14, 9);
    QCOMPARE(lamp.size(), QSize(14, 9));
}

// The two Q_PROPERTYs read and write the same state as the methods, so
// designer files and QObject::setProperty callers reach the lamp.
void tst_RoundLed::properties()
{
    RoundLed lamp;
    QCOMPARE(lamp.property("lit"), QVariant(false));
    QCOMPARE(lamp.property("color").value<QColor>(), RoundLed::Red);

    QVERIFY(lamp.setProperty("lit", true));
    QVERIFY(lamp.setProperty("color", QColor(RoundLed::Lime)));
    QCOMPARE(lamp.isLit(), true);
    QCOMPARE(lamp.color(), RoundLed::Lime);

    lamp.setLit(false);
    lamp.setColor(QColor(1, 2, 3));
    QCOMPARE(lamp.property("lit"), QVariant(false));
    QCOMPARE(lamp.property("color").value<QColor>(), QColor(1, 2, 3));
}

void tst_RoundLed::paintsLamp_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("lit");
    QTest::addColumn<QColor>("fill");       // expected body colour
    QTest::addColumn<QColor>("highlight");  // expected spot colour
    QTest::addColumn<QRect>("spot");        // expected spot, left/top/right/bottom with right and bottom exclusive

    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor silver(0xC0, 0xC0, 0xC0);
    const QRect smallSpot(QPoint(3, 3), QPoint(5, 5));
    const QRect largeSpot(QPoint(5, 4), QPoint(8, 7));

    QTest::newRow("10x10 red lit")   << QSize(10, 10) << RoundLed::Red  << true  << QColor(255, 0, 0) << white  << smallSpot;
    QTest::newRow("10x10 red dark")  << QSize(10, 10) << RoundLed::Red  << false << QColor(127, 0, 0) << silver << smallSpot;
    QTest::newRow("10x10 lime lit")  << QSize(10, 10) << RoundLed::Lime << true  << QColor(0, 255, 0) << white  << smallSpot;
    QTest::newRow("10x10 lime dark") << QSize(10, 10) << RoundLed::Lime << false << QColor(0, 127, 0) << silver << smallSpot;
    QTest::newRow("11x11 red lit")   << QSize(11, 11) << RoundLed::Red  << true  << QColor(255, 0, 0) << white  << largeSpot;
    QTest::newRow("11x11 lime dark") << QSize(11, 11) << RoundLed::Lime << false << QColor(0, 127, 0) << silver << largeSpot;
    // The spot follows the width alone; a lamp wider than high is an ellipse.
    QTest::newRow("12x8 red dark")   << QSize(12, 8)  << RoundLed::Red  << false << QColor(127, 0, 0) << silver << largeSpot;
    QTest::newRow("8x12 lime lit")   << QSize(8, 12)  << RoundLed::Lime << true  << QColor(0, 255, 0) << white  << smallSpot;
    QTest::newRow("10x16 red lit")   << QSize(10, 16) << RoundLed::Red  << true  << QColor(255, 0, 0) << white  << smallSpot;
    // Each channel is halved on its own, rounding down.
    QTest::newRow("16x16 odd channels dark")
        << QSize(16, 16) << QColor(201, 77, 3) << false << QColor(100, 38, 1) << silver << largeSpot;
    // Colours given as HSV or CMYK are darkened from their red, green and blue.
    QTest::newRow("hsv lime dark")
        << QSize(10, 10) << QColor::fromHsv(120, 255, 255) << false << QColor(0, 127, 0) << silver << smallSpot;
    QTest::newRow("cmyk red dark")
        << QSize(11, 11) << QColor::fromCmyk(0, 255, 255, 0) << false << QColor(127, 0, 0) << silver << largeSpot;
    // The lamp draws solid; a colour's alpha does not let the parent through.
    QTest::newRow("translucent red lit")
        << QSize(10, 10) << QColor(255, 0, 0, 100) << true << QColor(255, 0, 0) << white << smallSpot;
}

void tst_RoundLed::paintsLamp()
{
    QFETCH(QSize, size);
    QFETCH(QColor, color);
    QFETCH(bool, lit);
    QFETCH(QColor, fill);
    QFETCH(QColor, highlight);
    QFETCH(QRect, spot);

    LampOnParent f;
    f.lamp->resize(size);
    f.lamp->setColor(color);
    f.lamp->setLit(lit);
    const QImage img = f.grabLamp();
    QCOMPARE(img.size(), size);

    const int W = size.width();
    const int H = size.height();
    const QRgb fillRgb = fill.rgb();
    const QRgb hiRgb = highlight.rgb();
    // The spot as the pixels it covers: right and bottom are exclusive.
    const QRect spotPixels(spot.left(), spot.top(), spot.right() - spot.left(), spot.bottom() - spot.top());

    int minX = W, maxX = -1, minY = H, maxY = -1;      // extent of everything painted
    int hMinX = W, hMaxX = -1, hMinY = H, hMaxY = -1;  // extent of the spot
    int fillCount = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const QRgb c = img.pixel(x, y);
            // No blended edge pixels: only the four colours of the lamp occur.
            QVERIFY2(c == Background || c == Black || c == fillRgb || c == hiRgb, qPrintable(at(x, y, c)));
            if (c == Background)
                continue;
            minX = qMin(minX, x); maxX = qMax(maxX, x);
            minY = qMin(minY, y); maxY = qMax(maxY, y);
            if (c == fillRgb)
                ++fillCount;
            if (c == hiRgb) {
                QVERIFY2(spotPixels.contains(x, y), qPrintable(at(x, y, c) + " outside the highlight"));
                hMinX = qMin(hMinX, x); hMaxX = qMax(hMaxX, x);
                hMinY = qMin(hMinY, y); hMaxY = qMax(hMaxY, y);
            } else if (spotPixels.contains(x, y)) {
                // Inside the spot's box but off the spot itself: the body shows.
                QVERIFY2(c == fillRgb, qPrintable(at(x, y, c) + " in the highlight box"));
            }
        }
    }

    // The body's box is the whole control: left..W-1, top..H-1, no more, no less.
    QCOMPARE(QRect(QPoint(minX, minY), QPoint(maxX, maxY)), QRect(0, 0, W, H));
    // The spot reaches every edge of its box.
    QCOMPARE(QRect(QPoint(hMinX, hMinY), QPoint(hMaxX, hMaxY)), spotPixels);
    QVERIFY(fillCount > 0);

    const double cx = W / 2.0, cy = H / 2.0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const QRgb c = img.pixel(x, y);
            // Clear of the circle the parent is untouched (the corners, at least).
            if (cornersAll(x, y, cx, cy, cx, cy, -1))
                QVERIFY2(c == Background, qPrintable(at(x, y, c) + " outside the lamp"));
            // Well inside the outline, off the spot, the body colour.
            if (!spotPixels.contains(x, y) && cornersAll(x, y, cx, cy, cx - 1, cy - 1, +1))
                QVERIFY2(c == fillRgb, qPrintable(at(x, y, c) + " inside the lamp"));
        }
    }
    for (const QPoint corner : {QPoint(0, 0), QPoint(W - 1, 0), QPoint(0, H - 1), QPoint(W - 1, H - 1)})
        QCOMPARE(img.pixel(corner), Background);

    // A closed black outline: the first and last painted pixel of every row
    // and of every column is black.
    for (int y = 0; y < H; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < W; ++x) {
            if (img.pixel(x, y) != Background) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        QVERIFY2(first >= 0, qPrintable(QStringLiteral("row %1 empty").arg(y)));
        QVERIFY2(img.pixel(first, y) == Black, qPrintable(at(first, y, img.pixel(first, y))));
        QVERIFY2(img.pixel(last, y) == Black, qPrintable(at(last, y, img.pixel(last, y))));
    }
    for (int x = 0; x < W; ++x) {
        int first = -1, last = -1;
        for (int y = 0; y < H; ++y) {
            if (img.pixel(x, y) != Background) {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        QVERIFY2(first >= 0, qPrintable(QStringLiteral("column %1 empty").arg(x)));
        QVERIFY2(img.pixel(x, first) == Black, qPrintable(at(x, first, img.pixel(x, first))));
        QVERIFY2(img.pixel(x, last) == Black, qPrintable(at(x, last, img.pixel(x, last))));
    }
}

void tst_RoundLed::repaintsOnlyOnChange()
{
    LampOnParent f;
    f.parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    QTRY_VERIFY(f.lamp->paintCount() > 0);

    // Hand every pending update to the lamp. The steps that expect a repaint
    // show that this is enough for one to arrive.
    const auto flush = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QTest::qWait(20);
    };
    flush();

    RoundLed *lamp = f.lamp;
    struct Step {
        const char *what;
        std::function<void()> apply;
        bool repaints;
    };
    // In order, as the main window and the read cycle drive the lamp: each
    // change repaints once, each repeat of the value held does not.
    const std::vector<Step> steps = {
        {"colour red again", [&] { lamp->setColor(RoundLed::Red); }, false},
        {"dark again", [&] { lamp->setLit(false); }, false},
        {"lit", [&] { lamp->setLit(true); }, true},
        {"lit again", [&] { lamp->setLit(true); }, false},
        {"colour lime", [&] { lamp->setColor(RoundLed::Lime); }, true},
        {"same lime, another object", [&] { lamp->setColor(QColor(0, 255, 0)); }, false},
        {"colour red", [&] { lamp->setColor(RoundLed::Red); }, true},
        {"dark", [&] { lamp->setLit(false); }, true},
    };
    for (const Step &s : steps) {
        const int before = lamp->paintCount();
        s.apply();
        flush();
        QVERIFY2(lamp->paintCount() == before + (s.repaints ? 1 : 0),
                 qPrintable(QStringLiteral("%1: %2 paints, expected %3")
                                .arg(s.what).arg(lamp->paintCount() - before).arg(s.repaints ? 1 : 0)));
    }
    QCOMPARE(lamp->color(), RoundLed::Red);
    QCOMPARE(lamp->isLit(), false);
}

QTEST_MAIN(tst_RoundLed)
#include "tst_roundled.moc"
