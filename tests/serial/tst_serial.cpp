// TSerial on a pseudo-terminal: settings and re-opening, error reporting,
// transfers, the message receiver and the event thread.
#include "Serial4.h"
#include "modal.h"
#include "probe.h"
#include "pty.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <termios.h>

namespace {

// The application's default error handler: an exception that leaves a
// handler is caught where Qt delivers the event, and its text kept.
class CatchingApplication : public QApplication {
public:
    using QApplication::QApplication;
    QStringList caught;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            caught << QString::fromUtf8(e.what());
            return false;
        }
    }
};

// What a component reported and delivered.
struct Recorder {
    QList<int> errors;  // ErrorCode as each OnError saw it
    int rxData = 0;
    int txEmpty = 0;

    void attach(TSerial &s)
    {
        s.OnError = [this](TSerial *sender) { errors << sender->ErrorCode(); };
        s.OnRxData = [this](TSerial *) { ++rxData; };
        s.OnTxEmpty = [this](TSerial *) { ++txEmpty; };
    }
};

// A pty as COM2 and a component set up as the main window sets up its port.
struct Line {
    Pty pty;
    TSerial serial;
    TSerialProbe probe{serial};

    Line()
    {
        qputenv("TOLVANE_COM2", pty.path().toLocal8Bit());
        serial.SetPort(2);
        serial.SetDataBits(d8bit);
        serial.SetCheckParity(false);
    }
};

}  // namespace

class TestSerial : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void defaults();
    void deviceControlBlock_data();
    void deviceControlBlock();
    void reopenRules_data();
    void reopenRules();
    void closedPortStoresOnly();
    void invalidBaudrate();

    void errorModes_data();
    void errorModes();
    void exclusiveOpen();
    void badDeviceSetting_data();
    void badDeviceSetting();

    void loopback();
    void readChar();
    void handlerReadsTwoOfFive();
    void writeString_data();
    void writeString();
    void waitForRoom_data();
    void waitForRoom();

    void messageReceiver_data();
    void messageReceiver();
    void messageReceiverWithoutHandler();

    void handlerThrows();
    void closeWhileThreadWaits();
    void destroy();
    void farEndCloses_data();
    void farEndCloses();

private:
    QTemporaryDir config_;
};

void TestSerial::initTestCase()
{
    // The device map must not read the user's own settings.
    QVERIFY(config_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
}

void TestSerial::defaults()
{
    TSerial s;
    QCOMPARE(s.Port(), sPorts(1));
    QCOMPARE(s.Baudrate(), 9600);
    QCOMPARE(s.Parity(), paNone);
    QCOMPARE(s.DataBits(), d7bit);
    QCOMPARE(s.StopBits(), st1bit);
    QCOMPARE(s.RxQueueSize(), 1024);
    QCOMPARE(s.TxQueueSize(), 1024);
    QCOMPARE(s.FlowMode(), fcNone);
    QCOMPARE(s.CheckParity(), true);
    QCOMPARE(s.RxEventMode(), rxNormal);
    QCOMPARE(s.MessageStartChar(), char(2));
    QCOMPARE(s.MessageEndChar(), char(3));
    QCOMPARE(s.MessageAppendCount(), 0);
    QCOMPARE(s.NotifyErrors(), neDialog);
    QCOMPARE(s.ErrorCode(), 0);
    QCOMPARE(s.WaitOnTxFull(), true);
    QCOMPARE(s.Timeout(), 10000u);
    QCOMPARE(s.Active(), false);
    QCOMPARE(s.RxWaiting(), 0);
    QCOMPARE(s.TxWaiting(), 0);
    QVERIFY(!TSerialProbe(s).ThreadStarted());
}

void TestSerial::deviceControlBlock_data()
{
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<bool>("checkParity");
    QTest::addColumn<int>("flow");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("rxQueue");
    QTest::addColumn<int>("baud");
    // expected
    QTest::addColumn<uint>("flags");
    QTest::addColumn<int>("byteSize");
    QTest::addColumn<int>("parityCode");
    QTest::addColumn<int>("stopCode");
    QTest::addColumn<int>("lim");
    QTest::addColumn<uint>("writeTimeout");
    QTest::addColumn<int>("errorCode");  // a pty knows only 8 data bits, no parity
    QTest::addColumn<uint>("iflag");      // INPCK|IXON|IXOFF the device got

    QTest::newRow("main window") << int(d8bit) << false << int(fcNone) << int(paNone) << int(st1bit)
                                 << 1024 << 9600 << 0x0001u << 8 << 0 << 0 << 341 << 0u << 0
                                 << 0u;
    QTest::newRow("defaults") << int(d7bit) << true << int(fcNone) << int(paNone) << int(st1bit)
                              << 1024 << 9600 << 0x0003u << 7 << 0 << 0 << 341 << 0u << EINVAL
                              << uint(INPCK);
    QTest::newRow("rts/cts") << int(d8bit) << false << int(fcRTS_CTS) << int(paNone) << int(st1bit)
                             << 1024 << 19200 << 0x2005u << 8 << 0 << 0 << 341 << 500u << 0 << 0u;
    QTest::newRow("xon/xoff") << int(d8bit) << false << int(fcXON_XOF) << int(paNone) << int(st1bit)
                              << 1024 << 4800 << 0x0301u << 8 << 0 << 0 << 341 << 500u << 0
                              << uint(IXON | IXOFF);
    QTest::newRow("dtr/dsr") << int(d8bit) << true << int(fcDTR_DSR) << int(paNone) << int(st1bit)
                             << 1024 << 115200 << 0x002Bu << 8 << 0 << 0 << 341 << 500u << ENOTSUP
                             << uint(INPCK);
    QTest::newRow("odd, 2 stop, queue 300")
        << int(d8bit) << false << int(fcNone) << int(PaOdd) << int(st2bit) << 300 << 14400
        << 0x0001u << 8 << 1 << 2 << 100 << 0u << EINVAL << 0u;
    QTest::newRow("mark") << int(d7bit) << false << int(fcNone) << int(paMark) << int(st1bit)
                          << 1024 << 128000 << 0x0001u << 7 << 3 << 0 << 341 << 0u << EINVAL << 0u;
    QTest::newRow("space, 256000") << int(d8bit) << false << int(fcNone) << int(paSpace)
                                   << int(st1bit) << 1024 << 256000 << 0x0001u << 8 << 4 << 0
                                   << 341 << 0u << EINVAL << 0u;
}

void TestSerial::deviceControlBlock()
{
    QFETCH(int, dataBits);
    QFETCH(bool, checkParity);
    QFETCH(int, flow);
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(int, rxQueue);
    QFETCH(int, baud);

    Line line;
    QVERIFY(line.pty.ok());
    TSerial &s = line.serial;
    s.SetNotifyErrors(neNone);
    s.SetDataBits(eDataBits(dataBits));
    s.SetCheckParity(checkParity);
    s.SetFlowMode(eFlowControl(flow));
    s.SetParity(eParity(parity));
    s.SetStopBits(eStopBits(stopBits));
    s.SetRxQueueSize(quint16(rxQueue));
    s.SetBaudrate(baud);
    s.SetTimeout(500);
    s.SetActive(true);
    QVERIFY(s.Active());  // a refused setting leaves the port open

    const comm::DCB &dcb = line.probe.Dcb();
    QCOMPARE(dcb.DCBlength, 28u);
    QCOMPARE(dcb.BaudRate, uint(baud));
    QTEST(uint(dcb.Flags), "flags");
    QTEST(int(dcb.ByteSize), "byteSize");
    QTEST(int(dcb.Parity), "parityCode");
    QTEST(int(dcb.StopBits), "stopCode");
    QTEST(int(dcb.XonLim), "lim");
    QTEST(int(dcb.XoffLim), "lim");
    QCOMPARE(int(dcb.XonChar), 17);
    QCOMPARE(int(dcb.XoffChar), 19);
    QCOMPARE(int(dcb.ErrorChar), 63);
    QCOMPARE(int(dcb.EofChar), 0);
    QCOMPARE(int(dcb.EvtChar), 0);
    QCOMPARE(dcb.wReserved, 0);
    QCOMPARE(dcb.wReserved1, 0);

    const comm::COMMTIMEOUTS &t = line.probe.Timeouts();
    QCOMPARE(t.ReadIntervalTimeout, comm::MAXDWORD);
    QCOMPARE(t.ReadTotalTimeoutMultiplier, 0u);
    QCOMPARE(t.ReadTotalTimeoutConstant, 0u);
    QCOMPARE(t.WriteTotalTimeoutMultiplier, 0u);
    QTEST(uint(t.WriteTotalTimeoutConstant), "writeTimeout");
    QTEST(int(s.ErrorCode()), "errorCode");

    // What the device got (a pty's master reads the slave's settings).
    struct termios tio {};
    QCOMPARE(tcgetattr(line.pty.fd(), &tio), 0);
    QTEST(uint(tio.c_iflag & (INPCK | IXON | IXOFF)), "iflag");
    QCOMPARE(bool(tio.c_cflag & CRTSCTS), flow == fcRTS_CTS);
    QCOMPARE(int(tio.c_lflag & (ECHO | ICANON | ISIG)), 0);
    QCOMPARE(int(tio.c_oflag & OPOST), 0);
    QCOMPARE(int(tio.c_cc[VSTART]), 17);
    QCOMPARE(int(tio.c_cc[VSTOP]), 19);
    std::uint32_t deviceBaud = 0;
    QVERIFY(comm::DeviceBaudRate(line.pty.fd(), deviceBaud));
    QCOMPARE(deviceBaud, uint(baud));
}

namespace {

// A property write, whether it re-opens an open port, and the error the
// re-open reports on a pty (which knows only 8 data bits, no parity).
struct PropertyWrite {
    const char *name;
    std::function<void(TSerial &)> write;
    bool reopens;
    int error = 0;
};

const QList<PropertyWrite> &propertyWrites()
{
    static const QList<PropertyWrite> writes = {
        {"Port, same", [](TSerial &s) { s.SetPort(2); }, false},
        {"Port, other", [](TSerial &s) { s.SetPort(3); }, true},
        {"Baudrate, same", [](TSerial &s) { s.SetBaudrate(9600); }, false},
        {"Baudrate, other", [](TSerial &s) { s.SetBaudrate(19200); }, true},
        {"Parity, same", [](TSerial &s) { s.SetParity(paNone); }, false},
        {"Parity, other", [](TSerial &s) { s.SetParity(paEven); }, true, EINVAL},
        {"DataBits, same", [](TSerial &s) { s.SetDataBits(d8bit); }, false},
        {"DataBits, other", [](TSerial &s) { s.SetDataBits(d7bit); }, true, EINVAL},
        {"StopBits, same", [](TSerial &s) { s.SetStopBits(st1bit); }, false},
        {"StopBits, other", [](TSerial &s) { s.SetStopBits(st2bit); }, true},
        {"FlowMode, same", [](TSerial &s) { s.SetFlowMode(fcNone); }, false},
        {"FlowMode, other", [](TSerial &s) { s.SetFlowMode(fcXON_XOF); }, true},
        {"CheckParity, same", [](TSerial &s) { s.SetCheckParity(false); }, false},
        {"CheckParity, other", [](TSerial &s) { s.SetCheckParity(true); }, true},
        {"Timeout, same", [](TSerial &s) { s.SetTimeout(10000); }, false},
        {"Timeout, other", [](TSerial &s) { s.SetTimeout(2000); }, true},
        {"RxQueueSize, same", [](TSerial &s) { s.SetRxQueueSize(1024); }, true},
        {"TxQueueSize, same", [](TSerial &s) { s.SetTxQueueSize(1024); }, true},
        {"RxEventMode", [](TSerial &s) { s.SetRxEventMode(rxMessage); }, false},
        {"MessageStartChar", [](TSerial &s) { s.SetMessageStartChar('<'); }, false},
        {"NotifyErrors", [](TSerial &s) { s.SetNotifyErrors(neNone); }, false},
        {"WaitOnTxFull", [](TSerial &s) { s.SetWaitOnTxFull(false); }, false},
    };
    return writes;
}

}  // namespace

void TestSerial::reopenRules_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < propertyWrites().size(); ++i)
        QTest::newRow(propertyWrites()[i].name) << i;
}

void TestSerial::reopenRules()
{
    QFETCH(int, index);
    const PropertyWrite &w = propertyWrites()[index];

    Line line;
    qputenv("TOLVANE_COM3", line.pty.path().toLocal8Bit());
    line.serial.SetNotifyErrors(neEvent);
    Recorder rec;
    rec.attach(line.serial);
    line.serial.SetActive(true);
    QVERIFY(line.serial.Active());
    const std::uint32_t opens = line.probe.Opens();

    w.write(line.serial);
    QCOMPARE(line.probe.Opens(), opens + (w.reopens ? 1 : 0));
    QVERIFY(line.serial.Active());
    QCOMPARE(rec.errors, w.error ? QList<int>{w.error} : QList<int>{});

    // The port works after the write.
    line.serial.WriteString("ok");
    QCOMPARE(line.pty.receive(2), QByteArray("ok"));
}

void TestSerial::closedPortStoresOnly()
{
    ModalAnswerer modal;
    TSerial s;  // COM1 has no device here; it is never opened
    TSerialProbe probe(s);
    s.SetPort(5);
    s.SetBaudrate(19200);
    s.SetRxQueueSize(512);
    s.SetTxQueueSize(1024);
    s.SetTimeout(100);
    s.SetActive(false);
    QCOMPARE(s.Port(), sPorts(5));
    QCOMPARE(s.Baudrate(), 19200);
    QCOMPARE(s.RxQueueSize(), 512);
    QCOMPARE(s.Timeout(), 100u);
    QVERIFY(!s.Active());
    QCOMPARE(probe.Opens(), 0u);
    QVERIFY(!probe.ThreadStarted());
    QCOMPARE(s.ErrorCode(), 0);
    QCOMPARE(modal.texts, QStringList());
}

void TestSerial::invalidBaudrate()
{
    Line line;
    TSerial &s = line.serial;
    s.SetNotifyErrors(neNone);  // the dialog comes all the same
    s.SetActive(true);
    QVERIFY(s.Active());
    const std::uint32_t opens = line.probe.Opens();

    ModalAnswerer modal;
    s.SetBaudrate(1000);
    QCOMPARE(modal.texts, QStringList{"Baudrate is not valid"});
    QCOMPARE(s.Baudrate(), 9600);
    QVERIFY(s.Active());
    QCOMPARE(line.probe.Opens(), opens);
    QCOMPARE(s.ErrorCode(), 0);

    // Also on a closed port, and also for 0 and negative values.
    s.SetActive(false);
    modal.clear();
    s.SetBaudrate(0);
    s.SetBaudrate(-9600);
    QCOMPARE(modal.texts, (QStringList{"Baudrate is not valid", "Baudrate is not valid"}));
    QCOMPARE(s.Baudrate(), 9600);
}

void TestSerial::errorModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("handler");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("dialog");  // text the dialog contains; empty: no dialog
    QTest::addColumn<QList<int>>("events");
    QTest::addColumn<int>("errorCode");

    const QString noDevice = "/nonexistent/tolvane-tty";
    const QString openText =
        QString("Cannot open COM7 (%1): No such file or directory.").arg(noDevice);
    for (bool handler : {false, true}) {
        const char *h = handler ? ", handler" : "";
        // A failed open: the system's code, always stored.
        QTest::addRow("open, dialog%s", h) << int(neDialog) << handler << "open" << openText
                                           << QList<int>{} << ENOENT;
        QTest::addRow("open, event%s", h) << int(neEvent) << handler << "open" << QString()
                                          << (handler ? QList<int>{ENOENT} : QList<int>{})
                                          << ENOENT;
        QTest::addRow("open, none%s", h) << int(neNone) << handler << "open" << QString()
                                         << QList<int>{} << ENOENT;
        // An internal code: stored only when an OnError handler gets it.
        QTest::addRow("internal, dialog%s", h)
            << int(neDialog) << handler << "internal" << "The port is not active" << QList<int>{}
            << 0;
        QTest::addRow("internal, event%s", h)
            << int(neEvent) << handler << "internal" << QString()
            << (handler ? QList<int>{-1} : QList<int>{}) << (handler ? -1 : 0);
        QTest::addRow("internal, none%s", h) << int(neNone) << handler << "internal" << QString()
                                             << QList<int>{} << 0;
        // A write that timed out: 997 is stored and never reported.
        QTest::addRow("pending, dialog%s", h) << int(neDialog) << handler << "pending" << QString()
                                              << QList<int>{} << comm::kErrorIoPending;
        QTest::addRow("pending, event%s", h) << int(neEvent) << handler << "pending" << QString()
                                             << QList<int>{} << comm::kErrorIoPending;
    }
}

void TestSerial::errorModes()
{
    QFETCH(int, mode);
    QFETCH(bool, handler);
    QFETCH(QString, source);
    QFETCH(QString, dialog);

    Pty pty;
    qputenv("TOLVANE_COM2", pty.path().toLocal8Bit());
    qputenv("TOLVANE_COM7", "/nonexistent/tolvane-tty");
    TSerial s;
    s.SetDataBits(d8bit);  // what a pty can do
    s.SetNotifyErrors(eNotifyErr(mode));
    QList<int> events;
    if (handler)
        s.OnError = [&](TSerial *sender) { events << sender->ErrorCode(); };
    ModalAnswerer modal;

    if (source == "open") {
        s.SetPort(7);
        s.SetActive(true);
        QVERIFY(!s.Active());
    } else if (source == "internal") {
        s.SetModemLine(mlDTR, true);
    } else {
        // The far end reads nothing, so the pty fills and the write times out.
        s.SetPort(2);
        s.SetTimeout(100);
        s.SetWaitOnTxFull(false);
        s.SetActive(true);
        QVERIFY(s.Active());
        s.WriteString(QByteArray(512 * 1024, 'x'));
    }

    if (dialog.isEmpty()) {
        QCOMPARE(modal.texts, QStringList());
    } else {
        QCOMPARE(modal.texts.size(), 1);
        QVERIFY2(modal.texts[0].startsWith(dialog), qPrintable(modal.texts[0]));
    }
    QTEST(events, "events");
    QTEST(int(s.ErrorCode()), "errorCode");
}

void TestSerial::exclusiveOpen()
{
    Line first;
    first.serial.SetActive(true);
    QVERIFY(first.serial.Active());

    // We may run as root, which TIOCEXCL does not stop; the lock does.
    TSerial second;
    second.SetPort(2);
    second.SetDataBits(d8bit);
    ModalAnswerer modal;
    second.SetActive(true);
    QVERIFY(!second.Active());
    QCOMPARE(second.ErrorCode(), EBUSY);
    QCOMPARE(modal.texts.size(), 1);
    QVERIFY2(modal.texts[0].contains(first.pty.path()), qPrintable(modal.texts[0]));
    QVERIFY2(modal.texts[0].contains("in use"), qPrintable(modal.texts[0]));

    // The holder is untouched.
    first.serial.WriteString("still mine");
    QCOMPARE(first.pty.receive(10), QByteArray("still mine"));

    // Once the holder lets go, the other one gets the port.
    first.serial.SetActive(false);
    second.SetActive(true);
    QVERIFY(second.Active());
    QCOMPARE(modal.texts.size(), 1);
}

void TestSerial::badDeviceSetting_data()
{
    QTest::addColumn<QString>("value");    // as written in [devices]; %1: the pty
    QTest::addColumn<QString>("problem");  // what the report says is wrong

    QTest::newRow("list") << "%1, %1" << "holds a list, not one device path";
    QTest::newRow("byte array") << "@ByteArray(%1)" << "is not text";
}

void TestSerial::badDeviceSetting()
{
    QFETCH(QString, value);
    QFETCH(QString, problem);

    // COM4 has no environment variable and a setting that names a working
    // device, but not as one device path: neither that device nor
    // /dev/ttyS3 is opened.
    Pty pty;
    QVERIFY(pty.ok());
    qunsetenv("TOLVANE_COM4");
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    const auto restore = qScopeGuard([this] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
    });
    const QString file = config.path() + "/Marvek-soft/icom-civ.conf";
    QVERIFY(QDir().mkpath(config.path() + "/Marvek-soft"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(("[devices]\nCOM4=" + value.arg(pty.path()) + "\n").toUtf8());
    }

    TSerial s;
    TSerialProbe probe(s);
    s.SetPort(4);
    s.SetDataBits(d8bit);  // what a pty can do
    ModalAnswerer modal;
    s.SetActive(true);

    QVERIFY(!s.Active());
    QCOMPARE(probe.Opens(), 0u);
    QCOMPARE(s.ErrorCode(), EINVAL);
    QCOMPARE(modal.texts.size(), 1);
    const QString expected =
        QString("Cannot open COM4: the setting devices/COM4 in %1 %2.").arg(file, problem);
    QVERIFY2(modal.texts[0].startsWith(expected), qPrintable(modal.texts[0]));
}

void TestSerial::loopback()
{
    Line line;
    TSerial &s = line.serial;
    Recorder rec;
    rec.attach(s);
    QByteArray received;
    s.OnRxData = [&](TSerial *sender) {
        ++rec.rxData;
        std::uint8_t b = 0;
        while (sender->ReadChar(b) == 1)
            received.append(char(b));
    };
    s.SetActive(true);
    QVERIFY(s.Active());

    const QByteArray frame("\xFE\xFE\x00\xE0\x19\x00\xFD", 7);  // zero bytes go like any other
    s.WriteString(frame);
    QCOMPARE(line.pty.receive(frame.size()), frame);
    QTRY_COMPARE(rec.txEmpty, 1);

    const QByteArray reply("\xFE\xFE\xE0\x5C\x19\x00\x5C\xFD", 8);
    QVERIFY(line.pty.send(reply));
    QTRY_COMPARE(received, reply);
    QVERIFY(rec.rxData >= 1);
    QCOMPARE(rec.errors, QList<int>());
    QCOMPARE(s.ErrorCode(), 0);
}

void TestSerial::readChar()
{
    Line line;
    TSerial &s = line.serial;
    s.SetNotifyErrors(neEvent);
    Recorder rec;
    rec.attach(s);

    // Closed: 0, one report of -1, the byte untouched.
    std::uint8_t b = 0xAA;
    QCOMPARE(s.ReadChar(b), 0);
    QCOMPARE(b, std::uint8_t(0xAA));
    QCOMPARE(rec.errors, QList<int>{-1});

    // Open with nothing received: 0 at once, no report, ErrorCode as it was.
    s.SetActive(true);
    QVERIFY(s.Active());
    QCOMPARE(s.ReadChar(b), 0);
    QCOMPARE(b, std::uint8_t(0xAA));
    QCOMPARE(rec.errors, QList<int>{-1});
    QCOMPARE(s.ErrorCode(), -1);
}

void TestSerial::handlerReadsTwoOfFive()
{
    Line line;
    TSerial &s = line.serial;
    QByteArray got;
    int calls = 0;
    s.OnRxData = [&](TSerial *sender) {
        ++calls;
        std::uint8_t b = 0;
        const int want = calls == 1 ? 2 : 100;
        for (int i = 0; i < want && sender->ReadChar(b) == 1; ++i)
            got.append(char(b));
    };
    s.SetActive(true);
    QVERIFY(s.Active());

    QVERIFY(line.pty.send("abcde"));
    QTRY_COMPARE(calls, 1);
    QCOMPARE(got, QByteArray("ab"));
    QCOMPARE(s.RxWaiting(), 3);
    // The three left over are not announced again by themselves.
    QTest::qWait(100);
    QCOMPARE(calls, 1);

    QVERIFY(line.pty.send("f"));
    QTRY_COMPARE(calls, 2);
    QCOMPARE(got, QByteArray("abcdef"));
    QCOMPARE(s.RxWaiting(), 0);
}

void TestSerial::writeString_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("arrives");
    QTest::addColumn<QList<int>>("errors");

    QTest::newRow("closed port") << false << QByteArray("abc") << QByteArray() << QList<int>{-1};
    QTest::newRow("1025 into 1024") << true << QByteArray(1025, 'x') << QByteArray()
                                    << QList<int>{-2};
    QTest::newRow("1024 fit") << true << QByteArray(1024, 'y') << QByteArray(1024, 'y')
                              << QList<int>{};
    QTest::newRow("empty") << true << QByteArray() << QByteArray() << QList<int>{};
}

void TestSerial::writeString()
{
    QFETCH(bool, open);
    QFETCH(QByteArray, data);

    Line line;
    TSerial &s = line.serial;
    s.SetNotifyErrors(neEvent);
    Recorder rec;
    rec.attach(s);
    s.SetActive(open);

    s.WriteString(data);
    QTEST(rec.errors, "errors");

    // Whatever was sent arrives before a marker sent afterwards.
    s.SetActive(true);
    s.WriteString("Z");
    QTEST(line.pty.receiveUntil('Z'), "arrives");
}

void TestSerial::waitForRoom_data()
{
    QTest::addColumn<QString>("meanwhile");  // what a timer does during the wait
    QTest::addColumn<QByteArray>("arrives");
    QTest::addColumn<QList<int>>("errors");
    QTest::addColumn<int>("errorCode");

    QTest::newRow("no room in time") << "nothing" << QByteArray() << QList<int>{}
                                     << comm::kErrorIoPending;
    QTest::newRow("room comes") << "drain" << QByteArray(100, 'w') << QList<int>{} << 0;
    QTest::newRow("port closed") << "close" << QByteArray() << QList<int>{-1} << -1;
}

void TestSerial::waitForRoom()
{
    QFETCH(QString, meanwhile);

    Line line;
    TSerial &s = line.serial;
    s.SetNotifyErrors(neEvent);
    s.SetTimeout(300);
    Recorder rec;
    rec.attach(s);
    s.SetActive(true);
    QVERIFY(s.Active());

    // 1000 of 1024 bytes still to send: 100 more do not fit.
    line.probe.InjectTxBacklog(1000);
    QCOMPARE(s.TxWaiting(), 1000);
    bool ranInside = false;
    QTimer::singleShot(30, [&] {
        ranInside = true;
        if (meanwhile == "drain")
            line.probe.InjectTxBacklog(0);
        else if (meanwhile == "close")
            s.SetActive(false);
    });
    s.WriteString(QByteArray(100, 'w'));
    QVERIFY(ranInside);  // window messages ran during the wait
    QTEST(rec.errors, "errors");
    QTEST(int(s.ErrorCode()), "errorCode");

    line.probe.InjectTxBacklog(0);
    s.SetActive(true);
    s.WriteString("Z");
    QTEST(line.pty.receiveUntil('Z'), "arrives");
}

void TestSerial::messageReceiver_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");  // sent one event apart
    QTest::addColumn<char>("start");
    QTest::addColumn<char>("end");
    QTest::addColumn<int>("append");
    QTest::addColumn<QList<QByteArray>>("messages");

    using L = QList<QByteArray>;
    QTest::newRow("framed, noise around") << L{"\x78\x02\x41\x42\x03\x79"} << '\x02' << '\x03' << 0
                                          << L{"\x02\x41\x42\x03"};
    QTest::newRow("two trailing bytes") << L{"\x02\x41\x03\x31\x32\x33"} << '\x02' << '\x03' << 2
                                        << L{"\x02\x41\x03\x31\x32"};
    QTest::newRow("start again inside") << L{"\x02\x41\x02\x42\x03"} << '\x02' << '\x03' << 0
                                        << L{"\x02\x42\x03"};
    QTest::newRow("across two events") << L{"\x02\x41", "\x42\x03"} << '\x02' << '\x03' << 0
                                       << L{"\x02\x41\x42\x03"};
    QTest::newRow("trailer across events") << L{"<ab>", "12<c>3"} << '<' << '>' << 2
                                           << L{"<ab>12"};
    QTest::newRow("end before start") << L{"\x03\x41\x02\x42\x03\x03"} << '\x02' << '\x03' << 0
                                      << L{"\x02\x42\x03"};
    QTest::newRow("two messages") << L{"<a><b>"} << '<' << '>' << 0 << L{"<a>", "<b>"};
    QTest::newRow("start equals end") << L{"|ab|cd|"} << '|' << '|' << 0 << L{};
}

void TestSerial::messageReceiver()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(char, start);
    QFETCH(char, end);
    QFETCH(int, append);

    Line line;
    TSerial &s = line.serial;
    s.SetRxEventMode(rxMessage);
    s.SetMessageStartChar(start);
    s.SetMessageEndChar(end);
    s.SetMessageAppendCount(quint16(append));
    QList<QByteArray> messages;
    s.OnMessage = [&](TSerial *, const QByteArray &m) { messages << m; };
    int rxData = 0;
    s.OnRxData = [&](TSerial *) { ++rxData; };
    s.SetActive(true);
    QVERIFY(s.Active());

    std::uint32_t events = 0;
    for (const QByteArray &chunk : chunks) {
        QVERIFY(line.pty.send(chunk));
        QTRY_VERIFY(line.probe.RxDeliveries() > events);
        events = line.probe.RxDeliveries();
    }
    QTRY_COMPARE(s.RxWaiting(), 0);
    QTEST(messages, "messages");
    QCOMPARE(rxData, 0);
}

void TestSerial::messageReceiverWithoutHandler()
{
    Line line;
    TSerial &s = line.serial;
    s.SetRxEventMode(rxMessage);
    int rxData = 0;
    s.OnRxData = [&](TSerial *) { ++rxData; };
    s.SetActive(true);
    QVERIFY(s.Active());

    QVERIFY(line.pty.send("\x02\x41\x03"));
    QTRY_COMPARE(s.RxWaiting(), 3);
    QVERIFY(line.pty.send("xy"));
    QTRY_COMPARE(s.RxWaiting(), 5);
    QTRY_VERIFY(line.probe.RxDeliveries() >= 1);

    // Unread bytes do not wake the thread again and again.
    const std::uint64_t passes = line.probe.ThreadPasses();
    QTest::qWait(200);
    QVERIFY2(line.probe.ThreadPasses() - passes <= 2,
             qPrintable(QString::number(line.probe.ThreadPasses() - passes)));
    QCOMPARE(rxData, 0);
    QCOMPARE(s.RxWaiting(), 5);
}

void TestSerial::handlerThrows()
{
    auto *app = static_cast<CatchingApplication *>(QCoreApplication::instance());
    app->caught.clear();
    Line line;
    TSerial &s = line.serial;
    QByteArray got;
    s.OnRxData = [&](TSerial *sender) {
        std::uint8_t b = 0;
        while (sender->ReadChar(b) == 1)
            got.append(char(b));
        if (got == "a")
            throw std::runtime_error("bad frame");
    };
    s.SetActive(true);
    QVERIFY(s.Active());

    QVERIFY(line.pty.send("a"));
    QTRY_COMPARE(app->caught, QStringList{"bad frame"});
    // The event thread went on: the next byte is delivered.
    QVERIFY(line.pty.send("b"));
    QTRY_COMPARE(got, QByteArray("ab"));
    s.SetActive(false);
    QVERIFY(!line.probe.ThreadActive());
}

void TestSerial::closeWhileThreadWaits()
{
    Line line;
    TSerial &s = line.serial;
    Recorder rec;
    rec.attach(s);
    ModalAnswerer modal;
    s.SetActive(true);
    QVERIFY(s.Active());
    QTRY_VERIFY(line.probe.ThreadActive());

    s.SetActive(false);
    // The close waited for the thread to go idle (it allows 750 ms).
    QVERIFY(!line.probe.ThreadActive());
    QVERIFY(!s.Active());
    QTest::qWait(50);  // a stray delivery would run here
    QCOMPARE(rec.rxData, 0);
    QCOMPARE(rec.txEmpty, 0);
    QCOMPARE(rec.errors, QList<int>());
    QCOMPARE(s.ErrorCode(), 0);
    QCOMPARE(modal.texts, QStringList());

    // Closed, the thread sleeps: no passes.
    const std::uint64_t passes = line.probe.ThreadPasses();
    QTest::qWait(200);
    QCOMPARE(line.probe.ThreadPasses(), passes);
}

void TestSerial::destroy()
{
    ModalAnswerer modal;
    {
        // Never opened: the thread is started only to end.
        TSerial never;
        never.SetPort(9);
    }
    {
        // Open, with the thread blocked in a delivery that the main thread
        // has not run yet: destruction serves it (the handler does not run,
        // the port being closed) instead of waiting forever.
        auto line = std::make_unique<Line>();
        int rxData = 0;
        line->serial.OnRxData = [&](TSerial *) { ++rxData; };
        line->serial.SetActive(true);
        QVERIFY(line->serial.Active());
        QVERIFY(line->pty.send("x"));
        QVERIFY(line->probe.WaitForPendingDelivery(5000));
        line.reset();
        QCOMPARE(rxData, 0);
    }
    QCoreApplication::processEvents();  // the posted delivery died with its target
    QCOMPARE(modal.texts, QStringList());
}

void TestSerial::farEndCloses_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("dialog") << int(neDialog);
    QTest::newRow("event") << int(neEvent);
}

void TestSerial::farEndCloses()
{
    QFETCH(int, mode);

    Line line;
    TSerial &s = line.serial;
    s.SetNotifyErrors(eNotifyErr(mode));
    Recorder rec;
    rec.attach(s);
    ModalAnswerer modal;
    s.SetActive(true);
    QVERIFY(s.Active());
    QTRY_VERIFY(line.probe.ThreadActive());

    line.pty.closeFarEnd();
    QTRY_VERIFY(!s.Active());
    QCOMPARE(s.ErrorCode(), EIO);
    if (mode == neDialog) {
        QTRY_COMPARE(modal.texts.size(), 1);
        QVERIFY2(modal.texts[0].contains(line.pty.path()), qPrintable(modal.texts[0]));
        QVERIFY2(modal.texts[0].contains("closed"), qPrintable(modal.texts[0]));
    } else {
        QCOMPARE(rec.errors, QList<int>{EIO});
        QCOMPARE(modal.texts, QStringList());
    }

    // Reported once; the thread sleeps instead of failing again and again.
    const std::uint64_t passes = line.probe.ThreadPasses();
    QTest::qWait(200);
    QVERIFY(line.probe.ThreadPasses() - passes <= 1);
    QCOMPARE(modal.texts.size() + rec.errors.size(), 1);
    QVERIFY(!line.probe.ThreadActive());

    // Ready for the next open, here on a new device.
    Pty again;
    qputenv("TOLVANE_COM2", again.path().toLocal8Bit());
    s.SetActive(true);
    QVERIFY(s.Active());
    QVERIFY(again.send("back"));
    QTRY_VERIFY(rec.rxData >= 1);
    QCOMPARE(modal.texts.size() + rec.errors.size(), 1);
}

int main(int argc, char **argv)
{
    CatchingApplication app(argc, argv);
    TestSerial test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_serial.moc"
