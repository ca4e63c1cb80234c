// The speed a terminal is set to, read with the kernel's termios2 so that
// non-standard rates come back as they were set. Kept in a file of its own:
// <asm/termbits.h> and <termios.h> cannot be included together.
#pragma once

namespace rigsim {

// The output speed of the terminal `fd` in baud, or 0 when it cannot be
// read. On a pseudo-terminal's master this is the speed set on the slave:
// the two ends share one termios on Linux.
long terminalSpeed(int fd);

}  // namespace rigsim
