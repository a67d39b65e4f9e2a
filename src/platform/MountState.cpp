#include "platform/MountState.h"

#include "platform/FolderEvents.h"
#include "platform/SharedFolderFile.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <mntent.h>
#include <sys/vfs.h>
#include <set>
#include <system_error>

namespace platform {

namespace {

namespace fs = std::filesystem;

// "/mnt/share/" in one table and "/mnt/share" in another are one mount point.
std::string Cleaned(const std::string& path)
{
    std::string clean = fs::path(path).lexically_normal().string();
    while (clean.size() > 1 && clean.back() == '/')
        clean.pop_back();
    return clean;
}

// The mount points a table lists: fstab and /proc/self/mounts share their
// format, spaces in names written as \040. Swap has none; "none" is no path.
// False when the table cannot be read.
bool ReadMountPoints(const std::string& table, std::set<std::string>& points)
{
    FILE* file = ::setmntent(table.c_str(), "r");
    if (!file)
        return false;
    mntent entry {};
    char line[4096 + PATH_MAX];
    while (::getmntent_r(file, &entry, line, sizeof line)) {
        const std::string type = entry.mnt_type ? entry.mnt_type : "";
        const std::string point = entry.mnt_dir ? entry.mnt_dir : "";
        if (type != "swap" && !point.empty() && point.front() == '/')
            points.insert(Cleaned(point));
    }
    ::endmntent(file);
    return true;
}

// Whether `path` is `point` or lies below it.
bool LiesOn(const std::string& path, const std::string& point)
{
    if (path.compare(0, point.size(), point) != 0)
        return false;
    return path.size() == point.size() || point == "/" || path[point.size()] == '/';
}

}  // namespace

bool MountOf(const std::string& folder, TMountOf& mount, const std::string& mountedTable)
{
    mount = {};
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    const std::string path = ec ? Cleaned(fs::absolute(folder, ec).string()) : real.string();
    FILE* file = ::setmntent(mountedTable.c_str(), "r");
    if (!file)
        return false;
    mntent entry {};
    char line[4096 + PATH_MAX];
    while (::getmntent_r(file, &entry, line, sizeof line)) {
        const std::string point = Cleaned(entry.mnt_dir ? entry.mnt_dir : "");
        if (point.empty() || point.front() != '/' || !LiesOn(path, point) || point.size() < mount.point.size())
            continue;
        mount.point = point;
        mount.type = entry.mnt_type ? entry.mnt_type : "";
    }
    ::endmntent(file);
    return true;
}

std::string UnmountedMountPoint(const std::string& folder, const std::string& mountTable,
                                const std::string& mountedTable)
{
    // A folder on another machine's file system (a share: FUSE, SMB/CIFS,
    // NFS and the like) has its share mounted: one look (through a share
    // each is a round trip, asked once a request), none of the path's.
    if (const std::optional<std::uint32_t> type = FolderTypeNow(Cleaned(folder)); type && !TypeRaisesAllEvents(*type))
        return {};
    // Below a mount point with nothing mounted, the share's own folders are
    // not there: what is left of the path ends at the mount point.
    std::error_code ec;
    fs::path at(Cleaned(folder));
    while (!fs::exists(at, ec) && at != at.parent_path())
        at = at.parent_path();
    // The kernel lists mounts by their real path; the shop may have named
    // the place through a link.
    const std::string named = at.string();
    const fs::path real = fs::canonical(at, ec);
    const std::string resolved = ec ? named : real.string();

    std::set<std::string> listed;
    if (!ReadMountPoints(mountTable, listed))
        return {};
    std::string point;
    if (listed.count(named))
        point = named;
    else if (listed.count(resolved))
        point = resolved;
    if (point.empty())
        return {};
    // Without the kernel's list nothing tells that it is not mounted.
    std::set<std::string> mounted;
    if (!ReadMountPoints(mountedTable, mounted) || mounted.count(point) || mounted.count(resolved))
        return {};
    return point;
}

std::string ShareNotConnected(const std::string& folder, const std::string& mountTable,
                              const std::string& mountedTable)
{
    const std::string clean = Cleaned(folder);
    std::error_code ec;
    if (fs::is_directory(clean, ec) && fs::is_empty(clean, ec))
        return clean;
    return UnmountedMountPoint(folder, mountTable, mountedTable);
}

}  // namespace platform
