// CI-V framing as the rig side of the line sees it: building reply frames,
// cutting the controller's byte stream into frames, and the two-byte BCD
// numbers that some bodies carry.
//
// This code is deliberately separate from the program's own frame code, so
// that the simulator is an independent peer for the program's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rigsim {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kPreamble = 0xFE;
constexpr std::uint8_t kEndOfFrame = 0xFD;
constexpr std::uint8_t kCollision = 0xFC;  // jammer code: aborts the frame being received
constexpr std::uint8_t kOk = 0xFB;
constexpr std::uint8_t kNg = 0xFA;
constexpr std::uint8_t kControllerAddress = 0xE0;
constexpr std::uint8_t kBroadcastAddress = 0x00;

// Longest body the reader keeps; a longer frame is dropped as a whole.
constexpr std::size_t kMaxBody = 256;

struct Frame {
    std::uint8_t to = 0;
    std::uint8_t from = 0;
    Bytes body;  // command number and everything after it, up to (not incl.) FD
};

// FE FE to from body FD.
Bytes encodeFrame(std::uint8_t to, std::uint8_t from, const Bytes &body);

// Cuts a byte stream into frames. Bytes outside a frame are ignored; a run of
// two or more FE starts a frame; FE FE inside a frame restarts it (the frame
// before it was cut short); FC aborts the frame; a frame without a command
// byte, or with a body longer than kMaxBody, is dropped. State lasts from one
// call to the next, so a frame may arrive in any number of pieces.
class FrameReader {
public:
    // Feeds one byte; returns a frame when this byte completed one.
    std::optional<Frame> feed(std::uint8_t b);
    void reset();

private:
    enum class State { Idle, OneFe, InFrame, Skip };
    State state_ = State::Idle;
    Bytes raw_;        // bytes after the preamble: to, from, body...
    bool sawFe_ = false;  // last byte inside the frame was FE
};

// Two BCD bytes, most significant digit first: 1234 -> 12 34.
// Returns nothing for values outside 0..9999.
std::optional<Bytes> toBcd2(int value);
// Decodes two BCD bytes; nothing when a digit is not 0..9.
std::optional<int> fromBcd2(std::uint8_t hi, std::uint8_t lo);

// Frequency in Hz as five BCD bytes, least significant digit pair first,
// as CI-V carries frequencies: 14 025 000 Hz -> 00 50 02 14 00.
Bytes frequencyToBcd5(std::uint64_t hz);
std::optional<std::uint64_t> frequencyFromBcd5(const Bytes &five);

// "FE FE 64 E0 FD" style text of bytes, and its inverse (blanks optional
// between bytes; nothing on a malformed text).
std::string toHex(const Bytes &bytes);
std::optional<Bytes> fromHex(const std::string &text);

}  // namespace rigsim
