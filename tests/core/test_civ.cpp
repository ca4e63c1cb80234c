// CI-V link: BCD coding, the frames the window sends, and the receiver
// with its dispatch.
#include "Serial4.h"
#include "addressedit.h"
#include "civt_support.h"
#include "modal.h"
#include "ptypeer.h"
#include "radiogroup.h"
#include "zevform_access.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

using A = TzevformAccess;

namespace {
QByteArray Hex(const char *Text)
{
    return QByteArray::fromHex(QByteArray(Text).replace(' ', ""));
}

QByteArray Frame(const char *To, const char *Body)
{
    return Hex("FE FE") + Hex(To) + Hex("E0") + Hex(Body) + Hex("FD");
}
}  // namespace

class TestCiv : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bcdTable_data();
    void bcdTable();
    void bcdRoundTrip();
    void bcdRefusesOutOfRange();
    void bcdOddNibbles();

    void civAddress_data();
    void civAddress();

    void stateAfterCreation();
    void applyModel_data();
    void applyModel();

    void sendCommandFrame();
    void idQueryIgnoresAddressField();
    void closedPortSendsNothing();
    void readRequestsPerModel_data();
    void readRequestsPerModel();
    void storeAllFramesPerModel_data();
    void storeAllFramesPerModel();

    void receiver_data();
    void receiver();
    void longFrames();
    void storeWaitsForTheRigItself();
    void storeToARigThatDoesNotRead();
    void splitAtEveryByte();

private:
    void OpenOnPeer();
    // An IC-756Pro at 5C on the peer, as after a read that reached "Ready".
    Tzevform &StoreReadyOnPeer();
    QTemporaryDir settingsDir_;
    Tzevform *form_ = nullptr;
    PtyPeer *peer_ = nullptr;
    // Answers any message box a test provokes, so none can block the run.
    ModalAnswerer modal_;
};

void TestCiv::initTestCase()
{
    QVERIFY(settingsDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
}

void TestCiv::init()
{
    peer_ = new PtyPeer;
    QVERIFY(peer_->ok());
    qputenv("TOLVANE_COM2", peer_->path().toLocal8Bit());
    form_ = new Tzevform;
}

void TestCiv::cleanup()
{
    delete form_;
    form_ = nullptr;
    delete peer_;
    peer_ = nullptr;
}

void TestCiv::OpenOnPeer()
{
    form_->Serial1->SetPort(2);
    form_->Serial1->SetActive(true);
    QVERIFY(form_->Serial1->Active());
}

Tzevform &TestCiv::StoreReadyOnPeer()
{
    OpenOnPeer();
    Tzevform &f = *form_;
    A::ModelName(f) = QStringLiteral("IC-756Pro");
    f.ApplyModel(A::ModelName(f));
    A::MarkReadComplete(f);
    return f;
}

void TestCiv::bcdTable_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("0") << 0 << Hex("00 00");
    QTest::newRow("5") << 5 << Hex("00 05");
    QTest::newRow("99") << 99 << Hex("00 99");
    QTest::newRow("100") << 100 << Hex("01 00");
    QTest::newRow("128") << 128 << Hex("01 28");
    QTest::newRow("255") << 255 << Hex("02 55");
    QTest::newRow("1234") << 1234 << Hex("12 34");
    QTest::newRow("9999") << 9999 << Hex("99 99");
}

void TestCiv::bcdTable()
{
    QFETCH(int, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(IntToBcd(value), bytes);
    QCOMPARE(BcdToInt(std::uint8_t(bytes[0]), std::uint8_t(bytes[1])), value);
}

void TestCiv::bcdRoundTrip()
{
    for (int v = 0; v <= 9999; ++v) {
        const QByteArray b = IntToBcd(v);
        QCOMPARE(b.size(), 2);
        if (BcdToInt(std::uint8_t(b[0]), std::uint8_t(b[1])) != v)
            QFAIL(qPrintable(QStringLiteral("round trip of %1 gave %2").arg(v).arg(BcdToInt(b[0], b[1]))));
    }
}

void TestCiv::bcdRefusesOutOfRange()
{
    for (int v : {-1, 10000, 12345}) {
        try {
            IntToBcd(v);
            QFAIL("no exception");
        } catch (const std::out_of_range &e) {
            QVERIFY2(QString::fromLatin1(e.what()).contains(QString::number(v)), e.what());
        }
    }
}

void TestCiv::bcdOddNibbles()
{
    QCOMPARE(BcdToInt(0x00, 0x0A), 10);
    QCOMPARE(BcdToInt(0x0A, 0x00), 1000);
}

void TestCiv::civAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("address");  // -1: refused
    QTest::newRow("5C") << "5C" << 0x5C;
    QTest::newRow("lower case") << "5c" << 0x5C;
    QTest::newRow("5 and blank") << "5 " << 0x05;
    QTest::newRow("blank and 5") << " 5" << -1;
    QTest::newRow("two blanks") << "  " << -1;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("not hex") << "G1" << -1;
    QTest::newRow("control at end") << "E\t" << 0x0E;
}

void TestCiv::civAddress()
{
    QFETCH(QString, text);
    QFETCH(int, address);
    if (address >= 0) {
        QCOMPARE(Tzevform::ParseCivAddress(text), address);
        return;
    }
    try {
        Tzevform::ParseCivAddress(text);
        QFAIL("accepted");
    } catch (const std::invalid_argument &e) {
        QVERIFY2(QString::fromLatin1(e.what()).contains("'" + text + "'"), e.what());
    }
}

void TestCiv::stateAfterCreation()
{
    Tzevform &f = *form_;
    QCOMPARE(A::ModelName(f), QStringLiteral("IC-756Pro"));
    QCOMPARE(A::ModelId(f), QStringLiteral("5C"));
    QCOMPARE(A::MaxMessageLength(f), 55);
    QVERIFY(!A::HasKeySpeed(f) && !A::HasNumberStyle(f) && !A::HasTrigger(f) && !A::HasSerialNumber(f));
    QCOMPARE(A::CycleState(f), std::uint8_t(csOff));
    for (int *v : {&A::KeySpeedValue(f), &A::NumberStyleValue(f), &A::TriggerValue(f), &A::SerialNumberValue(f)})
        QCOMPARE(*v, -1);
    QVERIFY(!A::GotOk(f) && !A::GotNg(f));
    QVERIFY(!A::Activated(f));
    QVERIFY(!f.cb1->isEnabled() && !f.btStore4->isEnabled() && !f.btStoreAll->isEnabled());
    QVERIFY(f.btStoreExit->isEnabled());
    QCOMPARE(f.btStoreExit->text(), QStringLiteral("E&xit"));
    QCOMPARE(f.edadr->Text(), QStringLiteral("  "));
}

void TestCiv::applyModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("serialSettings");
    QTest::newRow("IC-746") << "IC-746" << "56" << 50 << false;
    QTest::newRow("IC-746Pro") << "IC-746Pro" << "66" << 50 << true;
    QTest::newRow("IC-756Pro") << "IC-756Pro" << "5C" << 55 << false;
    QTest::newRow("IC-756Pro2") << "IC-756Pro2" << "64" << 55 << true;
    // A name outside the table keeps the id and flags as they were (here the
    // values after creation) and lifts the length limit.
    QTest::newRow("lower case") << "ic-756pro2" << "5C" << 0 << false;
}

void TestCiv::applyModel()
{
    QFETCH(QString, model);
    QFETCH(QString, id);
    QFETCH(int, length);
    QFETCH(bool, serialSettings);
    Tzevform &f = *form_;
    f.show();
    A::ModelName(f) = model;
    f.ApplyModel(model);
    QCOMPARE(A::ModelId(f), id);
    QCOMPARE(A::MaxMessageLength(f), length);
    QCOMPARE(f.modlabel->text(), model);
    QCOMPARE(f.edadr->Text(), id);
    const int limit = length > 0 ? length : 32767;
    for (QComboBox *cb : {f.cb1, f.cb2, f.cb3, f.cb4})
        QCOMPARE(cb->lineEdit()->maxLength(), limit);
    const bool known = length > 0;
    QCOMPARE(f.gbKeySpeed->isVisible(), known);
    QCOMPARE(f.gbSerNr->isVisible(), serialSettings);
    QCOMPARE(f.rgtrig->isVisible(), serialSettings);
    QCOMPARE(f.rgNumStyle->isVisible(), serialSettings);

    // Switching to a model without serial-number settings hides them again.
    A::ModelName(f) = QStringLiteral("IC-756Pro");
    f.ApplyModel(QStringLiteral("IC-756Pro"));
    QVERIFY(f.gbKeySpeed->isVisible());
    QVERIFY(!f.gbSerNr->isVisible() && !f.rgtrig->isVisible() && !f.rgNumStyle->isVisible());
    QCOMPARE(f.edadr->Text(), QStringLiteral("5C"));
    QCOMPARE(f.cb1->lineEdit()->maxLength(), 55);
}

void TestCiv::sendCommandFrame()
{
    OpenOnPeer();
    form_->SendCommand(0x5C, Hex("1A 02 01"));
    QCOMPARE(peer_->read(), Hex("FE FE 5C E0 1A 02 01 FD"));
}

void TestCiv::idQueryIgnoresAddressField()
{
    OpenOnPeer();
    Tzevform &f = *form_;
    f.edadr->SetText(QStringLiteral("64"));  // the query asks every device, not this one
    A::CycleState(f) = csConnect;
    f.Timer1Timer();
    QCOMPARE(peer_->read(), Hex("FE FE 00 E0 19 00 FD"));
    QCOMPARE(A::CycleState(f), std::uint8_t(csAwaitId));
    QCOMPARE(A::RetriesLeft(f), 3);
    QCOMPARE(f.PanelText(0), QStringLiteral("Connecting..."));
}

void TestCiv::closedPortSendsNothing()
{
    OpenOnPeer();
    Tzevform &f = *form_;
    f.Serial1->SetActive(false);
    A::GotOk(f) = true;
    f.SendCommand(0x5C, Hex("1A 02 01"));
    QVERIFY(A::GotOk(f));
    QCOMPARE(peer_->read(50, 200), QByteArray());
}

void TestCiv::readRequestsPerModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("requests");
    QTest::newRow("IC-756Pro2") << "IC-756Pro2"
                                << Frame("64", "1A 02 01") + Frame("64", "14 0C") + Frame("64", "1A 05 47") +
                                       Frame("64", "1A 05 48") + Frame("64", "1A 05 49");
    QTest::newRow("IC-746Pro") << "IC-746Pro"
                               << Frame("66", "1A 02 01") + Frame("66", "14 0C") + Frame("66", "1A 05 51") +
                                      Frame("66", "1A 05 52") + Frame("66", "1A 05 53");
}

// Each read request as the read cycle composes it, stepping the cycle by
// hand from one state to the next.
void TestCiv::readRequestsPerModel()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, requests);
    OpenOnPeer();
    Tzevform &f = *form_;
    A::ModelName(f) = model;
    f.ApplyModel(model);

    A::CycleState(f) = csAwaitId;
    A::RigIdList(f) = A::ModelId(f) + QLatin1Char(' ');
    f.Timer1Timer();  // finds the id, asks for M1
    A::CycleState(f) = csReadMemory;
    A::MemoryNumber(f) = 4;
    A::ReceivedMemoryNumber(f) = 4;
    f.Timer1Timer();  // M4 was the last memory: asks for the key speed
    A::KeySpeedValue(f) = 128;
    f.Timer1Timer();
    A::NumberStyleValue(f) = 1;
    f.Timer1Timer();
    A::TriggerValue(f) = 2;
    f.Timer1Timer();
    QCOMPARE(peer_->read().toHex(' '), requests.toHex(' '));
    QCOMPARE(A::CycleState(f), std::uint8_t(csReadSerialNumber));
}

void TestCiv::storeAllFramesPerModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("IC-756Pro") << "IC-756Pro" << Frame("5C", "14 0C 02 55");
    QTest::newRow("IC-756Pro2") << "IC-756Pro2"
                                << Frame("64", "14 0C 02 55") + Frame("64", "1A 05 47 03") +
                                       Frame("64", "1A 05 48 02") + Frame("64", "1A 05 49 12 34");
    QTest::newRow("IC-746Pro") << "IC-746Pro"
                               << Frame("66", "14 0C 02 55") + Frame("66", "1A 05 51 03") +
                                      Frame("66", "1A 05 52 02") + Frame("66", "1A 05 53 12 34");
}

// Store-all's writes as they reach the line: four padded memories, then the
// settings the model has. Nobody answers, so each write waits briefly.
void TestCiv::storeAllFramesPerModel()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, settings);
    OpenOnPeer();
    Tzevform &f = *form_;
    A::ModelName(f) = model;
    f.ApplyModel(model);
    A::StoreTimeoutMs(f) = 20;
    f.seSpeed->setValue(255);
    f.rgNumStyle->SetItemIndex(3);  // "190 as ANT"
    f.rgtrig->SetItemIndex(2);      // "3"
    f.seSerNr->setValue(1234);
    f.cb1->setEditText(QStringLiteral("cq test"));
    A::MarkReadComplete(f);
    f.btStoreAllClick();

    const int length = A::MaxMessageLength(f);
    const QByteArray to = A::ModelId(f).toLatin1();
    QByteArray expected;
    for (int n = 1; n <= 4; ++n) {
        QByteArray text = n == 1 ? QByteArray("CQ TEST") : QByteArray();
        text = text.leftJustified(length, ' ');
        expected += Hex("FE FE") + QByteArray::fromHex(to) + Hex("E0 1A 02") + char(n) + text + Hex("FD");
    }
    expected += settings;
    QCOMPARE(peer_->read().toHex(' '), expected.toHex(' '));
    QCOMPARE(f.PanelText(0), QStringLiteral("Ready"));
}

void TestCiv::receiver_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("ng");
    QTest::addColumn<int>("memoryNumber");
    QTest::addColumn<QString>("memoryText");
    QTest::addColumn<int>("keySpeed");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("trigger");
    QTest::addColumn<int>("serial");
    QTest::addColumn<int>("steps");  // read-cycle steps run

    auto row = [](const char *name, const QByteArray &bytes) -> QTestData & {
        return QTest::newRow(name) << bytes;
    };
    const QString none;
    row("id reply", Hex("FE FE E0 5C 19 00 5C FD")) << "5C " << false << false << 0 << none << -1 << -1 << -1 << -1 << 1;
    row("own echo", Hex("FE FE 5C E0 1A 02 01 FD")) << none << false << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("ok", Hex("FE FE E0 5C FB FD")) << none << true << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("ng", Hex("FE FE E0 5C FA FD")) << none << false << true << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("memory", Hex("FE FE E0 5C 1A 02 03") + "CQ TEST  " + Hex("FD"))
        << none << false << false << 3 << "CQ TEST" << -1 << -1 << -1 << -1 << 1;
    row("memory blanks both ends", Hex("FE FE E0 5C 1A 02 02") + QByteArray("\x01 TU \x1F", 6) + Hex("FD"))
        << none << false << false << 2 << "TU" << -1 << -1 << -1 << -1 << 1;
    row("serial two bytes", Hex("FE FE E0 5C 1A 05 49 12 34 FD"))
        << none << false << false << 0 << none << -1 << -1 << -1 << 1234 << 1;
    row("serial one byte", Hex("FE FE E0 5C 1A 05 53 07 FD"))
        << none << false << false << 0 << none << -1 << -1 << -1 << 7 << 1;
    row("style", Hex("FE FE E0 5C 1A 05 47 03 FD")) << none << false << false << 0 << none << -1 << 3 << -1 << -1 << 1;
    row("trigger", Hex("FE FE E0 5C 1A 05 52 02 FD")) << none << false << false << 0 << none << -1 << -1 << 2 << -1 << 1;
    row("other item", Hex("FE FE E0 5C 1A 05 4C 01 FD")) << none << false << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("key speed", Hex("FE FE E0 5C 14 0C 02 55 FD")) << none << false << false << 0 << none << 255 << -1 << -1 << -1 << 1;
    row("key speed no body", Hex("FE FE E0 5C 14 FD")) << none << false << false << 0 << none << 0 << -1 << -1 << -1 << 1;
    row("id no body", Hex("FE FE E0 5C 19 FD")) << "00 " << false << false << 0 << none << -1 << -1 << -1 << -1 << 1;
    row("command 03", Hex("FE FE E0 5C 03 00 00 10 14 00 FD"))
        << none << false << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("command 1D", Hex("FE FE E0 5C 1D FB FD")) << none << false << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("to F1", Hex("FE FE F1 5C FB FD")) << none << false << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("from FF", Hex("FE FE E0 FF FB FD")) << none << false << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("three FE", Hex("FE FE FE E0 5C FB FD")) << none << false << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("four FE", Hex("FE FE FE FE E0 5C FB FD")) << none << false << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("five FE", Hex("FE FE FE FE FE E0 5C FB FD")) << none << true << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("six FE then a frame", Hex("FE FE FE FE FE FE FE FE E0 5C FB FD"))
        << none << true << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("noise before", Hex("00 12 FD E0 FE FE E0 5C FB FD")) << none << true << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    // On a shared line: only replies to us from the rig at the field's
    // address (5C here) count; ID replies count from any device.
    row("request of another controller", Hex("FE FE 5C E1 1A 02 01 FD"))
        << none << false << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("ok to another controller", Hex("FE FE E1 5C FB FD")) << none << false << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("ok from another rig", Hex("FE FE E0 64 FB FD")) << none << false << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("memory from another rig", Hex("FE FE E0 64 1A 02 01 41 FD"))
        << none << false << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("transceive broadcast", Hex("FE FE 00 5C 14 0C 01 00 FD")) << none << false << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("id from another device", Hex("FE FE E0 64 19 00 64 FD")) << "64 " << false << false << 0 << none << -1 << -1 << -1 << -1 << 1;
    row("id to another controller", Hex("FE FE E1 64 19 00 64 FD")) << none << false << false << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("same id twice", Hex("FE FE E0 5C 19 00 5C FD FE FE E0 5C 19 00 5C FD"))
        << "5C " << false << false << 0 << none << -1 << -1 << -1 << -1 << 2;
    // An unfinished frame swallows the next one as its data.
    row("unfinished frame", Hex("FE FE E0 5C 1A 02 01 41 FE FE E0 5C FB FD"))
        << none << false << false << 1 << QString::fromLatin1("A\xFE\xFE\xE0\\\xFB") << -1 << -1 << -1 << -1 << 1;
}

void TestCiv::receiver()
{
    QFETCH(QByteArray, bytes);
    Tzevform &f = *form_;
    // A cycle that waits for an ID no device has: every step it runs counts
    // down its retries and sends nothing (the port is closed).
    f.edadr->SetText(QStringLiteral("5C"));
    A::CycleState(f) = csAwaitId;
    A::ModelId(f) = QStringLiteral("XX");
    A::RetriesLeft(f) = 100;
    for (char b : bytes)
        f.ReceiveByte(std::uint8_t(b));

    QTEST(A::RigIdList(f), "ids");
    QTEST(A::GotOk(f), "ok");
    QTEST(A::GotNg(f), "ng");
    QTEST(A::ReceivedMemoryNumber(f), "memoryNumber");
    QTEST(A::ReceivedMemoryText(f), "memoryText");
    QTEST(A::KeySpeedValue(f), "keySpeed");
    QTEST(A::NumberStyleValue(f), "style");
    QTEST(A::TriggerValue(f), "trigger");
    QTEST(A::SerialNumberValue(f), "serial");
    QTEST(100 - A::RetriesLeft(f), "steps");
    QVERIFY(A::QueueEmpty(f));
}

void TestCiv::longFrames()
{
    Tzevform &f = *form_;
    f.edadr->SetText(QStringLiteral("5C"));
    // 257 body bytes fit: 02, the memory number and 255 characters.
    QByteArray fits = Hex("FE FE E0 5C 1A 02 04") + QByteArray(255, 'X') + Hex("FD");
    for (char b : fits)
        f.ReceiveByte(std::uint8_t(b));
    QCOMPARE(A::ReceivedMemoryNumber(f), 4);
    QCOMPARE(A::ReceivedMemoryText(f), QString(255, QLatin1Char('X')));

    // One more is dropped as a whole, and the next frame is received.
    A::ReceivedMemoryNumber(f) = 0;
    QByteArray tooLong = Hex("FE FE E0 5C 1A 02 03") + QByteArray(256, 'Y') + Hex("FD");
    for (char b : tooLong + Hex("FE FE E0 5C FB FD"))
        f.ReceiveByte(std::uint8_t(b));
    QCOMPARE(A::ReceivedMemoryNumber(f), 0);
    QVERIFY(A::GotOk(f));
    QCOMPARE(A::RxState(f), std::uint8_t(rsIdle));
    QVERIFY(!A::FrameInProgress(f));
}

// On a shared line an OK to another controller, or from another rig, does
// not end a store's wait; only the rig's own answer to us does.
void TestCiv::storeWaitsForTheRigItself()
{
    Tzevform &f = StoreReadyOnPeer();
    A::StoreTimeoutMs(f) = 300;
    QTimer::singleShot(30, &f, [this] { peer_->write(Hex("FE FE E1 5C FB FD FE FE E0 64 FB FD")); });
    f.btStore1Click(1);
    QCOMPARE(f.PanelText(1), QStringLiteral("Error writing M1: no answer from the rig"));

    QTimer::singleShot(30, &f, [this] { peer_->write(Hex("FE FE E0 5C FB FD")); });
    f.btStore1Click(1);
    QCOMPARE(f.PanelText(1), QString());
}

// A far end that reads nothing: once the line's buffer is full the frame
// cannot go out, and the store says so instead of waiting for an answer.
void TestCiv::storeToARigThatDoesNotRead()
{
    Tzevform &f = StoreReadyOnPeer();
    f.Serial1->SetTimeout(100);
    // Fill what the pseudo-terminal buffers towards the far end. The kernel
    // moves bytes on to the far end's input in the background, which makes
    // room again; it is full once a pass after a pause finds no room.
    const int filler = ::open(QFile::encodeName(peer_->path()).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    QVERIFY(filler >= 0);
    const QByteArray block(4096, 'x');
    for (bool room = true; room;) {
        room = false;
        for (int size : {4096, 256, 16, 1}) {
            while (::write(filler, block.constData(), size) > 0)
                room = true;
            QCOMPARE(errno, EAGAIN);
        }
        QTest::qWait(50);
    }
    ::close(filler);
    f.btStore1Click(1);
    QCOMPARE(f.PanelText(1), QStringLiteral("Error writing M1: the rig does not read"));
    QVERIFY(f.Serial1->Active());
    QVERIFY(modal_.texts.isEmpty());
}

// The same reply arriving in two pieces, cut at every place, through the
// port and the receive handler.
void TestCiv::splitAtEveryByte()
{
    OpenOnPeer();
    Tzevform &f = *form_;
    f.edadr->SetText(QStringLiteral("5C"));
    const QByteArray reply = Hex("FE FE E0 5C 1A 02 03") + "CQ TEST" + Hex("FD");
    for (int cut = 1; cut < reply.size(); ++cut) {
        A::ReceivedMemoryNumber(f) = 0;
        A::ReceivedMemoryText(f).clear();
        peer_->write(reply.left(cut));
        // Every piece before the end mark leaves the receiver inside a frame.
        QTRY_VERIFY(A::RxState(f) != rsIdle);
        QCOMPARE(A::ReceivedMemoryNumber(f), 0);
        peer_->write(reply.mid(cut));
        QTRY_COMPARE(A::ReceivedMemoryNumber(f), 3);
        QCOMPARE(A::ReceivedMemoryText(f), QStringLiteral("CQ TEST"));
    }
}

QTEST_MAIN(TestCiv)
#include "test_civ.moc"
