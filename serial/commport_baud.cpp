#include "commport_baud.h"

#include "commport.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace comm {

namespace detail {

bool SetAnyBaudRate(int fd, std::uint32_t baud)
{
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    return ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace detail

bool DeviceBaudRate(int fd, std::uint32_t &baud)
{
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;
    baud = t.c_ospeed;
    return true;
}

}  // namespace comm
