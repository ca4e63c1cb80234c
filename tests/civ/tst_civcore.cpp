// The CI-V building blocks around the receiver: BCD numbers, frame coding,
// address texts and the model table.
#include "bcd.h"
#include "civcommands.h"
#include "civmessage.h"
#include "civreceiver.h"
#include "keyertext.h"
#include "rigmodels.h"

#include <QtTest>

#include <set>
#include <stdexcept>

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
}  // namespace

class TestCivCore : public QObject {
    Q_OBJECT

private slots:
    void bcdTable_data();
    void bcdTable();
    void bcdRoundTrip();
    void bcdRefusesOutOfRange();
    void bcdOddNibbles_data();
    void bcdOddNibbles();

    void encodeFrame_data();
    void encodeFrame();

    void addressText_data();
    void addressText();

    void models_data();
    void models();
    void modelTableFitsTheProtocol();
    void unknownModels();
    void modelIdText();
    void baudRates();
};

void TestCivCore::bcdTable_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("0") << 0 << hex("00 00");
    QTest::newRow("5") << 5 << hex("00 05");
    QTest::newRow("99") << 99 << hex("00 99");
    QTest::newRow("100") << 100 << hex("01 00");
    QTest::newRow("255") << 255 << hex("02 55");
    QTest::newRow("1234") << 1234 << hex("12 34");
    QTest::newRow("9999") << 9999 << hex("99 99");
}

void TestCivCore::bcdTable()
{
    QFETCH(int, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(civ::intToBcd(value).toHex(' '), bytes.toHex(' '));
    QCOMPARE(civ::bcdToInt(std::uint8_t(bytes[0]), std::uint8_t(bytes[1])), value);
}

void TestCivCore::bcdRoundTrip()
{
    for (int v = 0; v <= 9999; ++v) {
        const QByteArray b = civ::intToBcd(v);
        const int back = b.size() == 2 ? civ::bcdToInt(std::uint8_t(b[0]), std::uint8_t(b[1])) : -1;
        if (back != v)
            QFAIL(qPrintable(QStringLiteral("%1 became %2 and came back as %3")
                                 .arg(v)
                                 .arg(QString::fromLatin1(b.toHex(' ')))
                                 .arg(back)));
    }
}

void TestCivCore::bcdRefusesOutOfRange()
{
    for (int v : {-1, 10000, 12345}) {
        try {
            civ::intToBcd(v);
            QFAIL(qPrintable(QStringLiteral("%1 was coded").arg(v)));
        } catch (const std::out_of_range &e) {
            QVERIFY2(QString::fromLatin1(e.what()).contains(QString::number(v)), e.what());
        }
    }
}

void TestCivCore::bcdOddNibbles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("value");
    QTest::newRow("00 0A") << hex("00 0A") << 10;
    QTest::newRow("0A 00") << hex("0A 00") << 1000;
    QTest::newRow("FF FF") << hex("FF FF") << 15 * 1111;
}

// Digits above 9 are not refused: each nibble counts with its own value.
void TestCivCore::bcdOddNibbles()
{
    QFETCH(QByteArray, bytes);
    QTEST(civ::bcdToInt(std::uint8_t(bytes[0]), std::uint8_t(bytes[1])), "value");
}

void TestCivCore::encodeFrame_data()
{
    QTest::addColumn<int>("to");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("read M1") << 0x5C << hex("1A 02 01") << hex("FE FE 5C E0 1A 02 01 FD");
    // The ID query goes to everyone and ends in a zero byte.
    QTest::newRow("id query") << int(civ::BroadcastAddress) << hex("19 00") << hex("FE FE 00 E0 19 00 FD");
    QTest::newRow("zeros inside") << 0x64 << hex("1A 05 49 00 00") << hex("FE FE 64 E0 1A 05 49 00 00 FD");
    QTest::newRow("key speed") << 0x66 << hex("14 0C") + civ::intToBcd(255) << hex("FE FE 66 E0 14 0C 02 55 FD");
    QTest::newRow("memory text") << 0x56 << hex("1A 02 04") + QByteArray("TU 73") << hex("FE FE 56 E0 1A 02 04 54 55 20 37 33 FD");
}

void TestCivCore::encodeFrame()
{
    QFETCH(int, to);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, frame);
    QCOMPARE(civ::encodeFrame(std::uint8_t(to), body).toHex(' '), frame.toHex(' '));
}

void TestCivCore::addressText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("address");  // -1: invalid
    QTest::addColumn<bool>("hexNumber");
    QTest::newRow("5C") << "5C" << 0x5C << true;
    QTest::newRow("lower case") << "5c" << 0x5C << true;
    QTest::newRow("5 and blank") << "5 " << 0x05 << false;
    QTest::newRow("blank and 5") << " 5" << -1 << false;
    QTest::newRow("two blanks") << "  " << -1 << false;
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("not hex") << "G1" << -1 << false;
    QTest::newRow("control at end") << "E\t" << 0x0E << false;
    QTest::newRow("controls at end") << QStringLiteral("64\r\n\x01 ") << 0x64 << false;
    QTest::newRow("blank inside") << "5 C" << -1 << false;
    QTest::newRow("no-break space at end") << QStringLiteral("5C\u00A0") << -1 << false;
    QTest::newRow("full-width digit") << QStringLiteral("\uFF15") << -1 << false;
    QTest::newRow("0x prefix") << "0x5C" << -1 << false;
    QTest::newRow("sign") << "+5C" << -1 << false;
    QTest::newRow("low byte counts") << "1FF" << 0xFF << true;
    QTest::newRow("eight digits") << "ABCDEF12" << 0x12 << true;
    QTest::newRow("nine digits") << "0000005C0" << -1 << false;
}

void TestCivCore::addressText()
{
    QFETCH(QString, text);
    QTEST(civ::addressFromText(text), "address");
    QTEST(civ::isHexNumber(text), "hexNumber");
}

void TestCivCore::models_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("memories");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("keySpeed");
    QTest::addColumn<bool>("serialSettings");
    QTest::addColumn<QByteArray>("items");  // number style, trigger, serial number
    QTest::addColumn<QString>("sendable");  // a text every character of which the rig takes
    QTest::addColumn<QString>("refused");   // characters it does not take
    const QString printable = QStringLiteral("CQ TEST de k1abc ~{}|\\_=+-");
    const QString keyer = QStringLiteral("CQ TEST DE K1ABC 5NN ^AR ? / , . @ *");
    QTest::newRow("IC-746") << "IC-746" << 0x56 << 4 << 50 << true << false << QByteArray() << printable
                            << QStringLiteral("\u00e9\t");
    QTest::newRow("IC-746Pro") << "IC-746Pro" << 0x66 << 4 << 50 << true << true << hex("51 52 53") << printable
                               << QStringLiteral("\u00e9");
    QTest::newRow("IC-756Pro") << "IC-756Pro" << 0x5C << 4 << 55 << true << false << QByteArray() << printable
                               << QStringLiteral("\u00fd");
    QTest::newRow("IC-756Pro2") << "IC-756Pro2" << 0x64 << 4 << 55 << true << true << hex("47 48 49") << printable
                                << QStringLiteral("\u00fe");
    QTest::newRow("IC-7410") << "IC-7410" << 0x80 << 4 << 70 << true << false << QByteArray()
                             << keyer + QStringLiteral(" cq test") << QStringLiteral("-=!\"~");
    QTest::newRow("IC-9100") << "IC-9100" << 0x7C << 4 << 70 << true << false << QByteArray()
                             << keyer + QStringLiteral(" cq test") << QStringLiteral("-=!\"~");
    QTest::newRow("IC-7700") << "IC-7700" << 0x74 << 4 << 70 << false << false << QByteArray() << keyer
                             << QStringLiteral("-=!\"~");
    QTest::newRow("IC-705") << "IC-705" << 0xA4 << 8 << 70 << true << false << QByteArray() << keyer
                            << QStringLiteral("-=!\"~");
    QTest::newRow("IC-7610") << "IC-7610" << 0x98 << 8 << 70 << true << false << QByteArray() << keyer
                             << QStringLiteral("-=!\"~");
    QTest::newRow("IC-7851") << "IC-7851" << 0x8E << 8 << 70 << false << false << QByteArray() << keyer
                             << QStringLiteral("-=!\"~");
}

void TestCivCore::models()
{
    QFETCH(QString, name);
    const RigModel *model = civ::findRigModel(name);
    QVERIFY(model);
    QCOMPARE(QString::fromLatin1(model->name), name);
    QTEST(int(model->id), "id");
    QTEST(model->memoryCount, "memories");
    QTEST(model->memoryLength, "length");
    QTEST(model->hasKeySpeed, "keySpeed");
    QTEST(model->hasSerialNumberSettings, "serialSettings");
    const QByteArray items =
        model->numberStyleItem.toBytes() + model->triggerItem.toBytes() + model->serialNumberItem.toBytes();
    QTEST(items, "items");

    // The characters: a text the rig takes passes whole; each refused
    // character is named, once, in order.
    QFETCH(QString, sendable);
    QFETCH(QString, refused);
    const QString prepared = civ::preparedKeyerText(sendable, model);
    QCOMPARE(civ::unsendableCharacters(prepared, model), QString());
    QCOMPARE(civ::unsendableCharacters(civ::preparedKeyerText(refused + sendable + refused, model), model), refused);
    // Lower case stays only where the rig has it.
    QCOMPARE(prepared.contains(QLatin1String("de k1abc")) || prepared.contains(QLatin1String("cq test")),
             model->keepsLowerCase);

    // The row found is the table's own, at its place in menu order.
    const std::vector<RigModel> &table = civ::rigModels();
    const std::ptrdiff_t place = model - table.data();
    QVERIFY(place >= 0 && place < std::ptrdiff_t(table.size()));
    const QStringList menuOrder{"IC-746",  "IC-746Pro", "IC-756Pro", "IC-756Pro2", "IC-7410",
                                "IC-9100", "IC-7700",   "IC-705",    "IC-7610",    "IC-7851"};
    QCOMPARE(int(table.size()), menuOrder.size());
    QCOMPARE(menuOrder.indexOf(name), int(place));
}

// What every row must satisfy for the rest of the program to work with it,
// so that a new row cannot break the link.
void TestCivCore::modelTableFitsTheProtocol()
{
    std::set<int> ids;
    std::set<QString> names;
    for (const RigModel &m : civ::rigModels()) {
        const QByteArray row(m.name);
        // The ID is the default address: a device address, not ours or the broadcast.
        QVERIFY2(m.id != civ::BroadcastAddress && m.id != civ::ControllerAddress && m.id < civ::FirstReservedAddress,
                 row);
        // The ID query tells the rigs apart by ID alone.
        QVERIFY2(ids.insert(m.id).second, row);
        QVERIFY2(names.insert(QString::fromLatin1(m.name)).second, row);
        QVERIFY2(m.memoryCount >= 1 && m.memoryLength >= 1, row);
        // A memory reply (sub-command, memory number, text) must fit the receiver.
        QVERIFY2(m.memoryLength + 2 <= civ::MaxDataBytes, row);
        const bool anyItem = !m.numberStyleItem.isEmpty() || !m.triggerItem.isEmpty() || !m.serialNumberItem.isEmpty();
        const bool allItems = !m.numberStyleItem.isEmpty() && !m.triggerItem.isEmpty() && !m.serialNumberItem.isEmpty();
        QVERIFY2(m.hasSerialNumberSettings ? allItems : !anyItem, row);
    }
}

void TestCivCore::unknownModels()
{
    for (const QString &name : {QStringLiteral("ic-756pro2"), QStringLiteral("IC-756PRO"), QStringLiteral("IC-756"),
                                QStringLiteral("IC-756Pro "), QStringLiteral("IC-7300"), QString()})
        QVERIFY2(!civ::findRigModel(name), qPrintable(name));
}

void TestCivCore::modelIdText()
{
    QCOMPARE(civ::modelIdText(0x5C), QStringLiteral("5C"));
    QCOMPARE(civ::modelIdText(0x05), QStringLiteral("05"));
    QCOMPARE(civ::modelIdText(0x00), QStringLiteral("00"));
    QCOMPARE(civ::modelIdText(0xAB), QStringLiteral("AB"));
    // The text leads back to the address.
    for (const RigModel &m : civ::rigModels())
        QCOMPARE(civ::addressFromText(civ::modelIdText(m.id)), int(m.id));
}

void TestCivCore::baudRates()
{
    QCOMPARE(civ::supportedBaudRates(), (std::vector<int>{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}));
}

QTEST_APPLESS_MAIN(TestCivCore)
#include "tst_civcore.moc"
