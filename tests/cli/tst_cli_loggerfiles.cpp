// tolvane-cli's import and export: a contest logger's function keys into a
// message set and back, and the rig's memories straight into a logger's file.
#include "clifixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <sys/stat.h>

using namespace clifixture;

class TestCliLoggerFiles : public CliFixture {
    Q_OBJECT

private slots:
    void importAndExportLoggerFiles();
    void importAndExportRefusals_data();
    void importAndExportRefusals();
    void importTakesTheStoredCall();
    void exportFromTheRig();
    void importAndExportCqrlog();
    void importFromQlogDatabase();
    void theLoggersOwnFiles();
};

// A logger's function keys into a set and back out: what went where and
// what was left out, the set and the logger's file on disk, and a second
// import of the exported file giving the same set.
void TestCliLoggerFiles::importAndExportLoggerFiles()
{
    const QString mc = WriteFile("keys.mc", "# Run\nCQ,CQ TEST {MYCALL} TEST\nExch,! 5NN #\nTU,TU {LOGTHENPOP}\n");
    const QString set = dir_->filePath("set.txt");
    Run r = Cli({"import", mc, "--model", "IC-705", "--mycall", "K1ABC", "-o", set});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, set + ": M1 M2 M3\n");
    QCOMPARE(r.err, "tolvane-cli: " + mc + ": F2: ! is the other station's call, left out\n"
                    "tolvane-cli: " + mc + ": F3: {LOGTHENPOP} is a logger command, left out\n"
                    "tolvane-cli: " + mc + ": F4: not in the file; M4 left out\n"
                    "tolvane-cli: " + mc + ": F5: not in the file; M5 left out\n"
                    "tolvane-cli: " + mc + ": F6: not in the file; M6 left out\n"
                    "tolvane-cli: " + mc + ": F7: not in the file; M7 left out\n"
                    "tolvane-cli: " + mc + ": F8: not in the file; M8 left out\n");
    QFile file(set);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QCOMPARE(ValueLines(QString::fromUtf8(written)),
             (QStringList{"model=IC-705", "M1=CQ TEST K1ABC TEST", "M2=5NN *", "M3=TU", "trigger=2"}));

    const QString tlf = dir_->filePath("logcfg.dat");
    r = Cli({"export", set, "--format", "tlf", "-o", tlf});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QFile exported(tlf);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    QCOMPARE(exported.readAll(), QByteArray("# Tolvane message set for the IC-705\nF1=CQ TEST K1ABC TEST\nF2=5NN #\nF3=TU\n"));

    // Back in with three keys and the format guessed from the F-key lines.
    const QString again = dir_->filePath("again.txt");
    r = Cli({"import", tlf, "--model", "IC-705", "--keys", "f1,F2,F3", "-o", again});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QFile second(again);
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(ValueLines(QString::fromUtf8(second.readAll())), ValueLines(QString::fromUtf8(written)));
}

void TestCliLoggerFiles::importAndExportRefusals_data()
{
    QTest::addColumn<QStringList>("args");  // "DIR" stands for the case's folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    const QString usage = "\nTry 'tolvane-cli --help'.\n";
    QTest::newRow("own call without --mycall")
        << QStringList{"import", "DIR/keys.mc", "--model", "IC-705", "-o", "DIR/set.txt"} << 64
        << "tolvane-cli: DIR/keys.mc: F1: {MYCALL} is your call: give it with --mycall\n";
    QTest::newRow("output is the input")
        << QStringList{"import", "DIR/keys.mc", "-o", "DIR/./keys.mc"} << 64
        << "tolvane-cli: -o DIR/./keys.mc is the file import reads; give the result a name of its own" + usage;
    QTest::newRow("no output") << QStringList{"import", "DIR/keys.mc"} << 64
                               << "tolvane-cli: import needs at least one of --output" + usage;
    QTest::newRow("unknown format")
        << QStringList{"import", "DIR/keys.mc", "--format", "wintest", "-o", "DIR/set.txt"} << 64
        << "tolvane-cli: --format must be n1mm, tlf, cqrlog, qlog or not1mm, not \"wintest\"" + usage;
    QTest::newRow("format not recognised") << QStringList{"import", "DIR/notes.txt", "-o", "DIR/set.txt"} << 64
                                           << "tolvane-cli: DIR/notes.txt: not a logger's file known here (N1MM Logger+ "
                                              ".mc, TLF's logcfg.dat or rules file, CQRlog's .cfg or .cwm, QLog's "
                                              "database, Not1MM's cwmacros.txt); give --format n1mm|tlf|cqrlog|qlog|not1mm\n";
    // Files a comma once made N1MM's.
    QTest::newRow("fldigi's macro file") << QStringList{"import", "DIR/macros.mdf", "-o", "DIR/set.txt"} << 64
                                         << "tolvane-cli: DIR/macros.mdf: fldigi's macro file (macros.mdf): fldigi's "
                                            "macros are not read here\n";
    QTest::newRow("a set saved as .mc") << QStringList{"import", "DIR/export.mc", "-o", "DIR/set.txt"} << 64
                                        << "tolvane-cli: DIR/export.mc: a Tolvane message set, not a logger's file: load "
                                           "it as it is\n";
    QTest::newRow("TLF's logcfg.dat without messages")
        << QStringList{"import", "DIR/logcfg.dat", "-o", "DIR/set.txt"} << 64
        << "tolvane-cli: DIR/logcfg.dat: no function-key message in the file: TLF takes the messages from the rules "
           "file RULES= names (rules/cqww)\n";
    QTest::newRow("trigger on a key without the serial number")
        << QStringList{"import", "DIR/keys.mc", "--mycall", "K1ABC", "--trigger", "F1", "-o", "DIR/set.txt"} << 64
        << "tolvane-cli: DIR/keys.mc: trigger F1: no key imported sends the serial number\n";
    QTest::newRow("a page of a logger without pages")
        << QStringList{"import", "DIR/logcfg.dat", "--page", "sp", "-o", "DIR/set.txt"} << 64
        << "tolvane-cli: --page goes with Not1MM's and N1MM's files, whose keys have a Run and a Search-and-Pounce page" + usage;
    QTest::newRow("a port means nothing to import")
        << QStringList{"import", "DIR/keys.mc", "--port", "COM2", "-o", "DIR/set.txt"} << 64
        << "tolvane-cli: import works on files only: --port goes with the commands that talk to the rig" + usage;
    QTest::newRow("export without --format") << QStringList{"export", "DIR/set.txt", "-o", "DIR/out.mc"} << 64
                                             << "tolvane-cli: export needs --format n1mm, tlf, cqrlog or not1mm" + usage;
    QTest::newRow("export of a faulty set")
        << QStringList{"export", "DIR/bad.txt", "--format", "n1mm", "-o", "DIR/out.mc"} << 64
        << "tolvane-cli: DIR/bad.txt: line 1: the IC-756Pro has no memory M9\n";
    QTest::newRow("export of the rig and a set")
        << QStringList{"export", "DIR/good.txt", "--from-rig", "--format", "n1mm", "-o", "DIR/out.mc"} << 64
        << "tolvane-cli: export --from-rig reads the rig: it takes no SET" + usage;
    QTest::newRow("export of a set with a CI-V log")
        << QStringList{"export", "DIR/good.txt", "--log", "DIR/civ.log", "--format", "n1mm", "-o", "DIR/out.mc"} << 64
        << "tolvane-cli: export works on files only: --log goes with the commands that talk to the rig" + usage;
    QTest::newRow("export into a folder that is not there")
        << QStringList{"export", "DIR/good.txt", "--format", "n1mm", "-o", "DIR/none/out.mc"} << 74 << QString();
}

void TestCliLoggerFiles::importAndExportRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, err);
    const QByteArray keys = "CQ,CQ {MYCALL}\n";
    QVERIFY(!WriteFile("keys.mc", keys).isEmpty());
    QVERIFY(!WriteFile("notes.txt", "shopping list\n").isEmpty());
    QVERIFY(!WriteFile("bad.txt", "M9=CQ\n").isEmpty());
    QVERIFY(!WriteFile("good.txt", "M1=CQ\n").isEmpty());
    QVERIFY(!WriteFile("macros.mdf", "//fldigi macro definition file extended\n/$ 0 CQ\n<TX>cq cq de <MYCALL>\n").isEmpty());
    QVERIFY(!WriteFile("export.mc", "# Tolvane message set\nmodel=IC-7300\nM1=CQ, TEST\n").isEmpty());
    QVERIFY(!WriteFile("logcfg.dat", "RULES=cqww\nEDITOR=joe\nCALL=NOCALL\nBANDMAP=S,900\n").isEmpty());
    for (QString &arg : args)
        arg.replace(QLatin1String("DIR"), dir_->path());
    const Run r = Cli(args);
    QCOMPARE(r.status, status);
    if (!err.isNull())
        QCOMPARE(r.err, QString(err).replace(QLatin1String("DIR"), dir_->path()));
    else
        QVERIFY2(r.err.startsWith(QLatin1String("tolvane-cli: cannot write ")), qPrintable(r.err));
    // Nothing written where the command failed, and the input as it was.
    QVERIFY(!QFile::exists(dir_->filePath("set.txt")));
    QVERIFY(!QFile::exists(dir_->filePath("out.mc")));
    QFile input(dir_->filePath("keys.mc"));
    QVERIFY(input.open(QIODevice::ReadOnly));
    QCOMPARE(input.readAll(), keys);
}

// Without --mycall the call the window keeps is used, and said so with the
// keys that took it; an empty place in --keys leaves its memory out; a
// FIFO in place of the file is refused, not waited on.
void TestCliLoggerFiles::importTakesTheStoredCall()
{
    QVERIFY(QDir().mkpath(dir_->filePath("config/Marvek-soft")));
    QVERIFY(!WriteFile("config/Marvek-soft/icom-civ.conf", "[General]\nmycall=K1ABC\n").isEmpty());
    const QString mc = WriteFile("keys.mc", "CQ,CQ {MYCALL}\nTU,TU\nMe,*\n");
    const QString set = dir_->filePath("set.txt");
    Run r = Cli({"import", mc, "--model", "IC-756Pro", "--keys", "F1,,F3", "-o", set});
    QCOMPARE(r.err, "tolvane-cli: " + mc + ": F1, F3: your call K1ABC from the settings (--mycall gives another)\n");
    QCOMPARE(r.status, 0);
    QFile file(set);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(ValueLines(QString::fromUtf8(file.readAll())), (QStringList{"model=IC-756Pro", "M1=CQ K1ABC", "M3=K1ABC"}));

    r = Cli({"import", mc, "--model", "IC-756Pro", "--keys", "F1,F2,F3", "--mycall", "W1AW", "-o", set});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);

    const QString fifo = dir_->filePath("fifo.mc");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    r = Cli({"import", fifo, "--mycall", "W1AW", "-o", set});
    QCOMPARE(r.err, "tolvane-cli: cannot read " + fifo + ": it is not a regular file\n");
    QCOMPARE(r.status, 64);
}

// The rig's memories straight into a logger's file: read, never written;
// a byte the rig holds that no keyer sends is left out and named.
void TestCliLoggerFiles::exportFromTheRig()
{
    QVERIFY(StartSim({Rig("IC-756Pro2")}));
    rigsim::DeviceState odd = sim_->device();
    odd.memories[2] = std::string("QRL\xE9?") + std::string(50, ' ');
    sim_->setDevice(0, odd);
    const QString out = dir_->filePath(QStringLiteral("rig.mc"));
    Run r = Cli({"export", "--from-rig", "--port", "LINK", "--model", "IC-756Pro2", "--format", "n1mm", "-o", out});
    QCOMPARE(r.err, QString::fromUtf8("tolvane-cli: F3: '\u00e9' is no character to send, left out\n"));
    QCOMPARE(r.status, 0);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY2(written.endsWith("M1,CQ TEST DE K1ABC\nM2,TU 5NN\nM3,QRL?\nM4,QRZ?\n"), written.constData());
    // Read only (the odd memory is asked twice, to be sure of it).
    const QList<QByteArray> reads = ReadBodies(QStringLiteral("IC-756Pro2"));
    for (const QByteArray &body : Bodies(*sim_))
        QVERIFY2(reads.contains(body), body.constData());
}

// CQRlog's settings in, the format told by its [CW] section, and a set out
// as a file CQRlog's "Load" reads: every key up to the last, %xn for *.
void TestCliLoggerFiles::importAndExportCqrlog()
{
    const QString cfg = WriteFile("cqrlog.cfg", "[CW]\nF1=CQ TEST %mc\nF2=%c 5NN %xn\nCapF1=CQ\nF11=TU %mc\n");
    const QString set = dir_->filePath("set.txt");
    Run r = Cli({"import", cfg, "--model", "IC-7300", "--mycall", "K1ABC", "--keys", "F1,F2,,F11", "-o", set});
    QCOMPARE(r.err, "tolvane-cli: " + cfg + ": F2: %c is the other station's call, left out\n");
    QCOMPARE(r.status, 0);
    QFile file(set);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(ValueLines(QString::fromUtf8(file.readAll())),
             (QStringList{"model=IC-7300", "M1=CQ TEST K1ABC", "M2=5NN *", "M4=TU K1ABC", "trigger=2"}));

    const QString out = dir_->filePath("keys.cfg");
    r = Cli({"export", set, "--format", "cqrlog", "-o", out});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QFile exported(out);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    QCOMPARE(exported.readAll(), QByteArray("; Tolvane message set for the IC-7300\n[CW]\nF1=CQ TEST K1ABC\nF2=5NN %xn\n"
                                            "F3=\nF4=TU K1ABC\n"));

    // QLog's keys live in its database, which export does not write.
    r = Cli({"export", set, "--format", "qlog", "-o", dir_->filePath("qlog.db")});
    QCOMPARE(r.status, 64);
    QVERIFY2(r.err.startsWith(QLatin1String("tolvane-cli: export does not write QLog's database; --format must be "
                                            "n1mm, tlf, cqrlog or not1mm")),
             qPrintable(r.err));
    QVERIFY(!QFile::exists(dir_->filePath("qlog.db")));
}

// QLog's database: the format told by the SQLite header, the profile named
// with --profile (needed when there are several), the file as it was.
void TestCliLoggerFiles::importFromQlogDatabase()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        QSKIP("Qt's SQLite driver is not installed (libqt6sql6-sqlite)");
    const QString db = dir_->filePath("qlog.db");
    {
        QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cli-fixture"));
        sql.setDatabaseName(db);
        QVERIFY(sql.open());
        QSqlQuery q(sql);
        QVERIFY(q.exec("CREATE TABLE cwshortcut_profiles (profile_name TEXT, f1_short TEXT, f1_macro TEXT, f2_short TEXT, "
                       "f2_macro TEXT, f3_short TEXT, f3_macro TEXT, f4_short TEXT, f4_macro TEXT, f5_short TEXT, "
                       "f5_macro TEXT, f6_short TEXT, f6_macro TEXT, f7_short TEXT, f7_macro TEXT)"));
        QVERIFY(q.exec("INSERT INTO cwshortcut_profiles (profile_name, f1_macro, f2_macro) "
                       "VALUES ('Contest', 'CQ TEST <MYCALL>', '5NN <EXCHNR>')"));
        QVERIFY(q.exec("INSERT INTO cwshortcut_profiles (profile_name, f1_macro) VALUES ('DX', 'CQ DX <MYCALL>')"));
        sql.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cli-fixture"));
    QFile before(db);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();

    const QString set = dir_->filePath("set.txt");
    Run r = Cli({"import", db, "--model", "IC-705", "--mycall", "K1ABC", "--keys", "F1,F2", "-o", set});
    QCOMPARE(r.status, 64);
    QCOMPARE(r.err, "tolvane-cli: " + db + ": QLog's database holds 2 CW shortcut profiles (Contest, DX) and marks none "
                    "as in use: name one with --profile\n");
    QVERIFY(!QFile::exists(set));

    r = Cli({"import", db, "--model", "IC-705", "--mycall", "K1ABC", "--keys", "F1,F2", "--profile", "Contest", "-o", set});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QFile file(set);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(ValueLines(QString::fromUtf8(file.readAll())),
             (QStringList{"model=IC-705", "M1=CQ TEST K1ABC", "M2=5NN *", "trigger=2"}));

    // --profile is QLog's alone.
    const QString mc = WriteFile("keys.mc", "CQ,CQ\n");
    r = Cli({"import", mc, "--profile", "Contest", "-o", dir_->filePath("other.txt")});
    QCOMPARE(r.status, 64);
    QVERIFY2(r.err.startsWith("tolvane-cli: --profile names one of QLog's CW shortcut profiles"), qPrintable(r.err));

    QFile after(db);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), bytes);
}

// The loggers' files as they are: an export into TLF's configuration keeps
// every other line, an import takes the call it names; Not1MM's default
// file in and out; N1MM files with CR alone or in UTF-16; an export into a
// file of another logger refused, the file untouched.
void TestCliLoggerFiles::theLoggersOwnFiles()
{
    const QByteArray config = "# my station\nRULES=wpx\nCALL=K1ABC\nCWSPEED=30\nF1=CQ OLD\nBANDMAP=S,900\n";
    const QString logcfg = WriteFile("logcfg.dat", config);
    const QString set = WriteFile("set.txt", "model=IC-7300\nM1=CQ TEST K1ABC\nM3=5NN ^BT *\n");
    Run r = Cli({"export", set, "--format", "tlf", "-o", logcfg});
    QCOMPARE(r.err, "tolvane-cli: " + set + ": F3: ^BT became =, the logger's prosign BT\n");
    QCOMPARE(r.status, 0);
    QFile tlf(logcfg);
    QVERIFY(tlf.open(QIODevice::ReadOnly));
    QCOMPARE(tlf.readAll(), QByteArray("# my station\nRULES=wpx\nCALL=K1ABC\nCWSPEED=30\nF1=CQ TEST K1ABC\nBANDMAP=S,900\n"
                                       "F3=5NN = #\n"));
    tlf.close();
    // Back in: the call from CALL=, the serial number where F3 sends it.
    const QString again = dir_->filePath("again.txt");
    r = Cli({"import", logcfg, "--model", "IC-7300", "--keys", "F1,F2,F3", "-o", again});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, "tolvane-cli: " + logcfg + ": F2: not in the file; M2 left out\n"
                    "tolvane-cli: " + logcfg + ": F3: = is the prosign BT, written ^BT for the rig\n");
    QFile back(again);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(ValueLines(QString::fromUtf8(back.readAll())),
             (QStringList{"model=IC-7300", "M1=CQ TEST K1ABC", "M3=5NN ^BT *", "trigger=3"}));
    const QString withCall = WriteFile("rules", "CONTEST=wpx\nCALL=k1abc\nF1=CQ % TEST\n");
    r = Cli({"import", withCall, "--model", "IC-7300", "--keys", "F1", "-o", dir_->filePath("call.txt")});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, "tolvane-cli: " + withCall + ": F1: your call K1ABC from the file's CALL= (--mycall gives another)\n");

    // Not1MM's default file: its Run keys in, a set's memories out.
    const QString macros = WriteFile("cwmacros.txt", "S|F1|MyCall|{MYCALL}\nR|F1|Run CQ|cq wfd {MYCALL} {MYCALL} wfd\n"
                                                     "R|F4|Run TU|tu {MYCALL} wfd\n");
    const QString fromNot1mm = dir_->filePath("wfd.txt");
    r = Cli({"import", macros, "--model", "IC-756Pro2", "--mycall", "K1ABC", "-o", fromNot1mm});
    QCOMPARE(r.status, 0);
    QFile wfd(fromNot1mm);
    QVERIFY(wfd.open(QIODevice::ReadOnly));
    QCOMPARE(ValueLines(QString::fromUtf8(wfd.readAll())),
             (QStringList{"model=IC-756Pro2", "M1=CQ WFD K1ABC K1ABC WFD", "M4=TU K1ABC WFD"}));
    const QString out = dir_->filePath("out.txt");
    r = Cli({"export", set, "--format", "not1mm", "--page", "sp", "-o", out});
    QCOMPARE(r.status, 0);
    QFile not1mm(out);
    QVERIFY(not1mm.open(QIODevice::ReadOnly));
    QCOMPARE(not1mm.readAll(), QByteArray("S|F1|M1|CQ TEST K1ABC\nS|F3|M3|5NN BT #\n"));

    // N1MM's files with CR alone and in UTF-16 with its mark.
    static const char utf16[] = "\xFF\xFE" "C\0Q\0,\0C\0Q\0 \0*\0\r\0\n\0T\0U\0,\0T\0U\0";
    for (const QByteArray &bytes : {QByteArray("CQ,CQ {MYCALL}\rTU,TU\r"),
                                    QByteArray(utf16, sizeof utf16 - 1)}) {
        const QString mc = WriteFile("keys.mc", bytes);
        const QString fromMc = dir_->filePath("mc.txt");
        r = Cli({"import", mc, "--model", "IC-7300", "--mycall", "K1ABC", "--keys", "F1,F2", "-o", fromMc});
        QCOMPARE(r.status, 0);
        QFile mcSet(fromMc);
        QVERIFY(mcSet.open(QIODevice::ReadOnly));
        QCOMPARE(ValueLines(QString::fromUtf8(mcSet.readAll())), (QStringList{"model=IC-7300", "M1=CQ K1ABC", "M2=TU"}));
    }

    // An export into another logger's file is refused, the file as it was.
    r = Cli({"export", set, "--format", "cqrlog", "-o", logcfg});
    QCOMPARE(r.status, 64);
    QCOMPARE(r.err, "tolvane-cli: " + logcfg + ": the file there is TLF's, not CQRlog's: give -o another file\n");
    QVERIFY(tlf.open(QIODevice::ReadOnly));
    QVERIFY(tlf.readAll().startsWith("# my station\nRULES=wpx\nCALL=K1ABC\n"));
}

QTEST_GUILESS_MAIN(TestCliLoggerFiles)
#include "tst_cli_loggerfiles.moc"
