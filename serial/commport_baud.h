// What needs the kernel's termios2 interface, whose header cannot share a
// translation unit with <termios.h>: line speeds that termios has no
// B-constant for (14400, 56000, 128000, 256000), and the complete line
// settings of a device, such speeds included.
#pragma once

#include <cstdint>

namespace comm::detail {

// Sets input and output speed to any rate; false with errno on failure.
bool SetAnyBaudRate(int fd, std::uint32_t baud);

// A device's line settings as the kernel keeps them (struct termios2),
// speeds of any rate included.
struct LineSettings {
    std::uint32_t iflag = 0;
    std::uint32_t oflag = 0;
    std::uint32_t cflag = 0;
    std::uint32_t lflag = 0;
    std::uint8_t line = 0;
    std::uint8_t cc[32] = {};  // room for the control characters of every architecture
    std::uint32_t ispeed = 0;
    std::uint32_t ospeed = 0;
};

// Reads the device's line settings; false with errno on failure.
bool GetLineSettings(int fd, LineSettings &settings);
// Applies them at once (without waiting for output to drain); false with
// errno on failure.
bool SetLineSettings(int fd, const LineSettings &settings);

}  // namespace comm::detail
