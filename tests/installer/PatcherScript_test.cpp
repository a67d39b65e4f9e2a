#include "HostFixture.h"
#include "ScriptRunner.h"
#include "installer/Resources.h"

#include "installer/System.h"

#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace installer;
using namespace installer::test;

namespace {

std::string Utf8Res(int id) { return Cp1250ToUtf8(LoadResText(id)); }

class WholeInstall : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        Program = "#!/bin/sh\necho ostrelan\n" + NoiseBytes(40000, 5);
        Symbols = NoiseBytes(150 * 1024, 9);
        Library = std::string(100 * 1024, 'L');
        Target = Path("dest/ostrelan");
        Ui.FolderAnswer = Target;
    }
    void UseModule(const std::string& extraName = {})
    {
        ArchiveBuilder b;
        b.Add("setup.ini", ReadFileBytes(LUMO_TEST_DATA_DIR "/setup.ini"))
            .Add("ostrelan.exe", Program)
            .Add("OSTRELAN.PDB", Symbols)
            .Add("helper.dll", Library);
        if (!extraName.empty())
            b.Add(extraName, "stray");
        UseArchive(b.EndHeader().Bytes());
    }
    TRegValue Stored(const char* name)
    {
        TRegistryStore reread(Dir.filePath("config/registry.json"));
        const std::int32_t key = reread.OpenKey(HKEY_CURRENT_USER_, "Software\\Ledra\\Ostrelan", false);
        TRegValue v;
        EXPECT_TRUE(reread.QueryValue(key, name, v)) << name;
        return v;
    }
    const FakeDialog::Item& Shown(std::size_t visit, int id)
    {
        static FakeDialog::Item none{};
        if (visit >= Ui.Snapshots.size() || !Ui.Snapshots[visit].Find(id))
            return ADD_FAILURE() << "no control " << id << " in visit " << visit, none;
        return *Ui.Snapshots[visit].Find(id);
    }

    std::string Program, Symbols, Library, Target;
};

TEST_F(WholeInstall, PagesFolderFilesRegistryAndProgram)
{
    UseModule();
    Ui.Visits = {{101, {{UiAction::Click, 282}}},
                 {102, {{UiAction::Click, 222}, {UiAction::Click, 283}}},
                 {103, {{UiAction::Click, 280}}}};
    RunArchivedScript();

    EXPECT_EQ(BoxTexts(), "");
    EXPECT_EQ(Ui.PagesShown, (std::vector<int>{101, 102, 103}));
    EXPECT_EQ(Shown(0, 213).Text, "Modul Ostrelan 8.1 pre pokladne.");
    EXPECT_EQ(Shown(1, 221).Text, "ostrelan") << "the default folder before one was stored";
    EXPECT_EQ(Ui.BrowseTitles, std::vector<std::string>{Utf8Res(3)});
    EXPECT_EQ(Shown(2, 231).Icon, ihInformation);
    EXPECT_EQ(Shown(2, 232).Text, LoadResText(1));

    EXPECT_TRUE(ReadFileBytes(Target + "/ostrelan.exe") == Program);
    EXPECT_TRUE(ReadFileBytes(Target + "/OSTRELAN.PDB") == Symbols);
    EXPECT_TRUE(ReadFileBytes(Target + "/helper.dll") == Library);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Target + "/setup.ini")));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(Target + "/ostrelan.exe")).isExecutable());
    EXPECT_FALSE(QFileInfo(QString::fromStdString(Target + "/helper.dll")).isExecutable());

    ASSERT_EQ(Launcher.Calls.size(), 1u);
    EXPECT_EQ(Launcher.Calls[0].File, Target + "/ostrelan.exe");
    EXPECT_EQ(Launcher.Calls[0].Parameters, "/first run");
    EXPECT_FALSE(Launcher.Calls[0].Wait);

    EXPECT_EQ(Stored("InstallDir").Text.toStdString(), Target);
    EXPECT_EQ(Stored("Installed").Type, regDword);
    EXPECT_EQ(Stored("Installed").Dword, 0xFFFFFFFFu);
}

TEST_F(WholeInstall, TheStoredFolderIsOfferedNextTime)
{
    UseModule();
    const std::int32_t key = Registry->OpenKey(HKEY_CURRENT_USER_, "Software\\Ledra\\Ostrelan", true);
    Registry->SetValue(key, "InstallDir", {regSz, QString::fromStdString(Path("old place")), 0});
    Ui.Visits = {{101, {{UiAction::Click, 282}}}, {102, {{UiAction::Click, 280}}}};
    RunArchivedScript();
    EXPECT_EQ(Shown(1, 221).Text, Path("old place"));
    EXPECT_TRUE(Launcher.Calls.empty());
}

TEST_F(WholeInstall, TypedFolderWithBackslashesAndGoingBack)
{
    UseModule();
    Ui.Visits = {{101, {{UiAction::Click, 282}}},
                 {102, {{UiAction::Click, 281}}},
                 {101, {{UiAction::Click, 282}}},
                 {102, {{UiAction::Type, 221, "typed\\sub"}, {UiAction::Click, 283}}},
                 {103, {{UiAction::Close}}}};
    RunArchivedScript();
    EXPECT_EQ(BoxTexts(), "");
    EXPECT_EQ(Ui.PagesShown, (std::vector<int>{101, 102, 101, 102, 103}));
    EXPECT_TRUE(ReadFileBytes(Path("typed/sub/helper.dll")) == Library);
    EXPECT_EQ(Stored("InstallDir").Text, QStringLiteral("typed\\sub"));
}

TEST_F(WholeInstall, CancelOnTheFirstPageInstallsNothing)
{
    UseModule();
    Ui.Visits = {{101, {{UiAction::Click, 280}}}};
    RunArchivedScript();
    EXPECT_EQ(Ui.PagesShown, std::vector<int>{101});
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Target)));
    EXPECT_EQ(Stored("Installed").Dword, 0u);
}

TEST_F(WholeInstall, AnUnknownEntryFailsTheInstallationWithAMessage)
{
    UseModule("readme.txt");
    Ui.Visits = {{101, {{UiAction::Click, 282}}},
                 {102, {{UiAction::Click, 222}, {UiAction::Click, 283}}},
                 {103, {{UiAction::Click, 280}}}};
    RunArchivedScript();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "Neznámy súbor v archíve: readme.txt");
    EXPECT_EQ(Ui.Boxes[0].Caption, "Inštalácia Ostrelan");
    EXPECT_EQ(Ui.Boxes[0].Type, mbIconError);
    EXPECT_TRUE(Ui.Boxes[0].Owned);
    EXPECT_EQ(Shown(2, 231).Icon, ihError);
    EXPECT_EQ(Shown(2, 232).Text, LoadResText(2));
    EXPECT_TRUE(Launcher.Calls.empty());
}

class Host : public HostFixture {};

TEST_F(Host, EveryDialogMessageRunsTheScriptWithItsParameters)
{
    Ui.Visits = {{101, {{UiAction::Click, 282}, {UiAction::Type, 221, "x"}, {UiAction::Close}}}};
    Install("if (MESSAGE == INITAPP) { log = \"\"; r = DialogBox(101, 77); log = log + \"r\" + r; }\n"
            "else log = log + MESSAGE + \":\" + WPARAM + \":\" + LPARAM + \";\";\n"
            "if (MESSAGE == CLOSE) EndDialog(5);\n");
    EXPECT_EQ(BoxTexts(), "");
    // The edit is missing on page 101, but its change notice still arrives.
    EXPECT_EQ(Var("log"), S("2:0:77;4:282:0;4:221:768;3:0:0;0:0:0;r5"));
    EXPECT_EQ(Script->Memory().CurrentDialog, nullptr);
    EXPECT_TRUE(Script->Memory().DialogStack.empty());
}

TEST_F(Host, NestedDialogsAreOwnedByTheCurrentOne)
{
    Ui.Visits = {{101, {{UiAction::Click, 282}, {UiAction::Click, 280}}}, {102, {{UiAction::Click, 280}}}};
    Install("if (MESSAGE == INITAPP) { depth = 0; seen = \"\"; DialogBox(101); return; }\n"
            "if (MESSAGE == INITDIALOG) depth++;\n"
            "if (MESSAGE == 0) { depth--; seen = seen + depth + GetDlgItemText(213) + \";\"; }\n"
            "if (MESSAGE == COMMAND & WPARAM == 282) { SetDlgItemText(213, \"outer\"); DialogBox(102); SetDlgItemText(213, \"back\"); }\n"
            "if (MESSAGE == COMMAND & WPARAM == 280) EndDialog(0);\n");
    EXPECT_EQ(BoxTexts(), "");
    // After the inner page closes its owner is current again; after the outer one, none.
    EXPECT_EQ(Var("seen"), S("1outer;0;"));
}

TEST_F(Host, EndDialogDuringInitialisationReturnsAtOnce)
{
    Install("if (MESSAGE == INITAPP) r = DialogBox(103);\nif (MESSAGE == INITDIALOG) EndDialog(9);\n");
    EXPECT_EQ(Var("r"), I(9));
    EXPECT_EQ(Ui.PagesShown, std::vector<int>{103});
}

TEST_F(Host, SyntaxErrorStopsTheFirstDispatchBeforeAnythingRuns)
{
    Install("if (MESSAGE == INITAPP) DialogBox(101);\n\n  x = 1 #;\n");
    EXPECT_TRUE(Ui.PagesShown.empty());
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, Utf8Res(resScriptFailed) + "\r\nRiadok 3, pozícia 9: neplatný znak: #");
    EXPECT_EQ(Ui.Boxes[0].Caption, "Inštalácia Ostrelan");
    EXPECT_EQ(Ui.Boxes[0].Type, mbIconError);
    EXPECT_FALSE(Ui.Boxes[0].Owned);
}

TEST_F(Host, UnknownFunctionInABranchNeverRunIsReportedAtStart)
{
    Install("if (MESSAGE == INITAPP) DialogBox(101);\nif (MESSAGE == 99) NoSuchThing();\n");
    EXPECT_TRUE(Ui.PagesShown.empty());
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, Utf8Res(resScriptFailed) + "\r\nRiadok 2, pozícia 31: nie je funkcia: NoSuchThing");
}

TEST_F(Host, ScriptErrorInACommandKeepsTheDialogOpen)
{
    Ui.Visits = {{101, {{UiAction::Click, 282}, {UiAction::Click, 280}}}};
    Install("if (MESSAGE == INITAPP) DialogBox(101);\n"
            "if (MESSAGE == COMMAND & WPARAM == 282) x = missing;\n"
            "if (MESSAGE == COMMAND & WPARAM == 280) EndDialog(0);\n");
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, Utf8Res(resScriptFailed) + "\r\nRiadok 2, pozícia 52: nie je premenná: missing");
    EXPECT_TRUE(Ui.Boxes[0].Owned);
}

TEST_F(Host, ColourOfTheDialogsComesFromColorDlg)
{
    Install("x = 1;");
    int colour = -1;
    EXPECT_FALSE(Script->Memory().DialogColour(colour));
    Script->Memory().SetValue("COLORDLG", S("15"));
    EXPECT_TRUE(Script->Memory().DialogColour(colour));
    EXPECT_EQ(colour, 15);
    Script->Memory().SetValue("COLORDLG", S("window"));
    EXPECT_FALSE(Script->Memory().DialogColour(colour));
}

TEST_F(Host, MessageBoxDefaultsAndAnswers)
{
    Ui.BoxAnswers = {idOk, idNo};
    Install("a = MessageBox(\"Hotovo\"); b = MessageBox(\"Pokračovať?\", \"Otázka\", MB_YESNO | MB_ICONQUESTION);");
    EXPECT_EQ(Var("a"), I(idOk));
    EXPECT_EQ(Var("b"), I(idNo));
    ASSERT_EQ(Ui.Boxes.size(), 2u);
    EXPECT_EQ(Ui.Boxes[0].Caption, "Inštalácia Ostrelan");
    EXPECT_EQ(Ui.Boxes[0].Type, mbIconInformation);
    EXPECT_EQ(Ui.Boxes[1].Text, "Pokračovať?");
    EXPECT_EQ(Ui.Boxes[1].Caption, "Otázka");
    EXPECT_EQ(Ui.Boxes[1].Type, mbYesNo | mbIconQuestion);
}

TEST_F(Host, ExecuteHandsTheProgramToTheLauncher)
{
    Install("assert(Execute(\"bin\\prog\", \"a b\", 1, 1), TRUE); assert(Execute(\"doc.pdf\"), TRUE);");
    EXPECT_EQ(BoxTexts(), "");
    ASSERT_EQ(Launcher.Calls.size(), 2u);
    EXPECT_EQ(Launcher.Calls[0].File, "bin/prog");
    EXPECT_EQ(Launcher.Calls[0].Parameters, "a b");
    EXPECT_TRUE(Launcher.Calls[0].Hidden);
    EXPECT_TRUE(Launcher.Calls[0].Wait);
    EXPECT_EQ(Launcher.Calls[1].Parameters, "");
    EXPECT_FALSE(Launcher.Calls[1].Hidden);
    Launcher.Answer = false;
    Install("assert(Execute(\"x\"), FALSE);");
    EXPECT_EQ(BoxTexts(), "");
}

// Built-ins that need no screen, each case a script that checks itself with
// assert: a failing assert shows up as a script error message.
struct BuiltinScript {
    const char* Name;
    const char* Script;
};

class ScreenlessBuiltins : public HostFixture, public ::testing::WithParamInterface<BuiltinScript> {};

TEST_P(ScreenlessBuiltins, BehaveAsTheScriptExpects)
{
    WriteFileBytes(Path("keep.txt"), "keep");
    WriteFileBytes(Path("m1.txt"), "move");
    WriteFileBytes(Path("ro.txt"), "ro");
    ::chmod(Path("ro.txt").c_str(), 0444);
    const std::string damaged = ArchiveBuilder::Compress(NoiseBytes(50000, 1)).substr(0, 3000);
    UseArchive(ArchiveBuilder()
                   .Add("setup.ini", "x;")
                   .Add("data.bin", NoiseBytes(70000, 2))
                   .Add("../escape.bin", "out")
                   .Add("/abs.bin", "abs")
                   .Add("sub\\..\\..\\up.bin", "up")
                   .AddRaw("damaged.bin", damaged, 50000)
                   .EndHeader()
                   .Bytes());
    Install(GetParam().Script);
    EXPECT_EQ(BoxTexts(), "") << GetParam().Name;
}

// The install folder may hold links that someone else planted (Ravinst runs
// as root there): an entry is never written through a linked folder (the
// user is told), a link in a target's place is replaced itself, a deleted
// link is deleted itself, and links at the temporary names lead nowhere.
TEST_F(Host, LinksInTheInstallFolderAreNeverFollowed)
{
    ASSERT_TRUE(QDir().mkpath(Dir.filePath("outside")));
    ASSERT_TRUE(QDir().mkpath(Dir.filePath("inst")));
    WriteFileBytes(Path("outside/secret.txt"), "tajné");
    ASSERT_EQ(::chmod(Path("outside/secret.txt").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(Path("outside").c_str(), Path("inst/sub").c_str()), 0);
    ASSERT_EQ(::symlink(Path("outside/secret.txt").c_str(), Path("inst/prog.bin").c_str()), 0);
    ASSERT_EQ(::symlink(Path("outside/secret.txt").c_str(), Path("inst/old.txt").c_str()), 0);
    WriteFileBytes(Path("inst/keep.txt"), "kópia");
    // Links at the temporary names the next files would get: data.bin is
    // unpacked first and skips ten, then copy.txt skips the rest of its twenty.
    std::string probe;
    const int fd = CreateTempBeside(AT_FDCWD, Path("inst/probe"), probe, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::unlink(probe.c_str());
    const int last = std::stoi(probe.substr(probe.rfind('_') + 1));
    for (const auto& [target, count] : {std::pair<const char*, int>{"data.bin", 10}, {"copy.txt", 20}})
        for (int n = last + 1; n <= last + count; ++n)
            ASSERT_EQ(::symlink(Path("outside/secret.txt").c_str(),
                                (Path("inst/") + target + ".~" + std::to_string(::getpid()) + "_" + std::to_string(n)).c_str()),
                      0);
    UseArchive(ArchiveBuilder()
                   .Add("setup.ini", "x;")
                   .Add("sub/y.txt", "cez odkaz")
                   .Add("prog.bin", "#!/bin/sh\necho program\n")
                   .Add("data.bin", "údaje")
                   .EndHeader()
                   .Bytes());
    Install("SetCurrentDirectory(\"inst\");"
            "assert(ArchiveFileCopy(1), FALSE);"
            "assert(ArchiveFileCopy(3), TRUE);"
            "assert(CopyFile(\"keep.txt\", \"copy.txt\"), TRUE);"
            "assert(ArchiveFileCopy(2), TRUE);"
            "assert(DeleteFile(\"old.txt\"), TRUE);");
    ASSERT_EQ(Ui.Boxes.size(), 1u) << BoxTexts();
    EXPECT_NE(Ui.Boxes[0].Text.find("symbolický odkaz"), std::string::npos) << BoxTexts();
    EXPECT_NE(Ui.Boxes[0].Text.find("sub/y.txt"), std::string::npos) << BoxTexts();
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("outside/y.txt")));
    EXPECT_EQ(ReadFileBytes(Path("outside/secret.txt")), "tajné");
    struct stat st;
    ASSERT_EQ(::stat(Path("outside/secret.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::lstat(Path("inst/prog.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(st.st_mode & 0100, 0u) << "a script may be started";
    EXPECT_EQ(ReadFileBytes(Path("inst/prog.bin")), "#!/bin/sh\necho program\n");
    EXPECT_EQ(ReadFileBytes(Path("inst/data.bin")), "údaje");
    EXPECT_EQ(ReadFileBytes(Path("inst/copy.txt")), "kópia");
    EXPECT_NE(::lstat(Path("inst/old.txt").c_str(), &st), 0);
}

// Someone holds every temporary name beside an entry: the entry is not
// skipped in silence; the user is told which one, and the install fails.
TEST_F(Host, EntryWithEveryTemporaryNameTakenIsReportedAndFailsTheInstall)
{
    ASSERT_TRUE(QDir().mkpath(Dir.filePath("inst")));
    WriteFileBytes(Path("victim.txt"), "cudzí súbor");
    std::string probe;
    const int fd = CreateTempBeside(AT_FDCWD, Path("inst/probe"), probe, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::unlink(probe.c_str());
    const int last = std::stoi(probe.substr(probe.rfind('_') + 1));
    // Every name the next attempt could take (and a few beyond).
    for (int n = last + 1; n <= last + 1010; ++n)
        ASSERT_EQ(::symlink(Path("victim.txt").c_str(),
                            (Path("inst/žltý.bin") + ".~" + std::to_string(::getpid()) + "_" + std::to_string(n)).c_str()),
                  0);
    UseArchive(ArchiveBuilder().Add("setup.ini", "x;").Add(Utf8ToCp1250("žltý.bin"), "údaje").EndHeader().Bytes());
    TPatcherScript& script = Install("SetCurrentDirectory(\"inst\"); assert(ArchiveFileCopy(1), FALSE);");
    ASSERT_EQ(Ui.Boxes.size(), 1u) << BoxTexts();
    EXPECT_EQ(Ui.Boxes[0].Text, Utf8Res(resEntryNoTempName) + "žltý.bin");
    EXPECT_TRUE(script.Memory().InstallFailed);
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("inst/žltý.bin")));
    EXPECT_EQ(ReadFileBytes(Path("victim.txt")), "cudzí súbor");
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenlessBuiltins, ::testing::Values(
    BuiltinScript{"folders",
        "assert(CreateDirectory(\"d1\\d2\"), TRUE); assert(DirectoryExists(\"d1/d2\"), TRUE);"
        "assert(DirectoryExists(\"nope\"), FALSE); assert(DirectoryExists(\"keep.txt\"), FALSE);"
        "assert(CreateDirectory(\"\"), FALSE); assert(CreateDirectory(\"keep.txt\\x\"), FALSE);"
        "CreateDirectory(\"r1\\r2\"); assert(RemoveDirectory(\"r1\"), FALSE); assert(RemoveDirectory(\"r1\\r2\"), TRUE);"},
    BuiltinScript{"current folder",
        "old = GetCurrentDirectory(); assert(SetCurrentDirectory(\"d3\"), FALSE); CreateDirectory(\"d3\");"
        "assert(SetCurrentDirectory(\"d3\"), TRUE); assert(substr(GetCurrentDirectory(), -3), \"/d3\");"
        "assert(SetCurrentDirectory(old), TRUE); assert(GetCurrentDirectory(), old);"},
    BuiltinScript{"files",
        "assert(FileExists(\"keep.txt\"), TRUE); assert(FileExists(\"d0\"), FALSE); CreateDirectory(\"d0\");"
        "assert(FileExists(\"d0\"), FALSE); assert(DeleteFile(\"ro.txt\"), TRUE); assert(FileExists(\"ro.txt\"), FALSE);"
        "assert(DeleteFile(\"ro.txt\"), FALSE);"
        "assert(MoveFile(\"m1.txt\", \"m2.txt\"), TRUE); assert(FileExists(\"m1.txt\"), FALSE);"
        "assert(MoveFile(\"m2.txt\", \"keep.txt\"), FALSE); assert(FileExists(\"m2.txt\"), TRUE);"
        "assert(CopyFile(\"keep.txt\", \"c.txt\"), TRUE); assert(CopyFile(\"keep.txt\", \"c.txt\", 1), FALSE);"
        "assert(CopyFile(\"m2.txt\", \"c.txt\", 0), TRUE);"
        "assert(CopyFile(\"missing\", \"x.txt\"), FALSE); assert(FileExists(\"x.txt\"), FALSE);"},
    BuiltinScript{"ini files",
        "assert(WriteIni(\"s.ini\", \"Sec\", \"Key\", 42), TRUE); assert(ReadIni(\"s.ini\", \"sec\", \"KEY\"), \"42\");"
        "assert(ReadIni(\"s.ini\", \"Sec\", \"None\", \"d\"), \"d\"); assert(ReadIni(\"s.ini\", \"Sec\", \"None\"), \"\");"
        "assert(WriteIni(\"no\\dir\\s.ini\", \"S\", \"K\", \"V\"), FALSE);"
        "assert(WriteIni(\"s.ini\", \"Sec\", \"Text\", \"žltý kôň\"), TRUE); assert(ReadIni(\"s.ini\", \"SEC\", \"text\"), \"žltý kôň\");"},
    BuiltinScript{"registry",
        "k = RegCreateKey(HKEY_CURRENT_USER, \"Software\\Test\"); assert(k != 0, TRUE);"
        "assert(RegSetValue(k, \"N\", 5), TRUE); assert(RegQueryValue(k, \"n\"), 5);"
        "assert(RegSetValue(k, \"S\", \"čaj\"), TRUE); assert(RegQueryValue(k, \"S\", 1), \"čaj\");"
        "assert(RegQueryValue(k, \"missing\"), \"\"); assert(RegQueryValue(k, \"missing\", 7), 7);"
        "assert(RegCloseKey(k), TRUE); assert(RegCloseKey(k), FALSE); assert(RegQueryValue(k, \"N\"), \"\");"
        "assert(RegOpenKey(HKEY_CURRENT_USER, \"Software\\None\"), 0); assert(RegOpenKey(12345, \"x\"), 0);"
        "k2 = RegOpenKey(HKEY_CURRENT_USER, \"software\\TEST\"); assert(RegQueryValue(k2, \"N\"), 5);"
        "assert(RegQueryValue(RegOpenKey(HKEY_LOCAL_MACHINE, \"Software\\Test\"), \"N\"), \"\");"},
    BuiltinScript{"archive entries",
        "assert(ArchiveFileCount(), 6); assert(ArchiveFileName(0), \"setup.ini\"); assert(ArchiveFileName(6), \"\");"
        "assert(ArchiveFileName(-1), \"\"); assert(ArchiveFileCopy(6), FALSE); assert(ArchiveFileCopy(-1), FALSE);"
        "assert(ArchiveFileCopy(1), TRUE); assert(FileExists(\"data.bin\"), TRUE);"
        "assert(ArchiveFileCopy(1), TRUE);"
        "assert(ArchiveFileCopy(1, \"out\\copy.bin\"), FALSE); CreateDirectory(\"out\");"
        "assert(ArchiveFileCopy(1, \"out\\copy.bin\"), TRUE); assert(ArchiveFileCopy(1, \"\"), TRUE);"},
    BuiltinScript{"entry names that would leave the folder",
        "CreateDirectory(\"inner\"); SetCurrentDirectory(\"inner\");"
        "assert(ArchiveFileCopy(2), FALSE); assert(FileExists(\"..\\escape.bin\"), FALSE);"
        "assert(ArchiveFileCopy(3), FALSE); assert(FileExists(\"/abs.bin\"), FALSE);"
        "assert(ArchiveFileCopy(4), FALSE);"
        "assert(ArchiveFileCopy(2, \"..\\chosen.bin\"), TRUE); assert(FileExists(\"..\\chosen.bin\"), TRUE);"},
    BuiltinScript{"a failed extraction leaves no file",
        "assert(ArchiveFileCopy(5), FALSE); assert(FileExists(\"damaged.bin\"), FALSE);"
        "WriteIni(\"damaged.bin\", \"old\", \"k\", \"v\"); assert(ArchiveFileCopy(5), FALSE);"
        "assert(FileExists(\"damaged.bin\"), FALSE);"},
    BuiltinScript{"resources and icons",
        "assert(LoadString(1), \"Inštalácia prebehla úspešne.\"); assert(LoadString(4), \" \"); assert(LoadString(9), \"\");"
        "assert(LoadString(65519), \"Inštalácia Ostrelan\");"
        "assert(LoadIcon(1) != 0, TRUE); assert(LoadIcon(2), 0); assert(LoadIcon(IDI_ERROR) != 0, TRUE);"
        "assert(LoadIcon(IDI_ERROR) != LoadIcon(IDI_WARNING), TRUE); assert(LoadIcon(40000), 0); assert(LoadIcon(\"NAME\"), 0);"},
    BuiltinScript{"dialog built-ins without a dialog",
        "assert(EndDialog(1), FALSE); assert(GetDlgItemText(221), \"\"); assert(SetDlgItemText(221, \"x\"), FALSE);"
        "assert(GetDlgItemCheck(1), FALSE); assert(SetDlgItemCheck(1, 1), 0); assert(EnableDlgItem(1, 1), FALSE);"
        "assert(ShowDlgItem(1, 1), FALSE); assert(SetDlgItemIcon(1, 1), FALSE); assert(SendDlgItemMessage(1, 12), 0);"
        "assert(DialogBox(999), -1); assert(DialogBox(\"PAGE\"), -1); assert(SelectDirectory(), \"\");"},
    BuiltinScript{"constants",
        "assert(INITAPP, 1); assert(COMMAND, 4); assert(HKEY_CLASSES_ROOT, $80000000); assert(HKEY_USERS, $80000003);"
        "assert(IDI_WINLOGO, 32517); assert(IDCLOSE, 8); assert(MB_RETRYCANCEL, 5); assert(MB_ICONWARNING, 48);"
        "assert(MB_SETFOREGROUND, 65536); assert(TRUE, -1); assert(FALSE, 0); TRUE = 1; assert(TRUE, 1);"},
    BuiltinScript{"base built-ins are there too", "assert(substr(strtolower(\"SETUP.INI\"), -4), \".ini\");"}));

TEST_F(Host, ControlBuiltinsWorkOnTheCurrentPage)
{
    Ui.Visits = {{102, {{UiAction::Click, 283}}}};
    Install("if (MESSAGE == INITAPP) DialogBox(102);\n"
            "if (MESSAGE == COMMAND) {\n"
            " assert(SetDlgItemText(221, \"/opt/x\"), TRUE); assert(GetDlgItemText(221), \"/opt/x\");\n"
            " assert(GetDlgItemText(220), \"Zadajte prosím adresár, do ktorého má byť aplikácia nainštalovaná.\");\n"
            " assert(SendDlgItemMessage(221, 14), 6); assert(SendDlgItemMessage(221, 12, 0, \"ab\"), 1);\n"
            " assert(GetDlgItemText(221), \"ab\");\n"
            " assert(EnableDlgItem(281, 0), FALSE); assert(EnableDlgItem(281, 1), TRUE);\n"
            " assert(ShowDlgItem(222, 0), TRUE); assert(ShowDlgItem(222, 1), FALSE);\n"
            " assert(SetDlgItemCheck(221, 1), 0); assert(GetDlgItemCheck(221), TRUE);\n"
            " assert(GetDlgItemText(999), \"\"); assert(SetDlgItemText(999, \"x\"), FALSE);\n"
            " EndDialog(3);\n"
            "}\n");
    EXPECT_EQ(BoxTexts(), "");
}

} // namespace
