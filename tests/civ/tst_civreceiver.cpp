// The byte-wise CI-V receiver: which byte strings make frames, what the
// frames hold, and the receiver's state between bytes.
#include "civcommands.h"
#include "civreceiver.h"

#include <QtTest>

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A frame as it stood on the wire between the preamble and the end mark:
// "E0 5C FB" is to E0, from 5C, command FB, no data.
QString describe(const civ::Message &m)
{
    QByteArray bytes;
    bytes.append(char(m.to));
    bytes.append(char(m.from));
    bytes.append(char(m.command));
    bytes.append(m.data);
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QStringList framesOf(CivReceiver &receiver, const QByteArray &bytes)
{
    QStringList frames;
    for (char b : bytes) {
        if (const std::optional<civ::Message> m = receiver.feed(std::uint8_t(b)))
            frames << describe(*m);
    }
    return frames;
}
}  // namespace

class TestCivReceiver : public QObject {
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void statesThroughAFrame();
    void resetDropsTheFrameInProgress();
    void longFrames();
    void splitAtEveryByte();
    void dataBeyondWhatArrivedReadsZero();
};

void TestCivReceiver::frames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("frames");  // each as to, from, command, data
    const QStringList none;

    QTest::newRow("id reply") << hex("FE FE E0 5C 19 00 5C FD") << QStringList{"E0 5C 19 00 5C"};
    QTest::newRow("ok") << hex("FE FE E0 5C FB FD") << QStringList{"E0 5C FB"};
    QTest::newRow("ng") << hex("FE FE E0 5C FA FD") << QStringList{"E0 5C FA"};
    // Text arrives as it is; trimming is for whoever reads the memory.
    QTest::newRow("memory") << hex("FE FE E0 5C 1A 02 03") + "CQ  " + hex("FD")
                            << QStringList{"E0 5C 1A 02 03 43 51 20 20"};
    QTest::newRow("key speed") << hex("FE FE E0 5C 14 0C 02 55 FD") << QStringList{"E0 5C 14 0C 02 55"};
    QTest::newRow("no body") << hex("FE FE E0 5C 14 FD") << QStringList{"E0 5C 14"};
    QTest::newRow("same id twice") << hex("FE FE E0 5C 19 00 5C FD FE FE E0 5C 19 00 5C FD")
                                   << QStringList{"E0 5C 19 00 5C", "E0 5C 19 00 5C"};

    // Commands: 00..1C, FA and FB.
    QTest::newRow("command 00") << hex("FE FE E0 5C 00 00 00 10 14 00 FD") << QStringList{"E0 5C 00 00 00 10 14 00"};
    QTest::newRow("command 1C") << hex("FE FE E0 5C 1C 00 01 FD") << QStringList{"E0 5C 1C 00 01"};
    QTest::newRow("command 1D") << hex("FE FE E0 5C 1D FB FD") << none;
    QTest::newRow("command F9") << hex("FE FE E0 5C F9 FD") << none;
    QTest::newRow("command FC") << hex("FE FE E0 5C FC FD") << none;
    QTest::newRow("end mark for a command") << hex("FE FE E0 5C FD") << none;

    // Addresses: F0 and up are never devices; E0 as the source is our own echo.
    QTest::newRow("own echo") << hex("FE FE 5C E0 1A 02 01 FD") << none;
    QTest::newRow("to F0") << hex("FE FE F0 5C FB FD") << none;
    QTest::newRow("to F1") << hex("FE FE F1 5C FB FD") << none;
    QTest::newRow("from F0") << hex("FE FE E0 F0 FB FD") << none;
    QTest::newRow("from FF") << hex("FE FE E0 FF FB FD") << none;
    QTest::newRow("to EF from EF") << hex("FE FE EF EF FB FD") << QStringList{"EF EF FB"};
    // Which frames count is the session's choice: the receiver passes
    // frames between other devices and broadcasts on.
    QTest::newRow("request of another controller") << hex("FE FE 5C E1 1A 02 01 FD")
                                                   << QStringList{"5C E1 1A 02 01"};
    QTest::newRow("ok to another controller") << hex("FE FE E1 5C FB FD") << QStringList{"E1 5C FB"};
    QTest::newRow("transceive broadcast") << hex("FE FE 00 5C 14 0C 01 00 FD") << QStringList{"00 5C 14 0C 01 00"};

    // Preambles: a run of FE is one preamble, and an FE anywhere starts a
    // new frame (FE is never data), so a stray FE loses nothing.
    QTest::newRow("three FE") << hex("FE FE FE E0 5C FB FD") << QStringList{"E0 5C FB"};
    QTest::newRow("six FE") << hex("FE FE FE FE FE FE E0 5C FB FD") << QStringList{"E0 5C FB"};
    QTest::newRow("one FE then a frame") << hex("FE 00 FE FE E0 5C FB FD") << QStringList{"E0 5C FB"};
    QTest::newRow("FE as the source") << hex("FE FE E0 FE FE E0 5C FB FD") << QStringList{"E0 5C FB"};
    QTest::newRow("a lone FE before the frame") << hex("00 FE 41 FE FE E0 5C FB FD") << QStringList{"E0 5C FB"};
    QTest::newRow("frame after a bad command") << hex("FE FE E0 5C 1D FE FE E0 5C FB FD") << QStringList{"E0 5C FB"};
    QTest::newRow("noise before") << hex("00 12 FD E0 FE FE E0 5C FB FD") << QStringList{"E0 5C FB"};

    // A frame cut short is dropped: the next one arrives whole and alone.
    QTest::newRow("unfinished frame") << hex("FE FE E0 5C 1A 02 01 41 FE FE E0 5C FB FD")
                                      << QStringList{"E0 5C FB"};
    QTest::newRow("cut short before its command") << hex("FE FE E0 64 FE FE E0 64 FA FD") << QStringList{"E0 64 FA"};
    QTest::newRow("cut short after OK") << hex("FE FE E0 64 FB FE FE E0 64 FA FD") << QStringList{"E0 64 FA"};
}

void TestCivReceiver::frames()
{
    QFETCH(QByteArray, bytes);
    CivReceiver receiver;
    QTEST(framesOf(receiver, bytes), "frames");
}

void TestCivReceiver::statesThroughAFrame()
{
    using S = CivReceiver::State;
    struct Step {
        std::uint8_t byte;
        S state;
        int length;  // frameLength() after the byte
    };
    const Step steps[] = {
        {0xFE, S::Preamble, -1}, {0xFE, S::ToAddress, 0}, {0xE0, S::FromAddress, 0}, {0x5C, S::Command, 0},
        {0x1A, S::Data, 0},      {0x02, S::Data, 1},      {0x41, S::Data, 2},        {0xFD, S::Idle, -1},
        // An FE inside a frame drops it and is a new preamble's first byte.
        {0xFE, S::Preamble, -1}, {0xFE, S::ToAddress, 0}, {0xE0, S::FromAddress, 0}, {0xFE, S::Preamble, -1},
    };
    CivReceiver receiver;
    QCOMPARE(receiver.state(), S::Idle);
    QVERIFY(!receiver.hasFrameInProgress());
    QCOMPARE(receiver.frameLength(), -1);
    for (const Step &step : steps) {
        const std::optional<civ::Message> frame = receiver.feed(step.byte);
        const QByteArray at = QByteArray::number(int(&step - steps));
        QVERIFY2(frame.has_value() == (step.byte == civ::EndOfMessage), at);
        QVERIFY2(receiver.state() == step.state, at);
        QVERIFY2(receiver.frameLength() == step.length, at);
        QVERIFY2(receiver.hasFrameInProgress() == (step.length >= 0), at);
    }
}

void TestCivReceiver::resetDropsTheFrameInProgress()
{
    CivReceiver receiver;
    QVERIFY(framesOf(receiver, hex("FE FE E0 5C 1A 02")).isEmpty());
    receiver.reset();
    QCOMPARE(receiver.state(), CivReceiver::State::Idle);
    QVERIFY(!receiver.hasFrameInProgress());
    QCOMPARE(receiver.frameLength(), -1);
    // The rest of the dropped frame is noise; the next frame arrives whole.
    QCOMPARE(framesOf(receiver, hex("01 41 FD FE FE E0 5C FB FD")), QStringList{"E0 5C FB"});

    // Out of a lone preamble byte too.
    QVERIFY(framesOf(receiver, hex("FE")).isEmpty());
    receiver.reset();
    QVERIFY(framesOf(receiver, hex("FE E0 5C FB FD")).isEmpty());
}

void TestCivReceiver::longFrames()
{
    const QByteArray head = hex("FE FE E0 5C 1A 02 04");  // two of the data bytes
    const QByteArray next = hex("FE FE E0 5C FB FD");
    CivReceiver receiver;

    // MaxDataBytes fit: 02, the memory number and 255 characters.
    const QStringList fits = framesOf(receiver, head + QByteArray(civ::MaxDataBytes - 2, 'X') + hex("FD"));
    QCOMPARE(fits.size(), 1);
    QCOMPARE(fits.first(), "E0 5C 1A 02 04 " + QString::fromLatin1(QByteArray(255, 'X').toHex(' ').toUpper()));

    // The byte after them drops the frame as a whole, at once.
    QVERIFY(framesOf(receiver, head + QByteArray(civ::MaxDataBytes - 2, 'Y')).isEmpty());
    QCOMPARE(receiver.frameLength(), civ::MaxDataBytes);
    QVERIFY(!receiver.feed('Y'));
    QCOMPARE(receiver.state(), CivReceiver::State::Idle);
    QVERIFY(!receiver.hasFrameInProgress());
    // Its end mark is noise, and the next frame is received.
    QCOMPARE(framesOf(receiver, hex("FD") + next), QStringList{"E0 5C FB"});

    // A preamble right behind the overlong frame starts the next one.
    QCOMPARE(framesOf(receiver, head + QByteArray(civ::MaxDataBytes - 2, 'Z') + next + next),
             (QStringList{"E0 5C FB", "E0 5C FB"}));
}

// The same reply arriving in two pieces, cut at every place: nothing comes
// out before the end mark, and the frame comes out whole after it.
void TestCivReceiver::splitAtEveryByte()
{
    const QByteArray reply = hex("FE FE E0 5C 1A 02 03") + "CQ TEST" + hex("FD");
    const QStringList expected{"E0 5C 1A 02 03 43 51 20 54 45 53 54"};
    for (int cut = 1; cut < reply.size(); ++cut) {
        CivReceiver receiver;
        QVERIFY2(framesOf(receiver, reply.left(cut)).isEmpty(), QByteArray::number(cut));
        QVERIFY2(receiver.state() != CivReceiver::State::Idle, QByteArray::number(cut));
        QCOMPARE(framesOf(receiver, reply.mid(cut)), expected);
        QCOMPARE(receiver.state(), CivReceiver::State::Idle);
    }
}

void TestCivReceiver::dataBeyondWhatArrivedReadsZero()
{
    CivReceiver receiver;
    std::optional<civ::Message> frame;
    for (char b : hex("FE FE E0 5C 1A 02 7F FD"))
        frame = receiver.feed(std::uint8_t(b));
    QVERIFY(frame);
    QCOMPARE(frame->at(0), civ::subcommand::KeyerMemory);
    QCOMPARE(frame->at(1), std::uint8_t(0x7F));
    for (int i : {2, 3, 5, civ::MaxDataBytes, -1})
        QVERIFY2(frame->at(i) == 0, QByteArray::number(i));

    // A bodiless reply, read at the places of a full one.
    const civ::Message empty;
    QCOMPARE(empty.at(0), std::uint8_t(0));
    QCOMPARE(empty.at(1), std::uint8_t(0));
}

QTEST_APPLESS_MAIN(TestCivReceiver)
#include "tst_civreceiver.moc"
