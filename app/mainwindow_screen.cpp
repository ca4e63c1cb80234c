// The window's size on the screen: the classic window placed to the pixel,
// and the window fitted to the screen it is on.
#include "mainwindow.h"

#include "addressedit.h"
#include "captions.h"
#include "clientscrollarea.h"
#include "memoryrows.h"
#include "roundled.h"
#include "settingcontrols.h"
#include "windowsizes.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>

using namespace windowsizes;

// The room the screen leaves for the window inside its frame; unbounded
// without a screen.
QSize MainWindow::roomOnScreen() const
{
    const QScreen *s = screen();
    if (!s)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The window manager's frame, known once the window is shown.
    return s->availableGeometry().size() - (frameGeometry().size() - geometry().size());
}

// The window is exactly as large as its client area, menu bar and status
// bar need. Where that does not fit the screen (large fonts, a scale factor,
// a small screen), the window can be made smaller down to a usable minimum
// and the client area scrolls: no control is ever out of reach. The scroll
// area brings the focused control into view.
void MainWindow::fitToScreen(QSize client)
{
    m_client->setFixedSize(client);
    const int bars = menuBar()->sizeHint().height() + StatusBarHeight;
    const QSize needed(client.width(), client.height() + bars);
    const QScreen *s = screen();
    if (!s) {
        setFixedSize(needed);
        return;
    }
    const QRect available = s->availableGeometry();
    // The window manager's frame, known once the window is shown.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize room = available.size() - frame;
    if (needed.width() <= room.width() && needed.height() <= room.height()) {
        setFixedSize(needed);
    } else {
        // Room for a row of controls and the scroll bars at the least.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        setMinimumSize(qMin(needed.width(), 200 + bar), qMin(needed.height(), bars + RowHeight * 3 + bar));
        // Where only one side is short, the other takes the scroll bar's
        // room too, so that the window scrolls one way only.
        QSize shown = needed.boundedTo(room);
        if (shown.width() < needed.width())
            shown.setHeight(qMin(room.height(), needed.height() + bar));
        if (shown.height() < needed.height())
            shown.setWidth(qMin(room.width(), needed.width() + bar));
        setMaximumSize(needed + QSize(bar, bar));
        resize(shown);
    }
    // A window that grew with the model stays on the screen.
    QRect placed = frameGeometry();
    placed.setSize(size() + frame);
    if (!available.contains(placed)) {
        const int x = qBound(available.left(), placed.left(), qMax(available.left(), available.right() + 1 - placed.width()));
        const int y = qBound(available.top(), placed.top(), qMax(available.top(), available.bottom() + 1 - placed.height()));
        move(x, y);
    }
}

// The classic window: every control at its place and size in the client
// area of 532 by 208 pixels (the status bar its last 19), widened by the
// sending times' column beside the lengths. A label is at least as wide as
// its text in the font at hand.
void MainWindow::placeClassic()
{
    const auto place = [](QWidget *w, int left, int top, int width, int height) {
        if (auto *label = qobject_cast<QLabel *>(w))
            width = qMax(width, label->fontMetrics().horizontalAdvance(shownCaption(label->text())) + 2);
        w->setFixedSize(width, height);
        w->move(left, top);
    };
    place(m_portLabel, 6, 0, 66, 13);
    m_portLabel->setMinimumWidth(m_portLabel->fontMetrics().horizontalAdvance(QStringLiteral("COM8: 115200")) + 2);
    place(m_modelLabel, 96, 0, 47, 13);
    place(m_addressEdit, 176, 0, 25, 21);
    // "CI-V Address" in the fonts at hand is a pixel or two wider than the
    // room before the lamp: its letters close up that much.
    auto *addressLabel = findChild<QLabel *>(QStringLiteral("addressLabel"));
    const QString address = shownCaption(addressLabel->text());
    QFont tight = font();
    const int over = QFontMetrics(tight).horizontalAdvance(address) - (264 - 200);
    if (over > 0)
        tight.setLetterSpacing(QFont::AbsoluteSpacing, -qreal(over) / (address.size() - 1));
    addressLabel->setFont(tight);
    place(addressLabel, 200, 0, 55, 13);
    addressLabel->setFixedWidth(qMin(addressLabel->width(), 264 - 200));
    place(m_linkLamp, 264, 0, 10, 10);
    place(findChild<QLabel *>(QStringLiteral("lengthHeading")), 392, 8, 18, 13);
    const int counterTops[] = {28, 53, 77, 101};
    for (int i = 0; i < 4; ++i) {
        const int n = i + 1;
        QLabel *caption = m_rows->caption(n);
        caption->setIndent(0);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        place(caption, 8, 32 + RowHeight * i, 18, 13);
        place(m_rows->field(n), 32, 24 + RowHeight * i, ClassicFieldWidth, 21);
        QLabel *length = m_rows->lengthLabel(n);
        length->setIndent(0);
        length->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Wide enough for the longest length, short of the trigger column.
        place(length, 400, counterTops[i], length->fontMetrics().horizontalAdvance(QStringLiteral("55")), 13);
        // No room beside the length here: the counter's tooltip tells the
        // time instead (MemoryRows::updateDescription).
        m_rows->timeLabel(n)->hide();
        place(m_rows->storeButton(n), 456, 24 + RowHeight * i, ClassicButtonWidth, 25);
    }
    place(m_storeAllButton, 456, 136, ClassicButtonWidth, 25);
    place(m_storeExitButton, 456, 160, ClassicButtonWidth, 25);
    if (QGroupBox *trigger = m_settingControls->besideMemories())
        place(trigger, 412, 8, 41, 121);
    const struct {
        civ::SettingKind kind;
        QRect group;
    } groups[] = {{civ::SettingKind::NumberStyle, {32, 120, 185, 65}},
                  {civ::SettingKind::PresentNumber, {216, 120, 105, 65}},
                  {civ::SettingKind::KeySpeed, {320, 120, 73, 65}}};
    for (const auto &g : groups) {
        QGroupBox *group = m_settingControls->group(g.kind);
        if (!group || group == m_settingControls->besideMemories())
            continue;
        place(group, g.group.x(), g.group.y(), g.group.width(), g.group.height());
        // A number's box 8 pixels in and 24 down, as wide as the group
        // leaves; its words per minute under it.
        if (QSpinBox *spin = group->findChild<QSpinBox *>()) {
            if (QLayout *inner = group->layout())
                inner->setEnabled(false);
            spin->setGeometry(8, 24, g.group.width() - 16, 22);
            if (auto *wpm = group->findChild<QLabel *>())
                wpm->setGeometry(8, 24 + 22 + 1, g.group.width() - 12, 13);
        }
    }
    fitToScreen(QSize(532, 208 - StatusBarHeight));
}
