// The line's speed, set through the kernel's second terminal interface: it
// takes any rate a driver can make (256000 too), not only the fixed list of
// the first one. It lives apart because its header clashes with <termios.h>.
#include "platform/SerialPortSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace platform {

namespace {

// The fixed rates keep their own code, for drivers that know no other.
speed_t FixedRate(std::int32_t baud)
{
    switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    default: return BOTHER;
    }
}

}  // namespace

bool SetLineSpeed(int fd, std::int32_t baud)
{
    if (baud <= 0)
        return false;
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    const speed_t code = FixedRate(baud);
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= code | (code << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(baud);
    tio.c_ospeed = static_cast<speed_t>(baud);
    return ::ioctl(fd, TCSETS2, &tio) == 0;
}

}  // namespace platform
