// A setting with one value per memory: the IC-7300MK2's count-up switches.
// Their items, the read that asks each memory's switch, the store that writes
// only the switches that change and names the one the rig did not keep, and
// their lists in message sets.
#include "fakelink.h"
#include "messageset.h"
#include "rigsession.h"

#include <QSignalSpy>
#include <QtTest>

using civ::SettingKind;
using store::WriteResult;

namespace {
QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

const RigModel &Mk2()
{
    return *civ::findRigModel(QStringLiteral("IC-7300MK2"));
}

// The IC-7300MK2 behind the fake link: its memories empty, its settings
// as bytes by item, each kept as written unless the item is in ignored.
struct Mk2Rig {
    QMap<QByteArray, QByteArray> items;  // read body -> value bytes
    QByteArrayList ignored;              // writes answered OK and not kept
    QByteArrayList writes;               // bodies of the writes, in order
    QMap<char, QByteArray> memories;     // memory number -> the text written

    Mk2Rig()
    {
        items.insert(Hex("14 0C"), Hex("01 28"));
        items.insert(Hex("1A 05 02 08"), Hex("02"));
        items.insert(Hex("1A 05 02 17"), Hex("00 42"));
        for (int n = 1; n <= 8; ++n)  // on in M1 and M3
            items.insert(Mk2().setting(SettingKind::CountUp)->readBody(n), QByteArray(1, char(n == 1 || n == 3)));
    }
    QByteArray operator()(const QByteArray &frame)
    {
        const QByteArray body = frame.mid(4, frame.size() - 5);
        const auto reply = [](const QByteArray &b) { return Hex("FE FE E0 B6") + b + Hex("FD"); };
        if (body == Hex("19 00"))
            return reply(body + char(0xB6));
        if (body.startsWith(Hex("1A 02")) && body.size() == 3)
            return reply(body + memories.value(body.at(2)));
        if (items.contains(body))
            return reply(body + items.value(body));
        writes << body;
        if (body.startsWith(Hex("1A 02")))
            memories.insert(body.at(2), body.mid(3));
        for (auto it = items.begin(); it != items.end(); ++it)
            if (body.startsWith(it.key()) && body.size() > it.key().size() && !ignored.contains(body))
                it.value() = body.mid(it.key().size());
        return reply(Hex("FB"));
    }
};
}  // namespace

class TestCountUp : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void switchItems();
    void memoryLists_data();
    void memoryLists();
    void readAsksEachMemory();
    void storeWritesOnlyTheSwitchesThatChange();
    void switchTheRigDidNotKeepIsNamed();
    void storeMemoryWritesItsOwnSwitch_data();
    void storeMemoryWritesItsOwnSwitch();
    void messageSetLists_data();
    void messageSetLists();

private:
    void ReadToReady();
    FakeLink *link_ = nullptr;
    Mk2Rig rig_;
    RigSession *session_ = nullptr;
};

void TestCountUp::init()
{
    link_ = new FakeLink;
    rig_ = Mk2Rig{};
    link_->answer = [this](const QByteArray &frame) { return rig_(frame); };
    session_ = new RigSession(link_);
    session_->ticker().stop();
    session_->setModel(Mk2());
    session_->setAddress(0xB6);
    session_->linkOpened();
}

void TestCountUp::cleanup()
{
    delete session_;
    delete link_;
}

void TestCountUp::ReadToReady()
{
    QSignalSpy ready(session_, &RigSession::ready);
    session_->step();
    QTRY_COMPARE(ready.count(), 1);
}

// Mn's switch is item 02 09 counted on by n-1 in BCD: 02 09, 02 10 .. 02 16,
// one byte 00 (off) or 01 (on); the value outside the frame is a mask.
void TestCountUp::switchItems()
{
    const civ::KeyerSetting &row = *Mk2().setting(SettingKind::CountUp);
    QCOMPARE(row.parts(), 8);
    const char *items[] = {"09", "10", "11", "12", "13", "14", "15", "16"};
    for (int n = 1; n <= 8; ++n) {
        const QByteArray item = Hex("1A 05 02") + Hex(items[n - 1]);
        QCOMPARE(row.readBody(n).toHex(' '), item.toHex(' '));
        // 0b101: on in M1 and M3.
        QCOMPARE(row.writeBody(0b101, n).toHex(' '), (item + char(n == 1 || n == 3)).toHex(' '));
    }
    // A count past a decade boundary carries into the higher byte.
    const civ::KeyerSetting wide{SettingKind::CountUp, {0x1A, 0x05, 0x01, 0x98}, civ::ValueCoding::SwitchPerMemory,
                                 0, 0x0F, "Trig"};
    QCOMPARE(wide.readBody(3).toHex(' '), Hex("1A 05 02 00").toHex(' '));
    QCOMPARE(wide.parts(), 4);
    // A reply's byte as it is: 00 off, 01 on; the whole value takes a part.
    QCOMPARE(row.decode(Hex("01")), std::optional<int>(1));
    QCOMPARE(row.withPart(0b101, 3, 0), 0b001);
    QCOMPARE(row.withPart(0b001, 8, 1), 0b10000001);
}

void TestCountUp::memoryLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mask");  // -1: refused
    QTest::newRow("two") << "1,3" << 0b101;
    QTest::newRow("blanks") << " 3 , 1 " << 0b101;
    QTest::newRow("all") << "1,2,3,4,5,6,7,8" << 0xFF;
    QTest::newRow("none") << "none" << 0;
    QTest::newRow("beyond the memories") << "9" << -1;
    QTest::newRow("zero") << "0" << -1;
    QTest::newRow("twice") << "1,1" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("empty item") << "1,,3" << -1;
    QTest::newRow("sign") << "+3" << -1;
    QTest::newRow("leading zero") << "03" << -1;
    QTest::newRow("word") << "all" << -1;
    QTest::newRow("range") << "1-3" << -1;
}

void TestCountUp::memoryLists()
{
    QFETCH(QString, text);
    QFETCH(int, mask);
    const std::optional<int> parsed = civ::memoryListMask(text, 8);
    QCOMPARE(parsed.value_or(-1), mask);
    if (parsed)
        QCOMPARE(civ::memoryListMask(civ::memoryListText(*parsed), 8), parsed);
}

// One request per memory after the style, each at its own item; one value
// reported when the last is in.
void TestCountUp::readAsksEachMemory()
{
    QSignalSpy read(session_, &RigSession::settingRead);
    ReadToReady();
    QByteArrayList asked;
    for (const QByteArray &frame : link_->sent)
        asked << frame.mid(4, frame.size() - 5).toHex(' ');
    QByteArrayList expected{"19 00"};
    for (int n = 1; n <= 8; ++n)
        expected << Hex("1A 02").toHex(' ') + ' ' + QByteArray::number(n, 16).rightJustified(2, '0');
    expected << "14 0c" << "1a 05 02 08";
    for (const char *item : {"09", "10", "11", "12", "13", "14", "15", "16"})
        expected << QByteArray("1a 05 02 ") + item;
    expected << "1a 05 02 17";
    QCOMPARE(asked, expected);
    QList<int> countUps;
    for (const QList<QVariant> &call : read)
        if (call.at(0).value<SettingKind>() == SettingKind::CountUp)
            countUps << call.at(1).toInt();
    QCOMPARE(countUps, QList<int>{0b101});
    QCOMPARE(session_->readContents().setting(SettingKind::CountUp), std::optional<int>(0b101));
}

// On in M1 and M3, asked for M3 and M4: M3 stays as it is and is not sent;
// M1 goes off and M4 on, each read back.
void TestCountUp::storeWritesOnlyTheSwitchesThatChange()
{
    ReadToReady();
    QSignalSpy ended(session_, &RigSession::writeEnded);
    QSignalSpy finished(session_, &RigSession::storeFinished);
    KeyerContents values;
    values.settings.insert(SettingKind::CountUp, 0b1100);
    values.settings.insert(SettingKind::NumberStyle, 2);
    QVERIFY(session_->storeAll(values));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(rig_.writes, (QByteArrayList{Hex("1A 05 02 08 02"), Hex("1A 05 02 09 00"), Hex("1A 05 02 12 01")}));
    QStringList results;
    for (const QList<QVariant> &call : ended)
        results << store::itemName(call.at(0).value<store::Item>());
    QCOMPARE(results, (QStringList{"number style", "count up on M1", "count up on M4"}));
    QVERIFY(session_->storeFailures().isEmpty());
    QCOMPARE(session_->readContents().setting(SettingKind::CountUp), std::optional<int>(0b1100));
    QCOMPARE(store::successText(session_->storedItems()), QStringLiteral("Stored: the settings"));

    // The same again: the switches are as asked, nothing of them is sent.
    rig_.writes.clear();
    values.settings.remove(SettingKind::NumberStyle);
    finished.clear();
    QVERIFY(session_->storeAll(values));
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(rig_.writes.isEmpty());
    QCOMPARE(finished.at(0).at(0).toBool(), true);
}

// The rig answers OK to M2's switch and keeps it off: the read-back names
// that switch, and the session holds what the rig kept.
void TestCountUp::switchTheRigDidNotKeepIsNamed()
{
    ReadToReady();
    rig_.ignored << Hex("1A 05 02 10 01");
    QSignalSpy finished(session_, &RigSession::storeFinished);
    KeyerContents values;
    values.settings.insert(SettingKind::CountUp, 0b111);
    QVERIFY(session_->storeAll(values));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(store::failuresText(session_->storeFailures()),
             store::failureText(store::Item::forSettingOf(SettingKind::CountUp, 2), WriteResult::Kept,
                                store::StopReason::PortClosed, QStringLiteral("it off")));
    QCOMPARE(session_->readContents().setting(SettingKind::CountUp), std::optional<int>(0b101));
}

void TestCountUp::storeMemoryWritesItsOwnSwitch_data()
{
    QTest::addColumn<int>("memory");
    QTest::addColumn<int>("switches");  // the mask the operator set; -1: none given
    QTest::addColumn<QByteArray>("switchWrite");  // besides the memory's own write; empty: none
    // The rig has its switches on in M1 and M3.
    QTest::newRow("its switch turned on") << 5 << 0b10101 << Hex("1A 05 02 13 01");
    QTest::newRow("its switch turned off") << 3 << 0b001 << Hex("1A 05 02 11 00");
    QTest::newRow("its switch as the rig has it") << 3 << 0b101 << QByteArray();
    QTest::newRow("only another memory's changed") << 5 << 0b1101 << QByteArray();
    QTest::newRow("no switches given") << 5 << -1 << QByteArray();
}

// Store Mn writes Mn's text and, where the operator changed it, Mn's own
// count-up switch, each read back; no other memory's switch.
void TestCountUp::storeMemoryWritesItsOwnSwitch()
{
    QFETCH(int, memory);
    QFETCH(int, switches);
    QFETCH(QByteArray, switchWrite);
    ReadToReady();
    QSignalSpy finished(session_, &RigSession::storeFinished);
    QVERIFY(session_->storeMemory(memory, QStringLiteral("5nn"),
                                  switches < 0 ? std::nullopt : std::optional<int>(switches)));
    QTRY_COMPARE(finished.count(), 1);
    QByteArrayList expected{Hex("1A 02") + char(memory) + QByteArray("5NN").leftJustified(70, ' ')};
    if (!switchWrite.isEmpty())
        expected << switchWrite;
    QCOMPARE(rig_.writes, expected);
    QVERIFY(session_->storeFailures().isEmpty());
    QCOMPARE(session_->storedItems().size(), expected.size());
    if (!switchWrite.isEmpty())
        QCOMPARE(session_->readContents().setting(SettingKind::CountUp),
                 std::optional<int>((0b101 & ~(1 << (memory - 1))) | (switches & (1 << (memory - 1)))));
}

void TestCountUp::messageSetLists_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("written");  // the set as format writes it again; empty: refused
    QTest::addColumn<QString>("note");
    QTest::newRow("list") << "countup=3,1" << "IC-7300MK2" << "countup=1,3" << "";
    QTest::newRow("none") << "countup=none" << "IC-7300MK2" << "countup=none" << "";
    QTest::newRow("beyond M8") << "countup=9" << "IC-7300MK2" << "" << "";
    QTest::newRow("a number is no list") << "countup=5x" << "IC-7300MK2" << "" << "";
    // A rig with a single trigger has no switches: the line is left out.
    QTest::newRow("other rig") << "countup=1" << "IC-7300" << "" << "countup left out: the IC-7300 has no countup setting";
}

void TestCountUp::messageSetLists()
{
    QFETCH(QString, line);
    QFETCH(QString, target);
    QFETCH(QString, written);
    QFETCH(QString, note);
    const QByteArray set = "model=IC-7300MK2\n" + line.toUtf8() + '\n';
    QStringList errors, notes;
    const std::optional<KeyerContents> parsed =
        messageset::parse(set, *civ::findRigModel(target), &errors, &notes);
    if (written.isEmpty() && note.isEmpty()) {
        QVERIFY(!parsed);
        QCOMPARE(errors, QStringList{
            "line 2: countup must be memory numbers from 1 to 8 separated by commas (\"1,3\"), or none"});
        return;
    }
    QVERIFY2(parsed, qPrintable(errors.join(QLatin1Char('\n'))));
    if (!note.isEmpty()) {
        QVERIFY(notes.contains(note));
        QVERIFY(!parsed->setting(SettingKind::CountUp));
        return;
    }
    QVERIFY(QString::fromUtf8(messageset::format(*parsed)).split(QLatin1Char('\n')).contains(written));
}

QTEST_GUILESS_MAIN(TestCountUp)
#include "tst_countup.moc"
