// One simulated transceiver on the CI-V line: its model profile, its state
// (keyer memories, key speed, serial-number keying settings, frequency) and
// the answer it gives to each command addressed to it.
#pragma once

#include "frame.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rigsim {

// Most keyer memories a model has; DeviceOptions holds this many texts.
constexpr int kMaxMemories = 8;

// How the count-up trigger's byte names a memory: the older rigs count from
// 00 (IC-756Pro2: 00 = M1), the later ones from 01 (IC-7300: 01..08 =
// M1..M8).
enum class TriggerCoding { FromZero, FromOne };

struct ModelProfile {
    const char *name;          // "IC-756Pro2"
    std::uint8_t id;           // model ID, also the default CI-V address
    int memoryCount;           // keyer memories; 1A 02 takes channels 01..memoryCount
    int memoryLength;          // characters per keyer memory
    // Every character a keyer memory accepts; must include the blank, which
    // pads a shorter text.
    std::string memoryCharacters;
    // The contest-number settings under 1A 05: short number style, count-up
    // trigger, serial number. Each item code is one byte on older rigs
    // (IC-756Pro2: 1A 05 47) and two on newer ones (IC-7000: 1A 05 00 97); a
    // model has all three or none (empty codes).
    Bytes styleItem;
    Bytes triggerItem;
    Bytes serialItem;
    // With the items: the trigger names one of triggerChoices memories, the
    // serial number is 1..maxSerialNumber. Without them both are 0.
    int triggerChoices;
    int maxSerialNumber;
    // The byte that names the first memory in the trigger item.
    TriggerCoding triggerCoding = TriggerCoding::FromZero;
    // Whether the rig has the key speed level 14 0C; one without it answers
    // NG to reads and writes alike.
    bool hasKeySpeed = true;
    // A count-up switch per memory instead of one trigger (IC-7300MK2): the
    // item of M1 under 1A 05; M2.. follow it, the item numbers counting on
    // in BCD (02 09 = M1 .. 02 16 = M8). Each switch is one byte, 00 off,
    // 01 on. Empty on the other models.
    Bytes countUpItem = {};

    bool hasSerialItems() const { return !serialItem.empty(); }
    // The count-up switch item of memory index 0..memoryCount-1.
    Bytes countUpItemOf(int memoryIndex) const;
    // The trigger item's byte for memory index 0..triggerChoices-1, and back
    // (-1 for a byte that names no memory of the model).
    int triggerByte(int memoryIndex) const;
    int triggerIndex(int byte) const;
    // True when `text` fits a keyer memory: at most memoryLength characters,
    // every one of them in memoryCharacters.
    bool acceptsMemoryText(const std::string &text) const;
};

// Printable ASCII, 20..7E: what the older models' memories are simulated to take.
const std::string &printableAscii();

// The models the simulator knows; nullptr for any other name (exact match).
const ModelProfile *findModel(const std::string &name);
const std::vector<ModelProfile> &allModels();

// Ranges the rig accepts. The trigger and the serial number are further
// bounded per model (ModelProfile::triggerChoices, maxSerialNumber).
constexpr int kMaxKeySpeed = 255;
constexpr int kMaxNumberStyle = 4;
constexpr int kMinSerialNumber = 1;
constexpr int kMaxSerialNumber = 9999;  // what two BCD bytes carry

// What a device holds. There are always memoryCount memories of exactly
// memoryLength characters each (padded with blanks), as the rig keeps them.
struct DeviceState {
    std::string model;
    std::uint8_t id = 0;
    std::uint8_t address = 0;
    std::vector<std::string> memories;
    int keySpeed = 0;
    int numberStyle = 0;     // meaningful only on models with serial items
    int trigger = 0;         // the count-up memory, 0 for M1 whatever the coding
    int serialNumber = 1;
    int countUp = 0;         // the count-up switches: bit 0 for M1 .. bit 7 for M8
    std::uint64_t frequencyHz = 0;
};

// Starting state of one device. Memory texts shorter than the model's length
// are padded with blanks; texts beyond the model's memory count must be empty.
struct DeviceOptions {
    std::string model = "IC-756Pro2";
    int address = -1;  // -1: the model's ID
    std::array<std::string, kMaxMemories> memories;
    int keySpeed = 128;
    int numberStyle = 0;
    int trigger = 0;
    int serialNumber = 1;
    int countUp = 0;  // bit 0 for M1 ..; only on a model with count-up switches
    // Characters a memory really keeps, fewer than the model's length: a
    // rig that cuts a text short yet answers OK. 0: the model's length.
    int realMemoryLength = 0;
    // The byte a memory is padded with after its text: a blank, or 00 as
    // some rigs (and other programs) leave it.
    std::uint8_t padByte = ' ';
    std::uint64_t frequencyHz = 14025000;
};

// Checks the options against the model; returns an error text or "".
std::string validate(const DeviceOptions &options);
// The same against a given profile (options.model is not looked up).
std::string validate(const ModelProfile &profile, const DeviceOptions &options);

class Device {
public:
    // options must have passed validate().
    explicit Device(const DeviceOptions &options);
    // A device of a profile that is not in the model table (options.model is
    // not looked up); the profile must outlive the device.
    Device(const ModelProfile &profile, const DeviceOptions &options);

    const ModelProfile &profile() const { return *profile_; }
    std::uint8_t address() const { return state_.address; }
    const DeviceState &state() const { return state_; }
    void setState(const DeviceState &state) { state_ = state; }

    // The reply body to a command body addressed to this device
    // (FB, FA or data). Writes change the state.
    Bytes answer(const Bytes &body);
    // The reply body to the ID query: 19 00 id.
    Bytes idReply() const;

private:
    Bytes answerMemory(const Bytes &body);
    Bytes answerKeySpeed(const Bytes &body);
    Bytes answerSettingsItem(const Bytes &body);
    Bytes answerCountUp(const Bytes &body, int memoryIndex, std::size_t valueAt);
    void init(const DeviceOptions &options);

    const ModelProfile *profile_;
    DeviceState state_;
    int keptLength_ = 0;  // characters a memory keeps
    char padByte_ = ' ';  // what fills a memory after its text
};

}  // namespace rigsim
