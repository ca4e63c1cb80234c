// The read cycle and the store operations, end to end: the main window
// (offscreen) through the serial port on a pseudo-terminal, against the
// rig simulator.
#include "modeltable.h"
#include "rigfixture.h"
#include "storetexts.h"
#include "riglink.h"
#include "rigmodels.h"
#include "settingsstore.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace rigfixture;
using namespace windowtest;
using namespace storetexts;

namespace {
std::string Padded(const std::string &Text, int Length)
{
    std::string t = Text;
    t.resize(Length, ' ');
    return t;
}

QString Trimmed(const std::string &Text)
{
    return QString::fromStdString(Text).trimmed();
}

// The texts the window put into a status panel, in order.
QStringList PanelTexts(const QSignalSpy &Status, int Panel)
{
    QStringList texts;
    for (const QList<QVariant> &call : Status)
        if (call.at(0).toInt() == Panel)
            texts << call.at(1).toString();
    return texts;
}

// The link the window's session reads from: its bytesReceived tells when a
// reply has reached the session (the session's own slot runs first).
RigLink *LinkOf(const MainWindow &Window)
{
    auto *link = Window.findChild<RigLink *>();
    if (!link)
        qFatal("the window has no RigLink");
    return link;
}
}  // namespace

class TestRigControl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fullRead_data();
    void fullRead();
    void noRig();
    void lostReplyIsAskedAgain();
    void otherModelOnly();
    void twoDevices();
    void valueOutOfRangeIsAskedAgain_data();
    void valueOutOfRangeIsAskedAgain();
    void memoryLongerThanField();
    void freshReadDuringRead();
    void replyAfterInvalidAddress();

    void storeMemoryTrimmedUpperPadded();
    void storeAll_data();
    void storeAll();
    void keySpeedTypedInWpm();
    void readBackOption();
    void storeRefusesWhatTheModelCannotSend();
    void ngThenOk();
    void storeAllNgForM2Only();
    void silentRigBoundedWait();
    void storeDuringStoreDoesNothing();
    void storeStaysWithItsRig();
    void storeExitAfterRigNotResponding();
    void storeExitAfterReadWritesAll();

private:
    // Starts the simulator with Options and a window on it (first
    // activation, then Model from the rig menu); false when the line or the
    // port could not be opened.
    bool WindowOn(rigsim::Options Options, const QString &Model);
    // Starts a rig, a window on it, and runs a full read to "Ready".
    void ReadyOn(const std::string &Model);
    // Runs Click and waits until the store it started has ended; false
    // when none ended, or it did not complete.
    bool Stored(const std::function<void()> &Click);
    QTemporaryDir settingsDir_;
    std::unique_ptr<rigsim::RigSim> sim_;
    MainWindow *window_ = nullptr;
    MessageRecorder *boxes_ = nullptr;
};

void TestRigControl::initTestCase()
{
    QVERIFY(settingsDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
}

void TestRigControl::init()
{
    ClearSettings();
    boxes_ = new MessageRecorder;
}

void TestRigControl::cleanup()
{
    delete window_;
    window_ = nullptr;
    sim_.reset();
    delete boxes_;
    boxes_ = nullptr;
}

bool TestRigControl::WindowOn(rigsim::Options Options, const QString &Model)
{
    sim_ = StartRig(std::move(Options));
    if (!sim_)
        return false;
    window_ = new MainWindow;
    Activate(*window_, Model);
    return window_->port()->isActive();
}

void TestRigControl::ReadyOn(const std::string &Model)
{
    rigsim::Options o;
    o.devices = {Rig(Model)};
    rigfixture::ReadyOn(sim_, window_, std::move(o), QString::fromStdString(Model));
}

bool TestRigControl::Stored(const std::function<void()> &Click)
{
    QSignalSpy finished(window_->session(), &RigSession::storeFinished);
    Click();
    if (finished.isEmpty() && !finished.wait(10000))
        return false;
    return finished.size() == 1 && finished.at(0).at(0).toBool();
}

// Every model the Rig menu offers, from the published facts of the tests'
// model table (docs/models.md): its memories, whether it has the key speed,
// its contest-number items (style, trigger, present number; style, a
// count-up switch per memory and present number on a rig without a single
// trigger; none for a rig without them), whether the trigger names M1 by 01
// rather than 00, the caption of number style 3, and whether lower case is
// kept.
static void ModelColumns()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("memories");
    QTest::addColumn<bool>("keySpeed");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("triggerFromOne");
    QTest::addColumn<QString>("style3");
    QTest::addColumn<bool>("lowerCase");
    QStringList typed;
    for (const modeltable::PublishedModel &m : modeltable::publishedModels()) {
        bool keySpeed = false;
        QStringList items;
        bool fromOne = false;
        QString style3;
        // Each setting as "key 1A 05 item... coding range (captions)".
        for (const QString &setting : m.settings) {
            const QStringList words = setting.split(QLatin1Char(' '));
            if (words.first() == QLatin1String("speed")) {
                keySpeed = true;
                continue;
            }
            qsizetype coding = 3;
            while (words.at(coding).size() == 2)
                ++coding;
            const QString item = words.mid(3, coding - 3).join(QLatin1Char(' '));
            if (words.at(coding) == QLatin1String("SwitchPerMemory")) {
                // One item per memory, counted up in decimal digits: 02 09 = M1 .. 02 16 = M8.
                const int first = QString(item).remove(QLatin1Char(' ')).toInt();
                for (int n = 0; n < m.memories; ++n) {
                    const QString code = QStringLiteral("%1").arg(first + n, 4, 10, QLatin1Char('0'));
                    items << code.left(2) + QLatin1Char(' ') + code.mid(2);
                }
            } else {
                items << item;
            }
            fromOne = fromOne || words.at(coding) == QLatin1String("MemoryFrom1");
            if (words.first() == QLatin1String("style"))
                style3 = setting.section(QLatin1Char('('), 1).chopped(1).split(QStringLiteral(", ")).value(3);
        }
        typed << m.name;
        QTest::newRow(qPrintable(m.name)) << m.name << m.memories << keySpeed << items << fromOne << style3
                                          << m.keepsLowerCase;
    }
    // A model the menu offers that is not typed in the published table fails its row.
    for (const RigModel &m : civ::rigModels())
        if (!typed.contains(m.nameText()))
            QTest::newRow(m.name) << m.nameText() << 0 << false << QStringList() << false << QString() << false;
}

void TestRigControl::fullRead_data()
{
    ModelColumns();
}

void TestRigControl::fullRead()
{
    QFETCH(QString, model);
    QFETCH(int, memories);
    QFETCH(bool, keySpeed);
    QFETCH(QStringList, items);
    QFETCH(QString, style3);
    QVERIFY2(memories > 0, "the model is not in the published model table");
    rigsim::Options o;
    o.devices = {Rig(model.toStdString())};
    QVERIFY(WindowOn(o, model));
    MainWindow &w = *window_;
    w.show();
    // The port is open: the read is said to start before its first step.
    QCOMPARE(w.statusText(0), QStringLiteral("Connecting..."));
    QSignalSpy status(&w, &MainWindow::statusChanged);
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));

    QList<QByteArray> expected = {"19 00"};
    QStringList texts;
    for (int n = 1; n <= memories; ++n) {
        expected << "1a 02 0" + QByteArray::number(n);
        texts << QStringLiteral("Reading M%1 ...").arg(n);
    }
    if (keySpeed) {
        expected << "14 0c";
        texts << "Reading Key Speed...";
    }
    const bool hasTrigger = items.size() == 3;
    const int switches = items.size() > 3 ? int(items.size()) - 2 : 0;  // one per memory, between the two
    if (!items.isEmpty()) {
        for (const QString &item : items)
            expected << ("1a 05 " + item.toLatin1());
        texts << "Reading Short number style...";
        if (hasTrigger)
            texts << "Reading Short number style...";
        for (int n = 1; n <= switches; ++n)
            texts << QStringLiteral("Reading the count-up switch of M%1 ...").arg(n);
        texts << "Reading current serial number...";
    }
    texts << "Ready";
    QCOMPARE(Bodies(*sim_), expected);
    QCOMPARE(PanelTexts(status, 0), texts);

    const QStringList shown = {"CQ TEST DE K1ABC", "TU 5NN", "", "QRZ?", "", "", "", "", ""};
    for (int n = 1; n <= 8; ++n) {
        QCOMPARE(memoryField(w, n)->isVisible(), n <= memories);
        QCOMPARE(memoryField(w, n)->currentText(), n <= memories ? shown.at(n - 1) : QString());
    }
    QCOMPARE(lengthLabel(w, 1)->text(), QStringLiteral("16"));
    QCOMPARE(lengthLabel(w, 3)->text(), QStringLiteral("0"));
    QCOMPARE(lengthLabel(w, 4)->text(), QStringLiteral("4"));
    // A setting the model lacks has no control at all.
    QCOMPARE(settingGroup(w, civ::SettingKind::KeySpeed) != nullptr, keySpeed);
    for (civ::SettingKind kind : {civ::SettingKind::NumberStyle, civ::SettingKind::PresentNumber})
        QVERIFY2((settingGroup(w, kind) != nullptr) == !items.isEmpty(), qPrintable(settingName(kind)));
    QCOMPARE(settingGroup(w, civ::SettingKind::CountUpTrigger) != nullptr, hasTrigger);
    QCOMPARE(settingGroup(w, civ::SettingKind::CountUp) != nullptr, switches > 0);
    if (keySpeed) {
        QVERIFY(keySpeedGroup(w)->isVisible());
        QCOMPARE(keySpeedSpin(w)->value(), 28);
    }
    if (!items.isEmpty()) {
        QVERIFY(serialNumberGroup(w)->isVisible());
        QCOMPARE(numberStyleGroup(w)->currentIndex(), 3);
        QCOMPARE(numberStyleGroup(w)->button(3)->text().trimmed(), style3);
        if (hasTrigger) {
            QCOMPARE(triggerGroup(w)->count(), memories);  // one choice per memory
            QCOMPARE(triggerGroup(w)->currentIndex(), 2);  // M3
        }
        QCOMPARE(serialNumberSpin(w)->value(), 1234);
    }
    QCOMPARE(memoryField(w, 1)->count(), 3);  // the history: three texts, the empty one left out
    QVERIFY(memoryField(w, 1)->isEnabled() && storeButton(w, 1)->isEnabled() && storeAllButton(w)->isEnabled());
    QCOMPARE(storeExitButton(w)->text(), QStringLiteral("Store all && E&xit"));
    QCOMPARE(linkLamp(w)->color(), RoundLed::Lime);
    QVERIFY(w.session()->dataRead());
    QVERIFY(w.session()->storesAllowed());
    QCOMPARE(w.session()->readState(), RigSession::ReadState::Idle);
}

void TestRigControl::noRig()
{
    rigsim::Options o;
    o.faults.silentAfterFrames = 0;  // a line on which nothing answers
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro")));
    MainWindow &w = *window_;
    w.session()->step();
    QCOMPARE(w.statusText(0), QStringLiteral("Connecting..."));
    for (int step = 1; step <= 3; ++step) {
        w.session()->step();
        QCOMPARE(w.session()->readState(), RigSession::ReadState::Reading);
        QCOMPARE(awaited(*w.session()), QStringLiteral("ID"));
    }
    QVERIFY(boxes_->texts.isEmpty());
    w.session()->step();  // the 4th step after the ID query gives up
    QCOMPARE(boxes_->texts, QStringList{"Rig is not responding."});
    QCOMPARE(boxes_->titles, QStringList{"Error"});
    QCOMPARE(boxes_->buttons.value(0), QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(w.statusText(0), QStringLiteral("Rig not responding"));
    QCOMPARE(w.session()->readState(), RigSession::ReadState::Idle);
    QCOMPARE(linkLamp(w)->color(), RoundLed::Red);
    QVERIFY(!memoryField(w, 1)->isEnabled());
    QVERIFY(!w.session()->dataRead());
    w.session()->step();  // nothing retries by itself
    QCOMPARE(boxes_->texts.size(), 1);
    // The first tick after the query left it time for its answer; each
    // later one sent it again.
    QVERIFY(sim_->waitForFrames(3, 5000));
    QCOMPARE(Bodies(*sim_), QList<QByteArray>(3, "19 00"));
}

// A request whose answer is lost is sent again once a whole tick has passed
// without it, and the answer to the repeat moves the read on.
void TestRigControl::lostReplyIsAskedAgain()
{
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro")};
    o.faults.silentCommands = {{0x1A, 0x02, 0x02}};
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro")));
    MainWindow &w = *window_;
    w.session()->step();
    QTRY_COMPARE(awaited(*w.session()), QStringLiteral("M2"));
    // The first tick leaves the request its time, the next asks again.
    w.session()->step();
    w.session()->step();
    QVERIFY(sim_->waitForFrames(4, 5000));  // ID, M1, M2 and M2 again, unanswered
    QCOMPARE(awaited(*w.session()), QStringLiteral("M2"));
    QCOMPARE(memoryField(w, 2)->currentText(), QString());

    sim_->setFaults(rigsim::Faults{});
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(memoryField(w, 2)->currentText(), QStringLiteral("TU 5NN"));
    QCOMPARE(Bodies(*sim_), (QList<QByteArray>{"19 00", "1a 02 01", "1a 02 02", "1a 02 02", "1a 02 02", "1a 02 03",
                                               "1a 02 04", "14 0c"}));
    QVERIFY(boxes_->texts.isEmpty());
}

void TestRigControl::otherModelOnly()
{
    rigsim::Options o;
    o.devices = {Rig("IC-746")};
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro")));
    MainWindow &w = *window_;
    w.session()->step();
    QTRY_COMPARE(w.session()->idList(), QStringLiteral("56 "));
    // Only the awaited reply moves the read: the other rig's ID neither
    // answers the query nor uses up a retry. The three retry ticks pass,
    // the later two asking again, and the fourth tick gives up.
    for (int step = 0; step < 3; ++step) {
        w.session()->step();
        QCOMPARE(awaited(*w.session()), QStringLiteral("ID"));
    }
    QVERIFY(boxes_->texts.isEmpty());
    w.session()->step();
    QCOMPARE(boxes_->texts, QStringList{"Rig is not responding."});
    QVERIFY(sim_->waitForFrames(3, 5000));
    QCOMPARE(Bodies(*sim_), QList<QByteArray>(3, "19 00"));
    QCOMPARE(w.session()->idList(), QStringLiteral("56 "));  // each ID once, however often it answered
}

void TestRigControl::twoDevices()
{
    for (bool modelFirst : {true, false}) {
        rigsim::Options o;
        o.devices = {Rig("IC-746"), Rig("IC-756Pro2")};
        if (modelFirst)
            std::swap(o.devices[0], o.devices[1]);
        QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro2")));
        window_->session()->step();
        QTRY_COMPARE(window_->statusText(0), QStringLiteral("Ready"));
        const QString ids = window_->session()->idList();
        QVERIFY2(ids.contains("64 ") && ids.contains("56 "), qPrintable(ids));
        QCOMPARE(memoryField(*window_, 1)->currentText(), QStringLiteral("CQ TEST DE K1ABC"));
        QCOMPARE(serialNumberSpin(*window_)->value(), 1234);
        delete window_;
        window_ = nullptr;
        sim_.reset();
    }
}

// A setting's reply whose value lies outside the setting's range is taken
// for damage on the line: the read waits for it and asks again (before, the
// window showed the value brought into range and the read went on). Once
// the rig answers with a value in range, at the range's edge here, the read
// shows it and ends Ready.
void TestRigControl::valueOutOfRangeIsAskedAgain_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("bad");   // as the simulator holds it: the trigger counts M1 as 0
    QTest::addColumn<int>("good");
    QTest::newRow("key speed above 255") << "speed" << 300 << 255;
    QTest::newRow("style above 4") << "style" << 7 << 4;
    QTest::newRow("trigger beyond M4") << "trigger" << 9 << 3;
    QTest::newRow("serial number 0") << "serial" << 0 << 1;
}

void TestRigControl::valueOutOfRangeIsAskedAgain()
{
    QFETCH(QString, setting);
    QFETCH(int, bad);
    QFETCH(int, good);
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro2")};
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro2")));
    const auto rigHolds = [&](int value) {
        rigsim::DeviceState rig = sim_->device();
        int &field = setting == QLatin1String("speed")   ? rig.keySpeed
                     : setting == QLatin1String("style") ? rig.numberStyle
                     : setting == QLatin1String("trigger") ? rig.trigger
                                                           : rig.serialNumber;
        field = value;
        sim_->setDevice(0, rig);
    };
    rigHolds(bad);
    MainWindow &w = *window_;
    QSignalSpy bytes(LinkOf(w), &RigLink::bytesReceived);
    QSignalSpy settingsRead(w.session(), &RigSession::settingRead);
    w.session()->step();
    QTRY_COMPARE(awaited(*w.session()), setting);
    // The rig's reply (to E0 from 64) reaches the session and moves nothing.
    const QByteArray request = w.session()->pendingRequest()->body;
    const QByteArray reply = QByteArray::fromHex("FEFEE064") + request;
    QTRY_VERIFY([&] {
        QByteArray got;
        for (const QList<QVariant> &call : bytes)
            got += call.at(0).toByteArray();
        return got.contains(reply);
    }());
    QCOMPARE(awaited(*w.session()), setting);
    const int before = int(settingsRead.count());
    QVERIFY(!w.session()->readContents().setting(w.session()->pendingRequest()->setting->kind));

    // The first tick leaves the request its time, the next asks again.
    rigHolds(good);
    w.session()->step();
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(Bodies(*sim_).count(request.toHex(' ')), 2);
    QVERIFY(int(settingsRead.count()) > before);
    if (setting == QLatin1String("speed"))
        QCOMPARE(keySpeedSpin(w)->value(), good);
    else if (setting == QLatin1String("style"))
        QCOMPARE(numberStyleGroup(w)->currentIndex(), good);
    else if (setting == QLatin1String("trigger"))
        QCOMPARE(triggerGroup(w)->currentIndex(), good);
    else
        QCOMPARE(serialNumberSpin(w)->value(), good);
    QVERIFY(memoryField(w, 1)->isEnabled());
    QVERIFY(boxes_->texts.isEmpty());
}

// A memory longer than the model's (an IC-756Pro's 55 characters read with
// the IC-746 chosen, whose memories hold 50): the field, its counter and
// the history all hold what the field can show.
void TestRigControl::memoryLongerThanField()
{
    rigsim::DeviceOptions longer = Rig("IC-756Pro");
    longer.memories[0] = std::string(55, 'K');
    rigsim::Options o;
    o.devices = {Rig("IC-746"), longer};  // both answer the ID query
    QVERIFY(WindowOn(o, QStringLiteral("IC-746")));
    MainWindow &w = *window_;
    addressEdit(w)->setAddressText(QStringLiteral("5C"));  // read the IC-756Pro
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QVERIFY(Bodies(*sim_).contains("1a 02 01"));
    QCOMPARE(sim_->receivedFrames().at(1).to, std::uint8_t(0x5C));
    QComboBox *field = memoryField(w, 1);
    QCOMPARE(field->currentText(), QString(50, QLatin1Char('K')));
    QCOMPARE(lengthLabel(w, 1)->text(), QStringLiteral("50"));
    QVERIFY(field->findText(QString(50, QLatin1Char('K'))) >= 0);
    QCOMPARE(field->findText(QString(55, QLatin1Char('K'))), -1);
}

// A new address during a read starts it afresh: the late reply to the old
// request comes from the old address and moves nothing; the next step asks
// for the IDs again.
void TestRigControl::freshReadDuringRead()
{
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro")};
    o.faults.replyDelayMs = 300;
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro")));
    MainWindow &w = *window_;
    QSignalSpy bytes(LinkOf(w), &RigLink::bytesReceived);
    QSignalSpy memories(w.session(), &RigSession::memoryRead);
    QSignalSpy status(&w, &MainWindow::statusChanged);
    // A new address as soon as M2 has been asked for (once the step that
    // asked has returned): read afresh.
    bool changed = false;
    QObject watch;  // ends the connection with the test
    connect(
        &w, &MainWindow::statusChanged, &watch,
        [&](int panel, const QString &text) {
            if (panel == 0 && text == QLatin1String("Reading M2 ...") && !changed) {
                changed = true;
                bytes.clear();
                memories.clear();
                status.clear();
                addressEdit(w)->setAddressText(QStringLiteral("5D"));
            }
        },
        Qt::QueuedConnection);
    w.session()->step();
    QTRY_VERIFY(changed);
    QCOMPARE(w.session()->readState(), RigSession::ReadState::Connect);

    // The reply to M2 comes from 5C, no longer the rig's address: it reaches
    // the session and moves nothing.
    const QByteArray lateReply = QByteArray::fromHex("FEFEE05C1A0202") + QByteArray("TU 5NN");
    const auto replyArrived = [&] {
        QByteArray got;
        for (const QList<QVariant> &call : bytes)
            got += call.at(0).toByteArray();
        return got.contains(lateReply);
    };
    QTRY_VERIFY(replyArrived());
    QCOMPARE(w.session()->readState(), RigSession::ReadState::Connect);
    QCOMPARE(memories.count(), 0);
    QCOMPARE(memoryField(w, 2)->currentText(), QString());
    QCOMPARE(PanelTexts(status, 0), QStringList{});

    w.session()->step();
    QCOMPARE(w.statusText(0), QStringLiteral("Connecting..."));
    QTRY_COMPARE(Bodies(*sim_).count("19 00"), 2);
    // The rig at 5C still answers the ID query, so the read goes on to ask
    // the new address, where nothing answers.
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Reading M1 ..."));
    QCOMPARE(w.session()->idList(), QStringLiteral("5C "));
    QTRY_COMPARE(sim_->receivedFrames().back().to, std::uint8_t(0x5D));
}

// An ID reply that arrives after the address became invalid moves nothing:
// the edit asked for a fresh read, so the reply is no longer awaited and
// runs no step. The next step stops the read with the report before
// anything is sent; reception goes on meanwhile, so a valid address reads
// to "Ready".
void TestRigControl::replyAfterInvalidAddress()
{
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro")};
    o.faults.replyDelayMs = 200;
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro")));
    MainWindow &w = *window_;
    QSignalSpy bytes(LinkOf(w), &RigLink::bytesReceived);
    w.session()->step();  // the ID query goes to 00
    addressEdit(w)->setAddressText(QStringLiteral("ZZ"));
    QCOMPARE(w.session()->readState(), RigSession::ReadState::Connect);
    QTRY_COMPARE(w.session()->idList(), QStringLiteral("5C "));  // the reply has been taken in
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!w.session()->receiver().hasFrameInProgress());
    QVERIFY(boxes_->texts.isEmpty());
    QCOMPARE(w.session()->readState(), RigSession::ReadState::Connect);

    w.session()->step();
    QCOMPARE(boxes_->texts.size(), 1);
    QVERIFY2(boxes_->texts.first().contains("'ZZ'"), qPrintable(boxes_->texts.first()));
    QCOMPARE(w.statusText(0), QStringLiteral("Invalid CI-V address"));
    QCOMPARE(w.session()->readState(), RigSession::ReadState::Idle);
    QCOMPARE(Bodies(*sim_), QList<QByteArray>{"19 00"});

    // An address no rig can have stops the read the same way, before
    // anything goes to it.
    for (const QString &noRig : {QStringLiteral("E0"), QStringLiteral("00"), QStringLiteral("FE")}) {
        addressEdit(w)->setAddressText(noRig);
        w.session()->step();
        QTRY_COMPARE(w.statusText(0), QStringLiteral("Invalid CI-V address"));
        QCOMPARE(Bodies(*sim_), QList<QByteArray>{"19 00"});
    }
    // Told once for the run of addresses that name no rig.
    QCOMPARE(boxes_->texts.size(), 1);

    addressEdit(w)->setAddressText(QStringLiteral("5C"));
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(memoryField(w, 4)->currentText(), QStringLiteral("QRZ?"));
    QCOMPARE(boxes_->texts.size(), 1);
}

void TestRigControl::storeMemoryTrimmedUpperPadded()
{
    ReadyOn("IC-746Pro");
    MainWindow &w = *window_;
    memoryField(w, 2)->setEditText(QStringLiteral("  cq test  "));
    QVERIFY(Stored([&] { storeButton(w, 2)->click(); }));
    QCOMPARE(sim_->device().memories[1], Padded("CQ TEST", 50));
    QCOMPARE(memoryField(w, 2)->currentText(), QStringLiteral("  cq test  "));
    QVERIFY(memoryField(w, 1)->findText(QStringLiteral("CQ TEST"), Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0);
    QCOMPARE(memoryField(w, 4)->itemText(memoryField(w, 4)->count() - 1), QStringLiteral("CQ TEST"));
    QCOMPARE(w.statusText(1), QStringLiteral("M2 stored"));

    // The menu item stores the same way.
    memoryField(w, 3)->setEditText(QStringLiteral("qrl?"));
    QVERIFY(Stored([&] { storeAction(w, 3)->trigger(); }));
    QCOMPARE(sim_->device().memories[2], Padded("QRL?", 50));
}

void TestRigControl::storeAll_data()
{
    ModelColumns();
}

// Store-all writes every memory the model has, padded to its length, then
// the settings it has, in that order; the rig then holds what the window shows.
void TestRigControl::storeAll()
{
    QFETCH(QString, model);
    QFETCH(int, memories);
    QFETCH(bool, keySpeed);
    QFETCH(QStringList, items);
    QFETCH(bool, triggerFromOne);
    QFETCH(bool, lowerCase);
    QVERIFY2(memories > 0, "the model is not in the published model table");
    ReadyOn(model.toStdString());
    MainWindow &w = *window_;
    const int length = w.session()->model().memoryLength;
    const size_t before = sim_->receivedFrames().size();
    memoryField(w, 1)->setEditText(QStringLiteral("cq cq test"));
    memoryField(w, 3)->setEditText(QStringLiteral("5nn tu"));
    memoryField(w, memories)->setEditText(QStringLiteral("tu ee"));
    if (keySpeed)
        keySpeedSpin(w)->setValue(33);
    const bool hasTrigger = items.size() == 3;
    if (!items.isEmpty()) {
        numberStyleGroup(w)->setCurrentIndex(1);
        if (hasTrigger)
            triggerGroup(w)->setCurrentIndex(2);  // M3
        serialNumberSpin(w)->setValue(42);
    }
    QSignalSpy status(&w, &MainWindow::statusChanged);
    bool editingWaited = false;
    QVERIFY(Stored([&] {
        storeAllButton(w)->click();
        editingWaited = w.session()->isStoring() && !memoryField(w, 1)->isEnabled();
    }));
    QVERIFY(editingWaited);  // while the store ran

    QList<QByteArray> settings;
    if (keySpeed)
        settings << "14 0c 00 33";
    if (!items.isEmpty()) {
        settings << "1a 05 " + items.at(0).toLatin1() + " 01";
        if (hasTrigger)
            settings << "1a 05 " + items.at(1).toLatin1() + (triggerFromOne ? " 03" : " 02");
        settings << "1a 05 " + items.last().toLatin1() + " 00 42";
    }
    QList<QByteArray> bodies = Bodies(*sim_).mid(int(before));
    // Each write is followed by the read of its item.
    QCOMPARE(bodies.size(), 2 * (memories + settings.size()));
    QList<QByteArray> writes;
    for (qsizetype i = 0; i + 1 < bodies.size(); i += 2) {
        QVERIFY2(bodies.at(i).startsWith(bodies.at(i + 1) + ' '), bodies.at(i + 1).constData());
        writes << bodies.at(i);
    }
    bodies = writes;
    QCOMPARE(bodies.size(), memories + settings.size());
    for (int n = 0; n < memories; ++n) {
        QVERIFY(bodies.at(n).startsWith(QByteArray("1a 02 0") + char('1' + n)));
        QCOMPARE(bodies.at(n).size(), (3 + length) * 3 - 1);  // sub-command, memory, text
    }
    QCOMPARE(bodies.mid(memories), settings);
    QCOMPARE(status.first().at(1).toString(), QStringLiteral("Storing data..."));
    QCOMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(w.statusText(1), QStringLiteral("Stored: M1-M%1 and %2")
                                  .arg(memories)
                                  .arg(items.isEmpty() && keySpeed ? QStringLiteral("the key speed") : QStringLiteral("the settings")));
    QVERIFY(memoryField(w, 1)->isEnabled());

    const rigsim::DeviceState rig = sim_->device();
    for (int n = 0; n < memories; ++n) {
        const QString typed = memoryField(w, n + 1)->currentText().trimmed();
        QCOMPARE(Trimmed(rig.memories[n]), lowerCase ? typed : typed.toUpper());
        QCOMPARE(int(rig.memories[n].size()), length);
    }
    if (keySpeed)
        QCOMPARE(rig.keySpeed, keySpeedSpin(w)->value());
    if (!items.isEmpty()) {
        QCOMPARE(rig.numberStyle, numberStyleGroup(w)->currentIndex());
        if (hasTrigger)
            QCOMPARE(rig.trigger, triggerGroup(w)->currentIndex());  // both count M1 as 0
        QCOMPARE(rig.serialNumber, serialNumberSpin(w)->value());
    }
}

// On a rig whose key speed has a published scale the operator types and
// steps words per minute, one per arrow key, and the rig gets the raw value
// that sends at that speed. A value the rig holds between two whole speeds
// stays as it is until the operator changes the speed.
void TestRigControl::keySpeedTypedInWpm()
{
    rigsim::Options o;
    o.devices = {Rig("IC-7300")};
    o.devices[0].keySpeed = 130;  // 27.4 WPM
    QVERIFY(WindowOn(o, QStringLiteral("IC-7300")));
    MainWindow &w = *window_;
    w.show();
    QApplication::setActiveWindow(&w);
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QSpinBox *speed = keySpeedSpin(w);
    auto *raw = named<QLabel>(w, QStringLiteral("keySpeedRaw"));
    QCOMPARE(speed->text(), QStringLiteral("27 WPM"));
    QCOMPARE(raw->text(), QStringLiteral("raw 130"));
    QCOMPARE(speed->accessibleDescription(), QStringLiteral("raw value 130"));

    // Into the field and out again: the rig's own value stays.
    speed->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(speed->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(speed->value(), 130);

    const civ::KeyerSetting &row = *w.session()->model().setting(civ::SettingKind::KeySpeed);
    const struct {
        std::function<void()> keys;
        int wpm;
    } steps[] = {
        {[] { QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("28")); }, 28},
        {[] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); }, 29},
        {[] {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
         }, 27},
        {[] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp); }, 37},  // ten steps
        // 9, then a second 9 that would make 99, beyond the scale: refused.
        {[] { QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("99")); }, 9},
        {[] { QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6")); }, 6},
        {[] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); }, 6},  // the slowest
        {[] { QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("48")); }, 48},
        {[] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); }, 48},  // the fastest
        {[] { QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("28")); }, 28},
    };
    speed->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(speed->hasFocus());
    for (const auto &step : steps) {
        // Out with Tab and back with Shift+Tab, which selects the number.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(speed->hasFocus());
        step.keys();
        QCOMPARE(speed->text(), QStringLiteral("%1 WPM").arg(step.wpm));
        QCOMPARE(speed->value(), *row.valueForWpm(step.wpm));
        QCOMPARE(raw->text(), QStringLiteral("raw %1").arg(*row.valueForWpm(step.wpm)));
    }
    QCOMPARE(row.valueForWpm(28), std::optional<int>(134));
    QVERIFY(Stored([&] { storeAllButton(w)->click(); }));
    QCOMPARE(sim_->device().keySpeed, 134);
}

// A text with a character outside the model's table is refused, naming
// the character, before anything is sent; the field keeps it.
// "Read back every store": on unless turned off, kept in the settings; a
// store reads each item back and names what the rig kept. Off, the OK is
// all there is to go by. On a rig that always reads back it is checked and
// cannot be turned off.
void TestRigControl::readBackOption()
{
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro")};
    o.devices[0].realMemoryLength = 6;
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro")));
    MainWindow &w = *window_;
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QAction *readBack = action(w, QStringLiteral("readBackAction"));
    QVERIFY(readBack && readBack->isEnabled() && readBack->isChecked());
    memoryField(w, 2)->setEditText(QStringLiteral("cq test"));
    QVERIFY(Stored([&] { storeButton(w, 2)->click(); }));
    QCOMPARE(w.statusText(1), MemoryKept(2, QStringLiteral("CQ TES")));

    readBack->trigger();
    QVERIFY(!SettingsStore::readBack() && !w.session()->readsBack());
    QVERIFY(Stored([&] { storeButton(w, 2)->click(); }));
    QCOMPARE(w.statusText(1), QStringLiteral("M2 stored"));  // the OK is all there is to go by

    modelAction(w, QStringLiteral("IC-7800"))->trigger();
    QVERIFY(readBack->isChecked() && !readBack->isEnabled());
    QVERIFY(w.session()->readsBack());
    modelAction(w, QStringLiteral("IC-756Pro"))->trigger();
    QVERIFY(!readBack->isChecked() && readBack->isEnabled());
    readBack->trigger();
    QVERIFY(SettingsStore::readBack() && w.session()->readsBack());
}

void TestRigControl::storeRefusesWhatTheModelCannotSend()
{
    ReadyOn("IC-705");
    MainWindow &w = *window_;
    const size_t before = sim_->receivedFrames().size();
    memoryField(w, 6)->setEditText(QStringLiteral("cq test - k1abc"));
    storeButton(w, 6)->click();
    QCOMPARE(w.statusText(1), store::unsendableText(6, U'-'));
    storeAllButton(w)->click();
    QCOMPARE(w.statusText(1), store::unsendableText(6, U'-'));
    QCOMPARE(sim_->receivedFrames().size(), before);
    QVERIFY(!w.session()->isStoring());
    QCOMPARE(memoryField(w, 6)->currentText(), QStringLiteral("cq test - k1abc"));

    // The same text goes to a rig whose memories take it.
    memoryField(w, 6)->setEditText(QStringLiteral("cq test / k1abc"));
    QVERIFY(Stored([&] { storeAction(w, 6)->trigger(); }));
    QCOMPARE(Trimmed(sim_->device().memories[5]), QStringLiteral("CQ TEST / K1ABC"));
}

void TestRigControl::ngThenOk()
{
    ReadyOn("IC-756Pro");
    MainWindow &w = *window_;
    rigsim::Faults faults;
    faults.ngCommands = {{0x1A, 0x02, 0x03}};
    sim_->setFaults(faults);
    QVERIFY(Stored([&] { storeButton(w, 3)->click(); }));
    QCOMPARE(w.statusText(1), MemoryFailure(3));
    QVERIFY(Stored([&] { storeButton(w, 4)->click(); }));
    QCOMPARE(w.statusText(1), QStringLiteral("M4 stored"));
}

void TestRigControl::storeAllNgForM2Only()
{
    ReadyOn("IC-756Pro2");
    MainWindow &w = *window_;
    rigsim::Faults faults;
    faults.ngCommands = {{0x1A, 0x02, 0x02}};
    sim_->setFaults(faults);
    QSignalSpy status(&w, &MainWindow::statusChanged);
    QVERIFY(Stored([&] { storeAllButton(w)->click(); }));
    QVERIFY(status.contains(QList<QVariant>{1, MemoryFailure(2)}));
    QVERIFY(status.contains(QList<QVariant>{1, QString()}));  // each memory's write starts clean
    // The store's end names the write that failed again (before it stayed
    // cleared by the write of M3).
    QCOMPARE(PanelTexts(status, 1).last(), MemoryFailure(2));
    QCOMPARE(w.statusText(0), QStringLiteral("Ready"));
    // The last write is the trigger (then its read-back): the serial number
    // nobody changed is not written.
    QCOMPARE(Bodies(*sim_).mid(Bodies(*sim_).size() - 2), (QList<QByteArray>{"1a 05 48 02", "1a 05 48"}));
}

void TestRigControl::silentRigBoundedWait()
{
    ReadyOn("IC-756Pro2");
    MainWindow &w = *window_;
    w.session()->setStoreTimeoutMs(150);
    rigsim::Faults faults;
    faults.silentAfterFrames = 0;
    sim_->setFaults(faults);
    QVERIFY(Stored([&] { storeButton(w, 1)->click(); }));
    QCOMPARE(w.statusText(1), MemoryFailure(1, WriteResult::NoAnswer));
    QVERIFY(!w.session()->isStoring());

    // Store-all goes on through every write and still ends with "Ready";
    // each write reports as it ends, and the store's end names them all.
    QSignalSpy status(&w, &MainWindow::statusChanged);
    QVERIFY(Stored([&] { storeAllButton(w)->click(); }));
    const QStringList each = Failures({Item::forMemory(1), Item::forMemory(2), Item::forMemory(3), Item::forMemory(4),
                                       Item::forSetting(SettingKind::KeySpeed), Item::forSetting(SettingKind::NumberStyle),
                                       Item::forSetting(SettingKind::CountUpTrigger)},
                                      WriteResult::NoAnswer);
    QStringList reported = PanelTexts(status, 1);
    reported.removeAll(QString());
    QCOMPARE(reported, each + QStringList{each.join(QStringLiteral("; "))});
    QCOMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(w.statusText(1), each.join(QStringLiteral("; ")));
    QVERIFY(memoryField(w, 1)->isEnabled());
}

// While a store waits for its answer, every other store does nothing but
// say why: no frame goes out, and store-and-exit neither stores nor closes.
void TestRigControl::storeDuringStoreDoesNothing()
{
    ReadyOn("IC-756Pro");
    MainWindow &w = *window_;
    w.show();
    rigsim::Faults faults;
    faults.replyDelayMs = 150;
    sim_->setFaults(faults);
    const size_t before = sim_->receivedFrames().size();
    bool waiting = false;
    QSignalSpy refused(w.session(), &RigSession::storeRefused);
    QVERIFY(Stored([&] {
        storeButton(w, 1)->click();
        waiting = w.session()->isStoring();
        storeButton(w, 2)->click();
        storeAction(w, 2)->trigger();
        storeAllButton(w)->click();
        storeExitButton(w)->click();
        action(w, QStringLiteral("storeExitAction"))->trigger();
    }));
    QVERIFY(waiting);
    // Each refused click said why while the store ran; the store went well,
    // and once it is over nothing stays in panel 1 as if it had not.
    QVERIFY(!refused.isEmpty());
    for (const QList<QVariant> &call : refused)
        QCOMPARE(call.at(0).value<store::Refusal>(), store::Refusal::StoreRunning);
    QCOMPARE(w.statusText(1), QStringLiteral("M1 stored"));
    QVERIFY(w.port()->isActive());
    QVERIFY(w.isVisible());

    // One more store after it: the rig has everything sent before its
    // answer, and that is the first store's write and its read-back.
    QVERIFY(Stored([&] { storeButton(w, 3)->click(); }));
    const QList<QByteArray> bodies = Bodies(*sim_).mid(int(before));
    QCOMPARE(bodies.size(), 4);
    QVERIFY(bodies.at(0).startsWith("1a 02 01 "));
    QCOMPARE(bodies.at(1), QByteArray("1a 02 01"));
    QVERIFY(bodies.at(2).startsWith("1a 02 03 "));
}

// A store goes to the rig it was started for: an address typed while it
// runs asks for a fresh read and leaves the store's writes where they were.
void TestRigControl::storeStaysWithItsRig()
{
    rigsim::DeviceOptions other = Rig("IC-756Pro");
    other.address = 0x5D;
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro"), other};
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro")));
    MainWindow &w = *window_;
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    rigsim::Faults slow;
    slow.replyDelayMs = 50;
    sim_->setFaults(slow);
    const size_t before = sim_->receivedFrames().size();
    memoryField(w, 1)->setEditText(QStringLiteral("new text"));
    QVERIFY(Stored([&] {
        storeAllButton(w)->click();
        addressEdit(w)->setAddressText(QStringLiteral("5D"));
    }));
    const std::vector<rigsim::Frame> frames = sim_->receivedFrames();
    QCOMPARE(frames.size() - before, size_t(10));  // four memories and the key speed, each read back
    for (size_t i = before; i < frames.size(); ++i)
        QCOMPARE(frames[i].to, std::uint8_t(0x5C));
    QCOMPARE(Trimmed(sim_->device(0).memories[0]), QStringLiteral("NEW TEXT"));
    QCOMPARE(Trimmed(sim_->device(1).memories[0]), QStringLiteral("CQ TEST DE K1ABC"));
    QCOMPARE(w.statusText(1), QStringLiteral("Stored: M1-M4 and the key speed"));
    // The fresh read follows at the next step, at the new address; until it
    // has reached "Ready" the window stays locked.
    QCOMPARE(w.session()->readState(), RigSession::ReadState::Connect);
    QVERIFY(!memoryField(w, 1)->isEnabled() && !storeAllButton(w)->isEnabled());
    // Panel 0 says so at once (the tick is stopped), not "Storing data...".
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Connecting..."));
}

void TestRigControl::storeExitAfterRigNotResponding()
{
    rigsim::Options o;
    o.faults.silentAfterFrames = 0;
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro2")));
    MainWindow &w = *window_;
    w.show();
    for (int step = 0; step < 5; ++step)
        w.session()->step();
    QCOMPARE(w.statusText(0), QStringLiteral("Rig not responding"));
    QCOMPARE(storeExitButton(w)->text(), QStringLiteral("E&xit"));
    QSignalSpy storing(w.session(), &RigSession::storeAllStarted);
    storeExitButton(w)->click();
    QVERIFY(!w.port()->isActive());
    QVERIFY(!w.isVisible());
    QCOMPARE(storing.count(), 0);
    // Once the port is closed and its last bytes are read, the rig has all
    // it will get: the ID query, sent again at the second and third retry
    // ticks.
    QVERIFY(sim_->waitForStats(
        [](const rigsim::LineStats &s) { return !s.portOpen && s.portCloses > 0 && s.framesReceived >= 3; }, 5000));
    QCOMPARE(Bodies(*sim_), QList<QByteArray>(3, "19 00"));
}

void TestRigControl::storeExitAfterReadWritesAll()
{
    ReadyOn("IC-756Pro");
    MainWindow &w = *window_;
    w.show();
    memoryField(w, 4)->setEditText(QStringLiteral("73"));
    storeExitButton(w)->click();
    QVERIFY(w.isVisible());  // the window waits for the store
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(sim_->device().memories[3], Padded("73", 55));
    QCOMPARE(sim_->device().keySpeed, 28);
    QVERIFY(!w.port()->isActive());
}

QTEST_MAIN(TestRigControl)
#include "test_rigcontrol.moc"
