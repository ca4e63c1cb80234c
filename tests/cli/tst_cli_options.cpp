// tolvane-cli's options and where its defaults come from: usage errors, the
// window's settings file, a port in use, detect, a rig over the network.
#include "clifixture.h"
#include "pty.h"
#include "tcpserver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace clifixture;

class TestCliOptions : public CliFixture {
    Q_OBJECT

private slots:
    void usageErrors_data();
    void usageErrors();
    void storedSettingsAreTheDefaults_data();
    void storedSettingsAreTheDefaults();
    void portInUse();
    void damagedSettingsAreOnlyRead();
    void lineOptionsCoverAnIncompleteSettingsFile();
    void help();
    void detectFindsTheRig();
    void detectWithoutARig();
    void rigOverTheNetwork();
};

void TestCliOptions::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");  // what the message must hold

    const QStringList line{"--port", "LINK", "--model", "IC-756Pro2"};
    QTest::newRow("no command") << line << "tolvane-cli: no command given";
    QTest::newRow("unknown command") << line + QStringList{"erase"} << "tolvane-cli: unknown command 'erase'";
    QTest::newRow("save without FILE") << line + QStringList{"save"} << "tolvane-cli: save takes one FILE";
    QTest::newRow("read with an argument") << line + QStringList{"read", "x"} << "read takes no further arguments";
    QTest::newRow("unknown option") << line + QStringList{"read", "--colour"} << "colour";
    QTest::newRow("--speed 300") << line + QStringList{"write", "--speed", "300"}
                                 << "--speed must be a whole number from 0 to 255";
    QTest::newRow("--trigger 0") << line + QStringList{"write", "--trigger", "0"}
                                 << "--trigger must be a whole number from 1 to 4";
    QTest::newRow("--m5 on a 4-memory rig") << line + QStringList{"write", "--m5", "CQ"}
                                            << "the IC-756Pro2 has no memory M5";
    QTest::newRow("non-ASCII text") << line + QStringList{"write", "--m1", "TU", "--m2", QStringLiteral("CQ \u00C9A")}
                                    << QStringLiteral("cannot send '\u00C9'");
    QTest::newRow("text too long") << line + QStringList{"write", "--m1", QString(56, QLatin1Char('A'))}
                                   << "M1 has 56 characters; the IC-756Pro2 keeps 55";
    // The trigger's range is the rig's memories, the later rigs' style 0..4
    // and number 1..9999 as the older ones'.
    for (const char *model : {"IC-7300", "IC-9700", "IC-7610", "IC-705"})
        QTest::addRow("--trigger 9 on the %s", model)
            << QStringList{"--port", "LINK", "--model", model, "write", "--trigger", "9"}
            << "--trigger must be a whole number from 1 to 8";
    for (const char *model : {"IC-7410", "IC-9100", "IC-7000"})
        QTest::addRow("--trigger 5 on the %s", model)
            << QStringList{"--port", "LINK", "--model", model, "write", "--trigger", "5"}
            << "--trigger must be a whole number from 1 to 4";
    QTest::newRow("--style 5 on the IC-7300")
        << QStringList{"--port", "LINK", "--model", "IC-7300", "write", "--style", "5"}
        << "--style must be a whole number from 0 to 4";
    QTest::newRow("--serial 0 on the IC-705")
        << QStringList{"--port", "LINK", "--model", "IC-705", "write", "--serial", "0"}
        << "--serial must be a whole number from 1 to 9999";
    QTest::newRow("setting the model lacks")
        << QStringList{"--port", "LINK", "--model", "IC-756Pro", "write", "--serial", "5"}
        << "the IC-756Pro has no serial setting";
    QTest::newRow("--port nonsense") << QStringList{"--port", "nonsense", "--model", "IC-756Pro2", "read"}
                                     << "--port must be COM1..COM8, a device path or tcp://HOST:PORT";
    // The window's COM menu ends at COM8, and so does the tool.
    QTest::newRow("--port COM9") << QStringList{"--port", "COM9", "--model", "IC-756Pro2", "read"}
                                 << "--port must be COM1..COM8, a device path or tcp://HOST:PORT";
    // A first run: no settings of the window's and no --port.
    QTest::newRow("no port at all") << QStringList{"--model", "IC-756Pro2", "read"}
                                    << "no port is set: give --port COMn, a device path or tcp://HOST:PORT, or "
                                       "find the rig with 'tolvane-cli detect'";
    QTest::newRow("--address ZZ") << line + QStringList{"--address", "ZZ", "read"}
                                  << "'ZZ' is not a valid hexadecimal CI-V address";
    QTest::newRow("unknown model") << QStringList{"--port", "LINK", "--model", "IC-R8600", "read"}
                                   << "'IC-R8600' is not a rig model this program knows; it knows IC-746, IC-746Pro, ";
    QTest::newRow("--baud 300") << line + QStringList{"--baud", "300", "read"} << "--baud must be one of";
    QTest::newRow("write with nothing to write") << line + QStringList{"write"} << "write needs at least one of";
    QTest::newRow("--json with save") << line + QStringList{"save", "x.txt", "--json"} << "--json goes with read";
    QTest::newRow("--all with read") << line + QStringList{"read", "--all"} << "--all goes with load";
    QTest::newRow("--m1 with read") << line + QStringList{"read", "--m1", "X"} << "go with write";
    // detect probes every device: a line or write option given to it is a mistake.
    QTest::newRow("--m1 with detect") << QStringList{"detect", "--m1", "X"} << "detect takes only --json";
    QTest::newRow("broadcast address") << line + QStringList{"--address", "00", "read"}
                                       << "'00' is not the address of a rig";
    QTest::newRow("our own address") << line + QStringList{"--address", "E0", "read"}
                                     << "'E0' is not the address of a rig";
    QTest::newRow("three digits") << line + QStringList{"--address", "1FF", "read"}
                                  << "'1FF' is not a valid hexadecimal CI-V address";
}

void TestCliOptions::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    QVERIFY(StartSim({Rig("IC-756Pro2")}));

    const Run r = Cli(args);
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QVERIFY2(r.err.startsWith(QLatin1String("tolvane-cli: ")), qPrintable(r.err));
    QCOMPARE(r.status, 64);
    QCOMPARE(r.out, QString());
    // Nothing reaches the rig: the options are checked before the port opens.
    QCOMPARE(sim_->stats().framesReceived, std::uint64_t(0));
}

void TestCliOptions::storedSettingsAreTheDefaults_data()
{
    QTest::addColumn<QByteArray>("settings");  // the window's settings file; empty: none
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("model");        // of the rig on the line
    QTest::addColumn<int>("address");

    // The rig is at an address other than its ID, so only the address
    // that was meant reaches it.
    const QByteArray settings("[General]\nport=COM1\npnum=1\nspeed=19200\nmod=IC-746Pro\nadr=112\n");
    QTest::newRow("all from the settings") << settings << QStringList{"read"} << "IC-746Pro" << 0x70;
    QTest::newRow("line options win")
        << QByteArray("[General]\nport=COM2\npnum=2\nspeed=9600\nmod=IC-756Pro\nadr=92\n")
        << QStringList{"--port", "LINK", "--model", "ic-746PRO", "--address", "70", "read"} << "IC-746Pro" << 0x70;
    QTest::newRow("no settings: IC-756Pro at 5C") << QByteArray() << QStringList{"--port", "LINK", "read"}
                                                  << "IC-756Pro" << 0x5C;
}

void TestCliOptions::storedSettingsAreTheDefaults()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, args);
    QFETCH(QString, model);
    QFETCH(int, address);
    rigsim::DeviceOptions rig = Rig(model.toStdString());
    rig.address = address;
    QVERIFY(StartSim({rig}));
    const QString folder = dir_->filePath(QStringLiteral("config/Marvek-soft"));
    QVERIFY(QDir().mkpath(folder));
    const QString settingsFile = folder + QStringLiteral("/icom-civ.conf");
    if (!settings.isEmpty())
        QVERIFY(!WriteFile(QStringLiteral("config/Marvek-soft/icom-civ.conf"), settings).isEmpty());

    const Run r = Cli(args, {{QStringLiteral("TOLVANE_COM1"), Link()}});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(ValueLines(r.out), AsRead(FixtureSet(model)));
    QCOMPARE(Bodies(*sim_), ReadBodies(model));
    for (const rigsim::Frame &f : sim_->receivedFrames())
        QCOMPARE(int(f.to), IsIdQuery(f) ? 0x00 : address);
    // The window's settings are read, never written.
    QCOMPARE(QDir(folder).entryList(QDir::Files), settings.isEmpty() ? QStringList() : QStringList{"icom-civ.conf"});
    if (!settings.isEmpty()) {
        QFile f(settingsFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), settings);
    }
}

void TestCliOptions::portInUse()
{
    QVERIFY(StartSim({Rig("IC-756Pro2")}));
    const int fd = ::open(Link().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const bool locked = ::flock(fd, LOCK_EX) == 0;
    const Run r = locked ? Cli({"--port", "LINK", "--model", "IC-756Pro2", "read"}) : Run{};
    ::close(fd);
    QVERIFY(locked);

    QVERIFY2(r.err.contains(QLatin1String("in use by another program")), qPrintable(r.err));
    // A device given by its path is named by its path.
    QVERIFY2(r.err.contains(Link()) && !r.err.contains(QLatin1String("COM1")), qPrintable(r.err));
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QString());
    QCOMPARE(sim_->stats().framesReceived, std::uint64_t(0));
}

// The window keeps a copy of a damaged settings file before it writes the
// file anew; the tool only reads, so it leaves the file as it is and says so.
void TestCliOptions::damagedSettingsAreOnlyRead()
{
    QVERIFY(StartSim({Rig("IC-756Pro2")}));
    const QByteArray damaged("[General]\nport=COM1\npnum=1\nspeed=9600\nmod=IC-756Pro2\nadr=100\n[broken");
    const QString file = WriteFile(QStringLiteral("config/Marvek-soft/icom-civ.conf"), damaged);
    QVERIFY(!file.isEmpty());
    for (int run = 0; run < 2; ++run) {
        const Run r = Cli({"read"}, {{QStringLiteral("TOLVANE_COM1"), Link()}});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains(QLatin1String("is damaged")), qPrintable(r.err));
    }
    QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList{"icom-civ.conf"});
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), damaged);
}

// A value missing from the settings file does not matter when the line
// options give everything the tool would take from it.
void TestCliOptions::lineOptionsCoverAnIncompleteSettingsFile()
{
    QVERIFY(StartSim({Rig("IC-756Pro2")}));
    QVERIFY(!WriteFile(QStringLiteral("config/Marvek-soft/icom-civ.conf"), "[General]\nport=COM1\nmod=IC-746\n").isEmpty());
    const Run r = Cli({"--port", Link(), "--baud", "9600", "--model", "IC-756Pro2", "read"});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    const Run partial = Cli({"--port", Link(), "--model", "IC-756Pro2", "read"});
    QCOMPARE(partial.status, 64);
    QVERIFY2(partial.err.contains(QLatin1String("The setting 'speed' is missing")), qPrintable(partial.err));
}

void TestCliOptions::help()
{
    const Run r = Cli({"--help"});
    QCOMPARE(r.status, 0);
    for (const char *command : {"read [--json]", "write [--no-verify] [--m1 TEXT]", "save FILE",
                                "load FILE [--all] [--dry-run] [--with-serial] [--no-verify]", "diff FILE [--with-serial]"})
        QVERIFY2(r.out.contains(QLatin1String(command)), command);
    // Every exit status the program ends with, each with its meaning.
    const QString status = r.out.mid(r.out.indexOf(QLatin1String("Exit status:"))).simplified();
    for (const char *code : {"0 done", "1 the rig refused", "2 no answer", "64 usage error", "74 a file",
                             "128+N ended by signal N"})
        QVERIFY2(status.contains(QLatin1String(code)), code);
}

// detect: every device (here the one COM2 is mapped to) at every rate; the
// rig answers only at its own rate, and nothing but ID queries reaches it.
void TestCliOptions::detectFindsTheRig()
{
    rigsim::Options o;
    rigsim::DeviceOptions rig = Rig("IC-746Pro");
    rig.address = 0x70;
    o.devices = {rig};
    o.lineRate = 2400;
    o.linkPath = Link().toStdString();
    sim_ = std::make_unique<rigsim::RigSim>(o);
    QVERIFY(sim_->start());
    const QMap<QString, QString> env{{QStringLiteral("TOLVANE_COM2"), Link()}};
    const Run text = Cli({"detect"}, env);
    QCOMPARE(text.status, 0);
    // The port that opens the device comes first: what --port takes.
    QVERIFY2(text.out.contains(QStringLiteral("COM2 2400 IC-746Pro 70 ") + Link() + QStringLiteral("\n")),
             qPrintable(text.out + text.err));
    const Run json = Cli({"detect", "--json"}, env);
    QCOMPARE(json.status, 0);
    QVERIFY2(json.out.contains(QStringLiteral("{\"address\":\"70\",\"baud\":2400,\"device\":\"%1\",\"id\":\"66\","
                                              "\"models\":[\"IC-746Pro\"],\"port\":\"COM2\"}").arg(Link())),
             qPrintable(json.out));
    for (const rigsim::Frame &f : sim_->receivedFrames()) {
        QCOMPARE(int(f.to), 0x00);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(f.body.data()), int(f.body.size())), QByteArray("\x19\x00", 2));
    }
    QCOMPARE(Cli({"detect", "--port", "COM1"}).status, 64);
}

void TestCliOptions::detectWithoutARig()
{
    Pty quiet;  // a line with no rig on it
    QVERIFY(quiet.ok());
    const Run r = Cli({"detect"}, {{QStringLiteral("TOLVANE_COM3"), quiet.path()}});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(QStringLiteral("no rig answered")), qPrintable(r.err));
    QVERIFY2(r.err.contains(quiet.path()), qPrintable(r.err));
    QCOMPARE(r.out, QString());
}

// --port tcp://HOST:PORT: the rig's line served by socat, read and written
// as a local one; a server that is not there is named by its address.
void TestCliOptions::rigOverTheNetwork()
{
    QVERIFY(StartSim({Rig("IC-756Pro2")}));
    SocatBridge bridge(Link());
    QVERIFY(bridge.start());
    const Run read = Cli({"--port", bridge.address(), "--model", "IC-756Pro2", "read"});
    QCOMPARE(read.err, QString());
    QCOMPARE(read.status, 0);
    QCOMPARE(ValueLines(read.out), AsRead(FixtureSet("IC-756Pro2")));

    // socat serves one connection; the next run has a server of its own.
    QVERIFY(bridge.start());
    // A COM port mapped to the address opens it as well.
    const Run write = Cli({"--port", "COM4", "--model", "IC-756Pro2", "write", "--m3", "AGN?"},
                          {{QStringLiteral("TOLVANE_COM4"), bridge.address()}});
    QCOMPARE(write.status, 0);
    QCOMPARE(QString::fromStdString(sim_->device().memories.at(2)).trimmed(), QStringLiteral("AGN?"));

    bridge.stop();
    const Run refused = Cli({"--port", bridge.address(), "--model", "IC-756Pro2", "read"});
    QCOMPARE(refused.status, 2);
    QVERIFY2(refused.err.startsWith(QStringLiteral("tolvane-cli: Cannot open %1: Connection refused.").arg(bridge.address())),
             qPrintable(refused.err));
}

QTEST_GUILESS_MAIN(TestCliOptions)
#include "tst_cli_options.moc"
