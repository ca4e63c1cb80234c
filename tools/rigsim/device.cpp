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

std::string padded(const std::string &text, int length)
{
    std::string s = text;
    if (static_cast<int>(s.size()) < length)
        s.append(static_cast<std::size_t>(length) - s.size(), ' ');
    return s;
}

}  // namespace

const std::vector<ModelProfile> &allModels()
{
    static const std::vector<ModelProfile> models{
        {"IC-746", 0x56, 50, false, 0, 0, 0},
        {"IC-746Pro", 0x66, 50, true, 0x51, 0x52, 0x53},
        {"IC-756Pro", 0x5C, 55, false, 0, 0, 0},
        {"IC-756Pro2", 0x64, 55, true, 0x47, 0x48, 0x49},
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

bool isValidMemoryText(const std::string &text, int length)
{
    if (static_cast<int>(text.size()) > length)
        return false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E)
            return false;
    }
    return true;
}

std::string validate(const DeviceOptions &o)
{
    const ModelProfile *m = findModel(o.model);
    if (!m) {
        std::string names;
        for (const ModelProfile &p : allModels())
            names += std::string(names.empty() ? "" : ", ") + p.name;
        return "unknown model \"" + o.model + "\" (known: " + names + ")";
    }
    if (o.address < -1 || o.address > 0xFF || o.address == kBroadcastAddress ||
        o.address == kControllerAddress || o.address >= 0xF0)
        return "address must be 01..EF and not E0";
    for (int i = 0; i < 4; ++i)
        if (!isValidMemoryText(o.memories[static_cast<std::size_t>(i)], m->memoryLength))
            return "memory " + std::to_string(i + 1) + " must be printable ASCII of at most " +
                   std::to_string(m->memoryLength) + " characters";
    if (o.keySpeed < 0 || o.keySpeed > kMaxKeySpeed)
        return "key speed must be 0..255";
    if (o.numberStyle < 0 || o.numberStyle > kMaxNumberStyle)
        return "number style must be 0..4";
    if (o.trigger < 0 || o.trigger > kMaxTrigger)
        return "trigger must be 0..3";
    if (o.serialNumber < kMinSerialNumber || o.serialNumber > kMaxSerialNumber)
        return "serial number must be 1..9999";
    if (o.frequencyHz > 9999999999ULL)
        return "frequency must have at most 10 digits";
    return {};
}

Device::Device(const DeviceOptions &o) : profile_(findModel(o.model))
{
    if (!profile_)
        profile_ = findModel("IC-756Pro2");
    state_.model = profile_->name;
    state_.id = profile_->id;
    state_.address = o.address >= 0 ? static_cast<std::uint8_t>(o.address) : profile_->id;
    for (std::size_t i = 0; i < 4; ++i)
        state_.memories[i] = padded(o.memories[i], profile_->memoryLength);
    state_.keySpeed = o.keySpeed;
    state_.numberStyle = o.numberStyle;
    state_.trigger = o.trigger;
    state_.serialNumber = o.serialNumber;
    state_.frequencyHz = o.frequencyHz;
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
            return answerSerialItem(body);
        return kNgBody;
    default:
        return kNgBody;
    }
}

// 1A 02 n reads memory n; 1A 02 n text writes it. A text shorter than the
// memory is stored padded with blanks, so the memory always holds exactly
// its length and a read returns every position.
Bytes Device::answerMemory(const Bytes &body)
{
    if (body.size() < 3 || body[2] < 1 || body[2] > 4)
        return kNgBody;
    std::string &memory = state_.memories[body[2] - 1u];
    if (body.size() == 3) {
        Bytes r(body.begin(), body.end());
        r.insert(r.end(), memory.begin(), memory.end());
        return r;
    }
    const std::string text(body.begin() + 3, body.end());
    if (!isValidMemoryText(text, profile_->memoryLength))
        return kNgBody;
    memory = padded(text, profile_->memoryLength);
    return kOkBody;
}

// 14 0C reads the key speed as two BCD bytes; 14 0C hi lo writes it.
Bytes Device::answerKeySpeed(const Bytes &body)
{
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

// 1A 05 item [value]: the serial-number keying settings under the model's
// own item numbers. Style and trigger are one plain byte, the serial number
// two BCD bytes.
Bytes Device::answerSerialItem(const Bytes &body)
{
    if (body.size() < 3 || !profile_->hasSerialItems)
        return kNgBody;
    const std::uint8_t item = body[2];
    const bool read = body.size() == 3;
    Bytes reply(body.begin(), body.begin() + 3);

    if (item == profile_->styleItem || item == profile_->triggerItem) {
        int &value = item == profile_->styleItem ? state_.numberStyle : state_.trigger;
        const int max = item == profile_->styleItem ? kMaxNumberStyle : kMaxTrigger;
        if (read) {
            reply.push_back(static_cast<std::uint8_t>(value));
            return reply;
        }
        if (body.size() != 4 || body[3] > max)
            return kNgBody;
        value = body[3];
        return kOkBody;
    }
    if (item == profile_->serialItem) {
        if (read) {
            const Bytes v = *toBcd2(std::clamp(state_.serialNumber, 0, 9999));
            reply.insert(reply.end(), v.begin(), v.end());
            return reply;
        }
        if (body.size() != 5)
            return kNgBody;
        const std::optional<int> v = fromBcd2(body[3], body[4]);
        if (!v || *v < kMinSerialNumber || *v > kMaxSerialNumber)
            return kNgBody;
        state_.serialNumber = *v;
        return kOkBody;
    }
    return kNgBody;
}

}  // namespace rigsim
