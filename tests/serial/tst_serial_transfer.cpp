// SerialPort's transfers on a pseudo-terminal: reads and writes, waiting for
// room to send, and the message receiver.
#include "serialfixture.h"

#include <QTimer>

using namespace serialfixture;

class TestSerialTransfer : public SerialFixture {
    Q_OBJECT

private slots:
    void loopback();
    void readChar();
    void readTakesWhatArrived();
    void handlerReadsTwoOfFive();
    void writeString_data();
    void writeString();
    void waitForRoom_data();
    void waitForRoom();
    void messageReceiver_data();
    void messageReceiver();
    void messageReceiverWithoutHandler();
};

void TestSerialTransfer::loopback()
{
    Line line;
    SerialPort &s = line.serial;
    Recorder rec;
    rec.attach(s);
    QByteArray received;
    QObject::connect(&s, &SerialPort::rxData, [&]() {
        ++rec.rxData;
        std::uint8_t b = 0;
        while (s.readChar(b) == 1)
            received.append(char(b));
    });
    s.setActive(true);
    QVERIFY(s.isActive());

    const QByteArray frame("\xFE\xFE\x00\xE0\x19\x00\xFD", 7);  // zero bytes go like any other
    s.writeString(frame);
    QCOMPARE(line.pty.receive(frame.size()), frame);
    QTRY_COMPARE(rec.txEmpty, 1);

    const QByteArray reply("\xFE\xFE\xE0\x5C\x19\x00\x5C\xFD", 8);
    QVERIFY(line.pty.send(reply));
    QTRY_COMPARE(received, reply);
    QVERIFY(rec.rxData >= 1);
    QCOMPARE(rec.errors, QList<int>());
    QCOMPARE(s.errorCode(), 0);
}

void TestSerialTransfer::readChar()
{
    Line line;
    SerialPort &s = line.serial;
    s.setNotifyMode(NotifyMode::Event);
    Recorder rec;
    rec.attach(s);

    // Closed: 0, one report of -1, the byte untouched.
    std::uint8_t b = 0xAA;
    QCOMPARE(s.readChar(b), 0);
    QCOMPARE(b, std::uint8_t(0xAA));
    QCOMPARE(rec.errors, QList<int>{-1});

    // Open with nothing received: 0 at once, no report, ErrorCode as it was.
    s.setActive(true);
    QVERIFY(s.isActive());
    QCOMPARE(s.readChar(b), 0);
    QCOMPARE(b, std::uint8_t(0xAA));
    QCOMPARE(rec.errors, QList<int>{-1});
    QCOMPARE(s.errorCode(), -1);
    QCOMPARE(s.error(), SerialError::NotActive);
}

void TestSerialTransfer::readTakesWhatArrived()
{
    Line line;
    SerialPort &s = line.serial;
    s.setNotifyMode(NotifyMode::Event);
    Recorder rec;
    rec.attach(s);

    // Closed: nothing, one report of -1.
    QCOMPARE(s.read(100), QByteArray());
    QCOMPARE(rec.errors, QList<int>{-1});

    // A receive queue smaller than what arrives: one call still takes it
    // all, in order, refilling the queue from the device as it goes.
    s.setRxQueueSize(16);
    s.setActive(true);
    QVERIFY(s.isActive());
    QCOMPARE(s.read(100), QByteArray());
    QByteArray sent;
    for (int i = 0; i < 200; ++i)
        sent.append(char(i));
    QVERIFY(line.pty.send(sent));
    QTRY_COMPARE(s.rxWaiting(), 200);
    QCOMPARE(s.read(150), sent.left(150));
    QCOMPARE(s.read(150), sent.mid(150));
    QCOMPARE(s.read(150), QByteArray());
    QCOMPARE(rec.errors, QList<int>{-1});
}

void TestSerialTransfer::handlerReadsTwoOfFive()
{
    Line line;
    SerialPort &s = line.serial;
    QByteArray got;
    int calls = 0;
    QObject::connect(&s, &SerialPort::rxData, [&]() {
        ++calls;
        std::uint8_t b = 0;
        const int want = calls == 1 ? 2 : 100;
        for (int i = 0; i < want && s.readChar(b) == 1; ++i)
            got.append(char(b));
    });
    s.setActive(true);
    QVERIFY(s.isActive());

    QVERIFY(line.pty.send("abcde"));
    QTRY_COMPARE(calls, 1);
    QCOMPARE(got, QByteArray("ab"));
    QCOMPARE(s.rxWaiting(), 3);
    // The three left over are not announced again by themselves.
    QTest::qWait(100);
    QCOMPARE(calls, 1);

    QVERIFY(line.pty.send("f"));
    QTRY_COMPARE(calls, 2);
    QCOMPARE(got, QByteArray("abcdef"));
    QCOMPARE(s.rxWaiting(), 0);
}

void TestSerialTransfer::writeString_data()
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

void TestSerialTransfer::writeString()
{
    QFETCH(bool, open);
    QFETCH(QByteArray, data);

    Line line;
    SerialPort &s = line.serial;
    s.setNotifyMode(NotifyMode::Event);
    Recorder rec;
    rec.attach(s);
    s.setActive(open);

    s.writeString(data);
    QTEST(rec.errors, "errors");

    // Whatever was sent arrives before a marker sent afterwards.
    s.setActive(true);
    s.writeString("Z");
    QTEST(line.pty.receiveUntil('Z'), "arrives");
}

void TestSerialTransfer::waitForRoom_data()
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

void TestSerialTransfer::waitForRoom()
{
    QFETCH(QString, meanwhile);

    Line line;
    SerialPort &s = line.serial;
    s.setNotifyMode(NotifyMode::Event);
    s.setTimeout(300);
    Recorder rec;
    rec.attach(s);
    s.setActive(true);
    QVERIFY(s.isActive());

    // 1000 of 1024 bytes still to send: 100 more do not fit.
    line.probe.injectTxBacklog(1000);
    QCOMPARE(s.txWaiting(), 1000);
    bool ranInside = false;
    QTimer::singleShot(30, [&] {
        ranInside = true;
        if (meanwhile == "drain")
            line.probe.injectTxBacklog(0);
        else if (meanwhile == "close")
            s.setActive(false);
    });
    s.writeString(QByteArray(100, 'w'));
    QVERIFY(ranInside);  // events ran during the wait
    QTEST(rec.errors, "errors");
    QTEST(int(s.errorCode()), "errorCode");

    line.probe.injectTxBacklog(0);
    s.setActive(true);
    s.writeString("Z");
    QTEST(line.pty.receiveUntil('Z'), "arrives");
}

void TestSerialTransfer::messageReceiver_data()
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

void TestSerialTransfer::messageReceiver()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(char, start);
    QFETCH(char, end);
    QFETCH(int, append);

    Line line;
    SerialPort &s = line.serial;
    s.setRxEventMode(RxEventMode::Message);
    s.setMessageStartChar(start);
    s.setMessageEndChar(end);
    s.setMessageAppendCount(quint16(append));
    QList<QByteArray> messages;
    QObject::connect(&s, &SerialPort::message, [&](const QByteArray &m) { messages << m; });
    int rxData = 0;
    QObject::connect(&s, &SerialPort::rxData, [&]() { ++rxData; });
    s.setActive(true);
    QVERIFY(s.isActive());

    std::uint32_t events = 0;
    for (const QByteArray &chunk : chunks) {
        QVERIFY(line.pty.send(chunk));
        QTRY_VERIFY(line.probe.rxDeliveries() > events);
        events = line.probe.rxDeliveries();
    }
    QTRY_COMPARE(s.rxWaiting(), 0);
    QTEST(messages, "messages");
    QCOMPARE(rxData, 0);
}

void TestSerialTransfer::messageReceiverWithoutHandler()
{
    Line line;
    SerialPort &s = line.serial;
    s.setRxEventMode(RxEventMode::Message);
    int rxData = 0;
    QObject::connect(&s, &SerialPort::rxData, [&]() { ++rxData; });
    s.setActive(true);
    QVERIFY(s.isActive());

    QVERIFY(line.pty.send("\x02\x41\x03"));
    QTRY_COMPARE(s.rxWaiting(), 3);
    QVERIFY(line.pty.send("xy"));
    QTRY_COMPARE(s.rxWaiting(), 5);
    QTRY_VERIFY(line.probe.rxDeliveries() >= 1);

    // Unread bytes do not wake the thread again and again.
    const std::uint64_t passes = line.probe.threadPasses();
    QTest::qWait(200);
    QVERIFY2(line.probe.threadPasses() - passes <= 2,
             qPrintable(QString::number(line.probe.threadPasses() - passes)));
    QCOMPARE(rxData, 0);
    QCOMPARE(s.rxWaiting(), 5);
}

SERIAL_TEST_MAIN(TestSerialTransfer)
#include "tst_serial_transfer.moc"
