// The built program, run as Ledra's shop runs it: once per request file, or
// in the background answering the input folder until it is told to stop.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <gtest/gtest.h>

#include "IntakeTestSupport.h"
#include "LumoProcessFixture.h"
#include "common/LumoProgramRun.h"

using namespace intake_test;

namespace {

struct ProgramFixture : LumoProcessFixture {
    // Started without arguments: answers a dropped file, then ends on the signal.
    void RunInBackgroundUntil(int signal);
    // Started without arguments in `env`: answers the file `dropped` (its
    // answer named `answerName`), then ends on SIGTERM with exit code 0;
    // `err` gets what it said on the error output.
    void AnswerOneFileInTheBackground(const QProcessEnvironment& env, const QString& dropped,
                                      const std::string& answerName, std::string& err);
};

void ProgramFixture::AnswerOneFileInTheBackground(const QProcessEnvironment& env, const QString& dropped,
                                                  const std::string& answerName, std::string& err)
{
    lumo.setProcessEnvironment(env);
    lumo.start();
    ASSERT_TRUE(lumo.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(base + "Data/In").isDir(); }, 20000))
        << lumo.readAllStandardError().toStdString();
    RequestText r;
    r.responseFileName = answerName;
    WriteFile(Path("Data/In/" + dropped + ".part"), MakeRequest(r));
    QFile::rename(base + "Data/In/" + dropped + ".part", base + "Data/In/" + dropped);
    const QString answer = base + "Data/Out/" + QString::fromStdString(answerName);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(answer); }, 20000))
        << lumo.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);
    ASSERT_TRUE(lumo.waitForFinished(20000));
    EXPECT_EQ(lumo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lumo.exitCode(), 0);
    err = lumo.readAllStandardError().toStdString();
}

TEST_F(ProgramFixture, RequestFileOnTheCommandLineIsAnsweredAndTheProgramEnds)
{
    const std::string request = dir.path().toStdString() + "/ping.arq";
    WriteFile(request, MakeRequest({}));
    lumo.setArguments({QString::fromStdString(request)});
    lumo.start();
    ASSERT_TRUE(lumo.waitForFinished(30000));
    EXPECT_EQ(lumo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lumo.exitCode(), 0) << lumo.readAllStandardError().toStdString();
    const std::string answer = ReadFile(Path("Data/Out/answer.ars"));
    EXPECT_NE(answer.find("<response "), std::string::npos);
    EXPECT_NE(answer.find("type=\"ping\""), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(request)));
    EXPECT_TRUE(QFileInfo::exists(base + "lumo.ini"));
    EXPECT_EQ(QDir(base + "Tmp").entryList({"LumoRun-*"}, QDir::Files).join(" ").toStdString(), "")
        << "its run file goes with its end";
}

TEST_F(ProgramFixture, InTheBackgroundItAnswersDroppedFilesAndEndsOnSigterm)
{
    RunInBackgroundUntil(SIGTERM);
}

TEST_F(ProgramFixture, CtrlCEndsItTheSameWay)
{
    RunInBackgroundUntil(SIGINT);
}

void ProgramFixture::RunInBackgroundUntil(int signal)
{
    lumo.start();
    ASSERT_TRUE(lumo.waitForStarted(10000));
    // Its folders exist once it has read its configuration.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(base + "Data/In").isDir(); }, 20000))
        << lumo.readAllStandardError().toStdString();
    QFile::remove(base + "lumo.ini");

    RequestText r;
    r.responseFileName = "first.ars";
    WriteFile(Path("Data/In/first.arq.part"), MakeRequest(r));
    QFile::rename(base + "Data/In/first.arq.part", base + "Data/In/first.arq");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(base + "Data/Out/first.ars"); }, 20000))
        << lumo.readAllStandardError().toStdString();
    EXPECT_NE(ReadFile(Path("Data/Out/first.ars")).find("<response "), std::string::npos);
    EXPECT_EQ(QDir(base + "Data/In").entryList(QDir::Files).size(), 0);

    // Its mark holds its pid while it runs, and goes with a clean end.
    EXPECT_EQ(ReadFile(Path("Tmp/LumoInstance.lck")), std::to_string(lumo.processId()) + "\n");
    ::kill(static_cast<pid_t>(lumo.processId()), signal);
    ASSERT_TRUE(lumo.waitForFinished(20000));
    EXPECT_EQ(lumo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lumo.exitCode(), 0);
    EXPECT_NE(ReadFile(Path("lumo.ini")).find("CfgFileName="), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(base + "Tmp/LumoInstance.lck"));
    EXPECT_EQ(QDir(base + "Tmp").entryList({"LumoRun-*"}, QDir::Files).join(" ").toStdString(), "");
}

TEST_F(ProgramFixture, KilledInTheMiddleOfABatchItLosesNoRequest)
{
    lumo.start();
    ASSERT_TRUE(lumo.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(base + "Data/In").isDir(); }, 20000));
    // A large batch, dropped at once.
    constexpr int Count = 300;
    for (int n = 0; n < Count; ++n) {
        RequestText r;
        r.responseFileName = std::to_string(n) + ".ars";
        WriteFile(Path("Data/In/" + QString::number(n) + ".part"), MakeRequest(r));
    }
    for (int n = 0; n < Count; ++n)
        QFile::rename(base + "Data/In/" + QString::number(n) + ".part", base + "Data/In/" + QString::number(n) + ".arq");
    auto answered = [&] { return QDir(base + "Data/Out").entryList({"*.ars"}, QDir::Files).size(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered() > 0; }, 20000));
    ::kill(static_cast<pid_t>(lumo.processId()), SIGKILL);
    ASSERT_TRUE(lumo.waitForFinished(20000));

    // The next run answers what the first took and had not answered, and
    // what was still waiting in the input folder.
    lumo.start();
    ASSERT_TRUE(lumo.waitForStarted(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered() == Count; }, 60000))
        << answered() << " of " << Count << " answered";
    ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);
    ASSERT_TRUE(lumo.waitForFinished(20000));
    EXPECT_EQ(QDir(base + "Data/In").entryList(QDir::Files).size(), 0);
    EXPECT_EQ(QDir(base + "Tmp").entryList({"*.taken", "*.running"}, QDir::Files).size(), 0);
    // The killed run's run file went with its leftovers, the next one's with its end.
    EXPECT_EQ(QDir(base + "Tmp").entryList({"LumoRun-*"}, QDir::Files).join(" ").toStdString(), "");
}

TEST_F(ProgramFixture, BrokenConfigurationEndsTheProgram)
{
    // A configuration whose port is no number cannot run.
    QDir().mkpath(base);
    WriteFile(Path("lumo.cfg"),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
              "<complex>3.0.0.0</complex></version><port>x4</port>" + programtest::CfgFolders(base.toStdString()) + "</machine></cfg></lumo>\r\n");
    lumo.start();
    ASSERT_TRUE(lumo.waitForFinished(30000));
    EXPECT_NE(lumo.exitCode(), 0);
    EXPECT_NE(lumo.readAllStandardError().toStdString().find("Chyba při načítání konfigurace Lumo."),
              std::string::npos);
}

// An empty input folder element takes the default folder: Lumo runs,
// answers what arrives there, and says at every start which folder it took;
// the file stays as the shop wrote it.
TEST_F(ProgramFixture, AnEmptyFolderElementTakesTheDefaultFolder)
{
    QDir().mkpath(base);
    WriteFile(Path("lumo.cfg"),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
              "<complex>3.0.0.0</complex></version><dirIn></dirIn>" + programtest::CfgFolders(base.toStdString()) +
                  "</machine></cfg></lumo>\r\n");
    const std::string said = "Složka dirIn je v konfiguraci prázdná; použije se výchozí složka " + Path("Data/In/") + ".";
    const std::string written = ReadFile(Path("lumo.cfg"));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        lumo.start();
        ASSERT_TRUE(lumo.waitForStarted(10000));
        RequestText r;
        r.responseFileName = "po " + std::to_string(run) + ".ars";
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(base + "Data/In").isDir(); }, 20000))
            << lumo.readAllStandardError().toStdString();
        WriteFile(Path("Data/In/čítaj.part"), MakeRequest(r));
        QFile::rename(base + "Data/In/čítaj.part", base + "Data/In/čítaj.arq");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QFileInfo::exists(base + "Data/Out/po " + QString::number(run) + ".ars"); }, 20000))
            << lumo.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);
        ASSERT_TRUE(lumo.waitForFinished(20000));
        EXPECT_EQ(lumo.exitCode(), 0);
        const std::string err = lumo.readAllStandardError().toStdString();
        EXPECT_NE(err.find(said), std::string::npos) << err;
        EXPECT_EQ(ReadFile(Path("lumo.cfg")), written);
        EXPECT_FALSE(QFileInfo::exists(base + "lumo.cfg.bak"));
    }
}

TEST_F(ProgramFixture, TakenPortWithoutATrayEndsTheProgramWithTheReason)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    QDir().mkpath(base);
    WriteFile(Path("lumo.cfg"),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
              "<complex>3.0.0.0</complex></version><communicationMode>TCPIP</communicationMode><port>" +
                  std::to_string(taken.serverPort()) + "</port>" + programtest::CfgFolders(base.toStdString()) + "</machine></cfg></lumo>\r\n");
    lumo.start();
    ASSERT_TRUE(lumo.waitForFinished(30000));
    EXPECT_EQ(lumo.exitCode(), 1);
    EXPECT_FALSE(lumo.readAllStandardError().isEmpty());
}

// --- the command line, the base folder, the lock and Windows folders ---

// CI runs as root, whom no folder refuses. A case that needs an ordinary
// user runs the program as "nobody" there; run by an ordinary user, the test
// takes away its own write and read rights instead.
bool RunningAsRoot() { return ::geteuid() == 0; }

// The program as "nobody" can start it: the build folder may lie where only
// root gets in, and then a copy in the test's own folder serves.
QString ProgramForNobody(const QString& folder)
{
    QProcess probe;
    probe.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", "test", "-x", LUMO_PROGRAM});
    if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        return LUMO_PROGRAM;
    const QString copy = folder + "/bin/lumo";
    QDir().mkpath(folder + "/bin");
    QFile::copy(LUMO_PROGRAM, copy);
    ::chmod((folder + "/bin").toLocal8Bit().constData(), 0755);
    ::chmod(copy.toLocal8Bit().constData(), 0755);
    return copy;
}

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

struct CommandLineFixture : ProgramFixture {
    // Folders that an ordinary user reaches too.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        ::chmod(dir.path().toLocal8Bit().constData(), 0755);
        work = dir.path() + "/work";
        QDir().mkpath(work);
        ::chmod(work.toLocal8Bit().constData(), 0777);
        QDir().mkpath(dir.path() + "/user");
        ::chmod((dir.path() + "/user").toLocal8Bit().constData(), 0777);
    }

    ProgramRun Run(const QStringList& arguments, bool ordinaryUser = false)
    {
        QProcess process;
        process.setProcessEnvironment(lumo.processEnvironment());
        process.setWorkingDirectory(work);
        if (ordinaryUser && RunningAsRoot())
            process.start("setpriv", QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
                                                 ProgramForNobody(dir.path())} + arguments);
        else
            process.start(LUMO_PROGRAM, arguments);
        ProgramRun run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished(5000);
            ADD_FAILURE() << "lumo did not end";
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput().toStdString();
        run.err = process.readAllStandardError().toStdString();
        return run;
    }

    std::string WorkFile(const QString& name) const { return (work + "/" + name).toStdString(); }

    QString work;  // the current folder of the program
};

struct CommandLineCase {
    const char* name;
    QStringList arguments;
    std::function<void(CommandLineFixture&)> prepare;
    bool ordinaryUser;
    int exitCode;
    const char* stdoutHas;   // empty: nothing asked of it
    const char* stderrHas;
    bool answered;           // Data/Out/answer.ars was written
};

class CommandLine : public CommandLineFixture, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLine, SaysWhatHappenedAndEndsWithItsCode)
{
    const CommandLineCase& c = GetParam();
    if (c.prepare)
        c.prepare(*this);
    const ProgramRun run = Run(c.arguments, c.ordinaryUser);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.out.find(c.stdoutHas), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << run.err;
    EXPECT_EQ(QFileInfo::exists(base + "Data/Out/answer.ars"), c.answered) << run.err;
}

void WritePing(CommandLineFixture& f) { WriteFile(f.WorkFile("ping.arq"), MakeRequest({})); }

INSTANTIATE_TEST_SUITE_P(
    Lumo, CommandLine,
    ::testing::Values(
        CommandLineCase{"Help", {"--help"}, {}, false, 0, "Použití: lumo [SOUBOR-POŽADAVKU...]", "", false},
        CommandLineCase{"ShortHelp", {"-h"}, {}, false, 0, "Návratový kód:", "", false},
        CommandLineCase{"Version", {"--version"}, {}, false, 0, "lumo 3.0.0.0\n", "", false},
        CommandLineCase{"UnknownOption", {"--verbose"}, {}, false, 2, "", "neznámá volba --verbose", false},
        CommandLineCase{"BaseFolder", {"--base-folder"}, {}, false, 0, "/Lumo/\n", "", false},
        CommandLineCase{"MissingFile", {"nothing.arq"}, {}, false, 1, "", "nothing.arq: soubor neexistuje", false},
        CommandLineCase{"Folder",
                        {"in"},
                        [](CommandLineFixture& f) { QDir().mkpath(f.work + "/in"); },
                        false, 1, "", "in: je to složka", false},
        CommandLineCase{"EmptyFile",
                        {"empty.arq"},
                        [](CommandLineFixture& f) { WriteFile(f.WorkFile("empty.arq"), ""); },
                        false, 1, "", "empty.arq: soubor je prázdný", false},
        CommandLineCase{"UnreadableFile",
                        {"secret.arq"},
                        [](CommandLineFixture& f) {
                            WriteFile(f.WorkFile("secret.arq"), MakeRequest({}));
                            ::chmod(f.WorkFile("secret.arq").c_str(), RunningAsRoot() ? 0600 : 0);
                        },
                        true, 1, "", "secret.arq: soubor nelze přečíst: Permission denied", false},
        CommandLineCase{"NotAPosaDocument",
                        {"note.arq"},
                        [](CommandLineFixture& f) { WriteFile(f.WorkFile("note.arq"), "buy bread\n"); },
                        false, 1, "", "note.arq: není to dokument požadavku POSA", false},
        CommandLineCase{"AnsweredRequest", {"ping.arq"}, WritePing, false, 0, "", "", true},
        CommandLineCase{"FileAfterDoubleDash", {"--", "-ping.arq"},
                        [](CommandLineFixture& f) { WriteFile(f.WorkFile("-ping.arq"), MakeRequest({})); },
                        false, 0, "", "", true},
        CommandLineCase{"EveryFileIsAnsweredOrNamed",
                        {"nothing.arq", "ping.arq"},
                        WritePing, false, 1, "", "nothing.arq: soubor neexistuje", true}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

// The command line speaks Czech like Lumo's output and tray; only the
// options keep their names.
TEST_F(CommandLineFixture, HelpIsInCzech)
{
    const ProgramRun run = Run({"--help"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* text : {"Použití: lumo [SOUBOR-POŽADAVKU...]\n", "  --base-folder  vypíše základní složku",
                             "nic\n                 nevytváří", "Návratový kód: 0", "2 chybné použití.\n",
                             "\"Lumo běží, základní složka <složka>; Ctrl+C ukončí.\""})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    for (const char* english : {"Usage", "Without", "Exit status", "the base", "answers", "this text"})
        EXPECT_EQ(run.out.find(english), std::string::npos) << english << "\n" << run.out;
}

// --base-folder is a question: it names the folder a start would take and
// makes none of it, also when that folder is the user's own after the
// machine's could not be used.
TEST_F(CommandLineFixture, BaseFolderNamesTheFolderAndMakesNothing)
{
    const QString user = dir.path() + "/user/Lumo/";
    struct Case {
        const char* name;
        bool ordinaryUser;
        std::function<void()> prepare;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"machine's folder", false, [] {}, base},
        {"user's folder past a machine's folder that cannot be made", true,
         [this] {
             QDir().mkpath(dir.path() + "/locked");
             ::chmod((dir.path() + "/locked").toLocal8Bit().constData(), 0555);
         },
         user},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ordinaryUser && !RunningAsRoot())
            continue;  // only root can take another user's identity here
        c.prepare();
        QProcessEnvironment env = lumo.processEnvironment();
        if (c.ordinaryUser)
            env.insert("PROGRAMDATA", dir.path() + "/locked");
        lumo.setProcessEnvironment(env);
        const ProgramRun run = Run({"--base-folder"}, c.ordinaryUser);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.expected.toStdString() + "\n") << run.err;
        EXPECT_FALSE(QFileInfo::exists(c.expected)) << "made by a question: " << c.expected.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/locked/Lumo"));
    }
}

// A root run left the machine's Lumo folder behind: an ordinary user's
// Lumo passes it over for the user's own folder and answers there.
TEST_F(CommandLineFixture, AFolderOfAnotherUserIsPassedOverForTheUsersOwn)
{
    for (const char* sub : {"Data/In", "Data/Out", "Tmp"})
        QDir().mkpath(base + sub);
    if (!RunningAsRoot())
        ::chmod(base.toLocal8Bit().constData(), 0555);
    WritePing(*this);
    ::chmod(WorkFile("ping.arq").c_str(), 0666);

    const ProgramRun run = Run({"ping.arq"}, true);
    ::chmod(base.toLocal8Bit().constData(), 0755);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadFile((dir.path() + "/user/Lumo/Data/Out/answer.ars").toStdString()).find("<response "),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(QFileInfo::exists(base + "lumo.ini"));
    EXPECT_FALSE(QFileInfo::exists(base + "Data/Out/answer.ars"));
}

// A lock file that cannot be opened (here: a folder took its name) is no
// other Lumo at work: Lumo stays stopped and says why.
TEST_F(CommandLineFixture, ALockThatCannotBeTakenStopsLumoWithTheReason)
{
    QDir().mkpath(base + "Tmp/UniqLck.acc");
    const ProgramRun run = Run({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("UniqLck.acc: Is a directory"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("lumo: zámek:"), std::string::npos) << run.err;
}

// Copied over from Windows: folders like C:\ProgramData\... count as unset,
// said at every start, and lumo.cfg keeps them (the shop may carry it back).
// The ini's Windows CfgFileName is said as written, backslashes and all, at
// every start, and the ini keeps it as the folders of lumo.cfg are kept.
TEST_F(CommandLineFixture, WindowsFoldersOfACopiedConfigurationAreLeftUnused)
{
    QDir().mkpath(base);
    WriteFile(Path("lumo.cfg"),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
              "<complex>3.0.0.0</complex></version>"
              "<dirIn>C:\\ProgramData\\Lumo\\Data\\In\\</dirIn><dirOut>C:\\ProgramData\\Lumo\\Data\\Out\\</dirOut>"
              "<dirTmp>D:Tmp</dirTmp><dirArchive>\\\\server\\archive</dirArchive>"
              "" + programtest::CfgFolders(base.toStdString()) + "</machine></cfg></lumo>\r\n");
    WriteFile(Path("lumo.ini"), "[Lumo]\nCfgFileName=C:\\ProgramData\\Lumo\\lumo.cfg\n");
    const std::string written = ReadFile(Path("lumo.cfg"));
    WritePing(*this);

    const ProgramRun run = Run({"ping.arq"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadFile(Path("Data/Out/answer.ars")).find("<response "), std::string::npos) << run.err;
    for (const char* setting : {"dirIn", "dirOut", "dirTmp", "dirArchive", "CfgFileName"}) {
        const std::string named = std::string(setting) + " \"";
        const std::size_t at = run.err.find(named);
        EXPECT_NE(at, std::string::npos) << setting << ": " << run.err;
        EXPECT_EQ(run.err.find(named, at + 1), std::string::npos) << setting << " reported twice: " << run.err;
    }
    EXPECT_NE(run.err.find(Path("lumo.ini") + ": CfgFileName \"C:\\ProgramData\\Lumo\\lumo.cfg\" je název souboru "
                           "z Windows; použije se " + Path("lumo.cfg") + "\n"),
              std::string::npos)
        << run.err;
    // No file or folder anywhere carries a Windows name.
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        EXPECT_FALSE(name.contains('\\') || name.contains(':')) << name.toStdString();
    }
    EXPECT_EQ(ReadFile(Path("lumo.ini")), "[Lumo]\nCfgFileName=C:\\ProgramData\\Lumo\\lumo.cfg\n");
    EXPECT_EQ(ReadFile(Path("lumo.cfg")), written);
    EXPECT_FALSE(QFileInfo::exists(base + "lumo.cfg.bak"));
    WritePing(*this);
    const ProgramRun again = Run({"ping.arq"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    for (const char* setting : {"dirIn", "dirOut", "dirTmp", "dirArchive", "CfgFileName"})
        EXPECT_NE(again.err.find(std::string(setting) + " \""), std::string::npos) << setting << ": " << again.err;
    EXPECT_EQ(ReadFile(Path("lumo.cfg")), written);
    EXPECT_EQ(ReadFile(Path("lumo.ini")), "[Lumo]\nCfgFileName=C:\\ProgramData\\Lumo\\lumo.cfg\n");
}

// A lumo.cfg kept by hand holds what Lumo does not know (a comment and a
// processing instruction before the root, a setting of a later version, a
// note on a device) beside folders it cannot use (a Windows one, an empty
// one). A start in the background and a one-shot each take the default
// folders, say so, and leave the file byte for byte.
TEST_F(CommandLineFixture, AStartLeavesALumoCfgWithUnusableFoldersByteForByte)
{
    QDir().mkpath(base);
    const std::string b = base.toStdString();
    // windows-1250: "Pokladňa č. 1, technik Šťastný", "upravené ručne", "ľ", "Tlačiareň", "pri okne č. 2"
    const std::string cfg =
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
        "<!-- Poklad\xF2" "a \xE8. 1, technik \x8A\x9D" "astn\xFD -->\r\n"
        "<?lumo-poznamka upraven\xE9 ru\xE8ne?>\r\n"
        "<lumo>\r\n  <cfg>\r\n    <machine><version static=\"1\"><complex>3.0.0.0</complex></version>"
        "<dirIn>C:\\ProgramData\\Lumo\\Data\\In\\</dirIn><dirOut/><dirTmp>" + b + "Tmp/</dirTmp>"
        "<dirArchive>" + b + "Data/Archive/</dirArchive><futureSetting mode=\"2\">\xBE</futureSetting></machine>\r\n"
        "    <hwInstances><instance active=\"0\" id=\"Tla\xE8iare\xF2\" hwId=\"FT4000\" note=\"pri okne \xE8. 2\">"
        "<ctrId>{6F9619FF-8B86-D011-B42D-00C04FC964FF}</ctrId></instance></hwInstances>\r\n"
        "  </cfg>\r\n</lumo>\r\n";
    WriteFile(Path("lumo.cfg"), cfg);
    const std::vector<std::string> said = {
        "Složka dirIn \"C:\\ProgramData\\Lumo\\Data\\In\\\" v konfiguraci je složka z Windows; použije se výchozí "
        "složka " + Path("Data/In/") + ".",
        "Složka dirOut je v konfiguraci prázdná; použije se výchozí složka " + Path("Data/Out/") + "."};
    const auto unchanged = [&](const std::string& err) {
        for (const std::string& text : said)
            EXPECT_NE(err.find(text), std::string::npos) << text << "\n" << err;
        EXPECT_EQ(ReadFile(Path("lumo.cfg")), cfg);
        EXPECT_EQ(QDir(base).entryList({"lumo.cfg*"}, QDir::Files | QDir::Hidden), QStringList{"lumo.cfg"});
    };
    {
        SCOPED_TRACE("one-shot");
        WritePing(*this);
        const ProgramRun run = Run({"ping.arq"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(ReadFile(Path("Data/Out/answer.ars")).find("<response "), std::string::npos) << run.err;
        unchanged(run.err);
    }
    {
        SCOPED_TRACE("in the background");
        std::string err;
        AnswerOneFileInTheBackground(lumo.processEnvironment(), "čítaj.arq", "v pozadi.ars", err);
        unchanged(err);
    }
}

// A Linux folder whose name holds a backslash (not at its start) is a
// Linux folder: the answer goes there, nothing is said, nothing written.
TEST_F(CommandLineFixture, ALinuxFolderWithABackslashIsUsed)
{
    QDir().mkpath(base);
    const std::string b = base.toStdString();
    // windows-1250 "pokladňa"
    const std::string cfg =
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
        "<complex>3.0.0.0</complex></version><dirOut>" + b + "Odpovede\\poklad\xF2" "a 1/</dirOut>" +
        programtest::CfgFolders(b) + "</machine></cfg></lumo>\r\n";
    WriteFile(Path("lumo.cfg"), cfg);
    WritePing(*this);
    const ProgramRun run = Run({"ping.arq"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(ReadFile(Path("Odpovede\\pokladňa 1/answer.ars")).find("<response "), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(base + "Data/Out/answer.ars"));
    EXPECT_EQ(ReadFile(Path("lumo.cfg")), cfg);
}

// A lumo.cfg written by hand without the version is upgraded and rewritten
// at its first start; the original is kept beside it under a name of its
// own (the backup stays as it was), and that is said.
TEST_F(CommandLineFixture, AHandWrittenLumoCfgIsKeptWhenItIsRewritten)
{
    QDir().mkpath(base);
    const std::string cfg = "<lumo>\n<!-- ručne -->\n<cfg><machine><futureSetting/>" +
                            programtest::CfgFolders(base.toStdString()) + "</machine></cfg></lumo>\n";
    WriteFile(Path("lumo.cfg"), cfg);
    WritePing(*this);
    const ProgramRun run = Run({"ping.arq"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const QStringList originals = QDir(base).entryList({"lumo.cfg.original-*.bak"}, QDir::Files);
    ASSERT_EQ(originals.size(), 1) << run.err;
    const std::string kept = Path(originals[0]);
    EXPECT_EQ(ReadFile(kept), cfg);
    EXPECT_NE(run.err.find("před přepsáním byl uschován jako " + kept + "."), std::string::npos) << run.err;
    EXPECT_NE(ReadFile(Path("lumo.cfg")).find("<complex>3.0.0.0</complex>"), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(base + "lumo.cfg.bak"));
}

// A Lumo on a fresh base folder (the README's trial run) or with start at
// login switched on in its configuration leaves every autostart entry as it
// is: the user's (another Lumo's) and the machine's.
TEST_F(CommandLineFixture, RunningLumoLeavesTheAutostartEntriesAlone)
{
    const QString user = dir.path() + "/config/autostart/";
    const QString machine = dir.path() + "/xdg/autostart/";
    QDir().mkpath(user);
    QDir().mkpath(machine);
    const std::string userEntry = "[Desktop Entry]\nType=Application\nExec=env \"PROGRAMDATA=/var/lib\" lumo\n"
                                  "X-Lumo-BaseFolder=/var/lib/Lumo/\n";
    const std::string machineEntry = "[Desktop Entry]\nType=Application\nExec=/usr/bin/lumo\n";
    WriteFile((user + "lumo.desktop").toStdString(), userEntry);
    WriteFile((machine + "lumo.desktop").toStdString(), machineEntry);
    QProcessEnvironment env = lumo.processEnvironment();
    env.insert("XDG_CONFIG_DIRS", dir.path() + "/xdg");
    lumo.setProcessEnvironment(env);

    WritePing(*this);
    ProgramRun run = Run({"ping.arq"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(QFileInfo::exists(base + "lumo.cfg"));

    WriteFile(Path("lumo.cfg"),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
              "<complex>3.0.0.0</complex></version><launchOnStartUp>1</launchOnStartUp>" + programtest::CfgFolders(base.toStdString()) + "</machine></cfg></lumo>\r\n");
    WritePing(*this);
    run = Run({"ping.arq"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_EQ(QDir(user).entryList(QDir::Files), QStringList{"lumo.desktop"});
    EXPECT_EQ(QDir(machine).entryList(QDir::Files), QStringList{"lumo.desktop"});
    EXPECT_EQ(ReadFile((user + "lumo.desktop").toStdString()), userEntry);
    EXPECT_EQ(ReadFile((machine + "lumo.desktop").toStdString()), machineEntry);
}

// The base folder moved to a new PROGRAMDATA: its ini still names the old
// place. Lumo takes the configuration beside it and says so, in Czech, at
// every start; the ini stays as the shop wrote it (it may be the one the
// shop's tills share).
TEST_F(CommandLineFixture, AMovedBaseFolderUsesTheConfigurationItCarries)
{
    const std::string cfg =
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
        "<complex>3.0.0.0</complex></version><id>{0B5C8D2E-1111-4A2B-9C3D-4E5F6A7B8C9D}</id>" + programtest::CfgFolders(base.toStdString()) + "</machine></cfg></lumo>\r\n";
    QDir().mkpath(base);
    WriteFile(Path("lumo.cfg"), cfg);
    const std::string old = dir.path().toStdString() + "/stará pokladňa/Lumo/lumo.cfg";
    WriteFile(Path("lumo.ini"), "[Lumo]\nCfgFileName=" + old + "\n");
    WritePing(*this);

    ProgramRun run = Run({"ping.arq"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadFile(Path("Data/Out/answer.ars")).find("<response "), std::string::npos) << run.err;
    const std::string said = "lumo: Soubor konfigurace " + old + " (CfgFileName v " + Path("lumo.ini") +
                             ") neexistuje; složka Lumo byla zřejmě přesunuta nebo zkopírována. Lumo použije "
                             "konfiguraci " + Path("lumo.cfg") + ". Uveďte v CfgFileName lumo.cfg (konfiguraci "
                             "v základní složce), nebo řádek smažte.\n";
    EXPECT_EQ(run.err, said);
    EXPECT_EQ(ReadFile(Path("lumo.ini")), "[Lumo]\nCfgFileName=" + old + "\n");
    EXPECT_NE(ReadFile(Path("lumo.cfg")).find("{0B5C8D2E-1111-4A2B-9C3D-4E5F6A7B8C9D}"), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(old)));

    // Said again at the next start, which uses the same configuration.
    QFile::remove(base + "Data/Out/answer.ars");
    WritePing(*this);
    run = Run({"ping.arq"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, said);
    EXPECT_TRUE(QFileInfo::exists(base + "Data/Out/answer.ars"));
    EXPECT_EQ(ReadFile(Path("lumo.ini")), "[Lumo]\nCfgFileName=" + old + "\n");
}

// DISPLAY names a display that no X server answers (the desktop session
// ended, a wrong number): Lumo says so once and runs as without a desktop,
// answering its input folder until it is ended.
TEST_F(ProgramFixture, ADisplayNobodyAnswersLeavesLumoRunningWithoutWindows)
{
    QString display = ":97";
    for (int n = 97; n > 20; --n) {
        display = QStringLiteral(":%1").arg(n);
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            break;
    }
    QProcessEnvironment env = lumo.processEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    env.remove("XDG_RUNTIME_DIR");
    env.insert("DISPLAY", display);
    std::string err;
    ASSERT_NO_FATAL_FAILURE(AnswerOneFileInTheBackground(env, "first.arq", "first.ars", err));
    const std::string said = "lumo: displej \"" + display.toStdString() + "\" nelze otevřít";
    const std::size_t at = err.find(said);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(said, at + 1), std::string::npos) << "said twice: " << err;
    EXPECT_EQ(err.find("QStandardPaths"), std::string::npos) << err;
}

// DISPLAY set but empty names no display: Lumo runs in the background as
// without a desktop, instead of ending inside Qt.
TEST_F(ProgramFixture, AnEmptyDisplayLeavesLumoRunningWithoutWindows)
{
    QProcessEnvironment env = lumo.processEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    env.insert("DISPLAY", "");
    std::string err;
    ASSERT_NO_FATAL_FAILURE(AnswerOneFileInTheBackground(env, "prvý.arq", "bez displeja.ars", err));
    EXPECT_EQ(err.find("qt.qpa"), std::string::npos) << err;
    EXPECT_EQ(err.find("platform plugin"), std::string::npos) << err;
}

// A request in a folder the user may read but not write (a share, another
// user's folder): it cannot be removed, and is answered all the same; one
// line says why, with the system's own reason.
TEST_F(CommandLineFixture, ARequestInAFolderThatCannotBeWrittenIsAnsweredAndTheReasonSaidOnce)
{
    const QString folder = work + "/jen čtení";
    QDir().mkpath(folder);
    WriteFile((folder + "/ping.arq").toStdString(), MakeRequest({}));
    ::chmod((folder + "/ping.arq").toLocal8Bit().constData(), 0644);
    ::chmod(folder.toLocal8Bit().constData(), 0555);
    const ProgramRun run = Run({"jen čtení/ping.arq"}, true);
    ::chmod(folder.toLocal8Bit().constData(), 0755);

    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string line = "lumo: jen čtení/ping.arq: soubor požadavku nelze odstranit: Permission denied; "
                             "přesto dostane odpověď a zůstává, kde je\n";
    EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("ping.arq", run.err.find(line) + line.size()), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Success"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("není to požadavek POSA"), std::string::npos) << run.err;
    // Run as "nobody" under root, Lumo works in the user's own folder.
    const QString answer = (RunningAsRoot() ? dir.path() + "/user/Lumo/" : base) + "Data/Out/answer.ars";
    EXPECT_NE(ReadFile(answer.toStdString()).find("<response "), std::string::npos) << run.err;
    EXPECT_TRUE(QFileInfo::exists(folder + "/ping.arq"));
}

// lumo.cfg that this user may not read (another user's file without read
// right; as root the program runs as "nobody", for whom the file is
// another's) is the shop's all the same: every start says so and runs on the
// empty configuration, a one-shot request is answered, a run in the
// background goes on answering, and nothing is set aside, made or written.
TEST_F(CommandLineFixture, AConfigurationThisUserMayNotReadIsSaidAndEveryRequestIsAnswered)
{
    QDir().mkpath(base);
    ::chmod(base.toLocal8Bit().constData(), 0777);
    const std::string cfg = ModeCfg("FILE", 4044);
    WriteFile(Path("lumo.cfg"), cfg);
    ASSERT_EQ(::chmod(Path("lumo.cfg").c_str(), 0), 0);
    const std::string said = base.toStdString() + "lumo.cfg: uživatel, pod kterým Lumo běží, nemá právo ho číst";
    const auto saysIt = [&](const std::string& err) {
        const std::string line = programtest::LineWith(err, said);
        EXPECT_NE(line.find("Lumo pracuje s prázdnou konfigurací bez volajících a bez zařízení"), std::string::npos)
            << err;
    };

    WritePing(*this);
    const ProgramRun once = Run({"ping.arq"}, true);
    EXPECT_EQ(once.exitCode, 0) << once.err;
    saysIt(once.err);
    EXPECT_NE(ReadFile(Path("Data/Out/answer.ars")).find("<response "), std::string::npos) << once.err;

    if (RunningAsRoot())
        lumo.setArguments({"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", ProgramForNobody(dir.path())});
    lumo.setProgram(RunningAsRoot() ? QStringLiteral("setpriv") : QStringLiteral(LUMO_PROGRAM));
    lumo.setWorkingDirectory(work);
    lumo.start();
    ASSERT_TRUE(lumo.waitForStarted(10000));
    for (const auto& [name, answerName] : {std::pair{"první", "prvni.ars"}, std::pair{"druhý", "druhy.ars"}}) {
        RequestText r;
        r.responseFileName = answerName;
        const QString dropped = base + "Data/In/" + QString::fromUtf8(name) + ".arq";
        WriteFile((dropped + ".part").toStdString(), MakeRequest(r));
        QFile::rename(dropped + ".part", dropped);
        const QString answer = base + "Data/Out/" + QString::fromStdString(r.responseFileName);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(answer); }, 20000))
            << lumo.readAllStandardError().toStdString();
        EXPECT_NE(ReadFile(answer.toStdString()).find("<response "), std::string::npos);
    }
    EXPECT_EQ(lumo.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);
    ASSERT_TRUE(lumo.waitForFinished(20000));
    EXPECT_EQ(lumo.exitCode(), 0);
    saysIt(lumo.readAllStandardError().toStdString());

    ::chmod(Path("lumo.cfg").c_str(), 0644);
    EXPECT_EQ(ReadFile(Path("lumo.cfg")), cfg);
    EXPECT_EQ(QDir(base).entryList({"lumo.cfg*"}, QDir::AllEntries | QDir::System | QDir::Hidden),
              QStringList{"lumo.cfg"});
}

// lumo.cfg and lumo.ini this user may read but not write: another user's
// (root's 0644 files while Lumo runs as "nobody"), or files made read-only
// with chmod a-w, which no user writes, not even root that could: the
// older version of lumo.cfg is not upgraded in the file, which says so at
// the start, the request is answered, and both files stay byte for byte,
// with no backup made beside them.
struct NotWritableCfgCase {
    const char* name;
    unsigned mode;      // of both files
    bool ordinaryUser;  // Lumo runs as "nobody" (the files are root's); else as the user that made them
};

class NotWritableCfg : public CommandLineFixture, public ::testing::WithParamInterface<NotWritableCfgCase> {};

TEST_P(NotWritableCfg, AConfigurationAndAnIniThisUserMayNotWriteStayAsTheyAre)
{
    const NotWritableCfgCase& c = GetParam();
    if (c.ordinaryUser && !RunningAsRoot())
        GTEST_SKIP() << "another user's file is made by root only: run as root, Lumo runs as \"nobody\"";
    QDir().mkpath(base);
    ::chmod(base.toLocal8Bit().constData(), 0777);
    std::string cfg = ModeCfg("FILE", 4044);
    cfg.replace(cfg.find("<complex>3.0.0.0"), 16, "<complex>2.5.0.0");
    const std::string ini = "; pokladňa č. 2 – nastavil správce\n[Lumo]\nCfgFileName=lumo.cfg\n[FormMain]\nleft=40\n";
    WriteFile(Path("lumo.cfg"), cfg);
    WriteFile(Path("lumo.ini"), ini);
    ASSERT_EQ(::chmod(Path("lumo.cfg").c_str(), c.mode), 0);
    ASSERT_EQ(::chmod(Path("lumo.ini").c_str(), c.mode), 0);

    WritePing(*this);
    const ProgramRun run = Run({"ping.arq"}, c.ordinaryUser);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string line =
        programtest::LineWith(run.err, base.toStdString() + "lumo.cfg: uživatel, pod kterým Lumo běží, nemá právo ho zapsat");
    EXPECT_NE(line.find("Lumo ho nepřepíše"), std::string::npos) << run.err;
    EXPECT_NE(ReadFile(Path("Data/Out/answer.ars")).find("<response "), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(Path("lumo.cfg")), cfg);
    EXPECT_EQ(ReadFile(Path("lumo.ini")), ini);
    EXPECT_EQ(QDir(base).entryList({"lumo.*"}, QDir::AllEntries | QDir::System | QDir::Hidden),
              (QStringList{"lumo.cfg", "lumo.ini"}));
}

INSTANTIATE_TEST_SUITE_P(Lumo, NotWritableCfg,
                         ::testing::Values(NotWritableCfgCase{"AnotherUsersFiles", 0644, true},
                                           NotWritableCfgCase{"FilesMadeReadOnly", 0444, false}),
                         [](const ::testing::TestParamInfo<NotWritableCfgCase>& info) {
                             return std::string(info.param.name);
                         });

// Two Lumos in TCP/IP mode on one port, on two base folders: the second
// one is told who likely holds the port, and ends.
TEST_F(ProgramFixture, ASecondLumoOnTheSamePortOfAnotherFolderIsToldWhoLikelyHoldsIt)
{
    const quint16 port = FreePort();
    ASSERT_NE(port, 0);
    QDir().mkpath(base);
    const std::string cfg = ModeCfg("TCPIP", port);
    WriteFile(Path("lumo.cfg"), cfg);
    lumo.start();
    ASSERT_TRUE(lumo.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(200);
        },
        20000))
        << lumo.readAllStandardError().toStdString();

    const QString other = dir.path() + "/druhá";
    QDir().mkpath(other + "/Lumo");
    WriteFile((other + "/Lumo/lumo.cfg").toStdString(), cfg);
    QProcess again;
    again.setProcessEnvironment(programtest::ProgramEnvironment(other));
    again.start(LUMO_PROGRAM, QStringList{});
    ASSERT_TRUE(again.waitForFinished(30000));
    const std::string err = again.readAllStandardError().toStdString();
    EXPECT_EQ(again.exitCode(), 1) << err;
    EXPECT_NE(err.find("na adrese 127.0.0.1, portu " + std::to_string(port) + ": "), std::string::npos) << err;
    EXPECT_NE(err.find("Port nejspíš používá jiný spuštěný Lumo"), std::string::npos) << err;
    EXPECT_EQ(again.readAllStandardOutput().toStdString().find("Lumo běží"), std::string::npos);
    // The first one goes on.
    EXPECT_EQ(lumo.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);
    ASSERT_TRUE(lumo.waitForFinished(20000));
    EXPECT_EQ(lumo.exitCode(), 0);
}

// One Lumo per base folder, in file and TCP/IP mode alike: a second one
// started on the same folder says once that the first one (its pid) runs
// there, ends with 1 before it touches a file of the folder, and never says
// that it runs. The first one goes on answering.
struct SecondLumoCase {
    const char* name;
    const char* mode;  // communicationMode
};

class SecondLumo : public ProgramFixture, public ::testing::WithParamInterface<SecondLumoCase> {};

TEST_P(SecondLumo, OnTheSameBaseFolderNamesTheFirstAndEnds)
{
    const quint16 port = FreePort();
    ASSERT_NE(port, 0);
    QDir().mkpath(base);
    WriteFile(Path("lumo.cfg"), ModeCfg(GetParam().mode, port));
    lumo.start();
    ASSERT_TRUE(lumo.waitForStarted(10000));
    // It says that it runs once it takes requests, naming its base folder.
    const std::string runs = "Lumo běží, základní složka " + dir.path().toStdString() + "/Lumo; Ctrl+C ukončí.\n";
    std::string out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += lumo.readAllStandardOutput().toStdString();
            return out.find('\n') != std::string::npos;
        },
        30000))
        << lumo.readAllStandardError().toStdString();
    EXPECT_EQ(out, runs);
    const std::string ini = ReadFile(Path("lumo.ini"));
    const std::string cfg = ReadFile(Path("lumo.cfg"));

    QProcess again;
    again.setProcessEnvironment(programtest::ProgramEnvironment(dir.path()));
    again.start(LUMO_PROGRAM, QStringList{});
    ASSERT_TRUE(again.waitForFinished(30000));
    const std::string err = again.readAllStandardError().toStdString();
    EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.exitCode(), 1) << err;
    EXPECT_EQ(err, "lumo: V základní složce " + dir.path().toStdString() + "/Lumo už běží jiný Lumo (pid " +
                       std::to_string(lumo.processId()) + "); tento druhý Lumo končí. Požadavky vyřizuje ten první.\n");
    EXPECT_EQ(again.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(ReadFile(Path("lumo.ini")), ini);
    EXPECT_EQ(ReadFile(Path("lumo.cfg")), cfg);

    // The first one still answers.
    RequestText r;
    r.responseFileName = "po druh&#xE9;m.ars";  // "po druhém.ars" in a windows-1250 document
    if (std::string(GetParam().mode) == "TCPIP") {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(client.waitForConnected(10000));
        client.write(MakeRequest(r).c_str());
        std::string answer;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                client.waitForReadyRead(100);
                answer += client.readAll().toStdString();
                return answer.find("</lumo>") != std::string::npos;
            },
            30000));
        EXPECT_NE(answer.find("<response "), std::string::npos) << answer;
    } else {
        WriteFile(Path("Data/In/po druhém.part"), MakeRequest(r));
        QFile::rename(base + "Data/In/po druhém.part", base + "Data/In/po druhém.arq");
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(base + "Data/Out/po druhém.ars"); }, 30000))
            << lumo.readAllStandardError().toStdString();
    }
    EXPECT_EQ(lumo.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);
    ASSERT_TRUE(lumo.waitForFinished(20000));
    EXPECT_EQ(lumo.exitCode(), 0);
    // No pid of an ended Lumo is left behind.
    EXPECT_FALSE(QFileInfo::exists(base + "Tmp/LumoInstance.lck"));

    // Once the first one has ended, the next one runs there, and a second
    // one started beside it names the new one.
    lumo.start();
    ASSERT_TRUE(lumo.waitForStarted(10000));
    out.clear();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += lumo.readAllStandardOutput().toStdString();
            return out.find('\n') != std::string::npos;
        },
        30000))
        << lumo.readAllStandardError().toStdString();
    EXPECT_EQ(out, runs);
    QProcess third;
    third.setProcessEnvironment(programtest::ProgramEnvironment(dir.path()));
    third.start(LUMO_PROGRAM, QStringList{});
    ASSERT_TRUE(third.waitForFinished(30000));
    EXPECT_EQ(third.exitCode(), 1);
    EXPECT_NE(third.readAllStandardError().toStdString().find("(pid " + std::to_string(lumo.processId()) + ")"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Lumo, SecondLumo,
                         ::testing::Values(SecondLumoCase{"FileMode", "file"}, SecondLumoCase{"TcpIpMode", "TCPIP"}),
                         [](const ::testing::TestParamInfo<SecondLumoCase>& info) {
                             return std::string(info.param.name);
                         });

// Two Lumos on two base folders whose configurations name the same input,
// output and temporary folders: the lock file in the shared temporary folder
// lets one of them at a time take requests, so each request is answered
// and archived once.
// A folder name for a windows-1250 configuration: its letters as character references.
std::string XmlFolder(const QString& folder)
{
    std::string text;
    for (const char32_t letter : folder.toUcs4())
        text += letter < 0x80 ? std::string(1, static_cast<char>(letter))
                              : "&#x" + QString::number(static_cast<uint>(letter), 16).toStdString() + ";";
    return text;
}

TEST_F(ProgramFixture, TwoLumosSharingTheirFoldersTakeEachRequestOnce)
{
    const QString shared = dir.path() + "/společné/";
    for (const char* sub : {"In", "Out", "Tmp"})
        QDir().mkpath(shared + sub);
    std::vector<std::unique_ptr<QProcess>> lumos;
    for (const char* name : {"první", "druhý"}) {
        const QString root = dir.path() + "/" + name;
        QDir().mkpath(root + "/Lumo");
        WriteFile((root + "/Lumo/lumo.cfg").toStdString(),
                  "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
                  "<complex>3.0.0.0</complex></version><dirIn>" + XmlFolder(shared + "In/") + "</dirIn><dirOut>" +
                      XmlFolder(shared + "Out/") + "</dirOut><dirTmp>" + XmlFolder(shared + "Tmp/") +
                      "</dirTmp><dirArchive>" + XmlFolder(root + "/archiv/") +
                      "</dirArchive><POSAReadInterval>50</POSAReadInterval></machine></cfg></lumo>\r\n");
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(programtest::ProgramEnvironment(root));
        process->start(LUMO_PROGRAM, QStringList{});
        ASSERT_TRUE(process->waitForStarted(10000));
        lumos.push_back(std::move(process));
    }
    for (auto& process : lumos)
        ASSERT_TRUE(QTest::qWaitFor([&] { return process->canReadLine(); }, 30000))
            << process->readAllStandardError().toStdString();

    constexpr int Count = 40;
    for (int n = 0; n < Count; ++n) {
        RequestText r;
        r.responseFileName = "&#x10D;&#x17E;" + std::to_string(n) + ".ars";  // "čž<n>.ars"
        WriteFile((shared + "In/" + QString::number(n) + ".part").toStdString(), MakeRequest(r));
        QFile::rename(shared + "In/" + QString::number(n) + ".part", shared + "In/" + QString::number(n) + ".arq");
    }
    auto answered = [&] { return QDir(shared + "Out").entryList({QString::fromUtf8("čž*.ars")}, QDir::Files).size(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered() == Count; }, 60000)) << answered() << " of " << Count;
    for (auto& process : lumos) {
        ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
        ASSERT_TRUE(process->waitForFinished(20000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    // Every request was archived with its answer by exactly one of them.
    int archivedAnswers = 0;
    for (const char* name : {"první", "druhý"}) {
        QDirIterator it(dir.path() + "/" + name + "/archiv", {"*.ars"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++archivedAnswers;
        }
    }
    EXPECT_EQ(archivedAnswers, Count);
    EXPECT_EQ(QDir(shared + "In").entryList(QDir::Files).size(), 0);
}

// A base folder copied elsewhere while the original stays: its ini still
// names the original's configuration. Lumo uses it (as CfgFileName says),
// and says on every start which file that is, since it lies outside.
TEST_F(CommandLineFixture, AConfigurationOutsideTheBaseFolderIsNamedOnStart)
{
    const QString original = dir.path() + "/pôvodná pokladňa/Lumo/";
    QDir().mkpath(original);
    const std::string cfg =
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
        "<complex>3.0.0.0</complex></version><id>{0B5C8D2E-2222-4A2B-9C3D-4E5F6A7B8C9D}</id>" +
        programtest::CfgFolders(base.toStdString()) + "</machine></cfg></lumo>\r\n";
    WriteFile((original + "lumo.cfg").toStdString(), cfg);
    QDir().mkpath(base);
    WriteFile(Path("lumo.cfg"), cfg);  // the copy's own, unused while the ini names the original
    WriteFile(Path("lumo.ini"), "[Lumo]\nCfgFileName=" + (original + "lumo.cfg").toStdString() + "\n");
    const std::string said = "lumo: Lumo používá soubor konfigurace " + (original + "lumo.cfg").toStdString() +
                             " (CfgFileName v " + Path("lumo.ini") + "), který leží mimo základní složku " +
                             dir.path().toStdString() + "/Lumo; změny v Konfiguraci se zapíšou do něj.\n";
    for (int run = 0; run < 2; ++run) {
        QFile::remove(base + "Data/Out/answer.ars");
        WritePing(*this);
        const ProgramRun result = Run({"ping.arq"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, said) << "run " << run;
        EXPECT_NE(ReadFile(Path("Data/Out/answer.ars")).find("<response "), std::string::npos);
    }
    // The ini keeps naming the original: Lumo does not choose for the shop.
    EXPECT_NE(ReadFile(Path("lumo.ini")).find("CfgFileName=" + (original + "lumo.cfg").toStdString()),
              std::string::npos);
}

// A base folder an earlier Lumo made, moved: its ini names the old place's
// lumo.cfg whole, and its lumo.cfg names the four folders whole there. The
// notice's first sentence gives the steps in their order: the folders
// written relatively first, lumo.cfg named only then. Named alone, lumo.cfg
// takes Lumo back to the old place, made afresh: that start says, before it
// makes anything there, that the folders lie in a folder that is not there.
// In their order, nothing is said and nothing is made at the old place.
TEST_F(CommandLineFixture, AMovedBaseFolderOfAnEarlierLumoGivesTheOrderInItsFirstSentence)
{
    const std::string root = dir.path().toStdString();
    const std::string old = root + "/stará pokladňa ř/Lumo/";
    QDir().mkpath(QString::fromStdString(root + "/stará pokladňa ř"));
    const std::string b = base.toStdString();
    const auto cfgNaming = [](const std::string& folders) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
               "<complex>3.0.0.0</complex></version><id>{0B5C8D2E-3333-4A2B-9C3D-4E5F6A7B8C9D}</id>" +
               folders + "</machine></cfg></lumo>\r\n";
    };
    QDir().mkpath(base);
    WriteFile(Path("lumo.cfg"), cfgNaming(programtest::CfgFolders(old)));
    WriteFile(Path("lumo.ini"), "[Lumo]\nCfgFileName=" + old + "lumo.cfg\n");
    const std::string relative = "dirIn Data/In/, dirOut Data/Out/, dirTmp Tmp/, dirArchive Data/Archive/";

    WritePing(*this);
    ProgramRun run = Run({"ping.arq"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadFile(Path("Data/Out/answer.ars")).find("<response "), std::string::npos) << run.err;
    EXPECT_EQ(run.err,
              "lumo: Soubor konfigurace " + old + "lumo.cfg (CfgFileName v " + b + "lumo.ini) neexistuje; složka "
              "Lumo byla zřejmě přesunuta nebo zkopírována. Lumo použije konfiguraci " + b + "lumo.cfg. Zapište v "
              "ní nejprve složky relativně (" + relative + ") a potom v CfgFileName uveďte lumo.cfg, nebo řádek "
              "smažte.\n"
              "lumo: Složky konfigurace " + b + "lumo.cfg, které leží ve staré základní složce " + root +
              "/stará pokladňa ř/Lumo, Lumo používá na stejném místě v základní složce " + root + "/Lumo: dirIn " +
              b + "Data/In/, dirOut " + b + "Data/Out/, dirTmp " + b + "Tmp/, dirArchive " + b + "Data/Archive/; "
              "ve staré složce nic nevytváří. Než v CfgFileName uvedete lumo.cfg nebo řádek smažete, zapište v "
              "konfiguraci tyto složky relativně (" + relative + "), jinak bude Lumo pracovat ve staré složce.\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(old)));

    // lumo.cfg named alone: the old place is made again and worked in, as
    // its whole names say; said first.
    WriteFile(Path("lumo.ini"), "[Lumo]\nCfgFileName=lumo.cfg\n");
    WritePing(*this);
    run = Run({"ping.arq"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "lumo: Konfigurace " + b + "lumo.cfg uvádí složky ve složce " + root + "/stará pokladňa ř/Lumo, "
                       "která neexistuje: dirIn " + old + "Data/In/, dirOut " + old + "Data/Out/, dirTmp " + old +
                       "Tmp/, dirArchive " + old + "Data/Archive/. Lumo ji vytvoří a bude v ní pracovat. Je-li to "
                       "stará základní složka, odkud byla složka Lumo přesunuta, zapište v konfiguraci tyto složky "
                       "relativně; je-li to sdílená složka, která není připojena, připojte ji. Pak Lumo spusťte "
                       "znovu.\n");
    EXPECT_NE(ReadFile(old + "Data/Out/answer.ars").find("<response "), std::string::npos) << run.err;

    // In their order: the folders relative, then lumo.cfg named.
    QDir(QString::fromStdString(old)).removeRecursively();
    QFile::remove(base + "Data/Out/answer.ars");
    WriteFile(Path("lumo.cfg"), cfgNaming("<dirIn>Data/In/</dirIn><dirOut>Data/Out/</dirOut><dirTmp>Tmp/</dirTmp>"
                                          "<dirArchive>Data/Archive/</dirArchive>"));
    WritePing(*this);
    run = Run({"ping.arq"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(ReadFile(Path("Data/Out/answer.ars")).find("<response "), std::string::npos) << run.err;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(old)));
}

// lumo.cfg (the base folder's own, named by no CfgFileName) names folders
// whole in a folder that is not there: a moved base folder's old place
// (here with the folder above it gone too), or a share not mounted, whose
// mount point stays behind, empty. The start says so, naming the highest
// folder that is not there, before it makes anything there; then it works
// there, as the names say. A folder that is not there yet in a place that
// is there, and an earlier build's whole names of this base folder, are
// made without a word.
struct FoldersNotThereCase {
    const char* name;
    // The machine's folders of lumo.cfg, and the folders to make, below the test's folder ({} stands for it).
    const char* folders;
    const char* made;
    const char* notThere;  // the folder said not to be there; empty: nothing is said
    const char* elements;  // the folders said to lie there
    const char* answers;   // the folder the answer goes to
};

const FoldersNotThereCase FoldersNotThereCases[] = {
    {"OldPlaceOfAMovedBaseFolder",
     "<dirIn>{}/pokladňa ž/Lumo/Data/In/</dirIn><dirOut>{}/pokladňa ž/Lumo/Data/Out/</dirOut>"
     "<dirTmp>{}/pokladňa ž/Lumo/Tmp/</dirTmp><dirArchive>{}/pokladňa ž/Lumo/Data/Archive/</dirArchive>",
     "", "{}/pokladňa ž",
     "dirIn {}/pokladňa ž/Lumo/Data/In/, dirOut {}/pokladňa ž/Lumo/Data/Out/, dirTmp {}/pokladňa ž/Lumo/Tmp/, "
     "dirArchive {}/pokladňa ž/Lumo/Data/Archive/",
     "{}/pokladňa ž/Lumo/Data/Out/"},
    {"ShareNotMounted",
     "<dirIn>{}/zdieľané ô/pokladňa č. 2/Vstup/</dirIn><dirOut>{}/zdieľané ô/pokladňa č. 2/Výstup/</dirOut>"
     "<dirTmp>Tmp/</dirTmp><dirArchive>Data/Archive/</dirArchive>",
     "{}/zdieľané ô", "{}/zdieľané ô/pokladňa č. 2",
     "dirIn {}/zdieľané ô/pokladňa č. 2/Vstup/, dirOut {}/zdieľané ô/pokladňa č. 2/Výstup/",
     "{}/zdieľané ô/pokladňa č. 2/Výstup/"},
    {"AnEarlierBuildsOwnBaseFolder",
     "<dirIn>{}/Lumo/Data/In/</dirIn><dirOut>{}/Lumo/Data/Out/</dirOut><dirTmp>{}/Lumo/Tmp/</dirTmp>"
     "<dirArchive>{}/Lumo/Data/Archive/</dirArchive>",
     "", "", "", "{}/Lumo/Data/Out/"},
    {"ANewFolderInAPlaceThatIsThere",
     "<dirOut>{}/výstup ľ/</dirOut><dirTmp>Tmp/</dirTmp>", "", "", "", "{}/výstup ľ/"},
};

class FoldersNotThere : public CommandLineFixture, public ::testing::WithParamInterface<FoldersNotThereCase> {
protected:
    std::string In(const char* text) const
    {
        std::string said = text;
        const std::string root = dir.path().toStdString();
        for (std::size_t at = said.find("{}"); at != std::string::npos; at = said.find("{}", at + root.size()))
            said.replace(at, 2, root);
        return said;
    }
};

TEST_P(FoldersNotThere, IsSaidBeforeAnythingIsMadeThere)
{
    const FoldersNotThereCase& c = GetParam();
    QDir().mkpath(base);
    if (*c.made)
        QDir().mkpath(QString::fromStdString(In(c.made)));
    const std::string cfgPath = Path("lumo.cfg");
    WriteFile(cfgPath, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
                       "<complex>3.0.0.0</complex></version><id>{0B5C8D2E-4444-4A2B-9C3D-4E5F6A7B8C9D}</id>" +
                           In(c.folders) + "</machine></cfg></lumo>\r\n");
    const std::string cfg = ReadFile(cfgPath);
    const std::string said = !*c.notThere ? std::string()
                                          : "lumo: Konfigurace " + cfgPath + " uvádí složky ve složce " +
                                                In(c.notThere) + ", která neexistuje: " + In(c.elements) +
                                                ". Lumo ji vytvoří a bude v ní pracovat. Je-li to stará základní "
                                                "složka, odkud byla složka Lumo přesunuta, zapište v konfiguraci "
                                                "tyto složky relativně; je-li to sdílená složka, která není "
                                                "připojena, připojte ji. Pak Lumo spusťte znovu.\n";
    WritePing(*this);
    const ProgramRun run = Run({"ping.arq"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, said);
    EXPECT_NE(ReadFile(In(c.answers) + "answer.ars").find("<response "), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(cfgPath), cfg);
}

INSTANTIATE_TEST_SUITE_P(Lumo, FoldersNotThere, ::testing::ValuesIn(FoldersNotThereCases),
                         [](const ::testing::TestParamInfo<FoldersNotThereCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

// Floods that once kept every other client out, against the built program
// on the loopback: a newcomer's ping is answered beside connections that
// send nothing, and beside connections that each add a byte to a document
// every half second (reconnecting when they are closed). Each run is
// bounded in connections and time and ends Lumo itself. The time the
// newcomer waited is printed beside the figure asked of a quiet machine;
// the wait allowed is a minute, for a busy one (the grace and the document
// time themselves are held to their figures on a simulated clock in the
// server's own tests).
struct FloodCase {
    const char* name;
    int idle;
    int trickling;
    int askedMs;  // the newcomer is answered within this on a quiet machine
};

class TcpFlood : public ProgramFixture, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(TcpFlood, ANewcomerIsStillAnswered)
{
    const FloodCase& c = GetParam();
    rlimit files {};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const rlim_t needed = static_cast<rlim_t>(c.idle + c.trickling + 200);
    if (files.rlim_cur < needed) {
        files.rlim_cur = std::min(files.rlim_max, needed);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < needed)
        GTEST_SKIP() << "this process may open only " << files.rlim_cur << " files";
    const quint16 port = FreePort();
    ASSERT_NE(port, 0);
    QDir().mkpath(base);
    WriteFile(Path("lumo.cfg"), ModeCfg("TCPIP", port));
    lumo.start();
    ASSERT_TRUE(lumo.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(200);
        },
        20000))
        << lumo.readAllStandardError().toStdString();

    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < c.idle; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    std::vector<std::unique_ptr<QTcpSocket>> trickling;
    const auto startTrickling = [port](QTcpSocket& socket) {
        socket.abort();
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.write("<?xml version=\"1.0\" encoding=\"windows-1250\"?><lumo><request type=\"ping\"><data>");
    };
    for (int i = 0; i < c.trickling; ++i) {
        trickling.push_back(std::make_unique<QTcpSocket>());
        startTrickling(*trickling.back());
    }
    QTimer drip;
    drip.setInterval(500);
    QObject::connect(&drip, &QTimer::timeout, [&] {
        for (auto& socket : trickling) {
            if (socket->state() == QAbstractSocket::UnconnectedState)
                startTrickling(*socket);  // closed by Lumo: it comes again
            else
                socket->write("x");
        }
    });
    drip.start();
    // Every flood connection has been made (the system holds those Lumo has
    // not accepted), and the trickling ones have outlasted the grace.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(idle.begin(), idle.end(), [](const auto& socket) {
                return socket->state() == QAbstractSocket::ConnectedState;
            });
        },
        60000));
    if (c.trickling > 0)
        QTest::qWait(3000);

    QElapsedTimer waited;
    waited.start();
    QTcpSocket newcomer;
    std::string answer;
    QObject::connect(&newcomer, &QTcpSocket::readyRead, [&] { answer += newcomer.readAll().toStdString(); });
    newcomer.connectToHost(QHostAddress::LocalHost, port);
    const std::string ping = MakeRequest({});
    newcomer.write(ping.data(), static_cast<qint64>(ping.size()));
    const bool answered =
        QTest::qWaitFor([&] { return answer.find("</lumo>") != std::string::npos; }, 60000);
    const qint64 ms = waited.elapsed();
    drip.stop();
    std::cout << "[ figure   ] " << c.name << ": the newcomer was answered after " << ms << " ms (asked: within "
              << c.askedMs << " ms)\n";
    RecordProperty("newcomerAnsweredMs", static_cast<int>(ms));
    ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);
    ASSERT_TRUE(lumo.waitForFinished(30000));
    const std::string log = lumo.readAllStandardError().toStdString();
    ASSERT_TRUE(answered) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_NE(answer.find("<response"), std::string::npos) << answer;
    EXPECT_NE(log.find("spojení uzavřeno: uvolňuje místo novému klientovi"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Lumo, TcpFlood,
                         ::testing::Values(FloodCase{"IdleConnections", 1000, 0, 5000},
                                           FloodCase{"TricklingConnections", 0, 64, 10000}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A Lumo in TCP/IP mode on a free loopback port, listening.
class TcpProgram : public ProgramFixture {
protected:
    quint16 port = 0;
    std::string log;  // its error output so far

    void StartListening()
    {
        port = FreePort();
        ASSERT_NE(port, 0);
        QDir().mkpath(base);
        WriteFile(Path("lumo.cfg"), ModeCfg("TCPIP", port));
        QObject::connect(&lumo, &QProcess::readyReadStandardError,
                         [this] { log += lumo.readAllStandardError().toStdString(); });
        lumo.start();
        ASSERT_TRUE(lumo.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port);
                return probe.waitForConnected(200);
            },
            20000))
            << log;
    }

    // Ends Lumo and gives the tail of its error output.
    std::string Stop()
    {
        ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);
        EXPECT_TRUE(lumo.waitForFinished(30000));
        log += lumo.readAllStandardError().toStdString();
        return log;
    }
};

// A client that sends ping after ping, thousands of them, as fast as Lumo
// takes them, and never reads an answer. Its receive buffer is as small as
// the system allows, so that it is full after a few answers.
class Pipeliner {
public:
    Pipeliner(quint16 port, int number) : socket_(port, 1), number_(number) {}
    bool Connected() const { return socket_.Connected(); }
    // Sends what the system takes now, up to `most` pings in all.
    void Push(int most)
    {
        while (!tail_.empty() || sent_ < most) {
            if (tail_.empty()) {
                char id[64];
                std::snprintf(id, sizeof id, "{6F1C2A40-1B2D-4E5F-%04X-%012X}", number_, sent_++);
                RequestText r;
                r.id = id;
                r.authorName = "Ledra \xE8. " + std::to_string(number_) + " \x96 ne\xE8te";  // windows-1250
                tail_ = MakeRequest(r);
            }
            tail_.erase(0, socket_.SendSome(tail_));
            if (!tail_.empty())
                return;
        }
    }
    int Sent() const { return sent_; }

private:
    UnreadingClient socket_;
    int number_;
    int sent_ = 0;
    std::string tail_;
};

// Connections that pipeline pings and never read their answers took every
// place for ever. Each now loses its place once its answers stop going out
// (its requests taken so far are still carried out), and newcomers that
// came meanwhile are answered. The wait of each newcomer is printed beside
// the figure asked of a quiet machine; the wait allowed is two minutes, for
// a busy one (the time a client may leave its answers unread is held to its
// figure on a simulated clock in the server's own tests).
TEST_F(TcpProgram, PipeliningClientsThatNeverReadMakeRoomForNewcomers)
{
    constexpr int Flood = 64;
    constexpr int PingsEach = 3000;
    constexpr int Newcomers = 5;
    StartListening();
    std::vector<std::unique_ptr<Pipeliner>> flood;
    for (int i = 0; i < Flood; ++i) {
        flood.push_back(std::make_unique<Pipeliner>(port, i));
        ASSERT_TRUE(flood.back()->Connected());
    }
    QElapsedTimer flooding;
    flooding.start();
    qint64 firstLetGoMs = -1;
    qint64 allLetGoMs = -1;
    QTimer push;
    push.setInterval(100);
    QObject::connect(&push, &QTimer::timeout, [&] {
        for (auto& client : flood)
            client->Push(PingsEach);
        int letGo = 0;
        for (std::size_t at = log.find("nepřebírá své odpovědi"); at != std::string::npos;
             at = log.find("nepřebírá své odpovědi", at + 1))
            ++letGo;
        if (letGo > 0 && firstLetGoMs < 0)
            firstLetGoMs = flooding.elapsed();
        if (letGo == Flood && allLetGoMs < 0)
            allLetGoMs = flooding.elapsed();
    });
    push.start();
    // The flood has every place and its answers pile up.
    QTest::qWait(3000);

    QElapsedTimer waited;
    waited.start();
    std::vector<std::unique_ptr<QTcpSocket>> newcomers;
    std::vector<std::string> answers(Newcomers);
    std::vector<qint64> answeredMs(Newcomers, -1);
    for (int i = 0; i < Newcomers; ++i) {
        newcomers.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket& socket = *newcomers.back();
        QObject::connect(&socket, &QTcpSocket::readyRead, [&, i] {
            answers[i] += newcomers[i]->readAll().toStdString();
            if (answeredMs[i] < 0 && answers[i].find("</lumo>") != std::string::npos)
                answeredMs[i] = waited.elapsed();
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
        RequestText r;
        r.id = "{0BADD15C-0000-4000-8000-00000000000" + std::to_string(i) + "}";
        r.authorName = "Nov\xE1\xE8" "ek " + std::to_string(i);  // windows-1250
        const std::string ping = MakeRequest(r);
        socket.write(ping.data(), static_cast<qint64>(ping.size()));
    }
    const bool answered = QTest::qWaitFor(
        [&] { return std::all_of(answeredMs.begin(), answeredMs.end(), [](qint64 ms) { return ms >= 0; }); },
        120000);
    push.stop();
    int sent = 0;
    for (const auto& client : flood)
        sent += client->Sent();
    std::cout << "[ figure   ] " << sent << " pings sent by " << Flood << " clients that read nothing; newcomers answered after";
    for (qint64 ms : answeredMs)
        std::cout << ' ' << ms << " ms";
    std::cout << " (asked: within 10000 ms); the first flood client lost its place after " << firstLetGoMs
              << " ms of flooding, the last after " << allLetGoMs << " ms\n";
    const std::string err = Stop();
    ASSERT_TRUE(answered) << err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
    for (int i = 0; i < Newcomers; ++i) {
        EXPECT_NE(answers[i].find("<response"), std::string::npos) << answers[i];
        EXPECT_NE(answers[i].find("type=\"ping\""), std::string::npos) << answers[i];
    }
    EXPECT_NE(err.find("spojení uzavřeno: nepřebírá své odpovědi: "), std::string::npos)
        << err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
}

// A sale sent slowly but steadily, 40 kB at 2 kB/s as over a poor line,
// takes 20 s to come: it is taken and answered on its connection, not cut
// off after 10 s. (Its pace is real time; the test asks only that it be
// answered, within two minutes. The rule itself is held to its figures on
// a simulated clock in the server's own tests.)
TEST_F(TcpProgram, ASaleSentSlowlyButSteadilyIsAnswered)
{
    StartListening();
    const std::string sale = MakeLargeSale(40000);
    ASSERT_GE(sale.size(), 40000u);
    QTcpSocket client;
    std::string answer;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { answer += client.readAll().toStdString(); });
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(10000));
    std::size_t sent = 0;
    QTimer drip;
    drip.setInterval(500);
    QObject::connect(&drip, &QTimer::timeout, [&] {
        const std::size_t chunk = std::min<std::size_t>(1000, sale.size() - sent);
        client.write(sale.data() + sent, static_cast<qint64>(chunk));
        sent += chunk;
        if (sent == sale.size())
            drip.stop();
    });
    drip.start();
    const bool answered = QTest::qWaitFor(
        [&] { return answer.find("</lumo>") != std::string::npos || client.state() != QAbstractSocket::ConnectedState; },
        120000);
    drip.stop();
    const std::string err = Stop();
    ASSERT_TRUE(answered) << err;
    EXPECT_EQ(sent, sale.size());
    EXPECT_NE(answer.find("<response"), std::string::npos) << "sent " << sent << " B; " << answer << err;
    EXPECT_NE(answer.find("type=\"sale\""), std::string::npos) << answer;
    EXPECT_EQ(err.find("zahozen"), std::string::npos) << err;
    EXPECT_EQ(err.find("spojení uzavřeno"), std::string::npos) << err;
}

}  // namespace
