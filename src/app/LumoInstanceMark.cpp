#include "app/LumoInstanceMark.h"

#include <QDir>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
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

}  // namespace

TLumoInstanceMark::TLumoInstanceMark(std::string tmpFolder) : path_(std::move(tmpFolder) + FileName) {}

TLumoInstanceMark::~TLumoInstanceMark()
{
    if (fd_ >= 0)
        ::close(fd_);
}

TLumoInstanceMark::TTake TLumoInstanceMark::Take()
{
    if (fd_ >= 0)
        return TTake::Taken;
    holder_ = 0;
    const QString folder = QString::fromStdString(path_).section('/', 0, -2);
    QDir().mkpath(folder);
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
    // The pid, for a second Lumo to name; a pid left by an ended Lumo is
    // never read, the lock went with it.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    fd_ = fd;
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
