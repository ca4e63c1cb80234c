// tolvane-cli's message sets: save and load, diff and dry runs, bad set
// files, and the backup kept before each write.
#include "clifixture.h"
#include "storetexts.h"

#include <QJsonArray>
#include <QMutex>

using namespace clifixture;

class TestCliSets : public CliFixture {
    Q_OBJECT

private slots:
    void saveThenLoadRestoresTheRig();
    void rigContentsLoadBack_data();
    void rigContentsLoadBack();
    void loadWritesWhatDiffers_data();
    void loadWritesWhatDiffers();
    void badSetFile_data();
    void badSetFile();
    void backupBeforeTheFirstWriteAndLoadedBack();
    void storeGoesOnWithoutABackup();
    void diffExitCodes_data();
    void diffExitCodes();
    void dryRunWritesNothing();
    void contestNumberOnlyWhenAsked_data();
    void contestNumberOnlyWhenAsked();
    void speedShownInWpmWhereTheScaleIsKnown_data();
    void speedShownInWpmWhereTheScaleIsKnown();
};

void TestCliSets::saveThenLoadRestoresTheRig()
{
    QVERIFY(StartSim({Rig("IC-756Pro2")}));
    const QStringList line{"--port", "LINK", "--model", "IC-756Pro2"};
    const QString file = dir_->filePath(QStringLiteral("set.txt"));

    Run r = Cli(line + QStringList{"save", file});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    // The texts as the rig holds them; the contest number, which the rig
    // counts up, only when asked for.
    QStringList expected = FixtureSet("IC-756Pro2");
    expected.insert(1, QStringLiteral("texts=as-read"));
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(ValueLines(QString::fromUtf8(saved.readAll())), expected.mid(0, expected.size() - 1));
    saved.close();
    QCOMPARE(Bodies(*sim_), ReadBodies(QStringLiteral("IC-756Pro2")));
    r = Cli(line + QStringList{"save", "--with-serial", "-"});
    QCOMPARE(r.status, 0);
    QCOMPARE(ValueLines(r.out), expected);

    // The rig changes; loading the set puts back only what changed.
    rigsim::DeviceState changed = sim_->device();
    const rigsim::DeviceState original = changed;
    changed.memories[1] = "QRL?";
    changed.keySpeed = 40;
    changed.trigger = 0;
    sim_->setDevice(0, changed);
    int before = int(sim_->receivedFrames().size());
    r = Cli(line + QStringList{"load", file});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("M2: stored\nkey speed: stored\ncount up trigger mem: stored\n"));
    QCOMPARE(Bodies(*sim_, before + 9),
             WithReadBacks("IC-756Pro2", {MemoryWrite(2, "TU 5NN", 55), Hex("14 0C 00 28"), Hex("1A 05 48 02")}));
    QCOMPARE(StateOf(sim_->device()).memories, StateOf(original).memories);
    QCOMPARE(StateOf(sim_->device()).settings, StateOf(original).settings);

    // --all writes every item, equal or not.
    before = int(sim_->receivedFrames().size());
    r = Cli(line + QStringList{"load", file, "--all"});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("M1: stored\nM2: stored\nM3: stored\nM4: stored\nkey speed: stored\n"
                                   "number style: stored\ncount up trigger mem: stored\n"));
    QCOMPARE(Bodies(*sim_, before + 9),
             WithReadBacks("IC-756Pro2", {MemoryWrite(1, "CQ TEST DE K1ABC", 55), MemoryWrite(2, "TU 5NN", 55),
                                          MemoryWrite(3, "", 55), MemoryWrite(4, "QRZ?", 55), Hex("14 0C 00 28"),
                                          Hex("1A 05 47 03"), Hex("1A 05 48 02")}));
}

// What a read saved loads back and compares equal, as the rig held it: a
// character outside the rig's keyer table, lower case on a rig that sends
// upper case, bytes outside printable ASCII. Backups likewise, and a backup
// writes the texts back as they were (the rig says NG to what it cannot keep).
void TestCliSets::rigContentsLoadBack_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("held");     // M1 as the rig holds it
    QTest::addColumn<QString>("shown");       // M1 in a saved set
    QTest::addColumn<int>("restoreStatus");   // load of the backup
    QTest::newRow("IC-7700, '-'") << "IC-7700" << QByteArray("CQ-TEST") << "M1=CQ-TEST" << 1;
    QTest::newRow("IC-756Pro2, lower case") << "IC-756Pro2" << QByteArray("cq test") << "M1=cq test" << 0;
}

void TestCliSets::rigContentsLoadBack()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, held);
    QFETCH(QString, shown);
    QFETCH(int, restoreStatus);
    QVERIFY(StartSim({Rig(model.toStdString())}));
    rigsim::DeviceState state = sim_->device();
    state.memories[0] = held.toStdString();
    sim_->setDevice(0, state);
    const QStringList line{"--port", "LINK", "--model", model};
    const QString file = dir_->filePath(QStringLiteral("set.txt"));

    Run r = Cli(line + QStringList{"save", file});
    QCOMPARE(r.status, 0);
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY2(ValueLines(QString::fromUtf8(saved.readAll())).contains(shown), qPrintable(file));
    r = Cli(line + QStringList{"read"});
    QVERIFY2(ValueLines(r.out).contains(shown), qPrintable(r.out));
    r = Cli(line + QStringList{"diff", file});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, QString());
    QCOMPARE(r.status, 0);
    r = Cli(line + QStringList{"load", "--dry-run", file});
    QCOMPARE(r.out, QStringLiteral("nothing to write: the rig holds it already\n"));

    // A write keeps a backup, which lists and loads back.
    QCOMPARE(Cli(line + QStringList{"write", "--m1", "X"}).status, 0);
    r = Cli({"backups"});
    QCOMPARE(r.err, QString());
    QVERIFY2(!r.out.contains(QLatin1String("(unreadable)")), qPrintable(r.out));
    const QString backup = r.out.trimmed().section(QLatin1Char(' '), -1);
    const int before = int(sim_->receivedFrames().size());
    r = Cli(line + QStringList{"load", backup});
    QCOMPARE(r.status, restoreStatus);
    const QList<QByteArray> sent = Bodies(*sim_, before);
    QVERIFY(sent.contains(Hex("1A 02 01") + held.leftJustified(Model(model).memoryLength, ' ')));
    if (restoreStatus == 0)
        QCOMPARE(QByteArray::fromStdString(sim_->device().memories.at(0)).trimmed(), held);
    else
        QVERIFY2(r.err.contains(storetexts::MemoryFailure(1)), qPrintable(r.err));
}

void TestCliSets::loadWritesWhatDiffers_data()
{
    QTest::addColumn<QByteArray>("set");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QString>("out");

    const QString nothing = QStringLiteral("nothing to write: the rig holds it already\n");
    QTest::newRow("equal to the rig") << FixtureSet("IC-756Pro2").join(QLatin1Char('\n')).toUtf8() << false << QList<QByteArray>{}
                                      << nothing;
    // As stored: blanks at the ends do not count, lower case is upper case.
    QTest::newRow("equal once prepared") << QByteArray("M2=  tu 5nn  \nM1=cq test de k1abc\n") << false
                                         << QList<QByteArray>{} << nothing;
    // The file's trigger is 1..4, the rig's index 0..3.
    QTest::newRow("trigger as the rig has it") << QByteArray("trigger=3\n") << false << QList<QByteArray>{}
                                               << nothing;
    QTest::newRow("trigger differs") << QByteArray("trigger=1\n") << false
                                     << QList<QByteArray>{Hex("1A 05 48 00")} << "count up trigger mem: stored\n";
    QTest::newRow("a few items, one differs")
        << QByteArray("# only two\nserial=1234\nM3=qrl?\n") << false << QList<QByteArray>{MemoryWrite(3, "QRL?", 55)}
        << "M3: stored\n";
    QTest::newRow("--all writes equal items") << QByteArray("speed=28\nM1=CQ TEST DE K1ABC\n") << true
                                              << QList<QByteArray>{MemoryWrite(1, "CQ TEST DE K1ABC", 55),
                                                                   Hex("14 0C 00 28")}
                                              << "M1: stored\nkey speed: stored\n";
}

void TestCliSets::loadWritesWhatDiffers()
{
    QFETCH(QByteArray, set);
    QFETCH(bool, all);
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QString, out);
    QVERIFY(StartSim({Rig("IC-756Pro2")}));
    const QString file = WriteFile(QStringLiteral("set.txt"), set);
    QVERIFY(!file.isEmpty());

    QStringList args{"--port", "LINK", "--model", "IC-756Pro2", "load", file};
    if (all)
        args << "--all";
    const Run r = Cli(args);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, out);
    QCOMPARE(Bodies(*sim_, 9), WithReadBacks("IC-756Pro2", writes));
}

void TestCliSets::badSetFile_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("set");  // empty: no file at all
    QTest::addColumn<QString>("err");     // after "tolvane-cli: FILE: "

    QTest::newRow("not key=value") << "IC-756Pro2" << QByteArray("M1=CQ\nCQ CQ\n") << "line 2: not of the form key=value";
    QTest::newRow("speed out of range") << "IC-756Pro2" << QByteArray("# x\n\nspeed=300\n")
                                        << "line 3: speed must be a whole number from 0 to 255";
    QTest::newRow("setting the model lacks") << "IC-756Pro" << QByteArray("style=1\n")
                                             << "line 1: the IC-756Pro has no style setting";
    QTest::newRow("no such file") << "IC-756Pro2" << QByteArray() << "cannot read ";
}

void TestCliSets::badSetFile()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, set);
    QFETCH(QString, err);
    QVERIFY(StartSim({Rig(model.toStdString())}));
    const QString file = set.isEmpty() ? dir_->filePath(QStringLiteral("missing.txt"))
                                       : WriteFile(QStringLiteral("set.txt"), set);
    QVERIFY(!file.isEmpty());

    const Run r = Cli({"--port", "LINK", "--model", model, "load", file});
    QVERIFY2(r.err.startsWith(QStringLiteral("tolvane-cli: %1: %2").arg(file, err)), qPrintable(r.err));
    QCOMPARE(r.status, 64);
    QCOMPARE(r.out, QString());
    // A bad file is found before the port is opened.
    QCOMPARE(sim_->stats().framesReceived, std::uint64_t(0));
}

// Each write goes out only after a backup of what the read found is on
// disk; backups lists it, and load takes it back to the rig.
void TestCliSets::backupBeforeTheFirstWriteAndLoadedBack()
{
    QMutex mutex;
    QList<int> backupsAtWrite;  // backups on disk as each write frame reached the rig
    rigsim::Options o;
    o.devices = {Rig("IC-756Pro2")};
    o.linkPath = Link().toStdString();
    o.log = [&](const std::string &line) {
        const QByteArray frame = QByteArray::fromHex(QByteArray::fromStdString(line.substr(3)));
        const QByteArray body = frame.mid(4, frame.size() - 5);
        const bool write = (body.startsWith(Hex("1A 02")) && body.size() > 3) || (body.startsWith(Hex("14 0C")) && body.size() > 2);
        if (line.rfind("rx ", 0) != 0 || !write)
            return;
        const int kept = QDir(Backups()).entryList(QDir::Files).size();
        QMutexLocker lock(&mutex);
        backupsAtWrite << kept;
    };
    sim_ = std::make_unique<rigsim::RigSim>(o);
    QVERIFY(sim_->start());

    const Run w = Cli({"--port", "LINK", "--model", "IC-756Pro2", "write", "--m2", "TU 73", "--speed", "40"});
    QCOMPARE(w.err, QString());
    QCOMPARE(w.status, 0);
    {
        QMutexLocker lock(&mutex);
        QCOMPARE(backupsAtWrite, (QList<int>{1, 1}));
    }

    const Run list = Cli({"backups", "--json"});
    QCOMPARE(list.status, 0);
    const QJsonArray backups = QJsonDocument::fromJson(list.out.toUtf8()).array();
    QCOMPARE(backups.size(), 1);
    const QJsonObject b = backups.first().toObject();
    QCOMPARE(b.value("model").toString(), QStringLiteral("IC-756Pro2"));
    QCOMPARE(b.value("address").toString(), QStringLiteral("64"));
    QCOMPARE(b.value("M1").toString(), QStringLiteral("CQ TEST DE K1ABC"));
    const QString path = b.value("path").toString();
    QVERIFY2(path.startsWith(Backups() + QLatin1Char('/')), qPrintable(path));
    const Run text = Cli({"backups"});
    QVERIFY2(text.out.contains(QStringLiteral("IC-756Pro2  64  \"CQ TEST DE K1ABC\"")), qPrintable(text.out));
    QVERIFY(text.out.trimmed().endsWith(path));

    // The backup goes back: the rig holds what it held before the write.
    const Run back = Cli({"--port", "LINK", "--model", "IC-756Pro2", "load", path});
    QCOMPARE(back.status, 0);
    QCOMPARE(back.out, QStringLiteral("M2: stored\nkey speed: stored\n"));
    QCOMPARE(StateOf(sim_->device()).memories.at(1), QStringLiteral("TU 5NN"));
    QCOMPARE(sim_->device().keySpeed, 28);
    // That load kept a backup of its own, the rig as "write" left it.
    QCOMPARE(QDir(Backups()).entryList(QDir::Files).size(), 2);
}

void TestCliSets::storeGoesOnWithoutABackup()
{
    QVERIFY(StartSim({Rig("IC-756Pro")}));
    const QString blocked = WriteFile(QStringLiteral("blocked"), "a file, not a folder");
    const Run r = Cli({"--port", "LINK", "--model", "IC-756Pro", "write", "--m1", "CQ NEW"},
                      {{QStringLiteral("XDG_DATA_HOME"), blocked}});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("M1: stored\n"));
    QCOMPARE(r.err, QStringLiteral("tolvane-cli: no backup of the rig's contents was kept: cannot make the folder "
                                   "%1/tolvane/backups\n").arg(blocked));
    QCOMPARE(StateOf(sim_->device()).memories.at(0), QStringLiteral("CQ NEW"));
}

void TestCliSets::diffExitCodes_data()
{
    QTest::addColumn<QByteArray>("set");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::newRow("agree") << QByteArray("M1=cq test de k1abc\nM4=QRZ?\nspeed=28\n") << QStringList{} << false << 0
                           << QString();
    QTest::newRow("differ") << QByteArray("M1=CQ TEST DE K1ABC\nM2=TU 73\nM3=\nspeed=40\nserial=1234\n") << QStringList{}
                            << false << 1 << QStringLiteral("M2: rig \"TU 5NN\", file \"TU 73\"\nspeed: rig 28, file 40\n");
    // The contest number, which load leaves out, is shown and counted only when asked for.
    QTest::newRow("contest number") << QByteArray("M4=QRZ?\nserial=57\n") << QStringList{} << false << 0
                                    << QStringLiteral("serial: rig 1234, file 57 (not counted: load leaves it out; "
                                                      "--with-serial counts and writes it)\n");
    QTest::newRow("contest number --with-serial") << QByteArray("M4=QRZ?\nserial=57\n") << QStringList{"--with-serial"}
                                                  << false << 1 << QStringLiteral("serial: rig 1234, file 57\n");
    QTest::newRow("no answer") << QByteArray("M1=X\n") << QStringList{} << true << 2 << QString();
}

void TestCliSets::diffExitCodes()
{
    QFETCH(QByteArray, set);
    QFETCH(QStringList, options);
    QFETCH(bool, silent);
    QFETCH(int, status);
    QFETCH(QString, out);
    rigsim::Faults faults;
    if (silent)
        faults.silentAfterFrames = 0;
    QVERIFY(StartSim({Rig("IC-756Pro2")}, faults));
    const Run r = Cli(QStringList{"--port", "LINK", "--model", "IC-756Pro2", "diff", WriteFile("set.txt", set)} + options);
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, out);
    QCOMPARE(r.err.startsWith(QStringLiteral("tolvane-cli: Rig is not responding.\n")), silent);
    QCOMPARE(r.err.isEmpty(), !silent);
    // Only reads: the rig is not written, and nothing is kept.
    if (!silent)
        QCOMPARE(Bodies(*sim_), ReadBodies("IC-756Pro2"));
    QVERIFY(!QFileInfo::exists(Backups()));
}

void TestCliSets::dryRunWritesNothing()
{
    QVERIFY(StartSim({Rig("IC-746Pro")}));
    const QString set = WriteFile("set.txt", "M1=CQ TEST DE K1ABC\nM3=agn\nserial=7\n");
    // The set's contest number only with --with-serial; left out, it is said.
    Run r = Cli({"--port", "LINK", "--model", "IC-746Pro", "load", "--dry-run", set});
    QCOMPARE(r.err, QStringLiteral("tolvane-cli: serial=7 left out; --with-serial writes it\n"));
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("would write M3: \"AGN\" (the rig holds \"\")\n"));
    r = Cli({"--port", "LINK", "--model", "IC-746Pro", "load", "--dry-run", "--with-serial", set});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, QStringLiteral("would write M3: \"AGN\" (the rig holds \"\")\n"
                                   "would write serial: 7 (the rig holds 1234)\n"));
    QCOMPARE(Bodies(*sim_), ReadBodies("IC-746Pro") + ReadBodies("IC-746Pro"));
    QVERIFY(!QFileInfo::exists(Backups()));
    // With --all every item of the set is named, and still nothing written.
    const Run all = Cli({"--port", "LINK", "--model", "IC-746Pro", "load", "--dry-run", "--all", "--with-serial", set});
    QCOMPARE(all.out.count(QStringLiteral("would write")), 3);
    QCOMPARE(StateOf(sim_->device()).memories.at(2), QString());
    QCOMPARE(Cli({"--port", "LINK", "save", "--dry-run", set}).status, 64);
}

void TestCliSets::contestNumberOnlyWhenAsked_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("serial");  // the rig's number afterwards
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("load") << QStringList{} << 80 << "M2: stored\n"
                          << "tolvane-cli: serial=57 left out; --with-serial writes it\n";
    QTest::newRow("load --all") << QStringList{"--all"} << 80
                                << "M1: stored\nM2: stored\nM3: stored\nM4: stored\nkey speed: stored\n"
                                   "number style: stored\ncount up trigger mem: stored\n"
                                << "tolvane-cli: serial=57 left out; --with-serial writes it\n";
    QTest::newRow("load --with-serial") << QStringList{"--with-serial"} << 57 << "M2: stored\nserial number: stored\n"
                                        << QString();
}

// A backup holds the contest number the rig had then (57); the contest has
// counted on to 80. Loading the backup leaves the rig's count alone and
// says so, unless the operator asks for the number now.
void TestCliSets::contestNumberOnlyWhenAsked()
{
    QFETCH(QStringList, options);
    rigsim::DeviceOptions rig = Rig("IC-756Pro2");
    rig.serialNumber = 57;
    QVERIFY(StartSim({rig}));
    const QStringList line{"--port", "LINK", "--model", "IC-756Pro2"};
    QCOMPARE(Cli(line + QStringList{"write", "--m2", "TU 73"}).status, 0);
    const QString backup = Cli({"backups"}).out.trimmed().section(QLatin1Char(' '), -1);
    QFile kept(backup);
    QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(backup));
    QVERIFY(ValueLines(QString::fromUtf8(kept.readAll())).contains(QStringLiteral("serial=57")));
    rigsim::DeviceState counted = sim_->device();
    counted.serialNumber = 80;
    sim_->setDevice(0, counted);

    const Run r = Cli(line + QStringList{"load", backup} + options);
    QTEST(r.out, "out");
    QTEST(r.err, "err");
    QCOMPARE(r.status, 0);
    QTEST(sim_->device().serialNumber, "serial");
    QCOMPARE(StateOf(sim_->device()).memories.at(1), QStringLiteral("TU 5NN"));
}

// diff and load --dry-run name the key speed in words per minute beside the
// raw value on a rig whose scale is known, and the raw value alone on another.
void TestCliSets::speedShownInWpmWhereTheScaleIsKnown_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("set");
    QTest::addColumn<QString>("diff");
    QTest::addColumn<QString>("dryRun");
    QTest::newRow("IC-7300, wpm=30") << QStringLiteral("IC-7300") << QByteArray("wpm=30\n")
                                     << QStringLiteral("speed: rig 28 (11 WPM), file 146 (30 WPM)\n")
                                     << QStringLiteral("would write speed: 146 (30 WPM) (the rig holds 28 (11 WPM))\n");
    QTest::newRow("IC-756Pro2, speed=146") << QStringLiteral("IC-756Pro2") << QByteArray("speed=146\n")
                                           << QStringLiteral("speed: rig 28, file 146\n")
                                           << QStringLiteral("would write speed: 146 (the rig holds 28)\n");
}

void TestCliSets::speedShownInWpmWhereTheScaleIsKnown()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, set);
    QFETCH(QString, diff);
    QFETCH(QString, dryRun);
    QVERIFY(StartSim({Rig(model.toLatin1().constData())}));
    const QString file = WriteFile("set.txt", set);
    const Run d = Cli({"--port", "LINK", "--model", model, "diff", file});
    QCOMPARE(d.err, QString());
    QCOMPARE(d.out, diff);
    const Run w = Cli({"--port", "LINK", "--model", model, "load", "--dry-run", file});
    QCOMPARE(w.err, QString());
    QCOMPARE(w.out, dryRun);
}

QTEST_GUILESS_MAIN(TestCliSets)
#include "tst_cli_sets.moc"
