// The shared talk layer and runner with a small line family of the tests'
// own (one request line, one answer line): missing answers, the family's log
// byte form, the port opened per talk or kept open, commands that get no
// answer, exchange events and command talks added while a talk runs, the
// holder plumbing, and stamps from the program clock.
#include "devices/common/CommunicatorHolder.h"
#include "deviceedge/CommandStack.h"
#include "deviceedge/TalkRunner.h"
#include "platform/Clock.h"
#include "platform/SerialPortName.h"
#include "platform/XmlDom.h"
#include "sim/LineDeviceSim.h"
#include "sim/PtyLine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using devstack::TTalkResult;

// Lines "WORD<TAB>REQ<LF>" answered by "WORD<TAB>RSP<TAB>code<LF>"; code 0 is
// success. NOTE lines get no answer.
struct LineFamily {
    // The three element names shape the XML log. A command talk's element holds a child named
    // after CommandElement, which the first test looks up as "lineCommand".
    static constexpr const char* RootElement = "lineCommunication";
    static constexpr const char* TalkElement = "lineTalk";
    static constexpr const char* CommandElement = "lineCommand";
    static constexpr devstack::TSerialLineSettings LineSettings{};
    // This word opens the request line, and TLineRq::GetRqFields adds the rest: kind 0 goes out as
    // "PING\tREQ\n". A kind other than 0 or 1 falls through to NOTE.
    static std::string CommandCode(std::uint8_t kind) { return kind == 0 ? "PING" : kind == 1 ? "PRINT" : "NOTE"; }
    static std::string CommandName(std::uint8_t kind) { return CommandCode(kind); }
    // This becomes the Report of a command whose parsed answer fails IsSuccess, an empty answer
    // included when no missing text is set.
    static std::string BadSuccessText() { return "line command result bad success"; }
    // Tabs and line feeds readable in the log.
    static std::string FormatLogBytes(const std::string& bytes)
    {
        // Other characters pass unchanged, so "PING\tREQ\n" is logged as "PING/tREQ/n". The form
        // cannot be turned back, because a literal "/t" in the bytes would look the same as a
        // marked tab.
        std::string out;
        for (char c : bytes)
            out += c == '\t' ? std::string("/t") : c == '\n' ? std::string("/n") : std::string(1, c);
        return out;
    }
};
using TLineTalk = devstack::TTalk<LineFamily>;
using TLineFailure = devstack::TStackException<LineFamily>;
using TLineOptions = devstack::TTalkRunOptions<TLineTalk>;

// A communicator as a family writes one: its line and the shared runner with the family's options.
class TLineCommunicator {
public:
    TLineCommunicator(std::uint8_t portNumber, std::uint32_t rsWait, TLineOptions options = {})
        : line_(portNumber, 7, LineFamily::LineSettings), runner_(line_, std::move(options)), rsWait_(rsWait)
    {
    }
    // The port is given by name here. With the fixture's link for port 4 in place, "COM4" reaches
    // the same simulated device as port number 4.
    TLineCommunicator(const std::string& portName, std::uint32_t rsWait, TLineOptions options = {})
        : line_(portName, 9600, LineFamily::LineSettings), runner_(line_, std::move(options)), rsWait_(rsWait)
    {
    }
    // The wait set at construction applies to each talk run here. A failed talk leaves as
    // TLineFailure, so callers that go on afterwards have to catch it.
    void Execute(TLineTalk& talk) { runner_.Execute(talk, rsWait_); }
    devstack::TSerialLine& Line() { return line_; }

private:
    // Members are built in the order they are declared, and runner_ is built from line_, so line_
    // has to stay above it. The tests watch the runner open and close the port through this
    // object.
    devstack::TSerialLine line_;
    devstack::TTalkRunner<TLineFailure, TLineTalk> runner_;
    std::uint32_t rsWait_;
};

// With missingResponseText set, silence gives the command talk the result missingResponse with
// this text, and the same text is raised. Left unset, the empty answer goes on to the parse
// instead.
TLineOptions MissingAnswerOptions()
{
    TLineOptions options;
    options.missingResponseText = "missing answer";
    return options;
}

// The port then stays open after Execute, also when the talk failed. By default it is closed at
// the end of each talk.
TLineOptions KeepOpenOptions()
{
    TLineOptions options;
    options.keepsPortOpen = true;
    return options;
}

// The kind is a template argument, so one class serves PING, PRINT and NOTE. The command word
// itself comes from the family's CommandCode.
template <class F, std::uint8_t Kind>
class TLineRq : public devstack::TCommandRqData<F> {
public:
    std::uint8_t GetCommandKind() const override { return Kind; }
    void GetRqFields(devstack::TCommandDataList& list) const override { list.Add("dir", "\tREQ", "\n", "REQ"); }
};

// The answer is taken apart in two steps: SplitResponse cuts the line into parts and SetRsFields
// picks the code out of them. IsSuccess then judges the stored code.
template <class F>
class TLineRs : public devstack::TCommandRsData<F> {
public:
    using devstack::TCommandRsData<F>::TCommandRsData;
    // The comparison is on text, so an empty Code, as left by an answer with too few parts, is a
    // failure just like "5".
    bool IsSuccess() const override { return Code == "0"; }
    std::string GetReturnCodeText() const override { return Code; }
    void SplitResponse(const std::string& raw, devstack::TParts& parts, std::string& rest) const override
    {
        // Cutting at the line feed keeps it out of the last part: "PING\tRSP\t0\n" gives "PING",
        // "RSP" and "0". Without a line feed, find returns npos and substr keeps the whole text.
        devstack::SplitText(raw.substr(0, raw.find('\n')), "\t", parts);
        rest.clear();
    }
    // The code is the third part. A shorter or empty answer must not index past the end, so it
    // leaves Code empty, which IsSuccess refuses.
    void SetRsFields(const devstack::TParts& parts) override { Code = parts.size() > 2 ? parts[2] : ""; }
    void GetRsFields(devstack::TCommandDataList& list) const override { list.Add("code", Code, {}, Code); }
    std::string Code;
};

template <class F, std::uint8_t Kind>
using TLineCommand = devstack::TCommandOf<F, TLineRq<F, Kind>, TLineRs<F>>;

// The kind is known at run time but the command types need it at compile time, so each kind gets
// its own branch. The caller owns the result until it is moved into a talk.
template <class F>
std::unique_ptr<devstack::TCommandTalk<F>> CommandTalk(std::uint8_t kind)
{
    if (kind == 0)
        return std::make_unique<devstack::TCommandTalk<F>>(std::make_unique<TLineCommand<F, 0>>());
    if (kind == 1)
        return std::make_unique<devstack::TCommandTalk<F>>(std::make_unique<TLineCommand<F, 1>>());
    // NOTE is paired with TNoneCommandRsData in place of TLineRs, and this makes ExpectsAnswer()
    // false for it. Any kind above 1 ends here.
    return std::make_unique<devstack::TCommandTalk<F>>(
        std::make_unique<devstack::TCommandOf<F, TLineRq<F, 2>, devstack::TNoneCommandRsData<F>>>());
}

// The name "COM4" used in a later test has to match this number, because the fixture links the
// device under it.
constexpr int PortNumber = 4;
constexpr std::uint32_t RsWait = 3000;

// Each test gets a fresh device behind a port link in its own temporary folder, so counts of
// received requests start at zero.
class TalkLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        device.LinkAsPort(dir.path().toStdString() + "/ports", PortNumber);
        device.SetResponder([](const std::string& key, const std::string&, sim::TSimReply& reply) {
            // The key is the word before the first tab. Returning false leaves the line
            // unanswered, which is how NOTE behaves in this family.
            if (key == "NOTE")
                return false;
            // Echoing the key lets a test see whose answer it got: PING is answered by
            // "PING\tRSP\t0\n". A reply queued for a word is used before this one.
            reply.bytes = key + "\tRSP\t0\n";
            return true;
        });
    }
    // The link folder is a setting of the whole program. It is cleared here, before the members
    // are destroyed and the temporary folder is removed with them.
    void TearDown() override { platform::SetSerialPortLinkFolder({}); }

    // Declared before the device, so the folder outlives it: members are destroyed in reverse
    // order.
    QTemporaryDir dir;
    sim::TLineDeviceSim device{sim::MatchLines("\n", "\t")};
};

TEST_F(TalkLayer, AnAnswerThatNeverComesIsMissingAndEndsTheTalk)
{
    platform::SimulatedClock clock;
    // The clock has to outlive its installation, so it is declared first. On simulated time the
    // 3000 ms of silence pass without a real wait.
    platform::ScopedClock installed(clock);
    device.QueueReply("PING", {"", 0, 0, 0, true});
    TLineCommunicator communicator(PortNumber, RsWait, MissingAnswerOptions());
    TLineTalk talk;
    // The talk owns the command talk. The returned pointer stays usable while the talk lives, so
    // the result can be read after the run.
    auto* ping = talk.Add(CommandTalk<LineFamily>(0));
    auto* print = talk.Add(CommandTalk<LineFamily>(1));
    try {
        communicator.Execute(talk);
        // FAIL leaves the test body at once, so the checks below run only after a raised failure.
        FAIL() << "a missing answer passed";
    } catch (const devstack::TStackException<LineFamily>& e) {
        EXPECT_STREQ(e.what(), "missing answer");
    }
    // The command talk keeps the finer result missingResponse, while the talk as a whole ends as
    // error. The PRINT behind it was never reached and stays notSent.
    EXPECT_EQ(ping->Result, TTalkResult::missingResponse);
    EXPECT_EQ(ping->Report, "missing answer");
    EXPECT_EQ(print->Result, TTalkResult::notSent);
    EXPECT_EQ(talk.Result, TTalkResult::error);
    EXPECT_FALSE(communicator.Line().IsOpen());  // closed again, also after the failure

    platform::XmlDocument document;
    auto element = ping->WriteXml(document);
    EXPECT_EQ(element.attribute("result"), "missingResponse");
    EXPECT_EQ(element.attribute("sent"), "PING/tREQ/n");  // the family's log form
    // Nothing was received, so the attributes for the answer and its stamp are left out rather
    // than written empty.
    EXPECT_FALSE(element.hasAttribute("received"));
    EXPECT_FALSE(element.hasAttribute("rsAt"));
    // The command itself is still logged with its request, so a reader of the log can see what
    // stayed unanswered.
    const auto command = element.firstChild("lineCommand");
    ASSERT_FALSE(command.isNull());
    EXPECT_FALSE(command.firstChild("request").isNull());
}

TEST_F(TalkLayer, WithoutAMissingStateAnEmptyAnswerFailsInTheParse)
{
    device.QueueReply("PING", {"", 0, 0, 0, true});
    // No simulated clock is installed in this test, so the wait is kept shorter than RsWait.
    TLineCommunicator communicator(PortNumber, 300, KeepOpenOptions());
    TLineTalk talk;
    auto* ping = talk.Add(CommandTalk<LineFamily>(0));
    EXPECT_THROW(communicator.Execute(talk), TLineFailure);
    // The empty answer yields no third part, so Code is empty and IsSuccess false. The result is
    // therefore error with the family's text, not missingResponse.
    EXPECT_EQ(ping->Result, TTalkResult::error);
    EXPECT_EQ(ping->Report, "line command result bad success");
    EXPECT_TRUE(communicator.Line().IsOpen());  // this family keeps the port

    // The failed talk must not spoil the next one on the port that stayed open. The queued silence
    // was used up by the first PING, so this one gets the device's usual code 0.
    TLineTalk next;
    auto* again = next.Add(CommandTalk<LineFamily>(0));
    communicator.Execute(next);
    EXPECT_EQ(again->Result, TTalkResult::ok);
    EXPECT_TRUE(communicator.Line().IsOpen());
}

// A command that gets no answer: read anyway (the default), nothing read and
// the empty answer taken (FT4000), or nothing read and the exchange left
// notSent (EE's closing packet). The next command's answer is its own.
TEST_F(TalkLayer, ACommandWithoutAnswerIsReadAsTheProtocolSays)
{
    // The field note is the result expected for NOTE, and stamped says whether its answer time is
    // filled in although no answer came.
    struct Case {
        const char* what;
        devstack::TUnansweredRule rule;
        TTalkResult note;
        bool stamped;
    } cases[] = {
        {"takes the empty answer", devstack::TUnansweredRule::takeEmpty, TTalkResult::ok, true},
        {"stays notSent", devstack::TUnansweredRule::notSent, TTalkResult::notSent, false},
    };
    platform::ScopedFixedClock fixed({2026, 3, 4, 5, 6, 7, 89});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases share one device, so the first one's lines have to go before the second one's
        // are compared.
        device.ClearReceived();
        TLineOptions options;
        options.unanswered = c.rule;
        TLineCommunicator communicator(PortNumber, RsWait, options);
        TLineTalk talk;
        auto* note = talk.Add(CommandTalk<LineFamily>(2));
        auto* ping = talk.Add(CommandTalk<LineFamily>(0));
        EXPECT_FALSE(note->ExpectsAnswer());
        EXPECT_TRUE(ping->ExpectsAnswer());
        communicator.Execute(talk);
        EXPECT_EQ(note->Result, c.note);
        EXPECT_EQ(note->GetReceived(), "");
        EXPECT_EQ(note->rqAt().year, 2026);  // written in any case
        // A stamp that was never set reads as year 0.
        EXPECT_EQ(note->rsAt().year, c.stamped ? 2026 : 0);
        EXPECT_EQ(ping->Result, TTalkResult::ok);
        EXPECT_EQ(ping->GetReceived(), "PING\tRSP\t0\n");
        // The NOTE left notSent does not count against the talk: with PING answered, the talk is
        // ok under both rules.
        EXPECT_EQ(talk.Result, TTalkResult::ok);
        // NOTE reached the device in both cases. Its result notSent is about the bookkeeping of
        // the exchange, not about the bytes.
        EXPECT_EQ(device.Requests(), (std::vector<std::string>{"NOTE\tREQ\n", "PING\tREQ\n"}));
    }
}

TEST_F(TalkLayer, EventsAroundAnExchangeAndCommandTalksAddedWhileTheTalkRuns)
{
    TLineCommunicator communicator(PortNumber, RsWait);
    TLineTalk talk;
    std::string order;
    auto* ping = talk.Add(CommandTalk<LineFamily>(0));
    auto* last = talk.Add(CommandTalk<LineFamily>(0));
    // The handlers capture order and talk by reference, so both must live until Execute returns.
    ping->SetOnBeforeExchange([&](auto&) { order += "before;"; });
    ping->SetOnAfterExchange([&](auto& sender) {
        // The sender sits at index 0, so the PRINT is inserted at 1 and the second PING moves from
        // 1 to 2. The pointer last still refers to the same command talk afterwards.
        order += "after;";
        // A print goes right behind the running command talk and runs in the same pass.
        talk.Insert(talk.IndexOf(&sender) + 1, CommandTalk<LineFamily>(1));
    });
    communicator.Execute(talk);
    // The handlers belong to the first PING, so the inserted PRINT and the last PING add nothing
    // to the text.
    EXPECT_EQ(order, "before;after;");
    ASSERT_EQ(talk.Count(), 3);
    EXPECT_EQ(talk.Items(1).GetTalkName(), "PRINT");
    EXPECT_EQ(talk.Items(1).Result, TTalkResult::ok);
    EXPECT_EQ(last->Result, TTalkResult::ok);
    EXPECT_EQ(talk.Result, TTalkResult::ok);
    EXPECT_EQ(device.Requests(), (std::vector<std::string>{"PING\tREQ\n", "PRINT\tREQ\n", "PING\tREQ\n"}));
}

TEST_F(TalkLayer, TheSameCommunicatorRunsOneTalkAfterAnother)
{
    // The port name is used here instead of the number, which also checks that "COM4" resolves to
    // the fixture's link.
    TLineCommunicator communicator("COM4", RsWait);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TLineTalk talk;
        talk.Add(CommandTalk<LineFamily>(0));
        communicator.Execute(talk);
        EXPECT_EQ(talk.Result, TTalkResult::ok);
        // Each round has to open the port anew, since the default options close it after the talk.
        EXPECT_FALSE(communicator.Line().IsOpen());
    }
    EXPECT_EQ(device.Requests().size(), 3u);
}

TEST_F(TalkLayer, StampsComeFromTheProgramClockSoALogReadsTheSameEveryTime)
{
    platform::ScopedFixedClock fixed({2026, 3, 4, 5, 6, 7, 89});
    auto runOnce = [&] {
        TLineCommunicator communicator(PortNumber, RsWait);
        TLineTalk talk;
        talk.Add(CommandTalk<LineFamily>(0));
        // Both Ids are set by hand because the two saved files are compared byte for byte, and an
        // Id that differed between runs would break that.
        talk.Id = "{TALK}";
        talk.Items(0).Id = "{COMMAND}";
        communicator.Execute(talk);
        // Both runs write the same file, so its content is returned as a string before the second
        // run replaces it.
        const std::string file = dir.path().toStdString() + "/talk.xml";
        EXPECT_TRUE(talk.SaveToFile(file));
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string first = runOnce();
    // The clock stands still, so request and answer carry the same stamp. The parts are padded:
    // day 4 becomes "04" and 89 ms becomes "089".
    EXPECT_NE(first.find("rqAt=\"04.03.2026 05:06:07.089\""), std::string::npos) << first;
    EXPECT_NE(first.find("rsAt=\"04.03.2026 05:06:07.089\""), std::string::npos) << first;
    EXPECT_EQ(runOnce(), first);
}

// The configured answer wait of a runner is used in full: 70000 ms
// waits 70 s for the first byte, not 4464 ms (its low 16 bits).
TEST(TalkLayerWait, AnAnswerWaitAbove65535MsIsUsedInFull)
{
    QTemporaryDir dir;
    sim::TPtyLine pty;
    pty.LinkAsPort(dir.path().toStdString() + "/ports", 5);
    platform::SimulatedClock clock;
    platform::ScopedClock installed(clock);
    TLineCommunicator communicator(5, 70000);
    TLineTalk talk;
    auto* ping = talk.Add(CommandTalk<LineFamily>(0));
    const std::int64_t start = clock.monotonicMs();
    // The answer is due at 20000 ms, well after 4464 and well before 70000, so it is caught only
    // if the wait was not cut to 16 bits.
    clock.At(start + 20000, [&] { pty.WriteDelivered("PING\tRSP\t0\n"); });
    EXPECT_NO_THROW(communicator.Execute(talk));
    EXPECT_EQ(ping->Result, TTalkResult::ok);
    EXPECT_EQ(ping->GetReceived(), "PING\tRSP\t0\n");
    // This shows that simulated time really ran up to the answer, so the PING was not satisfied by
    // anything earlier.
    EXPECT_GE(clock.monotonicMs() - start, 20000);
    EXPECT_EQ(pty.Read(1000), "PING\tREQ\n");
    // This test has no fixture to clear the program-wide link folder, so it does so itself.
    platform::SetSerialPortLinkFolder({});
}

// The holder plumbing keeps one communicator for several talks and writes the
// port log only while it is on.
TEST_F(TalkLayer, HolderPlumbingRunsTalksOnOneCommunicatorAndLogsIt)
{
    const std::string log = dir.path().toStdString() + "/PRN1.log";
    // The log path is asked for through a callback that returns an empty string while this is
    // false. Switching it between talks takes effect without building a new plumbing.
    bool logOn = false;
    int created = 0;
    devcommon::TCommunicatorHolderPlumbing<TLineTalk, TLineCommunicator, TLineFailure> plumbing(
        5000,
        [&] {
            // The count shows how often the factory ran; it must still be 1 after the second talk.
            ++created;
            return std::make_unique<TLineCommunicator>(PortNumber, RsWait, KeepOpenOptions());
        },
        [&] { return logOn ? log : std::string(); });

    TLineTalk first;
    first.Add(CommandTalk<LineFamily>(0));
    EXPECT_TRUE(plumbing.Run(first));
    EXPECT_EQ(first.Result, TTalkResult::ok);
    logOn = true;
    TLineTalk second;
    second.Add(CommandTalk<LineFamily>(1));
    EXPECT_TRUE(plumbing.Run(second));
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(plumbing.Holder().HasCommunicator());

    // A refused answer (code 5) still counts as used: the talk holds the failure.
    device.QueueReply("PING", {"PING\tRSP\t5\n"});
    // Run returns true and raises nothing here, although the runner raises a failure for a refused
    // answer. A caller has to look at the talk's Result to learn that the command failed.
    TLineTalk refused;
    refused.Add(CommandTalk<LineFamily>(0));
    EXPECT_TRUE(plumbing.Run(refused));
    EXPECT_EQ(refused.Result, TTalkResult::error);

    std::ifstream in(log, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(text.find("create communicator"), std::string::npos) << text;  // the log was off then
    EXPECT_NE(text.find("ticket communicator\t"), std::string::npos) << text;
}

TEST(TalkResult, MissingCountsAsFailedAndNamesItself)
{
    TLineTalk talk;
    // A talk without command talks counts as notSent, not as ok.
    EXPECT_EQ(devstack::ResultOfItems(talk), TTalkResult::notSent);
    talk.Add(CommandTalk<LineFamily>(0))->SetResult(TTalkResult::ok);
    EXPECT_EQ(devstack::ResultOfItems(talk), TTalkResult::ok);
    // One missing answer outweighs the ok before it, and the talk's result becomes the general
    // error, not missingResponse.
    talk.Add(CommandTalk<LineFamily>(0))->SetMissing("gone");
    EXPECT_EQ(devstack::ResultOfItems(talk), TTalkResult::error);
    EXPECT_STREQ(devstack::GetTalkResultName(TTalkResult::missingResponse), "missingResponse");
    EXPECT_STREQ(devstack::GetTalkResultName(TTalkResult::error), "error");
}

// The line protocols' logs show their TAB and LF separators as two visible characters each.
TEST(LogText, SeparatorsAreMarkedWithTheProtocolsMark)
{
    EXPECT_EQ(devstack::MarkSeparatorsForLog("CONNECT\tREQ\n", '/'), "CONNECT/tREQ/n");
    // Each tab is marked separately, even when two stand together, and the carriage return stays
    // as the raw byte.
    EXPECT_EQ(devstack::MarkSeparatorsForLog("A\t\tB\r\n", '\\'), "A\\t\\tB\r\\n");
    EXPECT_EQ(devstack::MarkSeparatorsForLog("", '/'), "");
}

}  // namespace
