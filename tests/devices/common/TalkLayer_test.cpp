// The shared talk layer and serial communicator with a small line family of
// the tests' own (one request line, one answer line): missing answers, the
// family's log byte form, the open-per-talk policy, exchange events and
// command talks added while a talk runs, and stamps from the program clock.
#include "devices/common/CommunicatorHolder.h"
#include "devices/common/SerialCommunicator.h"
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

// Lines "WORD<TAB>REQ<LF>" answered by "WORD<TAB>RSP<TAB>code<LF>"; code 0 is success.
struct LineFamily {
    static constexpr const char* RootElement = "lineCommunication";
    static constexpr const char* TalkElement = "lineTalk";
    static constexpr const char* CommandElement = "lineCommand";
    static constexpr devstack::TSerialLineSettings LineSettings{};
    static constexpr bool ReopenPerTalk = true;
    static constexpr bool ResponseLoggedOnlyWhenAnswered = true;
    static std::string CommandCode(std::uint8_t kind) { return kind == 0 ? "PING" : "PRINT"; }
    static std::string CommandName(std::uint8_t kind) { return CommandCode(kind); }
    static std::string BadSuccessText() { return "line command result bad success"; }
    static std::string MissingResponseText() { return "missing answer"; }
    // Tabs and line feeds readable in the log.
    static std::string FormatLogBytes(const std::string& bytes)
    {
        std::string out;
        for (char c : bytes)
            out += c == '\t' ? std::string("/t") : c == '\n' ? std::string("/n") : std::string(1, c);
        return out;
    }
};

// The same lines, but an empty answer is parsed (and fails) like any other,
// and the port stays open between talks.
struct KeepOpenFamily {
    static constexpr const char* RootElement = "lineCommunication";
    static constexpr const char* TalkElement = "lineTalk";
    static constexpr const char* CommandElement = "lineCommand";
    static constexpr devstack::TSerialLineSettings LineSettings{};
    static std::string CommandCode(std::uint8_t kind) { return LineFamily::CommandCode(kind); }
    static std::string CommandName(std::uint8_t kind) { return LineFamily::CommandName(kind); }
    static std::string BadSuccessText() { return LineFamily::BadSuccessText(); }
};

template <class F, std::uint8_t Kind>
class TLineRq : public devstack::TCommandRqData<F> {
public:
    std::uint8_t GetCommandKind() const override { return Kind; }
    void GetRqFields(devstack::TCommandDataList& list) const override { list.Add("dir", "\tREQ", "\n", "REQ"); }
};

template <class F>
class TLineRs : public devstack::TCommandRsData<F> {
public:
    using devstack::TCommandRsData<F>::TCommandRsData;
    bool IsSuccess() const override { return Code == "0"; }
    std::string GetReturnCodeText() const override { return Code; }
    void SplitResponse(const std::string& raw, devstack::TParts& parts, std::string& rest) const override
    {
        devstack::SplitText(raw.substr(0, raw.find('\n')), "\t", parts);
        rest.clear();
    }
    void SetRsFields(const devstack::TParts& parts) override { Code = parts.size() > 2 ? parts[2] : ""; }
    void GetRsFields(devstack::TCommandDataList& list) const override { list.Add("code", Code, {}, Code); }
    std::string Code;
};

template <class F, std::uint8_t Kind>
using TLineCommand = devstack::TCommandOf<F, TLineRq<F, Kind>, TLineRs<F>>;

template <class F>
std::unique_ptr<devstack::TCommandTalk<F>> CommandTalk(std::uint8_t kind)
{
    if (kind == 0)
        return std::make_unique<devstack::TCommandTalk<F>>(std::make_unique<TLineCommand<F, 0>>());
    return std::make_unique<devstack::TCommandTalk<F>>(std::make_unique<TLineCommand<F, 1>>());
}

constexpr int PortNumber = 4;
constexpr std::uint32_t RsWait = 3000;

class TalkLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        device.LinkAsPort(dir.path().toStdString() + "/ports", PortNumber);
        device.SetResponder([](const std::string& key, const std::string&, sim::TSimReply& reply) {
            reply.bytes = key + "\tRSP\t0\n";
            return true;
        });
    }
    void TearDown() override { platform::SetSerialPortLinkFolder({}); }

    QTemporaryDir dir;
    sim::TLineDeviceSim device{sim::MatchLines("\n", "\t")};
};

TEST_F(TalkLayer, AnAnswerThatNeverComesIsMissingAndEndsTheTalk)
{
    platform::SimulatedClock clock;
    platform::ScopedClock installed(clock);
    device.QueueReply("PING", {"", 0, 0, 0, true});
    devstack::TSerialCommunicator<LineFamily> communicator(PortNumber, 7, RsWait);
    devstack::TTalk<LineFamily> talk;
    auto* ping = talk.Add(CommandTalk<LineFamily>(0));
    auto* print = talk.Add(CommandTalk<LineFamily>(1));
    try {
        communicator.Execute(talk);
        FAIL() << "a missing answer passed";
    } catch (const devstack::TStackException<LineFamily>& e) {
        EXPECT_STREQ(e.what(), "missing answer");
    }
    EXPECT_EQ(ping->Result, TTalkResult::missingResponse);
    EXPECT_EQ(ping->Report, "missing answer");
    EXPECT_EQ(print->Result, TTalkResult::notSent);
    EXPECT_EQ(talk.Result, TTalkResult::error);
    EXPECT_FALSE(communicator.Line().IsOpen());  // closed again, also after the failure

    platform::XmlDocument document;
    auto element = ping->WriteXml(document);
    EXPECT_EQ(element.attribute("result"), "missingResponse");
    EXPECT_EQ(element.attribute("sent"), "PING/tREQ/n");  // the family's log form
    EXPECT_FALSE(element.hasAttribute("received"));
    const auto command = element.firstChild("lineCommand");
    ASSERT_FALSE(command.isNull());
    EXPECT_FALSE(command.firstChild("request").isNull());
    EXPECT_TRUE(command.firstChild("response").isNull());  // no answer, no response element
}

TEST_F(TalkLayer, WithoutAMissingStateAnEmptyAnswerFailsInTheParse)
{
    device.QueueReply("PING", {"", 0, 0, 0, true});
    devstack::TSerialCommunicator<KeepOpenFamily> communicator(PortNumber, 7, 300);
    devstack::TTalk<KeepOpenFamily> talk;
    auto* ping = talk.Add(CommandTalk<KeepOpenFamily>(0));
    EXPECT_THROW(communicator.Execute(talk), devstack::TStackException<KeepOpenFamily>);
    EXPECT_EQ(ping->Result, TTalkResult::error);
    EXPECT_EQ(ping->Report, "line command result bad success");
    EXPECT_TRUE(communicator.Line().IsOpen());  // this family keeps the port
}

TEST_F(TalkLayer, EventsAroundAnExchangeAndCommandTalksAddedWhileTheTalkRuns)
{
    devstack::TSerialCommunicator<LineFamily> communicator(PortNumber, 7, RsWait);
    devstack::TTalk<LineFamily> talk;
    std::string order;
    auto* ping = talk.Add(CommandTalk<LineFamily>(0));
    auto* last = talk.Add(CommandTalk<LineFamily>(0));
    ping->SetOnBeforeExchange([&](auto&) { order += "before;"; });
    ping->SetOnAfterExchange([&](auto& sender) {
        order += "after;";
        // A print goes right behind the running command talk and runs in the same pass.
        talk.Insert(talk.IndexOf(&sender) + 1, CommandTalk<LineFamily>(1));
    });
    communicator.Execute(talk);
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
    devstack::TSerialCommunicator<LineFamily> communicator("COM4", 7, RsWait);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        devstack::TTalk<LineFamily> talk;
        talk.Add(CommandTalk<LineFamily>(0));
        communicator.Execute(talk);
        EXPECT_EQ(talk.Result, TTalkResult::ok);
        EXPECT_FALSE(communicator.Line().IsOpen());
    }
    EXPECT_EQ(device.Requests().size(), 3u);
}

TEST_F(TalkLayer, StampsComeFromTheProgramClockSoALogReadsTheSameEveryTime)
{
    platform::ScopedFixedClock fixed({2026, 3, 4, 5, 6, 7, 89});
    auto runOnce = [&] {
        devstack::TSerialCommunicator<LineFamily> communicator(PortNumber, 7, RsWait);
        devstack::TTalk<LineFamily> talk;
        talk.Add(CommandTalk<LineFamily>(0));
        talk.Id = "{TALK}";
        talk.Items(0).Id = "{COMMAND}";
        communicator.Execute(talk);
        const std::string file = dir.path().toStdString() + "/talk.xml";
        EXPECT_TRUE(talk.SaveToFile(file));
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string first = runOnce();
    EXPECT_NE(first.find("rqAt=\"04.03.2026 05:06:07.089\""), std::string::npos) << first;
    EXPECT_NE(first.find("rsAt=\"04.03.2026 05:06:07.089\""), std::string::npos) << first;
    EXPECT_EQ(runOnce(), first);
}

// The configured answer wait of a communicator is used in full: 70000 ms
// waits 70 s for the first byte, not 4464 ms (its low 16 bits).
TEST(TalkLayerWait, AnAnswerWaitAbove65535MsIsUsedInFull)
{
    QTemporaryDir dir;
    sim::TPtyLine pty;
    pty.LinkAsPort(dir.path().toStdString() + "/ports", 5);
    platform::SimulatedClock clock;
    platform::ScopedClock installed(clock);
    devstack::TSerialCommunicator<LineFamily> communicator(5, 7, 70000);
    devstack::TTalk<LineFamily> talk;
    auto* ping = talk.Add(CommandTalk<LineFamily>(0));
    const std::int64_t start = clock.monotonicMs();
    clock.At(start + 20000, [&] { pty.WriteDelivered("PING\tRSP\t0\n"); });
    EXPECT_NO_THROW(communicator.Execute(talk));
    EXPECT_EQ(ping->Result, TTalkResult::ok);
    EXPECT_EQ(ping->GetReceived(), "PING\tRSP\t0\n");
    EXPECT_GE(clock.monotonicMs() - start, 20000);
    EXPECT_EQ(pty.Read(1000), "PING\tREQ\n");
    platform::SetSerialPortLinkFolder({});
}

// A family whose talks frame the list with a connect and a disconnect
// command talk of their own: the disconnect also runs after a failure in
// the list, never after a failed connect; a failed connect fails the talk.
class TFramedCommunicator : public devstack::TSerialCommunicator<LineFamily> {
public:
    using TSerialCommunicator::TSerialCommunicator;

    std::unique_ptr<devstack::TCommandTalk<LineFamily>> connect = CommandTalk<LineFamily>(0);
    std::unique_ptr<devstack::TCommandTalk<LineFamily>> disconnect = CommandTalk<LineFamily>(0);

    void RunCommandTalks(devstack::TTalk<LineFamily>& talk) override
    {
        if (talk.Count() == 0)
            return;
        ExecuteCommandTalk(*connect);
        try {
            TSerialCommunicator::RunCommandTalks(talk);
        } catch (...) {
            ExecuteCommandTalk(*disconnect);
            throw;
        }
        ExecuteCommandTalk(*disconnect);
    }
    // A failed connect fails the talk; the disconnect does not count.
    TTalkResult ResultOf(const devstack::TTalk<LineFamily>& talk) const override
    {
        if (talk.Count() > 0 && connect->Result == TTalkResult::error)
            return TTalkResult::error;
        return TSerialCommunicator::ResultOf(talk);
    }
};

TEST_F(TalkLayer, AFamilyFramesTheListWithItsOwnCommandTalks)
{
    struct Case {
        const char* what;
        bool connectRefused;
        bool printRefused;
        TTalkResult connect, print, disconnect, talk;
        std::size_t requests;
    } cases[] = {
        {"all answered", false, false, TTalkResult::ok, TTalkResult::ok, TTalkResult::ok, TTalkResult::ok, 3},
        {"print refused", false, true, TTalkResult::ok, TTalkResult::error, TTalkResult::ok, TTalkResult::error, 3},
        {"connect refused", true, false, TTalkResult::error, TTalkResult::notSent, TTalkResult::notSent,
         TTalkResult::error, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        device.ClearReceived();
        if (c.connectRefused)
            device.QueueReply("PING", {"PING\tRSP\t9\n"});
        if (c.printRefused)
            device.QueueReply("PRINT", {"PRINT\tRSP\t9\n"});
        TFramedCommunicator communicator(PortNumber, 7, RsWait);
        devstack::TTalk<LineFamily> talk;
        auto* print = talk.Add(CommandTalk<LineFamily>(1));
        const bool failed = c.connectRefused || c.printRefused;
        if (failed)
            EXPECT_THROW(communicator.Execute(talk), devstack::TStackException<LineFamily>);
        else
            EXPECT_NO_THROW(communicator.Execute(talk));
        EXPECT_EQ(communicator.connect->Result, c.connect);
        EXPECT_EQ(print->Result, c.print);
        EXPECT_EQ(communicator.disconnect->Result, c.disconnect);
        EXPECT_EQ(talk.Result, c.talk);
        EXPECT_EQ(device.Requests().size(), c.requests);
        EXPECT_FALSE(communicator.Line().IsOpen());
    }
}

// The holder plumbing keeps one communicator for several talks, writes the
// port log only while it is on, and tells a talk the device answered from
// one it did not.
TEST_F(TalkLayer, HolderPlumbingRunsTalksOnOneCommunicatorAndLogsIt)
{
    const std::string log = dir.path().toStdString() + "/PRN1.log";
    bool logOn = false;
    int created = 0;
    devcommon::TStackHolderPlumbing<KeepOpenFamily> plumbing(
        5000,
        [&] {
            ++created;
            return std::make_unique<devstack::TSerialCommunicator<KeepOpenFamily>>(PortNumber, 7, RsWait);
        },
        [&] { return logOn ? log : std::string(); });
    using TPlumbing = decltype(plumbing);

    devstack::TTalk<KeepOpenFamily> first;
    first.Add(CommandTalk<KeepOpenFamily>(0));
    EXPECT_TRUE(plumbing.Run(first));
    EXPECT_TRUE(TPlumbing::FirstCommandAnswered(first));
    logOn = true;
    devstack::TTalk<KeepOpenFamily> second;
    second.Add(CommandTalk<KeepOpenFamily>(1));
    EXPECT_TRUE(plumbing.Run(second));
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(plumbing.Holder().HasCommunicator());

    // A refused answer (code 5) still counts as used: the talk holds the failure.
    device.QueueReply("PING", {"PING\tRSP\t5\n"});
    devstack::TTalk<KeepOpenFamily> refused;
    refused.Add(CommandTalk<KeepOpenFamily>(0));
    EXPECT_TRUE(plumbing.Run(refused));
    EXPECT_EQ(refused.Result, TTalkResult::error);
    EXPECT_FALSE(TPlumbing::FirstCommandAnswered(refused));

    devstack::TTalk<KeepOpenFamily> empty;
    EXPECT_FALSE(TPlumbing::FirstCommandAnswered(empty));

    std::ifstream in(log, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(text.find("create communicator"), std::string::npos) << text;  // the log was off then
    EXPECT_NE(text.find("ticket communicator\t"), std::string::npos) << text;
}

TEST(TalkResult, MissingCountsAsFailedAndNamesItself)
{
    devstack::TTalk<LineFamily> talk;
    EXPECT_EQ(devstack::GetTalkResult(talk), TTalkResult::notSent);
    talk.Add(CommandTalk<LineFamily>(0))->SetResult(TTalkResult::ok);
    EXPECT_EQ(devstack::GetTalkResult(talk), TTalkResult::ok);
    talk.Add(CommandTalk<LineFamily>(0))->SetMissing("gone");
    EXPECT_EQ(devstack::GetTalkResult(talk), TTalkResult::error);
    EXPECT_STREQ(devstack::GetTalkResultName(TTalkResult::missingResponse), "missingResponse");
    EXPECT_STREQ(devstack::GetTalkResultName(TTalkResult::error), "error");
}

// The line protocols' logs show their TAB and LF separators as two visible characters each.
TEST(LogText, SeparatorsAreMarkedWithTheProtocolsMark)
{
    EXPECT_EQ(devstack::MarkSeparatorsForLog("CONNECT\tREQ\n", '/'), "CONNECT/tREQ/n");
    EXPECT_EQ(devstack::MarkSeparatorsForLog("A\t\tB\r\n", '\\'), "A\\t\\tB\r\\n");
    EXPECT_EQ(devstack::MarkSeparatorsForLog("", '/'), "");
}

}  // namespace
