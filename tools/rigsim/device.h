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

struct ModelProfile {
    const char *name;          // "IC-756Pro2"
    std::uint8_t id;           // model ID, also the default CI-V address
    int memoryLength;          // characters per keyer memory
    bool hasSerialItems;       // short number style, count-up trigger, serial number
    std::uint8_t styleItem;    // 1A 05 item numbers of those three settings
    std::uint8_t triggerItem;
    std::uint8_t serialItem;
};

// The four supported models; nullptr for any other name (exact match).
const ModelProfile *findModel(const std::string &name);
const std::vector<ModelProfile> &allModels();

// Ranges the rig accepts.
constexpr int kMaxKeySpeed = 255;
constexpr int kMaxNumberStyle = 4;
constexpr int kMaxTrigger = 3;
constexpr int kMinSerialNumber = 1;
constexpr int kMaxSerialNumber = 9999;

// What a device holds. Memories are always exactly memoryLength characters
// (padded with blanks), as the rig keeps them.
struct DeviceState {
    std::string model;
    std::uint8_t id = 0;
    std::uint8_t address = 0;
    std::array<std::string, 4> memories;
    int keySpeed = 0;
    int numberStyle = 0;     // meaningful only on models with serial items
    int trigger = 0;
    int serialNumber = 1;
    std::uint64_t frequencyHz = 0;
};

// Starting state of one device. Memory texts shorter than the model's length
// are padded with blanks.
struct DeviceOptions {
    std::string model = "IC-756Pro2";
    int address = -1;  // -1: the model's ID
    std::array<std::string, 4> memories;
    int keySpeed = 128;
    int numberStyle = 0;
    int trigger = 0;
    int serialNumber = 1;
    std::uint64_t frequencyHz = 14025000;
};

// Checks the options against the model; returns an error text or "".
std::string validate(const DeviceOptions &options);

class Device {
public:
    // options must have passed validate().
    explicit Device(const DeviceOptions &options);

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
    Bytes answerSerialItem(const Bytes &body);

    const ModelProfile *profile_;
    DeviceState state_;
};

// Pads or checks a memory text: printable ASCII (20..7E), at most length.
bool isValidMemoryText(const std::string &text, int length);

}  // namespace rigsim
