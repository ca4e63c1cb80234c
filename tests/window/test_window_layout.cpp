// The window's layout: the classic window's places and sizes, every model's
// window, the eight-memory rows; never a control over another or a caption
// cut short.
#include "modeltable.h"
#include "windowfixture.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include <algorithm>

using namespace rigfixture;
using namespace windowfixture;
using namespace windowtest;

namespace {
// A caption as it is drawn: "&&" shows one '&', a single '&' marks the
// mnemonic and is not drawn.
QString Drawn(QString Caption)
{
    Caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    Caption.remove(QLatin1Char('&'));
    return Caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

int Advance(const QWidget *W, const QString &Caption)
{
    return W->fontMetrics().horizontalAdvance(Drawn(Caption));
}

// Where a group box draws its title, in the group's coordinates.
QRect TitleRect(QGroupBox *Group)
{
    QStyleOptionGroupBox opt;
    opt.initFrom(Group);
    opt.text = Group->title();
    opt.textAlignment = Group->alignment();
    opt.lineWidth = 1;
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return Group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, Group);
}

// The width a push button has for its caption, inside its frame.
int CaptionRoom(QPushButton *Button)
{
    QStyleOptionButton opt;
    opt.initFrom(Button);
    opt.text = Button->text();
    return Button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, Button).width();
}

// What is wrong with the window's layout for the model it shows, one fault
// a line: a control outside the client area or over another, a caption cut
// short (buttons, group titles and their choices, labels with the longest
// text they show), a control of a group outside it.
QStringList LayoutFaults(const MainWindow &W)
{
    QStringList faults;
    const RigModel &model = W.session()->model();
    const QWidget *client = W.centralWidget();
    QList<QWidget *> shown;
    for (QWidget *c : client->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (c->isVisibleTo(&W))
            shown << c;
    const auto name = [](const QWidget *c) {
        if (!c->objectName().isEmpty())
            return c->objectName();
        auto *button = qobject_cast<const QAbstractButton *>(c);
        return QStringLiteral("the choice \"%1\"").arg(button ? button->text() : QString());
    };
    // The classic window's own overlaps of a pixel: the address field and
    // its caption, the store buttons, the groups under the memories.
    const bool classic = model.memoryLength <= 55;
    const QList<QStringList> classicOverlaps{
        {"addressEdit", "addressLabel"},         {"storeButton1", "storeButton2"},
        {"storeButton2", "storeButton3"},        {"storeButton3", "storeButton4"},
        {"storeAllButton", "storeExitButton"},   {"numberStyleGroup", "serialNumberGroup"},
        {"serialNumberGroup", "keySpeedGroup"}};
    for (int i = 0; i < shown.size(); ++i) {
        if (!client->rect().contains(shown[i]->geometry()))
            faults << name(shown[i]) + QStringLiteral(" is outside the client area");
        for (int j = i + 1; j < shown.size(); ++j) {
            const QRect both = shown[i]->geometry().intersected(shown[j]->geometry());
            if (both.isEmpty())
                continue;
            QStringList pair{name(shown[i]), name(shown[j])};
            pair.sort();
            const bool own = classic && qMin(both.width(), both.height()) <= 1 &&
                             std::any_of(classicOverlaps.begin(), classicOverlaps.end(), [&](QStringList p) {
                                 p.sort();
                                 return p == pair;
                             });
            if (!own)
                faults << name(shown[i]) + QStringLiteral(" overlaps ") + name(shown[j]);
        }
    }
    for (QWidget *c : shown) {
        QStringList captions;
        if (auto *button = qobject_cast<QPushButton *>(c)) {
            captions << button->text();
            if (button == storeExitButton(W))
                captions << QStringLiteral("Store all && E&xit") << QStringLiteral("E&xit");
            for (const QString &caption : captions)
                if (Advance(button, caption) > CaptionRoom(button))
                    faults << name(c) + QStringLiteral(" cuts \"%1\"").arg(Drawn(caption));
        } else if (auto *group = qobject_cast<QGroupBox *>(c)) {
            const QRect title = TitleRect(group);
            if (!group->rect().contains(title) || title.width() < Advance(group, group->title()))
                faults << name(c) + QStringLiteral(" cuts its title");
            for (QWidget *inner : group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!inner->isVisibleTo(&W))
                    continue;
                if (!group->contentsRect().contains(inner->geometry()))
                    faults << name(inner) + QStringLiteral(" is outside ") + name(c);
                if (auto *spin = qobject_cast<QSpinBox *>(inner))
                    if (spin->width() < spin->minimumSizeHint().width())
                        faults << name(inner) + QStringLiteral(" cuts %1").arg(spin->maximum());
                if (auto *label = qobject_cast<QLabel *>(inner))
                    if (label->width() < Advance(label, label->text()))
                        faults << name(inner) + QStringLiteral(" cuts \"%1\"").arg(label->text());
                if (auto *radio = qobject_cast<QRadioButton *>(inner)) {
                    QStyleOptionButton opt;
                    opt.initFrom(radio);
                    opt.text = radio->text();
                    const QRect text = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, radio);
                    if (text.width() < Advance(radio, radio->text()))
                        faults << name(c) + QStringLiteral(" cuts \"%1\"").arg(radio->text());
                }
            }
        } else if (auto *label = qobject_cast<QLabel *>(c)) {
            QString longest = label->text();
            if (label->objectName().startsWith(QLatin1String("lengthLabel")))
                longest = QString::number(model.memoryLength);
            else if (label->objectName().startsWith(QLatin1String("sendingTimeLabel")))
                longest = QString::fromUtf8("\u00b7 99.9 s");
            else if (label == portLabel(W))
                longest = QStringLiteral("COM8: 115200");
            if (Advance(label, longest) > label->contentsRect().width() - qMax(label->indent(), 0))
                faults << name(c) + QStringLiteral(" cuts \"%1\"").arg(Drawn(longest));
        }
    }
    return faults;
}
}  // namespace

class TestWindowLayout : public WindowFixture {
    Q_OBJECT

private slots:
    void windowLayout();
    void classicWindowPlaces_data();
    void classicWindowPlaces();
    void windowFollowsModel_data();
    void windowFollowsModel();
    void eightMemoryRows();
};

// The classic window, as the default model (IC-756Pro) shows it before the
// first activation, and with the contest-number settings of the IC-756Pro2.
void TestWindowLayout::windowLayout()
{
    MainWindow &w = *NewWindow();
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Tolvane"));
    QCOMPARE(w.centralWidget()->height() + w.statusBar()->height(), 208);
    QCOMPARE(w.centralWidget()->width(), 532);
    QCOMPARE(w.minimumSize(), w.maximumSize());  // not resizable
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(memoryField(w, 1)->geometry(), QRect(32, 24, 361, 21));
    QCOMPARE(storeExitButton(w)->geometry(), QRect(456, 160, 75, 25));
    QCOMPARE(linkLamp(w)->geometry(), QRect(264, 0, 10, 10));
    QCOMPARE(named<QLabel>(w, QStringLiteral("progressPanel"))->width(), 200);
    QCOMPARE(portLabel(w)->text(), QStringLiteral("COM1: 19200"));
    QCOMPARE(keySpeedSpin(w)->maximum(), 255);
    QCOMPARE(keySpeedSpin(w)->value(), 0);
    for (civ::SettingKind kind : SerialKinds)
        QVERIFY2(!settingGroup(w, kind), qPrintable(settingName(kind)));
    QAction *storeExit = action(w, QStringLiteral("storeExitAction"));
    QCOMPARE(storeExit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    QCOMPARE(storeExit->text(), QStringLiteral("Store all && e&xit"));
    QCOMPARE(portAction(w, 8)->text(), QStringLiteral("COM &8"));
    QCOMPARE(baudRateAction(w, 19200)->text(), QStringLiteral("192&00"));

    // The contest-number settings join the same window: the trigger beside
    // the memory rows, the others under them. Each starts at its initial
    // value: the trigger at M2.
    modelAction(w, QStringLiteral("IC-756Pro2"))->trigger();
    QCOMPARE(w.centralWidget()->height() + w.statusBar()->height(), 208);
    QCOMPARE(w.centralWidget()->width(), 532);
    QCOMPARE(memoryField(w, 1)->geometry(), QRect(32, 24, 361, 21));
    QCOMPARE(storeExitButton(w)->geometry(), QRect(456, 160, 75, 25));
    QCOMPARE(triggerGroup(w)->count(), 4);
    QCOMPARE(triggerGroup(w)->currentIndex(), 1);
    QCOMPARE(triggerGroup(w)->button(3)->text(), QStringLiteral("4"));
    QVERIFY(triggerGroup(w)->x() > lengthLabel(w, 1)->geometry().right());
    QVERIFY(triggerGroup(w)->geometry().right() < storeButton(w, 1)->x());
    QCOMPARE(numberStyleGroup(w)->currentIndex(), 0);
    QCOMPARE(numberStyleGroup(w)->button(2)->text(), QStringLiteral("  90 as NO"));
    QCOMPARE(serialNumberSpin(w)->minimum(), 1);
    QCOMPARE(serialNumberSpin(w)->maximum(), 9999);
    QCOMPARE(serialNumberSpin(w)->value(), 1);
    for (QGroupBox *group : {static_cast<QGroupBox *>(numberStyleGroup(w)), serialNumberGroup(w), keySpeedGroup(w)})
        QVERIFY2(group->y() >= memoryField(w, 4)->geometry().bottom(), qPrintable(group->objectName()));
    const QStringList faults = LayoutFaults(w);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void TestWindowLayout::classicWindowPlaces_data()
{
    QTest::addColumn<QString>("model");
    for (const char *m : {"IC-746", "IC-746Pro", "IC-756Pro", "IC-756Pro2"})
        QTest::newRow(m) << QString::fromLatin1(m);
}

// The four classic rigs: every control at its classic place and size, in
// client pixels (labels at their place, as wide as their text needs), the
// address caption spelt out with Alt+D kept. The window is laid out for an
// eight-memory rig first, so nothing of that one may linger.
void TestWindowLayout::classicWindowPlaces()
{
    QFETCH(QString, model);
    const RigModel &m = *civ::findRigModel(model);
    MainWindow &w = *NewWindow();
    w.show();
    modelAction(w, QStringLiteral("IC-7300"))->trigger();
    modelAction(w, model)->trigger();
    QCOMPARE(w.centralWidget()->size(), QSize(532, 189));
    QCOMPARE(w.statusBar()->height(), 19);
    QMap<QString, QRect> places{{"memoryField1", {32, 24, 361, 21}},    {"memoryField4", {32, 96, 361, 21}},
                                {"storeButton1", {456, 24, 75, 25}},    {"storeButton2", {456, 48, 75, 25}},
                                {"storeButton4", {456, 96, 75, 25}},    {"storeAllButton", {456, 136, 75, 25}},
                                {"storeExitButton", {456, 160, 75, 25}}, {"addressEdit", {176, 0, 25, 21}},
                                {"linkLamp", {264, 0, 10, 10}},         {"keySpeedGroup", {320, 120, 73, 65}}};
    if (m.setting(civ::SettingKind::PresentNumber)) {
        places.insert(QStringLiteral("numberStyleGroup"), {32, 120, 185, 65});
        places.insert(QStringLiteral("serialNumberGroup"), {216, 120, 105, 65});
        places.insert(QStringLiteral("triggerGroup"), {412, 8, 41, 121});
    }
    for (auto it = places.cbegin(); it != places.cend(); ++it)
        QCOMPARE(named<QWidget>(w, it.key())->geometry(), it.value());
    // The number boxes 8 pixels in and 24 down in their groups.
    QCOMPARE(keySpeedSpin(w)->geometry(), QRect(8, 24, 57, 22));
    if (m.setting(civ::SettingKind::PresentNumber))
        QCOMPARE(serialNumberSpin(w)->geometry(), QRect(8, 24, 89, 22));
    const QMap<QString, QPoint> labels{{"portLabel", {6, 0}},     {"modelLabel", {96, 0}},   {"addressLabel", {200, 0}},
                                       {"lengthHeading", {392, 8}}, {"memoryLabel1", {8, 32}}, {"memoryLabel4", {8, 104}},
                                       {"lengthLabel1", {400, 28}}, {"lengthLabel2", {400, 53}},
                                       {"lengthLabel3", {400, 77}}, {"lengthLabel4", {400, 101}}};
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        QCOMPARE(named<QLabel>(w, it.key())->pos(), it.value());
    auto *address = named<QLabel>(w, QStringLiteral("addressLabel"));
    QCOMPARE(address->text(), QStringLiteral("CI-V Ad&dress"));
    QCOMPARE(address->buddy(), addressEdit(w));
    const QStringList faults = LayoutFaults(w);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void TestWindowLayout::windowFollowsModel_data()
{
    modeltable::addModelRows();
}

// Every model's window: fixed in size; the classic rigs keep the classic
// window exactly, the later ones get fields that take their memories'
// length; never a control over another or a caption cut short, and eight
// rows still fit a 768-pixel screen. The window is laid out for another
// model first, so nothing of that one may linger.
void TestWindowLayout::windowFollowsModel()
{
    QFETCH(QString, model);
    const RigModel &m = *civ::findRigModel(model);
    // The IC-756 line keeps 55 characters, the IC-746 line 50: the classic window.
    const bool classic = QStringList{"IC-746", "IC-746Pro", "IC-756Pro", "IC-756Pro2", "IC-756ProIII"}.contains(model);
    MainWindow &w = *NewWindow();
    w.show();
    for (const RigModel &other : civ::rigModels()) {
        if (other.memoryCount != m.memoryCount) {
            modelAction(w, other.nameText())->trigger();
            break;
        }
    }
    modelAction(w, model)->trigger();

    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.centralWidget()->height() + w.statusBar()->height(), 208 + 24 * (m.memoryCount - 4));
    QVERIFY2(w.frameGeometry().height() <= 768, qPrintable(QString::number(w.frameGeometry().height())));
    if (classic) {
        QCOMPARE(w.centralWidget()->width(), 532);
        QCOMPARE(memoryField(w, 1)->geometry(), QRect(32, 24, 361, 21));
        QCOMPARE(storeExitButton(w)->geometry(), QRect(456, 160, 75, 25));
    } else {
        // As wide as a combo box that shows the memory length in full.
        QComboBox whole;
        whole.setFont(memoryField(w, 1)->font());
        whole.setEditable(true);
        whole.setMinimumContentsLength(m.memoryLength);
        whole.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        QVERIFY2(memoryField(w, 1)->width() >= whole.sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(memoryField(w, 1)->width()).arg(whole.sizeHint().width())));
        // A whole memory of the widest character shows.
        QLineEdit *edit = memoryField(w, 1)->lineEdit();
        const int widest = edit->fontMetrics().horizontalAdvance(QString(m.memoryLength, QLatin1Char('W')));
        QVERIFY2(edit->width() >= widest, qPrintable(QStringLiteral("%1 < %2").arg(edit->width()).arg(widest)));
    }
    for (int n = 1; n <= 8; ++n) {
        QComboBox *field = memoryField(w, n);
        QCOMPARE(field->isVisible(), n <= m.memoryCount);
        if (n > m.memoryCount)
            continue;
        QCOMPARE(field->geometry(), memoryField(w, 1)->geometry().translated(0, 24 * (n - 1)));
        QCOMPARE(field->lineEdit()->maxLength(), m.memoryLength);
        QCOMPARE(storeButton(w, n)->geometry().topLeft(), QPoint(storeButton(w, 1)->x(), field->y()));
        if (!classic)  // the classic counters stand a few pixels lower, each its own
            QCOMPARE(lengthLabel(w, n)->y(), field->y());
    }
    // The bottom buttons line up under the store buttons, below the rows.
    for (QPushButton *b : {storeAllButton(w), storeExitButton(w)}) {
        QCOMPARE(b->x(), storeButton(w, 1)->x());
        QCOMPARE(b->width(), storeButton(w, 1)->width());
        QVERIFY(b->y() > storeButton(w, m.memoryCount)->geometry().bottom());
    }
    // One control per setting of the model, none for a setting it lacks.
    for (const civ::SettingKindInfo &info : civ::settingKinds()) {
        QGroupBox *group = settingGroup(w, info.kind);
        QVERIFY2((group != nullptr) == (m.setting(info.kind) != nullptr), info.objectName);
        if (group)
            QVERIFY2(group->isVisible(), info.objectName);
    }
    // The key speed in words per minute with the raw value beside it, at the
    // fastest: the widest texts; only on a rig whose scale is published, the
    // raw value alone in the box on another.
    auto *raw = w.findChild<QLabel *>(QStringLiteral("keySpeedRaw"));
    QCOMPARE(raw != nullptr, m.setting(civ::SettingKind::KeySpeed)->hasWpm());
    if (QSpinBox *speed = keySpeedSpin(w)) {
        speed->setValue(255);
        QCOMPARE(speed->text(), raw ? QStringLiteral("48 WPM") : QStringLiteral("255"));
        if (raw) {
            QVERIFY(raw->isVisible());
            QCOMPARE(raw->text(), QStringLiteral("raw 255"));
            speed->setValue(28);
            QCOMPARE(speed->text(), QStringLiteral("11 WPM"));
            QCOMPARE(raw->text(), QStringLiteral("raw 28"));
            speed->setValue(255);
        }
    }
    const QStringList faults = LayoutFaults(w);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

// An eight-memory rig shows eight rows, each with its counter, store button
// and menu item, a trigger choice per memory, and moves the controls below
// the rows down by four rows; a four-memory rig gets the classic window back.
void TestWindowLayout::eightMemoryRows()
{
    MainWindow &w = *NewWindow();
    w.show();
    modelAction(w, QStringLiteral("IC-705"))->trigger();
    QCOMPARE(w.session()->model().memoryCount, 8);
    QCOMPARE(w.centralWidget()->height() + w.statusBar()->height(), 208 + 4 * 24);
    QCOMPARE(w.minimumSize(), w.maximumSize());
    const struct {
        const char *button;
        const char *item;
        QKeySequence key;
    } stores[] = {{"&Store M1", "&Store M1", QKeySequence(Qt::CTRL | Qt::Key_S)},
                  {"S&tore M2", "S&tore M2", QKeySequence(Qt::CTRL | Qt::Key_T)},
                  {"St&ore M3", "St&ore M3", QKeySequence(Qt::CTRL | Qt::Key_O)},
                  {"Sto&re M4", "Sto&re M4", QKeySequence(Qt::CTRL | Qt::Key_R)},
                  {"Stor&e M5", "Stor&e M5", QKeySequence(Qt::CTRL | Qt::Key_E)},
                  {"Store M6", "Store M&6", QKeySequence(Qt::CTRL | Qt::Key_6)},
                  {"Store M7", "Store M&7", QKeySequence(Qt::CTRL | Qt::Key_7)},
                  {"Store M8", "Store M&8", QKeySequence(Qt::CTRL | Qt::Key_8)}};
    for (int n = 1; n <= 8; ++n) {
        const QByteArray row = QByteArray::number(n);
        QVERIFY2(memoryField(w, n)->isVisible() && storeButton(w, n)->isVisible(), row);
        QVERIFY2(lengthLabel(w, n)->isVisible(), row);
        QCOMPARE(memoryField(w, n)->y(), 24 + 24 * (n - 1));
        QCOMPARE(storeButton(w, n)->text(), QLatin1String(stores[n - 1].button));
        QCOMPARE(storeAction(w, n)->text(), QLatin1String(stores[n - 1].item));
        QCOMPARE(storeAction(w, n)->shortcut(), stores[n - 1].key);
        QVERIFY2(storeAction(w, n)->isVisible(), row);
    }
    QCOMPARE(storeAllButton(w)->y(), 136 + 96);
    QCOMPARE(storeExitButton(w)->y(), 160 + 96);
    for (QGroupBox *group : {static_cast<QGroupBox *>(numberStyleGroup(w)), serialNumberGroup(w), keySpeedGroup(w)}) {
        QVERIFY2(group->isVisible(), qPrintable(group->objectName()));
        QCOMPARE(group->y(), 120 + 96);
    }
    QCOMPARE(triggerGroup(w)->count(), 8);
    QVERIFY(triggerGroup(w)->geometry().bottom() < storeAllButton(w)->y());
    // Tab goes through the store buttons and then the fields in reading order.
    QCOMPARE(storeButton(w, 4)->nextInFocusChain(), storeButton(w, 5));
    QCOMPARE(storeButton(w, 8)->nextInFocusChain(), storeAllButton(w));

    modelAction(w, QStringLiteral("IC-756Pro"))->trigger();
    QCOMPARE(w.centralWidget()->height() + w.statusBar()->height(), 208);
    QCOMPARE(w.centralWidget()->width(), 532);
    for (int n = 5; n <= 8; ++n) {
        QVERIFY(!memoryField(w, n)->isVisible() && !storeButton(w, n)->isVisible());
        QVERIFY(!lengthLabel(w, n)->isVisible());
        QVERIFY(!storeAction(w, n)->isVisible());
    }
    QCOMPARE(memoryField(w, 1)->geometry(), QRect(32, 24, 361, 21));
    QCOMPARE(memoryField(w, 1)->lineEdit()->maxLength(), 55);
    QCOMPARE(storeAllButton(w)->geometry().topLeft(), QPoint(456, 136));
    QCOMPARE(storeAllButton(w)->width(), 75);
    QCOMPARE(storeExitButton(w)->geometry(), QRect(456, 160, 75, 25));
    QCOMPARE(keySpeedGroup(w)->y(), 120);
    for (civ::SettingKind kind : SerialKinds)
        QVERIFY2(!settingGroup(w, kind), qPrintable(settingName(kind)));
}

QTEST_MAIN(TestWindowLayout)
#include "test_window_layout.moc"
