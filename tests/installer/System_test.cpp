#include "ArchiveBuilder.h"
#include "platform/IniFile.h"
#include "installer/System.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace installer;
using namespace installer::test;
using platform::TIniFile;

namespace {

class InFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FOld = QDir::currentPath();
        QDir::setCurrent(FDir.path());
    }
    void TearDown() override { QDir::setCurrent(FOld); }
    std::string Path(const std::string& name) const { return FDir.path().toStdString() + "/" + name; }

    QTemporaryDir FDir;
    QString FOld;
};

TEST(StringStream, ReadsWritesAndClampsItsPosition)
{
    TStringStream s;
    EXPECT_EQ(s.Write("abcdef", 6), 6);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 4), 0) << "at the end";
    EXPECT_EQ(s.Seek(-5, soBeginning), 0);
    EXPECT_EQ(s.Seek(100, soBeginning), 6);
    EXPECT_EQ(s.Seek(-2, soCurrent), 4);
    EXPECT_EQ(s.Read(buf, 8), 2);
    EXPECT_EQ(std::string(buf, 2), "ef");
    // Writing in the middle drops whatever lay behind.
    s.SetPosition(2);
    s.Write("X", 1);
    EXPECT_EQ(s.DataString(), "abX");
    EXPECT_EQ(s.Size(), 3);
    s.SetSize(1);
    EXPECT_EQ(s.Position(), 1);
    EXPECT_EQ(s.DataString(), "a");
}

TEST_F(InFolder, FileStreamCreatesOpensAndRefuses)
{
    {
        TFileStream out(Path("f.bin"), TFileStream::fmCreate);
        EXPECT_EQ(out.Write("hello", 5), 5);
        out.SetSize(4);
    }
    TFileStream in(Path("f.bin"), TFileStream::fmOpenRead | TFileStream::fmShareDenyNone);
    EXPECT_EQ(in.Size(), 4);
    char buf[8];
    EXPECT_EQ(in.Read(buf, 8), 4);
    EXPECT_EQ(in.Write("x", 1), 0) << "opened for reading only";
    EXPECT_THROW(TFileStream(Path("missing"), TFileStream::fmOpenRead), EWin32Error);
    EXPECT_THROW(TFileStream(Path(""), TFileStream::fmOpenRead), EWin32Error);
    EXPECT_THROW(TFileStream(Path("no/such/dir/f"), TFileStream::fmCreate), EWin32Error);
}

TEST_F(InFolder, FileAndFolderTests)
{
    WriteFileBytes(Path("file"), "x");
    EXPECT_TRUE(IsExistingFile(Path("file")));
    EXPECT_FALSE(IsExistingFolder(Path("file")));
    EXPECT_TRUE(IsExistingFolder(FDir.path().toStdString()));
    EXPECT_FALSE(IsExistingFile(FDir.path().toStdString()));
    EXPECT_FALSE(IsExistingFile(""));
}

TEST(ParentPath, EndsAtTheLastSeparator)
{
    EXPECT_EQ(ExtractParentPath("/opt/app/bin"), "/opt/app/");
    EXPECT_EQ(ExtractParentPath("/opt/app/"), "/opt/app/");
    EXPECT_EQ(ExtractParentPath("name"), "");
    EXPECT_EQ(ExtractParentPath("/"), "/");
}

TEST_F(InFolder, ForceDirectoriesCreatesEveryMissingLevel)
{
    EXPECT_FALSE(ForceDirectories(""));
    EXPECT_TRUE(ForceDirectories("/"));
    EXPECT_TRUE(ForceDirectories(FDir.path().toStdString()));
    EXPECT_TRUE(ForceDirectories("one/two/three"));
    EXPECT_TRUE(IsExistingFolder(Path("one/two/three")));
    EXPECT_TRUE(ForceDirectories("a/"));
    EXPECT_TRUE(IsExistingFolder(Path("a")));
    EXPECT_TRUE(ForceDirectories(Path("x/y/")));
    EXPECT_TRUE(IsExistingFolder(Path("x/y")));
    WriteFileBytes(Path("blocker"), "");
    EXPECT_FALSE(ForceDirectories("blocker/sub"));
}

TEST_F(InFolder, ForceDeleteFileRemovesReadOnlyFiles)
{
    WriteFileBytes(Path("ro"), "x");
    ASSERT_EQ(::chmod(Path("ro").c_str(), 0444), 0);
    EXPECT_TRUE(ForceDeleteFile(Path("ro")));
    EXPECT_FALSE(IsExistingFile(Path("ro")));
    EXPECT_FALSE(ForceDeleteFile(Path("ro")));
}

// The installer runs as root where others may write: a link planted in the
// folder must never make it change or write someone else's file.
TEST_F(InFolder, ALinkIsDeletedItselfAndNothingChangesBehindIt)
{
    WriteFileBytes(Path("secret"), "root's");
    ASSERT_EQ(::chmod(Path("secret").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(Path("secret").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(::symlink(Path("nowhere").c_str(), Path("dangling").c_str()), 0);
    EXPECT_TRUE(ForceDeleteFile(Path("link")));
    EXPECT_TRUE(ForceDeleteFile(Path("dangling")));
    struct stat st;
    EXPECT_NE(::lstat(Path("link").c_str(), &st), 0);
    ASSERT_EQ(::stat(Path("secret").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "never chmodded through the link";
    EXPECT_EQ(ReadFileBytes(Path("secret")), "root's");
    ASSERT_TRUE(ForceDirectories(Path("folder")));
    EXPECT_FALSE(ForceDeleteFile(Path("folder")));
}

// The next temporary names beside a target, as CreateTempBeside will try them.
std::vector<std::string> NextTempNames(const std::string& target, int count)
{
    std::string probe;
    const int fd = CreateTempBeside(AT_FDCWD, target + ".probe", probe, 0600);
    EXPECT_GE(fd, 0);
    ::close(fd);
    ::unlink(probe.c_str());
    const int last = std::stoi(probe.substr(probe.rfind('_') + 1));
    std::vector<std::string> names;
    for (int n = last + 1; n <= last + count; ++n)
        names.push_back(target + ".~" + std::to_string(::getpid()) + "_" + std::to_string(n));
    return names;
}

// Links planted at the predictable temporary names lead nowhere: a new file
// is made under the next free name, and the files behind the links stay.
TEST_F(InFolder, TemporaryFilesAreNewFilesNeverLinks)
{
    struct Case {
        const char* name;
        std::function<bool(const std::string& target)> write;
    } cases[] = {
        {"replace a file", [](const std::string& t) { return ReplaceFileContents(t, "nový obsah"); }},
        {"write an ini value", [](const std::string& t) { return WriteIniString(t, "Sekcia", "Kľúč", "hodnota"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = Path(std::string("target-") + c.name);
        WriteFileBytes(target, "starý obsah");
        WriteFileBytes(Path("victim"), "victim's");
        for (const std::string& name : NextTempNames(target, 5))
            ASSERT_EQ(::symlink(Path("victim").c_str(), name.c_str()), 0);
        EXPECT_TRUE(c.write(target));
        EXPECT_EQ(ReadFileBytes(Path("victim")), "victim's");
        struct stat st;
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_NE(ReadFileBytes(target), "starý obsah");
    }
}

// Rewriting an ini or the registry store keeps who may read the file: its
// mode, and (Ravinst runs as root) its owner.
TEST_F(InFolder, RewrittenFilesKeepTheirModeAndOwner)
{
    struct Case {
        const char* name;
        mode_t mode;
        std::function<bool(const std::string& target)> write;
    } cases[] = {
        {"private ini of another user", 0600,
         [](const std::string& t) { return WriteIniString(t, "Sekcia", "Kľúč", "žltý kôň"); }},
        {"ini readable by the group", 0640,
         [](const std::string& t) { return WriteIniString(t, "Sekcia", "Kľúč", "čerešňa"); }},
        {"private file replaced whole", 0600, [](const std::string& t) { return ReplaceFileContents(t, "nový obsah"); }},
        {"program replaced whole", 0750, [](const std::string& t) { return ReplaceFileContents(t, "#!/bin/sh\n"); }},
    };
    const bool root = ::geteuid() == 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = Path(std::string("target-") + c.name);
        WriteFileBytes(target, "[Sekcia]\r\nStarý=áno\r\n");
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        if (root) {
            ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
        }
        EXPECT_TRUE(c.write(target));
        struct stat st;
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (root) {
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 4322u);
        }
    }
}

TEST_F(InFolder, IniReadingFollowsTheProfileRules)
{
    WriteFileBytes(Path("a.ini"),
                   "; comment\r\n[General]\r\nPath = C:\\App \r\nQuoted=\"  spaced  \"\r\nEmpty=\r\n"
                   "[ Other ]\r\nKey=second\r\n[general]\r\nLate=ignored\r\n");
    const TIniFile ini(Path("a.ini"), InstallerIniMaxBytes);
    EXPECT_EQ(ini.ReadString("General", "Path", "d"), "C:\\App");
    EXPECT_EQ(ini.ReadString("GENERAL", "path", "d"), "C:\\App");
    EXPECT_EQ(ini.ReadString("General", "Quoted", "d"), "  spaced  ");
    EXPECT_EQ(ini.ReadString("General", "Empty", "d"), "");
    EXPECT_EQ(ini.ReadString("Other", "Key", "d"), "second");
    EXPECT_EQ(ini.ReadString("General", "Missing", "def  "), "def");
    EXPECT_EQ(ini.ReadString("Nowhere", "Key", "d"), "d");
    EXPECT_EQ(TIniFile(Path("none.ini"), InstallerIniMaxBytes).ReadString("S", "K", "d"), "d");
    WriteFileBytes(Path("long.ini"), "[S]\nK=" + std::string(3000, 'v') + "\n");
    EXPECT_EQ(TIniFile(Path("long.ini"), InstallerIniMaxBytes).ReadString("S", "K", "").size(), 2047u);
}

TEST_F(InFolder, IniWritingReplacesInPlaceAndAddsWhatIsMissing)
{
    const TIniFile ini(Path("w.ini"), InstallerIniMaxBytes);
    EXPECT_TRUE(ini.WriteString("Setup", "Folder", "/opt/ostrelan"));
    EXPECT_TRUE(ini.WriteString("Setup", "Version", "8"));
    EXPECT_TRUE(ini.WriteString("setup", "FOLDER", "/opt/other"));
    EXPECT_TRUE(ini.WriteString("Next", "A", "1"));
    EXPECT_EQ(ReadFileBytes(Path("w.ini")), "[Setup]\r\nFOLDER=/opt/other\r\nVersion=8\r\n[Next]\r\nA=1\r\n");
    EXPECT_FALSE(TIniFile(Path("no/dir/x.ini"), InstallerIniMaxBytes).WriteString("S", "K", "V"));
    EXPECT_EQ(ReadIniString(Path("w.ini"), "Next", "A", ""), "1");
    EXPECT_TRUE(WriteIniString(Path("w.ini"), "Setup", "Version", "9"));
    EXPECT_EQ(ReadIniString(Path("w.ini"), "Setup", "Version", ""), "9");
}

TEST_F(InFolder, ElfImageEndIsWhereAppendedDataBegins)
{
    const std::string self = ReadFileBytes("/proc/self/exe");
    const std::uint64_t end = GetElfImageEnd("/proc/self/exe");
    EXPECT_GT(end, 0u);
    EXPECT_EQ(end, self.size()) << "a linked program carries nothing behind its image";

    WriteFileBytes(Path("prog"), self + "APPENDED");
    EXPECT_EQ(GetElfImageEnd(Path("prog")), self.size());
    EXPECT_EQ(GetOverlayOffset(), end);

    WriteFileBytes(Path("text"), "not a program");
    EXPECT_EQ(GetElfImageEnd(Path("text")), 0u);
    EXPECT_EQ(GetElfImageEnd(Path("missing")), 0u);
}

} // namespace
