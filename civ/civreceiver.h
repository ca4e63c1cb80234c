// The byte-wise CI-V receiver: assembles frames from the bytes of the line,
// one byte at a time, and drops whatever cannot be a frame.
#pragma once

#include "civmessage.h"

#include <cstdint>
#include <optional>

// The receiver checks the frame's shape only: both addresses below F0, a
// source other than our own (that frame is the echo of what we sent), a
// command it knows. Which frames count (replies to us from the rig, ID
// replies from anyone) is for the caller to decide.
class CivReceiver {
public:
    enum class State : std::uint8_t { Idle, Preamble, ToAddress, FromAddress, Command, Data };

    // Examines one byte; returns the frame that this byte completed, if any.
    std::optional<civ::Message> feed(std::uint8_t byte);

    State state() const;
    bool hasFrameInProgress() const;
    int frameLength() const;   // data bytes of the frame in progress, -1 without one
    void reset();              // back to Idle, nothing in progress

private:
    // Drops the frame in progress; the byte that caused it is consumed too.
    void discard();

    State m_state = State::Idle;
    civ::Message m_frame;  // meaningful from ToAddress on
};
