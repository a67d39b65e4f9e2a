// Ini files by the rules of the Windows profile functions: a value is its
// line's text, a write replaces one line and leaves every other byte.
#include "platform/IniFile.h"

#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::TIniFile;
using platform::TIniLink;
using testfiles::ReadFile;
using testfiles::WriteFile;

namespace {

// The longest file that is an ini of Lumo's.
constexpr std::size_t Limit = 1024 * 1024;

// "účty č.2" and "Pokladňa" as a Windows ini holds them.
const std::string Ucty1250 = "\xFA\xE8ty \xE8.2";
const std::string Pokladna1250 = "Poklad\xF2" "a";
const std::string PokladnaUpper1250 = "POKLAD\xD2" "A";

struct ReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string text;  // ReadText, UTF-8
};

const ReadCase ReadCases[] = {
    {"Comma", "[Lumo]\r\nCfgFileName=conf/lumo2, sklad.cfg\r\n", "Lumo", "CfgFileName", "conf/lumo2, sklad.cfg"},
    {"Semicolon", "[Lumo]\nCfgFileName=conf/lumo2;sklad.cfg\n", "Lumo", "CfgFileName", "conf/lumo2;sklad.cfg"},
    {"BlanksAndQuotes", "[Lumo]\nCfgFileName =  \" conf/lumo2, sklad.cfg \"  \n", "Lumo", "CfgFileName",
     " conf/lumo2, sklad.cfg "},
    {"SingleQuotes", "[Lumo]\nCfgFileName='conf/lumo2;sklad.cfg'\n", "Lumo", "CfgFileName", "conf/lumo2;sklad.cfg"},
    {"QuotesThatDoNotPair", "[Lumo]\nCfgFileName=\"conf/sklad 'A'.cfg'\n", "Lumo", "CfgFileName",
     "\"conf/sklad 'A'.cfg'"},
    {"QuotesInside", "[Lumo]\nCfgFileName=conf/sklad \"A\", \"B\".cfg\n", "Lumo", "CfgFileName",
     "conf/sklad \"A\", \"B\".cfg"},
    {"Windows1250", "[Lumo]\r\nCfgFileName=conf/" + Ucty1250 + ".cfg\r\n", "Lumo", "CfgFileName",
     "conf/účty č.2.cfg"},
    {"Utf8", "[Lumo]\nCfgFileName=conf/účty č.2.cfg\n", "Lumo", "CfgFileName", "conf/účty č.2.cfg"},
    {"Backslashes", "[Lumo]\r\nCfgFileName=C:\\ProgramData\\Lumo\\lumo.cfg\r\n", "Lumo", "CfgFileName",
     "C:\\ProgramData\\Lumo\\lumo.cfg"},
    {"NamesWithoutCase", "[lUMO]\nCFGFILENAME=conf/x.cfg\n", "Lumo", "CfgFileName", "conf/x.cfg"},
    {"SlovakNamesWithoutCase", "[" + PokladnaUpper1250 + "]\nČíslo=2\n", "pokladňa", "ČÍSLO", "2"},
    {"ByteOrderMark", "\xEF\xBB\xBF[Lumo]\r\nCfgFileName=conf/x.cfg\r\n", "Lumo", "CfgFileName", "conf/x.cfg"},
    {"MixedLineEnds", "[FormMain]\nleft=1\r\n[Lumo]\r\nACE=0\nCfgFileName=conf/x.cfg\r\n", "Lumo", "CfgFileName",
     "conf/x.cfg"},
    {"NoEndOnTheLastLine", "[Lumo]\nCfgFileName=conf/x.cfg", "Lumo", "CfgFileName", "conf/x.cfg"},
    {"ACommentIsNoKey", "[Lumo]\n; CfgFileName=conf/old.cfg\n;CfgFileName=conf/old.cfg\n", "Lumo", "CfgFileName",
     "default"},
    {"TheFirstSectionAndKeyCount", "[Lumo]\nCfgFileName=a.cfg\nCfgFileName=b.cfg\n[lumo]\nCfgFileName=c.cfg\n", "Lumo",
     "CfgFileName", "a.cfg"},
    {"AKeyOfAnotherSection", "[FormMain]\nCfgFileName=a.cfg\n[Lumo]\nACE=1\n", "Lumo", "CfgFileName", "default"},
    {"EmptyValue", "[Lumo]\nCfgFileName=\n", "Lumo", "CfgFileName", ""},
    {"NoFile", "", "Lumo", "CfgFileName", "default"},
};

class IniRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, AValueIsItsLinesText)
{
    const ReadCase& c = GetParam();
    QTemporaryDir dir;
    const std::string path = dir.filePath("lumo.ini").toStdString();
    if (!c.file.empty())
        WriteFile(path, c.file);
    const TIniFile ini(path, Limit);
    EXPECT_EQ(ini.ReadText(c.section, c.key, "default"), c.text);
    EXPECT_EQ(ini.ValueExists(c.section, c.key), c.text != "default");
    if (!c.file.empty()) {
        EXPECT_EQ(ReadFile(path), c.file) << "reading writes nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Ini, IniRead, testing::ValuesIn(ReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(IniRead, BytesAsTheFileHoldsThemAndNumbers)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("lumo.ini").toStdString();
    WriteFile(path, "[Lumo]\nCfgFileName=conf/" + Ucty1250 + ".cfg\n[FormMain]\nleft=-30\ntop= 20 \nwidth=2x\n");
    const TIniFile ini(path, Limit);
    EXPECT_EQ(ini.ReadString("Lumo", "CfgFileName", ""), "conf/" + Ucty1250 + ".cfg");
    EXPECT_EQ(ini.ReadInteger("FormMain", "left", 7), -30);
    EXPECT_EQ(ini.ReadInteger("FormMain", "top", 7), 20);
    EXPECT_EQ(ini.ReadInteger("FormMain", "width", 7), 7);
    EXPECT_EQ(ini.ReadInteger("FormMain", "height", 7), 7);
}

struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;  // nullptr: the key is deleted
    std::string after;
};

const std::string Shop = "; Pokladňa č. 2\r\n[FormMain]\r\nleft=10\r\ntop=20\r\n\r\n"
                         "[Lumo]\r\nCfgFileName=conf/lumo2, sklad.cfg\r\nACE=1\r\n";

const WriteCase WriteCases[] = {
    {"InPlaceWithCrLf", Shop, "FormMain", "left", "30",
     "; Pokladňa č. 2\r\n[FormMain]\r\nleft=30\r\ntop=20\r\n\r\n"
     "[Lumo]\r\nCfgFileName=conf/lumo2, sklad.cfg\r\nACE=1\r\n"},
    {"NamesWithoutCase", "[FormMain]\nleft=10\ntop=20\n", "formmain", "LEFT", "30", "[FormMain]\nLEFT=30\ntop=20\n"},
    {"AKeyAddedAfterTheSectionsLastLine", "[FormMain]\nleft=10\n\n[Lumo]\nACE=1\n", "FormMain", "top", "20",
     "[FormMain]\nleft=10\ntop=20\n\n[Lumo]\nACE=1\n"},
    {"ASectionAddedAtTheEnd", "; Lumo\n[Lumo]\nCfgFileName=conf/lumo2;sklad.cfg\n", "CfgForm", "left", "5",
     "; Lumo\n[Lumo]\nCfgFileName=conf/lumo2;sklad.cfg\n[CfgForm]\nleft=5\n"},
    {"MixedLineEndsKept", "[FormMain]\r\nleft=10\ntop=20\r\n[Lumo]\nCfgFileName=a.cfg\r\n", "FormMain", "width", "300",
     "[FormMain]\r\nleft=10\ntop=20\r\nwidth=300\r\n[Lumo]\nCfgFileName=a.cfg\r\n"},
    {"ALastLineWithoutAnEnd", "[Lumo]\r\nCfgFileName=a.cfg", "Lumo", "ACE", "0",
     "[Lumo]\r\nCfgFileName=a.cfg\r\nACE=0"},
    {"ALastLineWithoutAnEndBeforeANewSection", "[Lumo]\nCfgFileName=a.cfg", "FormMain", "left", "1",
     "[Lumo]\nCfgFileName=a.cfg\n[FormMain]\nleft=1\n"},
    {"Windows1250BytesKept", "[Lumo]\r\nCfgFileName=conf/" + Ucty1250 + ".cfg\r\n[" + Pokladna1250 + "]\r\nx=1\r\n",
     "pokladňa", "x", "2", "[Lumo]\r\nCfgFileName=conf/" + Ucty1250 + ".cfg\r\n[" + Pokladna1250 + "]\r\nx=2\r\n"},
    {"OnlyTheFirstSectionOfAName", "[A]\nk=1\n[B]\n[a]\nk=1\n", "a", "k", "2", "[A]\nk=2\n[B]\n[a]\nk=1\n"},
    {"AQuotedLineReplacedWhole", "[Lumo]\n  CfgFileName = \"a;b.cfg\"  \n", "Lumo", "CfgFileName", "c.cfg",
     "[Lumo]\nCfgFileName=c.cfg\n"},
    {"ByteOrderMarkKept", "\xEF\xBB\xBF[Lumo]\r\nACE=1\r\n", "Lumo", "ACE", "0", "\xEF\xBB\xBF[Lumo]\r\nACE=0\r\n"},
    {"DeleteKey", "[Dlg]\r\nLeft=5\r\nWidth=400\r\nTop=6\r\n", "Dlg", "width", nullptr, "[Dlg]\r\nLeft=5\r\nTop=6\r\n"},
    {"DeleteAMissingKey", "[Dlg]\nLeft=5\n", "Dlg", "Height", nullptr, "[Dlg]\nLeft=5\n"},
    {"NewFile", "", "Lumo", "CfgFileName", "/var/lib/Lumo/lumo.cfg",
     "[Lumo]\r\nCfgFileName=/var/lib/Lumo/lumo.cfg\r\n"},
};

class IniWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ReplacesOneLineAndKeepsEveryOther)
{
    const WriteCase& c = GetParam();
    QTemporaryDir dir;
    const std::string path = dir.filePath("lumo.ini").toStdString();
    if (!c.before.empty())
        WriteFile(path, c.before);
    const TIniFile ini(path, Limit);
    std::string error;
    EXPECT_TRUE(c.value ? ini.WriteString(c.section, c.key, c.value, &error) : ini.DeleteKey(c.section, c.key, &error))
        << error;
    EXPECT_EQ(ReadFile(path), c.after);
    if (c.value) {
        EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.value);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), c.before.empty() && !c.value ? 0 : 1)
        << "no temporary file stays";
}

INSTANTIATE_TEST_SUITE_P(Ini, IniWrite, testing::ValuesIn(WriteCases),
                         [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// A file that Lumo makes ends its lines as the machine does.
TEST(IniWrite, ANewFileTakesTheLineEndItIsGiven)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("lumo.ini").toStdString();
    const TIniFile ini(path, Limit, "\n");
    ASSERT_TRUE(ini.WriteString("Lumo", "CfgFileName", "/var/lib/Lumo/lumo.cfg"));
    ASSERT_TRUE(ini.WriteInteger("FormMain", "left", -4));
    EXPECT_EQ(ReadFile(path), "[Lumo]\nCfgFileName=/var/lib/Lumo/lumo.cfg\n[FormMain]\nleft=-4\n");
}

// What the file holds already is not written again: the file stays the
// same file (a rename would make another).
TEST(IniWrite, AValueAsTheFileHoldsItWritesNothing)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("lumo.ini").toStdString();
    WriteFile(path, Shop);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const TIniFile ini(path, Limit);
    EXPECT_TRUE(ini.WriteString("FormMain", "left", "10"));
    EXPECT_TRUE(ini.WriteInteger("FormMain", "top", 20));
    EXPECT_TRUE(ini.DeleteKey("FormMain", "width"));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadFile(path), Shop);
}

// A file that cannot be read or written stays as it was, and the reason is
// said; nothing is left beside it.
TEST(IniWrite, AFileThatCannotBeReplacedStaysAsItWas)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("lumo.ini").toStdString();
    std::string error;
    EXPECT_FALSE(
        TIniFile(dir.filePath("chýba/lumo.ini").toStdString(), Limit).WriteString("Lumo", "ACE", "1", &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    // A FIFO under the name is neither waited on nor replaced.
    const std::string fifo = dir.filePath("fifo.ini").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(TIniFile(fifo, Limit).ReadString("Lumo", "ACE", "1"), "1");
    EXPECT_FALSE(TIniFile(fifo, Limit).WriteString("Lumo", "ACE", "0", &error));
    EXPECT_NE(error.find("Invalid argument"), std::string::npos) << error;
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(::unlink(fifo.c_str()), 0);
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads and writes whatever the modes say";
    WriteFile(path, Shop);
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    EXPECT_FALSE(TIniFile(path, Limit).WriteString("FormMain", "left", "30", &error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(ReadFile(path), Shop);
    ASSERT_EQ(::chmod(dir.path().toStdString().c_str(), 0500), 0);
    EXPECT_FALSE(TIniFile(path, Limit).WriteString("FormMain", "left", "30", &error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    ASSERT_EQ(::chmod(dir.path().toStdString().c_str(), 0700), 0);
    EXPECT_EQ(ReadFile(path), Shop);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// lumo.ini or the dialogs' places made a link by the shop (to a file its
// tills share) or by a dotfile tool: a write goes into the file the link
// leads to, one line replaced and every other byte kept, and the link
// stays, absolute, relative or through another link. A link that leads
// nowhere is neither followed nor replaced, and the error names it. An ini
// of the program's own (the installer's) replaces the link as before.
struct LinkCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, where it leads ("{dir}": the test's folder)
    TIniLink rule;
    bool followed;  // the shared file takes the change, the link stays
};

const LinkCase LinkCases[] = {
    {"Absolute", {{"till/lumo.ini", "{dir}/shared/pokladne.ini"}}, TIniLink::Follow, true},
    {"Relative", {{"till/lumo.ini", "../shared/pokladne.ini"}}, TIniLink::Follow, true},
    {"LinkToALink", {{"till/lumo.ini", "dotfiles/lumo.ini"}, {"till/dotfiles/lumo.ini", "{dir}/shared/pokladne.ini"}},
     TIniLink::Follow, true},
    {"TheInstallersOwnIni", {{"till/lumo.ini", "../shared/pokladne.ini"}}, TIniLink::Replace, false},
};

class IniLink : public testing::TestWithParam<LinkCase> {};

TEST_P(IniLink, TheUsersLinkStaysAndTheFileItLeadsToIsWritten)
{
    const LinkCase& c = GetParam();
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    fs::create_directories(root + "/till/dotfiles");
    fs::create_directories(root + "/shared");
    const std::string shared = root + "/shared/pokladne.ini";
    WriteFile(shared, Shop);
    ::chmod(shared.c_str(), 0640);
    for (const auto& [link, target] : c.links)
        fs::create_symlink(testfiles::InDir(target, root), root + "/" + link);
    const std::string name = root + "/till/lumo.ini";
    const TIniFile ini(name, Limit, "\n", c.rule);
    EXPECT_EQ(ini.ReadText("Lumo", "CfgFileName", ""), "conf/lumo2, sklad.cfg");
    std::string error;
    ASSERT_TRUE(ini.WriteInteger("FormMain", "left", 120, &error)) << error;
    const std::string changed = "; Pokladňa č. 2\r\n[FormMain]\r\nleft=120\r\ntop=20\r\n\r\n"
                                "[Lumo]\r\nCfgFileName=conf/lumo2, sklad.cfg\r\nACE=1\r\n";
    EXPECT_EQ(fs::is_symlink(name), c.followed);
    EXPECT_EQ(ReadFile(shared), c.followed ? changed : Shop);
    EXPECT_EQ(ReadFile(name), changed);
    EXPECT_EQ(fs::status(c.followed ? shared : name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "who may read it stays";
    // Nothing is left beside either of them.
    EXPECT_EQ(QDir(QString::fromStdString(root + "/shared")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(QDir(QString::fromStdString(root + "/till")).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
              1);
}

INSTANTIATE_TEST_SUITE_P(Ini, IniLink, testing::ValuesIn(LinkCases),
                         [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// lumo.ini (or the place file) this user may not write stays byte for byte
// and the write says why: another user's file without write right for this
// one (root's 0644 file while Lumo runs as the shop's user), named or
// behind the user's link, and the user's own file made read-only, which
// says "leave it as it is", to root too. Run as root, the writer becomes
// "nobody" unless it writes as itself.
struct NotWritableCase {
    const char* name;
    bool anothersFile;  // root's file; else the writer's own, made 0444
    bool behindALink;
    bool asItself;      // the writer stays the user the test runs as (root, say)
};

class IniNotWritable : public testing::TestWithParam<NotWritableCase> {};

TEST_P(IniNotWritable, StaysByteForByteAndTheWriteSaysWhy)
{
    const NotWritableCase& c = GetParam();
    const bool root = ::geteuid() == 0;
    if (c.anothersFile && !root)
        GTEST_SKIP() << "another user's file is made by root only";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string shared = folder + "/pokladne č. 2.ini";
    const std::string name = folder + "/lumo.ini";
    WriteFile(shared, Shop);
    const bool becomesNobody = root && !c.asItself;
    if (!c.anothersFile && becomesNobody) {
        ASSERT_EQ(::chown(shared.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    ASSERT_EQ(::chmod(shared.c_str(), c.anothersFile ? 0644 : 0444), 0);
    if (c.behindALink)
        fs::create_symlink(shared, name);
    const std::string written = c.behindALink ? name : shared;
    EXPECT_EXIT(
        {
            if (becomesNobody && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
                std::_Exit(2);
            std::string error;
            const bool refused = !TIniFile(written, Limit, "\n", TIniLink::Follow).WriteInteger("FormMain", "left", 30, &error);
            std::_Exit(refused && error.find(written + (c.behindALink ? " (symbolický odkaz na " + shared + ")" : "") +
                                             ": uživatel, pod kterým Lumo běží, nemá právo ho zapsat") == 0
                           ? 0
                           : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(shared), Shop);
    EXPECT_EQ(fs::is_symlink(name), c.behindALink);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), c.behindALink ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ini, IniNotWritable,
    testing::Values(NotWritableCase{"AnotherUsersFile", true, false, false},
                    NotWritableCase{"AnotherUsersFileBehindTheLink", true, true, false},
                    NotWritableCase{"ItsOwnFileMadeReadOnly", false, false, false},
                    NotWritableCase{"ItsOwnFileMadeReadOnlyWrittenAsItself", false, false, true},
                    NotWritableCase{"ItsOwnFileMadeReadOnlyBehindTheLinkWrittenAsItself", false, true, true}),
    [](const testing::TestParamInfo<NotWritableCase>& info) { return std::string(info.param.name); });

TEST(IniLink, ALinkThatLeadsToNoFileIsNeitherFollowedNorReplaced)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string name = root + "/lumo.ini";
    // Nowhere, a folder, and a device that never ends: none is read or written.
    const std::string targets[] = {root + "/odpojený disk/pokladne.ini", root + "/priečinok", "/dev/zero"};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        fs::remove(name);
        fs::create_symlink(target, name);
        if (target.ends_with("priečinok"))
            fs::create_directory(target);
        const TIniFile ini(name, Limit, "\n", TIniLink::Follow);
        EXPECT_EQ(ini.ReadInteger("FormMain", "left", 7), 7);
        // Said as the file not read, in the words a refused write uses.
        const std::string why = ini.ReadFailure();
        EXPECT_EQ(why.rfind(name + ": symbolický odkaz na " + target, 0), 0u) << why;
        std::string error;
        EXPECT_FALSE(ini.WriteInteger("FormMain", "left", 120, &error));
        EXPECT_EQ(error, why);
        EXPECT_TRUE(fs::is_symlink(name));
        EXPECT_EQ(fs::read_symlink(name), target);
        EXPECT_FALSE(fs::is_regular_file(target));
        EXPECT_FALSE(ini.DeleteKey("FormMain", "left", &error));
        EXPECT_EQ(error.rfind(name + ": symbolický odkaz na " + target, 0), 0u) << error;
    }
    for (const auto& entry : fs::directory_iterator(root))
        EXPECT_TRUE(entry.path().filename() == "lumo.ini" || entry.path().filename() == "priečinok") << entry.path();
}

// Each owner names the longest file that is its ini: Lumo's files are
// short, a module's ini for the installer may run to MiB. A longer one is
// not read: every value is its default, said with the file's size; no write
// replaces it, and it is never read whole (a sparse file of 6 GiB takes no
// memory or time here).
struct SizeCase {
    const char* name;
    std::size_t limit;
    std::uint64_t bytes;
    bool read;
};

constexpr std::size_t InstallersLimit = 16 * 1024 * 1024;

const SizeCase SizeCases[] = {
    {"LumosAtItsLimit", Limit, Limit, true},
    {"LumosOneByteOver", Limit, Limit + 1, false},
    {"LumosOf2MiB", Limit, 2 * Limit, false},
    {"InstallersOf2MiB", InstallersLimit, 2 * Limit, true},
    {"InstallersAtItsLimit", InstallersLimit, InstallersLimit, true},
    {"InstallersOneByteOver", InstallersLimit, InstallersLimit + 1, false},
    {"InstallersSparse6GiB", InstallersLimit, 6ull << 30, false},
};

struct FileStamp {
    ino_t inode;
    off_t size;
    timespec modified;
};

FileStamp Stamp(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return {info.st_ino, info.st_size, info.st_mtim};
}

void ExpectUntouched(const std::string& path, const FileStamp& before)
{
    const FileStamp after = Stamp(path);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
}

class IniSize : public testing::TestWithParam<SizeCase> {};

TEST_P(IniSize, AFileLongerThanItsOwnersLimitIsNotRead)
{
    const SizeCase& c = GetParam();
    QTemporaryDir dir;
    const std::string path = dir.filePath("pokladňa č.2.ini").toStdString();
    WriteFile(path, "[Lumo]\nACE=0\nCfgFileName=conf/účty č.2.cfg\n");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.bytes)), 0);
    const FileStamp before = Stamp(path);
    const TIniFile ini(path, c.limit, "\n", TIniLink::Follow);
    EXPECT_EQ(ini.ReadText("Lumo", "CfgFileName", "výchozí"), c.read ? "conf/účty č.2.cfg" : "výchozí");
    EXPECT_EQ(ini.ReadInteger("Lumo", "ACE", 1), c.read ? 0 : 1);
    const std::string why = path + ": soubor je delší než jakýkoli soubor ini (" + std::to_string(c.bytes) +
                            " bajtů, nejvýš " + std::to_string(c.limit) + "); nečte se";
    EXPECT_EQ(ini.ReadFailure(), c.read ? std::string() : why);
    platform::TIniRefusal refusal;
    ini.ReadString("Lumo", "ACE", "1", &refusal);
    EXPECT_EQ(refusal.error, c.read ? 0 : EFBIG);
    EXPECT_EQ(refusal.length, c.read ? 0 : c.bytes);
    // A change of the same length is written wherever the file is read.
    std::string error;
    EXPECT_EQ(ini.WriteInteger("Lumo", "ACE", 1, &error), c.read) << error;
    if (c.read) {
        EXPECT_EQ(Stamp(path).size, before.size);
        EXPECT_EQ(ini.ReadInteger("Lumo", "ACE", 0), 1);
        return;
    }
    EXPECT_EQ(error, why);
    ExpectUntouched(path, before);
}

INSTANTIATE_TEST_SUITE_P(Ini, IniSize, testing::ValuesIn(SizeCases),
                         [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(IniSize, AMissingFileIsNoFailure)
{
    QTemporaryDir dir;
    EXPECT_EQ(TIniFile(dir.filePath("chýba.ini").toStdString(), Limit).ReadFailure(), "");
}

// No write makes a file longer than its owner reads: one that would is
// refused, said with the length it would have had and the limit, and the
// file stays as it was. A write that ends exactly at the limit is made.
TEST(IniSize, AWriteThatWouldPassTheLimitIsRefusedAndTheFileUntouched)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("lumo.ini").toStdString();
    const TIniFile ini(path, Limit, "\n", TIniLink::Follow);
    const std::string added = "\nČíslo=ž";  // the last line's end and the new line: 11 bytes
    for (const std::uint64_t bytes : {Limit - added.size(), Limit - added.size() + 1}) {
        SCOPED_TRACE(bytes);
        WriteFile(path, "; Pokladňa č. 2\n[Lumo]\nACE=0\n");
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes)), 0);
        const FileStamp before = Stamp(path);
        std::string error;
        platform::TIniRefusal refusal;
        const bool written = ini.WriteString("Lumo", "Číslo", "ž", &error, &refusal);
        if (bytes + added.size() == Limit) {
            EXPECT_TRUE(written) << error;
            EXPECT_EQ(Stamp(path).size, static_cast<off_t>(Limit));
            EXPECT_EQ(ini.ReadText("Lumo", "Číslo", ""), "ž");
            continue;
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(error, path + ": soubor by zápisem byl delší než jakýkoli soubor ini (1048577 bajtů, nejvýš "
                                "1048576); nezapíše se");
        EXPECT_EQ(refusal.error, EFBIG);
        EXPECT_EQ(refusal.length, Limit + 1);
        EXPECT_TRUE(refusal.byWrite);
        ExpectUntouched(path, before);
        EXPECT_EQ(ini.ReadFailure(), "") << "it is still read";
        EXPECT_EQ(ini.ReadInteger("Lumo", "ACE", 1), 0);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "nothing is left beside it";
}

}  // namespace
