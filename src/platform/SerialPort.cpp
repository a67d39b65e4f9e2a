#include "platform/SerialPort.h"

#include "platform/SerialPortSpeed.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

// Input is taken in pieces of this size.
constexpr std::size_t ReadPiece = 4096;

std::string SystemText(int error)
{
    return std::strerror(error);
}

tcflag_t CharacterSize(TSerialPort::DataBits bits)
{
    switch (bits) {
    case TSerialPort::Data5: return CS5;
    case TSerialPort::Data6: return CS6;
    case TSerialPort::Data7: return CS7;
    default: return CS8;
    }
}

// Raw bytes both ways, the receiver on, modem lines ignored, every read
// answered at once with what is there.
bool Configure(int fd, const TSerialPort::TLine& line)
{
    struct termios tio {};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= CharacterSize(line.Data);
    switch (line.ParityBit) {
    case TSerialPort::NoParity: break;
    case TSerialPort::EvenParity: tio.c_cflag |= PARENB; break;
    case TSerialPort::OddParity: tio.c_cflag |= PARENB | PARODD; break;
    case TSerialPort::SpaceParity: tio.c_cflag |= PARENB | CMSPAR; break;
    case TSerialPort::MarkParity: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    }
    if (line.ParityBit != TSerialPort::NoParity)
        tio.c_iflag |= INPCK;
    if (line.Stop != TSerialPort::OneStop)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (line.Flow == TSerialPort::HardwareControl)
        tio.c_cflag |= CRTSCTS;
    else if (line.Flow == TSerialPort::SoftwareControl)
        tio.c_iflag |= IXON | IXOFF;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0 && SetLineSpeed(fd, line.Baud);
}

}  // namespace

TSerialPort::~TSerialPort()
{
    Close();
}

bool TSerialPort::Open(const std::string& device, const TLine& line, TOpenFailure& failure, std::string& why)
{
    Close();
    failure = TOpenFailure::Failed;
    struct stat st {};
    if (device.empty() || ::stat(device.c_str(), &st) != 0) {
        why = SystemText(device.empty() ? ENOENT : errno);
        return false;
    }
    bool taken = false;
    if (!lock_.Take(device, taken, why)) {
        if (taken)
            failure = TOpenFailure::Held;
        return false;
    }
    // Never the controlling terminal, and no wait for the modem lines.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        lock_.Release();
        if (error == EBUSY)
            failure = TOpenFailure::Held;
        why = SystemText(error);
        return false;
    }
    const auto fail = [&](int error) {
        ::close(fd);
        lock_.Release();
        if (error == EWOULDBLOCK)
            failure = TOpenFailure::Held;
        why = SystemText(error);
        return false;
    };
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno);
    if (::ioctl(fd, TIOCEXCL) != 0 || !Configure(fd, line))
        return fail(errno == EWOULDBLOCK ? EIO : errno);
    fd_ = fd;
    line_ = line;
    input_.clear();
    failure = TOpenFailure::None;
    why.clear();
    return true;
}

void TSerialPort::Close()
{
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }
    lock_.Release();
    input_.clear();
}

std::int64_t TSerialPort::TakeInput(std::string& why)
{
    if (fd_ < 0) {
        why = SystemText(EBADF);
        return -1;
    }
    pollfd look{fd_, POLLIN, 0};
    if (::poll(&look, 1, 0) < 0 && errno != EINTR) {
        why = SystemText(errno);
        return -1;
    }
    if (look.revents & POLLNVAL) {
        why = SystemText(EBADF);
        return -1;
    }
    bool took = false;
    if (look.revents & POLLIN) {
        char piece[ReadPiece];
        for (;;) {
            const ssize_t n = ::read(fd_, piece, sizeof piece);
            if (n > 0) {
                input_.append(piece, static_cast<std::size_t>(n));
                took = true;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN) {
                why = SystemText(errno);
                return -1;
            }
            break;
        }
    }
    // A line whose far end went away: what came before it is still taken.
    if (!took && (look.revents & (POLLHUP | POLLERR))) {
        why = SystemText(EIO);
        return -1;
    }
    return BytesAvailable();
}

std::string TSerialPort::Read(std::int64_t count)
{
    const std::size_t n = count < 0 ? 0 : std::min(static_cast<std::size_t>(count), input_.size());
    std::string bytes = input_.substr(0, n);
    input_.erase(0, n);
    return bytes;
}

void TSerialPort::ClearInput()
{
    input_.clear();
    if (fd_ >= 0)
        ::tcflush(fd_, TCIFLUSH);
}

bool TSerialPort::Write(const std::string& bytes, int stallMs, const std::function<void()>& onFirstByte,
                        bool& stalled, std::string& why)
{
    stalled = false;
    if (fd_ < 0) {
        why = SystemText(EBADF);
        return false;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            if (written == 0 && onFirstByte)
                onFirstByte();
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            why = SystemText(errno);
            return false;
        }
        // The line's output is full: wait until it takes more, not for ever.
        pollfd look{fd_, POLLOUT, 0};
        const int ready = ::poll(&look, 1, stallMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (look.revents & (POLLERR | POLLNVAL))) {
            why = SystemText(ready < 0 ? errno : EIO);
            return false;
        }
        if (ready == 0) {
            stalled = true;
            return false;
        }
    }
    return true;
}

bool TSerialPort::SetBreak(bool on)
{
    return fd_ >= 0 && ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0;
}

}  // namespace platform
