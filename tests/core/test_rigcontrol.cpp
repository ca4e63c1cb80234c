// The read cycle and the store operations, end to end: the main window
// (offscreen) through the serial port on a pseudo-terminal, against the
// rig simulator.
#include "Serial4.h"
#include "addressedit.h"
#include "modal.h"
#include "radiogroup.h"
#include "rigfixture.h"
#include "roundled.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using A = TzevformAccess;
using namespace rigfixture;

namespace {
QByteArray Hex(const char *Text)
{
    return QByteArray::fromHex(QByteArray(Text).replace(' ', ""));
}

void Feed(Tzevform &Form, const QByteArray &Bytes)
{
    for (char b : Bytes)
        Form.ReceiveByte(std::uint8_t(b));
}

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
    void memoryReplyForAnotherNumber();
    void valuesOutOfRange();
    void memoryLongerThanField();
    void freshReadDuringRead();
    void stepFailureInReceiveHandler();
    void replyWhileIdleOnlyStores();

    void storeMemoryTrimmedUpperPadded();
    void storeAll_data();
    void storeAll();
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
    QTemporaryDir settingsDir_;
    std::unique_ptr<rigsim::RigSim> sim_;
    Tzevform *form_ = nullptr;
    ModalAnswerer *modal_ = nullptr;
};

void TestRigControl::initTestCase()
{
    QVERIFY(settingsDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
}

void TestRigControl::init()
{
    ClearSettings();
    modal_ = new ModalAnswerer;
}

void TestRigControl::cleanup()
{
    delete form_;
    form_ = nullptr;
    sim_.reset();
    delete modal_;
    modal_ = nullptr;
}

bool TestRigControl::WindowOn(rigsim::Options Options, const QString &Model)
{
    sim_ = StartRig(std::move(Options));
    if (!sim_)
        return false;
    form_ = new Tzevform;
    Activate(*form_, Model);
    return form_->Serial1->Active();
}

void TestRigControl::ReadyOn(const std::string &Model)
{
    rigsim::Options o;
    o.devices = {Rig(Model)};
    QVERIFY(WindowOn(o, QString::fromStdString(Model)));
    form_->Timer1Timer();
    QTRY_COMPARE(form_->PanelText(0), QStringLiteral("Ready"));
}

void TestRigControl::fullRead_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("items");  // serial-number items, empty for none
    QTest::newRow("IC-746") << "IC-746" << "";
    QTest::newRow("IC-746Pro") << "IC-746Pro" << "51 52 53";
    QTest::newRow("IC-756Pro") << "IC-756Pro" << "";
    QTest::newRow("IC-756Pro2") << "IC-756Pro2" << "47 48 49";
}

void TestRigControl::fullRead()
{
    QFETCH(QString, model);
    QFETCH(QString, items);
    rigsim::Options o;
    o.devices = {Rig(model.toStdString())};
    QVERIFY(WindowOn(o, model));
    Tzevform &f = *form_;
    f.show();
    QSignalSpy status(&f, &Tzevform::StatusChanged);
    f.Timer1Timer();
    QTRY_COMPARE(f.PanelText(0), QStringLiteral("Ready"));

    QList<QByteArray> expected = {"19 00", "1a 02 01", "1a 02 02", "1a 02 03", "1a 02 04", "14 0c"};
    QStringList texts = {"Connecting...", "Reading M1 ...", "Reading M2 ...", "Reading M3 ...",
                         "Reading M4 ...", "Reading Key Speed..."};
    if (!items.isEmpty()) {
        for (const QString &item : items.split(' '))
            expected << ("1a 05 " + item.toLatin1().toLower());
        texts << "Reading Short number style..." << "Reading Short number style..."
              << "Reading current serial number...";
    }
    texts << "Ready";
    QCOMPARE(Bodies(*sim_), expected);
    QStringList shown;
    for (const QList<QVariant> &call : status)
        if (call.at(0).toInt() == 0)
            shown << call.at(1).toString();
    QCOMPARE(shown, texts);

    QCOMPARE(f.cb1->currentText(), QStringLiteral("CQ TEST DE K1ABC"));
    QCOMPARE(f.cb2->currentText(), QStringLiteral("TU 5NN"));
    QCOMPARE(f.cb3->currentText(), QString());
    QCOMPARE(f.cb4->currentText(), QStringLiteral("QRZ?"));
    QCOMPARE(f.lbl1->text(), QStringLiteral("16"));
    QCOMPARE(f.lbl3->text(), QStringLiteral("0"));
    QCOMPARE(f.lbl4->text(), QStringLiteral("4"));
    QCOMPARE(f.seSpeed->value(), 28);
    if (!items.isEmpty()) {
        QCOMPARE(f.rgNumStyle->ItemIndex(), 3);
        QCOMPARE(f.rgtrig->ItemIndex(), 2);
        QCOMPARE(f.seSerNr->value(), 1234);
    }
    QCOMPARE(f.cb1->count(), 3);  // the history: three texts, the empty one left out
    QVERIFY(f.cb1->isEnabled() && f.btStore1->isEnabled() && f.btStoreAll->isEnabled());
    QCOMPARE(f.btStoreExit->text(), QStringLiteral("Store all && E&xit"));
    QCOMPARE(f.gbSerNr->isVisible(), !items.isEmpty());
    QCOMPARE(f.comled->color(), RoundLed::Lime);
    QVERIFY(A::DataRead(f));
    QCOMPARE(A::CycleState(f), std::uint8_t(csIdle));
}

void TestRigControl::noRig()
{
    rigsim::Options o;
    o.faults.silentAfterFrames = 0;  // a line on which nothing answers
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro")));
    Tzevform &f = *form_;
    f.Timer1Timer();
    QCOMPARE(f.PanelText(0), QStringLiteral("Connecting..."));
    for (int step = 1; step <= 3; ++step) {
        f.Timer1Timer();
        QCOMPARE(A::CycleState(f), std::uint8_t(csAwaitId));
    }
    QVERIFY(modal_->texts.isEmpty());
    f.Timer1Timer();  // the 4th step after the ID query gives up
    QCOMPARE(modal_->texts, QStringList{"Rig is not responding."});
    QCOMPARE(modal_->titles, QStringList{"Error"});
    QCOMPARE(modal_->buttons.value(0), QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(f.PanelText(0), QStringLiteral("Rig not responding"));
    QCOMPARE(A::CycleState(f), std::uint8_t(csIdle));
    QCOMPARE(f.comled->color(), RoundLed::Red);
    QVERIFY(!f.cb1->isEnabled());
    QVERIFY(!A::DataRead(f));
    f.Timer1Timer();  // nothing retries by itself
    QCOMPARE(modal_->texts.size(), 1);
}

void TestRigControl::otherModelOnly()
{
    rigsim::Options o;
    o.devices = {Rig("IC-746")};
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro")));
    Tzevform &f = *form_;
    f.Timer1Timer();
    QTRY_COMPARE(A::RigIdList(f), QStringLiteral("56 "));
    // The other rig's reply was one unsuccessful step; three ticks remain.
    for (int step = 0; step < 3; ++step)
        f.Timer1Timer();
    QCOMPARE(modal_->texts, QStringList{"Rig is not responding."});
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
        form_->Timer1Timer();
        QTRY_COMPARE(form_->PanelText(0), QStringLiteral("Ready"));
        QVERIFY(A::RigIdList(*form_).contains("64 ") && A::RigIdList(*form_).contains("56 "));
        delete form_;
        form_ = nullptr;
        sim_.reset();
    }
}

void TestRigControl::memoryReplyForAnotherNumber()
{
    form_ = new Tzevform;
    Tzevform &f = *form_;
    f.edadr->SetText(QStringLiteral("5C"));
    A::CycleState(f) = csReadMemory;
    A::MemoryNumber(f) = 2;
    A::RetriesLeft(f) = 4;
    Feed(f, Hex("FE FE E0 5C 1A 02 03") + "TEST" + Hex("FD"));
    QCOMPARE(f.cb3->currentText(), QStringLiteral("TEST"));
    QCOMPARE(f.cb2->currentText(), QString());
    QCOMPARE(A::MemoryNumber(f), 3);  // the cycle asks for M3 next
    QCOMPARE(f.PanelText(0), QStringLiteral("Reading M3 ..."));

    Feed(f, Hex("FE FE E0 5C 1A 02 00 41 FD"));  // number 0 counts as no answer
    QCOMPARE(A::RetriesLeft(f), 3);
    QCOMPARE(A::MemoryNumber(f), 3);
    Feed(f, Hex("FE FE E0 5C 1A 02 07 41 FD"));  // above 4: no field, but onwards
    QCOMPARE(A::MemoryNumber(f), 4);
    QCOMPARE(f.cb4->currentText(), QString());
}

void TestRigControl::valuesOutOfRange()
{
    form_ = new Tzevform;
    Tzevform &f = *form_;
    f.show();
    A::ModelName(f) = QStringLiteral("IC-756Pro2");
    f.ApplyModel(A::ModelName(f));
    A::CycleState(f) = csReadKeySpeed;
    Feed(f, Hex("FE FE E0 64 14 0C 03 00 FD"));  // 300
    QCOMPARE(f.seSpeed->value(), 255);
    Feed(f, Hex("FE FE E0 64 1A 05 47 07 FD"));
    QCOMPARE(f.rgNumStyle->ItemIndex(), 4);
    Feed(f, Hex("FE FE E0 64 1A 05 48 09 FD"));
    QCOMPARE(f.rgtrig->ItemIndex(), 3);
    Feed(f, Hex("FE FE E0 64 1A 05 49 00 00 FD"));
    QCOMPARE(f.seSerNr->value(), 1);
    QCOMPARE(f.PanelText(0), QStringLiteral("Ready"));
    QVERIFY(f.cb1->isEnabled());
}

// A reply longer than the model's memory: the field, its counter and the
// history all hold what the field can show.
void TestRigControl::memoryLongerThanField()
{
    form_ = new Tzevform;
    Tzevform &f = *form_;
    A::ModelName(f) = QStringLiteral("IC-746");
    f.ApplyModel(A::ModelName(f));
    A::CycleState(f) = csReadMemory;
    A::MemoryNumber(f) = 1;
    Feed(f, Hex("FE FE E0 56 1A 02 01") + QByteArray(60, 'K') + Hex("FD"));
    QCOMPARE(f.cb1->currentText(), QString(50, QLatin1Char('K')));
    QCOMPARE(f.lbl1->text(), QStringLiteral("50"));
    QCOMPARE(f.cb1->itemText(f.cb1->count() - 1), QString(50, QLatin1Char('K')));
}

void TestRigControl::freshReadDuringRead()
{
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro")};
    o.faults.replyDelayMs = 100;
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro")));
    Tzevform &f = *form_;
    f.Timer1Timer();
    QTRY_COMPARE(f.PanelText(0), QStringLiteral("Reading M2 ..."));
    f.edadr->SetText(QStringLiteral("5D"));  // a new address: read afresh
    QCOMPARE(A::CycleState(f), std::uint8_t(csConnect));
    // The late reply to M2 comes from 5C, no longer the rig's address, and
    // moves nothing; the next tick starts over.
    QTest::qWait(300);
    QCOMPARE(A::CycleState(f), std::uint8_t(csConnect));
    f.Timer1Timer();
    QCOMPARE(f.PanelText(0), QStringLiteral("Connecting..."));
    QVERIFY(A::RigIdList(f).isEmpty() || A::RigIdList(f) == QStringLiteral("5C "));
    QTRY_VERIFY(Bodies(*sim_).count("19 00") == 2);
}

void TestRigControl::stepFailureInReceiveHandler()
{
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro")};
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro")));
    Tzevform &f = *form_;
    f.edadr->SetText(QStringLiteral("ZZ"));
    f.Timer1Timer();  // the ID query goes to 00; its reply's step needs the address
    QTRY_COMPARE(modal_->texts.size(), 1);
    QVERIFY2(modal_->texts.first().contains("'ZZ'"), qPrintable(modal_->texts.first()));
    QCOMPARE(A::RxState(f), std::uint8_t(rsIdle));
    // Reception goes on.
    f.edadr->SetText(QStringLiteral("5C"));
    A::CycleState(f) = csIdle;
    f.SendCommand(0x5C, Hex("14 0C 00 20"));
    QTRY_VERIFY(A::GotOk(f));
}

void TestRigControl::replyWhileIdleOnlyStores()
{
    form_ = new Tzevform;
    Tzevform &f = *form_;
    f.edadr->SetText(QStringLiteral("5C"));
    A::CycleState(f) = csIdle;
    Feed(f, Hex("FE FE E0 5C 14 0C 00 30 FD"));
    QCOMPARE(A::KeySpeedValue(f), 30);
    QCOMPARE(A::CycleState(f), std::uint8_t(csIdle));
    QCOMPARE(f.seSpeed->value(), 0);
}

void TestRigControl::storeMemoryTrimmedUpperPadded()
{
    ReadyOn("IC-746Pro");
    Tzevform &f = *form_;
    f.cb2->setEditText(QStringLiteral("  cq test  "));
    f.btStore1Click(2);
    QCOMPARE(sim_->device().memories[1], Padded("CQ TEST", 50));
    QCOMPARE(f.cb2->currentText(), QStringLiteral("  cq test  "));
    QVERIFY(f.cb1->findText(QStringLiteral("CQ TEST"), Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0);
    QCOMPARE(f.cb4->itemText(f.cb4->count() - 1), QStringLiteral("CQ TEST"));
    QCOMPARE(f.PanelText(1), QString());
}

void TestRigControl::storeAll_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QList<QByteArray>>("settings");
    QTest::newRow("IC-746") << "IC-746" << QList<QByteArray>{"14 0c 00 33"};
    QTest::newRow("IC-756Pro") << "IC-756Pro" << QList<QByteArray>{"14 0c 00 33"};
    QTest::newRow("IC-746Pro") << "IC-746Pro"
                               << QList<QByteArray>{"14 0c 00 33", "1a 05 51 01", "1a 05 52 02", "1a 05 53 00 42"};
    QTest::newRow("IC-756Pro2") << "IC-756Pro2"
                                << QList<QByteArray>{"14 0c 00 33", "1a 05 47 01", "1a 05 48 02", "1a 05 49 00 42"};
}

void TestRigControl::storeAll()
{
    QFETCH(QString, model);
    QFETCH(QList<QByteArray>, settings);
    ReadyOn(model.toStdString());
    Tzevform &f = *form_;
    const size_t before = sim_->receivedFrames().size();
    f.cb1->setEditText(QStringLiteral("cq cq test"));
    f.cb3->setEditText(QStringLiteral("5nn tu"));
    f.seSpeed->setValue(33);
    f.rgNumStyle->SetItemIndex(1);
    f.rgtrig->SetItemIndex(2);  // the choice "3"
    f.seSerNr->setValue(42);
    QSignalSpy status(&f, &Tzevform::StatusChanged);
    f.btStoreAllClick();

    QList<QByteArray> bodies = Bodies(*sim_).mid(int(before));
    QCOMPARE(bodies.size(), 4 + settings.size());
    for (int n = 0; n < 4; ++n)
        QVERIFY(bodies.at(n).startsWith(QByteArray("1a 02 0") + char('1' + n)));
    QCOMPARE(bodies.mid(4), settings);
    QCOMPARE(status.first().at(1).toString(), QStringLiteral("Storing data..."));
    QCOMPARE(f.PanelText(0), QStringLiteral("Ready"));
    QCOMPARE(f.PanelText(1), QString());
    QVERIFY(f.cb1->isEnabled());

    // The rig now holds what the window shows.
    const rigsim::DeviceState rig = sim_->device();
    QComboBox *fields[] = {f.cb1, f.cb2, f.cb3, f.cb4};
    for (int n = 0; n < 4; ++n)
        QCOMPARE(Trimmed(rig.memories[n]), fields[n]->currentText().trimmed().toUpper());
    QCOMPARE(rig.keySpeed, f.seSpeed->value());
    if (settings.size() > 1) {
        QCOMPARE(rig.numberStyle, f.rgNumStyle->ItemIndex());
        QCOMPARE(rig.trigger, f.rgtrig->ItemIndex());
        QCOMPARE(rig.serialNumber, f.seSerNr->value());
    }
}

void TestRigControl::ngThenOk()
{
    ReadyOn("IC-756Pro");
    Tzevform &f = *form_;
    rigsim::Faults faults;
    faults.ngCommands = {{0x1A, 0x02, 0x03}};
    sim_->setFaults(faults);
    f.btStore1Click(3);
    QCOMPARE(f.PanelText(1), QStringLiteral("Error writing M3"));
    f.btStore1Click(4);
    QCOMPARE(f.PanelText(1), QString());
}

void TestRigControl::storeAllNgForM2Only()
{
    ReadyOn("IC-756Pro2");
    Tzevform &f = *form_;
    rigsim::Faults faults;
    faults.ngCommands = {{0x1A, 0x02, 0x02}};
    sim_->setFaults(faults);
    QSignalSpy status(&f, &Tzevform::StatusChanged);
    f.btStoreAllClick();
    QVERIFY(status.contains(QList<QVariant>{1, QStringLiteral("Error writing M2")}));
    QCOMPARE(f.PanelText(1), QString());  // cleared by the store of M3
    QCOMPARE(f.PanelText(0), QStringLiteral("Ready"));
    QCOMPARE(Bodies(*sim_).last(), QByteArray("1a 05 49 12 34"));
}

void TestRigControl::silentRigBoundedWait()
{
    ReadyOn("IC-756Pro2");
    Tzevform &f = *form_;
    A::StoreTimeoutMs(f) = 150;
    rigsim::Faults faults;
    faults.silentAfterFrames = 0;
    sim_->setFaults(faults);
    f.btStore1Click(1);
    QCOMPARE(f.PanelText(1), QStringLiteral("Error writing M1: no answer from the rig"));
    QVERIFY(!A::StoreBusy(f));

    // Store-all goes on through every write and still ends with "Ready".
    QSignalSpy status(&f, &Tzevform::StatusChanged);
    f.btStoreAllClick();
    QCOMPARE(f.PanelText(0), QStringLiteral("Ready"));
    QCOMPARE(f.PanelText(1), QStringLiteral("Error writing serial number: no answer from the rig"));
    QVERIFY(f.cb1->isEnabled());
}

void TestRigControl::storeDuringStoreDoesNothing()
{
    ReadyOn("IC-756Pro");
    Tzevform &f = *form_;
    rigsim::Faults faults;
    faults.replyDelayMs = 150;
    sim_->setFaults(faults);
    const size_t before = sim_->receivedFrames().size();
    bool nestedRan = false;
    QTimer::singleShot(40, &f, [&] {
        QVERIFY(A::StoreBusy(f));
        f.btStore1Click(2);
        f.btStoreAllClick();
        f.btStoreExitClick();
        nestedRan = true;
    });
    f.btStore1Click(1);
    QVERIFY(nestedRan);
    QCOMPARE(sim_->receivedFrames().size(), before + 1);
    QCOMPARE(f.PanelText(1), QString());
    QVERIFY(f.Serial1->Active());
}

void TestRigControl::storeExitAfterRigNotResponding()
{
    rigsim::Options o;
    o.faults.silentAfterFrames = 0;
    QVERIFY(WindowOn(o, QStringLiteral("IC-756Pro2")));
    Tzevform &f = *form_;
    f.show();
    for (int step = 0; step < 5; ++step)
        f.Timer1Timer();
    QCOMPARE(f.PanelText(0), QStringLiteral("Rig not responding"));
    const size_t before = sim_->receivedFrames().size();
    f.btStoreExitClick();
    QCOMPARE(sim_->receivedFrames().size(), before);
    QVERIFY(!f.Serial1->Active());
    QVERIFY(!f.isVisible());
}

void TestRigControl::storeExitAfterReadWritesAll()
{
    ReadyOn("IC-756Pro");
    Tzevform &f = *form_;
    f.show();
    f.cb4->setEditText(QStringLiteral("73"));
    f.btStoreExitClick();
    QCOMPARE(sim_->device().memories[3], Padded("73", 55));
    QVERIFY(!f.Serial1->Active());
    QVERIFY(!f.isVisible());
}

QTEST_MAIN(TestRigControl)
#include "test_rigcontrol.moc"
