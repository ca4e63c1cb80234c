#include "rigmodels.h"

using civ::KeyerSetting;
using civ::SettingKind;
using civ::ValueCoding;

QString RigModel::displayName() const
{
    QString text = nameText();
    if (alsoKnownAs)
        text += QStringLiteral(" / ") + QString::fromLatin1(alsoKnownAs);
    return text;
}

const KeyerSetting *RigModel::setting(SettingKind kind) const
{
    for (const KeyerSetting &s : settings)
        if (s.kind == kind)
            return &s;
    return nullptr;
}

namespace {
// The rows that recur from rig to rig. Sources per rig are in docs/models.md.

// 14 0C: the key speed as two BCD bytes, 0000..0255. Only the raw value:
// no published table says how fast these rigs send at a value.
KeyerSetting keySpeed()
{
    return {SettingKind::KeySpeed, {0x14, 0x0C}, ValueCoding::Bcd, 0, 255, "Key Speed"};
}

// The same, on a rig whose command table prints the scale: evenly from
// 6 WPM at 0000 to 48 WPM at 0255.
KeyerSetting keySpeedInWpm()
{
    KeyerSetting row = keySpeed();
    row.wpmAtMinimum = 6;
    row.wpmAtMaximum = 48;
    return row;
}

// The short number styles in the order the IC-746Pro and IC-756Pro2 number
// them; the blanks line the digits up under each other in the window.
const char *const ClassicStyles[] = {"Normal", "190 as ANO", "  90 as NO", "190 as ANT", " 90 as NT"};

// The three contest-number settings of the IC-746Pro and IC-756Pro2: one
// item byte each, the trigger counted from 00 = M1.
std::vector<KeyerSetting> classicSettings(std::uint8_t style, std::uint8_t trigger, std::uint8_t number)
{
    return {keySpeed(),
            {SettingKind::NumberStyle, {0x1A, 0x05, style}, ValueCoding::Byte, 0, 4, "Short numbers style", ClassicStyles},
            {SettingKind::CountUpTrigger, {0x1A, 0x05, trigger}, ValueCoding::MemoryFrom0, 1, 4, "Tri&g"},
            {SettingKind::PresentNumber, {0x1A, 0x05, number}, ValueCoding::Bcd, 1, 9999, "Current Serial Nr"}};
}

// The later rigs number the styles otherwise, and put two bytes after 1A 05.
const char *const LaterStyles[] = {"Normal", "190 as ANO", "190 as ANT", "90 as NO", "90 as NT"};

// The contest-number settings of the later rigs: two item bytes each, the
// trigger counted from 01 = M1, the present number as two BCD bytes.
struct LaterItems {
    std::uint8_t style[2], trigger[2], number[2];
};
std::vector<KeyerSetting> laterSettings(KeyerSetting speed, int memories, LaterItems items)
{
    const auto item = [](const std::uint8_t (&code)[2]) { return civ::CommandBytes{0x1A, 0x05, code[0], code[1]}; };
    return {speed,
            {SettingKind::NumberStyle, item(items.style), ValueCoding::Byte, 0, 4, "Short numbers style", LaterStyles},
            {SettingKind::CountUpTrigger, item(items.trigger), ValueCoding::MemoryFrom1, 1, memories, "Tri&g"},
            {SettingKind::PresentNumber, item(items.number), ValueCoding::Bcd, 1, 9999, "Current Serial Nr"}};
}

const char *const Keyer = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ /?,.@^*";
const char *const KeyerLowerCase = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz /?,.@^*";
// The IC-7800's and IC-756ProIII's tables have no @.
const char *const KeyerNoAt = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ /?,.^*";
const char *const KeyerLowerCaseNoAt = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz /?,.^*";

// The IC-7300MK2 has no single count-up trigger: each of its eight memories
// has a count-up switch of its own, items 02 09 (M1) .. 02 16 (M8).
std::vector<KeyerSetting> mk2Settings(KeyerSetting speed)
{
    return {speed,
            {SettingKind::NumberStyle, {0x1A, 0x05, 0x02, 0x08}, ValueCoding::Byte, 0, 4, "Short numbers style",
             LaterStyles},
            {SettingKind::CountUp, {0x1A, 0x05, 0x02, 0x09}, ValueCoding::SwitchPerMemory, 0, 0xFF, "Count &up"},
            {SettingKind::PresentNumber, {0x1A, 0x05, 0x02, 0x17}, ValueCoding::Bcd, 1, 9999, "Current Serial Nr"}};
}

// What a row says of its rig besides the columns, by name.
enum RowFact : unsigned {
    ReadsBack = 1,                 // its items are known second-hand: every store is read back
    LengthNotPublished = 2,        // no source gives the memory length: the family's is taken
    ContestNumberInAnyMemory = 4,  // '*' may stand in more than one memory
};

struct Row {
    RigModel model;
    unsigned facts = 0;
};

std::vector<RigModel> withFacts(std::initializer_list<Row> rows)
{
    std::vector<RigModel> models;
    models.reserve(rows.size());
    for (const Row &row : rows) {
        RigModel model = row.model;
        model.readsBack = (row.facts & ReadsBack) != 0;
        model.lengthPublished = (row.facts & LengthNotPublished) == 0;
        model.contestNumberInOneMemory = (row.facts & ContestNumberInAnyMemory) == 0;
        models.push_back(std::move(model));
    }
    return models;
}
}  // namespace

namespace civ {

const std::vector<RigModel> &rigModels()
{
    // The IC-756 models keep 55 characters per memory, the IC-746 ones 50.
    // The IC-7400 answers with the IC-746Pro's ID. The later rigs keep 70
    // characters and have a keyer character table of their own. A rig whose
    // contest items or memory length are known only second-hand reads back
    // every store (readsBack).
    const KeyerSetting raw = keySpeed();
    const KeyerSetting wpm = keySpeedInWpm();
    static const std::vector<RigModel> models = withFacts({
        // name          id    mems len  settings                          characters      lower case  also
        {{"IC-746",     0x56, 4,   50,  {raw}}},
        {{"IC-746Pro",  0x66, 4,   50,  classicSettings(0x51, 0x52, 0x53), nullptr,        false,      "IC-7400"}},
        {{"IC-756Pro",  0x5C, 4,   55,  {raw}}},
        {{"IC-756Pro2", 0x64, 4,   55,  classicSettings(0x47, 0x48, 0x49)}},
        // The later rigs' items: style, trigger, present number (docs/models.md).
        {{"IC-7410",    0x80, 4,   70,  laterSettings(wpm, 4, {{0x00, 0x65}, {0x00, 0x66}, {0x00, 0x67}}),
                                                                          KeyerLowerCase, true},       ReadsBack},
        {{"IC-9100",    0x7C, 4,   70,  laterSettings(raw, 4, {{0x00, 0x92}, {0x00, 0x93}, {0x00, 0x94}}),
                                                                          KeyerLowerCase, true},       ReadsBack},
        {{"IC-7000",    0x70, 4,   70,  laterSettings(raw, 4, {{0x00, 0x97}, {0x00, 0x98}, {0x00, 0x99}}),
                                                                          Keyer},                      ReadsBack},
        {{"IC-7700",    0x74, 4,   70,  {raw},                             Keyer}},
        {{"IC-7300",    0x94, 8,   70,  laterSettings(wpm, 8, {{0x01, 0x55}, {0x01, 0x56}, {0x01, 0x57}}),
                                                                          Keyer},                      ReadsBack},
        {{"IC-9700",    0xA2, 8,   70,  laterSettings(wpm, 8, {{0x02, 0x18}, {0x02, 0x19}, {0x02, 0x20}}),
                                                                          Keyer},                      ReadsBack},
        {{"IC-705",     0xA4, 8,   70,  laterSettings(raw, 8, {{0x02, 0x46}, {0x02, 0x47}, {0x02, 0x48}}),
                                                                          Keyer},                      ReadsBack},
        {{"IC-7610",    0x98, 8,   70,  laterSettings(wpm, 8, {{0x02, 0x22}, {0x02, 0x23}, {0x02, 0x24}}),
                                                                          Keyer},                      ReadsBack},
        {{"IC-7851",    0x8E, 8,   70,  {raw},                             Keyer}},
        // No source gives these rigs' memory length: their family's is taken,
        // the help says so, and every store is read back.
        {{"IC-756ProIII", 0x6E, 4, 55,  {raw},                             KeyerLowerCaseNoAt, true},  LengthNotPublished | ReadsBack},
        {{"IC-7800",    0x6A, 4,   70,  {raw},                             KeyerNoAt},                  LengthNotPublished | ReadsBack},
        // Their keyer characters are not known either: any printable ASCII
        // goes, and the rig's NG says what it refuses.
        {{"IC-7100",    0x88, 4,   70,  laterSettings(wpm, 4, {{0x01, 0x29}, {0x01, 0x30}, {0x01, 0x31}})},
                                                                                                       LengthNotPublished | ReadsBack},
        {{"IC-7300MK2", 0xB6, 8,   70,  mk2Settings(wpm)},                                             LengthNotPublished | ReadsBack | ContestNumberInAnyMemory},
        {{"IC-905",     0xAC, 8,   70,  {raw},                             Keyer},                      LengthNotPublished | ReadsBack},
    });
    return models;
}

const RigModel &defaultRigModel()
{
    static const RigModel &model = *findRigModel(QStringLiteral("IC-756Pro"));
    return model;
}

const RigModel *findRigModel(const QString &name, Qt::CaseSensitivity cs)
{
    for (const RigModel &model : rigModels()) {
        if (name.compare(QLatin1String(model.name), cs) == 0)
            return &model;
    }
    return nullptr;
}

QString modelNamesText()
{
    QStringList names;
    for (const RigModel &model : rigModels())
        names << model.nameText();
    return names.join(QStringLiteral(", "));
}

const std::vector<int> &supportedBaudRates()
{
    // The faster rates are those of the later rigs' USB CI-V ports.
    static const std::vector<int> rates = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return rates;
}

QString modelIdText(std::uint8_t id)
{
    return QStringLiteral("%1").arg(id, 2, 16, QLatin1Char('0')).toUpper();
}

QStringList modelsWithId(std::uint8_t id)
{
    QStringList names;
    for (const RigModel &m : rigModels())
        if (m.id == id)
            names << m.nameText();
    return names;
}

}  // namespace civ
