// Whether the run that holds a file in a working folder still lives: told
// by the lock of its run file, which the kernel frees when the process
// ends, whoever reaps it and whenever.
#include "platform/ProcessIdentity.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Another run of the program: a forked child that (when told to) takes its
// run file, says who it is and then waits until it is killed. Its end is
// the test's to choose: reaped at once, or left a zombie as a launcher that
// does not wait for its children leaves it.
class TChildRun {
public:
    TChildRun(const std::string& folder, bool takesRunFile)
    {
        int toParent[2];
        int toChild[2];
        if (::pipe(toParent) != 0 || ::pipe(toChild) != 0)
            return;
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toParent[0]);
            ::close(toChild[1]);
            if (takesRunFile && !platform::HoldRunLock(folder))
                _exit(2);
            const std::string said = platform::CurrentProcess().ToText() + "\n";
            (void)!::write(toParent[1], said.data(), said.size());
            char nothing;
            (void)!::read(toChild[0], &nothing, 1);  // never comes: the parent keeps it open
            _exit(0);
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        keepWaiting_ = toChild[1];
        std::string said;
        char c;
        while (::read(toParent[0], &c, 1) == 1 && c != '\n')
            said += c;
        ::close(toParent[0]);
        identity_ = platform::ProcessIdentity::FromText(said);
    }
    ~TChildRun()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (keepWaiting_ >= 0)
            ::close(keepWaiting_);
    }
    TChildRun(const TChildRun&) = delete;
    TChildRun& operator=(const TChildRun&) = delete;

    const platform::ProcessIdentity& Identity() const { return identity_; }

    // kill -9; the call returns once the process has ended. Unreaped, it
    // stays a zombie with its pid and start time until the destructor.
    void Kill(bool reap)
    {
        ::kill(pid_, SIGKILL);
        siginfo_t info{};
        if (reap) {
            ::waitpid(pid_, nullptr, 0);
            reaped_ = true;
        } else {
            ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
        }
    }

    // The state letter of /proc/<pid>/stat ("Z" for a zombie).
    char State() const
    {
        std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid_) + "/stat").c_str(), "r");
        if (!stat)
            return 0;
        char line[512] = {};
        const std::size_t got = std::fread(line, 1, sizeof line - 1, stat);
        std::fclose(stat);
        const std::string text(line, got);
        const std::size_t close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
    }

private:
    pid_t pid_ = -1;
    int keepWaiting_ = -1;
    bool reaped_ = false;
    platform::ProcessIdentity identity_;
};

enum class TEnd { Lives, KilledNotReaped, KilledAndReaped };

struct HolderCase {
    const char* name;
    bool runFile;  // the run took its run file (an earlier version had none)
    TEnd end;
    bool running;
};

class Holder : public testing::TestWithParam<HolderCase> {
protected:
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString() + "/";
};

TEST_P(Holder, LivesExactlyAsLongAsItsProcess)
{
    const HolderCase& c = GetParam();
    TChildRun run(folder, c.runFile);
    ASSERT_NE(run.Identity().pid, 0);
    const std::string runFile = folder + platform::RunFileName(run.Identity());
    ASSERT_EQ(fs::exists(runFile), c.runFile);
    if (c.end != TEnd::Lives)
        run.Kill(c.end == TEnd::KilledAndReaped);
    if (c.end == TEnd::KilledNotReaped) {
        ASSERT_EQ(run.State(), 'Z') << "the test's own premise: a zombie with its pid and start time";
    }

    EXPECT_EQ(platform::IsRunning(run.Identity(), folder), c.running);
    EXPECT_EQ(platform::IsRunning(run.Identity()), c.running) << "by its process alone";

    // The sweep removes the run file of an ended run, never a living one's.
    platform::RemoveEndedRunFiles(folder);
    EXPECT_EQ(fs::exists(runFile), c.runFile && c.running);
    EXPECT_EQ(platform::IsRunning(run.Identity(), folder), c.running) << "the same after the sweep";
}

INSTANTIATE_TEST_SUITE_P(
    RunFile, Holder,
    testing::Values(HolderCase{"LivingRun", true, TEnd::Lives, true},
                    HolderCase{"LivingRunOfAnEarlierVersion", false, TEnd::Lives, true},
                    HolderCase{"KilledRunNotYetReaped", true, TEnd::KilledNotReaped, false},
                    HolderCase{"KilledRunOfAnEarlierVersionNotYetReaped", false, TEnd::KilledNotReaped, false},
                    HolderCase{"KilledAndReapedRun", true, TEnd::KilledAndReaped, false},
                    HolderCase{"KilledAndReapedRunOfAnEarlierVersion", false, TEnd::KilledAndReaped, false}),
    [](const testing::TestParamInfo<HolderCase>& info) { return std::string(info.param.name); });

// A run that looks at its own identity and sweeps its own folder keeps its
// lock: other runs still see it living, and so does a child it forks, which
// holds none of its parent's runs and takes its own file.
TEST(RunFile, ItsOwnLookAndSweepLeaveThisRunLiving)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    ASSERT_TRUE(platform::HoldRunLock(folder));
    ASSERT_TRUE(platform::HoldRunLock(dir.path().toStdString())) << "one folder, spelt otherwise";
    const platform::ProcessIdentity self = platform::CurrentProcess();
    const std::string own = folder + platform::RunFileName(self);
    EXPECT_TRUE(platform::IsRunning(self, folder));
    EXPECT_EQ(platform::RemoveEndedRunFiles(folder), 0);
    ASSERT_TRUE(fs::exists(own));

    for (int round = 0; round < 2; ++round) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            platform::RemoveEndedRunFiles(folder);
            const bool sees = platform::IsRunning(self, folder) && fs::exists(own);
            const bool ownFile = platform::HoldRunLock(folder) &&
                                 fs::exists(folder + platform::RunFileName(platform::CurrentProcess()));
            _exit(sees && ownFile ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round;
    }
    // The children's files stay behind them (they ended by _exit, as a kill
    // ends a run) and go with a sweep; this run's own stays.
    platform::RemoveEndedRunFiles(folder);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{platform::RunFileName(self)});
}

// A FIFO or a link to a device under a run file's name in Tmp (left by
// anyone who may write there) is nobody's run: the look and the sweep never
// wait on it, the sweep leaves it, and the run it names is told by its
// process alone.
TEST(RunFile, AFifoOrADeviceUnderARunFilesNameIsNeverWaitedOn)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/Tmp č/";
    fs::create_directories(folder);
    platform::ProcessIdentity gone = platform::CurrentProcess();
    gone.pid = 0x7ffffff0;  // no process of this boot
    const std::string fifo = folder + platform::RunFileName(gone);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    platform::ProcessIdentity other = gone;
    other.pid = 0x7ffffff1;
    const std::string device = folder + platform::RunFileName(other);
    fs::create_symlink("/dev/zero", device);

    EXPECT_FALSE(platform::IsRunning(gone, folder));
    EXPECT_FALSE(platform::IsRunning(other, folder));
    EXPECT_EQ(platform::RemoveEndedRunFiles(folder), 0);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(device));
    std::string error;
    EXPECT_TRUE(platform::HoldRunLock(folder, &error)) << error;
}

TEST(RunFile, AFolderThatIsNoneIsAnErrorNamingTheFile)
{
    QTemporaryDir dir;
    const std::string missing = dir.path().toStdString() + "/Tmp ľ/";
    std::string error;
    EXPECT_FALSE(platform::HoldRunLock(missing, &error));
    EXPECT_NE(error.find("Tmp ľ/LumoRun-"), std::string::npos) << error;
    EXPECT_NE(error.find("svůj soubor běhu"), std::string::npos) << error;
}

}  // namespace
