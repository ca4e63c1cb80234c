// tolvane-cli's read and write: what is asked and sent, what the rig refuses
// or does not answer, a line that drops, the key speed in words per minute.
#include "clifixture.h"
#include "storetexts.h"

using namespace clifixture;
using namespace storetexts;

namespace {
// A failure as tolvane-cli reports it on stderr, on a line of its own.
QString CliLine(const QString &text)
{
    return QStringLiteral("tolvane-cli: ") + text + QLatin1Char('\n');
}
}  // namespace

class TestCliReadWrite : public CliFixture {
    Q_OBJECT

private slots:
    void readPrintsTheRig_data();
    void readPrintsTheRig();
    void writeSendsOnlyTheGivenItems_data();
    void writeSendsOnlyTheGivenItems();
    void refusedItem_data();
    void refusedItem();
    void silentRig();
    void silentWrite();
    void staleAnswerIsNotCredited_data();
    void staleAnswerIsNotCredited();
    void lineDropped_data();
    void lineDropped();
    void wordsPerMinuteAndStandardStreams();
    void readBackNamesWhatTheRigKept();
    void paddingIsNoText();
};

// The key speed in words per minute on the way in and out; "-" for a set
// on standard input and output; a set of another rig loads what fits.
void TestCliReadWrite::wordsPerMinuteAndStandardStreams()
{
    QVERIFY(StartSim({Rig("IC-7300")}));
    const QStringList line{"--port", "LINK", "--model", "IC-7300"};
    Run r = Cli(line + QStringList{"write", "--wpm", "20", "--m1", "paris", "--m2", "5NN *"});
    QCOMPARE(r.status, 0);
    QCOMPARE(sim_->device().keySpeed, 85);
    r = Cli(line + QStringList{"read", "--json"});
    QCOMPARE(r.status, 0);
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(json.value(QStringLiteral("speed")).toInt(), 85);
    QCOMPARE(json.value(QStringLiteral("wpm")).toInt(), 20);
    // At 20 WPM a dot unit is 0.06 s. PARIS is 50 units; "5NN *" is 5NN
    // (25), a word gap (7), the fixture's number 1234 in style 3 ("90 as
    // NO" on this rig, so all digits) as 1234 (17+3+15+3+13+3+11 = 65) and
    // the final gap (7): 104 units; "" is nothing; QRZ? is
    // 13+3+7+3+11+3+15+7 = 62 units.
    const QJsonObject seconds = json.value(QStringLiteral("seconds")).toObject();
    QCOMPARE(seconds.value(QStringLiteral("M1")).toDouble(), 3.0);
    QCOMPARE(seconds.value(QStringLiteral("M2")).toDouble(), 6.2);
    QCOMPARE(seconds.value(QStringLiteral("M3")).toDouble(), 0.0);
    QCOMPARE(seconds.value(QStringLiteral("M4")).toDouble(), 3.7);
    QCOMPARE(Cli(line + QStringList{"write", "--wpm", "20", "--speed", "3"}).status, 64);
    QVERIFY(Cli(line + QStringList{"write", "--wpm", "49"}).err.contains("--wpm must be a whole number from 6 to 48"));

    r = Cli(line + QStringList{"save", "-"});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(QLatin1String("model=IC-7300\ntexts=as-read\nM1=")) && r.out.contains(QLatin1String("speed=85\n")),
             qPrintable(r.out));

    r = Cli(line + QStringList{"load", "-"}, {}, "model=IC-7610\nM2=qrz?\nwpm=30\n");
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QStringLiteral("tolvane-cli: standard input: the set was made for the IC-7610\n"));
    QCOMPARE(QString::fromStdString(sim_->device().memories.at(1)).trimmed(), QStringLiteral("QRZ?"));
    QCOMPARE(sim_->device().keySpeed, 146);

    // A rig whose scale no source gives takes the raw value only: --wpm and
    // wpm= are refused naming the rig, and nothing is written.
    const int held = sim_->device().keySpeed;
    for (const char *rig : {"IC-756Pro2", "IC-705"}) {
        r = Cli(QStringList{"--port", "LINK", "--model", rig, "write", "--wpm", "20"});
        QCOMPARE(r.status, 64);
        QVERIFY2(r.err.contains(QStringLiteral("the %1's key speed has no known scale in words per minute")
                                    .arg(QLatin1String(rig))),
                 qPrintable(r.err));
    }
    r = Cli(line + QStringList{"load", "-"}, {}, "model=IC-705\nwpm=30\n");
    QVERIFY(r.status != 0);
    QVERIFY2(r.err.contains(QLatin1String("the IC-705's key speed has no known scale in words per minute")),
             qPrintable(r.err));
    QCOMPARE(sim_->device().keySpeed, held);
}

// A rig that keeps fewer characters than its model says OK and cuts the
// text: the read-back names what it kept, and the item is not reported
// stored. Always on a rig whose length is not published, with --verify on
// the others, where without it the OK is all there is to go by.
void TestCliReadWrite::readBackNamesWhatTheRigKept()
{
    rigsim::DeviceOptions ic7800 = Rig("IC-7800");
    ic7800.realMemoryLength = 6;
    QVERIFY(StartSim({ic7800}));
    Run r = Cli({"--port", "LINK", "--model", "IC-7800", "write", "--m2", "cq test", "--m3", "tu"});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, CliLine(MemoryKept(2, QStringLiteral("CQ TES"))));
    QCOMPARE(r.out, QStringLiteral("M3: stored\n"));
    QCOMPARE(QString::fromStdString(sim_->device().memories.at(1)), QStringLiteral("CQ TES"));
    // Each write was followed by its read-back.
    const QList<QByteArray> bodies = Bodies(*sim_);
    QCOMPARE(bodies.mid(bodies.size() - 4), (QList<QByteArray>{MemoryWrite(2, "CQ TEST", 70), Hex("1A 02 02"),
                                                                MemoryWrite(3, "TU", 70), Hex("1A 02 03")}));

    rigsim::DeviceOptions ic756pro = Rig("IC-756Pro");
    ic756pro.realMemoryLength = 6;
    QVERIFY(StartSim({ic756pro}));
    // Every rig reads back by default; --no-verify takes the OK alone.
    const QStringList write{"--port", "LINK", "--model", "IC-756Pro", "write", "--m2", "cq test"};
    for (const QStringList &verify : {QStringList{}, QStringList{"--verify"}}) {
        r = Cli(write + verify);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, CliLine(MemoryKept(2, QStringLiteral("CQ TES"))));
        QCOMPARE(r.out, QString());
    }
    r = Cli(write + QStringList{"--no-verify"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("M2: stored\n"));
    QCOMPARE(Cli(write + QStringList{"--verify", "--no-verify"}).status, 64);

    // Not on a rig whose facts are second-hand: said, and read back all the same.
    QVERIFY(StartSim({ic7800}));
    r = Cli({"--port", "LINK", "--model", "IC-7800", "write", "--no-verify", "--m2", "cq test"});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, QStringLiteral("tolvane-cli: --no-verify does not apply to the IC-7800: its memory length or items "
                                   "are not published first-hand, so every store is read back\n") +
                        CliLine(MemoryKept(2, QStringLiteral("CQ TES"))));
}

// A rig that pads its memories with 00 reads as the texts alone, and
// what is written to it is read back equal.
void TestCliReadWrite::paddingIsNoText()
{
    rigsim::DeviceOptions rig = Rig("IC-7300");
    rig.padByte = 0x00;
    rig.memories = {"CQ TEST", "TU 5NN", "", ""};
    QVERIFY(StartSim({rig}));
    QCOMPARE(sim_->device().memories.at(0), std::string("CQ TEST") + std::string(63, '\0'));
    Run r = Cli({"--port", "LINK", "--model", "IC-7300", "read"});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(QLatin1String("\nM1=CQ TEST\nM2=TU 5NN\nM3=\n")) && !r.out.contains(QLatin1String("\\x")),
             qPrintable(r.out));
    r = Cli({"--port", "LINK", "--model", "IC-7300", "write", "--m3", "agn?"});
    QCOMPARE(r.out, QStringLiteral("M3: stored\n"));
    QCOMPARE(r.status, 0);
}

void TestCliReadWrite::readPrintsTheRig_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("IC-756Pro2") << "IC-756Pro2" << false << FixtureSet("IC-756Pro2");
    QTest::newRow("IC-756Pro2 json") << "IC-756Pro2" << true << FixtureSet("IC-756Pro2");
    QTest::newRow("IC-756Pro: no settings") << "IC-756Pro" << false << FixtureSet("IC-756Pro");
    QTest::newRow("IC-756Pro json: no settings") << "IC-756Pro" << true << FixtureSet("IC-756Pro");
}

void TestCliReadWrite::readPrintsTheRig()
{
    QFETCH(QString, model);
    QFETCH(bool, json);
    QFETCH(QStringList, lines);
    QVERIFY(StartSim({Rig(model.toStdString())}));

    QStringList args{"--port", "LINK", "--model", model, "read"};
    if (json)
        args << "--json";
    const Run r = Cli(args);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    if (!json) {
        QCOMPARE(ValueLines(r.out), AsRead(lines));
    } else {
        // One line, one object: the same values, numbers as numbers.
        QVERIFY(r.out.endsWith(QLatin1Char('\n')));
        QCOMPARE(r.out.count(QLatin1Char('\n')), 1);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(WithoutSeconds(doc.object()), JsonOf(lines));
    }
    // A read asks only what the model has, at the model's address.
    QCOMPARE(Bodies(*sim_), ReadBodies(model));
    for (const rigsim::Frame &f : sim_->receivedFrames())
        QCOMPARE(int(f.to), IsIdQuery(f) ? 0x00 : int(Model(model).id));
}

void TestCliReadWrite::writeSendsOnlyTheGivenItems_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QStringList>("memories");  // the rig's afterwards
    QTest::addColumn<QList<int>>("settings");   // speed, style, trigger index, serial

    // Given out of order; written memories first, then speed, trigger, serial.
    QTest::newRow("IC-756Pro2 every kind")
        << "IC-756Pro2"
        << QStringList{"--serial", "42", "--m3", "de k1abc", "--trigger", "4", "--m1", "  cq  ", "--speed", "30"}
        << QList<QByteArray>{MemoryWrite(1, "CQ", 55), MemoryWrite(3, "DE K1ABC", 55), Hex("14 0C 00 30"),
                             Hex("1A 05 48 03"), Hex("1A 05 49 00 42")}
        << "M1: stored\nM3: stored\nkey speed: stored\ncount up trigger mem: stored\nserial number: stored\n"
        << QStringList{"CQ", "TU 5NN", "DE K1ABC", "QRZ?"} << QList<int>{30, 3, 3, 42};
    QTest::newRow("IC-756Pro2 style only")
        << "IC-756Pro2" << QStringList{"--style", "0"} << QList<QByteArray>{Hex("1A 05 47 00")}
        << "number style: stored\n"
        << QStringList{"CQ TEST DE K1ABC", "TU 5NN", "", "QRZ?"} << QList<int>{28, 0, 2, 1234};
    QTest::newRow("IC-756Pro2 memory of full length, empty memory")
        << "IC-756Pro2" << QStringList{"--m2", QString(55, QLatin1Char('9')), "--m4", ""}
        << QList<QByteArray>{Hex("1A 02 02") + QByteArray(55, '9'), MemoryWrite(4, "", 55)}
        << "M2: stored\nM4: stored\n"
        << QStringList{"CQ TEST DE K1ABC", QString(55, QLatin1Char('9')), "", ""} << QList<int>{28, 3, 2, 1234};
    QTest::newRow("IC-756Pro memory and speed")
        << "IC-756Pro" << QStringList{"--speed", "255", "--m4", "tu"}
        << QList<QByteArray>{MemoryWrite(4, "TU", 55), Hex("14 0C 02 55")} << "M4: stored\nkey speed: stored\n"
        << QStringList{"CQ TEST DE K1ABC", "TU 5NN", "", "TU"} << QList<int>{255, 3, 2, 1234};
    QTest::newRow("IC-746Pro its own items and length")
        << "IC-746Pro" << QStringList{"--trigger", "1", "--style", "2", "--serial", "7", "--m1", "x"}
        << QList<QByteArray>{MemoryWrite(1, "X", 50), Hex("1A 05 51 02"), Hex("1A 05 52 00"), Hex("1A 05 53 00 07")}
        << "M1: stored\nnumber style: stored\ncount up trigger mem: stored\nserial number: stored\n"
        << QStringList{"X", "TU 5NN", "", "QRZ?"} << QList<int>{28, 2, 0, 7};
}

void TestCliReadWrite::writeSendsOnlyTheGivenItems()
{
    QFETCH(QString, model);
    QFETCH(QStringList, args);
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QString, out);
    QFETCH(QStringList, memories);
    QFETCH(QList<int>, settings);
    QVERIFY(StartSim({Rig(model.toStdString())}));

    const Run r = Cli(QStringList{"--port", "LINK", "--model", model, "write"} + args);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, out);
    // The rig was read first; then exactly the given items went out, each
    // read back.
    const QList<QByteArray> read = ReadBodies(model);
    QCOMPARE(Bodies(*sim_).mid(0, read.size()), read);
    QCOMPARE(Bodies(*sim_, int(read.size())), WithReadBacks(model, writes));
    const State after = StateOf(sim_->device());
    QCOMPARE(after.memories, memories);
    QCOMPARE(after.settings, settings);
}

void TestCliReadWrite::refusedItem_data()
{
    QTest::addColumn<QByteArray>("refused");  // body prefix the rig answers NG
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QStringList>("memories");
    QTest::addColumn<QList<int>>("settings");

    // The prefix catches the write of M2 ("TU...") but not its read.
    QTest::newRow("M2") << Hex("1A 02 02 54") << CliLine(MemoryFailure(2))
                        << "M1: stored\nserial number: stored\n"
                        << QStringList{"5NN", "TU 5NN", "", "QRZ?"} << QList<int>{28, 3, 2, 77};
    QTest::newRow("serial number") << Hex("1A 05 49 00") << CliLine(SettingFailure(SettingKind::PresentNumber))
                                   << "M1: stored\nM2: stored\n"
                                   << QStringList{"5NN", "TU", "", "QRZ?"} << QList<int>{28, 3, 2, 1234};
}

void TestCliReadWrite::refusedItem()
{
    QFETCH(QByteArray, refused);
    QFETCH(QString, err);
    QFETCH(QString, out);
    QFETCH(QStringList, memories);
    QFETCH(QList<int>, settings);
    rigsim::Faults faults;
    faults.ngCommands = {rigsim::Bytes(refused.begin(), refused.end())};
    QVERIFY(StartSim({Rig("IC-756Pro2")}, faults));

    const Run r = Cli({"--port", "LINK", "--model", "IC-756Pro2", "write", "--m1", "5nn", "--m2", "tu", "--serial", "77"});
    QCOMPARE(r.err, err);
    QCOMPARE(r.status, 1);
    // The other items are still written.
    QCOMPARE(r.out, out);
    const State after = StateOf(sim_->device());
    QCOMPARE(after.memories, memories);
    QCOMPARE(after.settings, settings);
}

void TestCliReadWrite::silentRig()
{
    rigsim::Faults faults;
    faults.silentAfterFrames = 0;
    QVERIFY(StartSim({Rig("IC-756Pro2")}, faults));

    const Run r = Cli({"--port", "LINK", "--model", "IC-756Pro2", "write", "--m1", "QRL?"});
    QCOMPARE(r.err, QStringLiteral("tolvane-cli: Rig is not responding.\n"
                                   "tolvane-cli: is the rig on, and are the port, baud rate and address right? "
                                   "'tolvane-cli detect' finds the rig\n"));
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QString());
    // Nothing but ID queries: without a read no write goes out.
    const QList<QByteArray> bodies = Bodies(*sim_);
    QVERIFY(!bodies.isEmpty());
    QCOMPARE(QList<QByteArray>(bodies.size(), Hex("19 00")), bodies);
}

void TestCliReadWrite::silentWrite()
{
    // Silent to a key speed write below 100, not to the read "14 0C".
    rigsim::Faults faults;
    faults.silentCommands = {{0x14, 0x0C, 0x00}};
    QVERIFY(StartSim({Rig("IC-756Pro2")}, faults));

    const Run r = Cli({"--port", "LINK", "--model", "IC-756Pro2", "write", "--m1", "qrl?", "--speed", "20"});
    QVERIFY2(r.err.contains(CliLine(SettingFailure(SettingKind::KeySpeed, WriteResult::NoAnswer))),
             qPrintable(r.err));
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QStringLiteral("M1: stored\n"));
    QCOMPARE(StateOf(sim_->device()).memories.value(0), QStringLiteral("QRL?"));
    QCOMPARE(sim_->device().keySpeed, 28);
}

void TestCliReadWrite::staleAnswerIsNotCredited_data()
{
    QTest::addColumn<int>("lateMs");     // M1's OK comes this much later; 0: in time
    QTest::addColumn<int>("twiceGapMs"); // M1's OK comes again this much after it; -1: once
    QTest::addColumn<int>("m2Answer");   // M2's OK comes this much later; -1: never
    QTest::addColumn<QStringList>("extra");  // further options
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");        // a line stderr must hold; empty: stderr is empty
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ignored");       // the OK came while no write waited: the log marks it
    const QString kept = CliLine(MemoryKept(2, QStringLiteral("TU 5NN")));
    // The OK meant for M1 comes while M2 waits: only M2's read-back tells
    // that the rig never took M2.
    QTest::newRow("M1's OK 4.3 s late") << 4300 << -1 << -1 << QStringList{} << QString() << kept << 2 << false;
    QTest::newRow("M1's OK 5.5 s late") << 5500 << -1 << -1 << QStringList{} << QString() << kept << 2 << false;
    QTest::newRow("M1's OK doubled 0.3 s later")
        << 0 << 300 << -1 << QStringList{} << "M1: stored\n" << kept << 1 << false;
    // M2's own OK comes 0.6 s late, after the doubled one: that is taken
    // for M2's, and M2's read-back (answered after M2's OK) confirms it.
    QTest::newRow("M1's OK doubled, M2 answered")
        << 0 << 300 << 600 << QStringList{} << "M1: stored\nM2: stored\n" << QString() << 0 << true;
    // Without the read-back, the waits keep an OK 0.3 s past the limit from M2.
    QTest::newRow("M1's OK 3.3 s late, --no-verify")
        << 3300 << -1 << -1 << QStringList{"--no-verify"} << QString()
        << CliLine(MemoryFailure(2, WriteResult::NoAnswer)) << 2 << true;
}

// M1's OK comes late or twice; M2 is not answered (or is). An OK that
// answers no write waiting for it never makes an item stored: "M2: stored"
// only when the rig holds M2's text, and the log marks what was ignored.
void TestCliReadWrite::staleAnswerIsNotCredited()
{
    QFETCH(int, lateMs);
    QFETCH(int, twiceGapMs);
    QFETCH(int, m2Answer);
    const bool m2Answered = m2Answer >= 0;
    QFETCH(QStringList, extra);
    QFETCH(QString, err);
    QFETCH(bool, ignored);
    rigsim::Faults faults;
    // The writes only: the text follows the memory number.
    const rigsim::Bytes m1Write{0x1A, 0x02, 0x01, 0x41};
    const rigsim::Bytes m2Write{0x1A, 0x02, 0x02, 0x42};
    if (lateMs > 0)
        faults.lateCommands = {m1Write};
    faults.lateMs = lateMs;
    if (m2Answer > 0) {
        faults.lateCommands = {m2Write};
        faults.lateMs = m2Answer;
    }
    if (twiceGapMs >= 0)
        faults.twiceCommands = {m1Write};
    faults.twiceGapMs = std::max(twiceGapMs, 0);
    if (!m2Answered)
        faults.silentCommands = {m2Write};
    QVERIFY(StartSim({Rig("IC-756Pro2")}, faults));
    const QString log = dir_->filePath(QStringLiteral("civ.log"));

    const Run r = Cli(QStringList{"--port", "LINK", "--model", "IC-756Pro2", "--log", log, "write", "--m1", "A",
                                  "--m2", "B"} +
                      extra);
    QTEST(r.out, "out");
    QVERIFY(!r.out.contains(QLatin1String("M2: stored")) || m2Answered);
    if (err.isEmpty())
        QCOMPARE(r.err, QString());
    else
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
    // M1's own OK came too late to count.
    QCOMPARE(r.err.contains(MemoryFailure(1, WriteResult::NoAnswer)), lateMs > 0);
    QTEST(r.status, "status");
    QCOMPARE(StateOf(sim_->device()).memories.value(1), m2Answered ? QStringLiteral("B") : QStringLiteral("TU 5NN"));
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().contains("# the OK above answers no write waiting for it: ignored"), ignored);
}

void TestCliReadWrite::lineDropped_data()
{
    QTest::addColumn<long>("after");  // frames answered before the line drops
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");  // a line stderr must hold

    QTest::newRow("during the read") << 3L << QStringList{"read"} << QString() << "tolvane-cli: Port closed\n";
    // The read is 9 frames; the first write and its read-back are answered,
    // then the line drops.
    QTest::newRow("during the write") << 11L << QStringList{"write", "--m1", "a", "--m2", "b"} << "M1: stored\n"
                                      << QStringLiteral("tolvane-cli: ") + MemoryFailure(2);
}

void TestCliReadWrite::lineDropped()
{
    QFETCH(long, after);
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QFETCH(QString, err);
    rigsim::Faults faults;
    faults.dropAfterFrames = after;
    QVERIFY(StartSim({Rig("IC-756Pro2")}, faults));

    const Run r = Cli(QStringList{"--port", "LINK", "--model", "IC-756Pro2"} + args);
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QCOMPARE(r.status, 2);
    // A read cut short prints no half set.
    QCOMPARE(r.out, out);
    QVERIFY(sim_->stats().droppedOff);
}

QTEST_GUILESS_MAIN(TestCliReadWrite)
#include "tst_cli_readwrite.moc"
