// tolvane-cli's CI-V log: every frame in order, never over a file that is
// not a log, appended to, and its failures told.
#include "clifixture.h"

#include <sys/stat.h>

using namespace clifixture;

class TestCliLog : public CliFixture {
    Q_OBJECT

private slots:
    void logHoldsEveryFrameInOrder();
    void logLeavesOtherFilesAlone_data();
    void logLeavesOtherFilesAlone();
    void logAppendsAndTellsItsFailures();
};

// --log: every frame sent and received, in the order of the line.
void TestCliLog::logHoldsEveryFrameInOrder()
{
    QVERIFY(StartSim({Rig("IC-756Pro")}));
    const QString log = dir_->filePath(QStringLiteral("civ.log"));
    const Run r = Cli({"--port", "LINK", "--model", "IC-756Pro", "--log", log, "write", "--m3", "AGN"});
    QCOMPARE(r.status, 0);
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.first().startsWith(QLatin1String("# Tolvane CI-V log")));
    QList<QByteArray> sent, received;
    qint64 last = 0;
    for (const QString &line : lines.mid(1)) {
        bool number = false;
        const qint64 ms = line.section(QLatin1Char(' '), 0, 0).toLongLong(&number);
        QVERIFY2(number && ms >= last, qPrintable(line));
        last = ms;
        const QByteArray frame = QByteArray::fromHex(line.section(QLatin1Char(' '), 2).toLatin1());
        (line.section(QLatin1Char(' '), 1, 1) == QLatin1String(">") ? sent : received) << frame.mid(4, frame.size() - 5);
    }
    QList<QByteArray> expected = ReadBodies("IC-756Pro");
    expected << MemoryWrite(3, "AGN", 55) << Hex("1A 02 03");
    QCOMPARE(sent, expected);
    QCOMPARE(Bodies(*sim_), expected);
    // Each frame's echo, then the rig's answer: the write's OK, then the
    // memory read back.
    QCOMPARE(received.size(), 2 * sent.size());
    QCOMPARE(received.at(received.size() - 3), Hex("FB"));
    QCOMPARE(received.last(), MemoryWrite(3, "AGN", 55));

    // A log that cannot be written stops the command before the port opens.
    const std::size_t frames = sim_->receivedFrames().size();
    const Run bad = Cli({"--port", "LINK", "--log", dir_->filePath(QStringLiteral("none/civ.log")), "read"});
    QCOMPARE(bad.status, 74);
    QVERIFY2(bad.err.contains(QStringLiteral("none/civ.log")), qPrintable(bad.err));
    QCOMPARE(sim_->receivedFrames().size(), frames);
    QCOMPARE(Cli({"--log", log, "detect"}).status, 64);
}

// --log never replaces a file that is not a log of its own, least of all
// the set the command reads, also with the commands that change nothing;
// nothing is sent to the rig then.
void TestCliLog::logLeavesOtherFilesAlone_data()
{
    QTest::addColumn<QStringList>("args");  // SET: the set file, LOG: the log
    QTest::addColumn<int>("status");
    QTest::newRow("load, its own set") << QStringList{"--log", "SET", "load", "SET"} << 64;
    QTest::newRow("diff, its own set") << QStringList{"--log", "SET", "diff", "SET"} << 64;
    QTest::newRow("save, its own file") << QStringList{"--log", "SET", "save", "SET"} << 64;
    QTest::newRow("read, a set") << QStringList{"--log", "SET", "read"} << 74;
    QTest::newRow("load --dry-run, another set") << QStringList{"--log", "SET", "load", "--dry-run", "OTHER"} << 74;
    QTest::newRow("FIFO without a reader") << QStringList{"--log", "FIFO", "read"} << 74;
    QTest::newRow("a device") << QStringList{"--log", "/dev/full", "read"} << 74;
    QTest::newRow("no name") << QStringList{"--log", "", "read"} << 64;
    QTest::newRow("load, no name") << QStringList{"load", ""} << 64;
}

void TestCliLog::logLeavesOtherFilesAlone()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QVERIFY(StartSim({Rig("IC-756Pro2")}));
    const QByteArray contents = "model=IC-756Pro2\nM1=CQ\n";
    const QString set = WriteFile(QStringLiteral("set.txt"), contents);
    const QString other = WriteFile(QStringLiteral("other.txt"), contents);
    const QString fifo = dir_->filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (QString &a : args)
        a = a == QLatin1String("SET") ? set : a == QLatin1String("OTHER") ? other : a == QLatin1String("FIFO") ? fifo : a;

    const Run r = Cli(QStringList{"--port", "LINK", "--model", "IC-756Pro2"} + args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.startsWith(QLatin1String("tolvane-cli: ")), qPrintable(r.err));
    QVERIFY2(!r.err.contains(QLatin1String("QFSFileEngine")), qPrintable(r.err));
    QCOMPARE(sim_->receivedFrames().size(), std::size_t(0));
    QFile f(set);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), contents);
}

// A log made before gets the next run's frames after its own; "-" is
// standard error; a log that cannot be written to the end is told, and the
// run ends with the I/O status even though the rig did all.
void TestCliLog::logAppendsAndTellsItsFailures()
{
    QVERIFY(StartSim({Rig("IC-7300")}));
    const QStringList line{"--port", "LINK", "--model", "IC-7300"};
    const QString log = dir_->filePath(QStringLiteral("civ.log"));
    QCOMPARE(Cli(line + QStringList{"--log", log, "read"}).status, 0);
    QCOMPARE(Cli(line + QStringList{"--log", log, "read"}).status, 0);
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QCOMPARE(text.count(QStringLiteral("# Tolvane CI-V log")), 2);
    QCOMPARE(text.count(QStringLiteral("> FE FE 94 E0 1A 02 01 FD")), 2);

    QDir here(dir_->path());
    const Run toStderr = Cli(line + QStringList{"--log", "-", "read"});
    QCOMPARE(toStderr.status, 0);
    QVERIFY2(toStderr.err.contains(QLatin1String("> FE FE 94 E0 1A 02 01 FD")), qPrintable(toStderr.err));
    QVERIFY(!QFile::exists(QStringLiteral("-")) && !here.exists(QStringLiteral("-")));

    // A file limit of 1 KiB stands for a full disk: the log's writes fail
    // part way (the frames of eight 70-character memories are more).
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_->filePath(QStringLiteral("config")));
    e.insert(QStringLiteral("XDG_DATA_HOME"), dir_->filePath(QStringLiteral("data")));
    QProcess p;
    p.setProcessEnvironment(e);
    const QString full = dir_->filePath(QStringLiteral("full.log"));
    p.start(QStringLiteral("bash"), QStringList{"-c", "ulimit -f 1; trap '' XFSZ; exec \"$0\" \"$@\"", cli_, "--port", Link(),
                                                    "--model", "IC-7300", "--log", full, "read"});
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 74);
    QVERIFY2(err.contains(QStringLiteral("cannot write the CI-V log %1: File too large").arg(full)), qPrintable(err));
    QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(QLatin1String("model=IC-7300")));
}

QTEST_GUILESS_MAIN(TestCliLog)
#include "tst_cli_log.moc"
