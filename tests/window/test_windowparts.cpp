// The window's parts on their own, without the window or its port: the
// memory rows, the marks on what differs from the rig, the stores with
// their reports (against a session on a fake link) and the device choice. Each is given a
// model, setting controls and what a read found, as the window gives them.
#include "comdevices.h"
#include "comparisonmarks.h"
#include "devicechoice.h"
#include "keyercontents.h"
#include "memoryrows.h"
#include "messagehistory.h"
#include "messages.h"
#include "rig/fakelink.h"
#include "rigmodels.h"
#include "rigsession.h"
#include "settingcontrols.h"
#include "storecontroller.h"
#include "storeresult.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
const RigModel &model(const char *name)
{
    const RigModel *m = civ::findRigModel(QString::fromLatin1(name));
    if (!m)
        qFatal("no model %s", name);
    return *m;
}

// The rows and a model's setting controls on one parent, tied as the window
// ties them.
struct Rows {
    QWidget parent;
    MemoryRows rows{&parent};
    std::unique_ptr<SettingControls> settings;
    ComparisonMarks marks{rows};

    explicit Rows(const RigModel &m)
    {
        rows.setModel(m);
        rows.setMaxLength(m.memoryLength);
        settings = std::make_unique<SettingControls>(m, &parent);
        rows.setSettingControls(settings.get());
        marks.setSettingControls(settings.get());
        for (int n = m.memoryCount + 1; n <= MemoryRows::MaxMemories; ++n)
            rows.caption(n)->hide();
    }
    QSpinBox *keySpeed() const { return settings->group(civ::SettingKind::KeySpeed)->findChild<QSpinBox *>(); }
};

bool marked(const QWidget *caption)
{
    return caption->property("differsFromRig").toBool();
}

// The rows and a store controller on a session whose fake rig answers as
// the model; the read fills the rows and settings as the window's does.
// What the controller reports and asks is recorded.
struct Stores {
    FakeLink link;
    FakeRig rig;
    RigSession session{&link};
    Rows r;
    StoreController store{session, r.rows, r.marks, &r.parent};
    QStringList results;  // the error panel's texts, as reported
    int exits = 0;

    explicit Stores(const RigModel &m) : r(m)
    {
        rig.model = &m;
        rig.address = rig.id = m.id;
        link.answer = [this](const QByteArray &frame) { return rig(frame); };
        store.setSettingControls(r.settings.get());
        QObject::connect(&session, &RigSession::memoryRead, &r.rows, &MemoryRows::showRigText);
        QObject::connect(&session, &RigSession::settingRead,
                         [this](civ::SettingKind kind, int value) { r.settings->setValue(kind, value); });
        QObject::connect(&store, &StoreController::result,
                         [this](const QString &text, StatusLife) { results << text; });
        QObject::connect(&store, &StoreController::exitRequested, [this] { ++exits; });
        session.setModel(m);
        session.setAddress(m.id);
    }
    // Opens the link and lets the session's own tick read to "Ready".
    bool read()
    {
        session.linkOpened();
        return QTest::qWaitFor([this] { return session.storesAllowed(); }, 10000);
    }
    // The writes of a setting that reached the rig.
    int writesOf(civ::SettingKind kind) const
    {
        int count = 0;
        for (const QByteArray &body : rig.written)
            count += body.startsWith(rig.model->setting(kind)->readBody()) ? 1 : 0;
        return count;
    }
};
}  // namespace

class TestWindowParts : public QObject {
    Q_OBJECT

private slots:
    void rowsSayWhatTheyHoldBeforeTheyReportAChange();
    void counterTellsTheTimeWhereNoColumnShowsIt();
    void rigTextKeepsTheTypedTextInTheHistory();
    void marksFollowTheRigsValues();
    void onlyWhatTheReadFoundIsCompared();
    void markedLinesNameTheShownMarks();
    void storeAllAndExitEndsOnlyAfterAGoodStore_data();
    void storeAllAndExitEndsOnlyAfterAGoodStore();
    void storeAllLeavesTheRunningCountAlone();
    void discardAsksOnlyWhatDiffers();
    void realBoxNamesItsButtons();
    void comItemsNameTheirDevices();
};

// A row's store button asks for its own memory; a changed text is reported
// once its counter, time and description already say it, so that whatever
// the report sets off (the marks) reads the row up to date.
void TestWindowParts::rowsSayWhatTheyHoldBeforeTheyReportAChange()
{
    Rows r(model("IC-7300"));
    r.parent.show();
    r.keySpeed()->setValue(85);  // 20 WPM: "paris" takes 50 units of 60 ms
    QSignalSpy stores(&r.rows, &MemoryRows::storeRequested);
    r.rows.storeButton(6)->click();
    QCOMPARE(stores.size(), 1);
    QCOMPARE(stores.at(0).at(0).toInt(), 6);

    QStringList seen;
    connect(&r.rows, &MemoryRows::textChanged, this, [&](int n) {
        seen << QStringLiteral("%1 %2 %3").arg(n).arg(r.rows.lengthLabel(n)->text(),
                                                     r.rows.field(n)->accessibleDescription());
    });
    r.rows.field(3)->setEditText(QStringLiteral("paris"));
    QCOMPARE(seen, QStringList{QStringLiteral("3 5 5 characters; 3.0 seconds to send")});
    QCOMPARE(r.rows.timeLabel(3)->text(), QString::fromUtf8("\u00b7 3.0 s"));
    // The column shows the time: the counter's tooltip does not repeat it.
    QCOMPARE(r.rows.lengthLabel(3)->toolTip(), QString());

    // Without setting controls (while the window changes models) no time
    // is told, and the rows still count.
    r.rows.setSettingControls(nullptr);
    r.rows.field(3)->setEditText(QStringLiteral("paris 5nn"));
    QCOMPARE(r.rows.field(3)->accessibleDescription(), QStringLiteral("9 characters"));
    QCOMPARE(r.rows.timeLabel(3)->text(), QString());
    // The model's length bounds what a field takes.
    r.rows.setMaxLength(4);
    QCOMPARE(r.rows.field(3)->currentText(), QStringLiteral("pari"));
    QCOMPARE(r.rows.lengthLabel(3)->text(), QStringLiteral("4"));
}

// Where the time has no column (the classic window hides it), the counter's
// tooltip tells it; a tooltip that names characters the rig cannot send
// wins, and the time comes back once they are gone.
void TestWindowParts::counterTellsTheTimeWhereNoColumnShowsIt()
{
    Rows r(model("IC-7300"));
    r.keySpeed()->setValue(85);
    QLabel *counter = r.rows.lengthLabel(1);
    r.rows.timeLabel(1)->hide();
    r.rows.field(1)->setEditText(QStringLiteral("paris"));
    QCOMPARE(counter->toolTip(), QStringLiteral("3.0 seconds to send"));
    const QColor plain = r.rows.lengthLabel(2)->palette().color(QPalette::WindowText);
    QCOMPARE(counter->palette().color(QPalette::WindowText), plain);

    r.rows.field(1)->setEditText(QStringLiteral("paris ~"));
    QCOMPARE(counter->toolTip(), QStringLiteral("The IC-7300 cannot send '~'"));
    QCOMPARE(counter->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(r.rows.field(1)->accessibleDescription(), QStringLiteral("7 characters; The IC-7300 cannot send '~'"));

    r.rows.field(1)->setEditText(QStringLiteral("paris"));
    QCOMPARE(counter->toolTip(), QStringLiteral("3.0 seconds to send"));
    QCOMPARE(counter->palette().color(QPalette::WindowText), plain);
    // The speed changes the tooltip's time, as it would the column's.
    r.keySpeed()->setValue(170);
    r.rows.updateDescription(1);
    QCOMPARE(counter->toolTip(), QStringLiteral("1.8 seconds to send"));
    r.rows.field(1)->setEditText(QString());
    QCOMPARE(counter->toolTip(), QString());
}

// What the rig holds replaces the field's text: the text typed before stays
// in the shared history, blanks trimmed; a rig text with bytes no keyer
// sends shows them as U+FFFD and does not go into the history as shown.
void TestWindowParts::rigTextKeepsTheTypedTextInTheHistory()
{
    Rows r(model("IC-756Pro"));
    r.rows.field(2)->setEditText(QStringLiteral("  CQ TEST  "));
    r.rows.showRigText(2, QStringLiteral("TU 5NN"));
    QCOMPARE(r.rows.field(2)->currentText(), QStringLiteral("TU 5NN"));
    QCOMPARE(r.rows.history().entries(), (QStringList{QStringLiteral("CQ TEST"), QStringLiteral("TU 5NN")}));
    QCOMPARE(r.rows.field(4)->count(), 2);  // every field lists the same history

    r.rows.showRigText(1, QString::fromLatin1("QRZ\x01?"));
    QCOMPARE(r.rows.field(1)->currentText(), QString::fromUtf8("QRZ\uFFFD?"));
    QCOMPARE(r.rows.lengthLabel(1)->text(), QStringLiteral("5"));
    QCOMPARE(r.rows.history().count(), 2);
    // The same text again is not listed twice.
    r.rows.showRigText(3, QStringLiteral("TU 5NN"));
    QCOMPARE(r.rows.history().count(), 2);
}

// A caption is marked while its shown value differs from what the read
// found, with the rig's value in its tooltip and in what a screen reader
// hears; a new rig value while it still differs renews the tooltip, and
// no read standing clears every mark.
void TestWindowParts::marksFollowTheRigsValues()
{
    const RigModel &m = model("IC-7300");
    Rows r(m);
    KeyerContents held;
    for (int n = 1; n <= m.memoryCount; ++n)
        held.memories.insert(n, QString());
    held.settings = {{civ::SettingKind::KeySpeed, 100},
                     {civ::SettingKind::NumberStyle, 0},
                     {civ::SettingKind::CountUpTrigger, 3},
                     {civ::SettingKind::PresentNumber, 1}};
    r.keySpeed()->setValue(100);
    r.settings->setValue(civ::SettingKind::NumberStyle, 0);
    r.settings->setValue(civ::SettingKind::CountUpTrigger, 3);
    r.settings->setValue(civ::SettingKind::PresentNumber, 1);
    r.marks.update(true, m, held);
    QVERIFY(r.marks.differingItems(m, held).isEmpty());

    QLabel *m7 = r.rows.caption(7);
    QGroupBox *trigger = r.settings->group(civ::SettingKind::CountUpTrigger);
    QGroupBox *speed = r.settings->group(civ::SettingKind::KeySpeed);
    const QColor plain = m7->palette().color(QPalette::WindowText);
    r.rows.field(7)->setEditText(QStringLiteral("cq"));
    r.settings->setValue(civ::SettingKind::CountUpTrigger, 1);
    r.marks.update(true, m, held);
    QVERIFY(marked(m7) && m7->font().bold());
    QVERIFY(m7->palette().color(QPalette::WindowText) != plain);
    QCOMPARE(m7->toolTip(), QStringLiteral("The rig holds \"\""));
    QCOMPARE(r.rows.field(7)->accessibleDescription(), QStringLiteral("2 characters; 1.8 seconds to send; differs from the rig: it holds \"\""));
    QCOMPARE(trigger->toolTip(), QStringLiteral("The rig holds M3"));
    QCOMPARE(trigger->accessibleDescription(), QStringLiteral("differs from the rig: it holds M3"));
    // The group's own buttons keep their font.
    QVERIFY(trigger->font().bold());
    const QList<QWidget *> buttons = trigger->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(!buttons.isEmpty());
    for (QWidget *child : buttons)
        QVERIFY2(!child->font().bold(), qPrintable(child->objectName()));
    QVERIFY(!marked(speed));
    QCOMPARE(r.marks.differingItems(m, held), (QStringList{QStringLiteral("M7"), QStringLiteral("count up trigger mem")}));

    // The rig now holds something else that still differs: the tooltips say the new value.
    held.memories[7] = QStringLiteral("TEST");
    held.settings[civ::SettingKind::CountUpTrigger] = 8;
    r.marks.update(true, m, held);
    QCOMPARE(m7->toolTip(), QStringLiteral("The rig holds \"TEST\""));
    QCOMPARE(trigger->toolTip(), QStringLiteral("The rig holds M8"));

    // No complete read: nothing is marked, and the captions look as before.
    r.marks.update(false, m, held);
    QVERIFY(!marked(m7) && !m7->font().bold() && m7->toolTip().isEmpty());
    QCOMPARE(m7->palette().color(QPalette::WindowText), plain);
    QVERIFY(!marked(trigger) && trigger->accessibleDescription().isEmpty());
    QCOMPARE(r.rows.field(7)->accessibleDescription(), QStringLiteral("2 characters; 1.8 seconds to send"));
}

// A setting the read did not find, and a row the model does not have, are
// never marked or named, whatever the window shows there; texts that store
// the same (blanks at the ends, lower case) do not differ.
void TestWindowParts::onlyWhatTheReadFoundIsCompared()
{
    const RigModel &m = model("IC-756Pro2");
    Rows r(m);
    KeyerContents held;
    held.memories = {{1, QStringLiteral("CQ")}, {2, QString()}, {3, QString()}, {4, QString()}};
    held.settings = {{civ::SettingKind::KeySpeed, 40}};
    r.keySpeed()->setValue(40);
    r.settings->setValue(civ::SettingKind::PresentNumber, 77);
    r.rows.field(1)->setEditText(QStringLiteral(" cq "));
    r.rows.field(5)->setEditText(QStringLiteral("hidden row"));
    r.marks.update(true, m, held);
    QVERIFY(r.marks.differingItems(m, held).isEmpty());
    for (int n = 1; n <= MemoryRows::MaxMemories; ++n)
        QVERIFY2(!marked(r.rows.caption(n)), qPrintable(QString::number(n)));
    QVERIFY(!marked(r.settings->group(civ::SettingKind::PresentNumber)));

    r.keySpeed()->setValue(41);
    r.marks.update(true, m, held);
    QCOMPARE(r.marks.differingItems(m, held), QStringList{QStringLiteral("key speed")});
    QCOMPARE(r.settings->group(civ::SettingKind::KeySpeed)->toolTip(), QStringLiteral("The rig holds 40"));

    // Without setting controls nothing is compared at all.
    r.marks.setSettingControls(nullptr);
    QVERIFY(r.marks.differingItems(m, held).isEmpty());
}

// "What differs from the rig..." lists each shown mark by its caption, the
// mnemonic and colon gone; a caption not shown is left out.
void TestWindowParts::markedLinesNameTheShownMarks()
{
    const RigModel &m = model("IC-756Pro2");
    Rows r(m);
    r.parent.show();
    KeyerContents held;
    held.memories = {{1, QStringLiteral("CQ")}, {2, QStringLiteral("TU")}, {3, QString()}, {4, QString()}};
    held.settings = {{civ::SettingKind::KeySpeed, 40}};
    r.keySpeed()->setValue(45);
    r.rows.field(1)->setEditText(QStringLiteral("CQ CQ"));
    r.rows.field(2)->setEditText(QStringLiteral("TU 73"));
    r.marks.update(true, m, held);
    QCOMPARE(r.marks.markedLines(), (QStringList{QStringLiteral("M1: The rig holds \"CQ\""),
                                                  QStringLiteral("M2: The rig holds \"TU\""),
                                                  QStringLiteral("Key Speed: The rig holds 40")}));
    r.rows.caption(2)->hide();
    QCOMPARE(r.marks.markedLines().size(), 2);
    QVERIFY(!r.marks.markedLines().join(QLatin1Char('\n')).contains(QStringLiteral("M2")));
}

void TestWindowParts::storeAllAndExitEndsOnlyAfterAGoodStore_data()
{
    QTest::addColumn<bool>("read");     // a read reached "Ready" first
    QTest::addColumn<bool>("refused");  // the rig answers NG to M2
    QTest::addColumn<bool>("closing");  // the window closes while the store runs
    QTest::addColumn<bool>("exits");
    QTest::newRow("no read: exit at once") << false << false << false << true;
    QTest::newRow("stored well") << true << false << false << true;
    QTest::newRow("M2 refused: stays open") << true << true << false << false;
    QTest::newRow("closing already") << true << false << true << false;
}

// Store all and exit writes only after a complete read, and asks for the
// exit only once the store ended with every item taken; a close that came
// meanwhile is not asked for again. What failed stays named.
void TestWindowParts::storeAllAndExitEndsOnlyAfterAGoodStore()
{
    QFETCH(bool, read);
    QFETCH(bool, refused);
    QFETCH(bool, closing);
    QFETCH(bool, exits);
    Stores s(model("IC-756Pro2"));
    if (read)
        QVERIFY(s.read());
    if (refused)
        s.rig.ng = {QByteArray::fromHex("1A0202")};
    s.r.rows.field(2)->setEditText(QStringLiteral("TU 73"));
    QSignalSpy finished(&s.session, &RigSession::storeFinished);
    s.store.storeAllAndExit();
    if (closing)
        s.store.setClosing();
    if (read) {
        QCOMPARE(s.exits, 0);  // not before the store has ended
        QVERIFY(finished.wait(10000));
    }
    QCOMPARE(s.exits, exits ? 1 : 0);
    QCOMPARE(s.rig.written.isEmpty(), !read);  // M1 goes out before the refused M2
    if (refused)
        QVERIFY2(s.results.last().contains(QStringLiteral("M2")), qPrintable(s.results.join(QLatin1Char('|'))));
    else if (read)
        QCOMPARE(s.results.last(), store::successText(s.session.storedItems()));
}

// The rig counts the contest number up as it sends it: a store of all
// writes the number only when the operator set another since the read.
void TestWindowParts::storeAllLeavesTheRunningCountAlone()
{
    Stores s(model("IC-756Pro2"));
    QVERIFY(s.read());
    QSignalSpy finished(&s.session, &RigSession::storeFinished);
    QVERIFY(s.store.storeAll());
    QVERIFY(finished.wait(10000));
    QCOMPARE(s.writesOf(civ::SettingKind::PresentNumber), 0);
    QCOMPARE(s.writesOf(civ::SettingKind::KeySpeed), 1);

    s.r.settings->setValue(civ::SettingKind::PresentNumber, 100);
    QVERIFY(s.store.storeAll());
    QVERIFY(finished.wait(10000));
    QCOMPARE(s.writesOf(civ::SettingKind::PresentNumber), 1);
}

// The question before what differs is dropped names the items, with
// Cancel as the default; nothing differing, no read or a running store asks
// nothing.
void TestWindowParts::discardAsksOnlyWhatDiffers()
{
    Stores s(model("IC-756Pro2"));
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    struct RealBoxesAfter {
        ~RealBoxesAfter() { messages::setHandler({}); }
    } realBoxesAfter;
    messages::setHandler([&](QMessageBox::Icon, const QString &, const QString &text, QMessageBox::StandardButtons,
                             QMessageBox::StandardButton defaultButton) {
        // Enter keeps the operator's texts.
        asked << (defaultButton == QMessageBox::Cancel ? text : QStringLiteral("the default is not Cancel"));
        return answer;
    });
    s.r.rows.field(1)->setEditText(QStringLiteral("typed before the read"));
    QVERIFY(s.store.closeConfirmed());  // no read: nothing to compare with
    QVERIFY(s.read());
    QVERIFY(s.store.discardConfirmed(QStringLiteral("Read again?")));
    QVERIFY(asked.isEmpty());

    s.r.rows.field(2)->setEditText(QStringLiteral("TU 73"));
    s.r.keySpeed()->setValue(s.r.keySpeed()->value() + 1);
    QVERIFY(!s.store.discardConfirmed(QStringLiteral("Read again?")));
    QCOMPARE(asked, QStringList{QStringLiteral("M2 and key speed differ from what the rig holds and are not "
                                               "stored.\n\nRead again?")});
    answer = QMessageBox::Discard;
    QVERIFY(s.store.closeConfirmed());
    QCOMPARE(asked.size(), 2);
    // A close during a store ends the store and does not ask.
    QVERIFY(s.store.storeAll());
    QVERIFY(s.store.closeConfirmed());
    QCOMPARE(asked.size(), 2);
}

// The real box, as the operator meets it: the buttons carry the captions
// given, Escape answers Cancel and Enter the default.
void TestWindowParts::realBoxNamesItsButtons()
{
    const struct {
        Qt::Key key;
        QMessageBox::StandardButton answer;
    } presses[] = {{Qt::Key_Escape, QMessageBox::Cancel}, {Qt::Key_Return, QMessageBox::No}};
    for (const auto &press : presses) {
        QStringList captions;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isActiveWindow())
                return;
            answer.stop();
            for (QAbstractButton *b : box->buttons())
                captions << b->text();
            QTest::keyClick(QApplication::focusWidget(), press.key);
        });
        answer.start(10);
        const QMessageBox::StandardButton got =
            messages::show(nullptr, QMessageBox::Question, QStringLiteral("Tolvane"), QStringLiteral("Store?"),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No,
                           {{QMessageBox::Yes, QStringLiteral("&Store")}, {QMessageBox::No, QStringLiteral("Select and &cut")}});
        QCOMPARE(got, press.answer);
        QCOMPARE(captions.size(), 3);
        QVERIFY2(captions.contains(QStringLiteral("&Store")) && captions.contains(QStringLiteral("Select and &cut")),
                 qPrintable(captions.join(", ")));
    }
}

namespace {
class Listed : public SerialDeviceLister {
public:
    QList<SerialDevice> list;
    QList<SerialDevice> devices() const override { return list; }
};
}  // namespace

// Each COM item names the device its port opens, with the system's
// description of it, found through a link too; a port pointed at a device
// that is not there still names it. The operator's choices ask for the port
// anew; values set from the settings do not.
void TestWindowParts::comItemsNameTheirDevices()
{
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("ttyUSB7"));
    const QString link = dir.filePath(QStringLiteral("usb-adapter-if00"));
    const QString gone = dir.filePath(QStringLiteral("ttyUSB9"));
    QFile node(device);
    QVERIFY(node.open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(device, link));
    Listed listed;
    listed.list = {{device, QString(), QStringLiteral("R&S adapter"), QString(), QString()}};
    struct Restore {
        ~Restore()
        {
            DeviceChoice::setDeviceLister(nullptr);
            qunsetenv("TOLVANE_COM3");
            qunsetenv("TOLVANE_COM4");
        }
    } restore;
    DeviceChoice::setDeviceLister(&listed);
    qputenv("TOLVANE_COM3", link.toLocal8Bit());
    qputenv("TOLVANE_COM4", gone.toLocal8Bit());

    QWidget window;
    DeviceChoice choice(&window);
    const QStringList captions = choice.portCaptions();
    QCOMPARE(captions.size(), ComPortCount);
    QCOMPARE(captions.at(2), QStringLiteral("COM &3  ") + link + QStringLiteral(" R&&S adapter"));
    QCOMPARE(captions.at(3), QStringLiteral("COM &4  ") + gone);

    QSignalSpy chosen(&choice, &DeviceChoice::chosen);
    choice.setPort(QStringLiteral("COM2"), 2);
    choice.setBaudRate(9600);
    QCOMPARE(chosen.size(), 0);
    QCOMPARE(choice.labelText(), QStringLiteral("COM2: 9600"));
    choice.choosePort(3);
    choice.chooseBaudRate(19200);
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(choice.labelText(), QStringLiteral("COM3: 19200"));
    QCOMPARE(choice.portNumber(), 3);
}

QTEST_MAIN(TestWindowParts)
#include "test_windowparts.moc"
