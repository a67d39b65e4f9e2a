#pragma once
// Whether a folder that should hold the shop's shared files is connected.
// A share the till mounts (listed in the mount table, mounted at start or
// by hand) leaves only its mount point behind when the server or the
// network is down: an empty folder, or no folder at all below it.
#include <string>

namespace platform {

// The mount table listing what the till mounts, and what the kernel has
// mounted now.
inline constexpr const char* MountTableFile = "/etc/fstab";
inline constexpr const char* MountedTableFile = "/proc/self/mounts";

// The mount point that `folder`, or the nearest of its parents that
// exists, is listed as in `mountTable` while `mountedTable` has nothing
// mounted there: that mount point, without a trailing "/". Empty when
// nothing listed lies there, when it is mounted, or when a table cannot
// be read. Swap entries and comments are no mount points.
std::string UnmountedMountPoint(const std::string& folder, const std::string& mountTable = MountTableFile,
                                const std::string& mountedTable = MountedTableFile);

// `folder` looks like a share that is not connected: it is there and
// empty (what a mount point with nothing mounted on it holds), or
// UnmountedMountPoint names its mount point. The folder to connect,
// without a trailing "/"; empty when neither holds.
std::string ShareNotConnected(const std::string& folder, const std::string& mountTable = MountTableFile,
                              const std::string& mountedTable = MountedTableFile);

// What `folder` lies on as the kernel has it mounted now.
struct TMountOf {
    std::string point;  // the mount point, without a trailing "/"
    std::string type;   // its file system type: "fuse.sshfs", "cifs", "nfs4"
};
// Found by the folder's real path where it can be had, else by its name
// alone: a share whose server is gone answers no look at the folder, and
// still has its mount. The mount mounted last wins where two share a
// point. False where the table cannot be read.
bool MountOf(const std::string& folder, TMountOf& mount, const std::string& mountedTable = MountedTableFile);

}  // namespace platform
