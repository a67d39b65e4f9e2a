// Replacing a file whole or not at all: on a full disk, past a file size
// limit, into a folder that is missing; the old file always stays.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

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

// A caller that may put the file there only while a check holds checks
// right before the rename, after the writes (slow through a share): the
// check sees the content written whole, and where it raises, the old file
// stays and no temporary file is left, for a write and a copy alike.
TEST(SafeWriteFile, TheCheckBeforeTheRenameComesLastAndMayStopIt)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/složka č. 1";
    fs::create_directories(folder);
    const std::string target = folder + "/poznámka.txt";
    const std::string source = folder + "/zdroj.txt";
    WriteFile(source, NewText);
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "write");
        WriteFile(target, OldText);
        const auto write = [&](const std::function<void()>& check) {
            return copy ? platform::SafeCopyFileContent(source, target, nullptr, platform::SafeSync::File, check)
                        : platform::SafeWriteFile(target, NewText, nullptr, 0666, platform::SafeSync::File, check);
        };
        EXPECT_THROW(write([] { throw std::runtime_error("zámek už nepatří této pokladně"); }), std::runtime_error);
        EXPECT_EQ(ReadFile(target), OldText);
        EXPECT_EQ(LeftoverParts(folder), 0);

        int checks = 0;
        EXPECT_TRUE(write([&] {
            ++checks;
            // Written whole by now, not yet in place.
            EXPECT_EQ(ReadFile(target), OldText);
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.path().extension() == platform::SafeWritePartExtension) {
                    EXPECT_EQ(ReadFile(entry.path().string()), NewText);
                }
            }
        }));
        EXPECT_EQ(checks, 1);
        EXPECT_EQ(ReadFile(target), NewText);
        EXPECT_EQ(LeftoverParts(folder), 0);
    }
}

TEST(SafeWriteFile, ReplacedFileKeepsItsPermissions)
{
    QTemporaryDir folder;
    const std::string target = folder.path().toStdString() + "/lumo.cfg";
    // Narrower and wider than a new file is made, and just as it is made.
    const mode_t mask = ::umask(022);
    for (const mode_t mode : {0640u, 0600u, 0666u, 0644u}) {
        SCOPED_TRACE(mode);
        WriteFile(target, OldText);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ASSERT_TRUE(platform::SafeWriteFile(target, "nový obsah č"));
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(ReadFile(target), "nový obsah č");
    }
    ::umask(mask);
    struct stat info {};

    const std::string record = folder.path().toStdString() + "/record";
    ASSERT_TRUE(platform::SafeWriteFile(record, "x", nullptr, 0600));
    ASSERT_EQ(::stat(record.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A caller that knows nothing lies under the name (it has just looked)
// spares the look: the file is made new, whole, for a write and a copy
// alike; what lay there all the same is replaced whole, as a new file.
TEST(SafeWriteFile, ACallerThatKnowsTheNameFreeMakesTheFileNew)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/složka č. 1";
    fs::create_directories(folder);
    const std::string source = folder + "/zdroj.txt";
    WriteFile(source, "kópia č ř ž ô ů €");
    const mode_t mask = ::umask(022);
    for (const bool there : {false, true}) {
        SCOPED_TRACE(there ? "a file there all the same" : "nothing there");
        for (const bool copy : {false, true}) {
            const std::string target = folder + (copy ? "/blocek.txt" : "/poznámka.txt");
            fs::remove(target);
            if (there) {
                WriteFile(target, OldText);
                ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
            }
            ASSERT_TRUE(copy ? platform::SafeCopyFileContent(source, target, nullptr, platform::SafeSync::FileAndFolder,
                                                             {}, true)
                             : platform::SafeWriteFile(target, "nový obsah č", nullptr, 0666,
                                                       platform::SafeSync::FileAndFolder, {}, true));
            EXPECT_EQ(ReadFile(target), copy ? "kópia č ř ž ô ů €" : "nový obsah č");
            struct stat info {};
            ASSERT_EQ(::stat(target.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0644u);
        }
    }
    ::umask(mask);
    EXPECT_EQ(LeftoverParts(folder), 0);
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

// A file of the user's own configuration that is a link (lumo.cfg to the
// file the shop's tills share) is replaced where the link leads, whole, in
// that file's folder, and the link stays; one that leads nowhere or to no
// regular file is refused naming the link, and nothing is made anywhere. A
// FIFO there is never waited on. Every other write replaces the link itself
// and leaves the file it led to as it was: no other folder follows a link.
TEST(SafeWriteUserFile, TheLinkStaysAndTheFileItLeadsToIsReplaced)
{
    QTemporaryDir folder;
    const std::string root = folder.path().toStdString();
    fs::create_directories(root + "/Lumo/conf");
    fs::create_directories(root + "/zdieľané");
    const std::string shared = root + "/zdieľané/lumo.cfg";
    const std::string name = root + "/Lumo/lumo.cfg";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link under root, where it leads ("{dir}": root)
    } cases[] = {
        {"absolute", {{"Lumo/lumo.cfg", "{dir}/zdieľané/lumo.cfg"}}},
        {"relative", {{"Lumo/lumo.cfg", "../zdieľané/lumo.cfg"}}},
        {"a link to a link", {{"Lumo/lumo.cfg", "conf/lumo.cfg"}, {"Lumo/conf/lumo.cfg", "../../zdieľané/lumo.cfg"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(name);
        fs::remove(root + "/Lumo/conf/lumo.cfg");
        WriteFile(shared, OldText);
        for (const auto& [link, target] : c.links)
            fs::create_symlink(testfiles::InDir(target, root), root + "/" + link);
        std::string error;
        ASSERT_TRUE(platform::SafeWriteUserFile(name, NewText, &error)) << error;
        EXPECT_TRUE(fs::is_symlink(name));
        EXPECT_EQ(ReadFile(shared), NewText);
        EXPECT_EQ(LeftoverParts(root + "/zdieľané"), 0);
        EXPECT_EQ(LeftoverParts(root + "/Lumo"), 0);
    }

    // Where it leads nowhere, or to no file: refused, named, left as it is.
    const std::string fifo = root + "/zdieľané/roura";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(root + "/zdieľané/priečinok");
    for (const std::string& target : {root + "/odpojený disk/lumo.cfg", fifo, root + "/zdieľané/priečinok"}) {
        SCOPED_TRACE(target);
        fs::remove(name);
        fs::create_symlink(target, name);
        std::string error;
        EXPECT_FALSE(platform::SafeWriteUserFile(name, NewText, &error));
        EXPECT_EQ(error.rfind(name + ": symbolický odkaz na " + target + " nevede", 0), 0u) << error;
        EXPECT_EQ(fs::read_symlink(name), target);
    }
    EXPECT_FALSE(fs::exists(root + "/odpojený disk"));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_empty(root + "/zdieľané/priečinok"));

    // No link: written as any file is.
    fs::remove(name);
    ASSERT_TRUE(platform::SafeWriteUserFile(name, OldText));
    EXPECT_FALSE(fs::is_symlink(name));
    EXPECT_EQ(ReadFile(name), OldText);

    // Any other file: the link under the name is replaced, what it led to stays.
    WriteFile(shared, OldText);
    const std::string answer = root + "/Lumo/odpoveď.ars";
    fs::create_symlink(shared, answer);
    ASSERT_TRUE(platform::SafeWriteFile(answer, NewText));
    EXPECT_FALSE(fs::is_symlink(answer));
    EXPECT_EQ(ReadFile(answer), NewText);
    EXPECT_EQ(ReadFile(shared), OldText);
}

}  // namespace
