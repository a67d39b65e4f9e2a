// Whether an sshfs client runs with its listing cache, read from its own
// command line in the process table: the option as sshfs takes it, in any
// of its spellings, the last one counting; other programs and other mount
// points say nothing.
#include "platform/SshfsOptions.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::TSshfsDirCache;

namespace {

// A process table holding one process per command line (arguments as NUL-separated bytes).
void WriteProcesses(const std::string& root, const std::vector<std::vector<std::string>>& commands)
{
    int pid = 100;
    for (const auto& command : commands) {
        const std::string folder = root + "/" + std::to_string(pid++);
        fs::create_directories(folder);
        std::ofstream out(folder + "/cmdline", std::ios::binary);
        for (const std::string& arg : command)
            out << arg << '\0';
    }
    fs::create_directories(root + "/self");  // no number: passed over
}

}  // namespace

TEST(SshfsOptions, TheListingCacheIsReadFromTheClientsOwnCommandLine)
{
    const std::string point = "/mnt/pokladňa č. 2";
    const struct {
        const char* what;
        std::vector<std::vector<std::string>> commands;
        TSshfsDirCache expected;
    } cases[] = {
        {"sshfs's defaults", {{"sshfs", "kasa@pc1:/data", point}}, TSshfsDirCache::On},
        {"-o dir_cache=no", {{"/usr/bin/sshfs", "kasa@pc1:/data", point, "-o", "reconnect,dir_cache=no"}},
         TSshfsDirCache::Off},
        {"-odir_cache=no before the mount point", {{"sshfs", "-odir_cache=no", "kasa@pc1:/data", point + "/"}},
         TSshfsDirCache::Off},
        {"cache=no", {{"sshfs", "kasa@pc1:/data", point, "-o", "cache=no"}}, TSshfsDirCache::Off},
        {"the last option counts", {{"sshfs", "-o", "dir_cache=no", "pc1:/", point, "-o", "dir_cache=yes"}},
         TSshfsDirCache::On},
        {"another mount point", {{"sshfs", "pc1:/", "/mnt/iná", "-o", "dir_cache=no"}}, TSshfsDirCache::Unknown},
        {"another program naming it", {{"bindfs", "/data", point}}, TSshfsDirCache::Unknown},
        {"no process at all", {}, TSshfsDirCache::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const std::string root = dir.path().toStdString() + "/proc";
        fs::create_directories(root);
        WriteProcesses(root, c.commands);
        EXPECT_EQ(platform::SshfsDirCache(point, root), c.expected);
    }
}

// rclone's cache mode, as a refusal of its share names it, is read from its
// own command line in any spelling rclone takes (mount.rclone's "-o" list
// too); without the option the mode is rclone's default, "off"; other
// mount points and programs say nothing.
TEST(SshfsOptions, RclonesCacheModeIsReadAsItWasMounted)
{
    const std::string point = "/mnt/pokladňa č. 2 – Žilina";
    const struct {
        const char* what;
        std::vector<std::vector<std::string>> commands;
        const char* expected;
    } cases[] = {
        {"minimal", {{"rclone", "mount", "pc1:data", point, "--vfs-cache-mode", "minimal"}}, "minimal"},
        {"writes with =", {{"/usr/bin/rclone", "mount", "--vfs-cache-mode=writes", "pc1:data", point + "/"}},
         "writes"},
        {"mount.rclone's options", {{"mount.rclone", "pc1:data", point, "-o", "rw,vfs_cache_mode=full"}}, "full"},
        {"no mode: rclone's default", {{"rclone", "mount", "pc1:data", point}}, "off"},
        {"the last option counts",
         {{"rclone", "mount", "--vfs-cache-mode", "full", "pc1:data", point, "--vfs-cache-mode", "minimal"}},
         "minimal"},
        {"another mount point", {{"rclone", "mount", "pc1:data", "/mnt/iná", "--vfs-cache-mode", "full"}}, ""},
        {"sshfs naming it", {{"sshfs", "pc1:/", point}}, ""},
        {"no process at all", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const std::string root = dir.path().toStdString() + "/proc";
        fs::create_directories(root);
        WriteProcesses(root, c.commands);
        EXPECT_EQ(platform::RcloneCacheMode(point, root), c.expected);
    }
}
