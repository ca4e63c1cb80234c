// TRoundLed: a small round lamp, lit in its colour or dark in a darker shade.
//
// The lamp has no window of its own; it paints a filled circle with a black
// outline and a small highlight spot onto its parent whenever Qt asks it to.
// It owns nothing beyond its two properties.
#pragma once

#include <QColor>
#include <QWidget>

class QPaintEvent;

// Lamp colours used by the main window.
inline const QColor clRed(255, 0, 0);
inline const QColor clLime(0, 255, 0);

class TRoundLed : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool OnOff READ OnOff WRITE SetOnOff)
    Q_PROPERTY(QColor LedColor READ LedColor WRITE SetLedColor)

public:
    // Red, dark, 10 x 10 pixels.
    explicit TRoundLed(QWidget *Owner = nullptr);
    ~TRoundLed() override;

    bool OnOff() const { return FOnOff; }
    // Stores the value and schedules a repaint, only when it changes.
    void SetOnOff(bool Value);

    QColor LedColor() const { return FLedColor; }
    // Stores the colour and schedules a repaint, only when it changes. The
    // colour may be given in any form (RGB, HSV, a palette colour); the lamp
    // is drawn from its red, green and blue and ignores its alpha.
    void SetLedColor(const QColor &Value);

    // How many times the lamp has painted itself since it was made. Lets a
    // test see that a setter did or did not cause a repaint.
    int PaintCount() const { return FPaintCount; }

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    // The colour the lamp body is filled with now: LedColor when lit, each
    // 8-bit channel halved (rounding down) when dark.
    QColor FillColor() const;
    void Paint();

    QColor FLedColor;
    bool FOnOff;
    int FPaintCount = 0;
};
