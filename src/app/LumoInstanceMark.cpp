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

#include "platform/SharedFolderFile.h"

namespace {

pid_t PidOf(const std::string& text)
{
    char* end = nullptr;
    const long pid = std::strtol(text.c_str(), &end, 10);
    return pid > 0 && end != text.c_str() ? static_cast<pid_t>(pid) : 0;
}

// Of the mark's text, as much as a pid needs and more.
constexpr std::size_t MarkTextBytes = 32;

}  // namespace

TLumoInstanceMark::TLumoInstanceMark(std::string tmpFolder) : path_(std::move(tmpFolder) + FileName) {}

TLumoInstanceMark::~TLumoInstanceMark()
{
    if (fd_ < 0)
        return;
    // A clean end leaves no pid behind: the name goes while the lock is
    // still held, so a Lumo starting now either finds this one's pid or
    // (after the lock) sees the name gone and makes a fresh mark. A name
    // that leads elsewhere by now is not this Lumo's to remove.
    if (platform::StillNamed(fd_, path_))
        ::unlink(path_.c_str());
    ::close(fd_);
}

TLumoInstanceMark::TTake TLumoInstanceMark::Take()
{
    if (fd_ >= 0)
        return TTake::Taken;
    holder_ = 0;
    replaced_.clear();
    const QString folder = QString::fromStdString(path_).section('/', 0, -2);
    QDir().mkpath(folder);
    // Nothing under the name is followed or waited on: a link, FIFO or
    // device there is replaced by a mark of this Lumo's own.
    platform::TLockFileTake take = platform::TakeLockFile(path_, O_RDWR);
    replaced_ = take.replaced;
    if (take.result == platform::TLockFileTake::TResult::Held) {
        holder_ = PidOf(take.holderText);
        return TTake::HeldByAnother;
    }
    if (take.result != platform::TLockFileTake::TResult::Taken)
        return TTake::Failed;
    // The pid, for a second Lumo to name.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(take.fd, 0) == 0)
        (void)!::pwrite(take.fd, pid.data(), pid.size(), 0);
    fd_ = take.fd;
    return TTake::Taken;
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
    const int fd = platform::OpenSharedFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat file {};
    const bool known = ::fstat(fd, &file) == 0;
    std::string text(MarkTextBytes, '\0');
    const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const pid_t written = PidOf(text);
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
