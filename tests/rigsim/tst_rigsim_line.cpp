// The simulated line: each fault on request, the controller closing and
// reopening its port, bad input, an idle line that does not spin, and rigs
// that answer only at their own rate.
#include "lineend.h"
#include "rigsim.h"

#include <QtTest>

#include <random>

#include <sys/ioctl.h>
#include <thread>

using rigsim::RigSim;

namespace {

rigsim::Options pro2(int seed = 1)
{
    rigsim::Options o;
    o.devices.resize(1);
    o.devices[0].model = "IC-756Pro2";
    o.devices[0].memories[0] = "CQ CQ TEST";
    o.seed = static_cast<std::uint32_t>(seed);
    return o;
}

const QByteArray kReadM1 = wire("[64 E0 1A 02 01]");
const QByteArray kM1 = wire("[E0 64 1A 02 01 'CQ CQ TEST'~55]");
const QByteArray kReadSpeed = wire("[64 E0 14 0C]");
const QByteArray kSpeed = wire("[E0 64 14 0C 01 28]");
const QByteArray kOk = wire("[E0 64 FB]");
const QByteArray kNg = wire("[E0 64 FA]");

}  // namespace

class TestRigsimLine : public QObject {
    Q_OBJECT
private slots:
    void replyDelay();
    void pacingCountsBothDirections();
    void splitReplies();
    void noiseBetweenFrames();
    void ngForCommand();
    void silentForCommand();
    void twiceWithAGap();
    void memoriesPaddedWith00();
    void silentAfterFrames();
    void dropAfterFrames();
    void faultsChangeAtRunTime();
    void controllerClosesAndReopens();
    void garbageFloodLosesNothing();
    void rigsAtTheirOwnRate_data();
    void rigsAtTheirOwnRate();
};

void TestRigsimLine::replyDelay()
{
    rigsim::Options o = pro2();
    o.faults.replyDelayMs = 300;
    RigSim sim(o);
    QVERIFY(sim.start());
    LineEnd line(sim.portPath());

    QElapsedTimer t;
    t.start();
    // The echo is not held back: it comes alone, ahead of the reply.
    QCOMPARE(hex(line.transfer(kReadSpeed, kReadSpeed.size())), hex(kReadSpeed));
    QCOMPARE(hex(line.read(kSpeed.size())), hex(kSpeed));
    const qint64 replyAt = t.elapsed();
    // Lower bound only: the reply cannot come before the delay has passed.
    QVERIFY2(replyAt >= 300, qPrintable(QString("reply after %1 ms").arg(replyAt)));
}

void TestRigsimLine::pacingCountsBothDirections()
{
    const int baud = 2400;
    rigsim::Options o = pro2();
    o.faults.baud = baud;
    RigSim sim(o);
    QVERIFY(sim.start());
    LineEnd line(sim.portPath());

    // A long request with a short reply, then a short request with a long
    // reply: each exchange needs the wire time of all its bytes, 10 bit
    // times each, whichever side sent them. The echo is the controller's own
    // transmission as seen on the shared line and adds no wire time.
    struct Exchange {
        QByteArray request, reply;
    };
    const Exchange exchanges[] = {
        {wire("[64 E0 1A 02 02 'PACED'~55]"), kOk},
        {wire("[64 E0 1A 02 02]"), wire("[E0 64 1A 02 02 'PACED'~55]")},
    };
    std::uint64_t wireBytes = 0;
    for (const Exchange &x : exchanges) {
        QElapsedTimer t;
        t.start();
        const QByteArray got = line.transfer(x.request, x.request.size() + x.reply.size());
        const qint64 elapsedMs = t.elapsed();
        QCOMPARE(hex(got), hex(x.request + x.reply));
        const double boundMs = (x.request.size() + x.reply.size()) * 10 * 1000.0 / baud;
        QVERIFY2(elapsedMs >= boundMs - 1,
                 qPrintable(QString("%1 ms for %2 bytes, wire time %3 ms")
                                .arg(elapsedMs)
                                .arg(x.request.size() + x.reply.size())
                                .arg(boundMs)));
        wireBytes += static_cast<std::uint64_t>(x.request.size() + x.reply.size());
    }
    QCOMPARE(sim.stats().wireBytes, wireBytes);
}

void TestRigsimLine::splitReplies()
{
    rigsim::Options o = pro2(7);
    o.echo = false;
    o.faults.splitReplies = true;
    RigSim sim(o);
    QVERIFY(sim.start());
    LineEnd line(sim.portPath());

    for (int i = 0; i < 3; ++i) {
        const std::uint64_t writesBefore = sim.stats().writeCalls;
        QCOMPARE(hex(line.transfer(kReadM1, kM1.size())), hex(kM1));
        // The reply went out in more than one write, the pieces in order.
        QVERIFY2(sim.stats().writeCalls - writesBefore >= 2,
                 qPrintable(QString("%1 writes").arg(sim.stats().writeCalls - writesBefore)));
    }
}

void TestRigsimLine::noiseBetweenFrames()
{
    rigsim::Options o = pro2(3);
    o.faults.noiseBytes = 4;
    RigSim sim(o);
    QVERIFY(sim.start());
    LineEnd line(sim.portPath());

    for (const auto &[request, reply] : {std::pair{kReadSpeed, kSpeed}, std::pair{kReadM1, kM1}}) {
        const QByteArray got = line.transfer(request, request.size() + 4 + reply.size());
        QCOMPARE(got.size(), request.size() + 4 + reply.size());
        QCOMPARE(hex(got.left(request.size())), hex(request));
        const QByteArray noise = got.mid(request.size(), 4);
        QVERIFY2(!noise.contains('\xFE'), qPrintable(hex(noise)));
        QCOMPARE(hex(got.right(reply.size())), hex(reply));
    }
    QCOMPARE(sim.stats().noiseBytes, 8u);
}

void TestRigsimLine::ngForCommand()
{
    rigsim::Options o = pro2();
    o.faults.ngCommands = {{0x14, 0x0C}};
    RigSim sim(o);
    QVERIFY(sim.start());
    LineEnd line(sim.portPath());

    const QByteArray write = wire("[64 E0 14 0C 00 20]");
    QCOMPARE(hex(line.transfer(kReadSpeed, kReadSpeed.size() + kNg.size())), hex(kReadSpeed + kNg));
    QCOMPARE(hex(line.transfer(write, write.size() + kNg.size())), hex(write + kNg));
    QCOMPARE(sim.device().keySpeed, 128);  // refused, so not carried out
    QCOMPARE(hex(line.transfer(kReadM1, kReadM1.size() + kM1.size())), hex(kReadM1 + kM1));
}

void TestRigsimLine::silentForCommand()
{
    rigsim::Options o = pro2();
    o.faults.silentCommands = {{0x1A, 0x02, 0x02}};
    RigSim sim(o);
    QVERIFY(sim.start());
    LineEnd line(sim.portPath());

    const QByteArray readM2 = wire("[64 E0 1A 02 02]");
    QCOMPARE(hex(line.transfer(readM2, readM2.size())), hex(readM2));
    // A reply to M2 would come before the echo of the next request.
    QCOMPARE(hex(line.transfer(kReadM1, kReadM1.size() + kM1.size())), hex(kReadM1 + kM1));
    QCOMPARE(sim.stats().framesReceived, 2u);
    QCOMPARE(sim.stats().repliesSent, 1u);
}

// The second answer comes the gap after the first, on its own: a reply to
// a later request passes it.
void TestRigsimLine::twiceWithAGap()
{
    rigsim::Options o = pro2();
    o.faults.twiceCommands = {{0x14, 0x0C}};
    o.faults.twiceGapMs = 300;
    RigSim sim(o);
    QVERIFY(sim.start());
    LineEnd line(sim.portPath());

    QElapsedTimer t;
    t.start();
    QCOMPARE(hex(line.transfer(kReadSpeed, kReadSpeed.size() + kSpeed.size())), hex(kReadSpeed + kSpeed));
    QCOMPARE(hex(line.transfer(kReadM1, kReadM1.size() + kM1.size())), hex(kReadM1 + kM1));
    QCOMPARE(hex(line.read(kSpeed.size())), hex(kSpeed));
    // Lower bound only: the second answer cannot come before the gap.
    QVERIFY2(t.elapsed() >= 300, qPrintable(QString("second answer after %1 ms").arg(t.elapsed())));
    QCOMPARE(sim.stats().repliesSent, 3u);
}

// A rig that pads its memories with 00 after the text, on reading and on
// keeping a shorter text.
void TestRigsimLine::memoriesPaddedWith00()
{
    rigsim::Options o = pro2();
    o.devices[0].padByte = 0x00;
    RigSim sim(o);
    QVERIFY(sim.start());
    LineEnd line(sim.portPath());

    const QByteArray m1 = wire("[E0 64 1A 02 01 'CQ CQ TEST']").chopped(1) + QByteArray(45, '\0') + char(0xFD);
    QCOMPARE(hex(line.transfer(kReadM1, kReadM1.size() + m1.size())), hex(kReadM1 + m1));
    const QByteArray write = wire("[64 E0 1A 02 02 'TU']");
    QCOMPARE(hex(line.transfer(write, write.size() + kOk.size())), hex(write + kOk));
    QCOMPARE(sim.device().memories.at(1), std::string("TU") + std::string(53, '\0'));
}

void TestRigsimLine::silentAfterFrames()
{
    rigsim::Options o = pro2();
    o.faults.silentAfterFrames = 2;
    RigSim sim(o);
    QVERIFY(sim.start());
    LineEnd line(sim.portPath());

    QCOMPARE(hex(line.transfer(kReadSpeed, kReadSpeed.size() + kSpeed.size())),
             hex(kReadSpeed + kSpeed));
    QCOMPARE(hex(line.transfer(kReadM1, kReadM1.size() + kM1.size())), hex(kReadM1 + kM1));
    // From the third frame on only the echo comes back.
    QCOMPARE(hex(line.transfer(kReadSpeed, kReadSpeed.size())), hex(kReadSpeed));
    QCOMPARE(hex(line.transfer(kReadM1, kReadM1.size())), hex(kReadM1));
    QVERIFY(sim.waitForFrames(4, 5000));
    const rigsim::LineStats st = sim.stats();
    QCOMPARE(st.repliesSent, 2u);
    QCOMPARE(st.bytesToController,
             static_cast<std::uint64_t>(2 * kReadSpeed.size() + 2 * kReadM1.size() +
                                        kSpeed.size() + kM1.size()));
}

void TestRigsimLine::dropAfterFrames()
{
    const QString link = QDir::temp().filePath(QString("rigsim-drop-%1").arg(getpid()));
    rigsim::Options o = pro2();
    o.faults.dropAfterFrames = 2;
    o.linkPath = link.toStdString();
    RigSim sim(o);
    QVERIFY(sim.start());
    QVERIFY(QFileInfo(link).isSymLink());
    LineEnd line(sim.portPath());

    QCOMPARE(hex(line.transfer(kReadSpeed, kReadSpeed.size() + kSpeed.size())),
             hex(kReadSpeed + kSpeed));
    QVERIFY(!sim.stats().droppedOff);
    // The last answered frame's reply is delivered before the line goes.
    QCOMPARE(hex(line.transfer(kReadM1, kReadM1.size() + kM1.size())), hex(kReadM1 + kM1));
    QVERIFY(line.waitForHangUp(5000));
    QVERIFY(sim.waitForDropOff(5000));
    QVERIFY(sim.stats().droppedOff);
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
    QCOMPARE(sim.device().memories[0].substr(0, 10), std::string("CQ CQ TEST"));
    // The port cannot be opened again, as with a pulled adapter.
    LineEnd again(sim.slavePath());
    QVERIFY(!again.isOpen());
    sim.stop();
}

void TestRigsimLine::faultsChangeAtRunTime()
{
    RigSim sim(pro2());
    QVERIFY(sim.start());
    LineEnd line(sim.portPath());
    const QByteArray write = wire("[64 E0 1A 02 01 'NEW'~55]");
    QCOMPARE(hex(line.transfer(kReadSpeed, kReadSpeed.size() + kSpeed.size())),
             hex(kReadSpeed + kSpeed));

    rigsim::Faults f;
    f.ngCommands = {{0x1A, 0x02}};
    f.silentAfterFrames = 2;  // counted from now
    sim.setFaults(f);
    QCOMPARE(hex(line.transfer(write, write.size() + kNg.size())), hex(write + kNg));
    QCOMPARE(hex(line.transfer(kReadSpeed, kReadSpeed.size() + kSpeed.size())),
             hex(kReadSpeed + kSpeed));
    QCOMPARE(hex(line.transfer(kReadSpeed, kReadSpeed.size())), hex(kReadSpeed));

    sim.setFaults({});
    QCOMPARE(hex(line.transfer(write, write.size() + kOk.size())), hex(write + kOk));
    QCOMPARE(sim.device().memories[0].substr(0, 4), std::string("NEW "));
}

void TestRigsimLine::controllerClosesAndReopens()
{
    rigsim::Options o = pro2();
    o.faults.replyDelayMs = 100;
    RigSim sim(o);
    QVERIFY(sim.start());

    // Nobody has opened the port yet: the I/O thread must sleep, not spin on
    // a hung-up pty.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QVERIFY2(sim.stats().wakeups <= 2, qPrintable(QString::number(sim.stats().wakeups)));

    for (std::uint64_t round = 1; round <= 3; ++round) {
        LineEnd line(sim.portPath());
        QVERIFY(line.isOpen());
        // Nothing from before this open reaches the port: not the echo of the
        // frame cut short below, nor the reply that came while it was closed.
        QCOMPARE(hex(line.transfer(kReadSpeed, kReadSpeed.size() + kSpeed.size())),
                 hex(kReadSpeed + kSpeed));
        QVERIFY(sim.stats().portOpen);
        // The controller takes the port for itself, as a serial port layer
        // does; its close must end that, or its next open would be refused.
        int exclusive = 0;
        QCOMPARE(::ioctl(line.fd(), TIOCGEXCL, &exclusive), 0);
        QCOMPARE(exclusive, 0);
        QCOMPARE(::ioctl(line.fd(), TIOCEXCL), 0);
        const QByteArray partial = wire("FE FE 64 E0 1A 02");
        QCOMPARE(hex(line.transfer(partial, partial.size())), hex(partial));
        const QByteArray unread = wire("[64 E0 1A 02 01]");
        QCOMPARE(::write(line.fd(), unread.constData(), static_cast<size_t>(unread.size())),
                 static_cast<ssize_t>(unread.size()));
        line.close();

        QVERIFY(sim.waitForStats([&](const rigsim::LineStats &s) { return s.portCloses == round; },
                                 5000));
        const std::uint64_t before = sim.stats().wakeups;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const rigsim::LineStats st = sim.stats();
        QVERIFY2(st.wakeups - before <= 5,
                 qPrintable(QString("%1 wakeups while closed").arg(st.wakeups - before)));
        QCOMPARE(st.portOpens, round);
        QCOMPARE(st.portCloses, round);
        QVERIFY(!st.portOpen);
    }
    QVERIFY(sim.stats().bytesDiscarded > 0);
    QVERIFY(sim.isRunning());
    QVERIFY(!sim.stats().droppedOff);
}

void TestRigsimLine::garbageFloodLosesNothing()
{
    RigSim sim(pro2());
    QVERIFY(sim.start());
    LineEnd line(sim.portPath());

    // 20000 random bytes without FE (so they hold no frame), then a request:
    // every byte is echoed in order, the request is still understood.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> byte(0x00, 0xFD);
    QByteArray garbage;
    for (int i = 0; i < 20000; ++i)
        garbage.append(static_cast<char>(byte(rng)));
    const QByteArray out = garbage + kReadSpeed;
    const QByteArray got = line.transfer(out, out.size() + kSpeed.size(), 10000);
    QCOMPARE(got.size(), out.size() + kSpeed.size());
    QVERIFY(got == out + kSpeed);
    QCOMPARE(sim.stats().framesReceived, 1u);
}

void TestRigsimLine::rigsAtTheirOwnRate_data()
{
    QTest::addColumn<int>("lineRate");
    QTest::addColumn<QList<int>>("portSpeeds");  // one ID query at each, in turn
    QTest::newRow("at the rigs' rate") << 9600 << QList<int>{9600};
    QTest::newRow("at another rate") << 19200 << QList<int>{9600};
    QTest::newRow("probe down to the rigs' rate") << 1200 << QList<int>{19200, 9600, 4800, 1200};
    QTest::newRow("away and back") << 4800 << QList<int>{4800, 9600, 4800, 115200, 2400, 4800};
    QTest::newRow("rate 0 answers at any rate") << 0 << QList<int>{1200, 9600, 115200};
}

void TestRigsimLine::rigsAtTheirOwnRate()
{
    QFETCH(int, lineRate);
    QFETCH(QList<int>, portSpeeds);

    // Two rigs on the line: both listen at the one rate.
    rigsim::Options o = pro2();
    o.devices.resize(2);
    o.devices[1].model = "IC-746Pro";
    o.lineRate = lineRate;
    RigSim sim(o);
    QVERIFY2(sim.start(), sim.errorString().c_str());
    LineEnd line(sim.portPath());

    const QByteArray id = wire("[00 E0 19 00]");
    const QByteArray ids = wire("[E0 64 19 00 64] [E0 66 19 00 66]");
    std::uint64_t answered = 0;
    std::uint64_t ignored = 0;
    for (const int speed : portSpeeds) {
        QVERIFY(line.setSpeed(speed));
        if (lineRate == 0 || speed == lineRate) {
            // Also shows that no reply to an ignored frame came late: it
            // would arrive before this echo.
            QCOMPARE(hex(line.transfer(id, id.size() + ids.size())), hex(id + ids));
            ++answered;
        } else {
            // The echo comes from the interface, whatever the rate.
            QCOMPARE(hex(line.transfer(id, id.size())), hex(id));
            ++ignored;
        }
    }
    // Once every frame has been handled any reply has been written, so the
    // counters show whether the last one, if ignored, was answered after all.
    QVERIFY(sim.waitForFrames(answered + ignored, 5000));
    const rigsim::LineStats st = sim.stats();
    QCOMPARE(st.framesReceived, answered + ignored);
    QCOMPARE(st.framesAtWrongRate, ignored);
    QCOMPARE(st.repliesSent, 2 * answered);
    QCOMPARE(st.bytesToController,
             static_cast<std::uint64_t>((answered + ignored) * id.size() + answered * ids.size()));
}

QTEST_GUILESS_MAIN(TestRigsimLine)
#include "tst_rigsim_line.moc"
