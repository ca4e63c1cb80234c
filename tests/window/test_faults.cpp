// The window under faults, end to end against the rig simulator: the line
// dropping mid-read and mid-store, noise and split replies, a slow rig,
// refusing and silent rigs, closing during a store, settings that cannot be
// written. What the operator typed survives all of them.
#include "rigfixture.h"
#include "storetexts.h"
#include "tcpline.h"
#include "tcpserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <netdb.h>

using namespace rigfixture;
using namespace windowtest;
using namespace storetexts;

namespace {
// The write frames the rig has received: keyer memories with their text,
// key speed and serial-number settings with their value.
int WritesReceived(const rigsim::RigSim &Sim)
{
    int writes = 0;
    for (const QByteArray &body : Bodies(Sim)) {
        const int bytes = (body.size() + 1) / 3;
        if ((body.startsWith("1a 02") && bytes > 3) || (body.startsWith("14 0c") && bytes > 2) ||
            (body.startsWith("1a 05") && bytes > 3))
            ++writes;
    }
    return writes;
}

// A name server that does not answer until the test lets it, then knows
// no such host.
std::mutex lookupMutex;
std::condition_variable lookupReleased;
bool lookupRelease = false;
int lookupsRunning = 0;

int SilentLookup(const char *, const char *, const addrinfo *, addrinfo **)
{
    std::unique_lock<std::mutex> lock(lookupMutex);
    ++lookupsRunning;
    lookupReleased.notify_all();
    lookupReleased.wait(lock, [] { return lookupRelease; });
    --lookupsRunning;
    lookupReleased.notify_all();
    return EAI_NONAME;
}

// Presses Ctrl+Key in the window, as typing in the focused field does.
void Press(MainWindow &Window, Qt::Key Key)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &Window;
    QTest::keyClick(target, Key, Qt::ControlModifier);
}
}  // namespace

class TestFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lineDropsDuringRead();
    void lineDropsDuringStoreAll();
    void noisyAndSplitReplies();
    void slowRigAt1200Baud();
    void ngForEveryWrite();
    void silenceForEveryWrite();
    void strayOkNeverStores_data();
    void strayOkNeverStores();
    void closedWhileStoreWaits();
    void settingsCannotBeWritten();

    void storesOnlyAfterReady_data();
    void storesOnlyAfterReady();
    void textsTheRigCannotTake_data();
    void textsTheRigCannotTake();
    void storeAllWithATextTheRigCannotTake();
    void invalidAddressStopsTheRead();
    void noReadBehindTheOpenFailure_data();
    void noReadBehindTheOpenFailure();
    void networkRigDoesNotHoldUpTheWindow();

private:
    void StartOn(rigsim::Options Options, const QString &Model);
    void ReadToReady();
    // Runs Click and waits until the store it started has ended; false
    // when none ended.
    bool StoreEnds(const std::function<void()> &Click);
    QTemporaryDir settingsDir_;
    QString link_;
    std::unique_ptr<rigsim::RigSim> sim_;
    MainWindow *window_ = nullptr;
    MessageRecorder *boxes_ = nullptr;
};

void TestFaults::initTestCase()
{
    QVERIFY(settingsDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    link_ = settingsDir_.filePath(QStringLiteral("rig-link"));
}

void TestFaults::init()
{
    ClearSettings();
    boxes_ = new MessageRecorder;
}

void TestFaults::cleanup()
{
    delete window_;
    window_ = nullptr;
    sim_.reset();
    delete boxes_;
    boxes_ = nullptr;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    qunsetenv("TOLVANE_COM3");
}

// The rig behind a fixed link, as a USB adapter has a fixed by-id path.
void TestFaults::StartOn(rigsim::Options Options, const QString &Model)
{
    if (Options.devices.empty())
        Options.devices = {Rig(Model.toStdString())};
    Options.linkPath = link_.toStdString();
    sim_ = std::make_unique<rigsim::RigSim>(Options);
    QVERIFY2(sim_->start(), sim_->errorString().c_str());
    qputenv("TOLVANE_COM1", link_.toLocal8Bit());
    if (!window_) {
        window_ = new MainWindow;
        Activate(*window_, Model);
        QVERIFY(window_->port()->isActive());
    }
}

void TestFaults::ReadToReady()
{
    window_->session()->step();
    QTRY_COMPARE(window_->statusText(0), QStringLiteral("Ready"));
}

bool TestFaults::StoreEnds(const std::function<void()> &Click)
{
    QSignalSpy finished(window_->session(), &RigSession::storeFinished);
    Click();
    return !finished.isEmpty() || finished.wait(15000);
}

void TestFaults::lineDropsDuringRead()
{
    rigsim::Options o;
    o.faults.dropAfterFrames = 3;  // the ID query and M1, M2 answered
    StartOn(o, QStringLiteral("IC-756Pro2"));
    MainWindow &w = *window_;
    memoryField(w, 4)->setEditText(QStringLiteral("typed, not stored"));
    w.session()->step();
    QTRY_VERIFY(sim_->stats().droppedOff);
    QTRY_VERIFY(!w.port()->isActive());
    QTRY_VERIFY(!boxes_->texts.isEmpty());
    QVERIFY2(boxes_->texts.size() == 1, qPrintable(boxes_->texts.join(" | ")));
    QVERIFY2(boxes_->texts.first().contains(QStringLiteral("lost")), qPrintable(boxes_->texts.first()));

    // The next steps show the port as closed and stop; no further dialogs.
    for (int step = 0; step < 8; ++step)
        w.session()->step();
    QCOMPARE(boxes_->texts.size(), 1);
    QCOMPARE(w.session()->readState(), RigSession::ReadState::Off);
    QVERIFY(isRed(portLabel(w)));
    QCOMPARE(linkLamp(w)->color(), RoundLed::Red);
    QCOMPARE(w.statusText(0), QStringLiteral("Port closed"));
    QVERIFY(!memoryField(w, 1)->isEnabled());
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("CQ TEST DE K1ABC"));
    QCOMPARE(memoryField(w, 4)->currentText(), QStringLiteral("typed, not stored"));

    // The device comes back at the same path; choosing the port recovers,
    // and the typed text stays offered in the list.
    sim_.reset();
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro2"));
    portAction(w, 1)->trigger();
    QVERIFY(w.port()->isActive());
    QVERIFY(!isRed(portLabel(w)));
    ReadToReady();
    QCOMPARE(memoryField(w, 4)->currentText(), QStringLiteral("QRZ?"));
    QVERIFY(memoryField(w, 4)->findText(QStringLiteral("typed, not stored")) >= 0);
    QCOMPARE(boxes_->texts.size(), 1);
}

void TestFaults::lineDropsDuringStoreAll()
{
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro2"));
    MainWindow &w = *window_;
    ReadToReady();
    memoryField(w, 2)->setEditText(QStringLiteral("my new text"));
    rigsim::Faults drop;
    drop.dropAfterFrames = 4;  // M1 and M2 are written and read back, then the line goes
    sim_->setFaults(drop);
    QVERIFY(StoreEnds([&] { storeAllButton(w)->click(); }));
    QVERIFY(!w.port()->isActive());
    // The store ends with the line: the writes after M2 are named as not
    // written, the last of them too (before, the store went on through them
    // and ended with "Ready").
    const QString failures = w.statusText(1);
    QVERIFY2(failures.startsWith(MemoryFailure(3)), qPrintable(failures));
    // The serial number is not in the store: nobody changed it.
    QVERIFY2(failures.endsWith(SettingFailure(SettingKind::CountUpTrigger, WriteResult::Stopped)),
             qPrintable(failures));
    QVERIFY2(!failures.contains(QStringLiteral("M1")) && !failures.contains(QStringLiteral("M2")), qPrintable(failures));
    QVERIFY(!w.session()->isStoring());
    QCOMPARE(boxes_->texts.size(), 1);
    QVERIFY2(boxes_->texts.first().contains(QStringLiteral("lost")), qPrintable(boxes_->texts.first()));
    QCOMPARE(sim_->device().memories[1].substr(0, 11), std::string("MY NEW TEXT"));
    QCOMPARE(memoryField(w, 2)->currentText(), QStringLiteral("my new text"));
    // Panel 0 says so before the next step (the tick is stopped), not
    // "Storing data...".
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Port closed"));
    w.session()->step();
    QCOMPARE(w.session()->readState(), RigSession::ReadState::Off);
    QCOMPARE(w.statusText(0), QStringLiteral("Port closed"));
    QCOMPARE(boxes_->texts.size(), 1);
}

void TestFaults::noisyAndSplitReplies()
{
    rigsim::Options o;
    o.faults.noiseBytes = 7;
    o.faults.splitReplies = true;
    o.seed = 1234;
    StartOn(o, QStringLiteral("IC-746Pro"));
    ReadToReady();
    MainWindow &w = *window_;
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("CQ TEST DE K1ABC"));
    QCOMPARE(memoryField(w, 4)->currentText(), QStringLiteral("QRZ?"));
    QCOMPARE(serialNumberSpin(w)->value(), 1234);
    QCOMPARE(numberStyleGroup(w)->currentIndex(), 3);
    QVERIFY(boxes_->texts.isEmpty());
}

// Half a second before every reply, and 1200 baud on the wire: the read
// gets there on the real one-second ticks, within its retry budget.
void TestFaults::slowRigAt1200Baud()
{
    rigsim::Options o;
    o.faults.replyDelayMs = 500;
    o.faults.baud = 1200;
    StartOn(o, QStringLiteral("IC-756Pro2"));
    MainWindow &w = *window_;
    baudRateAction(w, 1200)->trigger();
    QCOMPARE(w.port()->baudRate(), 1200);
    QVERIFY(w.port()->isActive());
    w.session()->ticker().start();
    QTRY_COMPARE_WITH_TIMEOUT(w.statusText(0), QStringLiteral("Ready"), 30000);
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("CQ TEST DE K1ABC"));
    QCOMPARE(serialNumberSpin(w)->value(), 1234);
    QVERIFY(boxes_->texts.isEmpty());
}

void TestFaults::ngForEveryWrite()
{
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro2"));
    ReadToReady();
    MainWindow &w = *window_;
    const rigsim::DeviceState before = sim_->device();
    rigsim::Faults ng;
    ng.ngCommands = {{0x1A, 0x02}, {0x14, 0x0C}, {0x1A, 0x05}};
    sim_->setFaults(ng);
    memoryField(w, 1)->setEditText(QStringLiteral("refused"));
    QSignalSpy status(&w, &MainWindow::statusChanged);
    QVERIFY(StoreEnds([&] { storeAllButton(w)->click(); }));
    QStringList errors;
    for (const QList<QVariant> &call : status)
        if (call.at(0).toInt() == 1 && !call.at(1).toString().isEmpty())
            errors << call.at(1).toString();
    const QStringList each = Failures({Item::forMemory(1), Item::forMemory(2), Item::forMemory(3), Item::forMemory(4),
                                       Item::forSetting(SettingKind::KeySpeed), Item::forSetting(SettingKind::NumberStyle),
                                       Item::forSetting(SettingKind::CountUpTrigger)},
                                      WriteResult::Ng);  // the unchanged serial number is not written
    // Each write as it ends, then all of them as the store ends.
    QCOMPARE(errors, each + QStringList{each.join(QStringLiteral("; "))});
    QCOMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(sim_->device().memories, before.memories);
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("refused"));
    QVERIFY(boxes_->texts.isEmpty());

    // Store all & Exit keeps the window open when the rig did not take
    // everything, with the texts it did not take still in the fields.
    w.show();
    QVERIFY(StoreEnds([&] { action(w, QStringLiteral("storeExitAction"))->trigger(); }));
    QVERIFY(w.isVisible());
    QVERIFY(w.port()->isActive());
    QCOMPARE(w.statusText(1), each.join(QStringLiteral("; ")));
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("refused"));
}

void TestFaults::silenceForEveryWrite()
{
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro"));
    ReadToReady();
    MainWindow &w = *window_;
    w.session()->setStoreTimeoutMs(100);
    rigsim::Faults silent;
    silent.silentCommands = {{0x1A, 0x02}, {0x14, 0x0C}};
    sim_->setFaults(silent);
    memoryField(w, 3)->setEditText(QStringLiteral("unheard"));
    QVERIFY(StoreEnds([&] { storeAllButton(w)->click(); }));
    QCOMPARE(w.statusText(0), QStringLiteral("Ready"));
    // Every write that had no answer is named as the store ends.
    const QStringList each = Failures({Item::forMemory(1), Item::forMemory(2), Item::forMemory(3), Item::forMemory(4),
                                       Item::forSetting(SettingKind::KeySpeed)},
                                      WriteResult::NoAnswer);
    QCOMPARE(w.statusText(1), each.join(QStringLiteral("; ")));
    QCOMPARE(memoryField(w, 3)->currentText(), QStringLiteral("unheard"));
    QVERIFY(memoryField(w, 1)->isEnabled());
    QVERIFY(boxes_->texts.isEmpty());
}

void TestFaults::strayOkNeverStores_data()
{
    QTest::addColumn<int>("lateMs");      // M1's OK comes this much later; 0: in time
    QTest::addColumn<int>("twiceGapMs");  // M1's OK comes again this much after it; -1: once
    QTest::newRow("M1's OK 4.3 s late") << 4300 << -1;
    QTest::newRow("M1's OK 5.5 s late") << 5500 << -1;
    QTest::newRow("M1's OK doubled 0.3 s later") << 0 << 300;
}

// M2 is never answered, its read-back neither; M1's OK comes late or
// twice, while M2 waits. Store all never says "Stored: ...", names M2, and
// M2's field keeps its text.
void TestFaults::strayOkNeverStores()
{
    QFETCH(int, lateMs);
    QFETCH(int, twiceGapMs);
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro2"));
    ReadToReady();
    MainWindow &w = *window_;
    rigsim::Faults faults;
    if (lateMs > 0)
        faults.lateCommands = {{0x1A, 0x02, 0x01, 0x41}};  // the write "A", not a read
    faults.lateMs = lateMs;
    if (twiceGapMs >= 0)
        faults.twiceCommands = {{0x1A, 0x02, 0x01, 0x41}};
    faults.twiceGapMs = std::max(twiceGapMs, 0);
    faults.silentCommands = {{0x1A, 0x02, 0x02}};  // M2's write and its read-back
    sim_->setFaults(faults);
    memoryField(w, 1)->setEditText(QStringLiteral("A"));
    memoryField(w, 2)->setEditText(QStringLiteral("B"));
    QSignalSpy status(&w, &MainWindow::statusChanged);
    QVERIFY(StoreEnds([&] { storeAllButton(w)->click(); }));
    QStringList shown;
    for (const QList<QVariant> &call : status)
        if (call.at(0).toInt() == 1)
            shown << call.at(1).toString();
    QVERIFY2(shown.filter(QStringLiteral("Stored")).isEmpty(), qPrintable(shown.join(QLatin1Char('|'))));
    QVERIFY2(w.statusText(1).contains(MemoryFailure(2, WriteResult::NotReadBack)),
             qPrintable(w.statusText(1)));
    QCOMPARE(w.statusText(1).contains(MemoryFailure(1, WriteResult::NoAnswer)), lateMs > 0);
    QCOMPARE(memoryField(w, 2)->currentText(), QStringLiteral("B"));
    QCOMPARE(QString::fromStdString(sim_->device().memories.at(1)).trimmed(), QStringLiteral("TU 5NN"));
    // M2 stays marked as differing from the rig.
    QVERIFY(named<QLabel>(w, QStringLiteral("memoryLabel2"))->property("differsFromRig").toBool());
    QVERIFY(boxes_->texts.isEmpty());
}

// Closing the window while a store waits ends the wait at once, without a
// report; the window closes and the settings are saved.
void TestFaults::closedWhileStoreWaits()
{
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro2"));
    ReadToReady();
    MainWindow &w = *window_;
    w.show();
    rigsim::Faults silent;
    silent.silentAfterFrames = 0;
    sim_->setFaults(silent);
    w.session()->setStoreTimeoutMs(20000);
    QSignalSpy finished(w.session(), &RigSession::storeFinished);
    storeAllButton(w)->click();
    QVERIFY(w.session()->isStoring());
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QVERIFY(!w.session()->isStoring());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(w.statusText(1), QString());  // no error for the write that was waiting
    delete window_;
    window_ = nullptr;
    // Once the port is closed and its last bytes are read, the rig has all
    // it will get: the read's 9 frames and the first write.
    QVERIFY(sim_->waitForStats(
        [](const rigsim::LineStats &s) { return !s.portOpen && s.portCloses > 0 && s.framesReceived >= 10; }, 5000));
    QCOMPARE(sim_->receivedFrames().size(), size_t(10));
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Marvek-soft", "icom-civ");
    QCOMPARE(s.value("mod").toString(), QStringLiteral("IC-756Pro2"));
    QCOMPARE(s.value("adr").toInt(), 0x64);
    QVERIFY(boxes_->texts.isEmpty());
}

// A settings folder that cannot be made (a file stands in its place; root
// ignores permissions, so a read-only folder would not show it): the save
// as the window goes reports it, once.
void TestFaults::settingsCannotBeWritten()
{
    QTemporaryDir blocked;
    QVERIFY(blocked.isValid());
    QFile in(blocked.filePath(QStringLiteral("Marvek-soft")));
    QVERIFY(in.open(QIODevice::WriteOnly));
    in.close();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked.path());
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro"));
    QVERIFY(boxes_->texts.isEmpty());
    delete window_;
    window_ = nullptr;
    QCOMPARE(boxes_->texts.size(), 1);
    QVERIFY2(boxes_->texts.first().contains(QStringLiteral("could not be saved")), qPrintable(boxes_->texts.first()));
}

// Every way to store does nothing unless the last read reached "Ready":
// before the first read, while a read runs, after the rig stopped answering.
// The store items of the menu follow the store buttons.
void TestFaults::storesOnlyAfterReady_data()
{
    QTest::addColumn<QString>("phase");
    QTest::newRow("before the first read") << "before";
    QTest::newRow("while reading M1") << "reading";
    QTest::newRow("after no answer") << "silent";
}

void TestFaults::storesOnlyAfterReady()
{
    QFETCH(QString, phase);
    rigsim::Options o;
    if (phase == QLatin1String("reading"))
        o.faults.replyDelayMs = 300;
    if (phase == QLatin1String("silent"))
        o.faults.silentAfterFrames = 0;
    StartOn(o, QStringLiteral("IC-756Pro2"));
    MainWindow &w = *window_;
    const rigsim::DeviceState before = sim_->device();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    if (phase == QLatin1String("reading")) {
        w.session()->step();
        QCOMPARE(w.statusText(0), QStringLiteral("Connecting..."));
        QTRY_COMPARE(w.statusText(0), QStringLiteral("Reading M1 ..."));
    } else if (phase == QLatin1String("silent")) {
        for (int step = 0; step < 5; ++step)
            w.session()->step();
        QCOMPARE(w.statusText(0), QStringLiteral("Rig not responding"));
    }
    const QString progress = w.statusText(0);
    const QStringList storeItems{"storeAction1", "storeAction2", "storeAction3", "storeAction4", "storeAllAction"};

    for (const QString &name : storeItems)
        QVERIFY2(!action(w, name)->isEnabled(), qPrintable(name));
    QVERIFY(action(w, QStringLiteral("storeExitAction"))->isEnabled());
    QSignalSpy writes(w.session(), &RigSession::writeStarted);
    QSignalSpy refusals(w.session(), &RigSession::textRefused);
    QSignalSpy status(&w, &MainWindow::statusChanged);
    memoryField(w, 1)->setFocus();
    for (Qt::Key key : {Qt::Key_A, Qt::Key_S, Qt::Key_T, Qt::Key_O, Qt::Key_R})
        Press(w, key);
    storeAction(w, 1)->trigger();
    action(w, QStringLiteral("storeAllAction"))->trigger();
    storeButton(w, 2)->click();
    storeAllButton(w)->click();

    // A store that began would be running now, or would have sent a write;
    // a store that checked the texts could have refused one. Nothing was
    // reported in either panel.
    QVERIFY(!w.session()->isStoring());
    QCOMPARE(writes.count(), 0);
    QCOMPARE(refusals.count(), 0);
    QCOMPARE(status.count(), 0);
    QCOMPARE(w.statusText(0), progress);  // no "Storing data...", no early "Ready"
    QVERIFY(!memoryField(w, 1)->isEnabled());

    // Read to "Ready" (the rig answering again where it had stopped): what
    // the rig received before its last answer includes anything those
    // attempts could have sent.
    if (phase == QLatin1String("before")) {
        w.session()->step();
    } else if (phase == QLatin1String("silent")) {
        sim_->setFaults(rigsim::Faults{});
        modelAction(w, QStringLiteral("IC-756Pro2"))->trigger();
        w.session()->step();
    }
    QTRY_COMPARE(w.statusText(0), QStringLiteral("Ready"));
    QCOMPARE(WritesReceived(*sim_), 0);
    QCOMPARE(memoryField(w, 1)->currentText(), QStringLiteral("CQ TEST DE K1ABC"));
    QCOMPARE(keySpeedSpin(w)->value(), 28);
    for (const QString &name : storeItems)
        QVERIFY2(action(w, name)->isEnabled(), qPrintable(name));
    QCOMPARE(sim_->device().memories, before.memories);
    QCOMPARE(sim_->device().keySpeed, before.keySpeed);
}

// A text with a character outside printable ASCII is not sent: the frame
// would carry FD or FE (which end or restart a frame on the line) or another
// character than the one shown. Panel 1 names the memory and the character.
void TestFaults::textsTheRigCannotTake_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("report");
    QTest::newRow("FD and FE as Latin-1") << QString::fromUtf8("abc\u00FDdef\u00FEgh")
                                          << store::unsendableText(1, U'\u00FD');
    QTest::newRow("beyond Latin-1") << QString::fromUtf8("cq \u20AC test") << store::unsendableText(1, U'\u20AC');
    // A character outside the BMP is one character, named by its code point.
    QTest::newRow("beyond the BMP") << QString::fromUtf8("cq \U0001F600 test")
                                    << store::unsendableText(1, U'\U0001F600');
    QTest::newRow("control inside") << QStringLiteral("CQ\tTEST") << store::unsendableText(1, U'\t');
    QTest::newRow("delete") << QStringLiteral("CQ\x7F") << store::unsendableText(1, U'\x7F');
}

void TestFaults::textsTheRigCannotTake()
{
    QFETCH(QString, text);
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro"));
    ReadToReady();
    MainWindow &w = *window_;
    const rigsim::DeviceState before = sim_->device();
    const int historyBefore = memoryField(w, 1)->count();
    memoryField(w, 1)->setEditText(text);
    storeAction(w, 1)->trigger();
    QTEST(w.statusText(1), "report");
    QVERIFY(!w.session()->isStoring());
    QCOMPARE(memoryField(w, 1)->currentText(), text);
    QCOMPARE(memoryField(w, 1)->count(), historyBefore);  // not stored, so not in the history

    // Plain text goes as before: upper case, padded. It is the one write the
    // rig has received.
    memoryField(w, 1)->setEditText(QStringLiteral("cq ~ test"));
    QVERIFY(StoreEnds([&] { storeAction(w, 1)->trigger(); }));
    QCOMPARE(w.statusText(1), QStringLiteral("M1 stored"));
    QCOMPARE(QString::fromStdString(sim_->device().memories[0]).trimmed(), QStringLiteral("CQ ~ TEST"));
    QCOMPARE(WritesReceived(*sim_), 1);
    for (int n = 1; n < 4; ++n)
        QCOMPARE(sim_->device().memories[n], before.memories[n]);
}

// Store-all checks all four texts first and sends nothing when one cannot
// go; store-and-exit then keeps the window open with the text in it.
void TestFaults::storeAllWithATextTheRigCannotTake()
{
    StartOn(rigsim::Options{}, QStringLiteral("IC-746Pro"));
    ReadToReady();
    MainWindow &w = *window_;
    w.show();
    memoryField(w, 2)->setEditText(QStringLiteral("new M2"));
    memoryField(w, 3)->setEditText(QString::fromUtf8("5nn \u00FE"));
    action(w, QStringLiteral("storeAllAction"))->trigger();
    QCOMPARE(w.statusText(1), store::unsendableText(3, U'\u00FE'));
    QCOMPARE(w.statusText(0), QStringLiteral("Ready"));
    QVERIFY(!w.session()->isStoring());
    QVERIFY(memoryField(w, 1)->isEnabled());

    action(w, QStringLiteral("storeExitAction"))->trigger();
    QVERIFY(!w.session()->isStoring());
    QVERIFY(w.isVisible());
    QVERIFY(w.port()->isActive());
    QCOMPARE(memoryField(w, 3)->currentText(), QString::fromUtf8("5nn \u00FE"));

    memoryField(w, 3)->setEditText(QStringLiteral("5nn tu"));
    action(w, QStringLiteral("storeExitAction"))->trigger();
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(QString::fromStdString(sim_->device().memories[2]).trimmed(), QStringLiteral("5NN TU"));
    QCOMPARE(QString::fromStdString(sim_->device().memories[1]).trimmed(), QStringLiteral("NEW M2"));
    // The last store's seven writes are all the rig received: the contest
    // number nobody changed is not among them.
    QCOMPARE(WritesReceived(*sim_), 7);
}

// An address text that is not hexadecimal stops the read before anything is
// sent, with one report however many ticks follow; the next edit that names
// an address reads again.
void TestFaults::invalidAddressStopsTheRead()
{
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro2"));
    ReadToReady();
    MainWindow &w = *window_;
    const QList<QByteArray> sent = Bodies(*sim_);
    addressEdit(w)->setAddressText(QStringLiteral("G5"));
    for (int step = 0; step < 6; ++step)
        w.session()->step();
    QCOMPARE(boxes_->texts.size(), 1);
    QVERIFY2(boxes_->texts.first().contains(QStringLiteral("'G5' is not a valid hexadecimal CI-V address")),
             qPrintable(boxes_->texts.first()));
    QCOMPARE(w.statusText(0), QStringLiteral("Invalid CI-V address"));
    QCOMPARE(w.session()->readState(), RigSession::ReadState::Idle);
    QCOMPARE(linkLamp(w)->color(), RoundLed::Red);
    QVERIFY(!memoryField(w, 1)->isEnabled());
    QVERIFY(!action(w, QStringLiteral("storeAllAction"))->isEnabled());

    // Another invalid edit stops the read again, without a second box.
    addressEdit(w)->setAddressText(QStringLiteral("GG"));
    w.session()->step();
    QCOMPARE(w.session()->readState(), RigSession::ReadState::Idle);
    QCOMPARE(boxes_->texts.size(), 1);

    addressEdit(w)->setAddressText(QStringLiteral("64"));
    ReadToReady();
    QCOMPARE(boxes_->texts.size(), 1);
    QVERIFY(action(w, QStringLiteral("storeAllAction"))->isEnabled());
    // The rig received the first read and the last, nothing between them.
    QCOMPARE(Bodies(*sim_), sent + sent);
}

// The open failure's dialogs come before any read step: while they are up
// the read is off, so no "Rig is not responding." piles on top of them,
// and after them it stays off until a port is chosen again.
void TestFaults::noReadBehindTheOpenFailure_data()
{
    QTest::addColumn<bool>("firstActivation");
    QTest::newRow("first activation") << true;
    QTest::newRow("port menu") << false;
}

void TestFaults::noReadBehindTheOpenFailure()
{
    QFETCH(bool, firstActivation);
    if (firstActivation) {
        qputenv("TOLVANE_COM1", QFile::encodeName(settingsDir_.filePath(QStringLiteral("no-such-tty"))));
        window_ = new MainWindow;
        window_->session()->ticker().stop();
    } else {
        StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro"));
        qputenv("TOLVANE_COM3", QFile::encodeName(settingsDir_.filePath(QStringLiteral("no-such-tty"))));
    }
    MainWindow &w = *window_;
    // Whenever a box is up, run the steps that the one-second tick would
    // run while the user reads it.
    QList<RigSession::ReadState> statesSeen;
    boxes_->whileShown = [&](const QString &) {
        if (statesSeen.size() < 20) {
            statesSeen << w.session()->readState();
            for (int step = 0; step < 5; ++step)
                w.session()->step();
        }
    };
    if (firstActivation)
        activate(w);
    else
        portAction(w, 3)->trigger();
    boxes_->whileShown = nullptr;
    QVERIFY(!w.port()->isActive());
    QVERIFY(!statesSeen.isEmpty());
    for (RigSession::ReadState state : statesSeen)
        QCOMPARE(state, RigSession::ReadState::Off);
    QVERIFY2(!boxes_->texts.contains(QStringLiteral("Rig is not responding.")), qPrintable(boxes_->texts.join(" | ")));
    // One box, the window's words first.
    QVERIFY2(boxes_->texts.size() == 1, qPrintable(boxes_->texts.join(" | ")));
    QVERIFY(boxes_->texts.last().startsWith(QStringLiteral("COM-Port not valid or in use.")));
    QCOMPARE(w.statusText(0), QStringLiteral("Port closed"));  // not the last read's "Ready"
    // The missing device's report points at the window's own way to choose one.
    const int port = firstActivation ? 1 : 3;
    QVERIFY2(boxes_->texts.first().contains(
                 QStringLiteral("There is no such device. Point COM%1 at your serial port with COM > Choose device...")
                     .arg(port)),
             qPrintable(boxes_->texts.first()));
    QVERIFY(isRed(portLabel(w)));

    for (int step = 0; step < 6; ++step)
        w.session()->step();
    QCOMPARE(w.session()->readState(), RigSession::ReadState::Off);
    QVERIFY2(!boxes_->texts.contains(QStringLiteral("Rig is not responding.")), qPrintable(boxes_->texts.join(" | ")));
}

// A rig on the network: the name lookup and the connect run off the
// window's thread. While the name server is silent the window's event loop
// goes on (a timer fires), nothing is read, and the port is neither open
// nor reported failed; the lookup's failure then reads as an open failure
// does. A server that answers is connected to and read from.
void TestFaults::networkRigDoesNotHoldUpTheWindow()
{
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro"));
    MainWindow &w = *window_;
    ReadToReady();
    {
        std::lock_guard<std::mutex> lock(lookupMutex);
        lookupRelease = false;
    }
    comm::SetNameLookup(&SilentLookup);
    const auto restore = qScopeGuard([] {
        comm::SetNameLookup(nullptr);
        std::unique_lock<std::mutex> lock(lookupMutex);
        lookupRelease = true;
        lookupReleased.notify_all();
        lookupReleased.wait_for(lock, std::chrono::seconds(30), [] { return lookupsRunning == 0; });
    });
    qputenv("TOLVANE_COM3", "tcp://shack-pi:4402");
    w.port()->setConnectTimeout(600000);  // the name server's silence, not the limit, holds the open
    boxes_->clear();
    portAction(w, 3)->trigger();
    QVERIFY(w.port()->isOpening());
    {
        std::unique_lock<std::mutex> lock(lookupMutex);
        QVERIFY(lookupReleased.wait_for(lock, std::chrono::seconds(30), [] { return lookupsRunning == 1; }));
    }
    bool served = false;
    QTimer::singleShot(10, &w, [&served] { served = true; });
    QTRY_VERIFY(served);
    QVERIFY(w.port()->isOpening());
    QCOMPARE(w.session()->readState(), RigSession::ReadState::Off);
    QVERIFY(boxes_->texts.isEmpty());

    // The name server answers at last: no such host.
    {
        std::lock_guard<std::mutex> lock(lookupMutex);
        lookupRelease = true;
        lookupReleased.notify_all();
    }
    QTRY_VERIFY(!w.port()->isOpening());
    QVERIFY(!w.port()->isActive());
    QCOMPARE(w.port()->error(), SerialError::HostNotFound);
    QTRY_VERIFY(!boxes_->texts.isEmpty());
    QVERIFY2(boxes_->texts.size() == 1 && boxes_->texts.last().startsWith(QStringLiteral("COM-Port not valid or in use.")),
             qPrintable(boxes_->texts.join(QStringLiteral(" | "))));
    QVERIFY(isRed(portLabel(w)));
    QCOMPARE(w.session()->readState(), RigSession::ReadState::Off);

    // A server that listens: connected to in the background, then read.
    comm::SetNameLookup(nullptr);
    TcpServer server;
    QVERIFY(server.ok());
    qputenv("TOLVANE_COM3", server.address().toLatin1());
    portAction(w, 3)->trigger();
    QTRY_VERIFY(w.port()->isActive());
    QVERIFY(server.accept());
    QVERIFY(!isRed(portLabel(w)));
    QVERIFY(w.session()->readState() != RigSession::ReadState::Off);
}

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
