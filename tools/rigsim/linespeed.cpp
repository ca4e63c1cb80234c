#include "linespeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace rigsim {

long terminalSpeed(int fd)
{
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    return static_cast<long>(t.c_ospeed);
}

}  // namespace rigsim
