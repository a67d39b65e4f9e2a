// The framed runner of the talk layer with a small line protocol of the
// tests' own (CONNECT, ITEM and DISCONNECT lines, each answered by a line
// with a code; 0 is success): what runs after a failure, which failure is
// raised, what the talk's result counts, and the hooks a protocol adds. The
// device keeps the program's simulated time: a silence costs no real wait.
#include "deviceedge/CommandStack.h"
#include "deviceedge/TalkRunner.h"
#include "platform/Clock.h"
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
    // Kinds 0 and 2 frame the talk and kind 1 is a list item. Any other kind would also read as
    // DISCONNECT.
    static std::string CommandCode(std::uint8_t kind) { return kind == 0 ? "CONNECT" : kind == 1 ? "ITEM" : "DISCONNECT"; }
    static std::string CommandName(std::uint8_t kind) { return CommandCode(kind); }
    // This is the text raised and reported when an answer carries a code other than 0, so the
    // cases below expect "refused".
    static std::string BadSuccessText() { return "refused"; }
};
using TFailure = devstack::TStackException<FramedFamily>;

// The request fields follow the word from CommandCode, so kind 1 goes out as "ITEM\tREQ\n".
template <std::uint8_t Kind>
class TRq : public devstack::TCommandRqData<FramedFamily> {
public:
    std::uint8_t GetCommandKind() const override { return Kind; }
    void GetRqFields(devstack::TCommandDataList& list) const override { list.Add("dir", "\tREQ", "\n", "REQ"); }
};

// The answer "ITEM\tRSP\t7\n" is split at its tabs, the third part "7" lands in Code, and
// IsSuccess refuses it.
class TRs : public devstack::TCommandRsData<FramedFamily> {
public:
    using TCommandRsData::TCommandRsData;
    bool IsSuccess() const override { return Code == "0"; }
    void SplitResponse(const std::string& raw, devstack::TParts& parts, std::string& rest) const override
    {
        devstack::SplitText(raw.substr(0, raw.find('\n')), "\t", parts);
        rest.clear();
    }
    // An answer with fewer than three parts leaves Code empty, which counts as refused instead of
    // reading past the end.
    void SetRsFields(const devstack::TParts& parts) override { Code = parts.size() > 2 ? parts[2] : ""; }
    void GetRsFields(devstack::TCommandDataList& list) const override { list.Add("code", Code, {}, Code); }
    std::string Code;
};

template <std::uint8_t Kind>
using TLine = devstack::TCommandOf<FramedFamily, TRq<Kind>, TRs>;

// The node types below take their log form from here: the element names, the bytes with visible
// separators, and the time stamps.
struct TFramedLog {
    static constexpr const char* RootElement = "framedCommunication";
    static constexpr const char* TalkElement = "framedTalk";
    static std::string BytesText(const std::string& bytes) { return devstack::MarkSeparatorsForLog(bytes, '/'); }
    static std::string StampText(const platform::LocalDateTime& at) { return devstack::FormatTimeStamp(at); }
};
class TNode : public devstack::TTalkNode<TFramedLog> {};
// The class passes itself to its base, so exchange handlers receive a TItem& and can reach members
// added here.
class TItem : public devstack::TCommandTalkOf<TNode, devstack::TCommand<FramedFamily>, TItem> {
public:
    using TCommandTalkOf::TCommandTalkOf;
    // The runner does not know this flag. It takes effect through the stopsAfter option, which the
    // parameterised test sets to read it.
    bool Stop = false;
};
class TFramedTalk : public devstack::TTalkOf<TNode, TItem> {
public:
    // CONNECT and DISCONNECT are set as the frame and stay outside the list, so Count() and
    // Items(i) cover the ITEM commands alone. With items 0 the list is empty, and the runner then
    // sends neither frame command.
    explicit TFramedTalk(int items)
    {
        SetFraming(std::make_unique<TItem>(std::make_unique<TLine<0>>()),
                   std::make_unique<TItem>(std::make_unique<TLine<2>>()));
        for (int i = 0; i < items; ++i)
            Add(std::make_unique<TItem>(std::make_unique<TLine<1>>()));
    }
};

constexpr int PortNumber = 4;
// The wait is in milliseconds and appears in the text for a named silence: "ITEM: no answer within
// 3000 ms".
constexpr std::uint32_t RsWait = 3000;

// Builds a full answer line: Code("ITEM", 7) holds "ITEM\tRSP\t7\n".
sim::TSimReply Code(const std::string& word, int code)
{
    sim::TSimReply reply;
    reply.bytes = word + "\tRSP\t" + std::to_string(code) + "\n";
    return reply;
}

using TOptions = devstack::TTalkRunOptions<TFramedTalk>;
// What a case sets on the talk and the runner's options before the run.
using TSetup = std::function<void(TFramedTalk&, TOptions&)>;

// The cases fill this by position, so a new field belongs at the end with a default, as report
// has; one put in between would shift the values behind it.
struct RunCase {
    const char* name;
    int items;
    std::vector<std::pair<std::string, int>> refusals;  // word, code of its next answer; -1: no answer
    TSetup setup;
    std::vector<std::string> words;                     // what the device got
    std::string raised;                                 // the failure raised, empty for none
    std::vector<TTalkResult> results;                   // CONNECT, the items, DISCONNECT
    TTalkResult talkResult;
    std::string report = {};                            // of the first failed command talk, else of the talk
};

// Program and device run on one simulated clock, so a silent answer lets 3000 ms pass without a
// real wait.
class TalkRunner : public ::testing::TestWithParam<RunCase> {
protected:
    // GetParam() must not be called here, because the fixture also serves a plain TEST_F that has
    // no parameter.
    void SetUp() override
    {
        device.LinkAsPort(dir.path().toStdString() + "/ports", PortNumber);
        device.UseClock(clock);
        device.SetResponder([](const std::string& key, const std::string&, sim::TSimReply& reply) {
            // Any word is answered with code 0 unless a reply was queued for it, so a case lists
            // nothing but its refusals and silences.
            reply = Code(key, 0);
            return true;
        });
    }
    void TearDown() override { platform::SetSerialPortLinkFolder({}); }

    // The order matters: the clock is built before it is installed and before the device uses it,
    // and it is destroyed after both.
    platform::SimulatedClock clock;
    platform::ScopedClock installed{clock};
    QTemporaryDir dir;
    sim::TLineDeviceSim device{sim::MatchLines("\n", "\t")};
};

constexpr auto notSent = TTalkResult::notSent;
constexpr auto ok = TTalkResult::ok;
constexpr auto error = TTalkResult::error;

// The handler throws after the item got a good answer, so the item becomes an error although the
// device accepted it.
TSetup FailingAfterEvent(int item)
{
    // The index is captured by value, since the setup is called long after this function has
    // returned.
    return [item](TFramedTalk& talk, TOptions&) {
        talk.Items(item).SetOnAfterExchange([](TItem&) { throw TFailure("the item's check failed"); });
    };
}
// The handler throws a plain runtime_error, not the protocol's failure. The run must still raise
// TFailure with the same text, which is the type the test catches.
TSetup FailingBeforeEvent(int item)
{
    return [item](TFramedTalk& talk, TOptions&) {
        talk.Items(item).SetOnBeforeExchange([](TItem&) { throw std::runtime_error("pokladňa nie je pripravená"); });
    };
}
TSetup StopAfter(int item)
{
    return [item](TFramedTalk& talk, TOptions&) { talk.Items(item).Stop = true; };
}
// Wraps a change of the options alone as a TSetup; the talk is left untouched.
TSetup Options(std::function<void(TOptions&)> set)
{
    return [set](TFramedTalk&, TOptions& options) { set(options); };
}
const TSetup CountConnect = Options([](TOptions& o) { o.connectCounts = true; });
const TSetup NameSilences = Options([](TOptions& o) { o.namesSilence = true; });
// With both options set, a silent command is reported by name and the rest of the list still runs.
const TSetup NameSilencesGoOn = Options([](TOptions& o) {
    o.namesSilence = true;
    o.refusalsGoOn = true;
});
const TSetup FailingBeforeItems = Options([](TOptions& o) {
    // The return type is spelled out because a lambda that only throws would otherwise return void
    // and not fit a hook that returns a bool.
    o.beforeItems = [](TFramedTalk&, const TOptions::TStep&) -> bool { throw std::runtime_error("chýba účtenka č. 7"); };
});
const TSetup FailingAfterItems = Options([](TOptions& o) {
    o.afterItems = [](TFramedTalk& talk, const TOptions::TStep& run) {
        // The step sends the first item a second time after the list is done, so a talk with one
        // item shows ITEM twice on the device. The failure that follows belongs to the talk, and
        // the item keeps its ok.
        run(talk.Items(0));
        throw TFailure("záverečný dotaz zlyhal");
    };
});

TEST_P(TalkRunner, RunsTheFramedListAndRaisesTheFirstFailure)
{
    const RunCase& c = GetParam();
    // A queued reply serves one request. With {"ITEM", 7} and two items, the first ITEM is refused
    // and a second one, if sent, gets code 0.
    for (const auto& [word, code] : c.refusals) {
        sim::TSimReply silent;
        silent.silent = true;
        device.QueueReply(word, code < 0 ? silent : Code(word, code));
    }
    TFramedTalk talk(c.items);
    devstack::TSerialLine line(PortNumber, 7, devstack::TSerialLineSettings{});
    TOptions options;
    // Set before the case's setup, which may still change any option; both have to happen before
    // the runner is given the options.
    options.stopsAfter = [](const TItem& item) { return item.Stop; };
    // Most cases have no setup, and calling an empty std::function would throw.
    if (c.setup)
        c.setup(talk, options);
    devstack::TTalkRunner<TFailure, TFramedTalk> runner(line, options);

    std::string raised;
    // Only TFailure is caught. An exception of another type would escape and fail the test, so
    // this also checks that the runner turns foreign exceptions into the protocol's own.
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
    // The results are put in sending order, CONNECT first and DISCONNECT last, to match the lists
    // in the cases.
    std::vector<TTalkResult> results{talk.ConnectItem()->Result};
    std::string report;
    // The first error in that order wins. A missingResponse is not an error here, so the case with
    // the protocol's missing text expects an empty report. DISCONNECT is not passed to this
    // either, so its failure alone also leaves the report empty.
    const auto note = [&](const TItem& item) {
        if (report.empty() && item.Result == error)
            report = item.Report;
    };
    note(*talk.ConnectItem());
    for (int i = 0; i < talk.Count(); ++i) {
        results.push_back(talk.Items(i).Result);
        note(talk.Items(i));
    }
    results.push_back(talk.DisconnectItem()->Result);
    EXPECT_EQ(results, c.results);
    // The talk's result can differ from what was raised: a refused DISCONNECT raises "refused"
    // while the talk stays ok, because its items went through.
    EXPECT_EQ(talk.Result, c.talkResult);
    EXPECT_EQ(report.empty() ? talk.Report : report, c.report);
    // Whatever failed, the port is closed again.
    EXPECT_FALSE(line.IsOpen());
}

// Take RefusedItemStopsTheListButDisconnects: CONNECT gets 0, the first ITEM gets 7 and becomes an
// error, the other two stay notSent, and DISCONNECT still goes out and is ok. The run raises
// "refused" and the talk ends as error. A refused CONNECT differs: unless refusals go on, nothing
// follows it, not even DISCONNECT.
INSTANTIATE_TEST_SUITE_P(
    Framed, TalkRunner,
    ::testing::Values(
        RunCase{"EveryCommandAnswered", 2, {}, {},
                {"CONNECT", "ITEM", "ITEM", "DISCONNECT"}, "", {ok, ok, ok, ok}, ok},
        RunCase{"RefusedItemStopsTheListButDisconnects", 3, {{"ITEM", 7}}, {},
                {"CONNECT", "ITEM", "DISCONNECT"}, "refused", {ok, error, notSent, notSent, ok}, error, "refused"},
        RunCase{"TheFirstFailureWinsOverAFailedDisconnect", 2, {{"DISCONNECT", 9}}, FailingAfterEvent(0),
                {"CONNECT", "ITEM", "DISCONNECT"}, "the item's check failed", {ok, error, notSent, error}, error,
                "the item's check failed"},
        RunCase{"AFailedDisconnectAloneIsRaised", 1, {{"DISCONNECT", 9}}, {},
                {"CONNECT", "ITEM", "DISCONNECT"}, "refused", {ok, ok, error}, ok},
        // Nothing went out after the CONNECT: the talk did not happen.
        RunCase{"RefusedConnectSendsNothingMoreAndFailsTheTalk", 2, {{"CONNECT", 3}}, {},
                {"CONNECT"}, "refused", {error, notSent, notSent, notSent}, error, "refused"},
        RunCase{"RefusedConnectCountsWhereTheProtocolSaysSo", 2, {{"CONNECT", 3}}, CountConnect,
                {"CONNECT"}, "refused", {error, notSent, notSent, notSent}, error, "refused"},
        // Where refusals go on, a refused or silent CONNECT is passed over and the items decide.
        RunCase{"RefusedConnectIsPassedOverWhereRefusalsGoOn", 2, {{"CONNECT", 3}},
                Options([](TOptions& o) { o.refusalsGoOn = true; }),
                {"CONNECT", "ITEM", "ITEM", "DISCONNECT"}, "", {error, ok, ok, ok}, ok, "refused"},
        RunCase{"SilentConnectIsPassedOverWhereRefusalsGoOn", 2, {{"CONNECT", -1}}, NameSilencesGoOn,
                {"CONNECT", "ITEM", "ITEM", "DISCONNECT"}, "", {error, ok, ok, ok}, ok,
                "CONNECT: no answer within 3000 ms"},
        RunCase{"SilentItemIsNamedAndTheTalkGoesOn", 2, {{"ITEM", -1}}, NameSilencesGoOn,
                {"CONNECT", "ITEM", "ITEM", "DISCONNECT"}, "", {ok, error, ok, ok}, error,
                "ITEM: no answer within 3000 ms"},
        RunCase{"SilentItemIsNamedAndEndsTheList", 2, {{"ITEM", -1}}, NameSilences,
                {"CONNECT", "ITEM", "DISCONNECT"}, "ITEM: no answer within 3000 ms", {ok, error, notSent, ok},
                error, "ITEM: no answer within 3000 ms"},
        RunCase{"SilentItemWithTheProtocolsMissingText", 2, {{"ITEM", -1}},
                Options([](TOptions& o) { o.missingResponseText = "chýbajúca odpoveď"; }),
                {"CONNECT", "ITEM", "DISCONNECT"}, "chýbajúca odpoveď",
                {ok, TTalkResult::missingResponse, notSent, ok}, error},
        RunCase{"ACommandTalkAskingToStopEndsTheList", 3, {}, StopAfter(0),
                {"CONNECT", "ITEM", "DISCONNECT"}, "", {ok, ok, notSent, notSent, ok}, ok},
        // A failing before-exchange handler fails its command talk before anything of it is sent.
        RunCase{"AFailingBeforeExchangeHandlerFailsItsCommandTalk", 2, {}, FailingBeforeEvent(1),
                {"CONNECT", "ITEM", "DISCONNECT"}, "pokladňa nie je pripravená", {ok, ok, error, ok}, error,
                "pokladňa nie je pripravená"},
        // The protocol's own steps around the list: their failure is the talk's, and DISCONNECT still goes.
        RunCase{"AFailureBeforeTheListIsTheTalks", 2, {}, FailingBeforeItems,
                {"CONNECT", "DISCONNECT"}, "chýba účtenka č. 7", {ok, notSent, notSent, ok}, error,
                "chýba účtenka č. 7"},
        RunCase{"AFailureAfterTheListIsTheTalks", 1, {}, FailingAfterItems,
                {"CONNECT", "ITEM", "ITEM", "DISCONNECT"}, "záverečný dotaz zlyhal", {ok, ok, ok}, error,
                "záverečný dotaz zlyhal"},
        RunCase{"AnEmptyListSendsNothing", 0, {}, {}, {}, "", {notSent, notSent}, notSent}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// An after-exchange handler that fails fails its command talk (the talk's
// result follows) and the run raises the protocol's failure, whatever the
// handler threw; a failure the handler recorded itself stays as it is.
TEST_F(TalkRunner, AFailingAfterExchangeHandlerFailsItsCommandTalk)
{
    // The report is what the item must hold afterwards, whichever type the handler threw.
    struct Case {
        const char* what;
        std::function<void(TItem&)> handler;
        std::string report;
    } cases[] = {
        {"the protocol's failure", [](TItem&) { throw TFailure("platba č. 2 nesedí"); }, "platba č. 2 nesedí"},
        {"any other failure", [](TItem&) { throw std::runtime_error("chýba ľavý údaj"); }, "chýba ľavý údaj"},
        {"a failure recorded first",
         [](TItem& item) {
             // The failure is recorded before the throw, so the item already has a report. The
             // later text "druhá chyba" must not replace it.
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
        // The runner has its default options here, so the failed handler ends the list.
        devstack::TTalkRunner<TFailure, TFramedTalk> runner(line);
        std::string raised;
        try {
            runner.Execute(talk, RsWait);
        } catch (const TFailure& e) {
            raised = e.what();
        }
        // The text is left open; what counts is that a TFailure arrived, also for the handlers
        // that threw a runtime_error.
        EXPECT_FALSE(raised.empty());
        EXPECT_EQ(talk.Items(0).Result, error);
        EXPECT_EQ(talk.Items(0).Report, c.report);
        EXPECT_EQ(talk.Items(1).Result, notSent);
        // The second item is not sent, yet the connection is still ended properly: DISCONNECT goes
        // out and is answered after the handler's failure.
        EXPECT_EQ(talk.DisconnectItem()->Result, ok);
        EXPECT_EQ(talk.Result, error);
    }
}

}  // namespace
