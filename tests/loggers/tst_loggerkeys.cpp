// A contest logger's function keys into a message set and back: each macro
// to its memory text or its named refusal, the keys' places, each format
// told by its content, real and broken files, whole files there and back
// (into a logger's own file), and how long a memory takes to send.
//
// Fixtures in loggerfiles/: contest.mc, cqrlog.cfg and logcfg.dat are
// written for these tests; tlf-rules-wpx and tlf-logcfg.dat come from TLF
// 1.4.1's Debian package (the rules file whole, logcfg.dat's settings lines);
// not1mm-cwmacros.txt is Not1MM's default file (mbridak/not1mm,
// not1mm/data/cwmacros.txt, commit 132c4778).
#include "loggerkeys.h"
#include "messageset.h"
#include "sendingtime.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using loggerkeys::Format;
using loggerkeys::LoggerKey;

namespace {
const RigModel &model(const char *name)
{
    return *civ::findRigModel(QString::fromLatin1(name));
}

QByteArray sample(const char *name)
{
    QFile file(QStringLiteral(LOGGER_FILES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<KeyerContents> import(const QByteArray &contents, Format format, const loggerkeys::ImportChoices &c,
                                    QStringList *notes, QStringList *errors)
{
    const std::optional<loggerkeys::LoggerFile> file = loggerkeys::parse(contents, format, errors);
    return file ? loggerkeys::toMessageSet(file->keys, format, c, notes, errors) : std::nullopt;
}

QByteArray exported(const KeyerContents &set, Format format, QStringList *notes, const QByteArray &existing = {},
                    const loggerkeys::ExportChoices &choices = {})
{
    QStringList errors;
    const std::optional<QByteArray> bytes = loggerkeys::exportSet(set, format, existing, choices, notes, &errors);
    return bytes ? *bytes : QByteArray("refused: ") + errors.join(QLatin1Char('\n')).toUtf8();
}
}  // namespace

class TestLoggerKeys : public QObject {
    Q_OBJECT

private slots:
    void macros_data();
    void macros();
    void filesWithDefaultKeys();
    void chosenKeys();
    void serialTriggerAndCall();
    void keyFaults_data();
    void keyFaults();
    void recognisesFiles_data();
    void recognisesFiles();
    void textHygiene_data();
    void textHygiene();
    void fileFaults();
    void tlfRulesKeepTheSerial();
    void roundTrip_data();
    void roundTrip();
    void exportNamesWhatTheLoggerWouldMisread();
    void exportIntoTheLoggersFile();
    void dotUnits_data();
    void dotUnits();
    void contestNumber_data();
    void contestNumber();
    void memorySeconds();
    void cqrlogSettings();
    void qlogDatabase();
    void qlogDatabaseFaults();
};

void TestLoggerKeys::macros_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("rig");
    QTest::addColumn<int>("memory");  // M2 is the count-up trigger memory by default
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("myCall");
    QTest::addColumn<QString>("expected");  // null: the import stops
    QTest::addColumn<QString>("message");   // the note or error, empty: none

    const QString none;
    QTest::newRow("own call") << "n1mm" << "IC-7300" << 1 << "CQ TEST {MYCALL}" << "K1ABC" << "CQ TEST K1ABC" << none;
    QTest::newRow("own call, any case, and *") << "n1mm" << "IC-7300" << 1 << "{mycall} *" << "k1abc" << "k1abc k1abc" << none;
    // The memory that sends the serial number counts it up, wherever it is.
    QTest::newRow("serial in M2") << "n1mm" << "IC-7300" << 2 << "5NN #" << none << "5NN *" << none;
    QTest::newRow("serial in M3") << "n1mm" << "IC-7300" << 3 << "5NN #" << none << "5NN *" << none;
    QTest::newRow("serial on a count-up switch rig")
        << "tlf" << "IC-7300MK2" << 3 << "@ ++5NN--#" << none << "5NN*"
        << "F3: @ is the other station's call, left out\n"
           "F3: + raises the logger's keying speed, which the rig's memory cannot, left out\n"
           "F3: - lowers the logger's keying speed, which the rig's memory cannot, left out\n"
           "F3: the count-up switch goes on in M3 and off in the other memories";
    QTest::newRow("serial on a rig without it") << "n1mm" << "IC-746" << 2 << "5NN #" << none << "5NN"
                                                << "F2: # is the serial number, which the IC-746 does not send, left out";
    QTest::newRow("other call, no doubled blank") << "n1mm" << "IC-7300" << 1 << "TU ! 5NN" << none << "TU 5NN"
                                                  << "F1: ! is the other station's call, left out";
    // Nothing left to send: the rig's text stays.
    QTest::newRow("exchange alone") << "n1mm" << "IC-7300" << 1 << "{EXCH}" << none << QString()
                                    << "F1: {EXCH} is filled in by the logger during the contact, left out\n"
                                       "F1: nothing to send; M1 left out, the rig's text stays";
    QTest::newRow("empty message") << "n1mm" << "IC-7300" << 1 << "" << none << QString()
                                   << "F1: nothing to send; M1 left out, the rig's text stays";
    QTest::newRow("logger command") << "n1mm" << "IC-7300" << 1 << "TU {LOGTHENPOP}" << none << "TU"
                                    << "F1: {LOGTHENPOP} is a logger command, left out";
    QTest::newRow("unknown macro") << "n1mm" << "IC-7300" << 1 << "{FOO} QRZ?" << none << "QRZ?"
                                   << "F1: {FOO} is a macro not known here, left out";
    QTest::newRow("unclosed brace") << "n1mm" << "IC-7300" << 1 << "CQ {MYCALL" << "K1ABC" << "CQ"
                                    << "F1: {MYCALL is a macro without its closing brace, left out";
    QTest::newRow("character the rig cannot send") << "n1mm" << "IC-7300" << 1 << "QRL~?" << none << "QRL?"
                                                   << "F1: '~' cannot be sent by the IC-7300, left out";
    QTest::newRow("the same on a printable-ASCII rig") << "n1mm" << "IC-756Pro2" << 1 << "QRL~?" << none << "QRL~?" << none;
    QTest::newRow("own call missing") << "n1mm" << "IC-7300" << 1 << "DE {MYCALL}" << none << QString()
                                      << "F1: {MYCALL} is your call: give it with --mycall";
    QTest::newRow("own call the rig cannot send") << "n1mm" << "IC-7300" << 1 << "DE *" << "K1ABC~" << QString()
                                                  << "your call K1ABC~ holds '~', which the IC-7300 cannot send";
    QTest::newRow("tlf own call") << "tlf" << "IC-7300" << 1 << "CQ % TEST" << "K1ABC" << "CQ K1ABC TEST" << none;
    QTest::newRow("tlf other call and serial") << "tlf" << "IC-705" << 2 << "@ 5NN #" << none << "5NN *"
                                               << "F2: @ is the other station's call, left out";
    QTest::newRow("tlf report") << "tlf" << "IC-705" << 1 << "UR [" << none << "UR"
                                << "F1: [ is filled in by the logger during the contact, left out";
    QTest::newRow("a literal * is not the contest number") << "cqrlog" << "IC-7300" << 1 << "TU *" << none << "TU"
                                                           << "F1: * means something else on the rig (the contest number), left out";
    QTest::newRow("tlf prosign AR") << "tlf" << "IC-7300" << 1 << "TU *" << none << "TU ^AR"
                                    << "F1: * is the prosign AR, written ^AR for the rig";
    QTest::newRow("tlf prosign KN") << "tlf" << "IC-746" << 1 << "QRL? (" << none << "QRL? ^KN"
                                    << "F1: ( is the prosign KN, written ^KN for the rig";
    // TLF: '!' is the exchange received (ExpandMacro), '|' a line break it
    // drops in CW; a run of speed changes is named once.
    QTest::newRow("tlf speed changes, once a kind") << "tlf" << "IC-7300" << 1 << "+++CQ TEST---" << none << "CQ TEST"
                                                    << "F1: + raises the logger's keying speed, which the rig's memory cannot, left out\n"
                                                       "F1: - lowers the logger's keying speed, which the rig's memory cannot, left out";
    QTest::newRow("tlf ! is the exchange, not SN") << "tlf" << "IC-7300" << 1 << "QSL !" << none << "QSL"
                                                   << "F1: ! is filled in by the logger during the contact, left out";
    QTest::newRow("tlf line break") << "tlf" << "IC-7300" << 1 << "TU|QRZ?" << none << "TUQRZ?"
                                    << "F1: | is a line break, which the logger drops in CW, left out";
    QTest::newRow("tlf prosigns BT SK AS BK") << "tlf" << "IC-7300" << 1 << "= < & >" << none << "^BT ^SK ^AS ^BK"
                                              << "F1: = is the prosign BT, written ^BT for the rig\n"
                                                 "F1: < is the prosign SK, written ^SK for the rig\n"
                                                 "F1: & is the prosign AS, written ^AS for the rig\n"
                                                 "F1: > is the prosign BK, written ^BK for the rig";
    QTest::newRow("cqrlog speed changes") << "cqrlog" << "IC-7300" << 1 << "++qrz? de %mc--" << "K1ABC" << "qrz? de K1ABC"
                                          << "F1: + raises the logger's keying speed, which the rig's memory cannot, left out\n"
                                             "F1: - lowers the logger's keying speed, which the rig's memory cannot, left out";
    QTest::newRow("not1mm, in upper case") << "not1mm" << "IC-7300" << 1 << "cq wfd {MYCALL} {mycall} wfd" << "K1ABC"
                                           << "CQ WFD K1ABC K1ABC WFD" << none;
    QTest::newRow("not1mm serial") << "not1mm" << "IC-705" << 4 << "{HISCALL} 5nn #" << none << "5NN *"
                                   << "F4: {HISCALL} is the other station's call, left out";
    QTest::newRow("not1mm exchange and command") << "not1mm" << "IC-7300" << 1 << "tu {SNT} {LOGIT}" << none << "TU"
                                                 << "F1: {SNT} is filled in by the logger during the contact, left out\n"
                                                    "F1: {LOGIT} is a logger command, left out";
    QTest::newRow("n1mm ! is no prosign") << "n1mm" << "IC-7300" << 1 << "TU !" << none << "TU"
                                          << "F1: ! is the other station's call, left out";
    QTest::newRow("control characters cannot be sent") << "n1mm" << "IC-756Pro2" << 1 << QString("CQ\x01K") << none
                                                       << "CQK" << "F1: U+0001 cannot be sent by the IC-756Pro2, left out";
    QTest::newRow("a literal ^ is not a prosign") << "tlf" << "IC-7300" << 1 << "^AR" << none << "AR"
                                                  << "F1: ^ means something else on the rig (a prosign), left out";
    QTest::newRow("cqrlog own call, any case") << "cqrlog" << "IC-7300" << 1 << "CQ DE %MC %mc" << "K1ABC"
                                               << "CQ DE K1ABC K1ABC" << none;
    QTest::newRow("cqrlog other call and serial") << "cqrlog" << "IC-7300" << 2 << "%c 5NN %xn" << none << "5NN *"
                                                  << "F2: %c is the other station's call, left out";
    QTest::newRow("cqrlog serial with cut digits") << "cqrlog" << "IC-7300" << 2 << "5NN %XNS" << none << "5NN *"
                                                   << "F2: %XNS sends the serial number with 9 and 0 as N and T; it "
                                                      "became the rig's *, which sends the number in the number style "
                                                      "set on the rig";
    QTest::newRow("cqrlog longest macro first") << "cqrlog" << "IC-7300" << 2 << "%xnrs TU" << none << "TU"
                                                << "F2: %xnrs is filled in by the logger during the contact, left out";
    QTest::newRow("cqrlog station data") << "cqrlog" << "IC-7300" << 1 << "OP %mn" << none << "OP"
                                         << "F1: %mn is filled in from the logger's station settings, left out";
    QTest::newRow("cqrlog % without a macro") << "cqrlog" << "IC-756Pro2" << 1 << "50%" << none << "50%" << none;
    QTest::newRow("qlog own call") << "qlog" << "IC-7300" << 1 << "CQ <MYCALL> <mycall>" << "K1ABC" << "CQ K1ABC K1ABC"
                                   << none;
    QTest::newRow("qlog other call and serial") << "qlog" << "IC-7300" << 2 << "<DXCALL> 5NN <EXCHNR>" << none << "5NN *"
                                                << "F2: <DXCALL> is the other station's call, left out";
    QTest::newRow("qlog unknown macro") << "qlog" << "IC-7300" << 1 << "<FOO> QRZ?" << none << "QRZ?"
                                        << "F1: <FOO> is a macro not known here, left out";
    QTest::newRow("qlog station data") << "qlog" << "IC-7300" << 1 << "PWR <MYPWR>" << none << "PWR"
                                       << "F1: <MYPWR> is filled in from the logger's station settings, left out";
    QTest::newRow("too long") << "tlf" << "IC-746" << 1 << QString(51, QLatin1Char('E')) << none << QString()
                              << "F1: 51 characters, longer than the IC-746 keeps (50); M1 left out";
}

void TestLoggerKeys::macros()
{
    QFETCH(QString, format);
    QFETCH(QString, rig);
    QFETCH(int, memory);
    QFETCH(QString, text);
    QFETCH(QString, myCall);
    QFETCH(QString, expected);
    QFETCH(QString, message);

    // The message on key F<memory>, into M<memory>; the memories before it
    // left as they are.
    const QList<LoggerKey> keys{{QStringLiteral("F%1").arg(memory), text}};
    loggerkeys::ImportChoices choices;
    choices.model = civ::findRigModel(rig);
    choices.myCall = myCall;
    for (int n = 1; n <= memory; ++n)
        choices.keys << (n == memory ? QStringLiteral("F%1").arg(n) : QString());
    QStringList notes, errors;
    const std::optional<KeyerContents> set =
        loggerkeys::toMessageSet(keys, *loggerkeys::formatForName(format), choices, &notes, &errors);
    const QStringList said = notes + errors;
    QCOMPARE(said, message.isEmpty() ? QStringList() : message.split(QLatin1Char('\n')));
    if (expected.isNull() && !errors.isEmpty()) {
        QVERIFY(!set);
        return;
    }
    QVERIFY(set);
    QCOMPARE(set->memories.value(memory, QStringLiteral("(none)")), expected.isNull() ? QStringLiteral("(none)") : expected);
    // A contest number placed in a memory makes it count up: the set's
    // trigger, or its count-up switch.
    const bool counts = set->setting(civ::SettingKind::CountUpTrigger) == memory ||
                        set->setting(civ::SettingKind::CountUp) == (1 << (memory - 1));
    QCOMPARE(counts, expected.contains(QLatin1Char('*')));
    QCOMPARE(set->settings.size(), counts ? 1 : 0);
}

void TestLoggerKeys::filesWithDefaultKeys()
{
    loggerkeys::ImportChoices choices{&model("IC-756Pro2"), {}, QStringLiteral("K1ABC")};
    QStringList notes, errors;
    const std::optional<KeyerContents> n1mm = import(sample("contest.mc"), Format::N1mm, choices, &notes, &errors);
    QVERIFY2(n1mm, qPrintable(errors.join('\n')));
    QCOMPARE(n1mm->model, QStringLiteral("IC-756Pro2"));
    QCOMPARE(n1mm->memories, (QMap<int, QString>{{1, "CQ TEST K1ABC K1ABC TEST"}, {2, "*"}, {3, "TU K1ABC"}, {4, "K1ABC"}}));
    QCOMPARE(n1mm->setting(civ::SettingKind::CountUpTrigger), std::optional<int>(2));
    QCOMPARE(notes, (QStringList{"F2: {EXCH} is filled in by the logger during the contact, left out",
                                 "F3: {LOGTHENPOP} is a logger command, left out"}));

    notes.clear();
    const std::optional<KeyerContents> tlf = import(sample("logcfg.dat"), Format::Tlf, choices, &notes, &errors);
    QVERIFY2(tlf, qPrintable(errors.join('\n')));
    QCOMPARE(tlf->memories, (QMap<int, QString>{{1, "CQ TEST K1ABC K1ABC TEST"}, {2, "5NN *"}, {3, "TU K1ABC"}, {4, "K1ABC"}}));
    QCOMPARE(notes, QStringList{"F2: @ is the other station's call, left out"});
}

void TestLoggerKeys::chosenKeys()
{
    loggerkeys::ImportChoices choices{&model("IC-705"), {"F6", "F7", "SP2", "F5", "F12", "F11"}, QStringLiteral("K1ABC")};
    QStringList notes, errors;
    const std::optional<KeyerContents> set = import(sample("contest.mc"), Format::N1mm, choices, &notes, &errors);
    QVERIFY2(set, qPrintable(errors.join('\n')));
    // SP2's serial number makes M3 the trigger; F5's call cannot be sent,
    // and F12 and F11 are empty: their memories stay as the rig has them.
    QCOMPARE(set->memories, (QMap<int, QString>{{1, "QRZ?"}, {2, "AGN?"}, {3, "5NN *"}}));
    QCOMPARE(set->setting(civ::SettingKind::CountUpTrigger), std::optional<int>(3));
    QCOMPARE(notes, (QStringList{"F5: ! is the other station's call, left out",
                                 "F5: nothing to send; M4 left out, the rig's text stays",
                                 "F12: nothing to send; M5 left out, the rig's text stays",
                                 "F11: nothing to send; M6 left out, the rig's text stays"}));

    // An empty memory only when asked for.
    choices.keys = QStringList{"F1", loggerkeys::ClearKey};
    notes.clear();
    const std::optional<KeyerContents> cleared = import(sample("contest.mc"), Format::N1mm, choices, &notes, &errors);
    QVERIFY(cleared);
    QCOMPARE(cleared->memories, (QMap<int, QString>{{1, "CQ TEST K1ABC K1ABC TEST"}, {2, ""}}));

    // A key the file lacks leaves its memory out, and says so.
    choices.keys = QStringList{"F1", "F9"};
    notes.clear();
    const std::optional<KeyerContents> tlf = import(sample("logcfg.dat"), Format::Tlf, choices, &notes, &errors);
    QVERIFY(tlf);
    QCOMPARE(tlf->memories.keys(), QList<int>{1});
    QCOMPARE(notes, QStringList{"F9: not in the file; M2 left out"});

    // QLog's seven keys on an eight-memory rig: M8 is simply not filled.
    QCOMPARE(loggerkeys::chosenKeys(Format::Qlog, {&model("IC-7300")}),
             (QStringList{"F1", "F2", "F3", "F4", "F5", "F6", "F7"}));
    loggerkeys::ImportChoices sp{&model("IC-756Pro2")};
    sp.searchAndPounce = true;
    QCOMPARE(loggerkeys::chosenKeys(Format::Not1mm, sp), (QStringList{"SP1", "SP2", "SP3", "SP4"}));
}

// Several keys that send the serial number: the first counts it up, or the
// one chosen; a choice that sends none stops the import. The keys that
// took the operator's call are named.
void TestLoggerKeys::serialTriggerAndCall()
{
    const QList<LoggerKey> keys{{"F1", "CQ {MYCALL}"}, {"F2", "5NN #"}, {"F3", "TU"}, {"F4", "AGN #"}};
    loggerkeys::ImportChoices choices{&model("IC-756Pro2"), {"F1", "", "F2", "F4"}, QStringLiteral("K1ABC")};
    QStringList notes, errors, callKeys;
    QCOMPARE(loggerkeys::serialKeys(keys, Format::N1mm, choices.keys), (QStringList{"F2", "F4"}));
    std::optional<KeyerContents> set = loggerkeys::toMessageSet(keys, Format::N1mm, choices, &notes, &errors, &callKeys);
    QVERIFY2(set, qPrintable(errors.join('\n')));
    QCOMPARE(set->memories, (QMap<int, QString>{{1, "CQ K1ABC"}, {3, "5NN *"}, {4, "AGN *"}}));
    QCOMPARE(set->setting(civ::SettingKind::CountUpTrigger), std::optional<int>(3));
    QCOMPARE(notes, QStringList{"F2, F4 send the serial number; M3 (F2) counts it up, the others send it as it stands "
                                "(--trigger chooses another)"});
    QCOMPARE(callKeys, QStringList{"F1"});

    choices.triggerKey = QStringLiteral("F4");
    notes.clear();
    set = loggerkeys::toMessageSet(keys, Format::N1mm, choices, &notes, &errors);
    QVERIFY(set);
    QCOMPARE(set->setting(civ::SettingKind::CountUpTrigger), std::optional<int>(4));
    choices.triggerKey = QStringLiteral("F3");
    QVERIFY(!loggerkeys::toMessageSet(keys, Format::N1mm, choices, &notes, &errors));
    QCOMPARE(errors, QStringList{"trigger F3: not a key imported that sends the serial number (F2, F4 do)"});

    // Without a call, the words that say how to give it are the caller's.
    choices.triggerKey.clear();
    choices.myCall.clear();
    choices.callPrompt = QStringLiteral("type it in");
    errors.clear();
    QVERIFY(!loggerkeys::toMessageSet({{"F1", "{MYCALL} {MYCALL}"}}, Format::N1mm, choices, &notes, &errors));
    QCOMPARE(errors, QStringList{"F1: {MYCALL} is your call: type it in"});  // once, though F1 names it twice
}

void TestLoggerKeys::keyFaults_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("rig");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("error");
    QTest::newRow("more keys than memories") << "n1mm" << "IC-756Pro" << QStringList{"F1", "F2", "F3", "F4", "F5"}
                                             << "5 keys chosen, but the IC-756Pro has 4 memories";
    QTest::newRow("not a key") << "n1mm" << "IC-756Pro" << QStringList{"F13"}
                               << "F13 is not a function key (F1..F12, or SP1..SP12 for N1MM's Search-and-Pounce keys)";
    QTest::newRow("twice") << "n1mm" << "IC-756Pro" << QStringList{"F1", "F1"} << "F1 is chosen twice";
    QTest::newRow("tlf has no S&P keys") << "tlf" << "IC-756Pro" << QStringList{"SP1"}
                                         << "SP1: TLF's file has no Search-and-Pounce keys";
    QTest::newRow("tlf has twelve") << "tlf" << "IC-756Pro" << QStringList{"F13"} << "F13 is not one of TLF's keys (F1..F12)";
    QTest::newRow("not1mm has two pages of twelve")
        << "not1mm" << "IC-756Pro" << QStringList{"SP13"}
        << "SP13 is not a function key (F1..F12 for Not1MM's Run keys, SP1..SP12 for its Search-and-Pounce keys)";
    QTest::newRow("cqrlog has no S&P keys") << "cqrlog" << "IC-756Pro" << QStringList{"SP1"}
                                            << "SP1 is not one of CQRlog's keys (F1..F20)";
    QTest::newRow("cqrlog has twenty") << "cqrlog" << "IC-756Pro" << QStringList{"F21"}
                                       << "F21 is not one of CQRlog's keys (F1..F20)";
    QTest::newRow("qlog has seven") << "qlog" << "IC-756Pro" << QStringList{"F8"}
                                    << "F8 is not one of QLog's keys (F1..F7)";
}

void TestLoggerKeys::keyFaults()
{
    QFETCH(QString, format);
    QFETCH(QString, rig);
    QFETCH(QStringList, keys);
    QFETCH(QString, error);
    loggerkeys::ImportChoices choices{civ::findRigModel(rig), keys, QStringLiteral("K1ABC")};
    QStringList notes, errors;
    QVERIFY(!loggerkeys::toMessageSet({{"F1", "CQ"}}, *loggerkeys::formatForName(format), choices, &notes, &errors));
    QCOMPARE(errors, QStringList{error});
}

// Each format by its own content, never by a name: real files, and what
// a comma alone once made N1MM's.
void TestLoggerKeys::recognisesFiles_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("kind");  // a format's name, "set", "fldigi" or "unknown"
    QTest::newRow("N1MM") << sample("contest.mc") << "n1mm";
    QTest::newRow("N1MM with a stray line") << QByteArray("CQ,CQ TEST *\nstray words\nTU,TU\n") << "n1mm";
    QTest::newRow("TLF's own logcfg.dat") << sample("tlf-logcfg.dat") << "tlf";
    QTest::newRow("TLF rules file") << sample("tlf-rules-wpx") << "tlf";
    QTest::newRow("TLF written here") << sample("logcfg.dat") << "tlf";
    QTest::newRow("CQRlog") << sample("cqrlog.cfg") << "cqrlog";
    QTest::newRow("Not1MM default") << sample("not1mm-cwmacros.txt") << "not1mm";
    QTest::newRow("QLog") << QByteArray("SQLite format 3\0", 16) << "qlog";
    // fldigi's macros.mdf, as fldigi 4.1 writes its head and a macro.
    QTest::newRow("fldigi") << QByteArray("//fldigi macro definition file extended\n// This file defines the macro "
                                          "structure(s) for the digital modem program, fldigi\n\n/$ 0 CQ\n<TX>cq cq "
                                          "cq de <MYCALL> <MYCALL> k\n<RX>\n") << "fldigi";
    QTest::newRow("a set, commas in its texts") << QByteArray("# Tolvane message set\nmodel=IC-705\nM1=CQ, CQ TEST\ntrigger=2\n")
                                                << "set";
    QTest::newRow("an INI file without [CW]") << QByteArray("[Station]\nCall=K1ABC\n") << "unknown";
    QTest::newRow("prose with a comma") << QByteArray("Dear OM, see you\nin the test = fun\n") << "unknown";
    QTest::newRow("empty") << QByteArray() << "unknown";
}

void TestLoggerKeys::recognisesFiles()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, kind);
    const loggerkeys::Recognised r = loggerkeys::recognise(contents);
    const QString seen = r.kind == loggerkeys::FileKind::Logger ? loggerkeys::formatName(r.format)
                         : r.kind == loggerkeys::FileKind::MessageSet ? QStringLiteral("set")
                         : r.kind == loggerkeys::FileKind::Fldigi     ? QStringLiteral("fldigi")
                                                                      : QStringLiteral("unknown");
    QCOMPARE(seen, kind);
}

// Line ends, encodings and stray bytes: the same two messages each time,
// what was left out named.
void TestLoggerKeys::textHygiene_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("notes");
    const QByteArray text("CQ,CQ TEST\nTU,TU 73\n");
    QByteArray cr = text, crlf = text;
    cr.replace('\n', '\r');
    crlf.replace("\n", "\r\n");
    const auto utf16 = [&](bool le) {
        QByteArray out = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const char c : crlf)
            out += le ? QByteArray(1, c) + '\0' : QByteArray(1, '\0') + c;
        return out;
    };
    QTest::newRow("LF") << text << QStringList();
    QTest::newRow("CR alone") << cr << QStringList();
    QTest::newRow("CRLF") << crlf << QStringList();
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text << QStringList();
    QTest::newRow("UTF-16 LE") << utf16(true) << QStringList();
    QTest::newRow("UTF-16 BE") << utf16(false) << QStringList();
    QTest::newRow("NUL and a bell") << QByteArray("CQ,CQ\0 TEST\a\nTU,TU\0 73\n", 24)
                                    << QStringList{"line 1: NUL left out", "line 1: control character U+0007 left out"};
}

void TestLoggerKeys::textHygiene()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, notes);
    QCOMPARE(loggerkeys::detectFormat(contents), std::optional<Format>(Format::N1mm));
    QStringList errors;
    const std::optional<loggerkeys::LoggerFile> file = loggerkeys::parse(contents, Format::N1mm, &errors);
    QVERIFY2(file, qPrintable(errors.join('\n')));
    QCOMPARE(file->keys.size(), 2);
    QCOMPARE(file->keys.at(0).text, QStringLiteral("CQ TEST"));
    QCOMPARE(file->keys.at(1).text, QStringLiteral("TU 73"));
    QCOMPARE(file->notes, notes);
}

// Faults of a file as a whole.
void TestLoggerKeys::fileFaults()
{
    QStringList errors;
    QByteArray many;
    for (int i = 0; i < 25; ++i)
        many += "K,CQ\n";
    QVERIFY(!loggerkeys::parse(many, Format::N1mm, &errors));
    QCOMPARE(errors, QStringList{"line 25: more than 24 messages"});
    errors.clear();
    QVERIFY(!loggerkeys::parse("F1=CQ\nF1=QRZ\n", Format::Tlf, &errors));
    QCOMPARE(errors, QStringList{"line 2: F1 is given twice"});
    errors.clear();
    QVERIFY(!loggerkeys::parse("R|F1|CQ|cq\nR|F1|CQ|cq test\n", Format::Not1mm, &errors));
    QCOMPARE(errors, QStringList{"line 2: F1 is given twice"});
    // TLF's own logcfg.dat holds no message: its rules file does.
    errors.clear();
    QVERIFY(!loggerkeys::parse(sample("tlf-logcfg.dat"), Format::Tlf, &errors));
    QCOMPARE(errors, QStringList{"no function-key message in the file: TLF takes the messages from the rules file "
                                 "RULES= names (rules/cqww)"});
    errors.clear();
    QVERIFY(!loggerkeys::parse("F1\nF2\n", Format::N1mm, &errors));
    QCOMPARE(errors, QStringList{"no function-key message in the file"});
    // A line of another form in Not1MM's file is named and left out.
    errors.clear();
    const std::optional<loggerkeys::LoggerFile> not1mm = loggerkeys::parse("R|F1|CQ|cq test\nrubbish\n", Format::Not1mm, &errors);
    QVERIFY(not1mm);
    QCOMPARE(not1mm->notes, QStringList{"line 2: not a macro line (R|F1|caption|message), left out"});
}

// Every TLF rules file that sends the serial number keeps it, on a rig with
// one trigger memory and on one with a switch in each: the fixture always,
// and every rules file of an installed TLF.
void TestLoggerKeys::tlfRulesKeepTheSerial()
{
    QMap<QString, QByteArray> files{{QStringLiteral("tlf-rules-wpx"), sample("tlf-rules-wpx")}};
    const QDir installed(QStringLiteral("/usr/share/tlf/rules"));
    for (const QString &name : installed.entryList(QDir::Files)) {
        QFile f(installed.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files.insert(name, f.readAll());
    }
    int withSerial = 0;
    for (auto it = files.begin(); it != files.end(); ++it) {
        QStringList errors;
        const std::optional<loggerkeys::LoggerFile> file = loggerkeys::parse(it.value(), Format::Tlf, &errors);
        QVERIFY2(file, qPrintable(it.key() + ": " + errors.join('\n')));
        for (const char *rig : {"IC-7300", "IC-7300MK2"}) {
            loggerkeys::ImportChoices choices{&model(rig), {}, QStringLiteral("K1ABC")};
            const QStringList serial = loggerkeys::serialKeys(file->keys, Format::Tlf, loggerkeys::chosenKeys(Format::Tlf, choices));
            if (serial.isEmpty())
                continue;
            QStringList notes;
            const std::optional<KeyerContents> set = loggerkeys::toMessageSet(file->keys, Format::Tlf, choices, &notes, &errors);
            QVERIFY2(set, qPrintable(it.key() + ": " + errors.join('\n')));
            const int memory = serial.first().mid(1).toInt();
            QVERIFY2(set->memories.value(memory).contains(QLatin1Char('*')), qPrintable(it.key()));
            QVERIFY2(set->setting(civ::SettingKind::CountUpTrigger) == memory ||
                         (set->setting(civ::SettingKind::CountUp).value_or(0) & (1 << (memory - 1))),
                     qPrintable(it.key()));
            ++withSerial;
        }
    }
    QVERIFY(withSerial >= 2);
    if (files.size() == 1)
        qInfo("TLF is not installed: only the fixture's rules file was read");
}

void TestLoggerKeys::roundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("rig");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("n1mm, eight memories") << "contest.mc" << "IC-7300"
                                          << QStringList{"F1", "F2", "F3", "F4", "F6", "F7", "F8", "SP1"};
    QTest::newRow("tlf, four memories") << "logcfg.dat" << "IC-7000" << QStringList{"F1", "F2", "F6", "F7"};
    QTest::newRow("cqrlog, four memories") << "cqrlog.cfg" << "IC-7000" << QStringList{"F11", "F2", "F6", "F7"};
    QTest::newRow("not1mm, S&P keys") << "not1mm-cwmacros.txt" << "IC-7300" << QStringList{"SP5", "SP7", "SP8", "SP10"};
}

void TestLoggerKeys::roundTrip()
{
    QFETCH(QString, file);
    QFETCH(QString, rig);
    QFETCH(QStringList, keys);
    const QByteArray contents = sample(qPrintable(file));
    const Format format = *loggerkeys::detectFormat(contents);
    QStringList notes, errors;
    loggerkeys::ImportChoices choices{civ::findRigModel(rig), keys, QStringLiteral("K1ABC")};
    const std::optional<KeyerContents> first = import(contents, format, choices, &notes, &errors);
    QVERIFY2(first, qPrintable(errors.join('\n')));
    QVERIFY(format == Format::Not1mm || first->memories.values().join(QString()).contains(QLatin1Char('*')));

    // Through a message set file and the logger's file, to the same set.
    QStringList setErrors;
    const std::optional<KeyerContents> loaded = messageset::parse(messageset::format(*first), *choices.model, &setErrors);
    QVERIFY2(loaded, qPrintable(setErrors.join('\n')));
    QStringList exportNotes;
    const QByteArray written = exported(*loaded, format, &exportNotes);
    QCOMPARE(exportNotes, QStringList());
    QVERIFY(format == Format::Not1mm || written.contains(format == Format::Cqrlog ? "%xn" : "#"));
    // Back in from F1.. as the export wrote them.
    choices.keys.clear();
    for (int n = 1; n <= keys.size(); ++n)
        choices.keys << QStringLiteral("F%1").arg(n);
    choices.myCall.clear();  // the call is in the texts now
    notes.clear();
    const std::optional<KeyerContents> again = import(written, format, choices, &notes, &errors);
    QVERIFY2(again, qPrintable(errors.join('\n')));
    QCOMPARE(notes, QStringList());
    QCOMPARE(*again, *first);
}

void TestLoggerKeys::exportNamesWhatTheLoggerWouldMisread()
{
    KeyerContents set;
    set.model = QStringLiteral("IC-756Pro2");
    set.memories = {{1, "QRV @ 14 MHZ ^AR"}, {3, "50% OFF"}, {2, "5NN *"}};
    QStringList notes;
    // The blank a left-out character would double is taken once.
    QCOMPARE(exported(set, Format::N1mm, &notes),
             QByteArray("# Tolvane message set for the IC-756Pro2\nM1,QRV 14 MHZ AR\nM2,5NN #\nM3,50% OFF\n"));
    QCOMPARE(notes, (QStringList{"F1: @ is a macro of the logger, left out",
                                 "F1: ^ is the rig's prosign sign, which the logger does not know, left out"}));
    notes.clear();
    set.memories.remove(2);
    // TLF: its prosign characters both ways; the rig's SN it has no sign
    // for; its speed signs, its exchange '!' and its prosign characters
    // written as text are no text to it.
    set.memories.insert(4, "5-9 ^BK ^SN (= <>&! ^XY");
    QCOMPARE(exported(set, Format::Tlf, &notes),
             QByteArray("# Tolvane message set for the IC-756Pro2\nF1=QRV 14 MHZ *\nF3=50 OFF\nF4=59 >\n"));
    QCOMPARE(notes, (QStringList{"F1: @ is a macro of the logger, left out", "F1: ^AR became *, the logger's prosign AR",
                                 "F3: % is a macro of the logger, left out",
                                 "F4: - lowers TLF's keying speed, left out",
                                 "F4: ^BK became >, the logger's prosign BK",
                                 "F4: ^SN is the rig's prosign SN, which TLF has no sign for, left out",
                                 "F4: ( is TLF's prosign KN, left out", "F4: = is TLF's prosign BT, left out",
                                 "F4: < is TLF's prosign SK, left out", "F4: > is TLF's prosign BK, left out",
                                 "F4: & is TLF's prosign AS, left out", "F4: ! is a macro of the logger, left out",
                                 "F4: ^XY is the rig's prosign XY, which TLF has no sign for, left out"}));
    set.memories.remove(4);
    // CQRlog: every key up to the last, so that none takes CQRlog's own
    // default text; its serial-number macro for the rig's *; its speed signs.
    notes.clear();
    set.memories.insert(4, "TU * 5-9+");
    QCOMPARE(exported(set, Format::Cqrlog, &notes),
             QByteArray("; Tolvane message set for the IC-756Pro2\n[CW]\nF1=QRV @ 14 MHZ AR\nF2=\nF3=50 OFF\n"
                        "F4=TU %xn 59\n"));
    QCOMPARE(notes, (QStringList{"F1: ^ is the rig's prosign sign, which the logger does not know, left out",
                                 "F3: % is a macro of the logger, left out", "F4: - lowers CQRlog's keying speed, left out",
                                 "F4: + raises CQRlog's keying speed, left out"}));
    // Not1MM: its lines, captions given or M1, M2, ...; the S&P page on request.
    notes.clear();
    loggerkeys::ExportChoices choices;
    choices.captions.insert(1, QStringLiteral("Run CQ"));
    QCOMPARE(exported(set, Format::Not1mm, &notes, {}, choices),
             QByteArray("R|F1|Run CQ|QRV @ 14 MHZ AR\nR|F3|M3|50% OFF\nR|F4|M4|TU # 5-9+\n"));
    choices.searchAndPounce = true;
    notes.clear();
    QVERIFY(exported(set, Format::Not1mm, &notes, {}, choices).startsWith("S|F1|Run CQ|"));
}

// Into the logger's own file only the key lines go: every other line,
// section and caption stays; a file of another kind is refused.
void TestLoggerKeys::exportIntoTheLoggersFile()
{
    KeyerContents set;
    set.model = QStringLiteral("IC-7300");
    set.memories = {{1, "CQ TEST K1ABC"}, {3, "5NN *"}};
    QStringList notes;
    const QByteArray tlf = exported(set, Format::Tlf, &notes, sample("tlf-rules-wpx"));
    const QByteArray original = sample("tlf-rules-wpx");
    QCOMPARE(tlf, QByteArray(original).replace("F1=CQ DE % TEST\n", "F1=CQ TEST K1ABC\n").replace("F3=@ ++5NN--#\n", "F3=5NN #\n"));
    const QByteArray logcfg = exported(set, Format::Tlf, &notes, sample("tlf-logcfg.dat"));
    QCOMPARE(logcfg, sample("tlf-logcfg.dat") + "F1=CQ TEST K1ABC\nF3=5NN #\n");

    // CQRlog: its [CW] keys replaced, the captions and the other sections
    // kept; a caption given replaces CapF1. CRLF stays CRLF.
    QByteArray cqrlog = sample("cqrlog.cfg");
    cqrlog.replace("\n", "\r\n");
    loggerkeys::ExportChoices choices;
    choices.captions.insert(3, QStringLiteral("Exch"));
    QByteArray expected = sample("cqrlog.cfg")
                              .replace("F1=CQ CQ DE %mc %mc PSE K\n", "F1=CQ TEST K1ABC\n")
                              .replace("F3=TU %MC\n", "F3=5NN %xn\n")
                              .replace("EnterFunction=1\n", "EnterFunction=1\nCapF3=Exch\n");
    expected.replace("\n", "\r\n");
    QCOMPARE(exported(set, Format::Cqrlog, &notes, cqrlog, choices), expected);
    // An INI file without [CW] gets the section.
    QCOMPARE(exported(set, Format::Cqrlog, &notes, "[Station]\nCall=K1ABC\n"),
             QByteArray("[Station]\nCall=K1ABC\n[CW]\nF1=CQ TEST K1ABC\nF3=5NN %xn\n"));

    // Not1MM's default file: the Run page's F1 and F3, their captions kept.
    const QByteArray not1mm = exported(set, Format::Not1mm, &notes, sample("not1mm-cwmacros.txt"));
    QCOMPARE(not1mm, sample("not1mm-cwmacros.txt")
                         .replace("R|F1|Run CQ|cq wfd {MYCALL} {MYCALL} wfd\n", "R|F1|Run CQ|CQ TEST K1ABC\n")
                         .replace("R|F3|Run Exch|{HISCALL} {MYCLASS} {MYSECT}\n", "R|F3|Run Exch|5NN #\n"));
    // N1MM: the message of the nth key line, its label kept.
    QCOMPARE(exported(set, Format::N1mm, &notes, "# mine\nCQ,CQ\nX,x\nTU,TU\n"), QByteArray("# mine\nCQ,CQ TEST K1ABC\nX,x\nTU,5NN #\n"));

    // N1MM's Search-and-Pounce keys come after its twelve Run keys.
    loggerkeys::ExportChoices sp;
    sp.searchAndPounce = true;
    const QByteArray n1mmSp = exported(set, Format::N1mm, &notes, {}, sp);
    QStringList spErrors;
    const std::optional<loggerkeys::LoggerFile> spKeys = loggerkeys::parse(n1mmSp, Format::N1mm, &spErrors);
    QVERIFY(spKeys);
    QCOMPARE(spKeys->keys.size(), 15);
    QCOMPARE(spKeys->keys.at(12).key, QStringLiteral("SP1"));
    QCOMPARE(spKeys->keys.at(12).text, QStringLiteral("CQ TEST K1ABC"));
    QCOMPARE(spKeys->keys.at(14).text, QStringLiteral("5NN #"));
    QVERIFY(std::all_of(spKeys->keys.begin(), spKeys->keys.begin() + 12, [](const LoggerKey &k) { return k.text.isEmpty(); }));

    // Files of another kind.
    QCOMPARE(exported(set, Format::Tlf, &notes, sample("cqrlog.cfg")),
             QByteArray("refused: the file there is CQRlog's, not TLF's: give -o another file"));
    QCOMPARE(exported(set, Format::N1mm, &notes, "model=IC-7300\nM1=CQ, TEST\n"),
             QByteArray("refused: the file there is a Tolvane message set, not N1MM Logger+'s: give -o another file"));
    QCOMPARE(exported(set, Format::Cqrlog, &notes, "just words\n"),
             QByteArray("refused: the file there is no logger's file known here, not CQRlog's: give -o another file"));
    QCOMPARE(exported(set, Format::Tlf, &notes, "\xFF\xFE" + QByteArray("F\0001\000=\000C\000Q\000\n\000", 12)),
             QByteArray("refused: the file there is UTF-16 text, which is not changed here; save it as UTF-8 first"));
    QCOMPARE(exported(set, Format::Qlog, &notes), QByteArray("refused: QLog's database is not written"));
}

void TestLoggerKeys::dotUnits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("number");  // null: no contest number known
    QTest::addColumn<int>("units");       // -1: cannot be counted
    // Counted by hand: dot 1, dash 3, 1 inside a sign, 3 between signs,
    // 7 between words and after the text.
    QTest::newRow("PARIS") << "PARIS" << QString() << 50;
    QTest::newRow("paris, lower case") << "paris" << QString() << 50;
    QTest::newRow("two words") << "PARIS PARIS" << QString() << 100;
    QTest::newRow("E") << "E" << QString() << 8;
    QTest::newRow("EE") << "EE" << QString() << 12;                 // 1+3+1+7
    QTest::newRow("blanks are one gap") << "E  E" << QString() << 16;  // 1+7+1+7
    QTest::newRow("prosign AR") << "^AR" << QString() << 20;        // 5+1+7+7
    QTest::newRow("5NN and the number") << "5NN *" << "001" << 100;  // 9+3+5+3+5 +7+ 19+3+19+3+17 +7
    QTest::newRow("short number") << "*" << "TAT" << 24;             // 3+3+5+3+3+7
    QTest::newRow("empty") << "" << QString() << 0;
    QTest::newRow("number not known") << "5NN *" << QString() << -1;
    QTest::newRow("no Morse sign") << "A#B" << QString() << -1;
}

void TestLoggerKeys::dotUnits()
{
    QFETCH(QString, text);
    QFETCH(QString, number);
    QFETCH(int, units);
    const std::optional<int> counted = sendingtime::dotUnits(text, number.isNull() ? std::nullopt : std::optional(number));
    QCOMPARE(counted.value_or(-1), units);
}

void TestLoggerKeys::contestNumber_data()
{
    QTest::addColumn<QString>("rig");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("sent");
    QTest::newRow("normal") << "IC-7300" << 7 << 0 << "007";
    QTest::newRow("classic 190 as ANT") << "IC-756Pro2" << 109 << 3 << "ATN";
    QTest::newRow("later 190 as ANT") << "IC-7300" << 190 << 2 << "ANT";
    QTest::newRow("later 90 as NT") << "IC-7300" << 1905 << 4 << "1NT5";
    QTest::newRow("classic 90 as NO") << "IC-746Pro" << 1905 << 2 << "1NO5";
    QTest::newRow("a rig without styles") << "IC-746" << 190 << 3 << "190";
}

void TestLoggerKeys::contestNumber()
{
    QFETCH(QString, rig);
    QFETCH(int, number);
    QFETCH(int, style);
    QFETCH(QString, sent);
    QCOMPARE(sendingtime::contestNumberText(number, style, *civ::findRigModel(rig)), sent);
}

void TestLoggerKeys::memorySeconds()
{
    KeyerContents read;
    read.memories = {{1, "paris"}, {2, "5NN *"}, {3, "A#B"}};
    read.settings = {{civ::SettingKind::KeySpeed, 0}, {civ::SettingKind::PresentNumber, 1}};
    // 0 is 6 WPM on the IC-7300's scale, 255 is 48 WPM.
    QMap<int, double> seconds = sendingtime::memorySeconds(read, model("IC-7300"));
    QCOMPARE(seconds.keys(), (QList<int>{1, 2}));
    QCOMPARE(seconds.value(1), 10.0);   // 50 units of 0.2 s
    QCOMPARE(seconds.value(2), 20.0);   // 100 units, the number as 001
    read.settings[civ::SettingKind::KeySpeed] = 255;
    QCOMPARE(sendingtime::memorySeconds(read, model("IC-7300")).value(1), 1.25);

    // Without the number, M2 cannot be counted; without a scale or a speed,
    // nothing can.
    read.settings.remove(civ::SettingKind::PresentNumber);
    QCOMPARE(sendingtime::memorySeconds(read, model("IC-7300")).keys(), QList<int>{1});
    const RigModel unscaled{"X", 0x01, 4, 50, {{civ::SettingKind::KeySpeed, {0x14, 0x0C}, civ::ValueCoding::Bcd, 0, 255, "Key Speed"}}};
    QVERIFY(sendingtime::memorySeconds(read, unscaled).isEmpty());
    read.settings.clear();
    QVERIFY(sendingtime::memorySeconds(read, model("IC-7300")).isEmpty());
}

// CQRlog's settings file: the F-keys of its [CW] section alone, in any
// case, all twenty of them, their captions, and the station's call.
void TestLoggerKeys::cqrlogSettings()
{
    const QByteArray contents = sample("cqrlog.cfg");
    QStringList errors;
    const std::optional<loggerkeys::LoggerFile> file = loggerkeys::parse(contents, Format::Cqrlog, &errors);
    QVERIFY2(file, qPrintable(errors.join('\n')));
    QCOMPARE(file->ownCall, QStringLiteral("K1ABC"));  // its [Station] section's
    QCOMPARE(file->keys.at(0).caption, QStringLiteral("F1 - CQ"));
    const QList<LoggerKey> *keys = &file->keys;
    QStringList names;
    for (const LoggerKey &k : *keys)
        names << k.key;
    QCOMPARE(names, (QStringList{"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F11", "F12"}));

    loggerkeys::ImportChoices choices{&model("IC-756Pro2"), {}, QStringLiteral("K1ABC")};
    QStringList notes;
    std::optional<KeyerContents> set = loggerkeys::toMessageSet(*keys, Format::Cqrlog, choices, &notes, &errors);
    QVERIFY2(set, qPrintable(errors.join('\n')));
    QCOMPARE(set->memories, (QMap<int, QString>{{1, "CQ CQ DE K1ABC K1ABC PSE K"}, {2, "5NN *"}, {3, "TU K1ABC"}, {4, "K1ABC"}}));
    QCOMPARE(notes, QStringList{"F2: %c is the other station's call, left out"});

    // The second page's keys by their names in the file.
    choices.keys = QStringList{"F11", "F12"};
    notes.clear();
    set = loggerkeys::toMessageSet(*keys, Format::Cqrlog, choices, &notes, &errors);
    QVERIFY2(set, qPrintable(errors.join('\n')));
    QCOMPARE(set->memories, (QMap<int, QString>{{1, "CQ TEST K1ABC"}, {2, "5NN *"}}));
    QCOMPARE(notes.size(), 2);
    QVERIFY2(notes.at(1).startsWith(QLatin1String("F12: %xns sends the serial number")), qPrintable(notes.join('\n')));

    QVERIFY(!loggerkeys::parse("[cw]\nF1=CQ\nf1=QRZ\n", Format::Cqrlog, &errors));
    QCOMPARE(errors, QStringList{"line 3: F1 is given twice"});
}

namespace {
// A database made by running statements through Qt's SQLite driver; the
// connection stays open while keepOpen is given (a running QLog).
bool makeDatabase(const QString &path, const QStringList &statements, std::optional<QSqlDatabase> *keepOpen = nullptr)
{
    const QString name = QStringLiteral("fixture-") + QFileInfo(path).fileName();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString &statement : statements)
            ok = ok && q.exec(statement);
        if (keepOpen) {
            *keepOpen = db;
            return ok;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// QLog's table as its CWShortcutProfilesManager reads and writes it, with
// the column "selected" of its later schema when asked for.
QString qlogTable(bool withSelected)
{
    QString columns = QStringLiteral("profile_name TEXT PRIMARY KEY");
    for (int n = 1; n <= 7; ++n)
        columns += QStringLiteral(", f%1_short TEXT, f%1_macro TEXT").arg(n);
    if (withSelected)
        columns += QStringLiteral(", selected INTEGER");
    return QStringLiteral("CREATE TABLE cwshortcut_profiles (%1)").arg(columns);
}

const QStringList TwoProfiles{
    "INSERT INTO cwshortcut_profiles (profile_name, f1_short, f1_macro, f2_short, f2_macro) "
    "VALUES ('Contest', 'CQ', 'CQ TEST <MYCALL>', 'EXCH', '<DXCALL> 5NN <EXCHNR>')",
    "INSERT INTO cwshortcut_profiles (profile_name, f1_short, f1_macro) VALUES ('Rag chew', 'CQ', 'CQ CQ DE <MYCALL> K')"};
}  // namespace

// QLog's database, read through SQLite read-only and immutable: the profile
// asked for, the one QLog marks as in use, the faults of a file that is not
// QLog's; nothing beside the file is ever created and the file stays the same.
void TestLoggerKeys::qlogDatabase()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        QSKIP("Qt's SQLite driver, which makes the fixtures, is not installed (libqt6sql6-sqlite)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("qlog.db"));
    QVERIFY(makeDatabase(path, QStringList{qlogTable(false)} + TwoProfiles));
    const auto digest = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
    };
    const QByteArray before = digest();
    QVERIFY(!before.isEmpty());

    QString error;
    const std::optional<QByteArray> header = loggerkeys::readFile(path, &error);
    QVERIFY(header);
    QCOMPARE(loggerkeys::detectFormat(*header), std::optional<Format>(Format::Qlog));

    QStringList errors;
    QVERIFY(!loggerkeys::readKeys(path, *header, Format::Qlog, &errors));
    QCOMPARE(errors, QStringList{"QLog's database holds 2 CW shortcut profiles (Contest, Rag chew) and marks none as in "
                                 "use: name one with --profile"});
    errors.clear();
    QVERIFY(!loggerkeys::readQlog(path, QStringLiteral("DX"), &errors));
    QCOMPARE(errors, QStringList{"QLog's database has no CW shortcut profile \"DX\" (it has Contest, Rag chew)"});
    errors.clear();
    const std::optional<loggerkeys::LoggerFile> file = loggerkeys::readQlog(path, QStringLiteral("Contest"), &errors);
    QVERIFY2(file, qPrintable(errors.join('\n')));
    QCOMPARE(file->keys.size(), 7);
    QCOMPARE(file->keys.at(1).key, QStringLiteral("F2"));
    QCOMPARE(file->keys.at(1).text, QStringLiteral("<DXCALL> 5NN <EXCHNR>"));
    QCOMPARE(file->keys.at(6).text, QString());  // a NULL column is an empty key

    // Seven keys on an eight-memory rig: M8 is not filled, and no error.
    loggerkeys::ImportChoices choices{&model("IC-7300"), {}, QStringLiteral("K1ABC")};
    QStringList notes;
    const std::optional<KeyerContents> set = loggerkeys::toMessageSet(file->keys, Format::Qlog, choices, &notes, &errors);
    QVERIFY2(set, qPrintable(errors.join('\n')));
    QCOMPARE(set->memories, (QMap<int, QString>{{1, "CQ TEST K1ABC"}, {2, "5NN *"}}));
    QCOMPARE(digest(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"qlog.db"});

    // The profile QLog marks as in use is the default.
    const QString marked = dir.filePath(QStringLiteral("marked.db"));
    QVERIFY(makeDatabase(marked, QStringList{qlogTable(true)} + TwoProfiles +
                                     QStringList{"UPDATE cwshortcut_profiles SET selected = 1 WHERE profile_name = 'Rag chew'"}));
    const std::optional<loggerkeys::QlogProfiles> profiles = loggerkeys::qlogProfiles(marked, &errors);
    QVERIFY(profiles);
    QCOMPARE(profiles->names, (QStringList{"Contest", "Rag chew"}));
    QCOMPARE(profiles->selected, QStringLiteral("Rag chew"));
    const std::optional<loggerkeys::LoggerFile> used = loggerkeys::readQlog(marked, QString(), &errors);
    QVERIFY2(used, qPrintable(errors.join('\n')));
    QCOMPARE(used->keys.at(0).text, QStringLiteral("CQ CQ DE <MYCALL> K"));
}

// What a QLog database must not do to the reader: a view without end,
// endless rows, a signal, and changes a running QLog holds in its -wal file.
void TestLoggerKeys::qlogDatabaseFaults()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        QSKIP("Qt's SQLite driver, which makes the fixtures, is not installed (libqt6sql6-sqlite)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList errors;

    // A view that computes rows without end is no table.
    const QString endless = dir.filePath(QStringLiteral("endless.db"));
    QString columns = QStringLiteral("'p' || n AS profile_name");
    for (int n = 1; n <= 7; ++n)
        columns += QStringLiteral(", 'CQ' AS f%1_macro").arg(n);
    QVERIFY(makeDatabase(endless, {QStringLiteral("CREATE VIEW cwshortcut_profiles AS WITH RECURSIVE r(n) AS (SELECT 1 "
                                                  "UNION ALL SELECT n + 1 FROM r) SELECT %1 FROM r").arg(columns)}));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!loggerkeys::readQlog(endless, QString(), &errors));
    QCOMPARE(errors, QStringList{"cwshortcut_profiles in this database is a view, not QLog's table"});
    QVERIFY(clock.elapsed() < 15000);

    // More rows than QLog would ever have, and a read a signal stops.
    const QString many = dir.filePath(QStringLiteral("many.db"));
    QVERIFY(makeDatabase(many, {qlogTable(false),
                                "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 5000) "
                                "INSERT INTO cwshortcut_profiles (profile_name, f1_macro) SELECT 'p' || n, 'CQ' FROM r"}));
    errors.clear();
    QVERIFY(!loggerkeys::readQlog(many, QString(), &errors));
    QCOMPARE(errors, QStringList{"QLog's database holds more than 200 CW shortcut profiles, more than QLog's own would; "
                                 "it is not read"});
    loggerkeys::QlogLimits limits;
    limits.interrupted = [] { return true; };
    errors.clear();
    QVERIFY(!loggerkeys::readQlog(many, QString(), &errors, limits));
    QCOMPARE(errors, QStringList{"the read of QLog's database was interrupted"});
    limits.interrupted = nullptr;
    limits.milliseconds = 0;
    limits.maxProfiles = 100000;
    errors.clear();
    QVERIFY(!loggerkeys::readQlog(many, QString(), &errors, limits));
    QVERIFY2(errors.value(0).startsWith(QLatin1String("the read of QLog's database took longer than")),
             qPrintable(errors.join('\n')));

    // A WAL database with changes in its -wal file (QLog running) is
    // refused; once QLog closed it, it reads, and nothing is created.
    const QString wal = dir.filePath(QStringLiteral("wal.db"));
    std::optional<QSqlDatabase> running;
    QVERIFY(makeDatabase(wal, QStringList{"PRAGMA journal_mode=WAL", "PRAGMA wal_autocheckpoint=0", qlogTable(false)} + TwoProfiles,
                         &running));
    QVERIFY(QFileInfo(wal + QStringLiteral("-wal")).size() > 0);
    errors.clear();
    QVERIFY(!loggerkeys::readQlog(wal, QStringLiteral("Contest"), &errors));
    QCOMPARE(errors, QStringList{"QLog's database is in WAL mode and its -wal file holds changes not yet in the database "
                                 "(QLog is running, or did not close it): close QLog and try again"});
    running->close();
    running.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("fixture-wal.db"));
    QVERIFY(!QFile::exists(wal + QStringLiteral("-wal")));
    errors.clear();
    QVERIFY2(loggerkeys::readQlog(wal, QStringLiteral("Contest"), &errors), qPrintable(errors.join('\n')));
    QVERIFY(!QFile::exists(wal + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(wal + QStringLiteral("-shm")));

    // Not QLog's: a text file, an SQLite file without the table, no file.
    const QString text = dir.filePath(QStringLiteral("notes.db"));
    QFile t(text);
    QVERIFY(t.open(QIODevice::WriteOnly) && t.write("F1=CQ\n") > 0);
    t.close();
    errors.clear();
    QVERIFY(!loggerkeys::readQlog(text, QString(), &errors));
    QCOMPARE(errors, QStringList{"not an SQLite database, as QLog's is"});
    const QString other = dir.filePath(QStringLiteral("other.db"));
    QVERIFY(makeDatabase(other, {"CREATE TABLE contacts (callsign TEXT)"}));
    errors.clear();
    QVERIFY(!loggerkeys::readQlog(other, QString(), &errors));
    QCOMPARE(errors, QStringList{"no QLog CW shortcut profiles here (no table cwshortcut_profiles)"});
    errors.clear();
    QVERIFY(!loggerkeys::readQlog(dir.filePath(QStringLiteral("none.db")), QString(), &errors));
    QCOMPARE(errors, QStringList{"not an SQLite database, as QLog's is"});
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none.db"))));
}

QTEST_GUILESS_MAIN(TestLoggerKeys)
#include "tst_loggerkeys.moc"
