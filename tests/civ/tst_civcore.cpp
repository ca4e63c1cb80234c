// The CI-V building blocks around the receiver: BCD numbers, frame coding,
// address texts, the coding of setting values and the model table.
#include "bcd.h"
#include "civcommands.h"
#include "civmessage.h"
#include "civreceiver.h"
#include "keyersettings.h"
#include "keyertext.h"
#include "modeltable.h"
#include "rigmodels.h"

#include <QtTest>

#include <set>
#include <stdexcept>

using civ::KeyerSetting;
using civ::SettingKind;
using civ::ValueCoding;

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A setting row as the model table test names it:
// "trigger 1A 05 48 MemoryFrom0 1..4", with the captions of named values.
QString describe(const KeyerSetting &row)
{
    static const char *const codings[] = {"Byte", "Bcd", "MemoryFrom0", "MemoryFrom1", "SwitchPerMemory"};
    QString text = QStringLiteral("%1 %2 %3 %4..%5")
                       .arg(QLatin1String(civ::settingKindInfo(row.kind).key),
                            QString::fromLatin1(row.readBody().toHex(' ').toUpper()),
                            QLatin1String(codings[int(row.coding)]))
                       .arg(row.minimum)
                       .arg(row.maximum);
    if (row.choices) {
        QStringList captions;
        for (int v = row.minimum; v <= row.maximum; ++v)
            captions << row.choiceCaption(v).trimmed();
        text += QStringLiteral(" (") + captions.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    if (row.hasWpm())
        text += QStringLiteral(" = %1..%2 WPM").arg(row.wpmAtMinimum).arg(row.wpmAtMaximum);
    return text;
}

// How messages name the characters of a list, in its order.
template <typename Characters>
QStringList characterNames(const Characters &characters)
{
    QStringList names;
    for (const auto c : characters)
        names << civ::characterName(c);
    return names;
}

QList<char32_t> codePoints(const QString &text)
{
    QList<char32_t> points;
    for (const uint c : text.toUcs4())
        points << char32_t(c);
    return points;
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
    void rigAddress_data();
    void rigAddress();

    void settingValues_data();
    void settingValues();
    void settingReplies();

    void models_data();
    void models();
    void modelTableFitsTheProtocol();
    void unknownModels();
    void defaultModel();
    void unsendableNames_data();
    void unsendableNames();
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

// The addresses a rig can have: not the broadcast, not ours, not the
// reserved range that holds the frame marks.
void TestCivCore::rigAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");
    const QString noRig = QStringLiteral("'%1' is not the address of a rig");
    for (const char *rig : {"01", "5C", "DF", "E1", "EF"})
        QTest::newRow(rig) << rig << QString();
    for (const char *none : {"00", "E0", "F0", "FD", "FE", "FF", ""})
        QTest::newRow(*none ? none : "empty") << none << noRig.arg(QLatin1String(none));
    QTest::newRow("not hex") << "ZZ" << QStringLiteral("'ZZ' is not a valid hexadecimal CI-V address");
}

void TestCivCore::rigAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, problem);
    QCOMPARE(civ::addressProblem(text), problem);
    QCOMPARE(civ::isRigAddress(civ::addressFromText(text)), problem.isEmpty());
}

// A value as a write carries it after the command bytes, and back from a
// reply that carries the same bytes: out of range values are brought into
// the row's range, a memory number counts from 00 or 01 as the row says.
void TestCivCore::settingValues_data()
{
    QTest::addColumn<int>("coding");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("byte") << int(ValueCoding::Byte) << 0 << 4 << 3 << hex("03");
    QTest::newRow("byte above the range") << int(ValueCoding::Byte) << 0 << 4 << 9 << hex("04");
    QTest::newRow("bcd") << int(ValueCoding::Bcd) << 0 << 255 << 128 << hex("01 28");
    QTest::newRow("bcd above the range") << int(ValueCoding::Bcd) << 0 << 255 << 300 << hex("02 55");
    QTest::newRow("bcd below the range") << int(ValueCoding::Bcd) << 1 << 9999 << 0 << hex("00 01");
    QTest::newRow("bcd top") << int(ValueCoding::Bcd) << 1 << 9999 << 9999 << hex("99 99");
    QTest::newRow("M1 from 00") << int(ValueCoding::MemoryFrom0) << 1 << 4 << 1 << hex("00");
    QTest::newRow("M4 from 00") << int(ValueCoding::MemoryFrom0) << 1 << 4 << 4 << hex("03");
    QTest::newRow("M0 from 00") << int(ValueCoding::MemoryFrom0) << 1 << 4 << 0 << hex("00");
    QTest::newRow("M1 from 01") << int(ValueCoding::MemoryFrom1) << 1 << 8 << 1 << hex("01");
    QTest::newRow("M8 from 01") << int(ValueCoding::MemoryFrom1) << 1 << 8 << 8 << hex("08");
    QTest::newRow("M9 from 01") << int(ValueCoding::MemoryFrom1) << 1 << 8 << 9 << hex("08");
}

void TestCivCore::settingValues()
{
    QFETCH(int, coding);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(QByteArray, bytes);
    const KeyerSetting row{SettingKind::PresentNumber, {0x1A, 0x05, 0x01, 0x57}, ValueCoding(coding), minimum, maximum, "Nr"};
    QCOMPARE(row.readBody().toHex(' '), hex("1A 05 01 57").toHex(' '));
    QCOMPARE(row.writeBody(value).toHex(' '), (hex("1A 05 01 57") + bytes).toHex(' '));
    QCOMPARE(row.decode(bytes), std::optional<int>(qBound(minimum, value, maximum)));
}

void TestCivCore::settingReplies()
{
    const KeyerSetting number{SettingKind::PresentNumber, {0x1A, 0x05, 0x49}, ValueCoding::Bcd, 1, 9999, "Nr"};
    // A number below 100 may come as one BCD byte; bytes after the value do not count.
    QCOMPARE(number.decode(hex("07")), std::optional<int>(7));
    QCOMPARE(number.decode(hex("12 34 56")), std::optional<int>(1234));
    // A reply without a value carries none.
    QCOMPARE(number.decode(QByteArray()), std::nullopt);

    QCOMPARE(civ::settingKindForKey(QStringLiteral("speed")), std::optional<SettingKind>(SettingKind::KeySpeed));
    QCOMPARE(civ::settingKindForKey(QStringLiteral("serial")), std::optional<SettingKind>(SettingKind::PresentNumber));
    for (const char *other : {"Speed", "speed ", "M1", "model", ""})
        QVERIFY2(!civ::settingKindForKey(QString::fromLatin1(other)), other);
    // Every kind has its own key.
    std::set<QString> keys;
    for (const civ::SettingKindInfo &info : civ::settingKinds())
        QVERIFY(keys.insert(QString::fromLatin1(info.key)).second);
    QCOMPARE(int(keys.size()), 5);
}

void TestCivCore::models_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("memories");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("lengthPublished");
    QTest::addColumn<QStringList>("settings");  // in the order they are read and stored
    QTest::addColumn<QString>("sendable");      // a text every character of which the rig takes
    QTest::addColumn<QString>("refused");       // characters it does not take
    QTest::addColumn<bool>("keepsLowerCase");
    for (const modeltable::PublishedModel &m : modeltable::publishedModels())
        QTest::newRow(qPrintable(m.name)) << m.name << m.id << m.memories << m.length << m.lengthPublished
                                          << m.settings << m.sendable << m.refused << m.keepsLowerCase;
}

void TestCivCore::models()
{
    QFETCH(QString, name);
    const RigModel *model = civ::findRigModel(name);
    QVERIFY(model);
    QCOMPARE(model->nameText(), name);
    QTEST(int(model->id), "id");
    QTEST(model->memoryCount, "memories");
    QTEST(model->memoryLength, "length");
    QTEST(model->keepsLowerCase, "keepsLowerCase");
    QStringList settings;
    for (const KeyerSetting &row : model->settings) {
        settings << describe(row);
        QCOMPARE(model->setting(row.kind), &row);
    }
    QTEST(settings, "settings");
    // The kinds without a row have no setting.
    int kinds = 0;
    for (const civ::SettingKindInfo &kind : civ::settingKinds())
        kinds += model->setting(kind.kind) != nullptr;
    QCOMPARE(kinds, int(model->settings.size()));

    // The characters: a text the rig takes passes whole; each refused
    // character is named, once, in order.
    QFETCH(QString, sendable);
    QFETCH(QString, refused);
    const QString prepared = civ::preparedKeyerText(sendable, model);
    QCOMPARE(civ::unsendableCharacters(prepared, model), QList<char32_t>());
    QCOMPARE(civ::firstUnsendableCharacter(sendable, model), std::nullopt);
    QCOMPARE(civ::unsendableCharacters(civ::preparedKeyerText(refused + sendable + refused, model), model),
             codePoints(refused));
    QCOMPARE(civ::firstUnsendableCharacter(sendable + refused, model),
             std::optional<char32_t>(refused.front().unicode()));
    // Lower case stays only where the rig has it.
    QCOMPARE(prepared.contains(QLatin1String("de k1abc")) || prepared.contains(QLatin1String("cq test")),
             model->keepsLowerCase);
    // A rig whose memory length no source gives says so in its help.
    QFETCH(bool, lengthPublished);
    const bool unpublished = !lengthPublished;
    QCOMPARE(!model->lengthPublished, unpublished);
    QCOMPARE(civ::keyerCharactersText(*model).join(QLatin1Char('\n')).contains(QLatin1String("Length not published")),
             unpublished);
    // Only the IC-7300MK2 takes the contest number in several memories.
    QCOMPARE(civ::keyerCharactersText(*model).contains(QStringLiteral(
                 "* stands for the contest number; the rig takes it in one memory only.")),
             name != QLatin1String("IC-7300MK2"));

    // The row found is the table's own, at its place in menu order.
    const std::vector<RigModel> &table = civ::rigModels();
    const std::ptrdiff_t place = model - table.data();
    QVERIFY(place >= 0 && place < std::ptrdiff_t(table.size()));
    QStringList menuOrder;
    for (const modeltable::PublishedModel &m : modeltable::publishedModels())
        menuOrder << m.name;
    QCOMPARE(int(table.size()), menuOrder.size());
    QCOMPARE(menuOrder.indexOf(name), int(place));
}

// What every row must satisfy for the rest of the program to work with it,
// so that a new row cannot break the link.
void TestCivCore::modelTableFitsTheProtocol()
{
    std::set<int> ids;
    std::set<QString> names;
    const QByteArray memoryRead = hex("1A 02");
    for (const RigModel &m : civ::rigModels()) {
        const QByteArray row(m.name);
        // The ID is the default address: a device address, not ours or the broadcast.
        QVERIFY2(civ::isRigAddress(m.id),
                 row);
        // The ID query tells the rigs apart by ID alone.
        QVERIFY2(ids.insert(m.id).second, row);
        QVERIFY2(names.insert(m.nameText()).second, row);
        QVERIFY2(m.memoryCount >= 1 && m.memoryLength >= 1, row);
        // A memory reply (sub-command, memory number, text) must fit the receiver.
        QVERIFY2(m.memoryLength + 2 <= civ::MaxDataBytes, row);

        std::set<SettingKind> kinds;
        for (const KeyerSetting &s : m.settings) {
            const QByteArray where = row + ' ' + civ::settingKindInfo(s.kind).key;
            QVERIFY2(kinds.insert(s.kind).second, where);  // one row per kind
            QVERIFY2(s.command.size >= 2 && s.minimum <= s.maximum && s.caption, where);
            // A reply is taken for the row whose read body it starts with:
            // no row's body may start another's, nor a memory's.
            QVERIFY2(!s.readBody().startsWith(memoryRead), where);
            // Of every part: a switch per memory reads each memory's item.
            for (const KeyerSetting &other : m.settings)
                for (int part = 1; part <= s.parts(); ++part)
                    for (int otherPart = 1; otherPart <= other.parts(); ++otherPart)
                        QVERIFY2((&other == &s && part == otherPart) ||
                                     !other.readBody(otherPart).startsWith(s.readBody(part)),
                                 where);
            if (s.coding == ValueCoding::MemoryFrom0 || s.coding == ValueCoding::MemoryFrom1)
                QVERIFY2(s.minimum >= 1 && s.maximum <= m.memoryCount, where);
            // A switch per memory has one for each memory, a bit each.
            if (s.isSwitchPerMemory()) {
                QVERIFY2(s.minimum == 0 && s.maximum == (1 << m.memoryCount) - 1 && s.parts() == m.memoryCount, where);
                for (int v = s.minimum; v <= s.maximum; ++v)
                    for (int part = 1; part <= s.parts(); ++part) {
                        const QByteArray body = s.writeBody(v, part);
                        QVERIFY2(!body.contains(char(civ::EndOfMessage)) && !body.contains(char(civ::Preamble)) &&
                                     s.decode(body.mid(s.command.size)) == s.partValue(v, part) &&
                                     s.withPart(v, part, s.partValue(v, part)) == v,
                                 where);
                    }
                continue;
            }
            // Every value of the range goes out in a frame the receiver
            // takes, without an end mark or a preamble inside, and comes
            // back from a reply carrying the same bytes.
            for (int v = s.minimum; v <= s.maximum; ++v) {
                const QByteArray body = s.writeBody(v);
                if (body.contains(char(civ::EndOfMessage)) || body.contains(char(civ::Preamble)) ||
                    body.size() - 1 > civ::MaxDataBytes || s.decode(body.mid(s.command.size)) != v)
                    QFAIL(qPrintable(QStringLiteral("%1: %2 goes out as %3")
                                         .arg(QString::fromLatin1(where))
                                         .arg(v)
                                         .arg(QString::fromLatin1(body.toHex(' ')))));
                if (s.choices)
                    QVERIFY2(!s.choiceCaption(v).trimmed().isEmpty(), where);
            }
        }
    }
}

void TestCivCore::unknownModels()
{
    for (const QString &name : {QStringLiteral("ic-756pro2"), QStringLiteral("IC-756PRO"), QStringLiteral("IC-756"),
                                QStringLiteral("IC-756Pro "), QStringLiteral("IC-7"), QString()})
        QVERIFY2(!civ::findRigModel(name), qPrintable(name));
}

void TestCivCore::defaultModel()
{
    QCOMPARE(&civ::defaultRigModel(), civ::findRigModel(QStringLiteral("IC-756Pro")));
}

void TestCivCore::unsendableNames_data()
{
    QTest::addColumn<QString>("text");
    // Each unsendable character once, in order; the first is the one a
    // refused store names.
    QTest::addColumn<QStringList>("names");
    const QString grinning = QString::fromUtf8("\U0001F600");
    const QString beaming = QString::fromUtf8("\U0001F601");  // the same high surrogate as grinning
    QTest::newRow("tab") << QStringLiteral("CQ\tTEST") << QStringList{"U+0009"};
    QTest::newRow("printable, not ASCII")
        << QString::fromUtf8("caf\u00e9 \u00fe") << QStringList{"'\u00e9'", "'\u00fe'"};
    // A character outside the BMP is named whole, by its number, however
    // often it comes and whichever characters share one of its halves.
    QTest::newRow("emoji") << QStringLiteral("CQ ") + grinning + QStringLiteral(" TEST") + grinning
                           << QStringList{"U+1F600"};
    QTest::newRow("emoji sharing a half") << grinning + beaming + grinning << QStringList{"U+1F600", "U+1F601"};
    QTest::newRow("emoji after others") << QString::fromUtf8("\u00e9\t") + grinning
                                        << QStringList{"'\u00e9'", "U+0009", "U+1F600"};
    QTest::newRow("highest code point") << QString::fromUtf8("\U0010FFFD") << QStringList{"U+10FFFD"};
    // A half without its partner is all there is to name.
    QTest::newRow("lone high half")
        << QStringLiteral("A") + QChar(0xD83D) + QStringLiteral("B") << QStringList{"U+D83D"};
    QTest::newRow("lone low half, then a pair")
        << QString(QChar(0xDE00)) + grinning << QStringList{"U+DE00", "U+1F600"};
    QTest::newRow("high half at the end") << QStringLiteral("CQ") + QChar(0xD83D) << QStringList{"U+D83D"};
}

// The characters a store refuses, as the messages name them: the window's
// tooltip names them all, a refused store the first.
void TestCivCore::unsendableNames()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    const auto first = civ::firstUnsendableCharacter(text, nullptr);
    QVERIFY(first);
    QCOMPARE(civ::characterName(*first), names.first());
    QCOMPARE(characterNames(civ::unsendableCharacters(civ::preparedKeyerText(text, nullptr), nullptr)), names);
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
