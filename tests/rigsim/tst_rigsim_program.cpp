// The rigsim program as a child process, and Hamlib's rigctl, an independent
// CI-V controller, talking to the simulator.
#include "lineend.h"
#include "rigsim.h"

#include <QtTest>

#include <csignal>

namespace {

QString rigsimProgram()
{
    return qEnvironmentVariable("RIGSIM");
}

// Starts rigsim with `args` and waits for its "READY <path>" line.
bool startRigsim(QProcess &p, const QStringList &args, QString *port)
{
    p.start(rigsimProgram(), args);
    if (!p.waitForStarted(5000))
        return false;
    while (!p.canReadLine()) {
        if (!p.waitForReadyRead(5000))
            return false;
    }
    const QString line = QString::fromLatin1(p.readLine()).trimmed();
    if (!line.startsWith("READY "))
        return false;
    *port = line.mid(6);
    return true;
}

QJsonObject lastJsonLine(const QByteArray &out)
{
    const QList<QByteArray> lines = out.trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

}  // namespace

class TestRigsimProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void helpListsTheOptions();
    void badArguments_data();
    void badArguments();
    void runsOnLinkAndPrintsStateOnExit();
    void stateOnRequestAndInFile();
    void answersOnlyAtItsRate();
    void rigctlReadsKeySpeed_data();
    void rigctlReadsKeySpeed();
    void rigctlWritesKeySpeed();
    void rigctlRawExchangeShowsEcho();

private:
    QTemporaryDir tmp_;
    QString rigctl_;
};

void TestRigsimProgram::initTestCase()
{
    QVERIFY2(QFileInfo(rigsimProgram()).isExecutable(), "RIGSIM must name the rigsim program");
    QVERIFY(tmp_.isValid());
    rigctl_ = QStandardPaths::findExecutable("rigctl");
}

void TestRigsimProgram::helpListsTheOptions()
{
    QProcess p;
    p.start(rigsimProgram(), {"--help"});
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitCode(), 0);
    const QString help = QString::fromLatin1(p.readAllStandardOutput());
    for (const char *option :
         {"--model", "--address", "--mem1", "--mem8", "--speed", "--style", "--trigger",
          "--serial", "--freq", "--link", "--no-echo", "--rate", "--seed", "--delay", "--baud", "--split",
          "--noise", "--ng", "--silent", "--silent-after", "--drop-after", "--state-file",
          "--log", "--list-models", "--pad", "--twice", "--twice-gap", "--late-by"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
}

void TestRigsimProgram::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("unknown model") << QStringList{"--model", "IC-R8600"};
    QTest::newRow("model name is exact") << QStringList{"--model", "ic-756pro2"};
    QTest::newRow("speed out of range") << QStringList{"--speed", "256"};
    QTest::newRow("serial 0") << QStringList{"--serial", "0"};
    QTest::newRow("style 5") << QStringList{"--style", "5"};
    QTest::newRow("trigger 4") << QStringList{"--trigger", "4"};
    QTest::newRow("memory too long for the model")
        << QStringList{"--model", "IC-746", "--mem1", QString(51, 'A')};
    QTest::newRow("memory the model does not have")
        << QStringList{"--model", "IC-756Pro2", "--mem5", "CQ"};
    QTest::newRow("memory beyond eight") << QStringList{"--model", "IC-705", "--mem9", "CQ"};
    QTest::newRow("character the model does not take")
        << QStringList{"--model", "IC-705", "--mem1", "cq test"};
    QTest::newRow("address E0") << QStringList{"--address", "E0"};
    QTest::newRow("two devices, one address")
        << QStringList{"--model", "IC-746", "--model", "IC-756Pro", "--address", "56"};
    QTest::newRow("ng needs hex") << QStringList{"--ng", "xyz"};
    QTest::newRow("missing value") << QStringList{"--delay"};
    QTest::newRow("rate 0") << QStringList{"--rate", "0"};
    QTest::newRow("rate not a number") << QStringList{"--rate", "fast"};
    QTest::newRow("rate negative") << QStringList{"--rate=-1200"};
    QTest::newRow("unknown option") << QStringList{"--bogus"};
    QTest::newRow("pad of two bytes") << QStringList{"--pad", "0000"};
    QTest::newRow("pad not hex") << QStringList{"--pad", "zz"};
    QTest::newRow("twice gap negative") << QStringList{"--twice-gap=-300"};
}

void TestRigsimProgram::badArguments()
{
    QFETCH(QStringList, args);
    QProcess p;
    p.start(rigsimProgram(), args);
    QVERIFY(p.waitForFinished(5000));
    QVERIFY(p.exitCode() != 0);
    QVERIFY(p.readAllStandardOutput().isEmpty());  // never READY
    QVERIFY(p.readAllStandardError().startsWith("rigsim: "));
}

void TestRigsimProgram::runsOnLinkAndPrintsStateOnExit()
{
    const QString link = tmp_.filePath("com1");
    QProcess p;
    QString port;
    QVERIFY(startRigsim(p,
                        {"--model", "IC-756Pro2", "--speed", "20", "--model", "IC-746Pro",
                         "--mem2", "HELLO", "--serial", "42", "--link", link},
                        &port));
    QCOMPARE(port, link);
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo(link).symLinkTarget().startsWith("/dev/pts/"));

    {
        LineEnd line(link.toStdString());
        QVERIFY(line.isOpen());
        const QByteArray id = wire("[00 E0 19 00]");
        const QByteArray ids = wire("[E0 64 19 00 64] [E0 66 19 00 66]");
        QCOMPARE(hex(line.transfer(id, id.size() + ids.size())), hex(id + ids));
        const QByteArray write = wire("[66 E0 1A 02 03 'SEEN'~50]");
        const QByteArray ok = wire("[E0 66 FB]");
        QCOMPARE(hex(line.transfer(write, write.size() + ok.size())), hex(write + ok));
    }
    // The controller closed its port; the program goes on until told to end.
    QCOMPARE(p.state(), QProcess::Running);
    p.terminate();  // SIGTERM
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());

    const QJsonObject state = lastJsonLine(p.readAllStandardOutput());
    const QJsonArray devices = state["devices"].toArray();
    QCOMPARE(devices.size(), 2);
    QCOMPARE(devices[0]["model"].toString(), QString("IC-756Pro2"));
    QCOMPARE(devices[0]["keySpeed"].toInt(), 20);
    QCOMPARE(devices[1]["model"].toString(), QString("IC-746Pro"));
    QCOMPARE(devices[1]["address"].toString(), QString("66"));
    QCOMPARE(devices[1]["keySpeed"].toInt(), 128);
    QCOMPARE(devices[1]["serialNumber"].toInt(), 42);
    QCOMPARE(devices[1]["memories"][1].toString(), QString("HELLO").leftJustified(50));
    QCOMPARE(devices[1]["memories"][2].toString(), QString("SEEN").leftJustified(50));
    QCOMPARE(state["line"]["framesReceived"].toInt(), 2);
}

void TestRigsimProgram::stateOnRequestAndInFile()
{
    // SIGUSR1 prints the state without ending the program.
    {
        QProcess p;
        QString port;
        QVERIFY(startRigsim(p, {"--model", "IC-756Pro", "--mem1", "ONE"}, &port));
        QVERIFY(port.startsWith("/dev/pts/"));
        ::kill(static_cast<pid_t>(p.processId()), SIGUSR1);
        while (!p.canReadLine())
            QVERIFY(p.waitForReadyRead(5000));
        const QJsonObject state = QJsonDocument::fromJson(p.readLine()).object();
        QCOMPARE(state["devices"][0]["memories"][0].toString(), QString("ONE").leftJustified(55));
        QCOMPARE(state["devices"][0]["numberStyle"].type(), QJsonValue::Null);
        QCOMPARE(p.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 0);
    }
    // With --state-file the state goes to the file.
    {
        const QString file = tmp_.filePath("state.json");
        QProcess p;
        QString port;
        QVERIFY(startRigsim(p, {"--speed", "77", "--state-file", file}, &port));
        p.terminate();
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(!p.readAllStandardOutput().contains("keySpeed"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject state = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(state["devices"][0]["model"].toString(), QString("IC-756Pro2"));
        QCOMPARE(state["devices"][0]["keySpeed"].toInt(), 77);
    }
}

// With --rate the rig answers only a port set to that speed; the echo
// comes back at any speed.
void TestRigsimProgram::answersOnlyAtItsRate()
{
    QProcess p;
    QString port;
    QVERIFY(startRigsim(p, {"--rate", "1200"}, &port));
    {
        LineEnd line(port.toStdString());  // opens at 9600
        QVERIFY(line.isOpen());
        const QByteArray id = wire("[00 E0 19 00]");
        const QByteArray ids = wire("[E0 64 19 00 64]");
        QCOMPARE(hex(line.transfer(id, id.size())), hex(id));
        QVERIFY(line.setSpeed(1200));
        QCOMPARE(hex(line.transfer(id, id.size() + ids.size())), hex(id + ids));
    }
    p.terminate();
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitCode(), 0);
    const QJsonObject state = lastJsonLine(p.readAllStandardOutput());
    QCOMPARE(state["line"]["framesReceived"].toInt(), 2);
    QCOMPARE(state["line"]["framesAtWrongRate"].toInt(), 1);
    QCOMPARE(state["line"]["repliesSent"].toInt(), 1);
}

// Hamlib reads the key speed with 14 0C and shows it in words per minute,
// 0..255 mapped onto 6..48.
void TestRigsimProgram::rigctlReadsKeySpeed_data()
{
    QTest::addColumn<QString>("hamlibModel");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("wpm");
    QTest::newRow("IC-756Pro2 128") << "3047" << "IC-756Pro2" << 128 << "27";
    QTest::newRow("IC-756Pro2 0") << "3047" << "IC-756Pro2" << 0 << "6";
    QTest::newRow("IC-756Pro2 255") << "3047" << "IC-756Pro2" << 255 << "48";
    QTest::newRow("IC-746Pro") << "3046" << "IC-746Pro" << 255 << "48";
    QTest::newRow("IC-756Pro") << "3027" << "IC-756Pro" << 0 << "6";
    QTest::newRow("IC-746") << "3023" << "IC-746" << 128 << "27";
}

void TestRigsimProgram::rigctlReadsKeySpeed()
{
    if (rigctl_.isEmpty())
        QSKIP("rigctl is not installed (Debian package libhamlib-utils)");
    QFETCH(QString, hamlibModel);
    QFETCH(QString, model);
    QFETCH(int, speed);
    QFETCH(QString, wpm);

    rigsim::Options o;
    o.devices.resize(1);
    o.devices[0].model = model.toStdString();
    o.devices[0].keySpeed = speed;
    o.linkPath = tmp_.filePath("rigctl-read").toStdString();
    rigsim::RigSim sim(o);
    QVERIFY2(sim.start(), sim.errorString().c_str());

    QProcess p;
    p.start(rigctl_, {"-m", hamlibModel, "-r", QString::fromStdString(sim.linkPath()), "-s",
                      "9600", "l", "KEYSPD"});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(QString::fromLatin1(p.readAllStandardOutput()).trimmed(), wpm);
    // It did ask for the key speed, among its own start-up probes.
    bool asked = false;
    for (const rigsim::Frame &f : sim.receivedFrames())
        asked = asked || f.body == rigsim::Bytes{0x14, 0x0C};
    QVERIFY(asked);
}

void TestRigsimProgram::rigctlWritesKeySpeed()
{
    if (rigctl_.isEmpty())
        QSKIP("rigctl is not installed (Debian package libhamlib-utils)");
    rigsim::Options o;
    o.devices.resize(1);
    o.devices[0].keySpeed = 100;
    o.linkPath = tmp_.filePath("rigctl-write").toStdString();
    rigsim::RigSim sim(o);
    QVERIFY(sim.start());

    QProcess p;
    p.start(rigctl_, {"-m", "3047", "-r", QString::fromStdString(sim.linkPath()), "-s", "9600",
                      "L", "KEYSPD", "48"});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(sim.device().keySpeed, 255);
}

// rigctl's W sends raw bytes and prints the bytes that come back: the echo
// of the request, then the reply.
void TestRigsimProgram::rigctlRawExchangeShowsEcho()
{
    if (rigctl_.isEmpty())
        QSKIP("rigctl is not installed (Debian package libhamlib-utils)");
    rigsim::Options o;
    o.devices.resize(1);
    o.devices[0].memories[1] = "TEST";
    o.linkPath = tmp_.filePath("rigctl-raw").toStdString();
    rigsim::RigSim sim(o);
    QVERIFY(sim.start());

    const QByteArray request = wire("[64 E0 1A 02 02]");
    const QByteArray reply = wire("[E0 64 1A 02 02 'TEST'~55]");
    QString raw;
    for (char c : request)
        raw += QString("\\0x%1").arg(static_cast<unsigned char>(c), 2, 16, QChar('0')).toUpper();
    raw.replace("\\0X", "\\0x");

    QProcess p;
    p.start(rigctl_, {"-m", "3047", "-r", QString::fromStdString(sim.linkPath()), "-s", "9600",
                      "W", raw, QString::number(request.size() + reply.size())});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromLatin1(p.readAllStandardOutput());
    QByteArray got;
    static const QRegularExpression byteRe("\\\\0x([0-9A-Fa-f]{2})");
    for (auto it = byteRe.globalMatch(out); it.hasNext();)
        got.append(static_cast<char>(it.next().captured(1).toInt(nullptr, 16)));
    QVERIFY2(hex(got) == hex(request + reply), qPrintable(out));
}

QTEST_GUILESS_MAIN(TestRigsimProgram)
#include "tst_rigsim_program.moc"
