#include "ArchiveBuilder.h"
#include "ScriptedUi.h"
#include "installer/CodePage.h"
#include "installer/Installer.h"
#include "installer/Registry.h"
#include "installer/System.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace installer;
using namespace installer::test;

namespace {

class StartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        OldFolder = QDir::currentPath();
        QDir::setCurrent(Dir.path());
        Registry = std::make_unique<TRegistryStore>(Dir.filePath("registry.json"));
    }
    void TearDown() override { QDir::setCurrent(OldFolder); }
    std::string Path(const std::string& name) const { return Dir.path().toStdString() + "/" + name; }

    int Run(const std::vector<std::string>& parameters, const std::string& programFile = "/proc/self/exe")
    {
        return RunInstaller(parameters, programFile, TInstallerServices{&Ui, &Launcher, Registry.get()});
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const ShownBox& b : Ui.Boxes) {
            EXPECT_EQ(b.Caption, "Inštalácia Ostrelan");
            EXPECT_EQ(b.Type, mbIconError);
            texts.push_back(b.Text);
        }
        return texts;
    }

    QTemporaryDir Dir;
    QString OldFolder;
    ScriptedUi Ui;
    RecordingLauncher Launcher;
    std::unique_ptr<TRegistryStore> Registry;
};

using Texts = std::vector<std::string>;

TEST_F(StartUp, ReportsWhatIsWrongWithTheArchive)
{
    WriteFileBytes(Path("empty.arc"), ArchiveBuilder().EndHeader().Bytes());
    WriteFileBytes(Path("cut.arc"), ArchiveBuilder().Add("a", "1").Bytes() + ArchiveBuilder::Header(0x7870, 40, 9, 9) + "ab");
    WriteFileBytes(Path("noscript.arc"), ArchiveBuilder().Add("program.exe", "1").EndHeader().Bytes());
    WriteFileBytes(Path("damaged.arc"),
                   ArchiveBuilder().AddRaw("setup.ini", ArchiveBuilder::Compress(std::string(5000, 's')).substr(0, 20), 5000)
                       .EndHeader().Bytes());
    // An install script is small: one that declares megabytes is refused before it is unpacked.
    const std::string hugeScript(5 * 1024 * 1024, ' ');
    WriteFileBytes(Path("hugescript.arc"),
                   ArchiveBuilder().AddRaw("setup.ini", ArchiveBuilder::Compress(hugeScript), 5 * 1024 * 1024)
                       .EndHeader().Bytes());
    QDir().mkpath(Dir.filePath("folder.arc"));
    WriteFileBytes(Path("note.arc"), "This is a note, not an archive.\n");
    // A missing file is not a damaged one, and no message ends in a colon.
    const struct {
        const char* Archive;
        std::string Message;
    } cases[] = {
        {"missing.arc", "Archív modulu nie je k dispozícii: " + Path("missing.arc") + " (súbor neexistuje)"},
        {"folder.arc", "Archív modulu nie je k dispozícii: " + Path("folder.arc") + " (je to adresár, nie súbor)"},
        {"empty.arc", "Archív modulu nie je k dispozícii: " + Path("empty.arc") + " (archív neobsahuje žiadny súbor)"},
        {"note.arc", "Archív modulu je poškodený: " + Path("note.arc") + " (nie je to archív modulu)."},
        {"cut.arc", "Archív modulu nie je k dispozícii: Chyba vstupu/výstupu pri čítaní zoznamu súborov"},
        {"noscript.arc", "Riadiaci súbor inštalácie v archíve chýba: setup.ini"},
        {"damaged.arc", "Riadiaci súbor inštalácie sa nepodarilo dekomprimovať: setup.ini - Dekomprimácia zlyhala"},
        {"hugescript.arc", "Riadiaci súbor inštalácie sa nepodarilo dekomprimovať: setup.ini - Dekomprimácia zlyhala"},
    };
    for (const auto& c : cases) {
        Ui.Boxes.clear();
        EXPECT_EQ(Run({Path(c.Archive)}), kExitStartUpFailed) << c.Archive;
        EXPECT_EQ(Messages(), Texts{c.Message}) << c.Archive;
        EXPECT_FALSE(Ui.Boxes.empty() || Ui.Boxes[0].Owned);
    }
}

TEST_F(StartUp, WithoutParametersAndNothingAppendedTheArchiveIsUnavailable)
{
    EXPECT_EQ(Run({}), kExitStartUpFailed);
    EXPECT_EQ(Messages(), Texts{"Archív modulu nie je k dispozícii: k inštalátoru nie je pripojený žiadny archív"});
}

TEST_F(StartUp, BytesAppendedThatAreNoArchiveAreReportedAsDamaged)
{
    WriteFileBytes(Path("installer"), ReadFileBytes("/proc/self/exe") + "signature block, not an archive");
    EXPECT_EQ(Run({}, Path("installer")), kExitStartUpFailed);
    EXPECT_EQ(Messages(), Texts{"Archív modulu je poškodený. Dáta pripojené k inštalátoru nie sú archív modulu."});
}

TEST_F(StartUp, RunsTheScriptOfTheLastParameter)
{
    WriteFileBytes(Path("module.arc"), ArchiveBuilder()
                                           .Add("SETUP.INI", "WriteIni(\"done.ini\", \"Run\", \"Message\", MESSAGE);"
                                                             "WriteIni(\"done.ini\", \"Run\", \"Entries\", ArchiveFileCount());")
                                           .Add("other.exe", "x")
                                           .EndHeader()
                                           .Bytes());
    EXPECT_EQ(Run({"--ignored", Path("module.arc")}), 0);
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_EQ(ReadFileBytes(Path("done.ini")), "[Run]\r\nMessage=1\r\nEntries=2\r\n");
    EXPECT_EQ(CurrentScript, nullptr);
}

TEST_F(StartUp, ReadsTheArchiveAppendedToTheProgramFile)
{
    const std::string program = ReadFileBytes("/proc/self/exe");
    WriteFileBytes(Path("installer"), program + ArchiveBuilder()
                                                    .Add("setup.ini", "CreateDirectory(\"app\"); ArchiveFileCopy(1, \"app\\tool.dll\");")
                                                    .Add("tool.dll", NoiseBytes(90000, 4))
                                                    .EndHeader()
                                                    .Bytes());
    EXPECT_EQ(Run({}, Path("installer")), 0);
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_TRUE(ReadFileBytes(Path("app/tool.dll")) == NoiseBytes(90000, 4));
}

TEST_F(StartUp, ScriptErrorsAreReportedByTheHostNotAsArchiveFaults)
{
    WriteFileBytes(Path("bad.arc"), ArchiveBuilder().Add("setup.ini", "x = ;").EndHeader().Bytes());
    EXPECT_EQ(Run({Path("bad.arc")}), kExitNotInstalled);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_NE(Ui.Boxes[0].Text.find("Riadok 1, pozícia 4: očakáva sa výraz"), std::string::npos) << Ui.Boxes[0].Text;
}

TEST_F(StartUp, DeeplyNestedScriptIsAScriptErrorNotACrash)
{
    const struct {
        const char* What;
        std::string Script;
    } cases[] = {
        {"parentheses", "\nx = " + std::string(10000, '(') + "1" + std::string(10000, ')') + ";"},
        {"not operators", "\nx = " + std::string(10000, '!') + "1;"},
        {"minus signs", "\nx = " + [] {
             std::string s;
             for (int i = 0; i < 10000; ++i)
                 s += "- ";
             return s + "1;";
         }()},
        {"blocks", "\n" + std::string(10000, '{') + std::string(10000, '}')},
        {"if chain", "\n" + [] {
             std::string s;
             for (int i = 0; i < 10000; ++i)
                 s += "if (1) ";
             return s + "x = 1;";
         }()},
        {"nested calls", "\nx = " + [] {
             std::string s;
             for (int i = 0; i < 10000; ++i)
                 s += "strlen(";
             return s + "\"a\"" + std::string(10000, ')') + ";";
         }()},
    };
    for (const auto& c : cases) {
        Ui.Boxes.clear();
        WriteFileBytes(Path("deep.arc"), ArchiveBuilder().Add("setup.ini", c.Script).EndHeader().Bytes());
        EXPECT_EQ(Run({Path("deep.arc")}), kExitNotInstalled) << c.What;
        ASSERT_EQ(Ui.Boxes.size(), 1u) << c.What;
        EXPECT_NE(Ui.Boxes[0].Text.find("Riadok 2,"), std::string::npos) << c.What << ": " << Ui.Boxes[0].Text;
        EXPECT_NE(Ui.Boxes[0].Text.find("príliš hlboké vnorenie"), std::string::npos) << c.What << ": " << Ui.Boxes[0].Text;
    }
}

// The exit code tells a deployment script whether the module is installed:
// 1 wherever the installer knows the install did not complete.
struct ExitCase {
    const char* Name;
    const char* Script;
    std::vector<PageVisit> Visits;
    int ExitCode;
};

class InstallExitCode : public StartUp, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(InstallExitCode, SaysWhetherTheInstallCompleted)
{
    const ExitCase& c = GetParam();
    for (const PageVisit& visit : c.Visits)
        Ui.Visits.push_back(visit);
    WriteFileBytes(Path("module.arc"), ArchiveBuilder().Add("setup.ini", c.Script).EndHeader().Bytes());
    EXPECT_EQ(Run({Path("module.arc")}), c.ExitCode) << (Ui.Boxes.empty() ? std::string() : Ui.Boxes[0].Text);
    EXPECT_TRUE(Ui.Visits.empty());
}

// The result page as the test module's script shows it.
std::string ResultPage(const char* installed)
{
    return std::string("if (MESSAGE == INITAPP) { installed = ") + installed +
           "; DialogBox(103); }\n"
           "if (MESSAGE == INITDIALOG) { if (installed) { SetDlgItemText(232, LoadString(1)); } "
           "else { SetDlgItemIcon(231, LoadIcon(IDI_ERROR)); SetDlgItemText(232, LoadString(2)); } }\n"
           "if (MESSAGE == COMMAND) EndDialog(0);\n";
}

const std::string SuccessPage = ResultPage("TRUE");
const std::string FailurePage = ResultPage("FALSE");

INSTANTIATE_TEST_SUITE_P(
    Installer, InstallExitCode,
    ::testing::Values(
        ExitCase{"ScriptWithoutPages", "x = 1;", {}, 0},
        ExitCase{"SuccessPageFinished", SuccessPage.c_str(), {{103, {{UiAction::Click, 280}}}}, 0},
        ExitCase{"CancelledOnTheFirstPage",
                 "if (MESSAGE == INITAPP) DialogBox(101);\nif (MESSAGE == COMMAND) EndDialog(0);\n",
                 {{101, {{UiAction::Click, 280}}}}, 0},
        ExitCase{"FailurePageReached", FailurePage.c_str(), {{103, {{UiAction::Click, 280}}}}, 1},
        ExitCase{"ScriptErrorAtStart", "x = ;", {}, 1},
        ExitCase{"ScriptErrorOnAClick",
                 "if (MESSAGE == INITAPP) DialogBox(101);\nif (MESSAGE == COMMAND) { EndDialog(0); y = nothing; }\n",
                 {{101, {{UiAction::Click, 282}}}}, 1},
        ExitCase{"PageThatCannotBeShown", "DialogBox(999);", {}, 1}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.Name); });

// The failure page ends the installer with 1; a deployment script reads why
// on the error output: the page's text and the error the script showed last.
TEST_F(StartUp, TheFailurePageSaysItsReasonOnTheErrorOutput)
{
    const std::string script = Utf8ToCp1250(
        "if (MESSAGE == INITAPP) { DialogBox(103); }\n"
        "if (MESSAGE == INITDIALOG) { MessageBox(\"Súbor ľščťž.dll sa nepodarilo nainštalovať.\", "
        "LoadString(65519), MB_ICONERROR); SetDlgItemText(232, LoadString(2)); "
        "SetDlgItemText(232, LoadString(2)); }\n"
        "if (MESSAGE == COMMAND) EndDialog(0);\n");
    Ui.Visits.push_back({103, {{UiAction::Click, 280}}});
    WriteFileBytes(Path("module.arc"), ArchiveBuilder().Add("setup.ini", script).EndHeader().Bytes());
    testing::internal::CaptureStderr();
    const int exitCode = Run({Path("module.arc")});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(err, "ravinst: Počas inštalácie sa vyskytli chyby. Ospravedlňujeme sa Vám za problémy. "
                   "Súbor ľščťž.dll sa nepodarilo nainštalovať.\n");
}

// A module's ini of a few MiB (its price list) is an ini like any other:
// ReadIni finds a key at its very end, WriteIni changes that one value and
// keeps every other byte. One past the installer's limit is no ini: ReadIni
// gives the default and WriteIni FALSE however often the script asks, the
// error output names the file and its size once, the file stays as it was,
// and the script goes on to its end. No write makes an ini longer than that.
TEST_F(StartUp, AModulesIniOfMiBIsReadAndWrittenAndOnePastTheLimitIsRefusedAndSaid)
{
    std::string prices = Utf8ToCp1250("; Cenník modulu – pokladňa č. 2\r\n[Ceny]\r\n");
    for (int i = 0; prices.size() < 2 * 1024 * 1024; ++i)
        prices += "polozka" + std::to_string(i) + "=" + Utf8ToCp1250("žltý kôň ") + std::to_string(i) + "\r\n";
    const std::string tail = Utf8ToCp1250("[Modul]\r\nVerzia=7\r\nPoznámka=čerešňa\r\n");
    WriteFileBytes(Path("cenník.ini"), prices + tail);
    const std::string tooLong = Path("ďalší cenník.ini");
    WriteFileBytes(tooLong, Utf8ToCp1250("[Modul]\r\nVerzia=7\r\n"));
    ASSERT_EQ(::truncate(tooLong.c_str(), off_t(InstallerIniMaxBytes) + 1), 0);
    struct stat before {};
    ASSERT_EQ(::stat(tooLong.c_str(), &before), 0);
    // Exactly as long as an ini may be: read, but no longer one line.
    const std::string full = Path("plný cenník.ini");
    WriteFileBytes(full, Utf8ToCp1250("[Modul]\r\nVerzia=7\r\n"));
    ASSERT_EQ(::truncate(full.c_str(), off_t(InstallerIniMaxBytes)), 0);

    const std::string script = Utf8ToCp1250(
        "assert(ReadIni(\"cenník.ini\", \"modul\", \"POZNÁMKA\", \"nič\"), \"čerešňa\");\n"
        "assert(WriteIni(\"cenník.ini\", \"Modul\", \"Verzia\", \"8 – ľúbivá\"), TRUE);\n"
        "assert(ReadIni(\"cenník.ini\", \"Modul\", \"Verzia\"), \"8 – ľúbivá\");\n"
        "i = 0;\n"
        "while (i < 3) {\n"
        "  assert(ReadIni(\"ďalší cenník.ini\", \"Modul\", \"Verzia\", \"žiadna\"), \"žiadna\");\n"
        "  assert(WriteIni(\"ďalší cenník.ini\", \"Modul\", \"Verzia\", \"8\"), FALSE);\n"
        "  i = i + 1;\n"
        "}\n"
        "assert(ReadIni(\"plný cenník.ini\", \"Modul\", \"Verzia\"), \"7\");\n"
        "assert(WriteIni(\"plný cenník.ini\", \"Modul\", \"Verzia\", \"8 – nová\"), FALSE);\n"
        "assert(WriteIni(\"plný cenník.ini\", \"Modul\", \"Verzia\", \"9 – nová\"), FALSE);\n"
        "WriteIni(\"hotovo.ini\", \"Beh\", \"Koniec\", i);\n");
    WriteFileBytes(Path("module.arc"), ArchiveBuilder().Add("setup.ini", script).EndHeader().Bytes());
    testing::internal::CaptureStderr();
    const int exitCode = Run({Path("module.arc")});
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(Messages(), Texts{});
    struct stat after {};
    EXPECT_TRUE(ReadFileBytes(Path("cenník.ini")) ==
                prices + Utf8ToCp1250("[Modul]\r\nVerzia=8 – ľúbivá\r\nPoznámka=čerešňa\r\n"));
    EXPECT_EQ(ReadFileBytes(Path("hotovo.ini")), "[Beh]\r\nKoniec=3\r\n") << "the script went on to its end";
    const std::string folder = QDir::currentPath().toStdString() + "/";
    EXPECT_EQ(err, "ravinst: " + folder + "ďalší cenník.ini: súbor je dlhší ako akýkoľvek súbor ini (16777217 "
                   "bajtov, najviac 16777216); nečíta sa ani nezapisuje, ReadIni dá predvolenú hodnotu a WriteIni "
                   "FALSE\nravinst: " + folder + "plný cenník.ini: zápisom by bol súbor dlhší ako akýkoľvek súbor "
                   "ini (16777223 bajtov, najviac 16777216); nezapisuje sa, WriteIni dá FALSE\n");
    EXPECT_EQ(::stat(full.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, off_t(InstallerIniMaxBytes));
    ASSERT_EQ(::stat(tooLong.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

} // namespace
