// Replacing a file whole or not at all: on a full disk, past a file size
// limit, into a folder that is missing; the old file always stays.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QTemporaryDir>

#include "common/FullDisk.h"
#include "common/TestFiles.h"
#include "platform/SafeFile.h"
#include "platform/XmlDom.h"

namespace fs = std::filesystem;
using testfiles::ReadFile;
using testfiles::WriteFile;

namespace {

const std::string OldText = "<lumo><cfg><caller id=\"Pokladňa č. 1\"/></cfg></lumo>";
// Far more than the full disk's last free block can take.
const std::string NewText = std::string(300000, 'x') + "žluťoučký kůň €";

int LeftoverParts(const std::string& folder)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().extension() == platform::SafeWritePartExtension;
    return count;
}

// The ways of replacing a file that must all fail whole on a full disk.
struct Writer {
    const char* name;
    bool (*write)(const std::string& folder, const std::string& target, std::string* error);
};

const Writer Writers[] = {
    {"Bytes", [](const std::string&, const std::string& target, std::string* error) {
         return platform::SafeWriteFile(target, NewText, error);
     }},
    {"CopyOfAFile", [](const std::string& folder, const std::string& target, std::string* error) {
         // The source lies outside the full file system.
         (void)folder;
         static QTemporaryDir elsewhere;
         const std::string source = elsewhere.path().toStdString() + "/source.txt";
         WriteFile(source, NewText);
         return platform::SafeCopyFileContent(source, target, error);
     }},
    {"XmlDocument", [](const std::string&, const std::string& target, std::string* error) {
         platform::XmlDocument document;
         document.createRoot("lumo").appendElement("cfg", NewText);
         return document.saveToFile(target, error);
     }},
};

class FullDiskWrite : public ::testing::TestWithParam<Writer> {};

TEST_P(FullDiskWrite, KeepsTheOldFileAndSaysWhy)
{
    testfiles::FullDisk disk;
    if (!disk.Available())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string folder = disk.Sub("Lumo");
    const std::string target = folder + "lumo.cfg";
    WriteFile(target, OldText);
    ASSERT_TRUE(disk.Fill());

    std::string error;
    EXPECT_FALSE(GetParam().write(folder, target, &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_NE(error.find(target), std::string::npos) << error;
    EXPECT_EQ(ReadFile(target), OldText);
    EXPECT_EQ(LeftoverParts(folder), 0);

    // With room again the same write goes through.
    disk.Free();
    EXPECT_TRUE(GetParam().write(folder, target, &error)) << error;
    EXPECT_GT(ReadFile(target).size(), NewText.size() - 100);
    EXPECT_EQ(LeftoverParts(folder), 0);
}

INSTANTIATE_TEST_SUITE_P(Writers, FullDiskWrite, ::testing::ValuesIn(Writers),
                         [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

// Where no tmpfs can be mounted, a file size limit stops the write half-way
// in the same manner (in a child process, which alone has the limit).
TEST(SafeWriteFile, WriteStoppedHalfWayKeepsTheOldFile)
{
    QTemporaryDir folder;
    const std::string target = folder.path().toStdString() + "/lumo.cfg";
    WriteFile(target, OldText);
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit size{};
            size.rlim_cur = size.rlim_max = 50000;
            setrlimit(RLIMIT_FSIZE, &size);
            std::string error;
            const bool written = platform::SafeWriteFile(target, NewText, &error);
            std::_Exit(!written && error.find("File too large") != std::string::npos ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(target), OldText);
    EXPECT_EQ(LeftoverParts(folder.path().toStdString()), 0);
}

TEST(SafeWriteFile, ReplacedFileKeepsItsPermissions)
{
    QTemporaryDir folder;
    const std::string target = folder.path().toStdString() + "/lumo.cfg";
    WriteFile(target, OldText);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(platform::SafeWriteFile(target, "nový obsah"));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(target), "nový obsah");

    const std::string record = folder.path().toStdString() + "/record";
    ASSERT_TRUE(platform::SafeWriteFile(record, "x", nullptr, 0600));
    ASSERT_EQ(::stat(record.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SafeWriteFile, RefusalsNameTheFileAndTheReason)
{
    QTemporaryDir folder;
    const std::string base = folder.path().toStdString();
    fs::create_directory(base + "/sub");
    const struct {
        std::string target;
        const char* reason;
    } cases[] = {
        {base + "/missing/lumo.cfg", "No such file or directory"},
        {base + "/sub", "Is a directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(platform::SafeWriteFile(c.target, "obsah", &error)) << c.target;
        EXPECT_NE(error.find(c.target), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_directory(base + "/sub"));
    EXPECT_EQ(LeftoverParts(base), 0);
}

}  // namespace
