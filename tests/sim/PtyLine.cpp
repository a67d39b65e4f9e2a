#include "sim/PtyLine.h"

#include "platform/SerialPortLock.h"
#include "platform/SerialPortName.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <vector>

namespace sim {

namespace {

// The most the program's side of a pseudo-terminal holds unread: the line
// discipline's buffer of 4096 bytes less the one it keeps free.
constexpr std::size_t ProgramSideHolds = 4095;

// How many just-closed lines a new line steps over at most.
constexpr std::size_t MostNumbersAside = 16;

// Whether what lies under a lock name holds the device: a lock file whose
// pid names a living process, or anything that is no file. A lock of a
// process that is gone (a program killed on the line) is left to the
// program, which takes it over as stale.
bool HeldBy(const std::string& path)
{
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0)
        return false;
    if (!S_ISREG(entry.st_mode))
        return true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    if (n <= 0)
        return true;
    const long pid = platform::ParsePortLock(std::string_view(text, static_cast<std::size_t>(n))).pid;
    return pid > 0 && platform::ProcessExists(pid);
}

}  // namespace

bool HeldUnderItsName(const std::string& device)
{
    for (const char* folder : {"/var/lock", "/run/lock", "/tmp"})
        for (const std::string& name : platform::SerialLockNames(device))
            if (HeldBy(std::string(folder) + "/" + name))
                return true;
    return false;
}

TPtyLine::TPtyLine()
{
    // The kernel hands out the lowest free number, so this line may be the
    // one another test's program has just closed. A port is closed before
    // its lock file goes: for a moment the lock is still there under a
    // living process, and our program would find its own line held. Such a
    // number is kept aside (so that it cannot come back) and another taken.
    std::vector<int> aside;
    for (;;) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            for (const int fd : aside)
                ::close(fd);
            throw std::runtime_error("no pseudo-terminal");
        }
        slavePath_ = ptsname(master_);
        if (aside.size() == MostNumbersAside || !HeldUnderItsName(slavePath_))
            break;
        aside.push_back(master_);
    }
    for (const int fd : aside)
        ::close(fd);
    // Keep the slave open in raw mode ourselves: the line stays usable while
    // the program closes and reopens its port, and nothing is echoed back.
    slaveKeeper_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    if (slaveKeeper_ >= 0) {
        termios tio{};
        tcgetattr(slaveKeeper_, &tio);
        cfmakeraw(&tio);
        tcsetattr(slaveKeeper_, TCSANOW, &tio);
    }
}

TPtyLine::~TPtyLine()
{
    Close();
}

void TPtyLine::LinkAsPort(const std::string& folder, int portNumber) const
{
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    const fs::path link = fs::path(folder) / ("COM" + std::to_string(portNumber));
    std::error_code ec;
    fs::remove(link, ec);
    fs::create_symlink(slavePath_, link);
    platform::SetSerialPortLinkFolder(folder);
}

std::string TPtyLine::Read(int timeoutMs)
{
    if (master_ < 0)
        return {};
    pollfd pfd{master_, POLLIN, 0};
    if (::poll(&pfd, 1, timeoutMs) <= 0 || !(pfd.revents & POLLIN))
        return {};
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

void TPtyLine::Write(const std::string& bytes)
{
    std::size_t done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

bool TPtyLine::WriteDelivered(const std::string& bytes, int timeoutMs)
{
    int before = 0;
    if (slaveKeeper_ >= 0)
        ::ioctl(slaveKeeper_, FIONREAD, &before);
    Write(bytes);
    if (slaveKeeper_ < 0)
        return false;
    // The kernel hands the bytes over on a worker thread of its own, which a
    // loaded machine may keep waiting; the time-out only ends the wait on a
    // line that is gone. What does not fit the program's side stays in the
    // line until the program reads.
    const auto expected =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(before) + bytes.size(), ProgramSideHolds));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int waiting = 0;
        if (::ioctl(slaveKeeper_, FIONREAD, &waiting) == 0 && waiting >= expected)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        ::usleep(100);
    }
}

void TPtyLine::Close()
{
    if (slaveKeeper_ >= 0)
        ::close(slaveKeeper_);
    slaveKeeper_ = -1;
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

}  // namespace sim
