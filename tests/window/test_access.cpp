// What a screen reader hears of the window, offscreen through Qt's own
// accessibility interfaces: every memory field and setting by its name,
// the length and any difference from the rig in the field's description,
// and Tab into a group of choices landing on its checked item.
#include "announcer.h"
#include "markcolour.h"
#include "rigfixture.h"
#include "settinggroup.h"
#include "storetexts.h"

#include <QAccessible>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

using namespace rigfixture;
using namespace windowtest;
using namespace storetexts;

namespace {
QString SpokenName(QObject *o)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(o);
    return a ? a->text(QAccessible::Name) : QString();
}
QString SpokenDescription(QObject *o)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(o);
    return a ? a->text(QAccessible::Description) : QString();
}
}  // namespace

class TestAccess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void namesOfEveryModel_data();
    void namesOfEveryModel();
    void differenceIsInTheDescription();
    void tabLandsOnTheCheckedChoice();
    void mnemonicsAreUnique_data();
    void mnemonicsAreUnique();
    void resultsAreAnnounced();
    void failureTextGoesWithItsCause();
    void marksReadInEveryPalette_data();
    void marksReadInEveryPalette();
    void tabOrderOfEveryModel_data();
    void tabOrderOfEveryModel();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
    void windowUsesTheScreensHeight_data();
    void windowUsesTheScreensHeight();

private:
    void ReadyOn(const std::string &Model);
    QTemporaryDir dir_;
    std::unique_ptr<rigsim::RigSim> sim_;
    MainWindow *window_ = nullptr;
    std::unique_ptr<MessageRecorder> boxes_;
};

void TestAccess::initTestCase()
{
    QVERIFY(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
}

void TestAccess::cleanup()
{
    delete window_;
    window_ = nullptr;
    sim_.reset();
    boxes_.reset();
}

void TestAccess::ReadyOn(const std::string &Model)
{
    ClearSettings();
    boxes_ = std::make_unique<MessageRecorder>();
    rigsim::Options o;
    o.devices = {Rig(Model)};
    rigfixture::ReadyOn(sim_, window_, std::move(o), QString::fromStdString(Model), true);
}

void TestAccess::namesOfEveryModel_data()
{
    QTest::addColumn<QString>("model");
    for (const RigModel &m : civ::rigModels())
        QTest::newRow(m.name) << m.nameText();
}

void TestAccess::namesOfEveryModel()
{
    QFETCH(QString, model);
    const RigModel &m = *civ::findRigModel(model);
    MessageRecorder boxes;  // no rig here: the port's boxes are answered at once
    MainWindow w;
    Activate(w, model);
    for (int n = 1; n <= m.memoryCount; ++n) {
        QCOMPARE(SpokenName(memoryField(w, n)), QStringLiteral("M%1").arg(n));
        QCOMPARE(SpokenName(memoryField(w, n)->lineEdit()), QStringLiteral("M%1").arg(n));
        QVERIFY2(SpokenDescription(memoryField(w, n)).startsWith(QStringLiteral("0 characters")),
                 qPrintable(SpokenDescription(memoryField(w, n))));
    }
    // The combo box itself, not only its edit, keeps its memory's name
    // with a text typed in; the text is its value.
    memoryField(w, 1)->setEnabled(true);
    QTest::keyClicks(memoryField(w, 1)->lineEdit(), QStringLiteral("CQ TEST"));
    QAccessibleInterface *m1 = QAccessible::queryAccessibleInterface(memoryField(w, 1));
    QCOMPARE(m1->role(), QAccessible::ComboBox);
    QCOMPARE(m1->text(QAccessible::Name), QStringLiteral("M1"));
    QCOMPARE(m1->text(QAccessible::Value), QStringLiteral("CQ TEST"));
    QCOMPARE(m1->childCount(), 2);
    QCOMPARE(m1->child(1)->object(), memoryField(w, 1)->lineEdit());
    QCOMPARE(m1->indexOfChild(m1->child(1)), 1);
    QCOMPARE(m1->child(1)->text(QAccessible::Name), QStringLiteral("M1"));
    QCOMPARE(SpokenName(addressEdit(w)), QStringLiteral("CI-V address"));
    if (m.setting(civ::SettingKind::CountUpTrigger))
        for (int i = 0; i < triggerGroup(w)->count(); ++i)
            QCOMPARE(SpokenName(triggerGroup(w)->button(i)), QStringLiteral("Count up on M%1").arg(i + 1));
    if (m.setting(civ::SettingKind::KeySpeed)) {
        keySpeedSpin(w)->setValue(128);
        const civ::KeyerSetting &speed = *m.setting(civ::SettingKind::KeySpeed);
        QCOMPARE(SpokenName(keySpeedSpin(w)),
                 speed.hasWpm() ? QStringLiteral("Key speed in words per minute") : QStringLiteral("Key speed"));
        QCOMPARE(SpokenDescription(keySpeedSpin(w)), speed.hasWpm() ? QStringLiteral("raw value 128") : QString());
    }
    if (m.setting(civ::SettingKind::PresentNumber))
        QCOMPARE(SpokenName(serialNumberSpin(w)), QStringLiteral("Current serial number"));
}

// The mark "differs from the rig" and the rig's value are in the field's
// and the group's description, within reach of the keyboard.
void TestAccess::differenceIsInTheDescription()
{
    ReadyOn("IC-7300");  // a rig whose key speed has a published WPM scale
    MainWindow &w = *window_;
    memoryField(w, 2)->setEditText(QStringLiteral("TU 73"));
    // At the rig's speed 28 (10.6 WPM) "TU 73" is 56 dot units of 0.113 s.
    QCOMPARE(SpokenDescription(memoryField(w, 2)),
             QStringLiteral("5 characters; 6.3 seconds to send; differs from the rig: it holds \"TU 5NN\""));
    keySpeedSpin(w)->setValue(40);
    QCOMPARE(SpokenDescription(keySpeedGroup(w)), QStringLiteral("differs from the rig: it holds 11 WPM (raw 28)"));
    // Seen too, not by weight alone: the caption takes a colour of the
    // palette that reads on the window and stands apart from the text.
    auto *caption = named<QLabel>(w, QStringLiteral("memoryLabel2"));
    QCOMPARE(caption->palette().color(QPalette::WindowText), markcolour::forPalette(w.palette()));
    QCOMPARE(qobject_cast<SettingGroup *>(keySpeedGroup(w))->markColour(), markcolour::forPalette(w.palette()));
    QCOMPARE(keySpeedSpin(w)->palette().color(QPalette::Text), w.palette().color(QPalette::Text));
    // All of it in one list, from the Rig menu.
    action(w, QStringLiteral("whatDiffersAction"))->trigger();
    QCOMPARE(boxes_->texts.last(), QStringLiteral("M2: The rig holds \"TU 5NN\"\nKey Speed: The rig holds 11 WPM (raw 28)"));
    memoryField(w, 2)->setEditText(QStringLiteral("TU 5NN"));
    QCOMPARE(SpokenDescription(memoryField(w, 2)), QStringLiteral("6 characters; 5.0 seconds to send"));  // 52 units at 12.6 WPM
    QCOMPARE(caption->palette().color(QPalette::WindowText), w.palette().color(QPalette::WindowText));
}

void TestAccess::tabLandsOnTheCheckedChoice()
{
    ReadyOn("IC-756Pro2");
    MainWindow &w = *window_;
    QCOMPARE(triggerGroup(w)->currentIndex(), 2);  // M3, as the rig holds it
    memoryField(w, 4)->setFocus();
    QTRY_VERIFY(memoryField(w, 4)->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(triggerGroup(w)->button(2)));
    // Tab leaves the group: the next stop is the number style's checked item.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(numberStyleGroup(w)->button(3)));
}

void TestAccess::mnemonicsAreUnique_data()
{
    namesOfEveryModel_data();
}

// Alt and a letter reaches one control: every mnemonic of the menu bar, the
// buttons, the labels and the group titles of each model's window is its own,
// and so is every item's within its menu, submenus included.
void TestAccess::mnemonicsAreUnique()
{
    QFETCH(QString, model);
    ClearSettings();
    // The list of recent sets fills its submenu as it opens.
    for (int i = 1; i <= 6; ++i)
        SettingsStore::addRecentSet(dir_.filePath(QStringLiteral("contest%1.txt").arg(i)));
    MessageRecorder boxes;  // no rig here: the port's boxes are answered at once
    MainWindow w;
    Activate(w, model);
    const auto mnemonic = [](const QString &caption) {
        const QString drawn = QString(caption).replace(QStringLiteral("&&"), QString());
        const qsizetype at = drawn.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < drawn.size() ? drawn.at(at + 1).toLower() : QChar();
    };
    QMap<QChar, QStringList> owners;
    const auto add = [&](const QString &caption, const QString &who) {
        if (const QChar c = mnemonic(caption); !c.isNull())
            owners[c] << who;
    };
    for (QAction *menu : w.menuBar()->actions())
        add(menu->text(), QStringLiteral("menu ") + menu->text());
    for (QWidget *c : w.centralWidget()->findChildren<QWidget *>()) {
        if (!c->isVisibleTo(&w))
            continue;
        if (auto *b = qobject_cast<QAbstractButton *>(c))
            add(b->text(), b->objectName() + QLatin1Char(' ') + b->text());
        else if (auto *l = qobject_cast<QLabel *>(c); l && l->buddy())
            add(l->text(), l->objectName() + QLatin1Char(' ') + l->text());
        else if (auto *g = qobject_cast<QGroupBox *>(c))
            add(g->title(), g->objectName() + QLatin1Char(' ') + g->title());
    }
    // The classic window itself gives Alt+O to both the COM menu and "Store M3".
    const QStringList classicPair{QStringLiteral("menu C&OM"), QStringLiteral("storeButton3 St&ore M3")};
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        QVERIFY2(it.value().size() == 1 || it.value() == classicPair, qPrintable(QStringLiteral("Alt+%1: %2").arg(it.key()).arg(it.value().join(", "))));

    // Each menu's items, hidden ones too (a model with more memories shows
    // them), as each menu shows them once it opens.
    QStringList clashes, walked;
    const std::function<void(QMenu *)> walk = [&](QMenu *menu) {
        walked << menu->objectName();
        emit menu->aboutToShow();
        QMap<QChar, QStringList> items;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            if (const QChar c = mnemonic(a->text()); !c.isNull())
                items[c] << a->text();
            if (a->menu())
                walk(a->menu());
        }
        for (auto it = items.cbegin(); it != items.cend(); ++it)
            if (it.value().size() > 1)
                clashes << QStringLiteral("%1, Alt+%2: %3").arg(menu->title()).arg(it.key()).arg(it.value().join(", "));
    };
    for (QAction *menu : w.menuBar()->actions())
        walk(menu->menu());
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
    QVERIFY2(walked.contains(QStringLiteral("recentSetsMenu")), qPrintable(walked.join(", ")));
}

// The end of a read and each store's result are announced, which a screen
// reader speaks without the operator moving to the status bar.
void TestAccess::resultsAreAnnounced()
{
    QStringList Alerts;
    announcer::setListener([&Alerts](QWidget *, const QString &text) { Alerts << text; });
    const auto stop = qScopeGuard([] { announcer::setListener({}); });
    ReadyOn("IC-756Pro");
    MainWindow &w = *window_;
    QTRY_COMPARE(Alerts, QStringList{QStringLiteral("Ready")});
    rigsim::Faults faults;
    faults.ngCommands = {{0x1A, 0x02, 0x03}};
    sim_->setFaults(faults);
    memoryField(w, 3)->setEditText(QStringLiteral("AGN"));
    memoryField(w, 4)->setEditText(QStringLiteral("TU"));
    storeButton(w, 3)->click();
    QTRY_COMPARE(Alerts.last(), MemoryFailure(3));
    QTRY_VERIFY(!w.session()->isStoring());
    storeButton(w, 4)->click();
    QTRY_COMPARE(Alerts.last(), QStringLiteral("M4 stored"));
    // The rig gone from the line: the message that says so is heard too.
    sim_.reset();
    storeButton(w, 4)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.session()->isStoring(), 20000);
    QVERIFY2(w.statusText(1).startsWith(MemoryFailure(4)), qPrintable(w.statusText(1)));
    QCOMPARE(Alerts.last(), w.statusText(1));
}

// A store's failure text stands while it is true: it goes when the item it
// names changes, or when the next read reaches "Ready"; another item's
// change and the end of the store that failed leave it.
void TestAccess::failureTextGoesWithItsCause()
{
    ReadyOn("IC-7300");
    MainWindow &w = *window_;
    const auto typeInto = [&w](int n, const QString &keys) {
        memoryField(w, n)->setFocus();
        QTRY_VERIFY(memoryField(w, n)->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), keys);
    };
    typeInto(5, QStringLiteral(" ="));  // a sign the IC-7300 does not send
    storeButton(w, 5)->click();
    const QString refused = w.statusText(1);
    QVERIFY2(refused.startsWith(MemoryFailure(5)), qPrintable(refused));
    typeInto(4, QStringLiteral("X"));
    QCOMPARE(w.statusText(1), refused);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    typeInto(5, QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QCOMPARE(w.statusText(1), QString());

    // The rig refuses the key speed: the store ends, its failure stays;
    // a read that leaves the key speed as it is takes it away at "Ready".
    rigsim::Faults faults;
    faults.ngCommands = {{0x14, 0x0C}};
    sim_->setFaults(faults);
    QSignalSpy finished(w.session(), &RigSession::storeFinished);
    storeAllButton(w)->click();
    QTRY_COMPARE(finished.count(), 1);
    const QString failed = w.statusText(1);
    QVERIFY2(failed.startsWith(SettingFailure(SettingKind::KeySpeed)), qPrintable(failed));
    QCOMPARE(w.statusText(0), QStringLiteral("Ready"));  // the store's own end does not take it
    sim_->setFaults({});
    action(w, QStringLiteral("readAgainAction"))->trigger();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(w.statusText(1), QString());
    QVERIFY2(boxes_->texts.isEmpty(), qPrintable(boxes_->texts.join(QLatin1Char('\n'))));
}

void TestAccess::marksReadInEveryPalette_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<QColor>("mark");
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    const QPalette light = fusion->standardPalette();
    delete fusion;
    QTest::newRow("Fusion, light") << light << light.color(QPalette::Link);
    // A dark palette whose link colour is the default blue, which hardly
    // reads on dark grey, nor does its highlight: a light blue serves.
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Link, QColor(0x00, 0x00, 0xff));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x2a, 0x6a));
    QTest::newRow("dark, its link too dark") << dark << QColor(0x8a, 0xb4, 0xf8);
    QPalette darkOwn = dark;
    darkOwn.setColor(QPalette::Link, QColor(0x1d, 0x99, 0xf3));
    QTest::newRow("dark, its own light link") << darkOwn << QColor(0x1d, 0x99, 0xf3);
    QPalette darkHighlight = dark;
    darkHighlight.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    QTest::newRow("dark, a light highlight") << darkHighlight << QColor(0x3d, 0xae, 0xe9);
}

// In the Fusion style and under a dark palette, a marked caption is drawn
// in a colour that reads on the window and differs from the normal text;
// a group's mark colours its title and frame, never the controls in it.
void TestAccess::marksReadInEveryPalette()
{
    QFETCH(QPalette, palette);
    QFETCH(QColor, mark);
    const QString before = QApplication::style()->name();
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QPalette beforePalette = QApplication::palette();
    QApplication::setPalette(palette);
    const auto restore = qScopeGuard([&] {
        QApplication::setPalette(beforePalette);
        QApplication::setStyle(before);
    });
    ReadyOn("IC-7300");
    MainWindow &w = *window_;
    memoryField(w, 2)->setEditText(QStringLiteral("TU 73"));
    keySpeedSpin(w)->setValue(40);
    numberStyleGroup(w)->setCurrentIndex(numberStyleGroup(w)->currentIndex() == 1 ? 2 : 1);
    auto *caption = named<QLabel>(w, QStringLiteral("memoryLabel2"));
    QCOMPARE(caption->palette().color(QPalette::WindowText), mark);
    for (QGroupBox *group : {keySpeedGroup(w), static_cast<QGroupBox *>(numberStyleGroup(w))})
        QCOMPARE(qobject_cast<SettingGroup *>(group)->markColour(), mark);
    QVERIFY(markcolour::contrast(mark, w.palette().color(QPalette::Window)) >= 3.0);
    QVERIFY(markcolour::contrast(mark, w.palette().color(QPalette::WindowText)) >= 1.5);

    // Drawn: a marked group's title and frame take the colour, the radio
    // items and the spin box inside keep the window's own colours.
    QApplication::setActiveWindow(&w);
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();  // no focus frame in the controls
    for (QGroupBox *group : {keySpeedGroup(w), static_cast<QGroupBox *>(numberStyleGroup(w))}) {
        const QImage drawn = group->grab().toImage();
        QRegion controls;
        for (QWidget *child : group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            controls += child->geometry();
        int inGroup = 0, inControls = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixelColor(x, y) == mark)
                    ++(controls.contains(QPoint(x, y)) ? inControls : inGroup);
        QVERIFY2(inGroup > group->width(), qPrintable(group->objectName()));  // at least the frame's top
        QCOMPARE(inControls, 0);
    }
    // Unmarked again: the group draws as the style does.
    keySpeedSpin(w)->setValue(w.session()->readContents().setting(civ::SettingKind::KeySpeed).value());
    QVERIFY(!qobject_cast<SettingGroup *>(keySpeedGroup(w))->markColour().isValid());
}

void TestAccess::tabOrderOfEveryModel_data()
{
    namesOfEveryModel_data();
}

// Tab from Store M1 goes through the store buttons, the memory fields, the
// settings and the address, as a reader of the window expects, and reaches
// every control that takes the focus once.
void TestAccess::tabOrderOfEveryModel()
{
    QFETCH(QString, model);
    ReadyOn(model.toStdString());
    MainWindow &w = *window_;
    const int count = civ::findRigModel(model)->memoryCount;
    QList<QWidget *> expected;
    for (int n = 1; n <= count; ++n)
        expected << storeButton(w, n);
    expected << storeAllButton(w) << storeExitButton(w);
    for (int n = 1; n <= count; ++n)
        expected << memoryField(w, n);
    storeButton(w, 1)->setFocus();
    QTRY_VERIFY(storeButton(w, 1)->hasFocus());
    QList<QWidget *> reached;
    for (QWidget *f = QApplication::focusWidget(); f && !reached.contains(f); f = QApplication::focusWidget()) {
        reached << f;
        QTest::keyClick(f, Qt::Key_Tab);
    }
    QCOMPARE(reached.mid(0, expected.size()), expected);
    QCOMPARE(reached.last(), w.findChild<QWidget *>(QStringLiteral("addressEdit")));
    // Every control that Tab can reach was reached; of a group of choices,
    // its checked item.
    auto *client = w.findChild<QWidget *>(QStringLiteral("client"));
    for (QWidget *c : client->findChildren<QWidget *>()) {
        if (!c->isVisibleTo(&w) || !c->isEnabled() || !(c->focusPolicy() & Qt::TabFocus) || c->focusProxy())
            continue;
        if (auto *choice = qobject_cast<QRadioButton *>(c); choice && !choice->isChecked())
            continue;
        if (qobject_cast<QComboBox *>(c->parentWidget()) || qobject_cast<QAbstractSpinBox *>(c->parentWidget()))
            continue;  // the text inside a field, which the field stands for
        QVERIFY2(reached.contains(c), qPrintable(c->objectName() + QLatin1Char(' ') + c->metaObject()->className()));
    }
}

void TestAccess::windowFitsTheScreen_data()
{
    namesOfEveryModel_data();
}

// Where the screen holds the whole window, it has its one fixed size; where
// it does not (this test runs a second time at a scale factor of 2), the
// window fits the screen and Tab brings every control into view.
void TestAccess::windowFitsTheScreen()
{
    QFETCH(QString, model);
    ReadyOn(model.toStdString());
    MainWindow &w = *window_;
    const QRect available = w.screen()->availableGeometry();
    const QSize needed = w.maximumSize();
    const bool fits = needed.width() <= available.width() && needed.height() <= available.height();
    if (qEnvironmentVariableIsSet("TOLVANE_TEST_SMALL_SCREEN"))
        QVERIFY2(!fits, "the small screen's run must not fit the window");
    if (fits) {
        QCOMPARE(w.minimumSize(), needed);
        QCOMPARE(w.size(), needed);
        return;
    }
    QVERIFY(w.minimumSize().width() < needed.width() || w.minimumSize().height() < needed.height());
    QVERIFY2(available.contains(w.frameGeometry()), qPrintable(QStringLiteral("%1x%2").arg(w.width()).arg(w.height())));
    auto *scroll = w.findChild<QScrollArea *>(QStringLiteral("clientScroll"));
    QVERIFY(scroll);
    const QRect view = scroll->viewport()->rect();
    storeButton(w, 1)->setFocus();
    QTRY_VERIFY(storeButton(w, 1)->hasFocus());
    QList<QWidget *> reached;
    for (QWidget *f = QApplication::focusWidget(); f && !reached.contains(f); f = QApplication::focusWidget()) {
        reached << f;
        QVERIFY2(scroll->widget()->isAncestorOf(f), qPrintable(f->objectName() + QStringLiteral(" is outside the client area")));
        const QRect shown(f->mapTo(scroll->viewport(), QPoint(0, 0)), f->size());
        // Shown whole, or around its text cursor where it is wider than the view.
        const QRect cursor(f->mapTo(scroll->viewport(), f->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft()),
                           QSize(1, 1));
        QVERIFY2(shown.width() <= view.width() ? view.contains(shown) : view.contains(cursor),
                 qPrintable(f->objectName() + QStringLiteral(" is out of view")));
        QTest::keyClick(f, Qt::Key_Tab);
    }
    // The stops at both ends of the client area were among them.
    QVERIFY(reached.contains(storeExitButton(w)));
    QVERIFY(reached.contains(w.findChild<QWidget *>(QStringLiteral("addressEdit"))));
}

void TestAccess::windowUsesTheScreensHeight_data()
{
    namesOfEveryModel_data();
}

// A screen too narrow for the memory rows in one line gets them in two, each
// field above its store button: the window grows down into the screen's
// height rather than scrolling across, and where it still has to scroll, it
// is as tall as the screen.
void TestAccess::windowUsesTheScreensHeight()
{
    QFETCH(QString, model);
    ReadyOn(model.toStdString());
    MainWindow &w = *window_;
    const QRect available = w.screen()->availableGeometry();
    auto *scroll = w.findChild<QScrollArea *>(QStringLiteral("clientScroll"));
    QVERIFY(scroll);
    const QSize client = scroll->widget()->size();
    const QSize view = scroll->viewport()->size();
    const QString sizes = QStringLiteral("client %1x%2 in a view of %3x%4 on %5x%6")
                              .arg(client.width()).arg(client.height()).arg(view.width()).arg(view.height())
                              .arg(available.width()).arg(available.height());
    QVERIFY2(available.contains(w.frameGeometry()), qPrintable(sizes));
    QVERIFY2(client.width() <= view.width(), qPrintable(sizes));
    if (client.height() > view.height())
        QVERIFY2(w.frameGeometry().height() == available.height(), qPrintable(sizes));
    // Stacked or not, each store button stays with its field.
    const QRect field(memoryField(w, 1)->mapTo(&w, QPoint()), memoryField(w, 1)->size());
    const QRect button(storeButton(w, 1)->mapTo(&w, QPoint()), storeButton(w, 1)->size());
    const bool stacked = button.top() >= field.bottom();
    QVERIFY2(stacked ? button.right() <= field.right() + 1 : button.top() <= field.bottom(), qPrintable(sizes));
}

QTEST_MAIN(TestAccess)
#include "test_access.moc"
