// The session against a fake link: the read cycle step by step, the
// dispatch of every kind of reply, and the stores, without a port or a
// window.
#include "fakelink.h"
#include "rigsession.h"

#include <QSignalSpy>
#include <QtTest>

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
    void memoryReplyForAnotherNumber();
    void memoryLongerThanTheModelHolds();
    void freshReadDuringRead();
    void dispatch_data();
    void dispatch();
    void replyWhileIdleOnlyStores();
    void invalidAddressStopsWithOneReport();
    void linkLostDuringRead();

    void storeMemoryTrimmedUpperPadded();
    void storeAll_data();
    void storeAll();
    void ngThenOk();
    void storeAllNgForM2Only();
    void storeChangesWritesOnlyWhatIsGiven();
    void silentRigBoundedWait();
    void storeDuringStoreIsRefused();
    void storesOnlyAfterReady();
    void unsendableTexts();
    void writeNotTaken();
    void portClosedDuringStore();
    void cancelledStore();
    void unknownModelStoresNothing();

private:
    // A session on the fake link with the fake rig answering, model chosen,
    // the address its ID; the tick stopped.
    void Start(const QString &model, std::uint8_t id);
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

void TestRigSession::Start(const QString &model, std::uint8_t id)
{
    rig_.address = rig_.id = id;
    session_->setModel(model);
    session_->setAddressText(QStringLiteral("%1").arg(id, 2, 16, QLatin1Char('0')).toUpper());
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
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArrayList>("settings");  // requests after the key speed
    QTest::newRow("IC-746") << "IC-746" << 0x56 << QByteArrayList{};
    QTest::newRow("IC-756Pro") << "IC-756Pro" << 0x5C << QByteArrayList{};
    QTest::newRow("IC-746Pro") << "IC-746Pro" << 0x66
                               << QByteArrayList{Frame("66", "1A 05 51"), Frame("66", "1A 05 52"), Frame("66", "1A 05 53")};
    QTest::newRow("IC-756Pro2") << "IC-756Pro2" << 0x64
                                << QByteArrayList{Frame("64", "1A 05 47"), Frame("64", "1A 05 48"), Frame("64", "1A 05 49")};
}

void TestRigSession::fullRead()
{
    QFETCH(QString, model);
    QFETCH(int, id);
    QFETCH(QByteArrayList, settings);
    Start(model, std::uint8_t(id));
    QSignalSpy progress(session_, &RigSession::progress);
    QSignalSpy memories(session_, &RigSession::memoryRead);
    QSignalSpy speed(session_, &RigSession::keySpeedRead);
    QSignalSpy style(session_, &RigSession::numberStyleRead);
    QSignalSpy trigger(session_, &RigSession::triggerRead);
    QSignalSpy serial(session_, &RigSession::serialNumberRead);
    QSignalSpy started(session_, &RigSession::readStarted);
    ReadToReady();

    const QByteArray to = QByteArray::number(id, 16).toUpper();
    QByteArrayList expected{Frame("00", "19 00")};
    for (const char *n : {"01", "02", "03", "04"})
        expected << Frame(to, QByteArray("1A 02 ") + n);
    expected << Frame(to, "14 0C") << settings;
    QCOMPARE(link_->sent, expected);

    QStringList statuses{"Connecting...", "Reading M1 ...", "Reading M2 ...", "Reading M3 ...", "Reading M4 ...",
                         "Reading Key Speed..."};
    if (!settings.isEmpty())
        statuses << "Reading Short number style..." << "Reading Short number style..."
                 << "Reading current serial number...";
    statuses << "Ready";
    QCOMPARE(Texts(progress), statuses);
    QCOMPARE(started.count(), 1);
    QCOMPARE(memories.count(), 4);
    QCOMPARE(memories.at(0), (QList<QVariant>{1, QStringLiteral("CQ TEST DE K1ABC")}));
    QCOMPARE(memories.at(2), (QList<QVariant>{3, QString()}));
    QCOMPARE(speed.value(0).value(0).toInt(), 28);
    QCOMPARE(style.count(), settings.isEmpty() ? 0 : 1);
    if (!settings.isEmpty()) {
        QCOMPARE(style.at(0).at(0).toInt(), 3);
        QCOMPARE(trigger.at(0).at(0).toInt(), 2);
        QCOMPARE(serial.at(0).at(0).toInt(), 12);  // a one-byte BCD reply
    }
    QVERIFY(session_->storesAllowed());
    QVERIFY(session_->dataRead());
}

// No rig, only another model, or a rig that stops answering after the ID:
// the ID query gives up at its 4th unanswered step, others at their 5th.
void TestRigSession::noAnswerGivesUp_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<int>("steps");
    QTest::newRow("no rig") << "none" << 4;
    // Each answer of the other model runs a step too.
    QTest::newRow("another model only") << "other" << 3;
    QTest::newRow("silent after the ID") << "silent" << 5;
}

void TestRigSession::noAnswerGivesUp()
{
    QFETCH(QString, case_);
    QFETCH(int, steps);
    Start(QStringLiteral("IC-756Pro"), 0x5C);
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
        QTRY_COMPARE(session_->readState(), RigSession::ReadState::ReadMemory);
    for (int step = 1; step < steps; ++step) {
        QTest::qWait(5);  // any answer would be in
        session_->step();
        QCOMPARE(notResponding.count(), 0);
    }
    session_->step();
    QCOMPARE(notResponding.count(), 1);
    QCOMPARE(Texts(progress).last(), QStringLiteral("Rig not responding"));
    QCOMPARE(session_->readState(), RigSession::ReadState::Idle);
    QVERIFY(!session_->dataRead());
    QVERIFY(!session_->storesAllowed());
    session_->step();
    QCOMPARE(notResponding.count(), 1);
}

void TestRigSession::twoDevicesAnswer()
{
    Start(QStringLiteral("IC-756Pro2"), 0x64);
    link_->answer = nullptr;
    session_->step();
    link_->deliver(Hex("FE FE E0 56 19 00 56 FD FE FE E0 64 19 00 64 FD"));
    QCOMPARE(session_->idList(), QStringLiteral("56 64 "));
    QCOMPARE(session_->readState(), RigSession::ReadState::ReadMemory);
    QCOMPARE(link_->sent.last(), Frame("64", "1A 02 01"));
}

// The number the reply carries chooses the field, and every reply with a
// number above 0 moves the read on by one memory.
void TestRigSession::memoryReplyForAnotherNumber()
{
    Start(QStringLiteral("IC-756Pro"), 0x5C);
    link_->answer = nullptr;
    QSignalSpy memories(session_, &RigSession::memoryRead);
    session_->step();
    link_->deliver(Hex("FE FE E0 5C 19 00 5C FD"));
    link_->deliver(Hex("FE FE E0 5C 1A 02 03") + "QRZ" + Hex("FD"));  // asked for M1
    QCOMPARE(memories.at(0), (QList<QVariant>{3, QStringLiteral("QRZ")}));
    QCOMPARE(link_->sent.last(), Frame("5C", "1A 02 02"));
    link_->deliver(Hex("FE FE E0 5C 1A 02 00 FD"));  // number 0: no answer
    QCOMPARE(link_->sent.last(), Frame("5C", "1A 02 02"));
    link_->deliver(Hex("FE FE E0 5C 1A 02 07") + "X" + Hex("FD"));  // above 4: no field, next memory
    QCOMPARE(memories.count(), 1);
    QCOMPARE(link_->sent.last(), Frame("5C", "1A 02 03"));
}

void TestRigSession::memoryLongerThanTheModelHolds()
{
    Start(QStringLiteral("IC-746"), 0x56);
    rig_.memories[0] = QByteArray(60, 'K');
    QSignalSpy memories(session_, &RigSession::memoryRead);
    ReadToReady();
    QCOMPARE(memories.at(0).at(1).toString(), QString(50, QLatin1Char('K')));
}

void TestRigSession::freshReadDuringRead()
{
    Start(QStringLiteral("IC-756Pro"), 0x5C);
    link_->answer = nullptr;
    session_->step();
    link_->deliver(Hex("FE FE E0 5C 19 00 5C FD"));
    QCOMPARE(session_->readState(), RigSession::ReadState::ReadMemory);
    session_->setAddressText(QStringLiteral("5D"));
    session_->requestRead();
    // The answer to M1 comes from 5C, no longer the rig's address: nothing.
    link_->deliver(Hex("FE FE E0 5C 1A 02 01 41 FD"));
    QCOMPARE(session_->readState(), RigSession::ReadState::Connect);
    session_->step();
    QCOMPARE(link_->sent.last(), Frame("00", "19 00"));
    QCOMPARE(session_->idList(), QString());
}

// Each reply as the dispatch takes it, with the read waiting for an ID no
// device has: each step a reply runs counts one retry down.
void TestRigSession::dispatch_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<int>("memoryNumber");
    QTest::addColumn<QString>("memoryText");
    QTest::addColumn<int>("keySpeed");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("trigger");
    QTest::addColumn<int>("serial");
    QTest::addColumn<int>("steps");

    auto row = [](const char *name, const QByteArray &b) -> QTestData & { return QTest::newRow(name) << b; };
    const QString none;
    row("id reply", Hex("FE FE E0 5C 19 00 5C FD")) << "5C " << 0 << none << -1 << -1 << -1 << -1 << 1;
    row("id from another device", Hex("FE FE E0 64 19 00 64 FD")) << "64 " << 0 << none << -1 << -1 << -1 << -1 << 1;
    row("same id twice", Hex("FE FE E0 5C 19 00 5C FD FE FE E0 5C 19 00 5C FD"))
        << "5C " << 0 << none << -1 << -1 << -1 << -1 << 2;
    row("id no body", Hex("FE FE E0 5C 19 FD")) << "00 " << 0 << none << -1 << -1 << -1 << -1 << 1;
    row("id to another controller", Hex("FE FE E1 64 19 00 64 FD")) << none << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("own echo", Hex("FE FE 5C E0 1A 02 01 FD")) << none << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("memory", Hex("FE FE E0 5C 1A 02 03") + "CQ TEST  " + Hex("FD"))
        << none << 3 << "CQ TEST" << -1 << -1 << -1 << -1 << 1;
    row("memory blanks both ends", Hex("FE FE E0 5C 1A 02 02") + QByteArray("\x01 TU \x1F", 6) + Hex("FD"))
        << none << 2 << "TU" << -1 << -1 << -1 << -1 << 1;
    row("memory without text", Hex("FE FE E0 5C 1A 02 01 FD")) << none << 1 << "" << -1 << -1 << -1 << -1 << 1;
    row("key speed", Hex("FE FE E0 5C 14 0C 02 55 FD")) << none << 0 << none << 255 << -1 << -1 << -1 << 1;
    row("key speed no body", Hex("FE FE E0 5C 14 FD")) << none << 0 << none << 0 << -1 << -1 << -1 << 1;
    row("serial two bytes", Hex("FE FE E0 5C 1A 05 49 12 34 FD")) << none << 0 << none << -1 << -1 << -1 << 1234 << 1;
    row("serial one byte", Hex("FE FE E0 5C 1A 05 53 07 FD")) << none << 0 << none << -1 << -1 << -1 << 7 << 1;
    row("style", Hex("FE FE E0 5C 1A 05 47 03 FD")) << none << 0 << none << -1 << 3 << -1 << -1 << 1;
    row("trigger", Hex("FE FE E0 5C 1A 05 52 02 FD")) << none << 0 << none << -1 << -1 << 2 << -1 << 1;
    row("other item", Hex("FE FE E0 5C 1A 05 4C 01 FD")) << none << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("command 03", Hex("FE FE E0 5C 03 00 00 10 14 00 FD")) << none << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("ok without a store", Hex("FE FE E0 5C FB FD")) << none << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("request of another controller", Hex("FE FE 5C E1 1A 02 01 FD"))
        << none << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("ok to another controller", Hex("FE FE E1 5C FB FD")) << none << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("memory from another rig", Hex("FE FE E0 64 1A 02 01 41 FD")) << none << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("transceive broadcast", Hex("FE FE 00 5C 14 0C 01 00 FD")) << none << 0 << none << -1 << -1 << -1 << -1 << 0;
    row("five FE", Hex("FE FE FE FE FE E0 5C 14 0C 00 05 FD")) << none << 0 << none << 5 << -1 << -1 << -1 << 1;
    row("three FE", Hex("FE FE FE E0 5C 14 0C 00 05 FD")) << none << 0 << none << -1 << -1 << -1 << -1 << 0;
    // An unfinished frame swallows the next one as its data.
    row("unfinished frame", Hex("FE FE E0 5C 1A 02 01 41 FE FE E0 5C FB FD"))
        << none << 1 << QString::fromLatin1("A\xFE\xFE\xE0\\\xFB") << -1 << -1 << -1 << -1 << 1;
}

void TestRigSession::dispatch()
{
    QFETCH(QByteArray, bytes);
    Start(QStringLiteral("IC-746"), 0x56);  // an ID no row sends
    session_->setAddressText(QStringLiteral("5C"));
    link_->answer = nullptr;
    session_->step();  // the ID query; no device answers
    const int sent = link_->sent.size();
    link_->deliver(bytes);
    const RigSession::Received r = session_->received();
    QTEST(session_->idList(), "ids");
    QTEST(r.memoryNumber, "memoryNumber");
    QTEST(r.memoryText, "memoryText");
    QTEST(r.keySpeed, "keySpeed");
    QTEST(r.numberStyle, "style");
    QTEST(r.trigger, "trigger");
    QTEST(r.serialNumber, "serial");
    QTEST(3 - session_->retriesLeft(), "steps");
    QCOMPARE(link_->sent.size(), sent);
}

void TestRigSession::replyWhileIdleOnlyStores()
{
    Start(QStringLiteral("IC-756Pro"), 0x5C);
    ReadToReady();
    QSignalSpy speed(session_, &RigSession::keySpeedRead);
    QSignalSpy progress(session_, &RigSession::progress);
    const int sent = link_->sent.size();
    link_->deliver(Hex("FE FE E0 5C 14 0C 00 30 FD"));
    QCOMPARE(speed.count(), 0);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(link_->sent.size(), sent);
    QCOMPARE(session_->readState(), RigSession::ReadState::Idle);
}

void TestRigSession::invalidAddressStopsWithOneReport()
{
    Start(QStringLiteral("IC-756Pro"), 0x5C);
    ReadToReady();
    const int sent = link_->sent.size();
    QSignalSpy invalid(session_, &RigSession::invalidAddress);
    for (const char *text : {"G5", "GG"}) {
        session_->setAddressText(QString::fromLatin1(text));
        session_->requestRead();
        for (int step = 0; step < 3; ++step)
            session_->step();
    }
    QCOMPARE(invalid.count(), 2);
    QCOMPARE(invalid.at(0), (QList<QVariant>{QStringLiteral("G5"), true}));
    QCOMPARE(invalid.at(1), (QList<QVariant>{QStringLiteral("GG"), false}));
    QCOMPARE(link_->sent.size(), sent);
    QVERIFY(!session_->storesAllowed());
    session_->setAddressText(QStringLiteral("5C"));
    session_->requestRead();
    ReadToReady();
    session_->setAddressText(QStringLiteral("ZZ"));
    session_->requestRead();
    session_->step();
    QCOMPARE(invalid.last().at(1).toBool(), true);  // a valid address came between
}

void TestRigSession::linkLostDuringRead()
{
    Start(QStringLiteral("IC-756Pro"), 0x5C);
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

void TestRigSession::storeMemoryTrimmedUpperPadded()
{
    Start(QStringLiteral("IC-746Pro"), 0x66);
    ReadToReady();
    QSignalSpy storing(session_, &RigSession::memoryStoring);
    QSignalSpy errors(session_, &RigSession::writeError);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeMemory(2, QStringLiteral("  cq test  ")));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(rig_.written, QByteArrayList{Hex("1A 02 02") + QByteArray("CQ TEST").leftJustified(50, ' ')});
    QCOMPARE(storing.at(0), (QList<QVariant>{2, QStringLiteral("CQ TEST")}));
    QCOMPARE(Texts(errors), QStringList{QString()});
    QVERIFY(!session_->isStoring());
}

void TestRigSession::storeAll_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArrayList>("settings");
    QTest::newRow("IC-746") << "IC-746" << 0x56 << QByteArrayList{Hex("14 0C 00 33")};
    QTest::newRow("IC-756Pro") << "IC-756Pro" << 0x5C << QByteArrayList{Hex("14 0C 02 55")};
    QTest::newRow("IC-746Pro") << "IC-746Pro" << 0x66
                               << QByteArrayList{Hex("14 0C 00 33"), Hex("1A 05 51 03"), Hex("1A 05 52 02"),
                                                 Hex("1A 05 53 12 34")};
    QTest::newRow("IC-756Pro2") << "IC-756Pro2" << 0x64
                                << QByteArrayList{Hex("14 0C 00 33"), Hex("1A 05 47 03"), Hex("1A 05 48 02"),
                                                  Hex("1A 05 53 12 34").replace(2, 1, "\x49")};
}

void TestRigSession::storeAll()
{
    QFETCH(QString, model);
    QFETCH(int, id);
    QFETCH(QByteArrayList, settings);
    Start(model, std::uint8_t(id));
    ReadToReady();
    QSignalSpy progress(session_, &RigSession::progress);
    QSignalSpy started(session_, &RigSession::storeAllStarted);
    QSignalSpy storing(session_, &RigSession::memoryStoring);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QSignalSpy ready(session_, &RigSession::ready);
    RigSession::Settings values;
    values.keySpeed = settings.first() == Hex("14 0C 02 55") ? 255 : 33;
    values.numberStyle = 3;  // "190 as ANT"
    values.trigger = 2;      // the choice "3"
    values.serialNumber = 1234;
    QVERIFY(session_->storeAll({QStringLiteral("cq test"), QString(), QStringLiteral("5nn tu "), QString()}, values));
    QCOMPARE(started.count(), 1);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    const int length = session_->memoryLength();
    QByteArrayList expected;
    for (const QByteArray &text : {QByteArray("CQ TEST"), QByteArray(), QByteArray("5NN TU"), QByteArray()})
        expected << Hex("1A 02") + char(expected.size() + 1) + text.leftJustified(length, ' ');
    expected << settings;
    QCOMPARE(rig_.written, expected);
    QCOMPARE(Texts(progress), (QStringList{"Storing data...", "Ready"}));
    QCOMPARE(ready.count(), 1);
    QCOMPARE(storing.count(), 4);
    QCOMPARE(storing.at(2), (QList<QVariant>{3, QStringLiteral("5NN TU")}));
}

void TestRigSession::ngThenOk()
{
    Start(QStringLiteral("IC-756Pro"), 0x5C);
    ReadToReady();
    rig_.ng = {Hex("1A 02 03")};
    QSignalSpy errors(session_, &RigSession::writeError);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeMemory(3, QStringLiteral("x")));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(errors.last().at(0).toString(), QStringLiteral("Error writing M3"));
    QVERIFY(session_->storeMemory(4, QStringLiteral("y")));
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(errors.last().at(0).toString(), QString());
}

// An NG never stops store-all; the memory stores clear the error of the
// one before, the settings writes do not.
void TestRigSession::storeAllNgForM2Only()
{
    Start(QStringLiteral("IC-756Pro2"), 0x64);
    ReadToReady();
    rig_.ng = {Hex("1A 02 02")};
    QSignalSpy errors(session_, &RigSession::writeError);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeAll(QStringList(4, QString()), {}));
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(Texts(errors).contains(QStringLiteral("Error writing M2")));
    QCOMPARE(errors.last().at(0).toString(), QString());
    QCOMPARE(link_->sent.last(), Frame("64", "1A 05 49 00 01"));
}

// Only the given items, in store-all's order; a setting the model lacks is
// left out; each write reports its item and result.
void TestRigSession::storeChangesWritesOnlyWhatIsGiven()
{
    Start(QStringLiteral("IC-756Pro"), 0x5C);
    ReadToReady();
    rig_.ng = {Hex("14 0C")};
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    RigSession::Changes changes;
    changes.memories = {{3, QStringLiteral("qrz?")}, {1, QStringLiteral("cq")}};
    changes.keySpeed = 40;
    changes.trigger = 1;  // the IC-756Pro has no serial-number settings
    QVERIFY(session_->storeChanges(changes));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(rig_.written, (QByteArrayList{Hex("1A 02 01") + QByteArray("CQ").leftJustified(55, ' '),
                                           Hex("1A 02 03") + QByteArray("QRZ?").leftJustified(55, ' ')}));
    QCOMPARE(link_->sent.last(), Frame("5C", "14 0C 00 40"));
    QCOMPARE(ended.size(), 3);
    QCOMPARE(ended.at(0), (QList<QVariant>{QStringLiteral("M1"), QVariant::fromValue(RigSession::WriteResult::Ok)}));
    QCOMPARE(ended.at(2), (QList<QVariant>{QStringLiteral("key speed"), QVariant::fromValue(RigSession::WriteResult::Ng)}));
}

void TestRigSession::silentRigBoundedWait()
{
    Start(QStringLiteral("IC-756Pro2"), 0x64);
    ReadToReady();
    session_->setStoreTimeoutMs(50);
    link_->answer = nullptr;
    QSignalSpy errors(session_, &RigSession::writeError);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeMemory(1, QStringLiteral("x")));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(errors.last().at(0).toString(), QStringLiteral("Error writing M1: no answer from the rig"));
    QVERIFY(session_->storeAll(QStringList(4, QString()), {}));
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(errors.last().at(0).toString(), QStringLiteral("Error writing serial number: no answer from the rig"));
}

// Stores do not nest, and the read sends nothing while a store waits.
void TestRigSession::storeDuringStoreIsRefused()
{
    Start(QStringLiteral("IC-756Pro"), 0x5C);
    ReadToReady();
    link_->answer = nullptr;
    QVERIFY(session_->storeMemory(1, QStringLiteral("x")));
    const int sent = link_->sent.size();
    QVERIFY(!session_->storeMemory(2, QStringLiteral("y")));
    QVERIFY(!session_->storeAll(QStringList(4, QString()), {}));
    session_->requestRead();
    session_->step();
    QCOMPARE(link_->sent.size(), sent);
    link_->deliver(Hex("FE FE E0 5C FB FD"));
    QTRY_VERIFY(!session_->isStoring());
}

void TestRigSession::storesOnlyAfterReady()
{
    Start(QStringLiteral("IC-756Pro"), 0x5C);
    QVERIFY(!session_->storeMemory(1, QStringLiteral("x")));  // before the first read
    link_->answer = nullptr;
    session_->step();
    link_->deliver(rig_.reply(Hex("19 00 5C")));
    QCOMPARE(session_->readState(), RigSession::ReadState::ReadMemory);
    QVERIFY(!session_->storeAll(QStringList(4, QString()), {}));  // while reading
    link_->answer = [this](const QByteArray &frame) { return rig_(frame); };
    link_->deliver(rig_.reply(Hex("1A 02 01")));
    QTRY_VERIFY(session_->storesAllowed());
    session_->requestRead();  // a new address or model: the fields no longer match
    QVERIFY(!session_->storeMemory(1, QStringLiteral("x")));
    QCOMPARE(rig_.written, QByteArrayList{});
}

void TestRigSession::unsendableTexts()
{
    QCOMPARE(RigSession::unsendableReport(1, QString::fromUtf8("abc\u00FDdef\u00FEgh"), nullptr),
             QString::fromUtf8("Error writing M1: cannot send '\u00FD'"));
    QCOMPARE(RigSession::unsendableReport(2, QStringLiteral("CQ\tTEST"), nullptr), QStringLiteral("Error writing M2: cannot send U+0009"));
    QCOMPARE(RigSession::unsendableReport(3, QStringLiteral("\t cq ~ test \t"), nullptr), QString());  // ends are trimmed
    Start(QStringLiteral("IC-756Pro"), 0x5C);
    ReadToReady();
    QSignalSpy errors(session_, &RigSession::writeError);
    QVERIFY(!session_->storeAll({QString(), QString(), QString::fromUtf8("5nn \u00FE"), QString()}, {}));
    QCOMPARE(Texts(errors), QStringList{QString::fromUtf8("Error writing M3: cannot send '\u00FE'")});
    QCOMPARE(rig_.written, QByteArrayList{});
    QVERIFY(!session_->isStoring());
}

void TestRigSession::writeNotTaken()
{
    Start(QStringLiteral("IC-756Pro"), 0x5C);
    ReadToReady();
    link_->stuck = true;
    QSignalSpy errors(session_, &RigSession::writeError);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeMemory(1, QStringLiteral("x")));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(errors.last().at(0).toString(), QStringLiteral("Error writing M1: the rig does not read"));
}

// The line lost while a store waits ends the wait at once; store-all goes
// on with each write reporting the closed port and ends with "Ready".
void TestRigSession::portClosedDuringStore()
{
    Start(QStringLiteral("IC-756Pro"), 0x5C);
    ReadToReady();
    link_->answer = nullptr;
    QSignalSpy errors(session_, &RigSession::writeError);
    QSignalSpy progress(session_, &RigSession::progress);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeAll(QStringList(4, QString()), {}));
    link_->loseLine();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(errors.last().at(0).toString(), QStringLiteral("Error writing key speed: the port is closed"));
    QCOMPARE(progress.last().at(0).toString(), QStringLiteral("Ready"));
    session_->step();  // the read learns of the loss at its next step
    QCOMPARE(progress.last().at(0).toString(), QStringLiteral("Port closed"));
}

void TestRigSession::cancelledStore()
{
    Start(QStringLiteral("IC-756Pro"), 0x5C);
    ReadToReady();
    link_->answer = nullptr;
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QSignalSpy progress(session_, &RigSession::progress);
    QVERIFY(session_->storeAll(QStringList(4, QString()), {}));
    const int sent = link_->sent.size();
    session_->cancelStore();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QTest::qWait(20);
    QCOMPARE(link_->sent.size(), sent);
    QCOMPARE(progress.last().at(0).toString(), QStringLiteral("Storing data..."));
}

// A model name outside the table keeps the profile in force but has no
// memory length: a memory write would be a read request, so none is sent.
void TestRigSession::unknownModelStoresNothing()
{
    Start(QStringLiteral("IC-756Pro2"), 0x64);
    ReadToReady();
    session_->setModel(QStringLiteral("ic-756pro2"));
    QCOMPARE(session_->memoryLength(), 0);
    QCOMPARE(session_->modelId(), QStringLiteral("64"));
    QVERIFY(session_->hasSerialNumberSettings());
    QSignalSpy errors(session_, &RigSession::writeError);
    QVERIFY(!session_->storeMemory(1, QStringLiteral("cq")));
    QCOMPARE(errors.last().at(0).toString(), QStringLiteral("Error writing M1: unknown rig model"));
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeAll(QStringList(4, QStringLiteral("x")), {}));
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(Texts(errors).contains(QStringLiteral("Error writing M4: unknown rig model")));
    for (const QByteArray &body : rig_.written)
        QVERIFY2(!body.startsWith(Hex("1A 02")), body.toHex(' ').constData());
}

QTEST_GUILESS_MAIN(TestRigSession)
#include "tst_rigsession.moc"
