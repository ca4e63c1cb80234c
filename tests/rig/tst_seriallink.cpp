// The session over the serial port on a pseudo-terminal: the frames that
// reach the line, replies that come back in pieces, and stores that wait on
// a shared line or on a far end that reads nothing.
#include "civmessage.h"
#include "pty.h"
#include "rigsession.h"
#include "seriallink.h"
#include "serialport.h"
#include "storetexts.h"

#include <QSignalSpy>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QStringList Texts(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &call : spy)
        texts << call.at(0).toString();
    return texts;
}

// What the window shows for each write that ended (from writeEnded): its
// failure text, empty for one that went well.
QStringList FailureTexts(const QSignalSpy &ended)
{
    QStringList texts;
    for (const QList<QVariant> &call : ended)
        texts << store::failureText(call.at(0).value<store::Item>(), call.at(1).value<store::WriteResult>());
    return texts;
}

// What an IC-756Pro at 5C answers to the requests of a read; nothing to
// anything else.
QByteArray RigAnswer(const QByteArray &frame)
{
    if (frame.size() < 6 || (std::uint8_t(frame.at(2)) != 0x00 && std::uint8_t(frame.at(2)) != 0x5C))
        return {};
    const QByteArray body = frame.mid(4, frame.size() - 5);
    QByteArray reply;
    if (body == Hex("19 00"))
        reply = body + char(0x5C);
    else if (body.startsWith(Hex("1A 02")) && body.size() == 3)
        reply = body + "TEXT " + QByteArray::number(body.at(2));
    else if (body == Hex("14 0C"))
        reply = body + Hex("00 28");
    else
        return {};
    return Hex("FE FE E0 5C") + reply + Hex("FD");
}
}  // namespace

class TestSerialLink : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void frameGoesOutInOneWrite();
    void idQueryWhateverTheAddress_data();
    void idQueryWhateverTheAddress();
    void closedPortSendsNothing();
    void replySplitAtEveryByte();
    void storeWaitsForTheRigItself();
    void storeToARigThatDoesNotRead();

private:
    // Plays an IC-756Pro at 5C on the far end until the session's read
    // reaches "Ready", so that stores are allowed; false when it does not.
    bool ReadToReady();

    Pty *peer_ = nullptr;
    SerialPort *port_ = nullptr;
    SerialLink *link_ = nullptr;
    RigSession *session_ = nullptr;
    QStringList dialogs_;  // what the port would have shown the user
};

void TestSerialLink::init()
{
    peer_ = new Pty;
    QVERIFY(peer_->ok());
    QVERIFY(peer_->holdOpen());
    const QString path = peer_->path();
    SerialPort::setDeviceMap([path](int) { return ComDevice{path, {}, {}}; });
    dialogs_.clear();
    SerialPort::setDialogHandler([this](const QString &text) { dialogs_ << text; });
    // Set up as the program sets up its port.
    port_ = new SerialPort;
    port_->setPort(SerialPort::Port::Com2);
    port_->setBaudRate(9600);
    SerialLink::setUpPort(*port_);
    port_->setActive(true);
    QVERIFY(port_->isActive());
    link_ = new SerialLink(port_);
    session_ = new RigSession(link_);
    session_->ticker().stop();
    session_->setAddress(0x5C);
}

void TestSerialLink::cleanup()
{
    delete session_;
    session_ = nullptr;
    delete link_;
    link_ = nullptr;
    delete port_;
    port_ = nullptr;
    delete peer_;
    peer_ = nullptr;
    SerialPort::setDialogHandler({});
    SerialPort::setDeviceMap({});
}

bool TestSerialLink::ReadToReady()
{
    QSignalSpy ready(session_, &RigSession::ready);
    session_->linkOpened();
    session_->step();
    // Each request is answered as soon as it is on the line; each answer
    // makes the session send the next request.
    QByteArray line;
    const auto answerWhatCame = [&] {
        line += peer_->receiveUntilQuiet(0, 100);
        for (int end; (end = line.indexOf(char(0xFD))) >= 0; line.remove(0, end + 1))
            peer_->send(RigAnswer(line.left(end + 1)));
        return !ready.isEmpty();
    };
    return QTest::qWaitFor(answerWhatCame) && session_->storesAllowed();
}

void TestSerialLink::frameGoesOutInOneWrite()
{
    const QByteArray frame = civ::encodeFrame(0x5C, Hex("1A 02 01"));
    QVERIFY(link_->send(frame));
    QCOMPARE(port_->bytesTransferred(), std::uint32_t(frame.size()));
    QCOMPARE(peer_->receiveUntilQuiet().toHex(' '), Hex("FE FE 5C E0 1A 02 01 FD").toHex(' '));
}

void TestSerialLink::idQueryWhateverTheAddress_data()
{
    QTest::addColumn<int>("address");
    QTest::newRow("the model's") << 0x5C;
    QTest::newRow("another rig's") << 0x64;
    QTest::newRow("00") << 0x00;
}

// The ID query asks every device, not the one at the field's address, and
// ends in its zero byte.
void TestSerialLink::idQueryWhateverTheAddress()
{
    QFETCH(int, address);
    QSignalSpy progress(session_, &RigSession::progress);
    session_->setAddress(std::uint8_t(address));
    session_->linkOpened();
    session_->step();
    QCOMPARE(peer_->receiveUntilQuiet().toHex(' '), Hex("FE FE 00 E0 19 00 FD").toHex(' '));
    QVERIFY(session_->pendingRequest());
    QCOMPARE(session_->pendingRequest()->what, RigSession::ReadRequest::What::Id);
    QCOMPARE(session_->retriesLeft(), 3);
    QCOMPARE(Texts(progress), QStringList{"Connecting..."});
}

// With the port closed nothing reaches the line: neither a frame sent on
// the link nor the session's next request, and the user is not bothered.
void TestSerialLink::closedPortSendsNothing()
{
    session_->linkOpened();
    port_->setActive(false);
    QVERIFY(!link_->isOpen());
    QVERIFY(!link_->send(civ::encodeFrame(0x5C, Hex("1A 02 01"))));
    QSignalSpy lost(session_, &RigSession::linkLost);
    session_->step();
    QCOMPARE(lost.count(), 1);
    QCOMPARE(peer_->receiveUntilQuiet(50, 200), QByteArray());
    QVERIFY2(dialogs_.isEmpty(), qPrintable(dialogs_.join(" | ")));
}

// The answer to M1 arriving in two pieces, cut at every place, through the
// port and the link. Before each cut the read starts over, so that M1 is
// the awaited request again and each arrival shows.
void TestSerialLink::replySplitAtEveryByte()
{
    QSignalSpy memories(session_, &RigSession::memoryRead);
    session_->linkOpened();
    const QByteArray reply = Hex("FE FE E0 5C 1A 02 01") + "CQ TEST" + Hex("FD");
    for (int cut = 1; cut < reply.size(); ++cut) {
        session_->requestRead();
        session_->step();
        QCOMPARE(peer_->receive(7).toHex(' '), Hex("FE FE 00 E0 19 00 FD").toHex(' '));
        peer_->send(Hex("FE FE E0 5C 19 00 5C FD"));
        QTRY_VERIFY2(session_->pendingRequest() && session_->pendingRequest()->memory == 1, QByteArray::number(cut));
        QCOMPARE(peer_->receive(8).toHex(' '), Hex("FE FE 5C E0 1A 02 01 FD").toHex(' '));

        const int count = memories.count();
        peer_->send(reply.left(cut));
        // Every piece before the end mark leaves the receiver inside a frame.
        QTRY_VERIFY2(session_->receiver().state() != CivReceiver::State::Idle, QByteArray::number(cut));
        QCOMPARE(memories.count(), count);
        peer_->send(reply.mid(cut));
        QTRY_COMPARE(memories.count(), count + 1);
        QCOMPARE(memories.last(), (QList<QVariant>{1, QStringLiteral("CQ TEST")}));
        QCOMPARE(session_->receiver().state(), CivReceiver::State::Idle);
        // The answer moved the read on to M2.
        QCOMPARE(peer_->receive(8).toHex(' '), Hex("FE FE 5C E0 1A 02 02 FD").toHex(' '));
    }
}

// On a shared line an OK to another controller, or from another rig, does
// not end a store's wait; only the rig's own answer to us does.
void TestSerialLink::storeWaitsForTheRigItself()
{
    QVERIFY(ReadToReady());
    session_->setStoreTimeoutMs(600000);  // only an answer can end this wait
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeMemory(1, QStringLiteral("cq")));
    QVERIFY(peer_->receiveUntilQuiet().startsWith(Hex("FE FE 5C E0 1A 02 01 43 51 20")));

    // The two foreign OKs, then the start of a frame: once the receiver is
    // inside that frame, the session has taken in both OKs.
    peer_->send(Hex("FE FE E1 5C FB FD FE FE E0 64 FB FD FE FE E0"));
    QTRY_COMPARE(session_->receiver().state(), CivReceiver::State::FromAddress);
    QVERIFY(session_->isStoring());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(ended.count(), 0);

    peer_->send(Hex("5C FB FD"));
    // Then the read-back, which only the rig's own reply confirms.
    QByteArray asked;
    QTRY_VERIFY((asked += peer_->receiveUntilQuiet(0, 100)).endsWith(Hex("FE FE 5C E0 1A 02 01 FD")));
    const QByteArray held = Hex("1A 02 01") + QByteArray("CQ").leftJustified(55, ' ');
    peer_->send(Hex("FE FE E0 64") + held + Hex("FD"));
    QTest::qWait(50);
    QCOMPARE(finished.count(), 0);
    peer_->send(Hex("FE FE E0 5C") + held + Hex("FD"));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(FailureTexts(ended), QStringList{QString()});
}

// A far end that reads nothing: once the line's buffer is full the frame
// cannot go out, and the store says so instead of waiting for an answer.
void TestSerialLink::storeToARigThatDoesNotRead()
{
    QVERIFY(ReadToReady());
    port_->setTimeout(100);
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

    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeMemory(1, QStringLiteral("x")));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(FailureTexts(ended), QStringList{storetexts::MemoryFailure(1, store::WriteResult::NotRead)});
    QVERIFY(port_->isActive());
    QVERIFY2(dialogs_.isEmpty(), qPrintable(dialogs_.join(" | ")));
}

QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
