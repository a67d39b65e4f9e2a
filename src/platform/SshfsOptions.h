#pragma once
// Whether an sshfs client keeps its own cache of a folder's listing. sshfs
// does so by default (dir_cache): for up to 20 s it then shows a file as
// it was, a file the vendor program removed or wrote anew included, and a
// till through it could read an earlier answer as the one it waits for. The
// option lives in the client's own command line only (the kernel's mount
// table does not carry it), so that is where it is read. So is rclone's
// cache mode, which its refusal names.
#include <string>

namespace platform {

enum class TSshfsDirCache {
    Off,      // -o dir_cache=no (or cache=no)
    On,       // the client runs with its listing cache (its default)
    Unknown,  // no sshfs client of that mount point can be read here
};

// The listing cache of the sshfs client serving the mount at `mountPoint`
// (without a trailing "/"): any process whose program is sshfs and whose
// arguments name that mount point; the last such option counts, as sshfs
// reads them. `procRoot` is the process table (tests give their own).
TSshfsDirCache SshfsDirCache(const std::string& mountPoint, const std::string& procRoot = "/proc");

// The cache mode of the rclone client serving the mount at `mountPoint`, as
// it was mounted ("off", "minimal", "writes", "full"; "off" where no mode
// is given, rclone's default): any process whose program is rclone (or
// mount.rclone) and whose arguments name that mount point, its
// --vfs-cache-mode (or "-o vfs-cache-mode=", "vfs_cache_mode="), the last
// one counting. Empty where no such client can be read here.
std::string RcloneCacheMode(const std::string& mountPoint, const std::string& procRoot = "/proc");

}  // namespace platform
