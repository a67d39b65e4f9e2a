#include "platform/ShareLook.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/sysmacros.h>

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

}  // namespace

bool LookPastCache(const std::string& path, struct stat& info)
{
    return !path.empty() && Look(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, info);
}

bool LookPastCacheFollowing(const std::string& path, struct stat& info)
{
    return !path.empty() && Look(AT_FDCWD, path.c_str(), 0, info);
}

bool LookPastCache(int fd, struct stat& info)
{
    return fd >= 0 && Look(fd, "", AT_EMPTY_PATH, info);
}

}  // namespace platform
