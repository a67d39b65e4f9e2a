// Vendor programs and the service manager, through fakes on the PATH.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/LumoProcess.h"
#include "framework/LumoServiceState.h"
#include "framework/TestFolder.h"
#include "platform/Clock.h"
#include "platform/WaitCancel.h"

namespace fs = std::filesystem;

namespace {

void WriteScript(const std::string& path, const std::string& body)
{
    TestFolder::Write(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
}

// Puts a folder first on the PATH for one test.
class PathGuard {
public:
    explicit PathGuard(const std::string& folder) : old_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        setenv("PATH", (folder + ":" + old_).c_str(), 1);
    }
    ~PathGuard() { setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

}  // namespace

TEST(RunAndWait, StartsWithArgumentsAndWaitsForTheEnd)
{
    TestFolder folder;
    const std::string marker = folder.file("marker file; rm -rf x");
    const std::string program = folder.file("vendor.sh");
    WriteScript(program, "echo \"$1\" > \"$2\"");
    EXPECT_EQ(RunAndWait(program, {"a b", marker}, true), 1);
    EXPECT_EQ(TestFolder::Read(marker), "a b\n");
}

// A program that is not there, or that may not be run, is not started,
// and the system's reason says which.
TEST(RunAndWait, AProgramNotStartedSaysWhy)
{
    TestFolder folder;
    const std::string locked = folder.file("pokladňa č. 2.sh");
    TestFolder::Write(locked, "#!/bin/sh\n");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
    const struct {
        std::string program;
        int reason;
    } cases[] = {{folder.file("žiadny program"), ENOENT}, {locked, EACCES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        std::string why;
        EXPECT_EQ(RunAndWait(c.program, {}, true, DefaultRunTimeoutMs, &why), 0);
        EXPECT_NE(why.find(std::strerror(c.reason)), std::string::npos) << why;
    }
}

TEST(RunAndWait, HungProgramIsStoppedAfterTheTimeLimit)
{
    TestFolder folder;
    const std::string program = folder.file("hang.sh");
    WriteScript(program, "exec sleep 30");
    // The limit runs on the program clock: 120 s pass without being waited for.
    platform::SimulatedClock clock;
    const platform::ScopedClock use(clock);
    EXPECT_EQ(RunAndWait(program, {}, true, 120000), -1);
    EXPECT_GE(clock.monotonicMs(), 120000);
}

namespace {

// The program's own messages (warnings of the process classes among them).
std::vector<std::string> g_messages;
void KeepMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages.push_back(text.toStdString());
}

// A GUI thread with event pumping on, as in the running Lumo.
class PumpedWait : public ::testing::Test {
protected:
    PumpedWait()
    {
        platform::Clock::setEventPumping(true);
        g_messages.clear();
        previous_ = qInstallMessageHandler(KeepMessage);
    }
    ~PumpedWait() override
    {
        qInstallMessageHandler(previous_);
        platform::Clock::setEventPumping(false);
    }

    int argc_ = 1;
    char name_[16] = "framework_tests";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_{argc_, argv_};
    QtMessageHandler previous_ = nullptr;
    TestFolder folder;
};

}  // namespace

// The wait for a vendor's program lets the event loop run: here the program
// ends only once an event of the loop (a timer, as a click on the tray
// would be) has run, which it could not while the wait blocked.
TEST_F(PumpedWait, TheEventLoopRunsWhileTheProgramRuns)
{
    const std::string go = folder.file("go ahead");
    const std::string program = folder.file("waits.sh");
    WriteScript(program, "while [ ! -e \"$1\" ]; do sleep 0.02; done; echo hotovo > \"$2\"");
    QTimer::singleShot(0, [&] { std::ofstream(go) << "ďalej"; });
    EXPECT_EQ(RunAndWait(program, {go, folder.file("výsledok.txt")}, true, 60000), 1);
    EXPECT_EQ(TestFolder::Read(folder.file("výsledok.txt")), "hotovo\n");
    // Sharing Lumo's channels is said to the process class once, consistently.
    for (const std::string& message : g_messages)
        EXPECT_EQ(message.find("QProcess"), std::string::npos) << message;
}

// "Přerušit" during a connection test ends the wait at once and stops the program.
TEST_F(PumpedWait, AnInterruptedWaitStopsTheProgram)
{
    const std::string pidFile = folder.file("pid");
    const std::string program = folder.file("hang.sh");
    WriteScript(program, "echo $$ > \"$1\"; exec sleep 60");
    QTimer interrupt;
    interrupt.setInterval(10);
    QObject::connect(&interrupt, &QTimer::timeout, [&] {
        if (fs::exists(pidFile) && fs::file_size(pidFile) > 0)
            platform::RequestWaitCancel();
    });
    interrupt.start();
    const platform::WaitCancelScope cancellable;
    EXPECT_THROW(RunAndWait(program, {pidFile}, true, 600000), platform::WaitCancelled);
    const std::string pid = TestFolder::Read(pidFile).substr(0, TestFolder::Read(pidFile).find('\n'));
    // Gone, or at most a zombie waiting to be reaped.
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string id, command, state;
    if (stat >> id >> command >> state) {
        EXPECT_TRUE(state == "Z" || state == "X") << state;
    }
}

TEST(ServiceState, MapsSystemdStates)
{
    TestFolder folder;
    const std::pair<const char*, int> cases[] = {
        {"active", 4}, {"inactive", 1}, {"failed", 1}, {"activating", 2}, {"deactivating", 3}, {"unknown", 0}};
    PathGuard path(folder.path());
    for (const auto& [answer, state] : cases) {
        WriteScript(folder.file("systemctl"), std::string("[ \"$1\" = is-active ] && [ \"$3\" = LumoStarterSvc ] && echo ") +
                                                  answer + "; exit 3");
        EXPECT_EQ(GetServiceState("", "LumoStarterSvc"), state) << answer;
    }
    EXPECT_EQ(GetServiceState("OTHER-PC", "LumoStarterSvc"), 0);
}

TEST(ServiceState, NoServiceManagerGivesZero)
{
    TestFolder folder;
    const std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", folder.path().c_str(), 1);
    const int state = GetServiceState("", "LumoStarterSvc");
    setenv("PATH", old.c_str(), 1);
    EXPECT_EQ(state, 0);
}
