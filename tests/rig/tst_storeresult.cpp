// How a store's writes are put into words: the one place the window and
// tolvane-cli take them from. The other tests build their expected texts
// through these functions, so the words themselves are checked here.
#include "storeresult.h"

#include <QtTest>

using civ::SettingKind;
using store::Item;
using store::StopReason;
using store::WriteResult;

class TestStoreResult : public QObject {
    Q_OBJECT

private slots:
    void failureTexts_data();
    void failureTexts();
    void failuresJoined();
    void unsendableTexts_data();
    void unsendableTexts();
    void successTexts_data();
    void successTexts();
    void refusalTexts();
};

void TestStoreResult::failureTexts_data()
{
    QTest::addColumn<Item>("item");
    QTest::addColumn<WriteResult>("result");
    QTest::addColumn<StopReason>("reason");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("text");
    const Item m1 = Item::forMemory(1);
    const Item m3 = Item::forMemory(3);
    const Item speed = Item::forSetting(SettingKind::KeySpeed);
    const StopReason closed = StopReason::PortClosed;
    // A write that ended well or that the operator cancelled has no text.
    QTest::newRow("ok") << m1 << WriteResult::Ok << closed << QString() << QString();
    QTest::newRow("cancelled") << m1 << WriteResult::Cancelled << closed << QString() << QString();
    QTest::newRow("NG") << m3 << WriteResult::Ng << closed << QString() << "Error writing M3";
    QTest::newRow("no answer") << m1 << WriteResult::NoAnswer << closed << QString()
                               << "Error writing M1: no answer from the rig";
    QTest::newRow("no answer, a setting") << Item::forSetting(SettingKind::PresentNumber) << WriteResult::NoAnswer
                                          << closed << QString()
                                          << "Error writing serial number: no answer from the rig";
    QTest::newRow("not read") << m1 << WriteResult::NotRead << closed << QString()
                              << "Error writing M1: the rig does not read";
    // The write that waited when the store ended names why it ended ...
    QTest::newRow("port closed") << m1 << WriteResult::PortClosed << closed << QString()
                                 << "Error writing M1: the port is closed";
    QTest::newRow("port closed, another port") << m1 << WriteResult::PortClosed << StopReason::PortChanged
                                               << QString() << "Error writing M1: another port was chosen";
    QTest::newRow("port closed, another rig") << m1 << WriteResult::PortClosed << StopReason::RigChanged
                                              << QString() << "Error writing M1: another rig was chosen";
    // ... and those not sent yet say so.
    QTest::newRow("stopped") << speed << WriteResult::Stopped << closed << QString()
                             << "Error writing key speed: not sent, the store was stopped";
    QTest::newRow("stopped, another port") << speed << WriteResult::Stopped << StopReason::PortChanged << QString()
                                           << "Error writing key speed: not sent, another port was chosen";
    QTest::newRow("stopped, another rig") << speed << WriteResult::Stopped << StopReason::RigChanged << QString()
                                          << "Error writing key speed: not sent, another rig was chosen";
    QTest::newRow("stopped, trigger memory") << Item::forSetting(SettingKind::CountUpTrigger) << WriteResult::Stopped
                                             << closed << QString()
                                             << "Error writing count up trigger mem: not sent, the store was stopped";
    // What the rig kept: a text in quotes, a value as it is.
    QTest::newRow("kept, a text") << m3 << WriteResult::Kept << closed << "CQ TES"
                                  << "Error writing M3: the rig kept \"CQ TES\"";
    QTest::newRow("kept, an empty text") << m3 << WriteResult::Kept << closed << QString()
                                         << "Error writing M3: the rig kept \"\"";
    QTest::newRow("kept, a value") << speed << WriteResult::Kept << closed << "28"
                                   << "Error writing key speed: the rig kept 28";
    QTest::newRow("kept, one memory's switch") << Item::forSettingOf(SettingKind::CountUp, 2) << WriteResult::Kept
                                               << closed << "it off"
                                               << "Error writing count up on M2: the rig kept it off";
    QTest::newRow("not read back") << Item::forMemory(2) << WriteResult::NotReadBack << closed << QString()
                                   << "Error writing M2: the rig did not confirm";
    QTest::newRow("NG, number style") << Item::forSetting(SettingKind::NumberStyle) << WriteResult::Ng << closed
                                      << QString() << "Error writing number style";
}

void TestStoreResult::failureTexts()
{
    QFETCH(Item, item);
    QFETCH(WriteResult, result);
    QFETCH(StopReason, reason);
    QFETCH(QString, kept);
    QFETCH(QString, text);
    QCOMPARE(store::failureText(item, result, reason, kept), text);
    QCOMPARE(store::failureText(store::Failure{item, result, reason, kept}), text);
}

// A store's failures in one line, in order; the writes without a text leave
// no empty part behind.
void TestStoreResult::failuresJoined()
{
    const QList<store::Failure> failures{
        {Item::forMemory(2), WriteResult::Ng},
        {Item::forMemory(3), WriteResult::Cancelled},
        {Item::forSetting(SettingKind::KeySpeed), WriteResult::NoAnswer},
    };
    QCOMPARE(store::failuresText(failures),
             QStringLiteral("Error writing M2; Error writing key speed: no answer from the rig"));
    QCOMPARE(store::failuresText({}), QString());
}

void TestStoreResult::unsendableTexts_data()
{
    QTest::addColumn<int>("memory");
    QTest::addColumn<uint>("character");
    QTest::addColumn<QString>("text");
    // A character that has a glyph is shown, a control or a character
    // outside the Basic Multilingual Plane by its code point.
    QTest::newRow("Latin-1") << 1 << 0xFDu << QString::fromUtf8("Error writing M1: cannot send '\u00FD'");
    QTest::newRow("beyond Latin-1") << 1 << 0x20ACu << QString::fromUtf8("Error writing M1: cannot send '\u20AC'");
    QTest::newRow("ASCII") << 6 << uint('-') << "Error writing M6: cannot send '-'";
    QTest::newRow("tab") << 2 << 0x09u << "Error writing M2: cannot send U+0009";
    QTest::newRow("delete") << 1 << 0x7Fu << "Error writing M1: cannot send U+007F";
    QTest::newRow("emoji") << 1 << 0x1F600u << "Error writing M1: cannot send U+1F600";
}

void TestStoreResult::unsendableTexts()
{
    QFETCH(int, memory);
    QFETCH(uint, character);
    QFETCH(QString, text);
    QCOMPARE(store::unsendableText(memory, char32_t(character)), text);
    QVERIFY(text.endsWith(store::cannotSendText(char32_t(character))));
}

void TestStoreResult::successTexts_data()
{
    QTest::addColumn<QList<Item>>("items");
    QTest::addColumn<QString>("text");
    const Item speed = Item::forSetting(SettingKind::KeySpeed);
    const Item style = Item::forSetting(SettingKind::NumberStyle);
    QTest::newRow("one memory") << QList<Item>{Item::forMemory(1)} << "M1 stored";
    QTest::newRow("one setting") << QList<Item>{speed} << "key speed stored";
    QTest::newRow("a range and the settings")
        << QList<Item>{Item::forMemory(3), Item::forMemory(1), Item::forMemory(2), Item::forMemory(4), speed, style}
        << "Stored: M1-M4 and the settings";
    QTest::newRow("two in a row are no range")
        << QList<Item>{Item::forMemory(1), Item::forMemory(2), Item::forMemory(5)} << "Stored: M1, M2 and M5";
    QTest::newRow("a memory and one setting") << QList<Item>{Item::forMemory(2), speed} << "Stored: M2 and the key speed";
    // The switches of several memories are one setting.
    QTest::newRow("switches") << QList<Item>{Item::forMemory(5), Item::forSettingOf(SettingKind::CountUp, 1),
                                             Item::forSettingOf(SettingKind::CountUp, 5)}
                              << "Stored: M5 and the count up";
    QTest::newRow("nothing") << QList<Item>{} << QString();
}

void TestStoreResult::successTexts()
{
    QFETCH(QList<Item>, items);
    QFETCH(QString, text);
    QCOMPARE(store::successText(items), text);
}

void TestStoreResult::refusalTexts()
{
    QCOMPARE(store::refusalText(store::Refusal::StoreRunning), QStringLiteral("Nothing stored: a store is still running"));
    QCOMPARE(store::refusalText(store::Refusal::NotRead),
             QStringLiteral("Nothing stored: the rig has to be read first (after a change of port, rig or address)"));
}

QTEST_GUILESS_MAIN(TestStoreResult)
#include "tst_storeresult.moc"
