// The window under faults, end to end against the rig simulator: the line
// dropping mid-read and mid-store, noise and split replies, a slow rig,
// refusing and silent rigs, closing during a store, settings that cannot be
// written. What the operator typed survives all of them.
#include "Serial4.h"
#include "addressedit.h"
#include "modal.h"
#include "radiogroup.h"
#include "rigfixture.h"
#include "roundled.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using A = TzevformAccess;
using namespace rigfixture;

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

// Presses the key in the window, as typing in the focused field does.
void Press(Tzevform &Form, Qt::Key Key)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &Form;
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

private:
    void StartOn(rigsim::Options Options, const QString &Model);
    void ReadToReady();
    QTemporaryDir settingsDir_;
    QString link_;
    std::unique_ptr<rigsim::RigSim> sim_;
    Tzevform *form_ = nullptr;
    ModalAnswerer *modal_ = nullptr;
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
    modal_ = new ModalAnswerer;
}

void TestFaults::cleanup()
{
    delete form_;
    form_ = nullptr;
    sim_.reset();
    delete modal_;
    modal_ = nullptr;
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
    if (!form_) {
        form_ = new Tzevform;
        Activate(*form_, Model);
        QVERIFY(form_->Serial1->Active());
    }
}

void TestFaults::ReadToReady()
{
    form_->Timer1Timer();
    QTRY_COMPARE(form_->PanelText(0), QStringLiteral("Ready"));
}

void TestFaults::lineDropsDuringRead()
{
    rigsim::Options o;
    o.faults.dropAfterFrames = 3;  // the ID query and M1, M2 answered
    StartOn(o, QStringLiteral("IC-756Pro2"));
    Tzevform &f = *form_;
    f.cb4->setEditText(QStringLiteral("typed, not stored"));
    f.Timer1Timer();
    QTRY_VERIFY(sim_->stats().droppedOff);
    QTRY_VERIFY(!f.Serial1->Active());
    QTRY_VERIFY(!modal_->texts.isEmpty());
    QVERIFY2(modal_->texts.size() == 1, qPrintable(modal_->texts.join(" | ")));
    QVERIFY2(modal_->texts.first().contains(QStringLiteral("lost")), qPrintable(modal_->texts.first()));

    // The next steps show the port as closed and stop; no further dialogs.
    for (int step = 0; step < 8; ++step)
        f.Timer1Timer();
    QCOMPARE(modal_->texts.size(), 1);
    QCOMPARE(A::CycleState(f), std::uint8_t(csOff));
    QVERIFY(f.comlabel->styleSheet().contains(QStringLiteral("red")));
    QCOMPARE(f.comled->color(), RoundLed::Red);
    QCOMPARE(f.PanelText(0), QStringLiteral("Port closed"));
    QCOMPARE(f.cb1->currentText(), QStringLiteral("CQ TEST DE K1ABC"));
    QCOMPARE(f.cb4->currentText(), QStringLiteral("typed, not stored"));

    // The device comes back at the same path; choosing the port recovers,
    // and the typed text stays offered in the list.
    sim_.reset();
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro2"));
    f.COM11->trigger();
    QVERIFY(f.Serial1->Active());
    QVERIFY(!f.comlabel->styleSheet().contains(QStringLiteral("red")));
    ReadToReady();
    QVERIFY(f.cb4->findText(QStringLiteral("typed, not stored")) >= 0);
}

void TestFaults::lineDropsDuringStoreAll()
{
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro2"));
    Tzevform &f = *form_;
    ReadToReady();
    f.cb2->setEditText(QStringLiteral("my new text"));
    rigsim::Faults drop;
    drop.dropAfterFrames = 2;  // M1 and M2 are written, then the line goes
    sim_->setFaults(drop);
    f.btStoreAllClick();
    QTRY_VERIFY(!f.Serial1->Active());
    QCOMPARE(f.PanelText(0), QStringLiteral("Ready"));
    QVERIFY2(f.PanelText(1).startsWith(QStringLiteral("Error writing")), qPrintable(f.PanelText(1)));
    QTRY_COMPARE(modal_->texts.size(), 1);
    QCOMPARE(sim_->device().memories[1].substr(0, 11), std::string("MY NEW TEXT"));
    QCOMPARE(f.cb2->currentText(), QStringLiteral("my new text"));
    f.Timer1Timer();
    QCOMPARE(A::CycleState(f), std::uint8_t(csOff));
    QCOMPARE(modal_->texts.size(), 1);
}

void TestFaults::noisyAndSplitReplies()
{
    rigsim::Options o;
    o.faults.noiseBytes = 7;
    o.faults.splitReplies = true;
    o.seed = 1234;
    StartOn(o, QStringLiteral("IC-746Pro"));
    ReadToReady();
    Tzevform &f = *form_;
    QCOMPARE(f.cb1->currentText(), QStringLiteral("CQ TEST DE K1ABC"));
    QCOMPARE(f.seSerNr->value(), 1234);
    QCOMPARE(f.rgNumStyle->ItemIndex(), 3);
    QVERIFY(modal_->texts.isEmpty());
}

// Half a second before every reply, and 1200 baud on the wire: the read
// gets there on the real one-second ticks, within its retry budget.
void TestFaults::slowRigAt1200Baud()
{
    rigsim::Options o;
    o.faults.replyDelayMs = 500;
    o.faults.baud = 1200;
    StartOn(o, QStringLiteral("IC-756Pro2"));
    Tzevform &f = *form_;
    f.N12001->trigger();
    QCOMPARE(f.Serial1->Baudrate(), 1200);
    f.Timer1->start();
    QTRY_COMPARE_WITH_TIMEOUT(f.PanelText(0), QStringLiteral("Ready"), 30000);
    QCOMPARE(f.cb1->currentText(), QStringLiteral("CQ TEST DE K1ABC"));
    QCOMPARE(f.seSerNr->value(), 1234);
    QVERIFY(modal_->texts.isEmpty());
}

void TestFaults::ngForEveryWrite()
{
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro2"));
    ReadToReady();
    Tzevform &f = *form_;
    const rigsim::DeviceState before = sim_->device();
    rigsim::Faults ng;
    ng.ngCommands = {{0x1A, 0x02}, {0x14, 0x0C}, {0x1A, 0x05}};
    sim_->setFaults(ng);
    f.cb1->setEditText(QStringLiteral("refused"));
    QSignalSpy status(&f, &Tzevform::StatusChanged);
    f.btStoreAllClick();
    QStringList errors;
    for (const QList<QVariant> &call : status)
        if (call.at(0).toInt() == 1 && !call.at(1).toString().isEmpty())
            errors << call.at(1).toString();
    QCOMPARE(errors, (QStringList{"Error writing M1", "Error writing M2", "Error writing M3", "Error writing M4",
                                  "Error writing key speed", "Error writing number style",
                                  "Error writing count up trigger mem", "Error writing serial number"}));
    QCOMPARE(f.PanelText(0), QStringLiteral("Ready"));
    QCOMPARE(sim_->device().memories, before.memories);
    QCOMPARE(f.cb1->currentText(), QStringLiteral("refused"));
}

void TestFaults::silenceForEveryWrite()
{
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro"));
    ReadToReady();
    Tzevform &f = *form_;
    A::StoreTimeoutMs(f) = 100;
    rigsim::Faults silent;
    silent.silentCommands = {{0x1A, 0x02}, {0x14, 0x0C}};
    sim_->setFaults(silent);
    f.cb3->setEditText(QStringLiteral("unheard"));
    f.btStoreAllClick();
    QCOMPARE(f.PanelText(0), QStringLiteral("Ready"));
    QCOMPARE(f.PanelText(1), QStringLiteral("Error writing key speed: no answer from the rig"));
    QCOMPARE(f.cb3->currentText(), QStringLiteral("unheard"));
    QVERIFY(f.cb1->isEnabled());
    QVERIFY(modal_->texts.isEmpty());
}

// Closing the window while a store waits ends the wait at once; the window
// closes and the settings are saved.
void TestFaults::closedWhileStoreWaits()
{
    rigsim::Options o;
    StartOn(o, QStringLiteral("IC-756Pro2"));
    ReadToReady();
    Tzevform &f = *form_;
    f.show();
    rigsim::Faults silent;
    silent.silentAfterFrames = 0;
    sim_->setFaults(silent);
    A::StoreTimeoutMs(f) = 20000;
    QTimer::singleShot(100, &f, [&f] { f.close(); });
    QElapsedTimer t;
    t.start();
    f.btStoreAllClick();
    QVERIFY2(t.elapsed() < 10000, "the store went on waiting after the window was closed");
    QTRY_VERIFY(!f.isVisible());
    QCOMPARE(sim_->receivedFrames().size(), size_t(10));  // the read's 9 and the first write
    delete form_;
    form_ = nullptr;
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Marvek-soft", "icom-civ");
    QCOMPARE(s.value("mod").toString(), QStringLiteral("IC-756Pro2"));
    QCOMPARE(s.value("adr").toInt(), 0x64);
    QVERIFY(modal_->texts.isEmpty());
}

// A settings folder that cannot be made (a file stands in its place; root
// ignores permissions, so a read-only folder would not show it).
void TestFaults::settingsCannotBeWritten()
{
    QTemporaryDir blocked;
    QVERIFY(blocked.isValid());
    QFile in(blocked.filePath(QStringLiteral("Marvek-soft")));
    QVERIFY(in.open(QIODevice::WriteOnly));
    in.close();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked.path());
    form_ = new Tzevform;
    A::Activated(*form_) = true;
    form_->edadr->SetText(QStringLiteral("5C"));
    delete form_;
    form_ = nullptr;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    QCOMPARE(modal_->texts.size(), 1);
    QVERIFY2(modal_->texts.first().contains(QStringLiteral("could not be saved")), qPrintable(modal_->texts.first()));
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
    Tzevform &f = *form_;
    const rigsim::DeviceState before = sim_->device();
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    if (phase == QLatin1String("reading")) {
        f.Timer1Timer();
        QTRY_COMPARE(f.PanelText(0), QStringLiteral("Reading M1 ..."));
    } else if (phase == QLatin1String("silent")) {
        for (int step = 0; step < 5; ++step)
            f.Timer1Timer();
        QCOMPARE(f.PanelText(0), QStringLiteral("Rig not responding"));
    }
    const QString progress = f.PanelText(0);

    for (QAction *a : {f.StoreM11, f.StoreM21, f.StoreM31, f.StoreM41, f.Storeall1})
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    QVERIFY(f.Storeallexit1->isEnabled());
    f.cb1->setFocus();
    for (Qt::Key key : {Qt::Key_A, Qt::Key_S, Qt::Key_T, Qt::Key_O, Qt::Key_R})
        Press(f, key);
    for (QAction *a : {f.StoreM11, f.Storeall1})
        a->trigger();
    f.btStore1Click(2);
    f.btStoreAllClick();

    QCOMPARE(WritesReceived(*sim_), 0);
    QCOMPARE(f.PanelText(0), progress);  // no "Storing data...", no early "Ready"
    QVERIFY(!f.cb1->isEnabled());
    if (phase == QLatin1String("reading")) {
        // The read goes on undisturbed and the rig keeps what it had.
        QTRY_COMPARE(f.PanelText(0), QStringLiteral("Ready"));
        QCOMPARE(f.cb1->currentText(), QStringLiteral("CQ TEST DE K1ABC"));
        QCOMPARE(f.seSpeed->value(), 28);
        for (QAction *a : {f.StoreM11, f.StoreM41, f.Storeall1})
            QVERIFY(a->isEnabled());
    }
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
                                          << QString::fromUtf8("Error writing M1: cannot send '\u00FD'");
    QTest::newRow("beyond Latin-1") << QString::fromUtf8("cq \u20AC test") << QString::fromUtf8("Error writing M1: cannot send '\u20AC'");
    QTest::newRow("control inside") << QStringLiteral("CQ\tTEST") << QStringLiteral("Error writing M1: cannot send U+0009");
    QTest::newRow("delete") << QStringLiteral("CQ\x7F") << QStringLiteral("Error writing M1: cannot send U+007F");
}

void TestFaults::textsTheRigCannotTake()
{
    QFETCH(QString, text);
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro"));
    ReadToReady();
    Tzevform &f = *form_;
    const rigsim::DeviceState before = sim_->device();
    const int historyBefore = f.cb1->count();
    f.cb1->setEditText(text);
    f.StoreM11->trigger();
    QTEST(f.PanelText(1), "report");
    QCOMPARE(WritesReceived(*sim_), 0);
    QCOMPARE(sim_->device().memories, before.memories);
    QCOMPARE(f.cb1->currentText(), text);
    QCOMPARE(f.cb1->count(), historyBefore);  // not stored, so not in the history

    // Plain text goes as before: upper case, padded.
    f.cb1->setEditText(QStringLiteral("cq ~ test"));
    f.StoreM11->trigger();
    QCOMPARE(f.PanelText(1), QString());
    QCOMPARE(QString::fromStdString(sim_->device().memories[0]).trimmed(), QStringLiteral("CQ ~ TEST"));
}

// Store-all checks all four texts first and sends nothing when one cannot
// go; store-and-exit then keeps the window open with the text in it.
void TestFaults::storeAllWithATextTheRigCannotTake()
{
    StartOn(rigsim::Options{}, QStringLiteral("IC-746Pro"));
    ReadToReady();
    Tzevform &f = *form_;
    f.show();
    f.cb2->setEditText(QStringLiteral("new M2"));
    f.cb3->setEditText(QString::fromUtf8("5nn \u00FE"));
    f.Storeall1->trigger();
    QCOMPARE(f.PanelText(1), QString::fromUtf8("Error writing M3: cannot send '\u00FE'"));
    QCOMPARE(f.PanelText(0), QStringLiteral("Ready"));
    QCOMPARE(WritesReceived(*sim_), 0);
    QVERIFY(f.cb1->isEnabled());

    f.Storeallexit1->trigger();
    QCOMPARE(WritesReceived(*sim_), 0);
    QVERIFY(f.isVisible());
    QVERIFY(f.Serial1->Active());
    QCOMPARE(f.cb3->currentText(), QString::fromUtf8("5nn \u00FE"));

    f.cb3->setEditText(QStringLiteral("5nn tu"));
    f.Storeallexit1->trigger();
    QVERIFY(!f.isVisible());
    QCOMPARE(QString::fromStdString(sim_->device().memories[2]).trimmed(), QStringLiteral("5NN TU"));
    QCOMPARE(QString::fromStdString(sim_->device().memories[1]).trimmed(), QStringLiteral("NEW M2"));
}

// An address text that is not hexadecimal stops the read before anything is
// sent, with one report however many ticks and replies follow; the next
// edit that names an address reads again.
void TestFaults::invalidAddressStopsTheRead()
{
    StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro2"));
    ReadToReady();
    Tzevform &f = *form_;
    const size_t sent = sim_->receivedFrames().size();
    f.edadr->SetText(QStringLiteral("G5"));
    for (int step = 0; step < 6; ++step)
        f.Timer1Timer();
    QTRY_COMPARE(modal_->texts.size(), 1);
    QVERIFY2(modal_->texts.first().contains(QStringLiteral("'G5' is not a valid hexadecimal CI-V address")),
             qPrintable(modal_->texts.first()));
    QCOMPARE(f.PanelText(0), QStringLiteral("Invalid CI-V address"));
    QCOMPARE(A::CycleState(f), std::uint8_t(csIdle));
    QCOMPARE(f.comled->color(), RoundLed::Red);
    QVERIFY(!f.cb1->isEnabled());
    QVERIFY(!f.Storeall1->isEnabled());
    QCOMPARE(sim_->receivedFrames().size(), sent);

    // Another invalid edit stops the read again, without a second box.
    f.edadr->SetText(QStringLiteral("GG"));
    f.Timer1Timer();
    QCOMPARE(A::CycleState(f), std::uint8_t(csIdle));
    QTest::qWait(50);
    QCOMPARE(modal_->texts.size(), 1);

    f.edadr->SetText(QStringLiteral("64"));
    ReadToReady();
    QCOMPARE(modal_->texts.size(), 1);
    QVERIFY(f.Storeall1->isEnabled());
}

// The open failure's dialogs come before any read step: while they are up
// the cycle is off, so no "Rig is not responding." piles on top of them,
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
        form_ = new Tzevform;
        form_->Timer1->stop();
    } else {
        StartOn(rigsim::Options{}, QStringLiteral("IC-756Pro"));
        qputenv("TOLVANE_COM3", QFile::encodeName(settingsDir_.filePath(QStringLiteral("no-such-tty"))));
    }
    Tzevform &f = *form_;
    // Whenever a box is up, run the steps that the one-second timer would
    // run while the user reads it.
    QStringList statesSeen;
    QTimer during;
    connect(&during, &QTimer::timeout, &f, [&] {
        if (QApplication::activeModalWidget() && statesSeen.size() < 20) {
            statesSeen << QString::number(A::CycleState(f));
            for (int step = 0; step < 5; ++step)
                f.Timer1Timer();
        }
    });
    during.start(1);
    if (firstActivation)
        f.FormActivate();
    else
        f.COM31->trigger();
    during.stop();
    QVERIFY(!f.Serial1->Active());
    QVERIFY(!statesSeen.isEmpty());
    for (const QString &state : statesSeen)
        QCOMPARE(state.toInt(), int(csOff));
    QVERIFY2(!modal_->texts.contains(QStringLiteral("Rig is not responding.")), qPrintable(modal_->texts.join(" | ")));
    QVERIFY(modal_->texts.last().startsWith(QStringLiteral("COM-Port not valid or in use.")));

    for (int step = 0; step < 6; ++step)
        f.Timer1Timer();
    QCOMPARE(A::CycleState(f), std::uint8_t(csOff));
    QVERIFY2(!modal_->texts.contains(QStringLiteral("Rig is not responding.")), qPrintable(modal_->texts.join(" | ")));
    qunsetenv("TOLVANE_COM3");
}

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
