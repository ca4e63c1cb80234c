// tolvane-cli as a process: how it ends on a signal, a standard output that
// takes nothing, a far end that floods the line.
#include "clifixture.h"
#include "tcpserver.h"

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace clifixture;

class TestCliProcess : public CliFixture {
    Q_OBJECT

private slots:
    void signalEndsAsUsual_data();
    void signalEndsAsUsual();
    void signalWhileWaitingForStandardInput();
    void signalWhileConnecting();
    void fullStandardOutput_data();
    void fullStandardOutput();
    void floodOverTheNetwork_data();
    void floodOverTheNetwork();
};

void TestCliProcess::signalEndsAsUsual_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// A signal while a store waits for the rig ends the program as its normal
// end does: the port is given back (not left exclusive), so the next run
// opens it, and the status says which signal it was.
void TestCliProcess::signalEndsAsUsual()
{
    QFETCH(int, signal);
    rigsim::Faults faults;
    faults.silentCommands = {{0x14, 0x0C, 0x00}};  // the key speed write waits for its answer
    QVERIFY(StartSim({Rig("IC-756Pro2")}, faults));
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_->filePath(QStringLiteral("config")));
    QProcess p;
    p.setProcessEnvironment(e);
    p.start(cli_, {"--port", Link(), "--model", "IC-756Pro2", "write", "--speed", "20"});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(Bodies(*sim_).contains(Hex("14 0C 00 20")), 30000);
    ::kill(pid_t(p.processId()), signal);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 128 + signal);

    const int fd = ::open(Link().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(fd >= 0);
    int exclusive = -1;
    const bool asked = ::ioctl(fd, TIOCGEXCL, &exclusive) == 0;
    ::close(fd);
    QVERIFY(asked);
    QCOMPARE(exclusive, 0);
    const Run next = Cli({"--port", "LINK", "--model", "IC-756Pro2", "read"});
    QCOMPARE(next.status, 0);
}

// Standard output that takes nothing (a full disk) is an I/O failure, not a
// usage error.
void TestCliProcess::fullStandardOutput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("read") << QStringList{"read"};
    QTest::newRow("read --json") << QStringList{"read", "--json"};
    QTest::newRow("save -") << QStringList{"save", "-"};
}

void TestCliProcess::fullStandardOutput()
{
    QFETCH(QStringList, args);
    QVERIFY(StartSim({Rig("IC-756Pro2")}));
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_->filePath(QStringLiteral("config")));
    QProcess p;
    p.setProcessEnvironment(e);
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(cli_, QStringList{"--port", Link(), "--model", "IC-756Pro2"} + args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 74);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(QLatin1String("cannot write to standard output: No space left on device")), qPrintable(err));
}

// "load -" waits for its set on standard input; SIGINT ends that wait as it
// ends the program anywhere else, and nothing reaches the rig.
void TestCliProcess::signalWhileWaitingForStandardInput()
{
    QVERIFY(StartSim({Rig("IC-756Pro2")}));
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_->filePath(QStringLiteral("config")));
    QProcess p;
    p.setProcessEnvironment(e);
    p.start(cli_, {"--port", Link(), "--model", "IC-756Pro2", "load", "-"});
    QVERIFY(p.waitForStarted());
    p.write("M1=CQ\n");  // and no end of the input
    // Once the program catches SIGINT (its handler is in place), it gets it.
    const QString status = QStringLiteral("/proc/%1/status").arg(p.processId());
    const auto catchesSigint = [&status] {
        QFile f(status);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (SIGINT - 1))) != 0;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(catchesSigint(), 30000);
    ::kill(pid_t(p.processId()), SIGINT);
    const bool ended = p.waitForFinished(30000);
    if (!ended)
        p.kill();
    QVERIFY(ended);
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 128 + SIGINT);
    QCOMPARE(sim_->receivedFrames().size(), std::size_t(0));
}

namespace {
// Connections on this machine still waiting for their SYN to be answered
// (state 02 in /proc/net/tcp) to a port of 127.0.0.1.
int ConnectsPendingTo(int port)
{
    QFile f(QStringLiteral("/proc/net/tcp"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int pending = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields.at(3) == "02" && fields.at(2).endsWith(':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0')))
            ++pending;
    }
    return pending;
}
}  // namespace

// A rig on the network whose host does not answer: the connect runs while
// the event loop waits, so SIGINT ends the program at once, not when the
// connect gives up; the open called off is not reported as a failure.
void TestCliProcess::signalWhileConnecting()
{
    Blackhole blackhole;
    QVERIFY(blackhole.ok());
    const int before = ConnectsPendingTo(blackhole.port());
    QVERIFY(before >= 0);
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_->filePath(QStringLiteral("config")));
    QProcess p;
    p.setProcessEnvironment(e);
    p.start(cli_, {"--port", blackhole.address(), "--model", "IC-756Pro2", "read"});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(ConnectsPendingTo(blackhole.port()) > before, 30000);
    ::kill(pid_t(p.processId()), SIGINT);
    const bool ended = p.waitForFinished(30000);
    if (!ended)
        p.kill();
    QVERIFY(ended);
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 128 + SIGINT);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
}

// A far end that sends as fast as the network goes: the read gives up as
// with a rig that does not answer, a signal still ends the program, and the
// log stops at its limit and says so.
void TestCliProcess::floodOverTheNetwork_data()
{
    QTest::addColumn<QByteArray>("flood");
    QTest::addColumn<int>("signal");  // sent once the flood runs; 0: none
    QTest::newRow("FE bytes") << QByteArray(4096, char(0xFE)) << 0;
    QTest::newRow("frames") << Hex("FE FE E0 64 00 00 10 14 00 00 FD").repeated(400) << 0;
    QTest::newRow("SIGINT") << QByteArray(4096, char(0xFE)) << SIGINT;
}

void TestCliProcess::floodOverTheNetwork()
{
    QFETCH(QByteArray, flood);
    QFETCH(int, signal);
    TcpServer server;
    QVERIFY(server.ok());
    std::atomic<bool> stop{false};
    std::atomic<qint64> sent{0};
    std::thread flooder([&] {
        if (!server.accept(30000))
            return;
        while (!stop && server.send(flood))
            sent += flood.size();
    });
    const QString log = dir_->filePath(QStringLiteral("civ.log"));
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_->filePath(QStringLiteral("config")));
    QProcess p;
    p.setProcessEnvironment(e);
    p.start(cli_, {"--port", server.address(), "--model", "IC-756Pro2", "--log", log, "read"});
    QVERIFY(p.waitForStarted());
    if (signal) {
        QTRY_VERIFY_WITH_TIMEOUT(sent > 1024 * 1024, 30000);
        ::kill(pid_t(p.processId()), signal);
    }
    const bool ended = p.waitForFinished(60000);
    stop = true;
    if (!ended)
        p.kill();
    p.waitForFinished();
    server.dropClient();
    flooder.join();
    QVERIFY(ended);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), signal ? 128 + signal : 2);
    if (!signal)
        QVERIFY2(err.contains(QLatin1String("Rig is not responding.")), qPrintable(err));
    QVERIFY(QFileInfo(log).size() <= 16 * 1024 * 1024 + 200);
    if (QFileInfo(log).size() > 16 * 1024 * 1024 - 2000)
        QVERIFY2(err.contains(QLatin1String("stopped at its limit")), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestCliProcess)
#include "tst_cli_process.moc"
