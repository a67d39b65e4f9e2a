// The built program, run as Ledra's shop runs it: once per request file, or
// in the background answering the input folder until it is told to stop.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

#include "IntakeTestSupport.h"

using namespace intake_test;

namespace {

struct ProgramFixture : ::testing::Test {
    QTemporaryDir dir;
    QString base;  // where lumo keeps its files
    QProcess lumo;

    void SetUp() override
    {
        // The machine's data folder points into the test's own folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PROGRAMDATA", dir.path());
        env.insert("XDG_DATA_HOME", dir.path() + "/user");
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        lumo.setProcessEnvironment(env);
        lumo.setProgram(LUMO_PROGRAM);
        base = dir.path() + "/Lumo/";
    }

    void TearDown() override
    {
        if (lumo.state() != QProcess::NotRunning) {
            lumo.kill();
            lumo.waitForFinished(5000);
        }
    }

    std::string Path(const QString& relative) const { return (base + relative).toStdString(); }
    // Started without arguments: answers a dropped file, then ends on the signal.
    void RunInBackgroundUntil(int signal);
};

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

    ::kill(static_cast<pid_t>(lumo.processId()), signal);
    ASSERT_TRUE(lumo.waitForFinished(20000));
    EXPECT_EQ(lumo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lumo.exitCode(), 0);
    EXPECT_NE(ReadFile(Path("lumo.ini")).find("CfgFileName="), std::string::npos);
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
}

TEST_F(ProgramFixture, BrokenConfigurationFolderEndsTheProgram)
{
    // A configuration whose input folder is empty cannot run.
    QDir().mkpath(base);
    WriteFile(Path("lumo.cfg"),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
              "<complex>3.0.0.0</complex></version><dirIn></dirIn></machine></cfg></lumo>\r\n");
    lumo.start();
    ASSERT_TRUE(lumo.waitForFinished(30000));
    EXPECT_NE(lumo.exitCode(), 0);
    EXPECT_NE(lumo.readAllStandardError().toStdString().find("Chyba při načítání konfigurace Lumo."),
              std::string::npos);
}

TEST_F(ProgramFixture, TakenPortWithoutATrayEndsTheProgramWithTheReason)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    QDir().mkpath(base);
    WriteFile(Path("lumo.cfg"),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
              "<complex>3.0.0.0</complex></version><communicationMode>TCPIP</communicationMode><port>" +
                  std::to_string(taken.serverPort()) + "</port></machine></cfg></lumo>\r\n");
    lumo.start();
    ASSERT_TRUE(lumo.waitForFinished(30000));
    EXPECT_EQ(lumo.exitCode(), 1);
    EXPECT_FALSE(lumo.readAllStandardError().isEmpty());
}

}  // namespace
