// Finding the rig: every device side by side, each rate from the fastest
// down to the first that a rig answers at, with the ID query only, against
// simulated rigs on pseudo-terminals (and one served over TCP by socat).
#include "pty.h"
#include "rigfinder.h"
#include "rigsim.h"
#include "tcpserver.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>

namespace {
const QList<int> Rates{1200, 2400, 4800, 9600, 19200};

// A simulated rig listening at its own rate, behind a link in dir.
std::unique_ptr<rigsim::RigSim> RigAt(const QTemporaryDir &dir, const char *name, std::vector<rigsim::DeviceOptions> rigs,
                                      int rate, int wireBaud = 0)
{
    rigsim::Options o;
    o.devices = std::move(rigs);
    o.lineRate = rate;
    o.faults.baud = wireBaud;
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

// The rates a device was probed at, in order.
QList<int> RatesProbed(const QSignalSpy &probing, const QString &device)
{
    QList<int> rates;
    for (const QList<QVariant> &call : probing)
        if (call.at(0).toString() == device)
            rates << call.at(1).toInt();
    return rates;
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
    // The devices answer side by side, in no set order.
    found.sort();
    return found;
}
}  // namespace

class TestRigFinder : public QObject {
    Q_OBJECT

private slots:
    void oneRigFromTheFastestRateDownToItsOwn_data();
    void oneRigFromTheFastestRateDownToItsOwn();
    void devicesSideBySide();
    void fourRigsOnOnePacedLineAtTheSlowestRate();
    void busyDeviceIsSkipped();
    void nothingFound();
    void rigOnTheNetworkIsProbedOnce();
    void cancel();
};

void TestRigFinder::oneRigFromTheFastestRateDownToItsOwn_data()
{
    QTest::addColumn<int>("rate");  // 0: the rig answers at any rate ("Auto")
    QTest::addColumn<QList<int>>("probed");
    QTest::newRow("19200") << 19200 << QList<int>{19200};
    QTest::newRow("4800") << 4800 << QList<int>{19200, 9600, 4800};
    QTest::newRow("1200") << 1200 << QList<int>{19200, 9600, 4800, 2400, 1200};
    QTest::newRow("any rate") << 0 << QList<int>{19200};
}

// The rig is found once, at the fastest rate it answers, and the device is
// not tried at slower rates; nothing but ID queries reaches it.
void TestRigFinder::oneRigFromTheFastestRateDownToItsOwn()
{
    QFETCH(int, rate);
    QFETCH(QList<int>, probed);
    QTemporaryDir dir;
    auto sim = RigAt(dir, "rig", {Device("IC-756Pro2")}, rate);
    QVERIFY(sim);
    RigFinder finder;
    QSignalSpy probing(&finder, &RigFinder::probing);
    const QString device = QString::fromStdString(sim->linkPath());
    QCOMPARE(Search(finder, {device}), QStringList{QStringLiteral("rig %1 64 from 64 (IC-756Pro2)").arg(probed.last())});
    QCOMPARE(RatesProbed(probing, device), probed);
    for (const rigsim::Frame &f : sim->receivedFrames()) {
        QCOMPARE(int(f.to), 0x00);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(f.body.data()), int(f.body.size())), QByteArray("\x19\x00", 2));
    }
    QCOMPARE(int(sim->stats().framesReceived), probed.size());
}

// Every device's fastest rate goes out before any device moves on; each
// device then goes its own way down the rates.
void TestRigFinder::devicesSideBySide()
{
    QTemporaryDir dir;
    auto a = RigAt(dir, "a", {Device("IC-746Pro", 0x70)}, 9600);
    auto b = RigAt(dir, "b", {Device("IC-756Pro"), Device("IC-746")}, 4800);
    QVERIFY(a && b);
    const QString pathA = QString::fromStdString(a->linkPath());
    const QString pathB = QString::fromStdString(b->linkPath());
    RigFinder finder;
    QSignalSpy probing(&finder, &RigFinder::probing);
    QCOMPARE(Search(finder, {pathA, pathB}),
             (QStringList{"a 9600 66 from 70 (IC-746Pro)", "b 4800 56 from 56 (IC-746)", "b 4800 5c from 5c (IC-756Pro)"}));
    QVERIFY(probing.size() >= 2);
    QCOMPARE(probing.at(0), (QList<QVariant>{pathA, 19200}));
    QCOMPARE(probing.at(1), (QList<QVariant>{pathB, 19200}));
    QCOMPARE(RatesProbed(probing, pathA), (QList<int>{19200, 9600}));
    QCOMPARE(RatesProbed(probing, pathB), (QList<int>{19200, 9600, 4800}));
}

// Every byte takes its wire time at 1200 baud, and four rigs answer one
// after another: the listening time follows the rate and stretches for
// each further answer, so none is missed.
void TestRigFinder::fourRigsOnOnePacedLineAtTheSlowestRate()
{
    QTemporaryDir dir;
    auto sim = RigAt(dir, "line", {Device("IC-756Pro"), Device("IC-746"), Device("IC-756Pro2"), Device("IC-746Pro")},
                     1200, 1200);
    QVERIFY(sim);
    RigFinder finder;
    QCOMPARE(Search(finder, {QString::fromStdString(sim->linkPath())}),
             (QStringList{"line 1200 56 from 56 (IC-746)", "line 1200 5c from 5c (IC-756Pro)",
                          "line 1200 64 from 64 (IC-756Pro2)", "line 1200 66 from 66 (IC-746Pro)"}));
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
    QCOMPARE(RatesProbed(probing, quiet.path()), (QList<int>{19200, 9600, 4800, 2400, 1200}));
    QCOMPARE(skipped.count(), 1);
    QCOMPARE(skipped.first().at(1).toString(), QStringLiteral("cannot be opened"));
}

// A rig served over TCP: its line's rate is the server's, so it is asked
// once and found without a rate.
void TestRigFinder::rigOnTheNetworkIsProbedOnce()
{
    QTemporaryDir dir;
    auto sim = RigAt(dir, "remote", {Device("IC-7300")}, 0);
    QVERIFY(sim);
    SocatBridge server(QString::fromStdString(sim->linkPath()));
    QVERIFY(server.start());
    RigFinder finder;
    QSignalSpy probing(&finder, &RigFinder::probing);
    QSignalSpy finished(&finder, &RigFinder::finished);
    finder.start({server.address()}, Rates);
    QVERIFY(finished.wait(30000));
    QCOMPARE(finder.results().size(), 1);
    const FoundRig rig = finder.results().first();
    QCOMPARE(rig.device, server.address());
    QCOMPARE(rig.baudRate, 0);
    QCOMPARE(rig.models, QStringList{"IC-7300"});
    QCOMPARE(probing.size(), 1);
    QCOMPARE(probing.first().at(1).toInt(), 0);
    QCOMPARE(int(sim->stats().framesReceived), 1);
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
    QTest::qWait(RigFinder::listenMs(Rates.first()) + 100);
    QCOMPARE(probing.count(), 1);
    QCOMPARE(finished.count(), 1);
    QVERIFY(finder.results().isEmpty());
}

QTEST_GUILESS_MAIN(TestRigFinder)
#include "tst_rigfinder.moc"
