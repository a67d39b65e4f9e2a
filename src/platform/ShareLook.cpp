#include "platform/ShareLook.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

void FromStatx(const struct statx& x, struct stat& info)
{
    info = {};
    info.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    info.st_ino = x.stx_ino;
    info.st_mode = x.stx_mode;
    info.st_nlink = x.stx_nlink;
    info.st_uid = x.stx_uid;
    info.st_gid = x.stx_gid;
    info.st_rdev = makedev(x.stx_rdev_major, x.stx_rdev_minor);
    info.st_size = static_cast<off_t>(x.stx_size);
    info.st_blksize = static_cast<blksize_t>(x.stx_blksize);
    info.st_blocks = static_cast<blkcnt_t>(x.stx_blocks);
    info.st_mtim.tv_sec = x.stx_mtime.tv_sec;
    info.st_mtim.tv_nsec = x.stx_mtime.tv_nsec;
    info.st_ctim.tv_sec = x.stx_ctime.tv_sec;
    info.st_ctim.tv_nsec = x.stx_ctime.tv_nsec;
    info.st_atim.tv_sec = x.stx_atime.tv_sec;
    info.st_atim.tv_nsec = x.stx_atime.tv_nsec;
}

// statx with the share asked again. A name whose file was replaced on the
// folder's machine may answer once that it is stale (NFS): the next look
// goes by the name anew. Where the system has no statx, a plain look.
bool Look(int dirfd, const char* path, int flags, struct stat& info)
{
    struct statx x {};
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::statx(dirfd, path, flags | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &x) == 0) {
            FromStatx(x, info);
            return true;
        }
        if (errno == ENOSYS)
            return ::fstatat(dirfd, path, &info, flags) == 0;
        if (errno != ESTALE)
            return false;
    }
    errno = ENOENT;
    return false;
}

// A share's client may answer a look at a name from a cache of its own
// that asking again does not pass (sshfs keeps names and sizes for 20 s):
// a regular file is opened, which only the folder's machine answers, and
// the open file looked at. Nothing but a regular file is opened: a device
// or a pipe under the name is only looked at.
bool LookAtName(const std::string& path, bool following, struct stat& info)
{
    if (path.empty() || !Look(AT_FDCWD, path.c_str(), following ? 0 : AT_SYMLINK_NOFOLLOW, info))
        return false;
    if (!S_ISREG(info.st_mode))
        return true;
    const int fd = ::open(path.c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (following ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        // Gone on the folder's machine; one that may not be read (or is
        // something else by now) is as the look found it.
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        return true;
    }
    struct stat now {};
    const bool looked = Look(fd, "", AT_EMPTY_PATH, now);
    ::close(fd);
    if (looked)
        info = now;
    return true;
}

}  // namespace

bool LookPastCache(const std::string& path, struct stat& info)
{
    return LookAtName(path, false, info);
}

bool LookPastCacheFollowing(const std::string& path, struct stat& info)
{
    return LookAtName(path, true, info);
}

bool LookPastCache(int fd, struct stat& info)
{
    return fd >= 0 && Look(fd, "", AT_EMPTY_PATH, info);
}

}  // namespace platform
