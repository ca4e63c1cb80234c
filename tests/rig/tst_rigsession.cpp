// The session against a fake link: the read plan step by step, the dispatch
// of every kind of reply, and the stores, without a port or a window.
#include "fakelink.h"
#include "keyertext.h"
#include "messageset.h"
#include "rigsession.h"
#include "storetexts.h"

#include <QSignalSpy>
#include <QtTest>

using civ::SettingKind;
using civ::ValueCoding;
using store::WriteResult;
using namespace storetexts;

namespace {
QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray Frame(const char *to, const char *body)
{
    return Hex("FE FE") + Hex(to) + Hex("E0") + Hex(body) + Hex("FD");
}

QStringList Texts(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &call : spy)
        texts << call.at(0).toString();
    return texts;
}

// What the window shows for each write that ended (from writeEnded): its
// failure text in its own words (what the rig kept, why the store
// stopped), empty for one that went well.
QStringList FailureTexts(const QSignalSpy &ended)
{
    QStringList texts;
    for (const QList<QVariant> &call : ended)
        texts << store::failureText(call.at(0).value<store::Item>(), call.at(1).value<WriteResult>(),
                                    call.at(2).value<store::StopReason>(), call.at(3).toString());
    return texts;
}

// Each write that ended as "item result": "M1 Ok", "key speed Ng".
QStringList Results(const QSignalSpy &ended)
{
    QStringList texts;
    for (const QList<QVariant> &call : ended)
        texts << store::itemName(call.at(0).value<store::Item>()) + QLatin1Char(' ') +
                     QString::fromLatin1(QMetaEnum::fromType<WriteResult>().valueToKey(int(call.at(1).value<WriteResult>())));
    return texts;
}

// settingRead's reports as message-set lines: "speed=28".
QStringList SettingLines(const QSignalSpy &read)
{
    QStringList lines;
    for (const QList<QVariant> &call : read)
        lines << QStringLiteral("%1=%2")
                     .arg(QLatin1String(civ::settingKindInfo(call.at(0).value<SettingKind>()).key))
                     .arg(call.at(1).toInt());
    return lines;
}

// The lines of contents as a message set holds them.
QStringList Lines(const KeyerContents &contents)
{
    return QString::fromUtf8(messageset::format(contents)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Two rigs of this test's own, so that the session's handling of their
// shapes does not follow edits of the table. The later kind: eight
// memories, two item bytes after 1A 05, the trigger counted from 01 = M1.
const RigModel &LaterRig()
{
    static const RigModel model{"IC-Later", 0x7A, 8, 70,
                                {{SettingKind::KeySpeed, {0x14, 0x0C}, ValueCoding::Bcd, 0, 255, "Key Speed"},
                                 {SettingKind::NumberStyle, {0x1A, 0x05, 0x01, 0x55}, ValueCoding::Byte, 0, 4, "Style"},
                                 {SettingKind::CountUpTrigger, {0x1A, 0x05, 0x01, 0x56}, ValueCoding::MemoryFrom1, 1, 8, "Trig"},
                                 {SettingKind::PresentNumber, {0x1A, 0x05, 0x01, 0x57}, ValueCoding::Bcd, 1, 9999, "Nr"}}};
    return model;
}

// Memories and nothing else.
const RigModel &BareRig()
{
    static const RigModel model{"IC-Bare", 0x7B, 4, 70, {}};
    return model;
}

const RigModel &Model(const QString &name)
{
    if (name == QLatin1String(LaterRig().name))
        return LaterRig();
    if (name == QLatin1String(BareRig().name))
        return BareRig();
    const RigModel *model = civ::findRigModel(name);
    if (!model)
        qFatal("no model %s", qPrintable(name));
    return *model;
}

// Every memory empty and every setting at its lowest value.
KeyerContents Blank(const RigModel &model)
{
    KeyerContents values;
    for (int n = 1; n <= model.memoryCount; ++n)
        values.memories.insert(n, QString());
    for (const civ::KeyerSetting &row : model.settings)
        values.settings.insert(row.kind, row.minimum);
    return values;
}

// How the dispatch table names a request of the plan: "id", "M2", "style".
QString Key(const RigSession::ReadRequest &request)
{
    switch (request.what) {
    case RigSession::ReadRequest::What::Id:
        return QStringLiteral("id");
    case RigSession::ReadRequest::What::Memory:
        return QStringLiteral("M%1").arg(request.memory);
    case RigSession::ReadRequest::What::Setting:
        break;
    }
    return QString::fromLatin1(civ::settingKindInfo(request.setting->kind).key);
}
}  // namespace

class TestRigSession : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fullRead_data();
    void fullRead();
    void noAnswerGivesUp_data();
    void noAnswerGivesUp();
    void twoDevicesAnswer();
    void onlyTheAwaitedMemoryMovesOn();
    void memoryLongerThanTheModelHolds_data();
    void memoryLongerThanTheModelHolds();
    void freshReadDuringRead();
    void newModelDuringRead();
    void dispatch_data();
    void dispatch();
    void replyWhileIdleOnlyStores();
    void invalidAddressStopsWithOneReport();
    void linkLostDuringRead();
    void lineGoneInsideAStepsSend_data();
    void lineGoneInsideAStepsSend();

    void storeMemoryTrimmedUpperPadded();
    void storeAll_data();
    void storeAll();
    void ngThenOk();
    void storeAllNgForM2Only();
    void storeAllWritesOnlyWhatIsGiven();
    void silentRigBoundedWait();
    void storeDuringStoreIsRefused();
    void storeKeepsItsAddress();
    void storesOnlyAfterReady();
    void unsendableTexts();
    void writeNotTaken();
    void storeAsReadSendsTheRigsOwn();
    void answerCountsOnlyForItsWrite_data();
    void answerCountsOnlyForItsWrite();
    void storeEndsWithItsPortOrRig_data();
    void storeEndsWithItsPortOrRig();
    void cancelledStore();
    void oddContentsRepeatedAreTheRigs_data();
    void oddContentsRepeatedAreTheRigs();
    void readBack_data();
    void readBack();
    void strayOkIsCheckedByTheRig_data();
    void strayOkIsCheckedByTheRig();

private:
    // A session on the fake link with the fake rig answering as the model,
    // at the address of its ID; the tick stopped.
    void Start(const RigModel &model);
    // Steps until the read ends in "Ready" (replies arrive from the loop).
    void ReadToReady();
    FakeLink *link_ = nullptr;
    FakeRig rig_;
    RigSession *session_ = nullptr;
};

void TestRigSession::init()
{
    link_ = new FakeLink;
    rig_ = FakeRig{};
    link_->answer = [this](const QByteArray &frame) { return rig_(frame); };
    session_ = new RigSession(link_);
    session_->ticker().stop();
}

void TestRigSession::cleanup()
{
    delete session_;
    delete link_;
}

void TestRigSession::Start(const RigModel &model)
{
    rig_.model = &model;
    rig_.address = rig_.id = model.id;
    session_->setModel(model);
    session_->setAddress(model.id);
    session_->linkOpened();
}

void TestRigSession::ReadToReady()
{
    QSignalSpy ready(session_, &RigSession::ready);
    session_->step();
    QTRY_COMPARE(ready.count(), 1);
}

void TestRigSession::fullRead_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("serialReply");
    QTest::addColumn<QByteArrayList>("settings");  // requests after the memories
    QTest::addColumn<QStringList>("values");       // as message-set lines
    QTest::newRow("IC-746") << "IC-746" << QByteArray() << QByteArrayList{Frame("56", "14 0C")}
                            << QStringList{"speed=28"};
    // The trigger's 02 counts from 00 = M1; the serial number comes as one BCD byte.
    QTest::newRow("IC-756Pro2") << "IC-756Pro2" << Hex("12")
                                << QByteArrayList{Frame("64", "14 0C"), Frame("64", "1A 05 47"), Frame("64", "1A 05 48"),
                                                  Frame("64", "1A 05 49")}
                                << QStringList{"speed=28", "style=3", "trigger=3", "serial=12"};
    // Two item bytes; the trigger's 02 counts from 01 = M1.
    QTest::newRow("later kind") << "IC-Later" << Hex("12 34")
                                << QByteArrayList{Frame("7A", "14 0C"), Frame("7A", "1A 05 01 55"),
                                                  Frame("7A", "1A 05 01 56"), Frame("7A", "1A 05 01 57")}
                                << QStringList{"speed=28", "style=3", "trigger=2", "serial=1234"};
    QTest::newRow("memories only") << "IC-Bare" << QByteArray() << QByteArrayList{} << QStringList{};
}

void TestRigSession::fullRead()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, serialReply);
    QFETCH(QByteArrayList, settings);
    QFETCH(QStringList, values);
    const RigModel &rig = Model(model);
    // From the moment the port opens, where the read stands is said.
    QSignalSpy progress(session_, &RigSession::progress);
    Start(rig);
    rig_.values[SettingKind::PresentNumber] = serialReply;
    QSignalSpy memories(session_, &RigSession::memoryRead);
    QSignalSpy settingsRead(session_, &RigSession::settingRead);
    QSignalSpy started(session_, &RigSession::readStarted);
    ReadToReady();

    const QByteArray to = QByteArray::number(rig.id, 16).toUpper();
    QByteArrayList expected{Frame("00", "19 00")};
    QStringList statuses{"Connecting..."};
    QStringList contents{"# Tolvane message set", "model=" + model};
    for (int n = 1; n <= rig.memoryCount; ++n) {
        expected << Frame(to, "1A 02 " + QByteArray::number(n).rightJustified(2, '0'));
        statuses << QStringLiteral("Reading M%1 ...").arg(n);
        contents << QStringLiteral("M%1=").arg(n) + QString::fromLatin1(rig_.memories.value(n - 1));
    }
    expected << settings;
    QCOMPARE(link_->sent, expected);

    const QStringList settingStatuses{"Reading Key Speed...", "Reading Short number style...",
                                      "Reading Short number style...", "Reading current serial number..."};
    statuses << settingStatuses.mid(0, settings.size()) << "Ready";
    QCOMPARE(Texts(progress), statuses);
    QCOMPARE(started.count(), 1);
    QCOMPARE(memories.count(), rig.memoryCount);
    QCOMPARE(memories.at(0), (QList<QVariant>{1, QStringLiteral("CQ TEST DE K1ABC")}));
    QCOMPARE(memories.at(2), (QList<QVariant>{3, QString()}));
    QCOMPARE(SettingLines(settingsRead), values);
    QCOMPARE(Lines(session_->readContents()), contents + values);
    QVERIFY(session_->storesAllowed());
    QVERIFY(session_->dataRead());
    QCOMPARE(session_->pendingRequest(), nullptr);
}

// No rig, only another model, or a rig that stops answering after the ID:
// the ID query gives up at its 4th unanswered step, others at their 5th.
// Each unanswered step asks again with the same frame.
void TestRigSession::noAnswerGivesUp_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<int>("steps");
    QTest::newRow("no rig") << "none" << 4;
    // The other model answers every query, but only the awaited reply
    // counts: its IDs neither move the read on nor use up a retry (they
    // used to run a step each, which gave up after 3).
    QTest::newRow("another model only") << "other" << 4;
    QTest::newRow("silent after the ID") << "silent" << 5;
}

void TestRigSession::noAnswerGivesUp()
{
    QFETCH(QString, case_);
    QFETCH(int, steps);
    Start(Model("IC-756Pro"));
    if (case_ == QLatin1String("none"))
        link_->answer = nullptr;
    else if (case_ == QLatin1String("other"))
        rig_.id = 0x56;
    else
        rig_.silent = {Hex("1A 02")};
    QSignalSpy notResponding(session_, &RigSession::notResponding);
    QSignalSpy progress(session_, &RigSession::progress);
    session_->step();  // the ID query
    if (case_ == QLatin1String("silent"))
        QTRY_VERIFY(session_->pendingRequest() && session_->pendingRequest()->memory == 1);
    const QByteArray request = link_->sent.last();
    for (int step = 1; step < steps; ++step) {
        QTest::qWait(5);  // any answer would be in
        const qsizetype sent = link_->sent.size();
        session_->step();
        QCOMPARE(notResponding.count(), 0);
        // The first tick after the request leaves it time for its answer;
        // each later one asks again.
        QCOMPARE(link_->sent.size(), sent + (step == 1 ? 0 : 1));
        QCOMPARE(link_->sent.last(), request);
    }
    QTest::qWait(5);
    const qsizetype sent = link_->sent.size();
    session_->step();
    QCOMPARE(notResponding.count(), 1);
    QCOMPARE(link_->sent.size(), sent);
    QCOMPARE(Texts(progress).last(), QStringLiteral("Rig not responding"));
    QCOMPARE(session_->readState(), RigSession::ReadState::Idle);
    QVERIFY(!session_->dataRead());
    QVERIFY(!session_->storesAllowed());
    session_->step();
    QCOMPARE(notResponding.count(), 1);
    QCOMPARE(link_->sent.size(), sent);
}

void TestRigSession::twoDevicesAnswer()
{
    Start(Model("IC-756Pro2"));
    link_->answer = nullptr;
    session_->step();
    link_->deliver(Hex("FE FE E0 56 19 00 56 FD FE FE E0 64 19 00 64 FD"));
    QCOMPARE(session_->idList(), QStringLiteral("56 64 "));
    QVERIFY(session_->pendingRequest());
    QCOMPARE(Key(*session_->pendingRequest()), QStringLiteral("M1"));
    QCOMPARE(link_->sent.last(), Frame("64", "1A 02 01"));
}

// A reply for another memory than the awaited one is neither taken nor
// counted: it does not move the read on and uses up no retry. (It used to
// fill the field of the number it carried and move the read on.)
void TestRigSession::onlyTheAwaitedMemoryMovesOn()
{
    Start(Model("IC-756Pro"));
    link_->answer = nullptr;
    QSignalSpy memories(session_, &RigSession::memoryRead);
    session_->step();
    link_->deliver(Hex("FE FE E0 5C 19 00 5C FD"));
    QCOMPARE(link_->sent.last(), Frame("5C", "1A 02 01"));
    const int retries = session_->retriesLeft();
    const qsizetype sent = link_->sent.size();
    link_->deliver(Hex("FE FE E0 5C 1A 02 03") + "QRZ" + Hex("FD"));
    link_->deliver(Hex("FE FE E0 5C 1A 02 00 FD"));
    link_->deliver(Hex("FE FE E0 5C 1A 02 07") + "X" + Hex("FD"));
    QCOMPARE(memories.count(), 0);
    QCOMPARE(session_->retriesLeft(), retries);
    QCOMPARE(link_->sent.size(), sent);
    QVERIFY(session_->readContents().memories.isEmpty());

    link_->deliver(Hex("FE FE E0 5C 1A 02 01") + "CQ" + Hex("FD"));
    QCOMPARE(memories.at(0), (QList<QVariant>{1, QStringLiteral("CQ")}));
    QCOMPARE(link_->sent.last(), Frame("5C", "1A 02 02"));
    // A late second answer to M1 changes nothing either.
    link_->deliver(Hex("FE FE E0 5C 1A 02 01") + "TEST" + Hex("FD"));
    QCOMPARE(memories.count(), 1);
    QCOMPARE(session_->readContents().memories, (QMap<int, QString>{{1, QStringLiteral("CQ")}}));
    QCOMPARE(link_->sent.last(), Frame("5C", "1A 02 02"));
}

void TestRigSession::memoryLongerThanTheModelHolds_data()
{
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<QString>("read");
    QTest::newRow("cut to the length") << QByteArray(60, 'K') << QString(50, QLatin1Char('K'));
    // The blanks before the cut are the end of what the rig holds.
    QTest::newRow("blanks before the cut")
        << QByteArray(48, 'K') + QByteArray("   TEST") << QString(48, QLatin1Char('K'));
}

void TestRigSession::memoryLongerThanTheModelHolds()
{
    QFETCH(QByteArray, held);
    QFETCH(QString, read);
    Start(Model("IC-746"));
    rig_.memories[0] = held;
    QSignalSpy memories(session_, &RigSession::memoryRead);
    ReadToReady();
    QCOMPARE(memories.at(0).at(1).toString(), read);
    QCOMPARE(session_->readContents().memories.value(1), read);
}

void TestRigSession::freshReadDuringRead()
{
    Start(Model("IC-756Pro"));
    link_->answer = nullptr;
    session_->step();
    link_->deliver(Hex("FE FE E0 5C 19 00 5C FD"));
    QVERIFY(session_->pendingRequest() && session_->pendingRequest()->memory == 1);
    session_->setAddress(0x5D);
    session_->requestRead();
    // The answer to M1 comes from 5C, no longer the rig's address: nothing.
    link_->deliver(Hex("FE FE E0 5C 1A 02 01 41 FD"));
    QCOMPARE(session_->readState(), RigSession::ReadState::Connect);
    QVERIFY(session_->readContents().memories.isEmpty());
    session_->step();
    QCOMPARE(link_->sent.last(), Frame("00", "19 00"));
    QCOMPARE(session_->idList(), QString());
}

// A model chosen mid-read: the read starts over with the new model's plan,
// and the answer to the old plan's request is not taken.
void TestRigSession::newModelDuringRead()
{
    Start(Model("IC-756Pro"));
    rig_.silent = {Hex("14 0C")};
    session_->step();
    QTRY_VERIFY(session_->pendingRequest() && Key(*session_->pendingRequest()) == QLatin1String("speed"));
    session_->setModel(Model("IC-756Pro2"));
    QCOMPARE(session_->readState(), RigSession::ReadState::Connect);
    QCOMPARE(session_->pendingRequest(), nullptr);
    QCOMPARE(session_->readPlan().back().body, Hex("1A 05 49"));
    // The rig at 5C answers the old request late; from now on it is an IC-756Pro2.
    link_->deliver(Hex("FE FE E0 5C 14 0C 00 30 FD"));
    QVERIFY(!session_->readContents().setting(SettingKind::KeySpeed));
    rig_.model = &Model("IC-756Pro2");
    rig_.id = 0x64;
    rig_.silent.clear();
    ReadToReady();
    QCOMPARE(link_->sent.last(), Frame("5C", "1A 05 49"));
    QCOMPARE(session_->readContents().model, QStringLiteral("IC-756Pro2"));
    QCOMPARE(session_->readContents().setting(SettingKind::PresentNumber), std::optional<int>(12));
}

// Each reply as the dispatch takes it, with the read of an IC-756Pro2 at 64
// waiting for one request of its plan. Only the awaited answer is taken and
// moves the read on; anything else uses up no retry and sends nothing.
void TestRigSession::dispatch_data()
{
    QTest::addColumn<QString>("awaited");  // "id", "M2", or a setting's key
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("ids");      // the IDs the bytes add to the ID list
    QTest::addColumn<bool>("answers");     // the read moved on
    QTest::addColumn<QString>("found");    // the read's new value, as a message-set line

    auto row = [](const char *name, const char *awaited, const QByteArray &b) -> QTestData & {
        return QTest::newRow(name) << QString::fromLatin1(awaited) << b;
    };
    const QString none;
    row("id reply", "id", Hex("FE FE E0 64 19 00 64 FD")) << "64 " << true << none;
    row("id from another device", "id", Hex("FE FE E0 56 19 00 56 FD")) << "56 " << false << none;
    row("same id twice", "id", Hex("FE FE E0 64 19 00 64 FD FE FE E0 64 19 00 64 FD")) << "64 " << true << none;
    row("id no body", "id", Hex("FE FE E0 64 19 FD")) << "00 " << false << none;
    row("id to another controller", "id", Hex("FE FE E1 64 19 00 64 FD")) << none << false << none;

    row("memory", "M2", Hex("FE FE E0 64 1A 02 02") + "CQ TEST  " + Hex("FD")) << none << true << "M2=CQ TEST";
    row("memory blanks both ends", "M2", Hex("FE FE E0 64 1A 02 02") + QByteArray("  TU   ", 7) + Hex("FD"))
        << none << true << "M2=TU";
    // A rig pads with blanks or 00: every byte 00-20 at the ends is padding.
    row("memory padded with 00", "M2", Hex("FE FE E0 64 1A 02 02") + QByteArray("CQ TEST\0\0\0\0", 11) + Hex("FD"))
        << none << true << "M2=CQ TEST";
    row("memory with control bytes at its ends", "M2",
        Hex("FE FE E0 64 1A 02 02") + QByteArray("\x01 TU \x1F", 6) + Hex("FD")) << none << true << "M2=TU";
    // A control byte inside the text is no padding: damage, asked again.
    row("memory with 00 inside", "M2", Hex("FE FE E0 64 1A 02 02") + QByteArray("CQ\0TEST\0\0", 9) + Hex("FD"))
        << none << false << none;
    row("memory without text", "M2", Hex("FE FE E0 64 1A 02 02 FD")) << none << true << "M2=";
    row("another memory", "M2", Hex("FE FE E0 64 1A 02 03 41 FD")) << none << false << none;
    row("memory from another rig", "M2", Hex("FE FE E0 5C 1A 02 02 41 FD")) << none << false << none;
    row("own echo", "M2", Hex("FE FE 64 E0 1A 02 02 FD")) << none << false << none;
    row("request of another controller", "M2", Hex("FE FE 64 E1 1A 02 02 FD")) << none << false << none;
    row("ok without a store", "M2", Hex("FE FE E0 64 FB FD")) << none << false << none;
    // Other than printable ASCII is damage on the line: the memory is asked for again.
    row("damaged memory", "M2", Hex("FE FE E0 64 1A 02 02 43 80 51 FD")) << none << false << none;
    // A preamble starts a new frame: the one cut short is dropped.
    row("frame cut short", "M2", Hex("FE FE E0 64 1A 02 03 41 FE FE E0 64 1A 02 02 54 55 FD"))
        << none << true << "M2=TU";
    row("answer cut short", "M2", Hex("FE FE E0 64 1A 02 02 41 FE FE E0 64 FB FD")) << none << false << none;

    row("key speed", "speed", Hex("FE FE E0 64 14 0C 02 55 FD")) << none << true << "speed=255";
    row("key speed one byte", "speed", Hex("FE FE E0 64 14 0C 07 FD")) << none << true << "speed=7";
    // A reply without a value answers nothing (the old dispatch took it as 0).
    row("key speed without a value", "speed", Hex("FE FE E0 64 14 0C FD")) << none << false << none;
    row("level without sub-command", "speed", Hex("FE FE E0 64 14 FD")) << none << false << none;
    row("command 03", "speed", Hex("FE FE E0 64 03 00 00 10 14 00 FD")) << none << false << none;
    row("transceive broadcast", "speed", Hex("FE FE 00 64 14 0C 01 00 FD")) << none << false << none;
    // A run of FE is one preamble; a single FE is noise.
    row("three FE", "speed", Hex("FE FE FE E0 64 14 0C 00 05 FD")) << none << true << "speed=5";
    row("five FE", "speed", Hex("FE FE FE FE FE E0 64 14 0C 00 05 FD")) << none << true << "speed=5";
    row("one FE", "speed", Hex("FE E0 64 14 0C 00 05 FD")) << none << false << none;

    // Only the awaited row's item is decoded: another model's item, or
    // another setting of this one, is not (any model's item codes used to
    // be taken, whatever the model).
    row("style", "style", Hex("FE FE E0 64 1A 05 47 03 FD")) << none << true << "style=3";
    row("IC-746Pro's style item", "style", Hex("FE FE E0 64 1A 05 51 03 FD")) << none << false << none;
    row("the trigger's item", "style", Hex("FE FE E0 64 1A 05 48 02 FD")) << none << false << none;
    row("other item", "style", Hex("FE FE E0 64 1A 05 4C 01 FD")) << none << false << none;
    row("style without a value", "style", Hex("FE FE E0 64 1A 05 47 FD")) << none << false << none;
    row("trigger", "trigger", Hex("FE FE E0 64 1A 05 48 02 FD")) << none << true << "trigger=3";
    row("serial two bytes", "serial", Hex("FE FE E0 64 1A 05 49 12 34 FD")) << none << true << "serial=1234";
    row("serial one byte", "serial", Hex("FE FE E0 64 1A 05 49 07 FD")) << none << true << "serial=7";
    row("IC-746Pro's serial item", "serial", Hex("FE FE E0 64 1A 05 53 07 FD")) << none << false << none;
}

void TestRigSession::dispatch()
{
    QFETCH(QString, awaited);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, answers);
    QFETCH(QString, found);
    Start(Model("IC-756Pro2"));
    const std::vector<RigSession::ReadRequest> &plan = session_->readPlan();
    const auto request = std::find_if(plan.begin(), plan.end(), [&](const auto &r) { return Key(r) == awaited; });
    QVERIFY(request != plan.end());
    rig_.silent = {request->body};
    session_->step();
    QTRY_COMPARE(session_->pendingRequest(), &*request);
    link_->answer = nullptr;
    const qsizetype sent = link_->sent.size();
    const int retries = session_->retriesLeft();
    const QString ids = session_->idList();
    const QStringList before = Lines(session_->readContents());

    link_->deliver(bytes);
    QTEST(session_->idList().mid(ids.size()), "ids");
    QStringList added;
    for (const QString &line : Lines(session_->readContents()))
        if (!before.contains(line))
            added << line;
    QCOMPARE(added, found.isNull() ? QStringList() : QStringList{found});
    if (answers) {
        // The next request goes out; after the last one the read is complete.
        const bool last = &*request == &plan.back();
        QVERIFY(session_->pendingRequest() != &*request);
        QCOMPARE(link_->sent.size(), sent + (last ? 0 : 1));
        QCOMPARE(session_->storesAllowed(), last);
    } else {
        QCOMPARE(session_->pendingRequest(), &*request);
        QCOMPARE(session_->retriesLeft(), retries);
        QCOMPARE(link_->sent.size(), sent);
    }
}

void TestRigSession::replyWhileIdleOnlyStores()
{
    Start(Model("IC-756Pro"));
    ReadToReady();
    QSignalSpy settings(session_, &RigSession::settingRead);
    QSignalSpy progress(session_, &RigSession::progress);
    const KeyerContents read = session_->readContents();
    const qsizetype sent = link_->sent.size();
    link_->deliver(Hex("FE FE E0 5C 14 0C 00 30 FD"));
    QCOMPARE(settings.count(), 0);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(link_->sent.size(), sent);
    QCOMPARE(session_->readState(), RigSession::ReadState::Idle);
    QVERIFY(session_->readContents() == read);
}

void TestRigSession::invalidAddressStopsWithOneReport()
{
    Start(Model("IC-756Pro"));
    ReadToReady();
    const qsizetype sent = link_->sent.size();
    QSignalSpy invalid(session_, &RigSession::invalidAddress);
    for (int time = 0; time < 2; ++time) {
        session_->setAddress(std::nullopt);
        session_->requestRead();
        for (int step = 0; step < 3; ++step)
            session_->step();
    }
    QCOMPARE(invalid.count(), 2);
    QCOMPARE(invalid.at(0), (QList<QVariant>{true}));
    QCOMPARE(invalid.at(1), (QList<QVariant>{false}));
    QCOMPARE(link_->sent.size(), sent);
    QVERIFY(!session_->storesAllowed());
    session_->setAddress(0x5C);
    session_->requestRead();
    ReadToReady();
    session_->setAddress(std::nullopt);
    session_->requestRead();
    session_->step();
    QCOMPARE(invalid.last().at(0).toBool(), true);  // a valid address came between
}

void TestRigSession::linkLostDuringRead()
{
    Start(Model("IC-756Pro"));
    link_->answer = nullptr;
    QSignalSpy lost(session_, &RigSession::linkLost);
    QSignalSpy progress(session_, &RigSession::progress);
    session_->step();
    link_->loseLine();
    session_->step();
    QCOMPARE(lost.count(), 1);
    QCOMPARE(progress.last().at(0).toString(), QStringLiteral("Port closed"));
    QCOMPARE(session_->readState(), RigSession::ReadState::Off);
    session_->step();
    QCOMPARE(lost.count(), 1);
}

// The ID reply drives the step that sends the M1 request; that send finds
// the line gone. Either the link reports the loss, or a box shown inside the
// send runs the tick, which reports "Port closed" and stops the read there.
// One report, and the read stays stopped: the outer step must not arm it
// again with fresh retries.
void TestRigSession::lineGoneInsideAStepsSend_data()
{
    QTest::addColumn<bool>("tickInsideSend");
    QTest::newRow("the link reports the loss") << false;
    QTest::newRow("a box inside the send runs the tick") << true;
}

void TestRigSession::lineGoneInsideAStepsSend()
{
    QFETCH(bool, tickInsideSend);
    Start(Model("IC-756Pro"));
    link_->whileSending = [this, tickInsideSend](const QByteArray &frame) {
        if (!frame.contains(Hex("1A 02 01")) || !link_->open)
            return;
        link_->loseLine();
        if (tickInsideSend)
            session_->step();
    };
    QSignalSpy progress(session_, &RigSession::progress);
    QSignalSpy lost(session_, &RigSession::linkLost);
    QSignalSpy silent(session_, &RigSession::notResponding);
    session_->step();  // the ID query; its reply comes from the loop
    QTRY_VERIFY(!link_->open);
    // The ticks a read of M1 would take to give up, and one more.
    for (int i = 0; i <= RigSession::ReadRetries + 1; ++i)
        session_->step();
    QCOMPARE(lost.count(), 1);
    QCOMPARE(silent.count(), 0);
    QCOMPARE(Texts(progress).filter(QStringLiteral("Port closed")).size(), 1);
    QCOMPARE(progress.last().at(0).toString(), QStringLiteral("Port closed"));
    QCOMPARE(session_->readState(), RigSession::ReadState::Off);
    QVERIFY(!session_->pendingRequest());
}

void TestRigSession::storeMemoryTrimmedUpperPadded()
{
    Start(Model("IC-746Pro"));
    ReadToReady();
    QSignalSpy storing(session_, &RigSession::memoryStoring);
    QSignalSpy writes(session_, &RigSession::writeStarted);
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeMemory(2, QStringLiteral("  cq test  ")));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(rig_.written, QByteArrayList{Hex("1A 02 02") + QByteArray("CQ TEST").leftJustified(50, ' ')});
    QCOMPARE(storing.at(0), (QList<QVariant>{2, QStringLiteral("CQ TEST")}));
    QCOMPARE(writes.count(), 1);
    QCOMPARE(writes.at(0).at(0).value<store::Item>(), store::Item::forMemory(2));
    QCOMPARE(Results(ended), QStringList{"M2 Ok"});
    QVERIFY(!session_->isStoring());
}

void TestRigSession::storeAll_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArrayList>("settings");
    // Key speed 255 where the model takes it, otherwise 33; style 3
    // ("190 as ANT" on the older rigs), the trigger memory M3, number 1234.
    QTest::newRow("IC-746") << "IC-746" << QByteArrayList{Hex("14 0C 00 33")};
    QTest::newRow("IC-756Pro") << "IC-756Pro" << QByteArrayList{Hex("14 0C 02 55")};
    QTest::newRow("IC-746Pro") << "IC-746Pro"
                               << QByteArrayList{Hex("14 0C 00 33"), Hex("1A 05 51 03"), Hex("1A 05 52 02"),
                                                 Hex("1A 05 53 12 34")};
    QTest::newRow("IC-756Pro2") << "IC-756Pro2"
                                << QByteArrayList{Hex("14 0C 00 33"), Hex("1A 05 47 03"), Hex("1A 05 48 02"),
                                                  Hex("1A 05 49 12 34")};
    QTest::newRow("later kind") << "IC-Later"
                                << QByteArrayList{Hex("14 0C 00 33"), Hex("1A 05 01 55 03"), Hex("1A 05 01 56 03"),
                                                  Hex("1A 05 01 57 12 34")};
    QTest::newRow("memories only") << "IC-Bare" << QByteArrayList{};
}

void TestRigSession::storeAll()
{
    QFETCH(QString, model);
    QFETCH(QByteArrayList, settings);
    const RigModel &rig = Model(model);
    Start(rig);
    ReadToReady();
    QSignalSpy progress(session_, &RigSession::progress);
    QSignalSpy started(session_, &RigSession::storeAllStarted);
    QSignalSpy storing(session_, &RigSession::memoryStoring);
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QSignalSpy ready(session_, &RigSession::ready);
    KeyerContents values;
    values.memories = {{1, QStringLiteral("cq test")}, {2, QString()}, {3, QStringLiteral("5nn tu ")}, {4, QString()}};
    values.settings = {{SettingKind::KeySpeed, model == QLatin1String("IC-756Pro") ? 255 : 33},
                       {SettingKind::NumberStyle, 3},
                       {SettingKind::CountUpTrigger, 3},
                       {SettingKind::PresentNumber, 1234}};
    QVERIFY(session_->storeAll(values));
    QCOMPARE(started.count(), 1);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QByteArrayList expected;
    for (const QByteArray &text : {QByteArray("CQ TEST"), QByteArray(), QByteArray("5NN TU"), QByteArray()})
        expected << Hex("1A 02") + char(expected.size() + 1) + text.leftJustified(rig.memoryLength, ' ');
    expected << settings;
    QCOMPARE(rig_.written, expected);
    QCOMPARE(Texts(progress), (QStringList{"Storing data...", "Ready"}));
    QCOMPARE(ready.count(), 1);
    QCOMPARE(storing.count(), 4);
    QCOMPARE(storing.at(2), (QList<QVariant>{3, QStringLiteral("5NN TU")}));
    QCOMPARE(FailureTexts(ended), QStringList(expected.size(), QString()));
}

void TestRigSession::ngThenOk()
{
    Start(Model("IC-756Pro"));
    ReadToReady();
    rig_.ng = {Hex("1A 02 03")};
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeMemory(3, QStringLiteral("x")));
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(session_->storeMemory(4, QStringLiteral("y")));
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(FailureTexts(ended), (QStringList{MemoryFailure(3), QString()}));
}

// An NG never stops store-all: every item is written and reported.
void TestRigSession::storeAllNgForM2Only()
{
    Start(Model("IC-756Pro2"));
    ReadToReady();
    rig_.ng = {Hex("1A 02 02")};
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeAll(Blank(Model("IC-756Pro2"))));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(Results(ended), (QStringList{"M1 Ok", "M2 Ng", "M3 Ok", "M4 Ok", "key speed Ok", "number style Ok",
                                          "count up trigger mem Ok", "serial number Ok"}));
    // The last write, and its read-back.
    QCOMPARE(link_->sent.mid(link_->sent.size() - 2), (QByteArrayList{Frame("64", "1A 05 49 00 01"), Frame("64", "1A 05 49")}));
}

// Only the given items, memories by number, then the settings in the
// model's order; a setting the model lacks is left out.
void TestRigSession::storeAllWritesOnlyWhatIsGiven()
{
    Start(Model("IC-756Pro"));
    ReadToReady();
    rig_.ng = {Hex("14 0C")};
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    KeyerContents changes;
    changes.memories = {{3, QStringLiteral("qrz?")}, {1, QStringLiteral("cq")}};
    changes.settings = {{SettingKind::CountUpTrigger, 1}, {SettingKind::KeySpeed, 40}};  // the IC-756Pro has no trigger
    QVERIFY(session_->storeAll(changes));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(rig_.written, (QByteArrayList{Hex("1A 02 01") + QByteArray("CQ").leftJustified(55, ' '),
                                           Hex("1A 02 03") + QByteArray("QRZ?").leftJustified(55, ' ')}));
    QCOMPARE(link_->sent.last(), Frame("5C", "14 0C 00 40"));
    QCOMPARE(Results(ended), (QStringList{"M1 Ok", "M3 Ok", "key speed Ng"}));
}

// A rig that does not answer: each write waits its bounded time, once; a
// write is never sent again, whatever the tick does meanwhile.
void TestRigSession::silentRigBoundedWait()
{
    Start(Model("IC-756Pro2"));
    ReadToReady();
    session_->setStoreTimeoutMs(50);
    session_->ticker().start(10);
    link_->answer = nullptr;
    const qsizetype sent = link_->sent.size();
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeMemory(1, QStringLiteral("x")));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(FailureTexts(ended), QStringList{MemoryFailure(1, WriteResult::NoAnswer)});
    QVERIFY(session_->storeAll(Blank(Model("IC-756Pro2"))));
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(FailureTexts(ended).last(), SettingFailure(SettingKind::PresentNumber, WriteResult::NoAnswer));
    QCOMPARE(link_->sent.size(), sent + 1 + 8);
}

// Stores do not nest, and the read sends nothing while a store waits.
void TestRigSession::storeDuringStoreIsRefused()
{
    Start(Model("IC-756Pro"));
    ReadToReady();
    link_->answer = nullptr;
    QVERIFY(session_->storeMemory(1, QStringLiteral("x")));
    const qsizetype sent = link_->sent.size();
    QSignalSpy refused(session_, &RigSession::storeRefused);
    QVERIFY(!session_->storeMemory(2, QStringLiteral("y")));
    QVERIFY(!session_->storeAll(Blank(Model("IC-756Pro"))));
    QCOMPARE(refused.count(), 2);
    QCOMPARE(refused.at(1).at(0).value<store::Refusal>(), store::Refusal::StoreRunning);
    session_->requestRead();
    session_->step();
    QCOMPARE(link_->sent.size(), sent);
    link_->deliver(Hex("FE FE E0 5C FB FD"));
    QTRY_VERIFY(!session_->isStoring());
}

// A store is addressed once, when it starts: a new address meanwhile does
// not redirect its writes, and only the rig it was sent to can answer it.
void TestRigSession::storeKeepsItsAddress()
{
    Start(Model("IC-756Pro"));
    ReadToReady();
    link_->answer = nullptr;
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    KeyerContents values;
    values.memories = {{1, QStringLiteral("cq")}, {2, QStringLiteral("tu")}};
    QVERIFY(session_->storeAll(values));
    session_->setAddress(0x64);
    link_->deliver(Hex("FE FE E0 64 FB FD"));  // the new address's OK is not the answer
    QCOMPARE(ended.count(), 0);
    link_->deliver(Hex("FE FE E0 5C FB FD"));
    // The read-back asks the same rig, and only its answer confirms.
    QCOMPARE(link_->sent.last(), Frame("5C", "1A 02 01"));
    const QByteArray held = Hex("1A 02 01") + QByteArray("CQ").leftJustified(55, ' ');
    link_->deliver(Hex("FE FE E0 64") + held + Hex("FD"));
    QCOMPARE(ended.count(), 0);
    link_->deliver(Hex("FE FE E0 5C") + held + Hex("FD"));
    QCOMPARE(Results(ended), QStringList{"M1 Ok"});
    QTRY_VERIFY(link_->sent.last().startsWith(Hex("FE FE 5C E0 1A 02 02")));
    link_->deliver(Hex("FE FE E0 64 FA FD"));
    link_->deliver(Hex("FE FE E0 5C FA FD"));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(Results(ended), (QStringList{"M1 Ok", "M2 Ng"}));
}

void TestRigSession::storesOnlyAfterReady()
{
    Start(Model("IC-756Pro"));
    QSignalSpy refused(session_, &RigSession::storeRefused);
    QSignalSpy started(session_, &RigSession::readStarted);
    QVERIFY(!session_->storeMemory(1, QStringLiteral("x")));  // before the first read
    link_->answer = nullptr;
    session_->step();
    link_->deliver(rig_.reply(Hex("19 00 5C")));
    QVERIFY(session_->pendingRequest() && session_->pendingRequest()->memory == 1);
    QVERIFY(!session_->storeAll(Blank(Model("IC-756Pro"))));  // while reading
    link_->answer = [this](const QByteArray &frame) { return rig_(frame); };
    link_->deliver(rig_.reply(Hex("1A 02 01")));
    QTRY_VERIFY(session_->storesAllowed());
    // A new address or model: the fields no longer match, from the request on.
    const int reads = started.count();
    session_->requestRead();
    QCOMPARE(started.count(), reads + 1);
    QVERIFY(!session_->storeMemory(1, QStringLiteral("x")));
    QCOMPARE(rig_.written, QByteArrayList{});
    QCOMPARE(refused.count(), 3);
    for (const QList<QVariant> &call : refused)
        QCOMPARE(call.at(0).value<store::Refusal>(), store::Refusal::NotRead);
}

void TestRigSession::unsendableTexts()
{
    const auto report = [](int number, const QString &text) {
        const std::optional<char32_t> c = civ::firstUnsendableCharacter(text, nullptr);
        return c ? store::unsendableText(number, *c) : QString();
    };
    QCOMPARE(report(1, QString::fromUtf8("abc\u00FDdef\u00FEgh")), store::unsendableText(1, U'\u00FD'));
    QCOMPARE(report(2, QStringLiteral("CQ\tTEST")), store::unsendableText(2, U'\t'));
    QCOMPARE(report(3, QStringLiteral("\t cq ~ test \t")), QString());  // ends are trimmed

    Start(Model("IC-756Pro"));
    ReadToReady();
    QSignalSpy refused(session_, &RigSession::textRefused);
    KeyerContents values = Blank(Model("IC-756Pro"));
    values.memories[3] = QString::fromUtf8("5nn \u00FE");
    QVERIFY(!session_->storeAll(values));
    QVERIFY(!session_->storeMemory(2, QStringLiteral("CQ\tTEST")));
    QCOMPARE(refused.count(), 2);
    QCOMPARE(refused.at(0), (QList<QVariant>{3, QVariant::fromValue(char32_t(0xFE))}));
    QCOMPARE(refused.at(1), (QList<QVariant>{2, QVariant::fromValue(char32_t('\t'))}));
    QCOMPARE(rig_.written, QByteArrayList{});
    QVERIFY(!session_->isStoring());
}

void TestRigSession::writeNotTaken()
{
    Start(Model("IC-756Pro"));
    ReadToReady();
    link_->stuck = true;
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeMemory(1, QStringLiteral("x")));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(FailureTexts(ended), QStringList{MemoryFailure(1, WriteResult::NotRead)});
}

// Contents as a read found them go back as they were: the text byte for
// byte (no upper case, no keyer-table check), a value beyond the row's range
// as the frame carries it. Only what no frame can carry is refused.
void TestRigSession::storeAsReadSendsTheRigsOwn()
{
    Start(Model("IC-756Pro2"));
    ReadToReady();
    KeyerContents held;
    held.memories = {{1, QString::fromLatin1("cq-t\x01\xE9")}};
    held.settings = {{SettingKind::NumberStyle, 7}, {SettingKind::PresentNumber, 0}};
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeAll(held, TextForm::AsRead));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(rig_.written, (QByteArrayList{Hex("1A 02 01") + QByteArray("cq-t\x01\xE9").leftJustified(55, ' '),
                                           Hex("1A 05 47 07"), Hex("1A 05 49 00 00")}));
    QCOMPARE(session_->readContents().memories.value(1), held.memories.value(1));

    QSignalSpy refused(session_, &RigSession::textRefused);
    held.memories = {{2, QString::fromLatin1("A\xFD")}};
    QVERIFY(!session_->storeAll(held, TextForm::AsRead));
    QCOMPARE(refused.count(), 1);
}

// An OK or NG counts only for the write that waits for it, and on a line
// that echoes only after that write's echo: a late answer to a write given
// up on, or a second answer, is dropped and noted, never credited to the
// next write (which the rig here leaves unanswered).
void TestRigSession::answerCountsOnlyForItsWrite_data()
{
    QTest::addColumn<bool>("echo");  // the line echoes each frame
    QTest::addColumn<bool>("late");  // M1's OK comes after the limit; else M1 is answered twice
    QTest::newRow("late, no echo") << false << true;
    QTest::newRow("late, echo") << true << true;
    QTest::newRow("twice, echo") << true << false;
}

void TestRigSession::answerCountsOnlyForItsWrite()
{
    QFETCH(bool, echo);
    QFETCH(bool, late);
    Start(Model("IC-756Pro2"));
    if (echo) {
        // The read learns that the line echoes.
        link_->answer = [this](const QByteArray &frame) { return frame + rig_(frame); };
    }
    ReadToReady();
    // The timing rule on its own, as it stands with the read-back turned off.
    session_->setReadBack(false);
    session_->setStoreTimeoutMs(300);
    const QByteArray ok = rig_.reply(Hex("FB"));
    int writes = 0;
    link_->answer = [&](const QByteArray &frame) {
        ++writes;
        QByteArray reply = echo ? frame : QByteArray();
        // M1: answered at once and, when doubled, again just before M2's echo.
        if (writes == 1 && !late)
            reply += ok;
        if (writes == 2 && !late)
            reply = ok + reply;
        return reply;
    };
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy stale(session_, &RigSession::staleAnswer);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    // M1's answer, soon after its limit.
    if (late)
        connect(session_, &RigSession::writeEnded, link_, [&] {
            if (writes == 1)
                QTimer::singleShot(10, link_, [&] { link_->deliver(ok); });
        });
    KeyerContents values;
    values.memories = {{1, QStringLiteral("A")}, {2, QStringLiteral("B")}};
    QVERIFY(session_->storeAll(values));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(Results(ended), (QStringList{late ? "M1 NoAnswer" : "M1 Ok", "M2 NoAnswer"}));
    QCOMPARE(stale.count(), 1);
    QCOMPARE(writes, 2);
}

// A store ends with its port or its rig: the write that waits ends as the
// port closing, the writes not sent yet are reported as stopped, and the
// store ends unfinished, without "Ready". (Store-all used to go on, each
// write reporting the closed port, and end with "Ready".) The progress says
// at once where the read stands, not "Storing data..." until the next step.
void TestRigSession::storeEndsWithItsPortOrRig_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("waiting");  // how the write that waited ends, in words
    QTest::addColumn<QString>("unsent");   // how the writes not sent end
    const auto waiting = [](StopReason reason) { return MemoryFailure(1, WriteResult::PortClosed, reason); };
    const auto unsent = [](StopReason reason) {
        return SettingFailure(SettingKind::KeySpeed, WriteResult::Stopped, reason);
    };
    QTest::newRow("line lost") << "lost" << "Port closed" << waiting(StopReason::PortClosed)
                               << unsent(StopReason::PortClosed);
    QTest::newRow("port closed") << "closed" << "Port closed" << waiting(StopReason::PortClosed)
                                 << unsent(StopReason::PortClosed);
    QTest::newRow("another port opened") << "reopened" << "Connecting..." << waiting(StopReason::PortChanged)
                                         << unsent(StopReason::PortChanged);
    QTest::newRow("another rig chosen") << "model" << "Connecting..." << waiting(StopReason::RigChanged)
                                        << unsent(StopReason::RigChanged);
}

void TestRigSession::storeEndsWithItsPortOrRig()
{
    QFETCH(QString, end);
    QFETCH(QString, status);
    QFETCH(QString, waiting);
    QFETCH(QString, unsent);
    Start(Model("IC-756Pro"));
    ReadToReady();
    link_->answer = nullptr;
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy progress(session_, &RigSession::progress);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QSignalSpy ready(session_, &RigSession::ready);
    QVERIFY(session_->storeAll(Blank(Model("IC-756Pro"))));
    const qsizetype sent = link_->sent.size();
    if (end == QLatin1String("lost")) {
        link_->loseLine();
    } else if (end == QLatin1String("closed")) {
        session_->linkClosed();
    } else if (end == QLatin1String("reopened")) {
        // As the window changes the port: closed, then the new one opened.
        session_->linkClosed(store::StopReason::PortChanged);
        session_->linkOpened();
    } else {
        // As the window's Rig menu does: the model, then a fresh read.
        session_->setModel(Model("IC-756Pro2"));
        session_->requestRead();
    }
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(!session_->isStoring());
    const QStringList results{"M1 PortClosed", "M2 Stopped", "M3 Stopped", "M4 Stopped", "key speed Stopped"};
    QCOMPARE(Results(ended), results);
    QStringList failures;
    for (const store::Failure &f : session_->storeFailures())
        failures << store::failureText(f.item, f.result, f.reason);
    QCOMPARE(failures.first(), waiting);
    QCOMPARE(failures.last(), unsent);
    QCOMPARE(store::failureText(ended.first().at(0).value<store::Item>(), ended.first().at(1).value<WriteResult>(),
                                session_->stopReason()),
             waiting);
    QTest::qWait(20);
    QCOMPARE(link_->sent.size(), sent);
    // No step has run: the tick is stopped.
    QCOMPARE(Texts(progress), (QStringList{"Storing data...", status}));
    QCOMPARE(ready.count(), 0);
    if (end == QLatin1String("lost")) {
        session_->step();  // the read learns of the loss at its next step
        QCOMPARE(progress.last().at(0).toString(), QStringLiteral("Port closed"));
    }
}

void TestRigSession::cancelledStore()
{
    Start(Model("IC-756Pro"));
    ReadToReady();
    link_->answer = nullptr;
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QSignalSpy progress(session_, &RigSession::progress);
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QVERIFY(session_->storeAll(Blank(Model("IC-756Pro"))));
    const qsizetype sent = link_->sent.size();
    session_->cancelStore();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QTest::qWait(20);
    QCOMPARE(link_->sent.size(), sent);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(progress.last().at(0).toString(), QStringLiteral("Storing data..."));
}

void TestRigSession::oddContentsRepeatedAreTheRigs_data()
{
    QTest::addColumn<QString>("awaited");     // "M2" or a setting's key
    QTest::addColumn<QByteArray>("first");    // the first reply
    QTest::addColumn<QByteArray>("second");   // the reply when asked again
    QTest::addColumn<bool>("taken");          // the read moved on after the second
    QTest::addColumn<QString>("memory");      // M2 as the session holds it (taken memories)
    QTest::addColumn<int>("value");           // the setting's value (taken settings)
    const QByteArray m2 = Hex("FE FE E0 64 1A 02 02");
    const QByteArray fd = Hex("FD");
    QTest::newRow("accented letter twice") << "M2" << m2 + "CQ \xE9T" + fd << m2 + "CQ \xE9T" + fd << true
                                           << QStringLiteral("CQ \u00E9T") << 0;
    QTest::newRow("control byte inside twice") << "M2" << m2 + "A\x01" "B" + fd << m2 + "A\x01" "B" + fd << true
                                               << QStringLiteral("A\u0001B") << 0;
    QTest::newRow("damage that changes") << "M2" << m2 + "C\x80Q" + fd << m2 + "C\x81Q" + fd << false << QString() << 0;
    QTest::newRow("damage, then the clean text") << "M2" << m2 + "C\x80Q" + fd << m2 + "CQ" + fd << true
                                                 << QStringLiteral("CQ") << 0;
    const QByteArray serial = Hex("FE FE E0 64 1A 05 49");
    QTest::newRow("serial 0000 twice") << "serial" << serial + Hex("00 00 FD") << serial + Hex("00 00 FD") << true
                                       << QString() << 0;
    QTest::newRow("serial out of range, then in") << "serial" << serial + Hex("00 00 FD") << serial + Hex("00 07 FD")
                                                  << true << QString() << 7;
    const QByteArray style = Hex("FE FE E0 64 1A 05 47");
    QTest::newRow("style 7 twice") << "style" << style + Hex("07 FD") << style + Hex("07 FD") << true << QString() << 7;
}

// A reply that looks damaged (bytes outside printable ASCII, a value out of
// range) is asked for again; when the rig says the same again it is what
// the rig holds, and the read goes on with it as it is.
void TestRigSession::oddContentsRepeatedAreTheRigs()
{
    QFETCH(QString, awaited);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, taken);
    QFETCH(QString, memory);
    QFETCH(int, value);
    Start(Model("IC-756Pro2"));
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < session_->readPlan().size() && !index; ++i) {
        const RigSession::ReadRequest &r = session_->readPlan()[i];
        const QString key = r.what == RigSession::ReadRequest::What::Memory
                                ? QStringLiteral("M%1").arg(r.memory)
                                : r.setting ? QString::fromLatin1(civ::settingKindInfo(r.setting->kind).key) : QString();
        if (key == awaited)
            index = i;
    }
    QVERIFY(index);
    rig_.silent = {session_->readPlan()[*index].body};
    session_->step();
    QTRY_COMPARE(session_->pendingRequest(), &session_->readPlan()[*index]);
    link_->answer = nullptr;
    const qsizetype sent = link_->sent.size();
    link_->deliver(first);
    QCOMPARE(session_->pendingRequest(), &session_->readPlan()[*index]);  // not taken the first time
    link_->deliver(first);  // nor doubled on the line, unasked
    QCOMPARE(session_->pendingRequest(), &session_->readPlan()[*index]);
    // The tick asks again (the request went out after the last tick: two steps).
    session_->step();
    session_->step();
    QCOMPARE(link_->sent.size(), sent + 1);
    QCOMPARE(link_->sent.last(), link_->sent.at(sent - 1));
    link_->deliver(second);
    QCOMPARE(session_->pendingRequest() != &session_->readPlan()[*index], taken);
    if (!taken)
        return;
    if (awaited == QLatin1String("M2")) {
        QCOMPARE(session_->readContents().memories.value(2), memory);
    } else {
        const civ::SettingKind kind = *civ::settingKindForKey(awaited);
        QCOMPARE(session_->readContents().setting(kind), std::optional<int>(value));
    }
}

void TestRigSession::readBack_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("option");
    QTest::addColumn<int>("keptLength");         // the rig's real memory length; 0: all of it
    QTest::addColumn<QByteArrayList>("ignored");  // writes it says OK to and does not keep
    QTest::addColumn<QByteArrayList>("silent");   // reads it does not answer
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("frames");  // the store's frames: each write, and each read-back
    const QStringList none{QString(), QString()};
    QTest::newRow("option off: OK is the end") << "IC-756Pro" << false << 6 << QByteArrayList{} << QByteArrayList{}
                                               << QStringList{"M3 Ok", "key speed Ok"} << none << 2;
    QTest::newRow("option on, all kept") << "IC-756Pro" << true << 0 << QByteArrayList{} << QByteArrayList{}
                                         << QStringList{"M3 Ok", "key speed Ok"} << none << 4;
    QTest::newRow("a text cut short, a speed not kept")
        << "IC-756Pro" << true << 6 << QByteArrayList{Hex("14 0C")} << QByteArrayList{}
        << QStringList{"M3 Kept", "key speed Kept"}
        << QStringList{MemoryKept(3, QStringLiteral("CQ TES")), SettingKept(SettingKind::KeySpeed, QStringLiteral("28"))}
        << 4;
    QTest::newRow("read-back unanswered")
        << "IC-756Pro" << true << 0 << QByteArrayList{} << QByteArrayList{Hex("1A 02 03")}
        << QStringList{"M3 NotReadBack", "key speed Ok"}
        << QStringList{MemoryFailure(3, WriteResult::NotReadBack), QString()} << 4;
    // A rig whose facts are second-hand reads back whatever the option says.
    QTest::newRow("always on the IC-7800") << "IC-7800" << false << 6 << QByteArrayList{} << QByteArrayList{}
                                           << QStringList{"M3 Kept", "key speed Ok"}
                                           << QStringList{MemoryKept(3, QStringLiteral("CQ TES")), QString()} << 4;
}

// After the rig's OK the item is read back and compared: what the rig did
// not keep ends the write as a failure that names what it holds, and the
// read contents follow the rig, not the text sent.
void TestRigSession::readBack()
{
    QFETCH(QString, model);
    QFETCH(bool, option);
    QFETCH(int, keptLength);
    QFETCH(QByteArrayList, ignored);
    QFETCH(QByteArrayList, silent);
    Start(Model(model));
    ReadToReady();
    session_->setReadBack(option);
    session_->setStoreTimeoutMs(200);
    rig_.keptLength = keptLength;
    rig_.ignored = ignored;
    rig_.silentReads = silent;
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    const qsizetype before = link_->sent.size();
    KeyerContents values;
    values.memories = {{3, QStringLiteral("cq test")}};
    values.settings = {{SettingKind::KeySpeed, 40}};
    QVERIFY(session_->storeAll(values));
    QTRY_COMPARE(finished.count(), 1);
    QTEST(Results(ended), "results");
    QTEST(FailureTexts(ended), "texts");
    QTEST(int(link_->sent.size() - before), "frames");
    // A read-back asks for the item written, at the store's address.
    if (link_->sent.size() - before == 4) {
        const QByteArray to = civ::modelIdText(Model(model).id).toLatin1();
        QCOMPARE(link_->sent.at(before + 1), Frame(to.constData(), "1A 02 03"));
        QCOMPARE(link_->sent.at(before + 3), Frame(to.constData(), "14 0C"));
    }
    // Only what the rig confirmed counts as stored.
    QCOMPARE(session_->storedItems().size(), Results(ended).filter(QStringLiteral(" Ok")).size());
    const QStringList results = Results(ended);
    if (results.first() == QLatin1String("M3 Kept"))
        QCOMPARE(session_->readContents().memories.value(3), QStringLiteral("CQ TES"));
    if (results.last() == QLatin1String("key speed Kept"))
        QCOMPARE(session_->readContents().setting(SettingKind::KeySpeed), std::optional<int>(28));
}

void TestRigSession::strayOkIsCheckedByTheRig_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("readBack");  // what M2's read-back finds: "old", "new", or "nothing"
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("text");
    const QString kept = MemoryKept(2, QStringLiteral("TU 5NN"));
    const QString unconfirmed = MemoryFailure(2, WriteResult::NotReadBack);
    for (const char *model : {"IC-756Pro", "IC-756Pro2"}) {
        const QByteArray name(model);
        QTest::newRow(name + ", the rig kept its text") << model << "old" << "M2 Kept" << kept;
        QTest::newRow(name + ", no read-back answer") << model << "nothing" << "M2 NotReadBack" << unconfirmed;
        // The rig took the write and only its own OK went missing.
        QTest::newRow(name + ", the rig took it") << model << "new" << "M2 Ok" << QString();
    }
}

// The rig never answers M2's write; an OK that is not its answer (late for
// an earlier write, doubled, another controller's) comes while it waits. By
// default only the rig's contents decide: M2 counts as stored only when the
// rig holds it, and is otherwise named.
void TestRigSession::strayOkIsCheckedByTheRig()
{
    QFETCH(QString, model);
    QFETCH(QString, readBack);
    QVERIFY(session_->readsBack());  // the default, on every rig
    Start(Model(model));
    ReadToReady();
    session_->setStoreTimeoutMs(300);
    rig_.silent = {Hex("1A 02 02 54 55 20 37 33")};  // the write "TU 73", not its read-back
    if (readBack == QLatin1String("nothing"))
        rig_.silentReads = {Hex("1A 02 02")};
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeMemory(2, QStringLiteral("tu 73")));
    QCOMPARE(link_->sent.last().mid(4, 8), Hex("1A 02 02 54 55 20 37 33"));
    if (readBack == QLatin1String("new"))
        rig_.memories[1] = "TU 73";
    link_->deliver(rig_.reply(Hex("FB")));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(Results(ended).size(), 1);
    QTEST(Results(ended).first(), "result");
    QTEST(FailureTexts(ended).first(), "text");
    QCOMPARE(session_->storedItems().isEmpty(), readBack != QLatin1String("new"));
    // The read contents stay what the rig holds.
    QCOMPARE(session_->readContents().memories.value(2),
             readBack == QLatin1String("new") ? QStringLiteral("TU 73") : QStringLiteral("TU 5NN"));
}

QTEST_GUILESS_MAIN(TestRigSession)
#include "tst_rigsession.moc"
