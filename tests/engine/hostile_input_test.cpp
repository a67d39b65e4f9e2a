// The engine under faults: a run that ends in the middle of a batch, answers
// that may not or cannot be written, and device waits that let the program's
// event loop run.
#include <gtest/gtest.h>
#include <iostream>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/time.h>
#include <unistd.h>

#include "common/FullDisk.h"
#include "engine/EngineFixture.h"
#include "engine/LumoIntake.h"
#include "engine/LumoMachine.h"
#include "engine/LumoTakenRequests.h"
#include "framework/LumoAppServices.h"
#include "framework/TestFolder.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/ProcessIdentity.h"
#include "platform/SafeFile.h"
#include "platform/SpecialFolders.h"
#include "posa/POSAResponse.h"
#include "posa/payloads/POSAPing.h"

namespace fs = std::filesystem;
using namespace enginetest;

namespace {

class HostileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake::Register();
        in_ = folder_.sub("Lumo/Data/In");
        out_ = folder_.sub("Lumo/Data/Out");
        tmp_ = folder_.sub("Lumo/Tmp");
        archive_ = folder_.sub("Lumo/Data/Archive");
        answers_ = folder_.sub("Answers");
        cfgPath_ = folder_.file("Lumo/lumo.cfg");
        setenv("XDG_CONFIG_DIRS", folder_.sub("xdg").c_str(), 1);
        setenv("XDG_CONFIG_HOME", folder_.sub("home").c_str(), 1);
        {
            TLumoCfg cfg(TVersionCtrl(ProgramVersionText()), in_, out_, tmp_, archive_);
            std::string error;
            ASSERT_TRUE(cfg.LoadFromFile(cfgPath_, error));
            AddCaller(cfg);
            ASSERT_TRUE(cfg.SaveToFile(cfgPath_, error)) << error;
        }
        Restart();
    }
    void TearDown() override
    {
        platform::Clock::setEventPumping(false);
        fake::Unregister();
    }

    // One run of Lumo: its machine and the intake that feeds it.
    struct Run {
        std::unique_ptr<TLumoMachine> machine;
        std::unique_ptr<TLumoIntake> intake;
    };

    Run NewRun()
    {
        std::string error;
        Run run;
        run.machine = TLumoMachine::Create(cfgPath_, in_, out_, tmp_, archive_, error);
        EXPECT_NE(run.machine, nullptr) << error;
        run.intake = std::make_unique<TLumoIntake>(*run.machine);
        run.intake->SetRetryWait([](int) {});
        run.machine->SetOnProcessed([this](TLumoMachine&, const TPOSARequest& request) {
            std::vector<int> codes;
            for (const auto& message : request.Response->Messages)
                codes.push_back(message->Code);
            answered_.emplace_back(request.Id, codes);
        });
        return run;
    }

    // A new start: the run before is gone.
    void Restart()
    {
        intake_.reset();
        Run run = NewRun();
        machine_ = std::move(run.machine);
        intake_ = std::move(run.intake);
    }

    // A ping of Ledra's caller dropped into the input folder.
    void Drop(const std::string& name, const std::string& id, std::int32_t time,
              const std::string& responseFileName)
    {
        auto request = NewRequest(std::make_unique<TPOSAPing>());
        request->SetId(id);
        request->AuthorMessage->SetTime(time);
        request->AuthorMessage->SetResponseFileName(responseFileName);
        ASSERT_TRUE(request->SaveToFile(in_ + name));
    }

    std::vector<std::string> Records() const
    {
        std::vector<std::string> records;
        for (const auto& entry : fs::directory_iterator(tmp_))
            if (entry.path().extension() == ".taken")
                records.push_back(entry.path().string());
        return records;
    }

    struct Read {
        std::vector<int> codes;
        std::vector<std::string> details;
        std::string association;  // requestAssociation/@id
    };
    static Read Answer(const std::string& path)
    {
        TPOSAResponse answer;
        EXPECT_TRUE(answer.LoadFromFile(path)) << path;
        Read read;
        read.association = answer.RequestAssociation.Id;
        for (const auto& message : answer.Messages) {
            read.codes.push_back(message->Code);
            read.details.push_back(message->DetailMessage.Message);
        }
        return read;
    }
    static std::vector<int> CodesOf(const Read& read) { return read.codes; }
    // "Rejected" beside the input folder.
    static std::string DirRejectedOf(const std::string& in)
    {
        return fs::path(in.substr(0, in.size() - 1)).parent_path().string() + "/Rejected";
    }

    // The files of the input folder taken by a run that dies before it
    // answers any of them (each leaves its record), then a new start.
    void TakenByARunThatDies(int files)
    {
        InARunThatDies([&] {
            machine_->SetOnProcessing([](TLumoMachine&, const TPOSARequest&) { _exit(9); });
            intake_->ReadTick();
        });
        ASSERT_EQ(Records().size(), static_cast<std::size_t>(files));
        Restart();
    }

    // Runs body in a child process that then dies as if killed: whatever it
    // took from the input folder is left to the next run.
    static void InARunThatDies(const std::function<void()>& body)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            body();
            _exit(9);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }

    // The files of a folder and its subfolders, by name.
    static std::vector<std::string> NamesUnder(const std::string& folder)
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file())
                names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static int CountEnding(const std::vector<std::string>& names, const std::string& end)
    {
        return static_cast<int>(std::count_if(names.begin(), names.end(), [&](const std::string& n) {
            return n.size() >= end.size() && n.compare(n.size() - end.size(), end.size(), end) == 0;
        }));
    }

    TestFolder folder_;
    std::string in_, out_, tmp_, archive_, answers_, cfgPath_;
    std::unique_ptr<TLumoMachine> machine_;
    std::unique_ptr<TLumoIntake> intake_;  // freed before the machine it feeds
    std::vector<std::pair<std::string, std::vector<int>>> answered_;
};

}  // namespace

TEST_F(HostileTest, RequestsTakenByARunThatDiedAreAnsweredByTheNextInTheirOrder)
{
    Drop("c.arq", "{C}", 300, answers_ + "c.ars");
    Drop("a.arq", "{A}", 100, answers_ + "a.ars");
    Drop("b.arq", "{B}", 200, answers_ + "b.ars");
    // The run takes the whole batch from the input folder and dies before
    // answering any of it.
    InARunThatDies([&] { intake_->Collect(); });
    EXPECT_TRUE(TestFolder::List(in_).empty());
    EXPECT_EQ(Records().size(), 3u);

    EXPECT_EQ(intake_->ReadTick(), 3);
    ASSERT_EQ(answered_.size(), 3u);
    EXPECT_EQ(answered_[0].first, "{A}");
    EXPECT_EQ(answered_[1].first, "{B}");
    EXPECT_EQ(answered_[2].first, "{C}");
    for (const char* name : {"a.ars", "b.ars", "c.ars"})
        EXPECT_EQ(CodesOf(Answer(answers_ + name)), std::vector<int>{2001}) << name;
    EXPECT_TRUE(Records().empty());
    // Taken once: the next tick finds nothing.
    EXPECT_EQ(intake_->ReadTick(), 0);
}

TEST_F(HostileTest, RequestOnTheDeviceWhenTheRunDiedIsAnsweredAsUnknownAndNeverSentAgain)
{
    Drop("a.arq", "{A}", 100, answers_ + "a.ars");
    Drop("b.arq", "{B}", 200, answers_ + "b.ars");
    InARunThatDies([&] {
        fake::script().onExecute = [] { _exit(9); };  // killed while the device has {A}
        intake_->ReadTick();
    });
    fake::script().executeCalls = 0;

    EXPECT_EQ(intake_->ReadTick(), 2);
    const Read a = Answer(answers_ + "a.ars");
    ASSERT_EQ(a.codes, std::vector<int>{-1008});
    EXPECT_NE(a.details[0].find("není znám"), std::string::npos) << a.details[0];
    // Ledra matches this answer to its request by the id.
    EXPECT_EQ(a.association, "{A}");
    EXPECT_EQ(CodesOf(Answer(answers_ + "b.ars")), std::vector<int>{2001});
    EXPECT_EQ(fake::script().executeCalls, 1) << "only {B} reaches the device";
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(TestFolder::List(in_).empty());
}

TEST_F(HostileTest, RequestsOfARunningInstanceAreLeftToIt)
{
    Drop("a.arq", "{A}", 100, answers_ + "a.ars");
    Run other = NewRun();  // another instance sharing the folders, still running
    ASSERT_EQ(other.intake->Collect(), 1);
    EXPECT_EQ(intake_->ReadTick(), 0);
    other.intake->ProcessAll();
    EXPECT_EQ(CodesOf(Answer(answers_ + "a.ars")), std::vector<int>{2001});
    EXPECT_TRUE(Records().empty());
}

// How a run in another process that took requests ends: killed and reaped
// at once, or killed and left a zombie by a parent that does not wait for
// it (a launcher, a container's first process, an init that reaps late);
// its records written by this version (beside its run file) or by an
// earlier one (without).
struct KilledHolderCase {
    const char* name;
    bool reaped;
    bool runFile;
};

class KilledHolder : public HostileTest, public ::testing::WithParamInterface<KilledHolderCase> {};

// Another run has {A} on the device: its record is left to it while it
// lives. Killed, it holds nothing, reaped or not: the next tick takes the
// record, and Ledra's resend dropped meanwhile is answered -1008 without a
// second trip to the device.
TEST_P(KilledHolder, HoldsNothingOnceKilledWhetherReapedOrNot)
{
    const KilledHolderCase& c = GetParam();
    Drop("a.arq", "{A}", 100, answers_ + "první.ars");
    int onDevice[2];
    int never[2];
    ASSERT_EQ(pipe(onDevice), 0);
    ASSERT_EQ(pipe(never), 0);
    std::fflush(nullptr);
    const pid_t other = fork();
    if (other == 0) {
        fake::script().onExecute = [&] {
            (void)!write(onDevice[1], "x", 1);
            char nothing;
            (void)!read(never[0], &nothing, 1);  // held on the device until killed
        };
        intake_->Collect();
        intake_->ProcessAll();
        _exit(0);
    }
    close(onDevice[1]);
    close(never[0]);
    char said = 0;
    ASSERT_EQ(read(onDevice[0], &said, 1), 1) << "the other run has {A} on the device";
    ASSERT_EQ(Records().size(), 1u);
    const std::string copy = fs::path(Records()[0]).replace_extension(".tmp").string();
    const auto held = LumoTakenRequests::Read(copy);
    ASSERT_TRUE(held && held->running);
    EXPECT_EQ(intake_->ReadTick(), 0) << "left to the run that holds it";
    EXPECT_EQ(Records().size(), 1u);

    kill(other, SIGKILL);
    siginfo_t ended{};
    ASSERT_EQ(c.reaped ? waitid(P_PID, static_cast<id_t>(other), &ended, WEXITED)
                       : waitid(P_PID, static_cast<id_t>(other), &ended, WEXITED | WNOWAIT),
              0);
    if (!c.runFile) {
        ASSERT_TRUE(fs::remove(tmp_ + platform::RunFileName(held->holder)));
    }
    Drop("a.arq", "{A}", 100, answers_ + "druhá.ars");
    EXPECT_EQ(intake_->ReadTick(), 1);
    const Read again = Answer(answers_ + "druhá.ars");
    EXPECT_EQ(again.codes, std::vector<int>{-1008});
    EXPECT_EQ(again.association, "{A}");
    EXPECT_EQ(fake::script().executeCalls, 0) << "the device had it once, in the killed run";
    EXPECT_FALSE(fs::exists(answers_ + "první.ars")) << "answered once, to the file dropped again";
    EXPECT_TRUE(Records().empty());
    if (!c.reaped)
        waitpid(other, nullptr, 0);
    close(onDevice[0]);
    close(never[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, KilledHolder,
    ::testing::Values(KilledHolderCase{"Reaped", true, true}, KilledHolderCase{"NotYetReaped", false, true},
                      KilledHolderCase{"OfAnEarlierVersionReaped", true, false},
                      KilledHolderCase{"OfAnEarlierVersionNotYetReaped", false, false}),
    [](const ::testing::TestParamInfo<KilledHolderCase>& info) { return std::string(info.param.name); });

// A run that ended with {A} on the device after its answer was kept (and
// before its record said so) leaves the kept answer to its request: taken
// again, or sent again by Ledra, it gets that answer, and the log says so
// instead of an unknown outcome.
struct LeftAnswerCase {
    const char* name;
    bool kept;    // the answer was kept before the run ended
    bool resend;  // Ledra dropped the request again before the next run
    int code;
    const char* said;
};

class LeftAnswer : public HostileTest, public ::testing::WithParamInterface<LeftAnswerCase> {};

TEST_P(LeftAnswer, IsSaidAsItIsGiven)
{
    const LeftAnswerCase& c = GetParam();
    if (c.kept) {
        Drop("a.arq", "{A}", 100, answers_ + "první.ars");
        ASSERT_EQ(intake_->ReadTick(), 1);
        ASSERT_EQ(CodesOf(Answer(answers_ + "první.ars")), std::vector<int>{2001});
    }
    const int executed = fake::script().executeCalls;
    // What the run left: {A} taken from a.arq, on the device, not answered.
    auto request = NewRequest(std::make_unique<TPOSAPing>());
    request->SetId("{A}");
    request->AuthorMessage->SetTime(100);
    request->AuthorMessage->SetResponseFileName(answers_ + "po pádu ř.ars");
    TLumoTakenRequest record;
    record.copy = tmp_ + "{00000000-0000-0000-0000-0000000000A1}.tmp";
    ASSERT_TRUE(request->SaveToFile(record.copy));
    record.holder = platform::ProcessIdentity::FromText("999999999 1 " + platform::CurrentProcess().bootId);
    record.source = in_ + "a.arq";
    record.sourceIdentity = TLumoSourceIdentity{1, 2, 3, 4};
    record.running = true;
    ASSERT_TRUE(LumoTakenRequests::Write(record));
    if (c.resend)
        Drop("a.arq", "{A}", 100, answers_ + "znovu ž.ars");

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(intake_->ReadTick(), 1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    const Read answer = Answer(answers_ + (c.resend ? "znovu ž.ars" : "po pádu ř.ars"));
    EXPECT_EQ(answer.codes, std::vector<int>{c.code});
    EXPECT_EQ(fake::script().executeCalls, executed) << "never on the device again";
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    if (c.kept) {
        EXPECT_EQ(log.find("neznámým výsledkem"), std::string::npos) << log;
    }
    EXPECT_TRUE(Records().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Engine, LeftAnswer,
    ::testing::Values(
        LeftAnswerCase{"TakenAgainWithItsAnswerKept", true, false, 2001,
                       "převzat znovu; při ukončení Lumo byl na zařízení a jeho odpověď už byla uschována, "
                       "proto dostane tuto odpověď"},
        LeftAnswerCase{"TakenAgainWithoutAnAnswer", false, false, -1008,
                       "převzat znovu; při ukončení Lumo byl na zařízení, proto dostane odpověď s neznámým "
                       "výsledkem"},
        LeftAnswerCase{"SentAgainWithItsAnswerKept", true, true, 2001,
                       "tehdy byl na zařízení a jeho odpověď už byla uschována, proto znovu poslaný požadavek "
                       "dostane tuto odpověď"},
        LeftAnswerCase{"SentAgainWithoutAnAnswer", false, true, -1008,
                       "tehdy byl na zařízení, proto znovu poslaný požadavek dostane odpověď s neznámým "
                       "výsledkem"}),
    [](const ::testing::TestParamInfo<LeftAnswerCase>& info) { return std::string(info.param.name); });

TEST_F(HostileTest, AnswerGoesOnlyWhereItMayAndSaysWhenItWentElsewhere)
{
    const std::string secret = folder_.file("secret.txt");
    TestFolder::Write(secret, "keep");
    fs::create_symlink(secret, answers_ + "link.ars");
    ASSERT_EQ(mkfifo((answers_ + "fifo.ars").c_str(), 0644), 0);
    const std::string closed = folder_.sub("Closed");
    ASSERT_EQ(chmod(closed.c_str(), 0555), 0);
    // Ledra's own folder is open to Ledra, whoever it runs as.
    ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(answers_.c_str(), 0777), 0);
    const struct {
        const char* name;
        std::string responseFileName;
        std::string delivered;  // where the answer is
        bool warning;           // with message 1001
    } cases[] = {
        {"plain", answers_ + "plain.ars", answers_ + "plain.ars", false},
        // The link goes; the file it led to stays as it was.
        {"link to a file elsewhere", answers_ + "link.ars", answers_ + "link.ars", false},
        // The FIFO goes as a link does, never opened.
        {"fifo", answers_ + "fifo.ars", answers_ + "fifo.ars", false},
        {"folder its owner may not write", closed + "closed.ars", out_ + "closed.ars", true},
        {"relative", "sub/rel.ars", out_ + "rel.ars", false},
        {"missing folder", folder_.file("Missing/gone.ars"), out_ + "gone.ars", false},
    };
    for (const auto& c : cases) {
        Drop("x.arq", "{X}", 1, c.responseFileName);
        if (geteuid() == 0) {
            ASSERT_EQ(chown((in_ + "x.arq").c_str(), 65534, 65534), 0);  // the owner is not root
        }
        ASSERT_EQ(intake_->ReadTick(), 1) << c.name;
        const std::vector<int> expected = c.warning ? std::vector<int>{2001, 1001} : std::vector<int>{2001};
        EXPECT_EQ(CodesOf(Answer(c.delivered)), expected) << c.name;
    }
    if (geteuid() == 0) {
        // Lumo runs as root: a file its request's owner may not write is not
        // replaced, although the folder is open to that owner.
        TestFolder::Write(answers_ + "roots.ars", "root's file");
        Drop("x.arq", "{X}", 1, answers_ + "roots.ars");
        ASSERT_EQ(chown((in_ + "x.arq").c_str(), 65534, 65534), 0);
        ASSERT_EQ(intake_->ReadTick(), 1);
        EXPECT_EQ(TestFolder::Read(answers_ + "roots.ars"), "root's file");
        EXPECT_EQ(CodesOf(Answer(out_ + "roots.ars")), (std::vector<int>{2001, 1001}));
    }
    EXPECT_EQ(TestFolder::Read(secret), "keep");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(answers_ + "link.ars")));
    EXPECT_FALSE(fs::exists(out_ + "link.ars"));
    EXPECT_FALSE(fs::exists(out_ + "fifo.ars"));
    EXPECT_FALSE(fs::exists(closed + "closed.ars"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "sub" / "rel.ars"));
    chmod(closed.c_str(), 0755);
}

// A link in any folder on the way to the named answer (pub/lnk/d.ars with
// lnk leading to someone else's folder) makes the place no place for the
// answer, whoever owns the request, root included: the answer goes to the
// output folder with the warning, and nothing appears behind the link.
TEST_F(HostileTest, AnswerNeverGoesThroughALinkedFolder)
{
    const std::string victim = folder_.sub("Victim");
    fs::create_directories(victim + "Podpriečinok");
    ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(answers_.c_str(), 0777), 0);
    ASSERT_EQ(chmod(victim.c_str(), 0777), 0);
    ASSERT_EQ(chmod((victim + "Podpriečinok").c_str(), 0777), 0);
    fs::create_directory_symlink(victim, answers_ + "lnk");
    fs::create_directory_symlink(answers_, folder_.file("Alias"));
    const struct {
        const char* name;
        std::string responseFileName;
        std::string outName;
        std::string behindTheLink;
    } cases[] = {
        {"link right above the answer", answers_ + "lnk/d.ars", "d.ars", victim + "d.ars"},
        {"link further up", answers_ + "lnk/Podpriečinok/e.ars", "e.ars", victim + "Podpriečinok/e.ars"},
        {"link to the answers folder itself", folder_.file("Alias/f.ars"), "f.ars", answers_ + "f.ars"},
    };
    for (const bool rootOwned : {true, false}) {
        if (!rootOwned && geteuid() != 0)
            continue;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (rootOwned ? ", root's request" : ", another user's request"));
            Drop("x.arq", "{X}", 1, c.responseFileName);
            if (!rootOwned) {
                ASSERT_EQ(chown((in_ + "x.arq").c_str(), 65534, 65534), 0);
            }
            ASSERT_EQ(intake_->ReadTick(), 1);
            EXPECT_FALSE(fs::exists(c.behindTheLink));
            EXPECT_EQ(CodesOf(Answer(out_ + c.outName)), (std::vector<int>{2001, 1001}));
            fs::remove(out_ + c.outName);
        }
    }
    // The same folder without the link is a place for the answer.
    Drop("x.arq", "{X}", 1, victim + "Podpriečinok/g.ars");
    ASSERT_EQ(intake_->ReadTick(), 1);
    EXPECT_EQ(CodesOf(Answer(victim + "Podpriečinok/g.ars")), std::vector<int>{2001});
    EXPECT_TRUE(fs::is_symlink(answers_ + "lnk"));
}

namespace {

// Writing beyond a few bytes fails as on a full disk while it lives.
class FullDisk {
public:
    FullDisk()
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved_;
        tiny.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &saved_); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
};

}  // namespace

TEST_F(HostileTest, AnswerThatCannotBeWrittenLeavesNoEmptyFileAndTheRequestStays)
{
    Drop("a.arq", "{A}", 100, answers_ + "a.ars");
    std::unique_ptr<FullDisk> full;
    fake::script().onExecute = [&] { full = std::make_unique<FullDisk>(); };  // the disk fills up meanwhile
    EXPECT_EQ(intake_->ReadTick(), 1);
    full.reset();
    fake::script().onExecute = nullptr;
    // Nothing that looks like an answer, nothing archived, the request kept.
    EXPECT_FALSE(fs::exists(answers_ + "a.ars"));
    EXPECT_TRUE(TestFolder::List(out_).empty());
    for (const auto& entry : fs::recursive_directory_iterator(archive_))
        EXPECT_NE(entry.path().extension(), ".ars") << entry.path();
    for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) {
        if (entry.is_regular_file() && entry.path().extension() != ".running" &&
            entry.path().filename() != "UniqLck.acc") {
            EXPECT_GT(entry.file_size(), 0u) << entry.path();
        }
    }
    EXPECT_EQ(Records().size(), 1u);

    // With room again, the next tick answers it with the result Lumo held,
    // without a second trip to the device that already had it.
    EXPECT_EQ(intake_->ReadTick(), 1);
    EXPECT_EQ(CodesOf(Answer(answers_ + "a.ars")), std::vector<int>{2001});
    EXPECT_EQ(fake::script().executeCalls, 1);
    EXPECT_TRUE(Records().empty());
}

// The disk stays full for several ticks: the device's result is kept, the
// trouble is said once (no "převzat znovu" each tick), and the answer goes
// out whole once there is room.
TEST_F(HostileTest, KnownResultOutlastsAFullDiskAndIsSaidOnce)
{
    testfiles::FullDisk disk;
    if (!disk.Available())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    machine_->cfg().machine().SetDirTmp(disk.Sub("Tmp"));
    const std::string answers = disk.Sub("Odpovědi");
    std::string error;
    ASSERT_TRUE(intake_->EnsureLockFile(error)) << error;
    Drop("a.arq", "{A}", 100, answers + "účtenka.ars");
    fake::script().onExecute = [&] { ASSERT_TRUE(disk.Fill()); };  // the disk fills up meanwhile
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(intake_->ReadTick(), 1);
    fake::script().onExecute = nullptr;
    for (int tick = 0; tick < 4; ++tick)
        EXPECT_EQ(intake_->ReadTick(), 1) << "the request stays in hand";
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(answers + "účtenka.ars"));
    EXPECT_EQ(log.find("převzat znovu"), std::string::npos) << log;
    const std::size_t said = log.find("Odpovědi nelze zapsat");
    EXPECT_NE(said, std::string::npos) << log;
    EXPECT_EQ(log.find("Odpovědi nelze zapsat", said + 1), std::string::npos) << "said once: " << log;

    disk.Free();
    EXPECT_EQ(intake_->ReadTick(), 1);
    EXPECT_EQ(CodesOf(Answer(answers + "účtenka.ars")), std::vector<int>{2001});
    EXPECT_EQ(fake::script().executeCalls, 1);
    EXPECT_EQ(intake_->ReadTick(), 0);
}

TEST_F(HostileTest, TcpClientGetsItsAnswerWhenItCannotBeKept)
{
    std::vector<std::string> sent;
    machine_->SetClientSender([&](const std::string&, const std::string& bytes) {
        sent.push_back(bytes);
        return true;
    });
    auto request = NewRequest(std::make_unique<TPOSAPing>());
    request->AuthorMessage->SetResponseFileName("answer.ars");
    const std::string copy = tmp_ + "{COPY}.tmp";
    request->SaveToFile(copy);
    request->SetFileName(copy);
    TLumoPOSARequestContainerItem item(std::move(request), "2.1", "{MARK}", std::nullopt, tmp_ + "Ledra_{G}.arq");
    std::unique_ptr<FullDisk> full;
    fake::script().onExecute = [&] { full = std::make_unique<FullDisk>(); };
    machine_->ProcessRequest(item);
    full.reset();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("code=\"1001\""), std::string::npos);
}

TEST_F(HostileTest, DeviceWaitLetsEventsRunButNoSecondBatch)
{
    int argc = 1;
    char name[] = "engine_tests";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    platform::Clock::setEventPumping(true);

    Drop("a.arq", "{A}", 100, answers_ + "a.ars");
    bool timerRan = false;
    int nestedTick = -1;
    fake::script().onExecute = [&] {
        // Events due during the device's wait run: a timer, and a read tick,
        // which finds the engine busy and does nothing.
        QTimer::singleShot(0, [&] {
            timerRan = true;
            Drop("b.arq", "{B}", 200, answers_ + "b.ars");
            nestedTick = intake_->ReadTick();
        });
        platform::Clock::current().sleepMs(50);
    };
    EXPECT_EQ(intake_->ReadTick(), 1);
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(nestedTick, 0);
    EXPECT_EQ(answered_.size(), 1u);
    fake::script().onExecute = nullptr;
    EXPECT_EQ(intake_->ReadTick(), 1) << "{B} waits for the next tick";
    EXPECT_EQ(answered_.size(), 2u);
}

TEST_F(HostileTest, RequestThatCannotBeMarkedAsRunningNeverReachesTheDevice)
{
    // Without its mark a run that dies on the device would send it again.
    auto request = NewRequest(std::make_unique<TPOSAPing>());
    request->AuthorMessage->SetResponseFileName(answers_ + "a.ars");
    const std::string copy = tmp_ + "{COPY}.tmp";
    request->SaveToFile(copy);
    request->SetFileName(copy);
    fs::create_directory(LumoTakenRequests::RunningName(copy));  // the mark cannot be written
    TLumoPOSARequestContainerItem item(std::move(request), "2.1", "", std::nullopt, in_ + "a.arq");
    machine_->ProcessRequest(item);
    EXPECT_EQ(fake::script().executeCalls, 0);
    const Read answer = Answer(answers_ + "a.ars");
    ASSERT_EQ(answer.codes, std::vector<int>{-1000});
    EXPECT_NE(answer.details[0].find("požadavek je na zařízení"), std::string::npos) << answer.details[0];
}

// Ledra sends a request again under the same name after Lumo died with the
// first on the device: the new file is a request of its own, the first one
// is answered as of unknown outcome, and neither goes to the device twice.
TEST_F(HostileTest, ResendUnderTheSameNameIsANewRequestAndTheTakenOneIsStillAnswered)
{
    Drop("a.arq", "{A}", 100, answers_ + "first.ars");
    InARunThatDies([&] {
        fake::script().onExecute = [] { _exit(9); };
        intake_->ReadTick();
    });
    fake::script().executeCalls = 0;
    ASSERT_EQ(Records().size(), 1u);
    Drop("a.arq", "{A-AGAIN}", 200, answers_ + "second-answer.ars");

    EXPECT_EQ(intake_->ReadTick(), 2);
    const Read first = Answer(answers_ + "first.ars");
    EXPECT_EQ(first.codes, std::vector<int>{-1008});
    EXPECT_EQ(first.association, "{A}");
    EXPECT_EQ(CodesOf(Answer(answers_ + "second-answer.ars")), std::vector<int>{2001});
    EXPECT_EQ(fake::script().executeCalls, 1) << "only the new request reaches the device";
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(TestFolder::List(in_).empty());
    // Both are in the archive, each with its answer.
    const auto archived = NamesUnder(archive_);
    EXPECT_EQ(CountEnding(archived, ".arq"), 2) << ::testing::PrintToString(archived);
    EXPECT_EQ(CountEnding(archived, ".ars"), 2) << ::testing::PrintToString(archived);
}

// Ledra's resend (the same request id) comes only after the next run had
// answered the request the killed run took: it gets that answer again, in
// its own answer file, and the device has the request once.
TEST_F(HostileTest, ResendAfterTheTakenRequestWasAnsweredGetsThatAnswerAgain)
{
    Drop("a.arq", "{A}", 100, answers_ + "první.ars");
    InARunThatDies([&] { intake_->Collect(); });
    EXPECT_EQ(intake_->ReadTick(), 1);
    EXPECT_EQ(CodesOf(Answer(answers_ + "první.ars")), std::vector<int>{2001});
    EXPECT_EQ(fake::script().executeCalls, 1);

    Drop("a.arq", "{A}", 100, answers_ + "druhá.ars");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(intake_->ReadTick(), 1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    const Read again = Answer(answers_ + "druhá.ars");
    EXPECT_EQ(again.codes, std::vector<int>{2001});
    EXPECT_EQ(again.association, Answer(answers_ + "první.ars").association);
    EXPECT_EQ(fake::script().executeCalls, 1) << "the device has it once";
    EXPECT_NE(log.find("požadavek {A} poslán znovu"), std::string::npos) << log;
    EXPECT_TRUE(Records().empty());
}

struct LeftTcpCase {
    const char* name;
    bool running;           // the device had it when the run ended
    const char* said;       // in the log line naming its id and client
    int resendCode;         // the answer to the client's resend
    int resendExecutions;   // trips to the device, the first send's included
    bool answeredFirst;     // its answer was kept before the run ended
};

class LeftTcpRequest : public HostileTest, public ::testing::WithParamInterface<LeftTcpCase> {};

// A run ended with a TCP/IP request in its journal: its client is gone with
// it. The next run never carries it out; the client's resend (the same id)
// is carried out once when the device never had it, else answered -1008.
TEST_P(LeftTcpRequest, IsNeverCarriedOutForTheGoneClient)
{
    const LeftTcpCase& c = GetParam();
    std::vector<std::string> sent;
    machine_->SetClientSender([&](const std::string&, const std::string& bytes) {
        sent.push_back(bytes);
        return true;
    });
    if (c.answeredFirst) {
        // The run answered it and kept the answer, then ended before its
        // record said so.
        auto first = NewRequest(std::make_unique<TPOSAPing>());
        first->SetId("{T-ŽLUŤOUČKÝ}");
        first->AuthorMessage->SetResponseFileName("odpověď.ars");
        const std::string firstCopy = tmp_ + "{FIRST}.tmp";
        first->SaveToFile(firstCopy);
        first->SetFileName(firstCopy);
        TLumoPOSARequestContainerItem item(std::move(first), "2.1", "{MARK}", std::nullopt, tmp_ + "Ledra_{F}.arq");
        machine_->ProcessRequest(item);
        ASSERT_EQ(sent.size(), 1u);
        sent.clear();
    }
    auto request = NewRequest(std::make_unique<TPOSAPing>());
    request->SetId("{T-ŽLUŤOUČKÝ}");
    request->AuthorMessage->SetResponseFileName("odpověď.ars");
    const std::string copy = tmp_ + "{00000000-0000-0000-0000-0000000000A1}.tmp";
    ASSERT_TRUE(request->SaveToFile(copy));
    TLumoTakenRequest record;
    record.copy = copy;
    record.source = tmp_ + "Ledra_{G}.arq";
    record.socketMark = "{MARK}";
    record.client = "127.0.0.1:50312";
    ASSERT_TRUE(LumoTakenRequests::Write(record));  // held by no run
    if (c.running) {
        ASSERT_TRUE(LumoTakenRequests::MarkRunning(copy));
    }

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(intake_->ReadTick(), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(fake::script().executeCalls, c.answeredFirst ? 1 : 0);
    EXPECT_EQ(answered_.size(), c.answeredFirst ? 1u : 0u) << "only the first send, in the run that ended";
    EXPECT_NE(log.find("požadavek TCP/IP {T-ŽLUŤOUČKÝ} klienta 127.0.0.1:50312: " + std::string(c.said)),
              std::string::npos)
        << log;
    EXPECT_TRUE(Records().empty());
    EXPECT_FALSE(fs::exists(copy));

    // The client sends it again on a new connection; and once more.
    for (int resend = 0; resend < 2; ++resend) {
        auto again = NewRequest(std::make_unique<TPOSAPing>());
        again->SetId("{T-ŽLUŤOUČKÝ}");
        again->AuthorMessage->SetResponseFileName("odpověď.ars");
        const std::string againCopy = tmp_ + "{RESEND}.tmp";
        again->SaveToFile(againCopy);
        again->SetFileName(againCopy);
        TLumoPOSARequestContainerItem item(std::move(again), "2.1", "{NEW-MARK}", std::nullopt, tmp_ + "Ledra_{H}.arq");
        machine_->ProcessRequest(item);
    }
    ASSERT_EQ(sent.size(), 2u);
    for (const std::string& answer : sent) {
        TPOSAResponse response;
        ASSERT_TRUE(response.LoadFromString(answer)) << answer;
        ASSERT_EQ(response.Messages.Count(), 1);
        EXPECT_EQ(response.Messages.Items(0)->Code, c.resendCode) << answer;
        EXPECT_EQ(response.RequestAssociation.Id, "{T-ŽLUŤOUČKÝ}");
    }
    EXPECT_EQ(fake::script().executeCalls, c.resendExecutions) << "the second resend gets the first one's answer";
}

INSTANTIATE_TEST_SUITE_P(
    Engine, LeftTcpRequest,
    ::testing::Values(LeftTcpCase{"NeverOnTheDevice", false, "zahozen: Lumo skončilo dřív, než se dostal na zařízení", 2001, 1, false},
                      LeftTcpCase{"OnTheDevice", true, "při ukončení Lumo byl na zařízení", -1008, 0, false},
                      LeftTcpCase{"OnTheDeviceWithItsAnswerKept", true,
                                  "při ukončení Lumo byl na zařízení a jeho klient už není připojen; jeho odpověď už "
                                  "byla uschována, proto požadavek poslaný znovu pod jeho id dostane tuto odpověď",
                                  2001, 1, true}),
    [](const ::testing::TestParamInfo<LeftTcpCase>& info) { return std::string(info.param.name); });

struct QueuedTcpCase {
    const char* name;
    std::function<void(TLumoIntake&)> happen;  // while the request waits in the batch
    const char* why;
};

class QueuedTcpRequest : public HostileTest, public ::testing::WithParamInterface<QueuedTcpCase> {};

// A queued TCP/IP request is carried out only while its client can receive
// the answer; otherwise it goes, logged with its id and client.
TEST_P(QueuedTcpRequest, IsDroppedWhenItsAnswerCouldGoNowhere)
{
    const QueuedTcpCase& c = GetParam();
    bool connected = true;
    intake_->SetClientCheck([&](const std::string&) { return connected; });
    // A file request first: the device has it when the TCP/IP client goes.
    Drop("a.arq", "{A}", 100, answers_ + "a.ars");
    ASSERT_EQ(intake_->Collect(), 1);
    auto request = NewRequest(std::make_unique<TPOSAPing>());
    request->SetId("{T-ČAJ}");
    request->AuthorMessage->SetTime(200);
    request->AuthorMessage->SetResponseFileName("odpověď.ars");
    const std::string copy = tmp_ + "{00000000-0000-0000-0000-0000000000B2}.tmp";
    ASSERT_TRUE(request->SaveToFile(copy));
    request->SetFileName(copy);
    TLumoTakenRequest record;
    record.copy = copy;
    record.holder = platform::CurrentProcess();
    record.socketMark = "{MARK}";
    record.client = "127.0.0.1:50999";
    ASSERT_TRUE(LumoTakenRequests::Write(record));
    intake_->workQueue().Add(std::move(request), "2.1", "{MARK}", std::nullopt, tmp_ + "Ledra_{G}.arq");
    fake::script().onExecute = [&] {
        connected = false;
        c.happen(*intake_);
    };
    ::testing::internal::CaptureStderr();
    intake_->ProcessAll();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(fake::script().executeCalls, 1) << "the request in hand is finished";
    EXPECT_EQ(CodesOf(Answer(answers_ + "a.ars")), std::vector<int>{2001});
    EXPECT_NE(log.find("požadavek TCP/IP {T-ČAJ} klienta 127.0.0.1:50999: zahozen: " + std::string(c.why)),
              std::string::npos)
        << log;
    EXPECT_TRUE(Records().empty());
    EXPECT_FALSE(fs::exists(copy));
}

INSTANTIATE_TEST_SUITE_P(
    Engine, QueuedTcpRequest,
    ::testing::Values(QueuedTcpCase{"ClientGone", [](TLumoIntake&) {}, "jeho klient už není připojen"},
                      QueuedTcpCase{"LumoStopped", [](TLumoIntake& m) { m.StopServer(); }, "Lumo bylo zastaveno"},
                      QueuedTcpCase{"LumoEnds", [](TLumoIntake& m) { m.RequestStop(); }, "Lumo končí"}),
    [](const ::testing::TestParamInfo<QueuedTcpCase>& info) { return std::string(info.param.name); });

// A run that dies after delivering the answer but before its archive
// copies: the next run writes the copies and never answers it again.
TEST_F(HostileTest, RunThatDiesBetweenTheAnswerAndTheArchiveLeavesTheCopiesToTheNext)
{
    Drop("a.arq", "{A}", 100, answers_ + "a.ars");
    InARunThatDies([&] {
        machine_->SetOnAnswered([](TLumoMachine&, const TPOSARequest&) { _exit(9); });
        intake_->ReadTick();
    });
    const std::string delivered = TestFolder::Read(answers_ + "a.ars");
    ASSERT_EQ(CodesOf(Answer(answers_ + "a.ars")), std::vector<int>{2001});
    // The device's exchange may be there; the request and its answer are not.
    EXPECT_EQ(CountEnding(NamesUnder(archive_), ".arq"), 0);
    EXPECT_EQ(CountEnding(NamesUnder(archive_), ".ars"), 0);
    ASSERT_EQ(Records().size(), 1u);

    EXPECT_EQ(intake_->ReadTick(), 0);
    EXPECT_TRUE(answered_.empty()) << "not answered a second time";
    EXPECT_EQ(TestFolder::Read(answers_ + "a.ars"), delivered);
    const auto archived = NamesUnder(archive_);
    EXPECT_EQ(CountEnding(archived, ".arq"), 1) << ::testing::PrintToString(archived);
    ASSERT_EQ(CountEnding(archived, ".ars"), 1) << ::testing::PrintToString(archived);
    EXPECT_TRUE(Records().empty());
    // Only the lock file, the kept answers and this run's run file stay in
    // the temporary folder (the dead run's went with its leftovers).
    EXPECT_EQ(TestFolder::List(tmp_), (std::vector<std::string>{
                                          "Kept", platform::RunFileName(platform::CurrentProcess()), "UniqLck.acc"}));
}

// What killed runs leave in the temporary folder goes once it is old enough
// to be no write in progress; files that are not Lumo's stay.
TEST_F(HostileTest, LeftoversOfKilledRunsAreRemovedAndForeignFilesKept)
{
    const auto old = [](const std::string& path) {
        const timeval times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
    };
    // The request a run had copied but not yet recorded: its source is still in the input folder.
    Drop("a.arq", "{A}", 100, answers_ + "a.ars");
    const std::string orphanRequest = tmp_ + "{11111111-2222-3333-4444-555555555555}.tmp";
    fs::copy_file(in_ + "a.arq", orphanRequest);
    TPOSAResponse response;
    response.SetAuthorMessage(std::make_unique<TPOSAAuthorMessage>());
    response.SetData(CreatePOSAResponseData(TPOSARequestType::Ping));
    const std::string orphanAnswer = tmp_ + "{22222222-2222-3333-4444-555555555555}.tmp";
    ASSERT_TRUE(response.SaveToFile(orphanAnswer));
    const std::string partialRecord =
        tmp_ + "{33333333-2222-3333-4444-555555555555}.taken.{44444444-2222-3333-4444-555555555555}.part";
    TestFolder::Write(partialRecord, "holder=12");
    const std::string storedTcp = tmp_ + "Pokladna_{55555555-2222-3333-4444-555555555555}.arq";
    TestFolder::Write(storedTcp, TestFolder::Read(in_ + "a.arq"));
    // A device's exchange files (VeriFi's request holds a whole receipt), by Lumo's own names.
    const std::string device = tmp_ + "{66666666-2222-3333-4444-555555555555}.tmp";
    TestFolder::Write(device, "FS_CMND_PRINT_ZREPORT čšž");
    const std::string appendix =
        tmp_ + "{66666666-2222-3333-4444-555555555555}_{99999999-2222-3333-4444-555555555555}.tmp";
    TestFolder::Write(appendix, "Účtenka č. 7: 12,50 €");
    // The answer writer's temporary files, in the temporary and the output folder.
    const std::string answerInTmp = tmp_ + ".lumo-AAAAAAAA-2222-3333-4444-555555555555.tmp";
    const std::string answerInOut = out_ + ".lumo-BBBBBBBB-2222-3333-4444-555555555555.tmp";
    TestFolder::Write(answerInTmp, "<lumo><response/>");
    TestFolder::Write(answerInOut, "<lumo><response/>");
    // The configuration's replacement, and its backup's, beside it.
    const std::string cfgPart = cfgPath_ + ".{CCCCCCCC-2222-3333-4444-555555555555}.part";
    const std::string backupPart = cfgPath_ + ".bak.{DDDDDDDD-2222-3333-4444-555555555555}.part";
    TestFolder::Write(cfgPart, "<lumo><cfg><machine><id>{Ž}</id>");
    TestFolder::Write(backupPart, "<lumo>");
    // An archive copy of this month cut off by the kill.
    const std::string month = platform::IncludeTrailingPathDelimiter(ArchiveMonthFolder(machine_->cfg(), platform::Now()));
    fs::create_directories(month);
    const std::string archivePart = month + "objednávka.arq.{ABABABAB-2222-3333-4444-555555555555}.part";
    TestFolder::Write(archivePart, "<lumo><request");
    const std::string young =
        tmp_ + "{77777777-2222-3333-4444-555555555555}.taken.{88888888-2222-3333-4444-555555555555}.part";
    TestFolder::Write(young, "holder=13");
    // An exchange file two minutes old: VeriFi may still be working on it.
    const std::string exchanging = tmp_ + "{12121212-2222-3333-4444-555555555555}.tmp";
    TestFolder::Write(exchanging, "FS_CMND_PRINT_XREPORT");
    const timeval twoMinutes[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    ASSERT_EQ(::utimes(exchanging.c_str(), twoMinutes), 0);
    // Files of the shop, named like Lumo's but not by Lumo's rule: never touched.
    std::vector<std::string> foreign = {tmp_ + "poznámky.tmp", tmp_ + "{nie-je-guid}.tmp", tmp_ + ".skryté.tmp",
                                        tmp_ + "zaloha.part", tmp_ + "objednávka.arq",
                                        out_ + ".lumo-BBBBBBBB-2222-3333-4444-55555555555.tmp", out_ + "hotovo.tmp",
                                        out_ + ".BBBBBBBB-2222-3333-4444-555555555555.tmp",
                                        tmp_ + ".AAAAAAAA-2222-3333-4444-555555555555.tmp",
                                        folder_.sub("Lumo") + ".lumo-CCCCCCCC-2222-3333-4444-555555555555.tmp",
                                        cfgPath_ + ".stará.part", cfgPath_ + ".ini.{CCCCCCCC-2222-3333-4444-555555555555}.part",
                                        month + "poznámka.part"};
    for (const std::string& path : foreign)
        TestFolder::Write(path, "čšž");
    std::vector<std::string> gone = {orphanRequest, orphanAnswer, partialRecord, storedTcp, device,    appendix,
                                     answerInTmp,   answerInOut,  cfgPart,       backupPart, archivePart};
    for (const std::string& path : gone)
        old(path);
    for (const std::string& path : foreign)
        old(path);
    // The run file of a run that ended (nobody holds its lock) goes at any
    // age; the one of a living run (this one) stays.
    const std::string endedRun = tmp_ + platform::RunFileName(platform::ProcessIdentity::FromText(
                                            "999999999 1 " + platform::CurrentProcess().bootId));
    TestFolder::Write(endedRun, "");
    gone.push_back(endedRun);
    ASSERT_TRUE(platform::HoldRunLock(tmp_));
    foreign.push_back(tmp_ + platform::RunFileName(platform::CurrentProcess()));

    Restart();  // a new start
    EXPECT_EQ(intake_->ReadTick(), 1);
    EXPECT_EQ(CodesOf(Answer(answers_ + "a.ars")), std::vector<int>{2001});
    EXPECT_EQ(answered_.size(), 1u) << "the request is answered once, from its source";
    for (const std::string& path : gone)
        EXPECT_FALSE(fs::exists(path)) << path;
    foreign.push_back(young);
    foreign.push_back(exchanging);
    for (const std::string& kept : foreign)
        EXPECT_TRUE(fs::exists(kept)) << kept;
}

// The archive copies cut off by a kill are looked for in this month's and
// the last month's folder, the last month found by the calendar.
TEST_F(HostileTest, ArchiveLeftoversOfTheLastMonthGoAcrossTheYearsEnd)
{
    struct Case {
        const char* name;
        platform::LocalDateTime now;
        const char* lastMonth;
    };
    const Case cases[] = {
        {"in January", {2027, 1, 15, 12, 0, 0, 0}, "2026_12"},
        {"on the first of March of a leap year", {2028, 3, 1, 0, 0, 1, 0}, "2028_02"},
        {"on the last of December", {2026, 12, 31, 23, 59, 59, 0}, "2026_11"},
    };
    for (const Case& c : cases) {
        platform::ScopedFixedClock clock(c.now);
        const std::string folder = archive_ + c.lastMonth + "/";
        fs::create_directories(folder);
        const std::string part = folder + "účtenka.arq.{ABABABAB-2222-3333-4444-555555555555}.part";
        TestFolder::Write(part, "<lumo><request");
        const timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimes(part.c_str(), hourAgo), 0);
        Restart();
        EXPECT_EQ(intake_->ReadTick(), 0) << c.name;
        EXPECT_FALSE(fs::exists(part)) << c.name;
    }
}

// A folder a request named for its answer is another program's folder (a
// shop's, /tmp): only what Lumo's answer writer left there under its own
// mark goes, and only once this run wrote an answer there itself.
TEST_F(HostileTest, AnswerWriterLeftoversGoOnlyFromFoldersThisRunWroteInto)
{
    // A folder reached through a link: the answer may not go there.
    const std::string elsewhere = folder_.sub("Elsewhere");
    fs::create_directory_symlink(elsewhere, answers_ + "link");
    struct Case {
        const char* name;
        std::string path;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {"Lumo's own, old", answers_ + ".lumo-EEEEEEEE-2222-3333-4444-555555555555.tmp", true, true},
        {"Lumo's own, young", answers_ + ".lumo-FFFFFFFF-2222-3333-4444-555555555555.tmp", false, false},
        {"look-alike without Lumo's mark", answers_ + ".EEEEEEEE-2222-3333-4444-555555555555.tmp", true, false},
        {"a shop's hidden file", answers_ + ".objednávka.tmp", true, false},
        {"Lumo's mark in a folder never written into", elsewhere + ".lumo-ABABABAB-2222-3333-4444-555555555555.tmp",
         true, false},
    };
    const timeval times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const Case& c : cases) {
        TestFolder::Write(c.path, "<lumo><response/> čšž");
        if (c.old) {
            ASSERT_EQ(::utimes(c.path.c_str(), times), 0) << c.name;
        }
    }
    Drop("a.arq", "{A}", 100, answers_ + "a.ars");
    Drop("b.arq", "{B}", 200, answers_ + "link/b.ars");
    EXPECT_EQ(intake_->ReadTick(), 2);
    EXPECT_EQ(CodesOf(Answer(answers_ + "a.ars")), std::vector<int>{2001});
    EXPECT_FALSE(fs::exists(elsewhere + "b.ars")) << "no answer through a link";
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(c.path), !c.removed) << c.name;
}

// What durability costs over TCP/IP: a request that reaches no device is
// never read by a recovery (a run that ends drops it, and its client sends
// it again), so its document is stored without flushes of its own; only
// its working copy and record are flushed, for the request that does reach
// a device.
TEST_F(HostileTest, TcpRequestWithoutADeviceCostsAtMostSixFlushes)
{
    machine_->cfg().machine().SetCommunicationMode(LumoCommMode::TCPIP);
    std::vector<std::string> sent;
    machine_->SetClientSender([&](const std::string&, const std::string& bytes) {
        sent.push_back(bytes);
        return true;
    });
    auto request = NewRequest(std::make_unique<TPOSAPing>(), "NEZNÁMY");
    request->SetId("{T-ČAJ-1}");
    request->AuthorMessage->SetResponseFileName("odpověď.ars");
    std::string text;
    ASSERT_TRUE(request->SaveToString(text));
    // This run's run file lies there from its first record on, once.
    ASSERT_TRUE(platform::HoldRunLock(tmp_));
    const std::size_t filesBefore = TestFolder::List(tmp_).size();
    const std::uint64_t before = platform::FileSyncCount();
    intake_->ServerClientDocument("{MARK}", text);
    EXPECT_EQ(TestFolder::List(tmp_).size(), filesBefore + 2) << "its working copy and record, nothing else";
    EXPECT_EQ(intake_->ReadTick(), 1);
    const std::uint64_t flushes = platform::FileSyncCount() - before;
    std::cout << "[ figure   ] a TCP/IP request without a device: " << flushes << " flushes\n";
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("-1003"), std::string::npos) << "an unknown caller: " << sent[0];
    EXPECT_LE(flushes, 6u);
    EXPECT_TRUE(Records().empty());
}

// What durability costs: a file request that reaches no device (its caller
// is not configured) is taken, answered, recorded and archived with at most
// seven flushes, alone or in a batch, and when a later run recovers it.
TEST_F(HostileTest, FileRequestCostsAtMostSevenFlushes)
{
    const auto drop = [&](int n) {
        auto request = NewRequest(std::make_unique<TPOSAPing>(), "NEZNÁMY");
        request->SetId("{R-" + std::to_string(n) + "}");
        request->AuthorMessage->SetResponseFileName(answers_ + "r" + std::to_string(n) + ".ars");
        ASSERT_TRUE(request->SaveToFile(in_ + "r" + std::to_string(n) + ".arq"));
    };
    struct Case {
        const char* name;
        int files;
        bool recovered;  // taken by a run that died, answered by the next
    };
    const Case cases[] = {{"one file", 1, false}, {"a batch", 40, false}, {"a recovered batch", 40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(answers_))
            fs::remove(entry.path());
        for (int n = 0; n < c.files; ++n)
            drop(n);
        if (c.recovered) {
            ASSERT_NO_FATAL_FAILURE(TakenByARunThatDies(c.files));
        }
        const std::uint64_t before = platform::FileSyncCount();
        EXPECT_EQ(intake_->ReadTick(), c.files);
        const std::uint64_t flushes = platform::FileSyncCount() - before;
        EXPECT_LE(flushes, 7u * static_cast<std::uint64_t>(c.files)) << flushes << " flushes";
        for (int n = 0; n < c.files; ++n)
            EXPECT_EQ(CodesOf(Answer(answers_ + "r" + std::to_string(n) + ".ars")).at(0), -1003);
        EXPECT_TRUE(Records().empty());
        EXPECT_TRUE(TestFolder::List(in_).empty());
    }
}

// Only what a recovery reads is flushed: the working copy, the record and
// its marks, the answer. Neither the device's exchange log nor the archive
// copies are, nor are their folders. A file request costs as many flushes
// as the table says, alone, in a batch (the temporary folder is flushed
// once for the whole batch), and when a later run recovers it.
struct FlushCost {
    const char* name;
    bool device;     // its caller is served by the device
    int files;
    bool recovered;  // taken by a run that died, answered by the next
    std::uint64_t perRequest;
    std::uint64_t perBatch;
};

class FlushCostTest : public HostileTest, public ::testing::WithParamInterface<FlushCost> {};

TEST_P(FlushCostTest, FlushesOnlyWhatARecoveryReads)
{
    const FlushCost& c = GetParam();
    for (int n = 0; n < c.files; ++n) {
        auto request = NewRequest(std::make_unique<TPOSAPing>(), c.device ? CallerId : "NEZNÁMY");
        request->SetId("{R-" + std::to_string(n) + "}");
        request->AuthorMessage->SetResponseFileName(answers_ + "odpoveď" + std::to_string(n) + ".ars");
        ASSERT_TRUE(request->SaveToFile(in_ + "požiadavka" + std::to_string(n) + ".arq"));
    }
    if (c.recovered) {
        ASSERT_NO_FATAL_FAILURE(TakenByARunThatDies(c.files));
    }
    const std::uint64_t before = platform::FileSyncCount();
    EXPECT_EQ(intake_->ReadTick(), c.files);
    const std::uint64_t flushes = platform::FileSyncCount() - before;
    EXPECT_EQ(flushes, c.perRequest * static_cast<std::uint64_t>(c.files) + c.perBatch);
    EXPECT_EQ(fake::script().executeCalls, c.device ? c.files : 0);
    for (int n = 0; n < c.files; ++n)
        EXPECT_EQ(CodesOf(Answer(answers_ + "odpoveď" + std::to_string(n) + ".ars")).at(0), c.device ? 2001 : -1003);
    EXPECT_TRUE(Records().empty());
    // The device's exchange log and the archive copies were written all the same.
    const std::vector<std::string> archived = NamesUnder(archive_);
    EXPECT_EQ(CountEnding(archived, ".arq"), c.files);
    EXPECT_EQ(CountEnding(archived, ".srq"), c.device ? c.files : 0);
}

INSTANTIATE_TEST_SUITE_P(
    HostileTest, FlushCostTest,
    ::testing::Values(
        // The working copy and the record (2) and their folder (1), the answer
        // and its folder (2), the record's answered mark (1).
        FlushCost{"OneFileWithoutDevice", false, 1, false, 6, 0},
        FlushCost{"ABatchWithoutDevice", false, 20, false, 5, 1},
        // And the record's mark before the device has it (1), the answer
        // kept for a resend and its folder (2).
        FlushCost{"OneFileForTheDevice", true, 1, false, 9, 0},
        FlushCost{"ABatchForTheDevice", true, 20, false, 8, 1},
        // The record taken over (1), the answer (2), the answered mark (1):
        // it never reached a device, so nothing is kept for a resend.
        FlushCost{"OneRecoveredRecord", false, 1, true, 4, 0},
        FlushCost{"ABatchOfRecoveredRecords", false, 20, true, 4, 0},
        // And the mark before the device has it (1), the answer kept for a
        // resend and its folder (2).
        FlushCost{"ARecoveredRecordForTheDevice", true, 1, true, 7, 0}),
    [](const ::testing::TestParamInfo<FlushCost>& info) { return std::string(info.param.name); });

// A mark added to a record counts only once it is whole: one cut short by a
// power cut was never flushed, so nothing that relied on it has happened.
TEST_F(HostileTest, AMarkCutShortCountsAsNeverWritten)
{
    const std::string copy = tmp_ + "{0D5E1A2B-3C4D-4E5F-8A9B-0C1D2E3F4A5B}.tmp";
    TLumoTakenRequest taken;
    taken.copy = copy;
    taken.holder = platform::CurrentProcess();
    taken.source = in_ + "požiadavka.arq";
    ASSERT_TRUE(LumoTakenRequests::Write(taken));
    const std::string record = LumoTakenRequests::RecordName(copy);
    const auto append = [&](const std::string& bytes) { std::ofstream(record, std::ios::app | std::ios::binary) << bytes; };

    append("running=12");  // no line end: cut short
    auto read = LumoTakenRequests::Read(copy);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->running);

    append("34 56\nanswer=" + tmp_ + "odpoveď.tmp\narchive=" + archive_ + "\nguid={G}\n");  // no start line
    read = LumoTakenRequests::Read(copy);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->running);
    EXPECT_FALSE(read->answered);

    append("start=4.5\n");
    read = LumoTakenRequests::Read(copy);
    ASSERT_TRUE(read && read->answered);
    EXPECT_EQ(read->answered->answerCopy, tmp_ + "odpoveď.tmp");
    EXPECT_EQ(read->answered->start, 4.5);
    // Rewritten whole (taken over by another run), it keeps both.
    ASSERT_TRUE(LumoTakenRequests::Write(*read, nullptr, platform::SafeSync::File));
    read = LumoTakenRequests::Read(copy);
    ASSERT_TRUE(read && read->answered);
    EXPECT_TRUE(read->running);
    EXPECT_EQ(read->answered->requestGuid, "{G}");
}

// Each mark costs one flush of the record, and so does a record taken over
// by another run: a line added at its end, no new file. A record replaced
// whole without its folder flushed gets the folder flushed with the next
// mark, once.
TEST_F(HostileTest, AMarkIsOneFlushAndSettlesARecordReplacedBefore)
{
    const std::string copy = tmp_ + "{1D5E1A2B-3C4D-4E5F-8A9B-0C1D2E3F4A5B}.tmp";
    TLumoTakenRequest taken;
    taken.copy = copy;
    taken.holder = platform::CurrentProcess();
    taken.source = in_ + "požiadavka.arq";
    ASSERT_TRUE(LumoTakenRequests::Write(taken));
    const auto flushesOf = [](const std::function<bool()>& step) {
        const std::uint64_t before = platform::FileSyncCount();
        EXPECT_TRUE(step());
        return platform::FileSyncCount() - before;
    };
    const TLumoAnsweredRequest answered{tmp_ + "odpoveď.tmp", archive_, "{G}", 1.0};
    EXPECT_EQ(flushesOf([&] { return LumoTakenRequests::MarkRunning(copy); }), 1u);
    auto released = LumoTakenRequests::Read(copy);
    ASSERT_TRUE(released);
    released->holder = platform::ProcessIdentity();
    EXPECT_EQ(flushesOf([&] { return LumoTakenRequests::Write(*released, nullptr, platform::SafeSync::File); }), 1u);
    EXPECT_EQ(flushesOf([&] { return LumoTakenRequests::MarkAnswered(copy, answered); }), 1u);
    auto read = LumoTakenRequests::Read(copy);
    ASSERT_TRUE(read && read->answered);
    EXPECT_TRUE(read->running);
    EXPECT_EQ(read->holder.ToText(), platform::ProcessIdentity().ToText());
    // No file of its own for the mark.
    EXPECT_FALSE(fs::exists(LumoTakenRequests::RunningName(copy)));

    taken.client = "127.0.0.1";  // another record under the same name, replaced whole
    EXPECT_EQ(flushesOf([&] { return LumoTakenRequests::Write(taken, nullptr, platform::SafeSync::File); }), 1u);
    EXPECT_EQ(flushesOf([&] { return LumoTakenRequests::MarkAnswered(copy, answered); }), 2u);
    EXPECT_EQ(flushesOf([&] { return LumoTakenRequests::MarkRunning(copy); }), 1u);
    read = LumoTakenRequests::Read(copy);
    ASSERT_TRUE(read && read->answered);
    EXPECT_EQ(read->client, "127.0.0.1");
}

// Archive copies that cannot be written are said once, naming the folder and
// the reason; the requests are answered all the same.
struct ArchiveFault {
    const char* name;
    // Makes the archive unusable; returns its folder, or "" to skip the case here.
    std::function<std::string(const std::string& scratch, std::unique_ptr<testfiles::FullDisk>& disk)> make;
    const char* reason;
};

class ArchiveFaultTest : public HostileTest, public ::testing::WithParamInterface<ArchiveFault> {};

TEST_P(ArchiveFaultTest, IsReportedOnceAndTheAnswersStillGo)
{
    std::unique_ptr<testfiles::FullDisk> disk;
    const std::string folder = GetParam().make(folder_.sub("scratch"), disk);
    if (folder.empty())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    machine_->cfg().machine().SetDirArchive(folder);
    std::vector<std::string> troubles;
    machine_->SetOnTrouble([&](const std::string& text) { troubles.push_back(text); });
    Drop("a.arq", "{A}", 100, answers_ + "a.ars");
    Drop("b.arq", "{B}", 200, answers_ + "b.ars");
    Drop("c.arq", "{C}", 300, answers_ + "c.ars");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(intake_->ReadTick(), 3);
    const std::string log = ::testing::internal::GetCapturedStderr();
    for (const char* name : {"a.ars", "b.ars", "c.ars"})
        EXPECT_EQ(CodesOf(Answer(answers_ + name)), std::vector<int>{2001}) << name;
    ASSERT_EQ(troubles.size(), 1u) << ::testing::PrintToString(troubles);
    EXPECT_NE(troubles[0].find(folder), std::string::npos) << troubles[0];
    EXPECT_NE(troubles[0].find(GetParam().reason), std::string::npos) << troubles[0];
    EXPECT_NE(log.find(troubles[0]), std::string::npos) << log;
    EXPECT_TRUE(Records().empty());

    // Once copies go in again, a later failure is said again.
    if (disk)
        disk->Free();
    machine_->cfg().machine().SetDirArchive(archive_);
    Drop("d.arq", "{D}", 400, answers_ + "d.ars");
    EXPECT_EQ(intake_->ReadTick(), 1);
    EXPECT_EQ(CountEnding(NamesUnder(archive_), ".ars"), 1);
    machine_->cfg().machine().SetDirArchive(folder);
    if (disk) {
        ASSERT_TRUE(disk->Fill());
    }
    Drop("e.arq", "{E}", 500, answers_ + "e.ars");
    EXPECT_EQ(intake_->ReadTick(), 1);
    EXPECT_EQ(troubles.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ArchiveFaultTest,
    ::testing::Values(
        ArchiveFault{"FolderThatIsAFile",
                     [](const std::string& scratch, std::unique_ptr<testfiles::FullDisk>&) {
                         TestFolder::Write(scratch + "Archív", "no folder");
                         return scratch + "Archív/";
                     },
                     "Not a directory"},
        ArchiveFault{"FullDisk",
                     [](const std::string&, std::unique_ptr<testfiles::FullDisk>& disk) {
                         disk = std::make_unique<testfiles::FullDisk>();
                         if (!disk->Available())
                             return std::string();
                         const std::string folder = disk->Sub("Archív");
                         return disk->Fill() ? folder : std::string();
                     },
                     "No space left on device"}),
    [](const ::testing::TestParamInfo<ArchiveFault>& info) { return std::string(info.param.name); });

// A full temporary folder: requests stay in the input folder untouched (not
// rejected as unreadable) until there is room, and that is said once.
TEST_F(HostileTest, FullTemporaryFolderLeavesRequestsInTheInputFolder)
{
    testfiles::FullDisk disk;
    if (!disk.Available())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string tmp = disk.Sub("Tmp");
    machine_->cfg().machine().SetDirTmp(tmp);
    intake_->SetRejectRule(1, 0);
    std::vector<std::string> troubles;
    machine_->SetOnTrouble([&](const std::string& text) { troubles.push_back(text); });
    Drop("a.arq", "{A}", 100, answers_ + "a.ars");
    const std::string request = TestFolder::Read(in_ + "a.arq");
    // The lock file first, then no room.
    std::string error;
    ASSERT_TRUE(intake_->EnsureLockFile(error)) << error;
    ASSERT_TRUE(disk.Fill());
    for (int tick = 0; tick < 4; ++tick)
        EXPECT_EQ(intake_->ReadTick(), 0);
    EXPECT_EQ(TestFolder::Read(in_ + "a.arq"), request);
    EXPECT_FALSE(fs::exists(DirRejectedOf(in_)));
    ASSERT_EQ(troubles.size(), 1u) << ::testing::PrintToString(troubles);
    EXPECT_NE(troubles[0].find("No space left on device"), std::string::npos) << troubles[0];

    disk.Free();
    EXPECT_EQ(intake_->ReadTick(), 1);
    EXPECT_EQ(CodesOf(Answer(answers_ + "a.ars")), std::vector<int>{2001});
}
