// Finding the rig: every device at every rate, with the ID query only,
// against simulated rigs on pseudo-terminals.
#include "pty.h"
#include "rigfinder.h"
#include "rigsim.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>

namespace {
const QList<int> Rates{1200, 2400, 4800, 9600, 19200};

// A simulated rig listening at its own rate, behind a link in dir.
std::unique_ptr<rigsim::RigSim> RigAt(const QTemporaryDir &dir, const char *name, std::vector<rigsim::DeviceOptions> rigs,
                                      int rate)
{
    rigsim::Options o;
    o.devices = std::move(rigs);
    o.lineRate = rate;
    o.linkPath = dir.filePath(QString::fromLatin1(name)).toStdString();
    auto sim = std::make_unique<rigsim::RigSim>(o);
    if (!sim->start())
        return nullptr;
    return sim;
}

rigsim::DeviceOptions Device(const char *model, int address = -1)
{
    rigsim::DeviceOptions d;
    d.model = model;
    if (address >= 0)
        d.address = address;
    return d;
}

QString Found(const FoundRig &r)
{
    return QStringLiteral("%1 %2 %3 from %4 (%5)")
        .arg(QFileInfo(r.device).fileName())
        .arg(r.baudRate)
        .arg(r.id, 2, 16, QLatin1Char('0'))
        .arg(r.address, 2, 16, QLatin1Char('0'))
        .arg(r.models.join(QLatin1Char('/')));
}

QStringList Search(RigFinder &finder, const QStringList &devices)
{
    QSignalSpy finished(&finder, &RigFinder::finished);
    finder.start(devices, Rates);
    if (!finished.wait(30000))
        return {QStringLiteral("<did not finish>")};
    QStringList found;
    for (const FoundRig &r : finder.results())
        found << Found(r);
    return found;
}
}  // namespace

class TestRigFinder : public QObject {
    Q_OBJECT

private slots:
    void oneRigAtItsRate_data();
    void oneRigAtItsRate();
    void twoRigsOnTwoDevices();
    void busyDeviceIsSkipped();
    void nothingFound();
    void cancel();
};

void TestRigFinder::oneRigAtItsRate_data()
{
    QTest::addColumn<int>("rate");
    QTest::newRow("19200") << 19200;
    QTest::newRow("1200") << 1200;
}

// The rig answers at its own rate only; nothing but ID queries reaches it,
// fastest rate first.
void TestRigFinder::oneRigAtItsRate()
{
    QFETCH(int, rate);
    QTemporaryDir dir;
    auto sim = RigAt(dir, "rig", {Device("IC-756Pro2")}, rate);
    QVERIFY(sim);
    RigFinder finder;
    QSignalSpy probing(&finder, &RigFinder::probing);
    QCOMPARE(Search(finder, {QString::fromStdString(sim->linkPath())}),
             QStringList{QStringLiteral("rig %1 64 from 64 (IC-756Pro2)").arg(rate)});
    QCOMPARE(probing.count(), Rates.size());
    QCOMPARE(probing.first().at(1).toInt(), 19200);
    QCOMPARE(probing.last().at(1).toInt(), 1200);
    for (const rigsim::Frame &f : sim->receivedFrames()) {
        QCOMPARE(int(f.to), 0x00);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(f.body.data()), int(f.body.size())), QByteArray("\x19\x00", 2));
    }
    QCOMPARE(int(sim->stats().framesReceived), Rates.size());
}

void TestRigFinder::twoRigsOnTwoDevices()
{
    QTemporaryDir dir;
    auto a = RigAt(dir, "a", {Device("IC-746Pro", 0x70)}, 9600);
    auto b = RigAt(dir, "b", {Device("IC-756Pro"), Device("IC-746")}, 4800);
    QVERIFY(a && b);
    RigFinder finder;
    QCOMPARE(Search(finder, {QString::fromStdString(a->linkPath()), QString::fromStdString(b->linkPath())}),
             (QStringList{"a 9600 66 from 70 (IC-746Pro)", "b 4800 5c from 5c (IC-756Pro)", "b 4800 56 from 56 (IC-746)"}));
}

void TestRigFinder::busyDeviceIsSkipped()
{
    QTemporaryDir dir;
    auto held = RigAt(dir, "held", {Device("IC-756Pro")}, 9600);
    auto free = RigAt(dir, "free", {Device("IC-756Pro2")}, 19200);
    QVERIFY(held && free);
    // Another program has the first device.
    const int fd = ::open(held->slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    QCOMPARE(flock(fd, LOCK_EX | LOCK_NB), 0);
    RigFinder finder;
    QSignalSpy skipped(&finder, &RigFinder::deviceSkipped);
    QCOMPARE(Search(finder, {QString::fromStdString(held->linkPath()), QString::fromStdString(free->linkPath())}),
             QStringList{"free 19200 64 from 64 (IC-756Pro2)"});
    ::close(fd);
    QCOMPARE(skipped.count(), 1);
    QCOMPARE(skipped.first().at(1).toString(), QStringLiteral("in use by another program"));
    QCOMPARE(int(held->stats().framesReceived), 0);
}

// No rig: every rate of every device is listened to once, and the search
// ends with nothing found.
void TestRigFinder::nothingFound()
{
    Pty quiet;
    QVERIFY(quiet.ok());
    QTemporaryDir dir;
    RigFinder finder;
    QSignalSpy probing(&finder, &RigFinder::probing);
    QSignalSpy skipped(&finder, &RigFinder::deviceSkipped);
    QCOMPARE(Search(finder, {quiet.path(), dir.filePath(QStringLiteral("no-such-device"))}), QStringList{});
    QCOMPARE(probing.count(), Rates.size());
    QCOMPARE(skipped.count(), 1);
    QCOMPARE(skipped.first().at(1).toString(), QStringLiteral("cannot be opened"));
}

void TestRigFinder::cancel()
{
    QTemporaryDir dir;
    auto sim = RigAt(dir, "rig", {Device("IC-756Pro2")}, 1200);
    QVERIFY(sim);
    RigFinder finder;
    QSignalSpy finished(&finder, &RigFinder::finished);
    QSignalSpy probing(&finder, &RigFinder::probing);
    finder.start({QString::fromStdString(sim->linkPath())}, Rates);
    QCOMPARE(probing.count(), 1);  // the first rate is being listened to
    finder.cancel();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), true);
    QVERIFY(!finder.isRunning());
    QTest::qWait(RigFinder::ListenMs + 100);
    QCOMPARE(probing.count(), 1);
    QVERIFY(finder.results().isEmpty());
}

QTEST_GUILESS_MAIN(TestRigFinder)
#include "tst_rigfinder.moc"
