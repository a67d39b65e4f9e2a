// The main window without a screen: folders, ".ini", start and stop, the
// read tick's counter and spinner.
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "IntakeTestSupport.h"
#include "common/LumoProgramRun.h"
#include "app/MainForm.h"
#include "library/Fce32.h"
#include "library/ui/Edit.h"
#include "library/ui/GMessDlg.h"
#include "app/dialogs/FormCfg.h"
#include "engine/LumoIntake.h"
#include "framework/LumoAppServices.h"
#include "engine/LumoMachine.h"
#include "platform/CodePage1250.h"
#include "platform/IniFile.h"
#include "platform/XmlDom.h"

using namespace intake_test;

namespace {

struct MainFormFixture : ::testing::Test {
    QTemporaryDir dir;
    QString root;

    void SetUp() override
    {
        root = dir.path() + "/";
        qputenv("PROGRAMDATA", (root + "common").toUtf8());
        qputenv("XDG_DATA_HOME", (root + "user").toUtf8());
        // Autostart entries go to the test's own folders.
        qputenv("XDG_CONFIG_HOME", (root + "config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", (root + "xdg").toUtf8());
        QDir().mkpath(root + "common");
    }
    void TearDown() override
    {
        qunsetenv("PROGRAMDATA");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CONFIG_DIRS");
    }

    std::string Program() const { return (root + "bin/lumo").toStdString(); }
    QString Base() const { return root + "common/Lumo/"; }
};

TEST_F(MainFormFixture, BaseFolderFallsBackFromMachineToUserToProgramFolder)
{
    EXPECT_EQ(TMainForm::ResolveFolders(Program()).base, (root + "common/Lumo/").toStdString());

    // A machine data folder that cannot hold Lumo's folder.
    WriteFile((root + "blocked").toStdString(), "");
    qputenv("PROGRAMDATA", (root + "blocked").toUtf8());
    const TLumoFolders user = TMainForm::ResolveFolders(Program());
    EXPECT_EQ(user.base, (root + "user/Lumo/").toStdString());
    EXPECT_EQ(user.cfgPath, user.base + "lumo.cfg");
    EXPECT_EQ(user.iniPath, user.base + "lumo.ini");
    EXPECT_EQ(user.dirIn, user.base + "Data/In/");
    EXPECT_EQ(user.dirOut, user.base + "Data/Out/");
    EXPECT_EQ(user.dirArchive, user.base + "Data/Archive/");
    EXPECT_EQ(user.dirTmp, user.base + "Tmp/");

    qputenv("XDG_DATA_HOME", (root + "blocked").toUtf8());
    EXPECT_EQ(TMainForm::ResolveFolders(Program()).base, (root + "bin/Lumo/").toStdString());
}

// The configured base folder that cannot be used is named with the reason
// and the folder used instead: requests dropped there would never be read.
TEST_F(MainFormFixture, UnusableConfiguredBaseFolderIsReportedWithItsReason)
{
    struct Case {
        const char* name;
        std::function<void()> spoil;  // makes <common>/Lumo unusable
        const char* reason;
    };
    const Case cases[] = {
        {"FileInItsPlace", [&] { WriteFile((root + "common/Lumo").toStdString(), "žádná složka"); },
         "Not a directory"},
        {"ReadOnlyForThisUser",
         [&] {
             QDir().mkpath(root + "common/Lumo");
             ::chmod((root + "common/Lumo").toStdString().c_str(), 0555);
         },
         "Permission denied"},
    };
    for (const Case& c : cases) {
        QDir(root + "common").removeRecursively();
        QDir().mkpath(root + "common");
        c.spoil();
        const TLumoFolders folders = TMainForm::ResolveFolders(Program());
        if (folders.base == (root + "common/Lumo/").toStdString() && ::geteuid() == 0)
            continue;  // root may write into a read-only folder
        EXPECT_EQ(folders.base, (root + "user/Lumo/").toStdString()) << c.name;
        const std::string configured = (root + "common/Lumo/").toStdString();
        EXPECT_NE(folders.notice.find(configured), std::string::npos) << folders.notice;
        EXPECT_NE(folders.notice.find(folders.base), std::string::npos) << folders.notice;
        if (c.reason) {
            EXPECT_NE(folders.notice.find(c.reason), std::string::npos) << folders.notice;
        }
        EXPECT_TRUE(folders.noticeForTray) << c.name;
    }
    // A usable folder says nothing; none at all (no such machine folder) is no one's setup.
    QDir(root + "common").removeRecursively();
    QDir().mkpath(root + "common");
    EXPECT_TRUE(TMainForm::ResolveFolders(Program()).notice.empty());
}

TEST_F(MainFormFixture, FirstStartWritesTheIniAndCreatesTheFolders)
{
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    // Named so that it means the same in any base folder the files go to.
    EXPECT_EQ(ReadFile((Base() + "lumo.ini").toStdString()), "[Lumo]\nCfgFileName=lumo.cfg\n");
    const std::string cfg = ReadFile((Base() + "lumo.cfg").toStdString());
    for (const char* folder : {"<dirIn>Data/In/</dirIn>", "<dirOut>Data/Out/</dirOut>", "<dirTmp>Tmp/</dirTmp>",
                               "<dirArchive>Data/Archive/</dirArchive>"})
        EXPECT_NE(cfg.find(folder), std::string::npos) << folder << cfg;
    EXPECT_EQ(cfg.find(root.toStdString()), std::string::npos) << cfg;
    for (const char* folder : {"Data/In", "Data/Out", "Data/Archive", "Tmp"})
        EXPECT_TRUE(QFileInfo(Base() + folder).isDir()) << folder;
    EXPECT_TRUE(form.Ace());
    EXPECT_FALSE(form.IsRunning());
}

TEST_F(MainFormFixture, IniNamesTheConfigurationAndForbidsChanges)
{
    QDir().mkpath(Base());
    const QString other = root + "elsewhere.cfg";
    WriteFile(other.toStdString(), "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version "
                                   "static=\"1\"><complex>3.0.0.0</complex></version></machine></cfg></lumo>\r\n");
    const std::string ini = "[Lumo]\nCfgFileName=" + other.toStdString() + "\nACE=0\n";
    WriteFile((Base() + "lumo.ini").toStdString(), ini);
    {
        TMainForm form(Program());
        ASSERT_TRUE(form.Machine());
        EXPECT_EQ(form.CfgPath(), other.toStdString());
        EXPECT_EQ(form.Machine()->cfgPath(), other.toStdString());
        EXPECT_FALSE(form.Ace());
        // It lies outside the base folder: the shop is told which file it is.
        EXPECT_NE(form.CfgNotice().find("Lumo používá soubor konfigurace " + other.toStdString() +
                                        " (CfgFileName v " + (Base() + "lumo.ini").toStdString() +
                                        "), který leží mimo základní složku"),
                  std::string::npos)
            << form.CfgNotice();
    }
    // Kept as written; ACE is the shop's own switch and never written.
    EXPECT_EQ(ReadFile((Base() + "lumo.ini").toStdString()), ini);
}

// The shop's CfgFileName line stays as written, also when the window's
// place is written beside it (the settings writer writes every value anew,
// and would turn "C:\Lumo" into "C:umo"): a relative name, one of "./", a
// Windows one, a quoted one and a whole one; an ini without the line stays
// without it.
TEST_F(MainFormFixture, CfgFileNameStaysAsWrittenWhenTheWindowsPlaceIsWritten)
{
    QDir().mkpath(Base() + "nastavenie č");
    const std::string cfg = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version "
                            "static=\"1\"><complex>3.0.0.0</complex></version></machine></cfg></lumo>\r\n";
    WriteFile((Base() + "nastavenie č/lumo2.cfg").toStdString(), cfg);
    WriteFile((Base() + "lumo.cfg").toStdString(), cfg);
    const std::string whole = "CfgFileName=" + (Base() + "lumo.cfg").toStdString();
    const std::string lines[] = {
        "CfgFileName=nastavenie \xC4\x8D/lumo2.cfg",
        "CfgFileName=./lumo.cfg",
        "CfgFileName=C:\\Lumo\\Pokladňa\\lumo.cfg",
        "CfgFileName = \"nastavenie č/lumo2.cfg\"",
        whole,
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        for (const bool shown : {false, true}) {
            const std::string ini = "[FormMain]\nleft=10\ntop=20\n\n[Lumo]\n" + line + "\nACE=1\n";
            WriteFile((Base() + "lumo.ini").toStdString(), ini);
            {
                TMainForm form(Program());
                ASSERT_TRUE(form.Machine());
                if (shown) {
                    form.show();
                    form.move(30, 40);
                }
            }
            const std::string after = ReadFile((Base() + "lumo.ini").toStdString());
            EXPECT_NE(after.find("\n" + line + "\n"), std::string::npos) << after;
            if (shown) {
                EXPECT_EQ(after.find("left=10"), std::string::npos) << "the window's place was written: " << after;
            } else {
                EXPECT_EQ(after, ini) << "nothing changed, nothing written";
            }
        }
    }
    // An ini without the line (one the tills share, say) gets none: the
    // base folder's lumo.cfg is what it names in every base folder.
    WriteFile((Base() + "lumo.ini").toStdString(), "[Lumo]\nACE=0\n");
    { TMainForm form(Program()); }
    EXPECT_EQ(ReadFile((Base() + "lumo.ini").toStdString()), "[Lumo]\nACE=0\n");
}

// A configuration with one caller, to tell which file Lumo loaded.
std::string CfgOfCaller(const std::string& caller)
{
    return "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\"><complex>"
           "2.4.360.0</complex></version></machine><hwInstances><instance active=\"1\" id=\"EK\" hwId=\"FT4000\"/>"
           "</hwInstances><callers><caller active=\"1\" id=\"" + caller +
           "\"><hwInstance>EK</hwInstance></caller></callers></cfg></lumo>\r\n";
}

// lumo.ini as a shop on Windows keeps it: a comment in windows-1250, line
// ends CRLF, its keys in its own order.
std::string ShopIni(const std::string& cfgLine)
{
    return "; Pokladn\xF2" "a \xE8. 2\r\n[Lumo]\r\nACE=1\r\n" + cfgLine + "\r\n\r\n[FormMain]\r\ntop=20\r\nleft=10\r\n";
}

struct CfgNameCase {
    const char* name;
    std::string line;  // CfgFileName's line
    const char* file;  // the configuration it names, under the base folder
};

class CfgFileNameOfTheIni : public MainFormFixture, public ::testing::WithParamInterface<CfgNameCase> {};

// CfgFileName is its line's text, as the Windows profile functions read it:
// a comma, a semicolon or a quote is part of the name, one pair of quotes
// around it and the blanks go, windows-1250 letters are read as such, an
// empty name is the default. The named configuration is loaded, the base
// folder's is not, and lumo.ini stays byte for byte.
TEST_P(CfgFileNameOfTheIni, NamesTheConfigurationItsLineHolds)
{
    const CfgNameCase& c = GetParam();
    QDir().mkpath(Base() + "conf");
    WriteFile((Base() + "lumo.cfg").toStdString(), CfgOfCaller("ZAKLAD"));
    if (std::string(c.file) != "lumo.cfg")
        WriteFile((Base() + c.file).toStdString(), CfgOfCaller("SKLAD"));
    const std::string ini = ShopIni(c.line);
    WriteFile((Base() + "lumo.ini").toStdString(), ini);
    {
        TMainForm form(Program());
        ASSERT_TRUE(form.Machine());
        EXPECT_EQ(form.CfgPath(), (Base() + c.file).toStdString());
        const bool named = std::string(c.file) != "lumo.cfg";
        EXPECT_EQ(form.Machine()->cfg().FindCaller("SKLAD", false) != nullptr, named);
        EXPECT_EQ(form.Machine()->cfg().FindCaller("ZAKLAD", false) != nullptr, !named);
        EXPECT_EQ(form.CfgNotice(), "");
    }
    EXPECT_EQ(ReadFile((Base() + "lumo.ini").toStdString()), ini);
}

INSTANTIATE_TEST_SUITE_P(
    MainForm, CfgFileNameOfTheIni,
    ::testing::Values(CfgNameCase{"Comma", "CfgFileName=conf/lumo2, sklad.cfg", "conf/lumo2, sklad.cfg"},
                      CfgNameCase{"Semicolon", "CfgFileName=conf/lumo2;sklad.cfg", "conf/lumo2;sklad.cfg"},
                      CfgNameCase{"QuotedWithBlanks", "CfgFileName = \"conf/lumo2, sklad.cfg\" ",
                                  "conf/lumo2, sklad.cfg"},
                      CfgNameCase{"Windows1250", "CfgFileName=conf/\xFA\xE8ty \xE8.2.cfg", "conf/účty č.2.cfg"},
                      CfgNameCase{"Empty", "CfgFileName=", "lumo.cfg"}),
    [](const ::testing::TestParamInfo<CfgNameCase>& info) { return std::string(info.param.name); });

// A configuration the ini names that is not there is never replaced by
// another file, nor made: Lumo says so at every start and runs with the
// empty configuration (no caller, no device: nothing is printed). Only a
// whole name whose folder went with a moved base folder is served by the
// base folder's lumo.cfg (the program tests keep that).
TEST_F(MainFormFixture, ANamedConfigurationThatIsMissingIsNeverReplaced)
{
    QDir().mkpath(Base() + "conf");
    QDir().mkpath(root + "iná pokladňa");
    WriteFile((Base() + "lumo.cfg").toStdString(), CfgOfCaller("ZAKLAD"));
    const std::string baseCfg = ReadFile((Base() + "lumo.cfg").toStdString());
    const struct {
        std::string text;  // CfgFileName's text
        std::string path;  // the file it names
    } names[] = {
        {"conf/missing.cfg", (Base() + "conf/missing.cfg").toStdString()},
        {"Kasa č. 2/missing.cfg", (Base() + "Kasa č. 2/missing.cfg").toStdString()},
        {(Base() + "Kasa č. 2/missing.cfg").toStdString(), (Base() + "Kasa č. 2/missing.cfg").toStdString()},
        {(root + "iná pokladňa/missing.cfg").toStdString(), (root + "iná pokladňa/missing.cfg").toStdString()},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.text);
        const std::string ini = ShopIni("CfgFileName=" + n.text);
        WriteFile((Base() + "lumo.ini").toStdString(), ini);
        for (int start = 0; start < 2; ++start) {
            TMainForm form(Program());
            ASSERT_TRUE(form.Machine());
            EXPECT_EQ(form.CfgPath(), n.path);
            EXPECT_EQ(form.Machine()->cfg().callers().Count(), 0);
            EXPECT_EQ(form.Machine()->cfg().hwInstances().Count(), 0);
            EXPECT_NE(form.CfgNotice().find("Soubor konfigurace " + n.path + " (CfgFileName v " +
                                            (Base() + "lumo.ini").toStdString() +
                                            ") neexistuje; Lumo pracuje s prázdnou konfigurací"),
                      std::string::npos)
                << "start " << start << ": " << form.CfgNotice();
        }
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(n.path)));
        EXPECT_EQ(ReadFile((Base() + "lumo.ini").toStdString()), ini);
        EXPECT_EQ(ReadFile((Base() + "lumo.cfg").toStdString()), baseCfg);
    }
}

// The configuration dialog, moved, keeps its place in lumo.ini when it
// closes: the line of each value alone, at once. A Lumo killed afterwards (SIGKILL: it
// writes nothing more) leaves every line of the shop's as written, its
// CfgFileName with its backslashes or its comma included.
TEST_F(MainFormFixture, AKilledLumoLeavesTheIniAsWrittenAfterTheConfigurationDialog)
{
    QDir().mkpath(Base() + "conf");
    WriteFile((Base() + "conf/lumo2, sklad.cfg").toStdString(), CfgOfCaller("SKLAD"));
    for (const std::string line : {"CfgFileName=C:\\ProgramData\\Lumo\\lumo.cfg",
                                   "CfgFileName = \"conf/lumo2, sklad.cfg\""}) {
        SCOPED_TRACE(line);
        const std::string ini = ShopIni(line);
        WriteFile((Base() + "lumo.ini").toStdString(), ini);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TMainForm form(Program());
            form.TrayHostChanged(false);  // a desktop without a tray host: the window is shown
            QTimer::singleShot(0, [] {
                if (QWidget* dialog = QApplication::activeModalWidget()) {
                    dialog->move(dialog->x() + 37, dialog->y() + 23);  // moved: its place is kept
                    dialog->close();
                }
            });
            form.MenuItemCfg()->trigger();
            QCoreApplication::processEvents();
            ::kill(::getpid(), SIGKILL);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        const std::string after = ReadFile((Base() + "lumo.ini").toStdString());
        ASSERT_EQ(after.substr(0, ini.size()), ini) << after;
        const platform::TIniFile kept((Base() + "lumo.ini").toStdString(), LumoIniMaxBytes);
        for (const char* key : {"left", "top", "width", "height"})
            EXPECT_TRUE(kept.ValueExists("CfgForm", key)) << key << ": " << after;
        EXPECT_EQ(after.substr(ini.size(), 11), "[CfgForm]\r\n") << after;
    }
}

TEST_F(MainFormFixture, ConfigurationThatCannotBeUsedLeavesNoEngine)
{
    QDir().mkpath(Base());
    WriteFile((Base() + "lumo.cfg").toStdString(),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
              "<complex>3.0.0.0</complex></version><port>x4</port>" +
                  programtest::CfgFolders(Base().toStdString()) + "</machine></cfg></lumo>\r\n");
    TMainForm form(Program());
    EXPECT_FALSE(form.Machine());
}

// An empty folder element is no reason to end Lumo: the default folder is
// made and used, and the shop is told at every start; the file stays.
TEST_F(MainFormFixture, AnEmptyFolderElementTakesTheDefaultFolder)
{
    QDir().mkpath(Base());
    WriteFile((Base() + "lumo.cfg").toStdString(),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
              "<complex>3.0.0.0</complex></version><dirTmp></dirTmp>" +
                  programtest::CfgFolders(Base().toStdString()) + "</machine></cfg></lumo>\r\n");
    const std::string written = ReadFile((Base() + "lumo.cfg").toStdString());
    {
        TMainForm form(Program());
        ASSERT_TRUE(form.Machine());
        EXPECT_EQ(form.Machine()->cfg().machine().dirTmp(), (Base() + "Tmp/").toStdString());
        EXPECT_TRUE(QFileInfo(Base() + "Tmp").isDir());
        EXPECT_NE(form.CfgNotice().find("Složka dirTmp je v konfiguraci prázdná"), std::string::npos)
            << form.CfgNotice();
    }
    TMainForm again(Program());
    ASSERT_TRUE(again.Machine());
    EXPECT_NE(again.CfgNotice().find("Složka dirTmp je v konfiguraci prázdná"), std::string::npos)
        << again.CfgNotice();
    EXPECT_EQ(ReadFile((Base() + "lumo.cfg").toStdString()), written);
}

// Relative names are Lumo's base folder's, whatever folder it was started
// from: a relative PROGRAMDATA is taken where Lumo starts and made whole, a
// relative CfgFileName and relative folders of lumo.cfg lie under the base
// folder. A relative name holding a backslash is a Windows one.
TEST_F(MainFormFixture, RelativeNamesLieUnderTheBaseFolderWhateverTheWorkingFolder)
{
    const QString started = QDir::currentPath();
    QDir().mkpath(root + "pracovná ž");
    QDir().mkpath(Base());
    WriteFile((Base() + "nastavenie č.cfg").toStdString(),
              platform::Utf8ToCp1250("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine>"
                                     "<version static=\"1\"><complex>3.0.0.0</complex></version>"
                                     "<dirTmp>Dočasné ž/</dirTmp><dirOut>Kasa\\Výstup</dirOut></machine></cfg></lumo>\r\n"));
    const std::string written = ReadFile((Base() + "nastavenie č.cfg").toStdString());
    WriteFile((Base() + "lumo.ini").toStdString(), "[Lumo]\nCfgFileName=nastavenie \xC4\x8D.cfg\n");

    ASSERT_TRUE(QDir::setCurrent(root));
    qputenv("PROGRAMDATA", "common");
    ASSERT_TRUE(QDir::setCurrent(root + "pracovná ž"));
    const TLumoFolders elsewhere = TMainForm::ResolveFolders(Program(), false);
    EXPECT_EQ(elsewhere.base, (root + "pracovná ž/common/Lumo/").toStdString());
    qputenv("PROGRAMDATA", "../common");
    EXPECT_EQ(TMainForm::ResolveFolders(Program(), false).base, Base().toStdString());
    qputenv("PROGRAMDATA", "common");
    ASSERT_TRUE(QDir::setCurrent(root));
    {
        TMainForm form(Program());
        ASSERT_TRUE(QDir::setCurrent(root + "pracovná ž"));
        ASSERT_TRUE(form.Machine());
        EXPECT_EQ(form.Folders().base, Base().toStdString());
        EXPECT_EQ(form.CfgPath(), (Base() + "nastavenie č.cfg").toStdString());
        EXPECT_EQ(form.Machine()->cfg().machine().dirTmp(), (Base() + "Dočasné ž/").toStdString());
        EXPECT_TRUE(QFileInfo(Base() + "Dočasné ž").isDir());
        EXPECT_EQ(form.Machine()->cfg().machine().dirOut(), (Base() + "Data/Out/").toStdString());
        EXPECT_NE(form.CfgNotice().find("Složka dirOut \"Kasa\\Výstup\" v konfiguraci je složka z Windows"),
                  std::string::npos)
            << form.CfgNotice();
    }
    EXPECT_TRUE(QDir(root + "pracovná ž").isEmpty());
    EXPECT_EQ(ReadFile((Base() + "nastavenie č.cfg").toStdString()), written);

    // CfgFileName with a backslash: a Windows name, the base folder's lumo.cfg is used.
    ASSERT_TRUE(QDir::setCurrent(root));
    WriteFile((Base() + "lumo.ini").toStdString(), "[Lumo]\nCfgFileName=Kasa\\lumo.cfg\n");
    {
        TMainForm form(Program());
        EXPECT_EQ(form.CfgPath(), (Base() + "lumo.cfg").toStdString());
    }
    EXPECT_TRUE(QDir(root + "pracovná ž").isEmpty());
    QDir::setCurrent(started);
}

TEST_F(MainFormFixture, StartAndStopSwitchTimerMenuAndTrayState)
{
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    std::string error;
    ASSERT_TRUE(form.Start(error)) << error;
    EXPECT_TRUE(form.IsRunning());
    EXPECT_EQ(form.MenuItemStartStop()->text(), "Stop");
    EXPECT_EQ(form.TrayState(), TLumoTrayState::Running);
    form.Stop();
    EXPECT_FALSE(form.IsRunning());
    EXPECT_EQ(form.MenuItemStartStop()->text(), "Start");
    EXPECT_EQ(form.TrayState(), TLumoTrayState::Stopped);
    EXPECT_TRUE(form.MenuItemCfg()->isEnabled());
    EXPECT_TRUE(form.MenuItemStartStop()->isEnabled());
}

TEST_F(MainFormFixture, PortInUseKeepsLumoStopped)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    form.Machine()->cfg().machine().SetCommunicationMode(LumoCommMode::TCPIP);
    form.Machine()->cfg().machine().SetPort(taken.serverPort());
    std::string error;
    EXPECT_FALSE(form.Start(error));
    // Address, port and who likely holds it.
    EXPECT_NE(error.find("Lumo nemůže přijímat požadavky na adrese 127.0.0.1, portu " +
                         std::to_string(taken.serverPort()) + ": "),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("Port nejspíš používá jiný spuštěný Lumo"), std::string::npos) << error;
    EXPECT_FALSE(form.IsRunning());
    EXPECT_EQ(form.TrayState(), TLumoTrayState::Stopped);
    EXPECT_EQ(form.MenuItemStartStop()->text(), "Start");
}

TEST_F(MainFormFixture, TickCountsAnsweredRequestsAndTurnsTheSpinner)
{
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    form.Intake()->SetRetryWait([](int) {});
    WriteFile((Base() + "Data/In/a.arq").toStdString(), MakeRequest({}));
    WriteFile((Base() + "Data/In/b.arq").toStdString(), MakeRequest({}));
    std::string error;
    ASSERT_TRUE(form.Start(error)) << error;
    form.TimerReadTimer();
    EXPECT_EQ(form.ProcessedCount(), 2u);
    EXPECT_EQ(form.LabelCount()->text(), "2");
    EXPECT_EQ(form.LabelProgressMark()->text(), "---");
    EXPECT_EQ(form.TrayState(), TLumoTrayState::Running) << "back from processing";

    const char* next[] = {"\\", "|", "/", "---", "\\", "|", "/", "---"};
    for (const char* mark : next) {
        form.TimerReadTimer();
        EXPECT_EQ(form.LabelProgressMark()->text().toStdString(), mark);
    }
}

TEST_F(MainFormFixture, WhileTheConfigurationIsOpenStartStopAndExitWait)
{
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    QFile::remove(Base() + "lumo.cfg");
    bool menusWhileOpen = true;
    bool startedWhileOpen = true;
    bool dialogSeen = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        dialogSeen = dialog != nullptr;
        menusWhileOpen = form.MenuItemStartStop()->isEnabled() || form.MenuItemCfg()->isEnabled();
        form.MenuItemStartStopClick();  // the tray icon's double click
        startedWhileOpen = form.IsRunning();
        if (dialog)
            dialog->close();
    });
    form.MenuItemCfg()->trigger();
    EXPECT_TRUE(dialogSeen);
    EXPECT_FALSE(menusWhileOpen);
    EXPECT_FALSE(startedWhileOpen);
    EXPECT_TRUE(form.MenuItemStartStop()->isEnabled());
    // lumo.cfg went while Lumo ran: closed untouched, the dialog writes the
    // run's copy, the only good one.
    EXPECT_TRUE(QFileInfo::exists(Base() + "lumo.cfg"));
}

// Konfigurace, while Lumo is stopped, opens on lumo.cfg as the file is now:
// a hand edit made since the start is what it shows and what Lumo runs with
// afterwards. Closed untouched it writes nothing (no rewrite, no backup), so
// the edit of another till or of the shop stays; a file that cannot be read
// at that moment is said and stays as it is. A change made in the dialog is
// written, keeping the edit, with Lumo's own folders named from the base
// folder.
TEST_F(MainFormFixture, TheConfigurationDialogOpensOnTheFileAsItIsNowAndUntouchedWritesNothing)
{
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    const std::string cfgPath = (Base() + "lumo.cfg").toStdString();
    const std::string handEdit = platform::Utf8ToCp1250(
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<!-- upravené ručne: pokladňa č. 2, ľavý pult -->"
        "\r\n<lumo><cfg><machine><id>{7C1D2E3F-2222-4B3C-8D4E-5F6A7B8C9D0E}</id><port>4711</port>"
        "<POSAReadInterval>750</POSAReadInterval></machine></cfg></lumo>\r\n");
    WriteFile(cfgPath, handEdit);
    const auto entries = [&] { return QDir(Base()).entryList({"lumo.cfg*"}, QDir::Files); };

    // Opened on the file as it is, closed untouched.
    QString portShown;
    const auto look = [&] {
        if (auto* dialog = dynamic_cast<TCfgForm*>(QApplication::activeModalWidget())) {
            portShown = dialog->enPort()->Text();
            dialog->close();
        }
    };
    QTimer::singleShot(0, look);
    form.MenuItemCfg()->trigger();
    EXPECT_EQ(portShown, QStringLiteral("4711"));
    EXPECT_EQ(form.Machine()->cfg().machine().port(), 4711);
    EXPECT_EQ(form.Machine()->cfg().machine().POSAReadInterval(), 750);
    EXPECT_EQ(ReadFile(cfgPath), handEdit);
    EXPECT_EQ(entries(), QStringList{"lumo.cfg"});

    // A file damaged at that moment: said, and the dialog shows what the
    // run holds, which is the only good copy now: the damaged file is kept
    // aside and the run's copy written, also untouched.
    const std::string damaged = "<lumo><cfg><machine><port>47";
    WriteFile(cfgPath, damaged);
    portShown.clear();
    QTimer::singleShot(0, look);
    form.MenuItemCfg()->trigger();
    EXPECT_EQ(portShown, QStringLiteral("4711"));
    EXPECT_NE(ReadFile(cfgPath).find("<port>4711</port>"), std::string::npos);
    const QStringList aside = QDir(Base()).entryList({"lumo.cfg.bad-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadFile((Base() + aside[0]).toStdString()), damaged);
    QFile::remove(Base() + aside[0]);
    EXPECT_EQ(entries(), QStringList{"lumo.cfg"});

    // A change in the dialog is written over the edit the dialog showed.
    WriteFile(cfgPath, handEdit);
    QTimer::singleShot(0, [&] {
        if (auto* dialog = dynamic_cast<TCfgForm*>(QApplication::activeModalWidget())) {
            dialog->chbLaunchOnStartUp()->click();
            dialog->close();
        }
    });
    form.MenuItemCfg()->trigger();
    const std::string written = ReadFile(cfgPath);
    EXPECT_NE(written.find("<port>4711</port>"), std::string::npos) << written;
    EXPECT_NE(written.find("<launchOnStartUp>1</launchOnStartUp>"), std::string::npos) << written;
    EXPECT_NE(written.find("<dirIn>Data/In/</dirIn>"), std::string::npos) << written;
    EXPECT_EQ(written.find(Base().toStdString()), std::string::npos) << written;
    const QStringList originals = QDir(Base()).entryList({"lumo.cfg.original-*.bak"}, QDir::Files);
    ASSERT_EQ(originals.size(), 1);
    EXPECT_EQ(ReadFile((Base() + originals[0]).toStdString()), handEdit);
}

// lumo.cfg removed, damaged or made a FIFO while Lumo runs, then Konfigurace
// opened and closed untouched. A file that went, or holds no configuration
// any more, leaves the run with the only good copy of the shop's callers and
// devices: the box says so before the dialog opens, a damaged file is kept
// aside as at a start, and the run's copy is written when the dialog closes.
// What is no file stays as it is.
struct CfgGoneCase {
    const char* name;
    enum What { Removed, Damaged, Fifo } what;
    const char* said;  // in the box before the dialog opens
    bool written;      // the run's copy is in lumo.cfg after the close
};

class CfgGoneWhileRunning : public MainFormFixture, public ::testing::WithParamInterface<CfgGoneCase> {};

TEST_P(CfgGoneWhileRunning, KonfiguraceClosedUntouchedWritesTheRunsCopyOnlyWhereAFileWent)
{
    const CfgGoneCase& c = GetParam();
    QDir().mkpath(Base());
    const std::string cfgPath = (Base() + "lumo.cfg").toStdString();
    // The shop's caller on its register, as a file of an older Lumo: the
    // start writes it anew, and its backup.
    WriteFile(cfgPath, "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine>"
                       "<version static=\"1\"><complex>2.4.360.0</complex></version></machine>"
                       "<hwInstances><instance active=\"1\" id=\"Pokladn&#x148; &#x10D;. 1\" hwId=\"FT4000\"/>"
                       "</hwInstances><callers><caller active=\"1\" id=\"LEDRA01\"><hwInstance>Pokladn&#x148; "
                       "&#x10D;. 1</hwInstance></caller></callers></cfg></lumo>\r\n");
    TScriptedMessDlg messages;
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    ASSERT_NE(form.Machine()->cfg().FindCaller("LEDRA01", false), nullptr);
    const std::string damaged = "<lumo><cfg><machine><port>47";
    QFile::remove(QString::fromStdString(cfgPath));
    if (c.what == CfgGoneCase::Damaged)
        WriteFile(cfgPath, damaged);
    if (c.what == CfgGoneCase::Fifo) {
        ASSERT_EQ(::mkfifo(cfgPath.c_str(), 0600), 0);
    }

    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = dynamic_cast<TCfgForm*>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->close();
        }
    });
    testing::internal::CaptureStderr();
    form.MenuItemCfg()->trigger();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened);
    ASSERT_EQ(messages.Requests().size(), 1u);
    const std::string& box = messages.Requests()[0].Msg;
    EXPECT_EQ(messages.Requests()[0].Type, mltWarning);
    EXPECT_NE(box.find(c.said), std::string::npos) << box;
    const std::string willWrite = "při zavření Konfigurace zapíše do souboru " + cfgPath + ", i když v ní nic nezměníte";
    EXPECT_EQ(box.find(willWrite) != std::string::npos, c.written) << box;
    EXPECT_NE(err.find("lumo: " + box), std::string::npos) << err;

    const QStringList aside = QDir(Base()).entryList({"lumo.cfg.bad-*"}, QDir::Files);
    if (c.what == CfgGoneCase::Fifo) {
        EXPECT_TRUE(QFileInfo(QString::fromStdString(cfgPath)).exists() && !QFileInfo(QString::fromStdString(cfgPath)).isFile());
        EXPECT_TRUE(aside.isEmpty());
        return;
    }
    const std::string written = ReadFile(cfgPath);
    EXPECT_NE(written.find("id=\"LEDRA01\""), std::string::npos) << written;
    if (c.what == CfgGoneCase::Damaged) {
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(ReadFile((Base() + aside[0]).toStdString()), damaged);
        EXPECT_NE(box.find("byl uschován jako " + (Base() + aside[0]).toStdString()), std::string::npos) << box;
    } else {
        EXPECT_TRUE(aside.isEmpty());
    }
    // The next start runs on it.
    TMainForm next(Program());
    ASSERT_TRUE(next.Machine());
    EXPECT_NE(next.Machine()->cfg().FindCaller("LEDRA01", false), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    MainForm, CfgGoneWhileRunning,
    ::testing::Values(CfgGoneCase{"Removed", CfgGoneCase::Removed, "lumo.cfg už neexistuje", true},
                      CfgGoneCase{"Damaged", CfgGoneCase::Damaged, "lumo.cfg nelze znovu přečíst: ", true},
                      CfgGoneCase{"Fifo", CfgGoneCase::Fifo, "lumo.cfg není obyčejný soubor (pojmenovaná roura)",
                                  false}),
    [](const ::testing::TestParamInfo<CfgGoneCase>& info) { return std::string(info.param.name); });

// Two tills share lumo.cfg (each base folder's lumo.cfg is the shop's link
// to it) and have Konfigurace open at once. The till that saves first says
// nothing; the later one saves over what the first saved since its dialog
// opened, and says so, naming the copy that keeps the other version.
TEST_F(MainFormFixture, TheLaterOfTwoOpenDialogsSaysItSavedOverTheOtherTillsVersion)
{
    const QString shop = root + "obchod č. 1/";
    QDir().mkpath(shop);
    const std::string shared = (shop + "lumo.cfg").toStdString();
    WriteFile(shared, "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine>"
                      "<version static=\"1\"><complex>" + std::string(ProgramVersionText()) +
                      "</complex></version><archive>1</archive><launchOnStartUp>0</launchOnStartUp></machine>"
                      "</cfg></lumo>\r\n");
    const auto till = [&](const QString& folder) {
        qputenv("PROGRAMDATA", (root + folder).toUtf8());
        QDir().mkpath(root + folder + "/Lumo");
        QFile::link(QString::fromStdString(shared), root + folder + "/Lumo/lumo.cfg");
        return std::make_unique<TMainForm>(Program());
    };
    TScriptedMessDlg messages;
    const auto first = till("pokladna1");
    const auto second = till("pokladna2");
    ASSERT_TRUE(first->Machine() && second->Machine());
    const std::string firstCfg = (root + "pokladna1/Lumo/lumo.cfg").toStdString();

    // The first till's dialog opens; while it is open the second till
    // opens its own, switches the archive off and saves.
    QTimer::singleShot(0, [&] {
        auto* firstDialog = dynamic_cast<TCfgForm*>(QApplication::activeModalWidget());
        if (!firstDialog)
            return;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = dynamic_cast<TCfgForm*>(QApplication::activeModalWidget())) {
                dialog->chbArchive()->click();
                dialog->close();
            }
        });
        second->MenuItemCfg()->trigger();
        firstDialog->chbLaunchOnStartUp()->click();
        firstDialog->close();
    });
    testing::internal::CaptureStderr();
    first->MenuItemCfg()->trigger();
    const std::string err = testing::internal::GetCapturedStderr();

    ASSERT_EQ(messages.Requests().size(), 1u);
    const std::string& box = messages.Requests()[0].Msg;
    EXPECT_EQ(messages.Requests()[0].Type, mltWarning);
    EXPECT_NE(box.find("mezitím uložila jiná pokladna"), std::string::npos) << box;
    EXPECT_NE(box.find("ta jiná verze je uschována jako " + firstCfg + ".bak"), std::string::npos) << box;
    EXPECT_NE(err.find("lumo: " + box), std::string::npos) << err;
    EXPECT_NE(ReadFile(firstCfg + ".bak").find("<archive>0</archive>"), std::string::npos);
    const std::string now = ReadFile(shared);
    EXPECT_NE(now.find("<launchOnStartUp>1</launchOnStartUp>"), std::string::npos) << now;
    EXPECT_TRUE(QFileInfo(QString::fromStdString(firstCfg)).isSymLink());
}

// lumo.cfg made read-only with chmod a-w: "Konfigurace" writes it for no
// user, root included, which could. A change made in the dialog is refused
// and said, as for another user's file; the file stays byte for byte and no
// backup is made beside it. The run goes on with the change.
TEST_F(MainFormFixture, KonfiguraceLeavesALumoCfgMadeReadOnlyAsItIs)
{
    QDir().mkpath(Base());
    const std::string cfgPath = (Base() + "lumo.cfg").toStdString();
    const std::string cfg = platform::Utf8ToCp1250(
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\"><complex>" +
        std::string(ProgramVersionText()) + "</complex></version><id>{POKLADŇA-č-2}</id><archive>1</archive>"
        "<dirIn>Data/In/</dirIn><dirOut>Data/Out/</dirOut><dirTmp>Tmp/</dirTmp><dirArchive>Data/Archive/"
        "</dirArchive></machine></cfg></lumo>\r\n");
    WriteFile(cfgPath, cfg);
    ASSERT_EQ(::chmod(cfgPath.c_str(), 0444), 0);
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    EXPECT_EQ(form.CfgNotice(), "");

    QTimer::singleShot(0, [&] {
        if (auto* dialog = dynamic_cast<TCfgForm*>(QApplication::activeModalWidget())) {
            dialog->chbArchive()->click();
            dialog->close();
        }
    });
    testing::internal::CaptureStderr();
    form.MenuItemCfg()->trigger();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(err, "lumo: Soubor konfigurace " + cfgPath + ": uživatel, pod kterým Lumo běží, nemá právo ho zapsat (" +
                       std::strerror(EACCES) + "); Lumo ho nepřepíše a změny konfigurace platí jen do konce tohoto "
                       "běhu.\n");
    EXPECT_FALSE(form.Machine()->cfg().machine().archive());
    EXPECT_EQ(ReadFile(cfgPath), cfg);
    EXPECT_EQ(QDir(Base()).entryList({"lumo.cfg*"}, QDir::AllEntries | QDir::System | QDir::Hidden),
              QStringList{"lumo.cfg"});
}

// The autostart entry follows the dialog's switch, and only when the shop
// flips it there: opening and closing the dialog leaves every entry alone.
TEST_F(MainFormFixture, TheDialogsSwitchWritesAndRemovesOnlyThisBaseFoldersEntry)
{
    const QString autostart = root + "config/autostart/";
    QDir().mkpath(autostart);
    const std::string other = "[Desktop Entry]\nExec=lumo\nX-Lumo-BaseFolder=/srv/pokladňa/Lumo/\n";
    WriteFile((autostart + "lumo.desktop").toStdString(), other);
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    auto runDialog = [&](bool flip) {
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TCfgForm*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (flip)
                dialog->chbLaunchOnStartUp()->click();
            dialog->close();
        });
        form.MenuItemCfg()->trigger();
    };
    auto ours = [&] { return QDir(autostart).entryList({"lumo-*.desktop"}, QDir::Files); };

    runDialog(false);
    EXPECT_TRUE(ours().isEmpty());
    runDialog(true);
    ASSERT_EQ(ours().size(), 1);
    const std::string entry = ReadFile((autostart + ours().first()).toStdString());
    EXPECT_NE(entry.find("X-Lumo-BaseFolder=" + Base().toStdString() + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Exec=env \"PROGRAMDATA=" + (root + "common").toStdString() + "\" \"" + Program() + "\""),
              std::string::npos)
        << entry;
    EXPECT_TRUE(form.Machine()->cfg().machine().launchOnStartUp());

    // Removed by hand: the dialog opened and closed does not bring it back.
    QFile::remove(autostart + ours().first());
    runDialog(false);
    EXPECT_TRUE(ours().isEmpty());

    runDialog(true);  // off
    EXPECT_FALSE(form.Machine()->cfg().machine().launchOnStartUp());
    EXPECT_TRUE(ours().isEmpty());
    EXPECT_EQ(ReadFile((autostart + "lumo.desktop").toStdString()), other);
}

// A file in the input folder that is no request is set aside; the shop's
// desktop is told which file and why, in Czech, not only the error output.
TEST_F(MainFormFixture, ARejectedFileIsNamedWithItsReasonForTheTray)
{
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    form.Intake()->SetRejectRule(1, 0);
    std::string error;
    ASSERT_TRUE(form.Start(error)) << error;
    WriteFile((Base() + "Data/In/poznámka.arq").toStdString(), "kúpiť chlieb a mlieko\n");
    for (int tick = 0; tick < 5 && form.LastRejectedNotice().empty(); ++tick)
        form.TimerReadTimer();
    form.Stop();
    // The XML library's own words come after the Czech sentence.
    EXPECT_EQ(form.LastRejectedNotice().rfind("Soubor poznámka.arq nebyl zpracován: není to dokument XML.\nDůvod: ", 0),
              0u)
        << form.LastRejectedNotice();
    EXPECT_NE(form.LastRejectedNotice().find("/Data/Rejected"), std::string::npos) << form.LastRejectedNotice();
}

// Shown where no tray is: the window and its title bar lie on the screen,
// at the first start and after a position kept from a run in the tray.
struct PlacementCase {
    const char* name;
    bool iniKept;
    QPoint kept;
    QPoint expected;
};

class MainWindowPlacement : public MainFormFixture, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(MainWindowPlacement, TheTitleBarLiesInsideTheScreen)
{
    const PlacementCase& c = GetParam();
    if (c.iniKept) {
        QDir().mkpath(Base());
        WriteFile((Base() + "lumo.ini").toStdString(), "[FormMain]\nleft=" + std::to_string(c.kept.x()) +
                                                           "\ntop=" + std::to_string(c.kept.y()) + "\n");
    }
    TMainForm form(Program());
    form.PlaceInside(QRect(0, 0, 1024, 768));
    EXPECT_EQ(form.pos(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    MainForm, MainWindowPlacement,
    ::testing::Values(PlacementCase{"FirstStart", false, {}, {40, 80}},
                      PlacementCase{"KeptAtTheTopEdge", true, {0, 0}, {40, 80}},
                      PlacementCase{"KeptOffTheScreen", true, {3000, 200}, {40, 80}},
                      PlacementCase{"KeptOnTheScreen", true, {300, 200}, {300, 200}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// The window's own icon follows the state, as the tray icon does.
TEST_F(MainFormFixture, TheWindowIconFollowsTheState)
{
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    const auto iconImage = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    form.SetTrayState(TLumoTrayState::Running);
    EXPECT_EQ(iconImage(form.windowIcon()), iconImage(LumoTrayIcon(TLumoTrayState::Running)));
    form.SetTrayState(TLumoTrayState::Stopped);
    EXPECT_EQ(iconImage(form.windowIcon()), iconImage(LumoTrayIcon(TLumoTrayState::Stopped)));
    EXPECT_NE(iconImage(form.windowIcon()), iconImage(LumoTrayIcon(TLumoTrayState::Running)));
}

// The state changes twice for every request: each state's icon is drawn
// once, and an icon is handed to the window only when the state changes.
TEST_F(MainFormFixture, EachStateIconIsDrawnOnceAndShownAgainOnlyWhenTheStateChanges)
{
    for (const TLumoTrayState state : {TLumoTrayState::Stopped, TLumoTrayState::Running, TLumoTrayState::Processing})
        EXPECT_EQ(LumoTrayIcon(state).cacheKey(), LumoTrayIcon(state).cacheKey()) << static_cast<int>(state);
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    struct IconChanges : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::WindowIconChange;
            return false;
        }
    } changes;
    form.installEventFilter(&changes);
    form.SetTrayState(TLumoTrayState::Processing);
    const int afterChange = changes.count;
    EXPECT_GT(afterChange, 0);
    form.SetTrayState(TLumoTrayState::Processing);
    EXPECT_EQ(changes.count, afterChange);
    form.SetTrayState(TLumoTrayState::Running);
    EXPECT_GT(changes.count, afterChange);
    EXPECT_EQ(form.windowIcon().cacheKey(), LumoTrayIcon(TLumoTrayState::Running).cacheKey());
    form.removeEventFilter(&changes);
}

struct ReadOnlyCase {
    const char* name;
    bool running;
    bool ace;
    const char* reason;  // part of the text above the pages; "" when none is shown
};

class CfgReadOnlyReason : public MainFormFixture, public ::testing::WithParamInterface<ReadOnlyCase> {};

// A dialog whose fields do not react must say why.
TEST_P(CfgReadOnlyReason, TheConfigurationDialogSaysWhyNothingCanBeChanged)
{
    const ReadOnlyCase& c = GetParam();
    QDir().mkpath(Base());
    WriteFile((Base() + "lumo.ini").toStdString(), c.ace ? "[Lumo]\nACE=1\n" : "[Lumo]\nACE=0\n");
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    std::string error;
    if (c.running) {
        ASSERT_TRUE(form.Start(error)) << error;
    }
    bool shown = false;
    QString text;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TCfgForm*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = dialog->lblReadOnly()->isVisibleTo(dialog);
        text = dialog->lblReadOnly()->text();
        dialog->close();
    });
    form.MenuItemCfg()->trigger();
    EXPECT_EQ(shown, *c.reason != 0);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << text.toStdString();
    form.Stop();
}

INSTANTIATE_TEST_SUITE_P(States, CfgReadOnlyReason,
                         ::testing::Values(ReadOnlyCase{"StoppedAndAllowed", false, true, ""},
                                           ReadOnlyCase{"Running", true, true, "Lumo běží"},
                                           ReadOnlyCase{"ChangesForbidden", false, false, "ACE=0"},
                                           ReadOnlyCase{"RunningAndForbidden", true, false, "ACE=0"}),
                         [](const ::testing::TestParamInfo<ReadOnlyCase>& info) { return std::string(info.param.name); });

// The tooltip tells the state and where requests come from, and why Lumo
// stopped when it could not start.
TEST_F(MainFormFixture, TooltipTellsStateIntakeAndTheReasonOfAFailedStart)
{
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    const QString dirIn = QString::fromStdString(form.Machine()->cfg().machine().dirIn());
    EXPECT_EQ(form.TrayToolTip(), "Lumo: zastaveno\nMód komunikace: souborová, " + dirIn);
    std::string error;
    ASSERT_TRUE(form.Start(error)) << error;
    EXPECT_EQ(form.TrayToolTip(), "Lumo: běží\nMód komunikace: souborová, " + dirIn);
    form.Stop();

    TLumoMachineCfg& settings = form.Machine()->cfg().machine();
    settings.SetCommunicationMode(LumoCommMode::TCPIP);
    settings.SetPort(4711);
    EXPECT_EQ(form.TrayToolTip(), "Lumo: zastaveno\nMód komunikace: TCP/IP 127.0.0.1:4711");
    settings.SetCommunicationMode(LumoCommMode::File);

    // A lock file that cannot be opened keeps Lumo stopped, and says so.
    QFile::remove(Base() + "Tmp/UniqLck.acc");
    ASSERT_TRUE(QDir().mkpath(Base() + "Tmp/UniqLck.acc"));
    EXPECT_FALSE(form.Start(error));
    EXPECT_FALSE(form.IsRunning());
    EXPECT_EQ(form.TrayState(), TLumoTrayState::Stopped);
    EXPECT_NE(error.find("UniqLck.acc: Is a directory"), std::string::npos) << error;
    EXPECT_EQ(form.StopReason(), error);
    EXPECT_TRUE(form.TrayToolTip().endsWith(QString::fromStdString("\nDůvod: " + error)))
        << form.TrayToolTip().toStdString();
}

// The lock file becomes impossible while Lumo runs (its folder was taken
// away): Lumo stops and says why instead of showing itself running.
TEST_F(MainFormFixture, ALockLostWhileRunningStopsLumoWithTheReason)
{
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    std::string error;
    ASSERT_TRUE(form.Start(error)) << error;
    form.TimerReadTimer();
    EXPECT_TRUE(form.IsRunning());

    QFile::remove(Base() + "Tmp/UniqLck.acc");
    ASSERT_TRUE(QDir().mkpath(Base() + "Tmp/UniqLck.acc"));
    form.TimerReadTimer();
    EXPECT_FALSE(form.IsRunning());
    EXPECT_EQ(form.TrayState(), TLumoTrayState::Stopped);
    EXPECT_NE(form.StopReason().find("UniqLck.acc: Is a directory"), std::string::npos) << form.StopReason();
}

// A desktop without a tray host (none at all, or one that starts after
// Lumo): the main window stands in for the icon with the same menu, and
// goes away once a tray host is there.
TEST_F(MainFormFixture, WithoutATrayHostTheWindowOffersTheTrayMenu)
{
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    form.TrayHostChanged(false);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
    QStringList entries;
    for (QAction* menu : form.findChild<QMenuBar*>()->actions())
        if (menu->menu())
            for (QAction* entry : menu->menu()->actions())
                if (!entry->isSeparator() && entry->isVisible())
                    entries << entry->text();
    for (const char* wanted : {"Start", "Konfigurace", "&Konec", "O programu"})
        EXPECT_TRUE(entries.contains(QString::fromUtf8(wanted))) << wanted;
    // Minimising keeps it reachable while it is all there is.
    form.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isVisible());

    form.TrayHostChanged(true);
    ASSERT_NE(form.TrayIcon(), nullptr);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.TrayIcon()->toolTip().startsWith("Lumo: zastaveno"));
}

}  // namespace

namespace {

// With a tray host, the notice window (a configuration set aside) is put
// away by closing it, the natural way: Lumo goes on in the tray, whose
// "Konec" ends it. It came up with its title bar on the screen, though a
// run in the tray had kept the corner of a window that never showed.
TEST_F(MainFormFixture, ClosingTheNoticeWindowWithATrayHostPutsItAwayAndLumoGoesOn)
{
    QDir().mkpath(Base());
    WriteFile((Base() + "lumo.cfg").toStdString(), "<lumo><cfg><machine>");
    WriteFile((Base() + "lumo.ini").toStdString(), "[FormMain]\nleft=0\ntop=0\n");
    TScriptedMessDlg messages;
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    form.TrayHostChanged(true);
    std::string error;
    ASSERT_TRUE(form.Start(error)) << error;

    form.ShowCfgNotice();
    ASSERT_TRUE(form.isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form.pos(), screen.topLeft() + QPoint(40, 80));

    form.close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.IsRunning());
    EXPECT_TRUE(form.TrayShown());
    EXPECT_TRUE(messages.Requests().empty());
    // Put away, it stays away: a later show goes down into the tray.
    form.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isMinimized() || !form.isVisible());
    form.Stop();
}

// Without a tray host the window is all of Lumo there is: closing it asks
// first, and only "Ano" ends Lumo.
struct CloseWithoutTrayCase {
    const char* name;
    std::uint16_t answer;
    bool goesOn;
};

class CloseWithoutTray : public MainFormFixture, public ::testing::WithParamInterface<CloseWithoutTrayCase> {};

TEST_P(CloseWithoutTray, SaysWhatClosingDoesBeforeItEndsLumo)
{
    const CloseWithoutTrayCase& c = GetParam();
    TScriptedMessDlg messages;
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    form.TrayHostChanged(false);
    ASSERT_TRUE(form.isVisible());
    std::string error;
    ASSERT_TRUE(form.Start(error)) << error;
    messages.SetNextAnswer(c.answer);
    form.close();
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Type, mltConfirmation);
    EXPECT_NE(messages.Requests()[0].Msg.find("zavřením okna se Lumo ukončí"), std::string::npos)
        << messages.Requests()[0].Msg;
    EXPECT_EQ(form.IsRunning(), c.goesOn);
    EXPECT_EQ(form.isVisible(), c.goesOn);
    form.Stop();
}

INSTANTIATE_TEST_SUITE_P(MainForm, CloseWithoutTray,
                         ::testing::Values(CloseWithoutTrayCase{"AnsweredNo", mrNo, true},
                                           CloseWithoutTrayCase{"AnsweredYes", mrYes, false}),
                         [](const ::testing::TestParamInfo<CloseWithoutTrayCase>& info) {
                             return std::string(info.param.name);
                         });

// A window that never showed (a run in the tray) keeps no position: the
// file's stays as it was, and a shown window keeps its own.
TEST_F(MainFormFixture, OnlyAShownWindowKeepsItsPosition)
{
    {
        TMainForm form(Program());
        ASSERT_TRUE(form.Machine());
    }
    {
        const platform::TIniFile ini((Base() + "lumo.ini").toStdString(), LumoIniMaxBytes);
        EXPECT_FALSE(ini.ValueExists("FormMain", "left"));
        EXPECT_FALSE(ini.ValueExists("FormMain", "top"));
    }
    QPoint inside;
    {
        TMainForm form(Program());
        form.TrayHostChanged(false);
        form.move(300, 200);
        inside = form.geometry().topLeft();
    }
    const platform::TIniFile ini((Base() + "lumo.ini").toStdString(), LumoIniMaxBytes);
    EXPECT_EQ(ini.ReadInteger("FormMain", "left", -1), inside.x());
    EXPECT_EQ(ini.ReadInteger("FormMain", "top", -1), inside.y());
}

// A lumo.ini of exactly the longest length Lumo reads (the shop's long
// notes) gets no window place: the line would make it longer than Lumo
// reads. The write is refused and said where a failed write is said, the
// file stays as it was, and the next start still reads it.
TEST_F(MainFormFixture, TheWindowsPlaceNeverMakesTheIniLongerThanLumoReads)
{
    QDir().mkpath(Base());
    const std::string path = (Base() + "lumo.ini").toStdString();
    WriteFile(path, "[Lumo]\nCfgFileName=lumo.cfg\nACE=0\n; Poznámky pokladne č. 2 – ďalšie: ");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(LumoIniMaxBytes)), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    testing::internal::CaptureStderr();
    {
        TMainForm form(Program());
        EXPECT_FALSE(form.Ace());
        form.TrayHostChanged(false);
        form.move(300, 200);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string refused = "lumo: soubor " + path + " nelze zapsat: " + path +
                                ": soubor by zápisem byl delší než jakýkoli soubor ini (";
    const std::size_t at = said.find(refused);
    ASSERT_NE(at, std::string::npos) << said;
    const std::string line = said.substr(at, said.find('\n', at) - at);
    EXPECT_TRUE(line.ends_with(" bajtů, nejvýš 1048576); nezapíše se")) << line;
    EXPECT_EQ(said.find(refused, at + 1), std::string::npos) << "said once: " << said;
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    testing::internal::CaptureStderr();
    {
        TMainForm form(Program());
        EXPECT_FALSE(form.Ace()) << "read at the next start";
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("nečte se"), std::string::npos);
}

TEST_F(MainFormFixture, DamagedConfigurationIsReportedNamingTheKeptFile)
{
    QDir().mkpath(Base());
    WriteFile((Base() + "lumo.cfg").toStdString(), "<lumo><cfg><machine>");
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    EXPECT_NE(form.CfgNotice().find("lumo.cfg.bad-"), std::string::npos) << form.CfgNotice();
    form.ShowCfgNotice();  // offscreen: no box that would wait for a click
    // The empty configuration written in its place names Lumo's own folders
    // from the base folder.
    const std::string written = ReadFile((Base() + "lumo.cfg").toStdString());
    EXPECT_NE(written.find("<dirTmp>Tmp/</dirTmp>"), std::string::npos) << written;
    EXPECT_EQ(written.find(root.toStdString()), std::string::npos) << written;
}

// A configuration written by hand without the machine's version is written
// anew at the start: a folder the shop named keeps its text, whole or
// relative, and one it left out is named from the base folder, so that the
// file means the same in any base folder it is shared with or copied to.
TEST_F(MainFormFixture, FoldersAreWrittenAsTheShopNamedThemOrFromTheBaseFolder)
{
    QDir().mkpath(Base());
    const std::string whole = root.toStdString() + "výstup č. 2/";
    WriteFile((Base() + "lumo.cfg").toStdString(),
              platform::Utf8ToCp1250("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine>"
                                     "<dirOut>" + whole + "</dirOut><dirTmp>Dočasné ľ/</dirTmp></machine></cfg></lumo>\r\n"));
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    const TLumoMachineCfg& machine = form.Machine()->cfg().machine();
    EXPECT_EQ(machine.dirOut(), whole);
    EXPECT_EQ(machine.dirTmp(), Base().toStdString() + "Dočasné ľ/");
    EXPECT_EQ(machine.dirIn(), Base().toStdString() + "Data/In/");
    const std::string written = ReadFile((Base() + "lumo.cfg").toStdString());
    for (const std::string& element :
         {std::string("<dirIn>Data/In/</dirIn>"), "<dirOut>" + whole + "</dirOut>", std::string("<dirTmp>Dočasné ľ/</dirTmp>"),
          std::string("<dirArchive>Data/Archive/</dirArchive>")})
        EXPECT_NE(written.find(platform::Utf8ToCp1250(element)), std::string::npos) << element << written;
}

// A base folder an earlier Lumo made, moved, its old place gone: its ini
// names the old place's lumo.cfg whole and its configuration some of the
// old place's folders. Those folders are used under the base folder, which
// the window and the error output say, nothing is made at the old place,
// and the file, written anew at the start, keeps each name as it was read.
// Once someone made the old place again, a configuration naming only some
// of its folders there tells no old place: the ini's file is missing, the
// empty configuration runs, and the base folder's lumo.cfg stays unused.
TEST_F(MainFormFixture, AMovedBaseFolderWorksInItsOwnFoldersAndKeepsTheirNamesAsRead)
{
    QDir().mkpath(Base());
    const std::string old = root.toStdString() + "stará\\pokladňa ř/Lumo/";
    const std::string ini = "[Lumo]\r\nCfgFileName=" + old + "lumo.cfg\r\n";
    WriteFile((Base() + "lumo.ini").toStdString(), ini);
    const std::string other = root.toStdString() + "iná/Out/";
    WriteFile((Base() + "lumo.cfg").toStdString(),
              platform::Utf8ToCp1250("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine>"
                                     "<dirIn>" + old + "Data/In/</dirIn><dirOut>" + other + "</dirOut><dirTmp>" + old +
                                     "Tmp/</dirTmp><dirArchive>Archív/</dirArchive></machine></cfg></lumo>\r\n"));
    const std::string base = Base().toStdString();
    {
        TMainForm form(Program());
        ASSERT_TRUE(form.Machine());
        EXPECT_EQ(form.CfgPath(), base + "lumo.cfg");
        const TLumoMachineCfg& machine = form.Machine()->cfg().machine();
        EXPECT_EQ(machine.dirIn(), base + "Data/In/");
        EXPECT_EQ(machine.dirTmp(), base + "Tmp/");
        EXPECT_EQ(machine.dirOut(), other);
        EXPECT_EQ(machine.dirArchive(), base + "Archív/");
        EXPECT_NE(form.CfgNotice().find("Složky konfigurace " + base + "lumo.cfg, které leží ve staré základní složce " +
                                        old.substr(0, old.size() - 1) + ", Lumo používá na stejném místě v základní "
                                        "složce " + base.substr(0, base.size() - 1) + ": dirIn " + base + "Data/In/, dirTmp " +
                                        base + "Tmp/; ve staré složce nic nevytváří. Než v CfgFileName uvedete lumo.cfg "
                                        "nebo řádek smažete, zapište v konfiguraci tyto složky relativně (dirIn Data/In/, "
                                        "dirTmp Tmp/), jinak bude Lumo pracovat ve staré složce."),
                  std::string::npos)
            << form.CfgNotice();
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(old)));
    const std::string written = ReadFile((Base() + "lumo.cfg").toStdString());
    for (const std::string& element : {"<dirIn>" + old + "Data/In/</dirIn>", "<dirOut>" + other + "</dirOut>",
                                       "<dirTmp>" + old + "Tmp/</dirTmp>", std::string("<dirArchive>Archív/</dirArchive>")})
        EXPECT_NE(platform::Cp1250ToUtf8(written).find(element), std::string::npos) << element << written;
    EXPECT_EQ(ReadFile((Base() + "lumo.ini").toStdString()), ini);

    QDir().mkpath(QString::fromStdString(old + "Data/In"));
    {
        TMainForm form(Program());
        ASSERT_TRUE(form.Machine());
        EXPECT_EQ(form.CfgPath(), old + "lumo.cfg");
        EXPECT_EQ(form.Machine()->cfg().hwInstances().Count(), 0);
        EXPECT_NE(form.CfgNotice().find("Soubor konfigurace " + old + "lumo.cfg (CfgFileName v " + base +
                                        "lumo.ini) neexistuje; Lumo pracuje s prázdnou konfigurací"),
                  std::string::npos)
            << form.CfgNotice();
        EXPECT_EQ(form.CfgNotice().find("přesunuta"), std::string::npos) << form.CfgNotice();
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(old + "Tmp")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(old + "lumo.cfg")));
    EXPECT_TRUE(QDir(QString::fromStdString(old + "Data/In")).isEmpty());
    EXPECT_EQ(ReadFile((Base() + "lumo.cfg").toStdString()), written);
    EXPECT_EQ(ReadFile((Base() + "lumo.ini").toStdString()), ini);
}

// A configuration set aside and loaded from its backup is said in the main
// window, where it stays, not only in a balloon that goes after seconds.
TEST_F(MainFormFixture, TheMainWindowShowsAConfigurationLoadedFromItsBackup)
{
    QDir().mkpath(Base());
    // The shop's caller on its register ("Pokladňa č. 1"), as a file of an older Lumo.
    WriteFile((Base() + "lumo.cfg").toStdString(),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
              "<complex>2.4.360.0</complex></version></machine>"
              "<hwInstances><instance active=\"1\" id=\"Pokladn&#x148; &#x10D;. 1\" hwId=\"FT4000\"/></hwInstances>"
              "<callers><caller active=\"1\" id=\"LEDRA01\"><hwInstance>Pokladn&#x148; &#x10D;. 1</hwInstance>"
              "</caller></callers></cfg></lumo>\r\n");
    {
        TMainForm first(Program());
        ASSERT_TRUE(first.Machine());
        EXPECT_FALSE(first.LabelCfgNotice()->isVisibleTo(&first)) << "nothing to say";
        ASSERT_NE(first.Machine()->cfg().FindCaller("LEDRA01", false), nullptr);
        // Saved as the configuration dialog saves it.
        std::string error;
        ASSERT_TRUE(first.Machine()->cfg().SaveToFile(first.CfgPath(), error)) << error;
    }
    const std::string whole = ReadFile((Base() + "lumo.cfg").toStdString());
    WriteFile((Base() + "lumo.cfg").toStdString(), whole.substr(0, whole.size() / 3));
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    EXPECT_NE(form.Machine()->cfg().FindCaller("LEDRA01", false), nullptr);
    const QString shown = form.LabelCfgNotice()->text();
    EXPECT_TRUE(form.LabelCfgNotice()->isVisibleTo(&form));
    EXPECT_TRUE(shown.contains("lumo.cfg.bad-")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromStdString("ze zálohy " + (Base() + "lumo.cfg.bak").toStdString())))
        << shown.toStdString();
    EXPECT_EQ(shown.toStdString(), form.CfgNotice());
}

}  // namespace

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include "engine/EngineFixture.h"
#include "platform/Clock.h"
#include "posa/POSARequest.h"

namespace {

// The tray while a request is on the device: events run, a second batch
// does not start, a new client is queued, and the end of the program waits
// for the request in hand.
struct BusyFormFixture : MainFormFixture {
    void SetUp() override
    {
        MainFormFixture::SetUp();
        fake::Register();
        platform::Clock::setEventPumping(true);
    }
    void TearDown() override
    {
        platform::Clock::setEventPumping(false);
        fake::Unregister();
        MainFormFixture::TearDown();
    }

    // A form serving TCP/IP clients on a free port, with Ledra's caller on
    // the fake device, and a read timer too slow to matter.
    std::unique_ptr<TMainForm> TcpForm(int readInterval = 500)
    {
        {
            TMainForm first(Program());
            EXPECT_TRUE(first.Machine());
            TLumoCfg& cfg = first.Machine()->cfg();
            enginetest::AddCaller(cfg, "LEDRA");
            cfg.machine().SetCommunicationMode(LumoCommMode::TCPIP);
            // Port 0 in the file reads as the default port: a free one instead.
            QTcpServer probe;
            EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            cfg.machine().SetPort(probe.serverPort());
            cfg.machine().SetPOSAReadInterval(readInterval);
            std::string error;
            EXPECT_TRUE(cfg.SaveToFile(first.CfgPath(), error)) << error;
        }
        auto form = std::make_unique<TMainForm>(Program());
        EXPECT_TRUE(form->Machine());
        std::string error;
        EXPECT_TRUE(form->Start(error)) << error;
        return form;
    }

    std::unique_ptr<QTcpSocket> Send(TMainForm& form, const RequestText& request)
    {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost,
                              static_cast<quint16>(form.Intake()->server().ServerPort()));
        EXPECT_TRUE(client->waitForConnected(5000));
        client->write(MakeRequest(request).c_str());
        client->flush();
        return client;
    }
};

TEST_F(BusyFormFixture, TcpRequestIsAnsweredWithoutWaitingForTheReadTimer)
{
    auto form = TcpForm(600000);
    RequestText r;
    r.authorId = "LEDRA";
    auto client = Send(*form, r);
    std::string answer;
    // Well before the ten-minute timer could fire.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            answer += client->readAll().toStdString();
            return answer.find("</lumo>") != std::string::npos;
        },
        10000));
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer;
}

// Stop while a request is on the device: that request is finished, and
// the icon, the tooltip, the buttons and the menu all say stopped, during
// the wait and after it.
TEST_F(BusyFormFixture, StopDuringADeviceWaitLeavesEverythingSayingStopped)
{
    auto form = TcpForm();
    RequestText sale;
    sale.authorId = "LEDRA";
    TLumoTrayState stateAfterStop = TLumoTrayState::Running;
    fake::script().onExecute = [&] {
        QTimer::singleShot(0, [&] {
            form->MenuItemStartStopClick();
            stateAfterStop = form->TrayState();
        });
        platform::Clock::current().sleepMs(400);
    };
    auto client = Send(*form, sale);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake::script().executeCalls == 1 && !form->Intake()->busy(); },
                                10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(stateAfterStop, TLumoTrayState::Stopped);
    EXPECT_FALSE(form->IsRunning());
    EXPECT_EQ(form->TrayState(), TLumoTrayState::Stopped);
    EXPECT_TRUE(form->TrayToolTip().startsWith("Lumo: zastaveno")) << form->TrayToolTip().toStdString();
    EXPECT_EQ(form->MenuItemStartStop()->text(), "Start");
    const auto icon = [](const QIcon& i) { return i.pixmap(16, 16).toImage(); };
    EXPECT_EQ(icon(form->windowIcon()), icon(LumoTrayIcon(TLumoTrayState::Stopped)));
    EXPECT_EQ(form->ProcessedCount(), 1u);

    // Started again, it shows running and takes requests.
    std::string error;
    ASSERT_TRUE(form->Start(error)) << error;
    EXPECT_EQ(form->TrayState(), TLumoTrayState::Running);
    EXPECT_EQ(form->MenuItemStartStop()->text(), "Stop");
}

TEST_F(BusyFormFixture, DuringADeviceWaitEventsRunButTheRequestInHandIsFinishedFirst)
{
    auto form = TcpForm();
    RequestText first;
    first.authorId = "LEDRA";
    first.id = "{FIRST}";
    RequestText second = first;
    second.id = "{SECOND}";
    std::unique_ptr<QTcpSocket> late;
    TLumoTrayState stateDuringWait = TLumoTrayState::Stopped;
    int nestedProcessed = -1;
    bool exitAsked = false;
    fake::script().onExecute = [&] {
        // While the device works: the tray shows it, a tick finds the engine
        // busy, a new client is taken in, the shop asks Lumo to end. All of
        // it at the first events the wait lets through, however busy the
        // machine is.
        QTimer::singleShot(0, [&] {
            stateDuringWait = form->TrayState();
            form->TimerReadTimer();
            nestedProcessed = static_cast<int>(form->ProcessedCount());
            late = Send(*form, second);
            form->pmExit1Click();
            exitAsked = true;
        });
        platform::Clock::current().sleepMs(400);
    };
    auto client = Send(*form, first);
    std::string answer;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            answer += client->readAll().toStdString();
            return answer.find("</lumo>") != std::string::npos;
        },
        10000));
    EXPECT_NE(answer.find("{FIRST}"), std::string::npos) << "the request in hand is answered";
    EXPECT_TRUE(exitAsked);
    EXPECT_EQ(stateDuringWait, TLumoTrayState::Processing);
    EXPECT_EQ(nestedProcessed, 0) << "no second batch inside the first";
    EXPECT_EQ(fake::script().executeCalls, 1);
    EXPECT_TRUE(form->Intake()->StopRequested());
    // The later request is not started once the program is ending; it is
    // kept for the next start.
    QTest::qWait(200);
    EXPECT_EQ(fake::script().executeCalls, 1);
    EXPECT_EQ(form->ProcessedCount(), 1u);
}

}  // namespace
