// One CI-V frame as the receiver assembles it.
#pragma once

#include <cstdint>
#include <memory>

// The states of the byte-wise frame receiver.
enum TRxState : std::uint8_t { rsIdle, rsPreamble, rsToAddress, rsFromAddress, rsCommand, rsData };

// Room for the body bytes after the command number. The longest reply the
// tool asks for (a 55-character memory) needs 57; longer frames are dropped.
constexpr int CivFrameDataSize = 257;

struct CivFrame {
    std::uint8_t FromAdr = 0;  // source address, the second address byte on the wire
    std::uint8_t ToAdr = 0;    // destination address, the first address byte on the wire
    std::uint8_t Cmd = 0;
    // Places 0 to 5 start at zero so that the handlers can read fixed places
    // of a short frame; the rest is filled as bytes arrive.
    std::uint8_t Data[CivFrameDataSize] = {};
    std::int16_t Len = 0;
    std::unique_ptr<CivFrame> Next;  // next frame of the reply queue
};
