// A share the till mounts that is not connected leaves its mount point:
// an empty folder, or a folder the mount table lists with nothing mounted
// on it (a file may lie there on the till's own disk, the share's folders
// below it are gone). The mount table here is the test's own.
#include "platform/MountState.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace platform;

namespace {

class MountState : public testing::Test {
protected:
    MountState()
    {
        share = dir.path().toStdString() + "/zdieľané pokladne ž";
        fs::create_directories(share);
        fstab = dir.path().toStdString() + "/fstab";
    }

    // The test's mount table: the lines given, spaces in names as fstab writes them.
    void Table(const std::string& lines) const { std::ofstream(fstab, std::ios::binary) << lines; }
    static std::string Escaped(std::string path)
    {
        for (std::size_t at = path.find(' '); at != std::string::npos; at = path.find(' ', at))
            path.replace(at, 1, "\\040");
        return path;
    }
    void FileIn(const std::string& folder) const
    {
        std::ofstream(folder + "/účtenka č. 1.txt", std::ios::binary) << "Rožok\n";
    }
    std::string Connected(const std::string& folder) const { return ShareNotConnected(folder, fstab); }

    QTemporaryDir dir;
    std::string share;  // without "/"
    std::string fstab;
};

TEST_F(MountState, AnEmptyFolderIsNamed)
{
    Table("");
    EXPECT_EQ(Connected(share + "/"), share);
    EXPECT_EQ(Connected(share), share);
    EXPECT_EQ(UnmountedMountPoint(share, fstab), "") << "no mount point is listed";
}

TEST_F(MountState, AFolderHoldingAFileIsNothing)
{
    Table("");
    FileIn(share);
    EXPECT_EQ(Connected(share + "/"), "");
}

TEST_F(MountState, AListedMountPointWithNothingMountedIsNamed)
{
    Table("//server/pokladne " + Escaped(share) + "/ cifs credentials=/root/.pokladne,_netdev 0 0\n");
    EXPECT_EQ(Connected(share + "/"), share) << "empty";
    FileIn(share);
    EXPECT_EQ(Connected(share + "/"), share) << "a file of the till's own disk lies there";
    EXPECT_EQ(UnmountedMountPoint(share + "/"), "") << "the system's own table does not list it";
    const std::string below = share + "/pokladňa č. 2/nastavenie/";
    EXPECT_EQ(Connected(below), share) << "the share's folders are gone";
    EXPECT_EQ(UnmountedMountPoint(below, fstab), share);
}

TEST_F(MountState, AListedMountPointThatIsMountedIsNothing)
{
    Table("proc /proc/ proc defaults 0 0\n/dev/vda1 / ext4 defaults 0 1\n");
    EXPECT_EQ(Connected("/proc/"), "");
    EXPECT_EQ(Connected("/proc/žiadna ľ/"), "");
    EXPECT_EQ(UnmountedMountPoint(share + "/", fstab), "") << "a mounted parent is not its mount point";
}

TEST_F(MountState, CommentsAndSwapAreNoMountPoints)
{
    FileIn(share);
    Table("#//server/pokladne " + Escaped(share) + " cifs _netdev 0 0\n"
          "   #" + Escaped(share) + " " + Escaped(share) + " none bind 0 0\n"
          "/dev/vdb2 " + Escaped(share) + " swap sw 0 0\n"
          "/dev/vdb3 none swap sw 0 0\n"
          "\n");
    EXPECT_EQ(Connected(share), "");
    EXPECT_EQ(Connected(share + "/pokladňa č. 2/"), "");
}

TEST_F(MountState, AMissingMountTableListsNothing)
{
    FileIn(share);
    EXPECT_EQ(Connected(share + "/pokladňa č. 2/"), "");
}

}  // namespace
