#include "device.h"

#include <algorithm>

namespace rigsim {

namespace {

constexpr std::uint8_t kCmdReadFrequency = 0x03;
constexpr std::uint8_t kCmdSetFrequency = 0x05;
constexpr std::uint8_t kCmdSelectVfo = 0x07;
constexpr std::uint8_t kCmdLevel = 0x14;
constexpr std::uint8_t kSubKeySpeed = 0x0C;
constexpr std::uint8_t kCmdId = 0x19;
constexpr std::uint8_t kCmdSettings = 0x1A;
constexpr std::uint8_t kSubKeyerMemory = 0x02;
constexpr std::uint8_t kSubMenuItem = 0x05;

const Bytes kOkBody{kOk};
const Bytes kNgBody{kNg};

std::string padded(const std::string &text, int length, char pad = ' ')
{
    std::string s = text;
    if (static_cast<int>(s.size()) < length)
        s.append(static_cast<std::size_t>(length) - s.size(), pad);
    return s;
}

}  // namespace

const std::string &printableAscii()
{
    static const std::string chars = [] {
        std::string s;
        for (char c = 0x20; c <= 0x7E; ++c)
            s.push_back(c);
        return s;
    }();
    return chars;
}

const std::vector<ModelProfile> &allModels()
{
    // The keyer-memory character tables of the newer manuals: digits, capital
    // letters, the blank, / ? , . @, ^ (sends the next letters run together)
    // and * (stands for the contest number). Some add the small letters.
    static const std::string keyer = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ /?,.@^*";
    static const std::string keyerSmall = keyer + "abcdefghijklmnopqrstuvwxyz";
    // The IC-7800's and IC-756PROIII's tables have no @.
    static const std::string keyerNoAt = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ /?,.^*";
    static const std::string keyerNoAtSmall = keyerNoAt + "abcdefghijklmnopqrstuvwxyz";
    static const std::vector<ModelProfile> models{
        {"IC-746", 0x56, 4, 50, printableAscii(), {}, {}, {}, 0, 0},
        // The IC-7400 answers with the same ID 66 (IC-7400 Instruction Manual,
        // Control command, p. 94), so this row stands for it as well.
        {"IC-746Pro", 0x66, 4, 50, printableAscii(), {0x51}, {0x52}, {0x53}, 4, 9999},
        {"IC-756Pro", 0x5C, 4, 55, printableAscii(), {}, {}, {}, 0, 0},
        {"IC-756Pro2", 0x64, 4, 55, printableAscii(), {0x47}, {0x48}, {0x49}, 4, 9999},
        // The later rigs below name the count-up memory from 01 (01 = M1) and
        // carry the present number in two BCD bytes, 0001..9999.
        // ID: Hamlib rigs/icom/ic7300.c, wfview IC-705.rig; memories, characters: IC-705 CI-V
        // Reference Guide, Keyer memory content (p. 19); items 1A 05 02 46/47/48: NR5P/righelm
        // models/ic705.rs, from the same guide
        {"IC-705", 0xA4, 8, 70, keyer, {0x02, 0x46}, {0x02, 0x47}, {0x02, 0x48}, 8, 9999,
         TriggerCoding::FromOne},
        // ID: IC-7000 Instruction Manual, Control command (p. 144); memories, characters: MYC_project
        // IC-7000 device description (dk1ri); items 1A 05 00 97/98/99 and the trigger 1 = M1 ..
        // 4 = M4: the manual's command table as HamRadioLink doc/civ/ic7000.civ gives it
        {"IC-7000", 0x70, 4, 70, keyer, {0x00, 0x97}, {0x00, 0x98}, {0x00, 0x99}, 4, 9999,
         TriggerCoding::FromOne},
        // ID: IC-7300 full manual, Remote control (p. 19-2); memories, characters: MYC_project
        // IC-7300 device description (dk1ri); items 1A 05 01 55/56/57: HamRadioLink
        // doc/civ/ic7300.civ and NR5P/righelm models/ic7300.rs, from the manual's chapter 19
        {"IC-7300", 0x94, 8, 70, keyer, {0x01, 0x55}, {0x01, 0x56}, {0x01, 0x57}, 8, 9999,
         TriggerCoding::FromOne},
        // IC-7410 Instruction Manual, Remote jack (CI-V) information (p. 101) and Memory keyer
        // contents (p. 107); items 1A 05 00 65/66/67: HamRadioLink doc/civ/ic7410.civ (p. 104)
        {"IC-7410", 0x80, 4, 70, keyerSmall, {0x00, 0x65}, {0x00, 0x66}, {0x00, 0x67}, 4, 9999,
         TriggerCoding::FromOne},
        // ID: IC-7610 I/Q Reference Guide, Command format; memories (8 as in Hamlib
        // rigs/icom/ic7610.c), characters: IC-7610 CI-V Reference Guide, Memory keyer content
        // (p. 13); items 1A 05 02 22/23/24: HamRadioLink doc/civ/ic7610.civ, from the same guide
        {"IC-7610", 0x98, 8, 70, keyer, {0x02, 0x22}, {0x02, 0x23}, {0x02, 0x24}, 8, 9999,
         TriggerCoding::FromOne},
        // IC-7700 Instruction Manual, Remote jack (CI-V) information (p. 14-2) and Memory keyer
        // contents (p. 14-10, the printing that lists @); key speed: Hamlib rigs/icom/ic7700.c
        {"IC-7700", 0x74, 4, 70, keyer, {}, {}, {}, 0, 0},
        // ID: Hamlib rigs/icom/ic785x.c, wfview IC-785x.rig; memories, characters: IC-7851
        // Instruction Manual, Memory keyer content (p. 18-10); key speed: Hamlib ic785x.c
        {"IC-7851", 0x8E, 8, 70, keyer, {}, {}, {}, 0, 0},
        // IC-9100 Instruction Manual, Remote jack (CI-V) information (p. 183) and Memory keyer
        // contents (p. 191); items 1A 05 00 92/93/94: nromey/JJFlex-NG Radios/Icom.cs, from the
        // manual's command table
        {"IC-9100", 0x7C, 4, 70, keyerSmall, {0x00, 0x92}, {0x00, 0x93}, {0x00, 0x94}, 4, 9999,
         TriggerCoding::FromOne},
        // ID: IC-9700 CI-V Reference Guide, Data format (p. 3); memories, characters: MYC_project
        // IC-9700 device description (dk1ri); items 1A 05 02 18/19/20: HamRadioLink
        // doc/civ/ic9700.civ, from the same guide
        {"IC-9700", 0xA2, 8, 70, keyer, {0x02, 0x18}, {0x02, 0x19}, {0x02, 0x20}, 8, 9999,
         TriggerCoding::FromOne},
        // No source gives the memory length of the rigs below; each is simulated with its family's
        // (55 for the IC-756 line, 70 for the later rigs). --real-length plays a rig that keeps fewer.
        // IC-756PROIII manual, Remote jack (CI-V) information (p. 110) and Control command, channel
        // code for memory keyer (p. 114)
        {"IC-756ProIII", 0x6E, 4, 55, keyerNoAtSmall, {}, {}, {}, 0, 0},
        // IC-7800 Instruction Manual, Remote jack (CI-V) information (p. 14-2) and Codes for memory
        // keyer contents (p. 14-9)
        {"IC-7800", 0x6A, 4, 70, keyerNoAt, {}, {}, {}, 0, 0},
        // ID: IC-7100 Instruction Manual, Remote jack (CI-V) information (p. 20-2); memories and items
        // 1A 05 01 29/30/31: HamRadioLink doc/civ/ic7100.civ, from the manual's command table. Its keyer
        // characters are not known: printable ASCII is taken.
        {"IC-7100", 0x88, 4, 70, printableAscii(), {0x01, 0x29}, {0x01, 0x30}, {0x01, 0x31}, 4, 9999,
         TriggerCoding::FromOne},
        // HamRadioLink doc/civ/ic7300mk2.civ, from Icom's IC-7300MK2 CI-V guide: ID B6, the style
        // 02 08, a count-up switch per memory 02 09 (M1) .. 02 16 (M8) and the present number 02 17;
        // no single trigger. Keyer characters not known: printable ASCII.
        {"IC-7300MK2", 0xB6, 8, 70, printableAscii(), {0x02, 0x08}, {}, {0x02, 0x17}, 0, 9999,
         TriggerCoding::FromOne, true, {0x02, 0x09}},
        // ID: Hamlib rigs/icom/ic7300.c; memories, characters: IC-905 CI-V Reference Guide, Keyer
        // memory content (p. 20)
        {"IC-905", 0xAC, 8, 70, keyer, {}, {}, {}, 0, 0},
    };
    return models;
}

const ModelProfile *findModel(const std::string &name)
{
    for (const ModelProfile &m : allModels())
        if (name == m.name)
            return &m;
    return nullptr;
}

int ModelProfile::triggerByte(int memoryIndex) const
{
    return triggerCoding == TriggerCoding::FromOne ? memoryIndex + 1 : memoryIndex;
}

int ModelProfile::triggerIndex(int byte) const
{
    const int index = triggerCoding == TriggerCoding::FromOne ? byte - 1 : byte;
    return index >= 0 && index < triggerChoices ? index : -1;
}

Bytes ModelProfile::countUpItemOf(int memoryIndex) const
{
    // The item numbers are decimal, coded in BCD: 02 09, 02 10, .. 02 16.
    int number = 0;
    for (std::uint8_t b : countUpItem)
        number = number * 100 + (b >> 4) * 10 + (b & 0x0F);
    number += memoryIndex;
    Bytes item(countUpItem.size());
    for (std::size_t i = item.size(); i-- > 0; number /= 100)
        item[i] = static_cast<std::uint8_t>(((number / 10) % 10) << 4 | (number % 10));
    return item;
}

bool ModelProfile::acceptsMemoryText(const std::string &text) const
{
    if (static_cast<int>(text.size()) > memoryLength)
        return false;
    for (char c : text)
        if (memoryCharacters.find(c) == std::string::npos)
            return false;
    return true;
}

namespace {

std::string describeCharacters(const std::string &chars)
{
    return chars == printableAscii() ? "printable ASCII" : "the characters \"" + chars + "\"";
}

}  // namespace

std::string validate(const DeviceOptions &o)
{
    const ModelProfile *m = findModel(o.model);
    if (!m) {
        std::string names;
        for (const ModelProfile &p : allModels())
            names += std::string(names.empty() ? "" : ", ") + p.name;
        return "unknown model \"" + o.model + "\" (known: " + names + ")";
    }
    return validate(*m, o);
}

std::string validate(const ModelProfile &m, const DeviceOptions &o)
{
    if (o.address < -1 || o.address > 0xFF || o.address == kBroadcastAddress ||
        o.address == kControllerAddress || o.address >= 0xF0)
        return "address must be 01..EF and not E0";
    for (int i = 0; i < kMaxMemories; ++i) {
        const std::string &text = o.memories[static_cast<std::size_t>(i)];
        if (i >= m.memoryCount && !text.empty())
            return "memory " + std::to_string(i + 1) + ": the " + m.name + " has " +
                   std::to_string(m.memoryCount) + " memories";
        if (!m.acceptsMemoryText(text))
            return "memory " + std::to_string(i + 1) + " must be " +
                   describeCharacters(m.memoryCharacters) + ", at most " +
                   std::to_string(m.memoryLength) + " of them";
    }
    if (o.keySpeed < 0 || o.keySpeed > kMaxKeySpeed)
        return "key speed must be 0..255";
    if (o.numberStyle < 0 || o.numberStyle > kMaxNumberStyle)
        return "number style must be 0..4";
    // A model without the contest-number items keeps the values unused; they
    // are held to the widest ranges so the state stays sensible.
    const int choices = !m.triggerItem.empty() ? m.triggerChoices : kMaxMemories;
    const int maxSerial = m.hasSerialItems() ? m.maxSerialNumber : kMaxSerialNumber;
    if (o.trigger < 0 || o.trigger >= choices)
        return "trigger must be 0.." + std::to_string(choices - 1);
    if (o.serialNumber < kMinSerialNumber || o.serialNumber > maxSerial)
        return "serial number must be 1.." + std::to_string(maxSerial);
    if (o.countUp < 0 || o.countUp >= (1 << m.memoryCount) || (o.countUp && m.countUpItem.empty()))
        return std::string("count-up switches: the ") + m.name +
               (m.countUpItem.empty() ? " has none" : " has one per memory, M1..M" + std::to_string(m.memoryCount));
    if (o.realMemoryLength < 0 || o.realMemoryLength > m.memoryLength)
        return "real memory length must be 1.." + std::to_string(m.memoryLength);
    if (o.frequencyHz > 9999999999ULL)
        return "frequency must have at most 10 digits";
    return {};
}

Device::Device(const DeviceOptions &o) : profile_(findModel(o.model))
{
    if (!profile_)
        profile_ = findModel("IC-756Pro2");
    init(o);
}

Device::Device(const ModelProfile &profile, const DeviceOptions &o) : profile_(&profile)
{
    init(o);
}

void Device::init(const DeviceOptions &o)
{
    state_.model = profile_->name;
    state_.id = profile_->id;
    state_.address = o.address >= 0 ? static_cast<std::uint8_t>(o.address) : profile_->id;
    state_.memories.resize(static_cast<std::size_t>(profile_->memoryCount));
    state_.keySpeed = o.keySpeed;
    state_.numberStyle = o.numberStyle;
    state_.trigger = o.trigger;
    state_.serialNumber = o.serialNumber;
    state_.countUp = o.countUp;
    state_.frequencyHz = o.frequencyHz;
    keptLength_ = o.realMemoryLength > 0 ? o.realMemoryLength : profile_->memoryLength;
    padByte_ = static_cast<char>(o.padByte);
    for (std::size_t i = 0; i < state_.memories.size(); ++i)
        state_.memories[i] = padded(o.memories[i].substr(0, static_cast<std::size_t>(keptLength_)), keptLength_, padByte_);
}

Bytes Device::idReply() const
{
    return Bytes{kCmdId, 0x00, profile_->id};
}

Bytes Device::answer(const Bytes &body)
{
    if (body.empty())
        return kNgBody;
    switch (body[0]) {
    case kCmdReadFrequency:
        if (body.size() == 1) {
            Bytes r{kCmdReadFrequency};
            const Bytes f = frequencyToBcd5(state_.frequencyHz);
            r.insert(r.end(), f.begin(), f.end());
            return r;
        }
        return kNgBody;
    case kCmdSetFrequency:
        // Accepted so that general rig-control programs can talk to us; a
        // well-formed frequency is kept and read back by 03.
        if (body.size() == 6) {
            if (auto hz = frequencyFromBcd5(Bytes(body.begin() + 1, body.end())))
                state_.frequencyHz = *hz;
        }
        return kOkBody;
    case kCmdSelectVfo:
        return kOkBody;
    case kCmdLevel:
        if (body.size() >= 2 && body[1] == kSubKeySpeed)
            return answerKeySpeed(body);
        return kNgBody;
    case kCmdId:
        if (body.size() == 2 && body[1] == 0x00)
            return idReply();
        return kNgBody;
    case kCmdSettings:
        if (body.size() >= 2 && body[1] == kSubKeyerMemory)
            return answerMemory(body);
        if (body.size() >= 2 && body[1] == kSubMenuItem)
            return answerSettingsItem(body);
        return kNgBody;
    default:
        return kNgBody;
    }
}

// 1A 02 n reads memory n; 1A 02 n text writes it. A text shorter than the
// memory is stored padded with blanks, so the memory always holds exactly
// its length and a read returns every position. A text that is too long or
// has a character the model does not take is refused whole. A device with
// a real length below the model's keeps the text's start and says OK.
Bytes Device::answerMemory(const Bytes &body)
{
    if (body.size() < 3 || body[2] < 1 || body[2] > state_.memories.size())
        return kNgBody;
    std::string &memory = state_.memories[body[2] - 1u];
    if (body.size() == 3) {
        Bytes r(body.begin(), body.end());
        r.insert(r.end(), memory.begin(), memory.end());
        return r;
    }
    const std::string text(body.begin() + 3, body.end());
    if (!profile_->acceptsMemoryText(text))
        return kNgBody;
    memory = padded(text.substr(0, static_cast<std::size_t>(keptLength_)), keptLength_, padByte_);
    return kOkBody;
}

// 14 0C reads the key speed as two BCD bytes; 14 0C hi lo writes it. A model
// without the level refuses both.
Bytes Device::answerKeySpeed(const Bytes &body)
{
    if (!profile_->hasKeySpeed)
        return kNgBody;
    if (body.size() == 2) {
        Bytes r{kCmdLevel, kSubKeySpeed};
        const Bytes v = *toBcd2(std::clamp(state_.keySpeed, 0, 9999));
        r.insert(r.end(), v.begin(), v.end());
        return r;
    }
    if (body.size() != 4)
        return kNgBody;
    const std::optional<int> v = fromBcd2(body[2], body[3]);
    if (!v || *v > kMaxKeySpeed)
        return kNgBody;
    state_.keySpeed = *v;
    return kOkBody;
}

// 1A 05 item [value]: the contest-number settings under the model's own item
// codes, one or two bytes long. Style and trigger are one byte, the trigger
// naming the memory in the model's coding; the serial number is two BCD
// bytes. A code the model does not have, or one cut short, is refused.
Bytes Device::answerSettingsItem(const Bytes &body)
{
    const auto is = [&body](const Bytes &item) {
        return !item.empty() && body.size() >= 2 + item.size() &&
               std::equal(item.begin(), item.end(), body.begin() + 2);
    };
    const ModelProfile &m = *profile_;
    if (!m.countUpItem.empty())
        for (int i = 0; i < m.memoryCount; ++i)
            if (is(m.countUpItemOf(i)))
                return answerCountUp(body, i, 2 + m.countUpItem.size());
    const Bytes *item = is(m.styleItem)     ? &m.styleItem
                        : is(m.triggerItem) ? &m.triggerItem
                        : is(m.serialItem)  ? &m.serialItem
                                            : nullptr;
    if (!item)
        return kNgBody;
    const std::size_t valueAt = 2 + item->size();
    const bool read = body.size() == valueAt;
    Bytes reply(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(valueAt));

    if (item == &m.styleItem) {
        if (read) {
            reply.push_back(static_cast<std::uint8_t>(state_.numberStyle));
            return reply;
        }
        if (body.size() != valueAt + 1 || body[valueAt] > kMaxNumberStyle)
            return kNgBody;
        state_.numberStyle = body[valueAt];
        return kOkBody;
    }
    if (item == &m.triggerItem) {
        if (read) {
            reply.push_back(static_cast<std::uint8_t>(m.triggerByte(state_.trigger)));
            return reply;
        }
        const int index = body.size() == valueAt + 1 ? m.triggerIndex(body[valueAt]) : -1;
        if (index < 0)
            return kNgBody;
        state_.trigger = index;
        return kOkBody;
    }
    if (read) {
        const Bytes v = *toBcd2(std::clamp(state_.serialNumber, 0, 9999));
        reply.insert(reply.end(), v.begin(), v.end());
        return reply;
    }
    if (body.size() != valueAt + 2)
        return kNgBody;
    const std::optional<int> v = fromBcd2(body[valueAt], body[valueAt + 1]);
    if (!v || *v < kMinSerialNumber || *v > m.maxSerialNumber)
        return kNgBody;
    state_.serialNumber = *v;
    return kOkBody;
}

// One memory's count-up switch: 00 off, 01 on.
Bytes Device::answerCountUp(const Bytes &body, int memoryIndex, std::size_t valueAt)
{
    const int bit = 1 << memoryIndex;
    if (body.size() == valueAt) {
        Bytes reply(body.begin(), body.end());
        reply.push_back((state_.countUp & bit) ? 0x01 : 0x00);
        return reply;
    }
    if (body.size() != valueAt + 1 || body[valueAt] > 0x01)
        return kNgBody;
    state_.countUp = body[valueAt] ? state_.countUp | bit : state_.countUp & ~bit;
    return kOkBody;
}

}  // namespace rigsim
