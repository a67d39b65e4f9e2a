#include "engine/LumoLockFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/SpecialFolders.h"

std::string TLumoLockFile::LockFileName(const std::string& dirTmp)
{
    return platform::IncludeTrailingPathDelimiter(dirTmp) + FileName;
}

TLumoLockFile::TLumoLockFile(std::string dirTmp) : dirTmp_(std::move(dirTmp)) {}

TLumoLockFile::~TLumoLockFile()
{
    ReleaseLock();
}

bool TLumoLockFile::EnsureLockFile(std::string& error) const
{
    const std::string name = LockFileName(dirTmp_);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = name + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

bool TLumoLockFile::AcquireLock(std::string& error)
{
    error.clear();
    if (IsHeld())
        return true;
    if (!EnsureLockFile(error))
        return false;
    const std::string name = LockFileName(dirTmp_);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = name + ": " + std::strerror(errno);
        return false;
    }
    // The lock belongs to this open file, not to the process: a second
    // open inside the same program is refused as well.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            error = name + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void TLumoLockFile::ReleaseLock()
{
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}
