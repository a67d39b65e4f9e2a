// The framed runner of the talk layer with a small line protocol of the
// tests' own (CONNECT, ITEM and DISCONNECT lines, each answered by a line
// with a code; 0 is success): what runs after a failure, which failure is
// raised, what the talk's result counts, and the hooks a protocol adds.
#include "devices/common/CommandStack.h"
#include "devices/common/TalkRunner.h"
#include "platform/SerialPortName.h"
#include "sim/LineDeviceSim.h"
#include "sim/PtyLine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using devstack::TTalkResult;

struct FramedFamily {
    static constexpr const char* RootElement = "framedCommunication";
    static constexpr const char* TalkElement = "framedTalk";
    static constexpr const char* CommandElement = "framedCommand";
    static std::string CommandCode(std::uint8_t kind) { return kind == 0 ? "CONNECT" : kind == 1 ? "ITEM" : "DISCONNECT"; }
    static std::string CommandName(std::uint8_t kind) { return CommandCode(kind); }
    static std::string BadSuccessText() { return "refused"; }
};
using TFailure = devstack::TStackException<FramedFamily>;

template <std::uint8_t Kind>
class TRq : public devstack::TCommandRqData<FramedFamily> {
public:
    std::uint8_t GetCommandKind() const override { return Kind; }
    void GetRqFields(devstack::TCommandDataList& list) const override { list.Add("dir", "\tREQ", "\n", "REQ"); }
};

class TRs : public devstack::TCommandRsData<FramedFamily> {
public:
    using TCommandRsData::TCommandRsData;
    bool IsSuccess() const override { return Code == "0"; }
    void SplitResponse(const std::string& raw, devstack::TParts& parts, std::string& rest) const override
    {
        devstack::SplitText(raw.substr(0, raw.find('\n')), "\t", parts);
        rest.clear();
    }
    void SetRsFields(const devstack::TParts& parts) override { Code = parts.size() > 2 ? parts[2] : ""; }
    void GetRsFields(devstack::TCommandDataList& list) const override { list.Add("code", Code, {}, Code); }
    std::string Code;
};

template <std::uint8_t Kind>
using TLine = devstack::TCommandOf<FramedFamily, TRq<Kind>, TRs>;

struct TFramedLog {
    static constexpr const char* RootElement = "framedCommunication";
    static constexpr const char* TalkElement = "framedTalk";
    static std::string BytesText(const std::string& bytes) { return devstack::MarkSeparatorsForLog(bytes, '/'); }
    static std::string StampText(const platform::LocalDateTime& at) { return devstack::FormatTimeStamp(at); }
};
class TNode : public devstack::TTalkNode<TFramedLog> {};
class TItem : public devstack::TCommandTalkOf<TNode, devstack::TCommand<FramedFamily>, TItem> {
public:
    using TCommandTalkOf::TCommandTalkOf;
    bool Stop = false;
};
class TFramedTalk : public devstack::TTalkOf<TNode, TItem> {
public:
    explicit TFramedTalk(int items)
    {
        SetFraming(std::make_unique<TItem>(std::make_unique<TLine<0>>()),
                   std::make_unique<TItem>(std::make_unique<TLine<2>>()));
        for (int i = 0; i < items; ++i)
            Add(std::make_unique<TItem>(std::make_unique<TLine<1>>()));
    }
};

constexpr int PortNumber = 4;
constexpr std::uint32_t RsWait = 3000;

sim::TSimReply Code(const std::string& word, int code)
{
    sim::TSimReply reply;
    reply.bytes = word + "\tRSP\t" + std::to_string(code) + "\n";
    return reply;
}

struct RunCase {
    const char* name;
    int items;
    std::vector<std::pair<std::string, int>> refusals;  // word, code of its next answer
    int failingAfterEvent;                              // item whose after-event fails, or -1
    int stopAfter;                                      // item that asks to stop, or -1
    bool connectCounts;
    std::vector<std::string> words;                     // what the device got
    std::string raised;                                 // the failure raised, empty for none
    std::vector<TTalkResult> results;                   // CONNECT, the items, DISCONNECT
    TTalkResult talkResult;
};

class TalkRunner : public ::testing::TestWithParam<RunCase> {
protected:
    void SetUp() override
    {
        device.LinkAsPort(dir.path().toStdString() + "/ports", PortNumber);
        device.SetResponder([](const std::string& key, const std::string&, sim::TSimReply& reply) {
            reply = Code(key, 0);
            return true;
        });
    }
    void TearDown() override { platform::SetSerialPortLinkFolder({}); }

    QTemporaryDir dir;
    sim::TLineDeviceSim device{sim::MatchLines("\n", "\t")};
};

constexpr auto notSent = TTalkResult::notSent;
constexpr auto ok = TTalkResult::ok;
constexpr auto error = TTalkResult::error;

TEST_P(TalkRunner, RunsTheFramedListAndRaisesTheFirstFailure)
{
    const RunCase& c = GetParam();
    for (const auto& [word, code] : c.refusals)
        device.QueueReply(word, Code(word, code));
    TFramedTalk talk(c.items);
    if (c.failingAfterEvent >= 0)
        talk.Items(c.failingAfterEvent).SetOnAfterExchange([](TItem&) { throw TFailure("the item's check failed"); });
    devstack::TSerialLine line(PortNumber, 7, devstack::TSerialLineSettings{});
    devstack::TTalkRunOptions<TFramedTalk> options;
    options.connectCounts = c.connectCounts;
    options.stopsAfter = [](const TItem& item) { return item.Stop; };
    if (c.stopAfter >= 0)
        talk.Items(c.stopAfter).Stop = true;
    devstack::TTalkRunner<TFailure, TFramedTalk> runner(line, options);

    std::string raised;
    try {
        runner.Execute(talk, RsWait);
    } catch (const TFailure& e) {
        raised = e.what();
    }
    EXPECT_EQ(raised, c.raised);
    std::vector<std::string> words;
    for (const auto& request : device.Requests())
        words.push_back(request.substr(0, request.find('\t')));
    EXPECT_EQ(words, c.words);
    std::vector<TTalkResult> results{talk.ConnectItem()->Result};
    for (int i = 0; i < talk.Count(); ++i)
        results.push_back(talk.Items(i).Result);
    results.push_back(talk.DisconnectItem()->Result);
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(talk.Result, c.talkResult);
    EXPECT_FALSE(line.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Framed, TalkRunner,
    ::testing::Values(
        RunCase{"EveryCommandAnswered", 2, {}, -1, -1, false,
                {"CONNECT", "ITEM", "ITEM", "DISCONNECT"}, "", {ok, ok, ok, ok}, ok},
        RunCase{"RefusedItemStopsTheListButDisconnects", 3, {{"ITEM", 7}}, -1, -1, false,
                {"CONNECT", "ITEM", "DISCONNECT"}, "refused", {ok, error, notSent, notSent, ok}, error},
        RunCase{"TheFirstFailureWinsOverAFailedDisconnect", 2, {{"DISCONNECT", 9}}, 0, -1, false,
                {"CONNECT", "ITEM", "DISCONNECT"}, "the item's check failed", {ok, error, notSent, error}, error},
        RunCase{"AFailedDisconnectAloneIsRaised", 1, {{"DISCONNECT", 9}}, -1, -1, false,
                {"CONNECT", "ITEM", "DISCONNECT"}, "refused", {ok, ok, error}, ok},
        RunCase{"RefusedConnectSendsNothingMore", 2, {{"CONNECT", 3}}, -1, -1, false,
                {"CONNECT"}, "refused", {error, notSent, notSent, notSent}, ok},
        RunCase{"RefusedConnectCountsWhereTheProtocolSaysSo", 2, {{"CONNECT", 3}}, -1, -1, true,
                {"CONNECT"}, "refused", {error, notSent, notSent, notSent}, error},
        RunCase{"ACommandTalkAskingToStopEndsTheList", 3, {}, -1, 0, false,
                {"CONNECT", "ITEM", "DISCONNECT"}, "", {ok, ok, notSent, notSent, ok}, ok},
        RunCase{"AnEmptyListSendsNothing", 0, {}, -1, -1, false, {}, "", {notSent, notSent}, notSent}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// An after-exchange handler that fails fails its command talk (the talk's
// result follows) and the run raises the protocol's failure, whatever the
// handler threw; a failure the handler recorded itself stays as it is.
TEST_F(TalkRunner, AFailingAfterExchangeHandlerFailsItsCommandTalk)
{
    struct Case {
        const char* what;
        std::function<void(TItem&)> handler;
        std::string report;
    } cases[] = {
        {"the protocol's failure", [](TItem&) { throw TFailure("platba č. 2 nesedí"); }, "platba č. 2 nesedí"},
        {"any other failure", [](TItem&) { throw std::runtime_error("chýba ľavý údaj"); }, "chýba ľavý údaj"},
        {"a failure recorded first",
         [](TItem& item) {
             item.SetFailed("úhrada nezapísaná");
             throw std::runtime_error("druhá chyba");
         },
         "úhrada nezapísaná"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        device.ClearReceived();
        TFramedTalk talk(2);
        talk.Items(0).SetOnAfterExchange(c.handler);
        devstack::TSerialLine line(PortNumber, 7, devstack::TSerialLineSettings{});
        devstack::TTalkRunner<TFailure, TFramedTalk> runner(line);
        std::string raised;
        try {
            runner.Execute(talk, RsWait);
        } catch (const TFailure& e) {
            raised = e.what();
        }
        EXPECT_FALSE(raised.empty());
        EXPECT_EQ(talk.Items(0).Result, error);
        EXPECT_EQ(talk.Items(0).Report, c.report);
        EXPECT_EQ(talk.Items(1).Result, notSent);
        EXPECT_EQ(talk.DisconnectItem()->Result, ok);
        EXPECT_EQ(talk.Result, error);
    }
}

}  // namespace
