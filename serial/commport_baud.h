// Line speeds that termios has no B-constant for (14400, 56000, 128000,
// 256000) go through the kernel's termios2 interface, whose header cannot
// share a translation unit with <termios.h>.
#pragma once

#include <cstdint>

namespace comm::detail {

// Sets input and output speed to any rate; false with errno on failure.
bool SetAnyBaudRate(int fd, std::uint32_t baud);

}  // namespace comm::detail
