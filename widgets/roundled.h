// RoundLed: a small round lamp, lit in its colour or dark in a darker shade.
//
// The lamp has no window of its own; it paints a filled circle with a black
// outline and a small highlight spot onto its parent whenever Qt asks it to.
// It owns nothing beyond its two properties.
#pragma once

#include <QColor>
#include <QWidget>

class QPaintEvent;

class RoundLed : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool lit READ isLit WRITE setLit)
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    // Lamp colours used by the main window.
    static inline const QColor Red{255, 0, 0};
    static inline const QColor Lime{0, 255, 0};

    // Red, dark, 10 x 10 pixels.
    explicit RoundLed(QWidget *parent = nullptr);
    ~RoundLed() override;

    bool isLit() const { return m_lit; }
    // Stores the value and schedules a repaint, only when it changes.
    void setLit(bool lit);

    QColor color() const { return m_color; }
    // Stores the colour and schedules a repaint, only when it changes. The
    // colour may be given in any form (RGB, HSV, a palette colour); the lamp
    // is drawn from its red, green and blue and ignores its alpha.
    void setColor(const QColor &color);

    // How many times the lamp has painted itself since it was made. Lets a
    // test see that a setter did or did not cause a repaint.
    int paintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The colour the lamp body is filled with now: color() when lit, each
    // 8-bit channel halved (rounding down) when dark.
    QColor fillColor() const;

    QColor m_color = Red;
    bool m_lit = false;
    int m_paintCount = 0;
};
