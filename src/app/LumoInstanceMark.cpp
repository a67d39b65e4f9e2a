#include "app/LumoInstanceMark.h"

#include <QDir>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

pid_t ReadPid(int fd)
{
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    if (got <= 0)
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return pid > 0 && end != text ? static_cast<pid_t>(pid) : 0;
}

// The open file is still the one under the name: an ending Lumo removes
// the name while it holds the lock, so a lock taken on a file without it
// (or under a newer file of that name) marks nothing.
bool StillNamed(int fd, const std::string& path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Attempts before a start gives up on a name that keeps changing under it.
constexpr int TakeAttempts = 10;

}  // namespace

TLumoInstanceMark::TLumoInstanceMark(std::string tmpFolder) : path_(std::move(tmpFolder) + FileName) {}

TLumoInstanceMark::~TLumoInstanceMark()
{
    if (fd_ < 0)
        return;
    // A clean end leaves no pid behind: the name goes while the lock is
    // still held, so a Lumo starting now either finds this one's pid or
    // (after the lock) sees the name gone and makes a fresh mark.
    ::unlink(path_.c_str());
    ::close(fd_);
}

TLumoInstanceMark::TTake TLumoInstanceMark::Take()
{
    if (fd_ >= 0)
        return TTake::Taken;
    holder_ = 0;
    const QString folder = QString::fromStdString(path_).section('/', 0, -2);
    QDir().mkpath(folder);
    for (int attempt = 0; attempt < TakeAttempts; ++attempt) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return TTake::Failed;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool taken = errno == EWOULDBLOCK;
            if (taken)
                holder_ = ReadPid(fd);
            ::close(fd);
            return taken ? TTake::HeldByAnother : TTake::Failed;
        }
        if (!StillNamed(fd, path_)) {
            // The Lumo before this one ended between the open and the lock.
            ::close(fd);
            continue;
        }
        // The pid, for a second Lumo to name.
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0)
            (void)!::pwrite(fd, pid.data(), pid.size(), 0);
        fd_ = fd;
        return TTake::Taken;
    }
    return TTake::Failed;
}

std::string TLumoInstanceMark::SecondLumoText(const std::string& baseFolder, pid_t holder)
{
    std::string folder = baseFolder;
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return "V základní složce " + folder + " už běží jiný Lumo (" +
           (holder > 0 ? "pid " + std::to_string(holder) : std::string("pid neznámý")) +
           "); tento druhý Lumo končí. Požadavky vyřizuje ten první.";
}

bool TLumoInstanceMark::HeldElsewhere(const std::string& tmpFolder, pid_t& holder)
{
    holder = 0;
    const std::string path = tmpFolder + FileName;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat file {};
    const bool known = ::fstat(fd, &file) == 0;
    const pid_t written = ReadPid(fd);
    ::close(fd);
    if (!known)
        return false;
    // The kernel's table of locks names a file by its device and inode.
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%lu", major(file.st_dev), minor(file.st_dev),
                  static_cast<unsigned long>(file.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string field;
        bool flock = false;
        while (fields >> field) {
            flock = flock || field == "FLOCK";
            if (flock && field == id) {
                if (written == ::getpid())
                    return false;
                holder = written;
                return true;
            }
        }
    }
    return false;
}

std::string TLumoInstanceMark::PortHolderText(const std::string& tmpFolder)
{
    pid_t holder = 0;
    if (!HeldElsewhere(tmpFolder, holder))
        return {};
    return "běžící Lumo této základní složky" + (holder > 0 ? ", pid " + std::to_string(holder) : std::string());
}
