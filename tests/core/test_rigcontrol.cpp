// The read cycle and the store operations, end to end: the main window
// (offscreen) through the serial port on a pseudo-terminal, against the
// rig simulator.
#include "rigfixture.h"
#include "riglink.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace rigfixture;
using namespace windowtest;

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
    void otherModelOnly();
    void twoDevices();
    void valuesOutOfRange();
    void memoryLongerThanField();
    void freshReadDuringRead();
    void invalidAddressFoundByAReply();

    void storeMemoryTrimmedUpperPadded();
    void storeAll_data();
    void storeAll();
    void storeRefusesWhatTheModelCannotSend();
    void ngThenOk();
    void storeAllNgForM2Only();
    void silentRigBoundedWait();
    void storeDuringStoreDoesNothing();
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
    QVERIFY(WindowOn(o, QString::fromStdString(Model)));
    window_->session()->step();
    QTRY_COMPARE(window_->statusText(0), QStringLiteral("Ready"));
}

bool TestRigControl::Stored(const std::function<void()> &Click)
{
    QSignalSpy finished(window_->session(), &RigSession::storeFinished);
    Click();
    if (finished.isEmpty() && !finished.wait(10000))
        return false;
    return finished.size() == 1 && finished.at(0).at(0).toBool();
}

// Every model the Rig menu offers, typed here from the published tables:
// its memories, whether it has the key speed, its serial-number items.
static void ModelColumns()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("memories");
    QTest::addColumn<bool>("keySpeed");
    QTest::addColumn<QString>("items");  // serial-number items, empty for none
    QTest::addColumn<bool>("lowerCase");
    QTest::newRow("IC-746") << "IC-746" << 4 << true << "" << false;
    QTest::newRow("IC-746Pro") << "IC-746Pro" << 4 << true << "51 52 53" << false;
    QTest::newRow("IC-756Pro") << "IC-756Pro" << 4 << true << "" << false;
    QTest::newRow("IC-756Pro2") << "IC-756Pro2" << 4 << true << "47 48 49" << false;
    QTest::newRow("IC-7410") << "IC-7410" << 4 << true << "" << true;
    QTest::newRow("IC-9100") << "IC-9100" << 4 << true << "" << true;
    QTest::newRow("IC-7700") << "IC-7700" << 4 << false << "" << false;
    QTest::newRow("IC-705") << "IC-705" << 8 << true << "" << false;
    QTest::newRow("IC-7610") << "IC-7610" << 8 << true << "" << false;
    QTest::newRow("IC-7851") << "IC-7851" << 8 << false << "" << false;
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
    QFETCH(QString, items);
    rigsim::Options o;
    o.devices = {Rig(model.toStdString())};
    QVERIFY(WindowOn(o, model));
    MainWindow &w = *window_;
    w.show();
    QSignalSpy status(&w, &MainWindow::statusChanged);
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));

    QList<QByteArray> expected = {"19 00"};
    QStringList texts = {"Connecting..."};
    for (int n = 1; n <= memories; ++n) {
        expected << "1a 02 0" + QByteArray::number(n);
        texts << QStringLiteral("Reading M%1 ...").arg(n);
    }
    if (keySpeed) {
        expected << "14 0c";
        texts << "Reading Key Speed...";
    }
    if (!items.isEmpty()) {
        for (const QString &item : items.split(' '))
            expected << ("1a 05 " + item.toLatin1().toLower());
        texts << "Reading Short number style..." << "Reading Short number style..."
              << "Reading current serial number...";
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
    QCOMPARE(keySpeedGroup(w)->isVisible(), keySpeed);
    if (keySpeed)
        QCOMPARE(keySpeedSpin(w)->value(), 28);
    if (!items.isEmpty()) {
        QCOMPARE(numberStyleGroup(w)->currentIndex(), 3);
        QCOMPARE(triggerGroup(w)->currentIndex(), 2);
        QCOMPARE(serialNumberSpin(w)->value(), 1234);
    }
    QCOMPARE(memoryField(w, 1)->count(), 3);  // the history: three texts, the empty one left out
    QVERIFY(memoryField(w, 1)->isEnabled() && storeButton(w, 1)->isEnabled() && storeAllButton(w)->isEnabled());
    QCOMPARE(storeExitButton(w)->text(), QStringLiteral("Store all && E&xit"));
    QCOMPARE(serialNumberGroup(w)->isVisible(), !items.isEmpty());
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
        QCOMPARE(w.session()->readState(), RigSession::ReadState::AwaitId);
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
}

void TestRigControl::otherModelOnly()
{
    rigsim::Options o;
    o.devices = {Rig("IC-746")};
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro")));
    MainWindow &w = *window_;
    w.session()->step();
    QTRY_COMPARE(w.session()->idList(), QStringLiteral("56 "));
    // The other rig's reply was one unsuccessful step; three ticks remain.
    for (int step = 0; step < 2; ++step)
        w.session()->step();
    QVERIFY(boxes_->texts.isEmpty());
    w.session()->step();
    QCOMPARE(boxes_->texts, QStringList{"Rig is not responding."});
    QCOMPARE(sim_->receivedFrames().size(), size_t(1));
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

// A rig that reports values beyond what the window can show: the key speed
// above 255 shows 255, serial number 0 shows 1, a style above 4 selects the
// last style, a trigger above 3 the last memory; the read still ends Ready.
void TestRigControl::valuesOutOfRange()
{
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro2")};
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro2")));
    rigsim::DeviceState rig = sim_->device();
    rig.keySpeed = 300;
    rig.numberStyle = 7;
    rig.trigger = 9;
    rig.serialNumber = 0;
    sim_->setDevice(0, rig);
    MainWindow &w = *window_;
    w.session()->step();
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(keySpeedSpin(w)->value(), 255);
    QCOMPARE(numberStyleGroup(w)->currentIndex(), 4);
    QCOMPARE(triggerGroup(w)->currentIndex(), 3);
    QCOMPARE(serialNumberSpin(w)->value(), 1);
    QVERIFY(memoryField(w, 1)->isEnabled());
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

// The address is checked by the step a reply runs, too: an ID reply that
// arrives after the address became invalid stops the read with the report,
// and reception goes on, so a valid address reads to "Ready".
void TestRigControl::invalidAddressFoundByAReply()
{
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro")};
    o.faults.replyDelayMs = 200;
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro")));
    MainWindow &w = *window_;
    QSignalSpy bytes(LinkOf(w), &RigLink::bytesReceived);
    w.session()->step();  // the ID query goes to 00
    addressEdit(w)->setAddressText(QStringLiteral("ZZ"));
    QVERIFY(boxes_->texts.isEmpty());
    QTRY_COMPARE(boxes_->texts.size(), 1);  // raised by the ID reply's step
    QVERIFY(!bytes.isEmpty());
    QVERIFY2(boxes_->texts.first().contains("'ZZ'"), qPrintable(boxes_->texts.first()));
    QCOMPARE(w.statusText(0), QStringLiteral("Invalid CI-V address"));
    QVERIFY(!w.session()->receiver().hasFrameInProgress());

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
    QCOMPARE(w.statusText(1), QString());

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
    QFETCH(QString, items);
    QFETCH(bool, lowerCase);
    ReadyOn(model.toStdString());
    MainWindow &w = *window_;
    const int length = w.session()->memoryLength();
    const size_t before = sim_->receivedFrames().size();
    memoryField(w, 1)->setEditText(QStringLiteral("cq cq test"));
    memoryField(w, 3)->setEditText(QStringLiteral("5nn tu"));
    memoryField(w, memories)->setEditText(QStringLiteral("tu ee"));
    keySpeedSpin(w)->setValue(33);
    numberStyleGroup(w)->setCurrentIndex(1);
    triggerGroup(w)->setCurrentIndex(2);  // the choice "3"
    serialNumberSpin(w)->setValue(42);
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
        const QStringList codes = items.split(' ');
        settings << "1a 05 " + codes.at(0).toLatin1() + " 01" << "1a 05 " + codes.at(1).toLatin1() + " 02"
                 << "1a 05 " + codes.at(2).toLatin1() + " 00 42";
    }
    const QList<QByteArray> bodies = Bodies(*sim_).mid(int(before));
    QCOMPARE(bodies.size(), memories + settings.size());
    for (int n = 0; n < memories; ++n) {
        QVERIFY(bodies.at(n).startsWith(QByteArray("1a 02 0") + char('1' + n)));
        QCOMPARE(bodies.at(n).size(), (3 + length) * 3 - 1);  // sub-command, memory, text
    }
    QCOMPARE(bodies.mid(memories), settings);
    QCOMPARE(status.first().at(1).toString(), QStringLiteral("Storing data..."));
    QCOMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(w.statusText(1), QString());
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
        QCOMPARE(rig.trigger, triggerGroup(w)->currentIndex());
        QCOMPARE(rig.serialNumber, serialNumberSpin(w)->value());
    }
}

// A text with a character outside the model's table is refused, naming
// the character, before anything is sent; the field keeps it.
void TestRigControl::storeRefusesWhatTheModelCannotSend()
{
    ReadyOn("IC-705");
    MainWindow &w = *window_;
    const size_t before = sim_->receivedFrames().size();
    memoryField(w, 6)->setEditText(QStringLiteral("cq test - k1abc"));
    storeButton(w, 6)->click();
    QCOMPARE(w.statusText(1), QStringLiteral("Error writing M6: cannot send '-'"));
    storeAllButton(w)->click();
    QCOMPARE(w.statusText(1), QStringLiteral("Error writing M6: cannot send '-'"));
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
    QCOMPARE(w.statusText(1), QStringLiteral("Error writing M3"));
    QVERIFY(Stored([&] { storeButton(w, 4)->click(); }));
    QCOMPARE(w.statusText(1), QString());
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
    QVERIFY(status.contains(QList<QVariant>{1, QStringLiteral("Error writing M2")}));
    QCOMPARE(w.statusText(1), QString());  // cleared by the store of M3
    QCOMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(Bodies(*sim_).last(), QByteArray("1a 05 49 12 34"));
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
    QCOMPARE(w.statusText(1), QStringLiteral("Error writing M1: no answer from the rig"));
    QVERIFY(!w.session()->isStoring());

    // Store-all goes on through every write and still ends with "Ready".
    QSignalSpy status(&w, &MainWindow::statusChanged);
    QVERIFY(Stored([&] { storeAllButton(w)->click(); }));
    QCOMPARE(PanelTexts(status, 1).filter(QStringLiteral("no answer from the rig")).size(), 8);
    QCOMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(w.statusText(1), QStringLiteral("Error writing serial number: no answer from the rig"));
    QVERIFY(memoryField(w, 1)->isEnabled());
}

// While a store waits for its answer, every other store does nothing: no
// frame goes out, and store-and-exit neither stores nor closes.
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
    QCOMPARE(w.statusText(1), QString());
    QVERIFY(w.port()->isActive());
    QVERIFY(w.isVisible());

    // One more store after it: the rig has everything sent before its
    // answer, and that is the first store's one frame.
    QVERIFY(Stored([&] { storeButton(w, 3)->click(); }));
    const QList<QByteArray> bodies = Bodies(*sim_).mid(int(before));
    QCOMPARE(bodies.size(), 2);
    QVERIFY(bodies.at(0).startsWith("1a 02 01 "));
    QVERIFY(bodies.at(1).startsWith("1a 02 03"));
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
    // it will get: the ID query only.
    QVERIFY(sim_->waitForStats(
        [](const rigsim::LineStats &s) { return !s.portOpen && s.portCloses > 0 && s.framesReceived >= 1; }, 5000));
    QCOMPARE(sim_->receivedFrames().size(), size_t(1));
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
