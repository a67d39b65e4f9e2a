// The FPT88 hardware instance: defaults, its configuration elements, the
// convertor's lookups, and the exchange with the fake FPConnector.
#include "devices/fpt88/LumoFPT88HwInstance.h"
#include "devices/fpt88/LumoFPT88SupportedHw.h"
#include "devices/fpt88/POSSFPT88Request.h"
#include "devices/fpt88/connector/FPT88ConnectorFiles.h"
#include "framework/VersionCtrl.h"
#include "platform/Clock.h"
#include "platform/ConvertError.h"
#include "platform/WaitCancel.h"
#include "platform/XmlDom.h"
#include "sim/FakeFPConnector.h"
#include "common/ConfiguredWaits.h"
#include "common/InstanceXml.h"
#include "common/LapsingClock.h"
#include "common/TestFiles.h"

#include "deviceedge/FileExchange.h"

#include "deviceedge/Outgoing.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

using testfiles::ReadFile;

// An instance as the configuration reader makes it from an `instance` element.
std::unique_ptr<TLumoFPT88HwInstance> Loaded(const std::string& modelXml)
{
    return instancetest::LoadedInstance<TLumoFPT88HwInstance>(modelXml);
}

std::string Saved(const TLumoFPT88HwInstance& instance)
{
    return platform::Cp1250ToUtf8(instancetest::SavedElementText(instance));
}

std::string Ids(const TLumoFPT88PaymentsSetup& tenders)
{
    std::string out;
    for (int i = 0; i < tenders.Count(); ++i)
        out += (i ? "," : "") + std::to_string(tenders.Items(i).Code);
    return out;
}

TEST(FPT88Settings, NewInstanceHasFifteenTenders)
{
    TLumoFPT88HwInstance instance(nullptr);
    instance.SetDefaults();
    EXPECT_EQ(Ids(instance.paymentsSetup), "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14");
    EXPECT_EQ(instance.paymentsSetup.Items(0).Name, "Hotovosť");
    EXPECT_EQ(instance.paymentsSetup.Items(0).Symbols, (std::vector<std::string>{"EUR", "Eur", "HOTOVOST"}));
    EXPECT_EQ(instance.paymentsSetup.Items(1).Name, "pl2");
    EXPECT_EQ(instance.paymentsSetup.Items(14).Name, "pl15");
    EXPECT_EQ(instance.codePage(), LumoCodePage::CP852);
    EXPECT_EQ(instance.displayLinesCount(), 2);
    EXPECT_EQ(instance.vatSetup.Level(4).flag, FPT88VatFlag::NotUsed);
    EXPECT_EQ(instance.vatSetup.Level(1).rate, Currency::fromInt(20));

    const auto loaded = Loaded("<nonFiscalLineLength>30</nonFiscalLineLength>");
    EXPECT_EQ(Ids(loaded->paymentsSetup), "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14");
    // Nothing else of the defaults: a missing element leaves the value of construction.
    EXPECT_EQ(loaded->responseWaitTime, 0);
    EXPECT_EQ(loaded->nonFiscalLineLength, 30);
}

TEST(FPT88Settings, StoredTendersAreCompletedAndSortedStably)
{
    const auto instance = Loaded(
        "<paymentsSetup>"
        "<unit id=\"20\" symbol=\"X\"/>"
        "<unit id=\"3\" symbol=\"Second\"><posaSymbols><posaSymbol>KARTA</posaSymbol></posaSymbols></unit>"
        "<unit id=\"3\" symbol=\"First\"/>"
        "<unit id=\"0\" symbol=\"Cash\"><posaSymbols><posaSymbol>EUR</posaSymbol></posaSymbols>"
        "<round><minimal>0.05</minimal><upBorder>0.025</upBorder><upBorderIncl>0</upBorderIncl></round></unit>"
        "</paymentsSetup>");
    EXPECT_EQ(Ids(instance->paymentsSetup), "0,1,2,3,3,4,5,6,7,8,9,10,11,12,13,14");
    // Both tenders of id 3 stay, in the order the file had them.
    EXPECT_EQ(instance->paymentsSetup.Items(3).Name, "Second");
    EXPECT_EQ(instance->paymentsSetup.Items(4).Name, "First");
    const auto& cash = instance->paymentsSetup.Items(0);
    EXPECT_EQ(cash.Name, "Cash");
    EXPECT_EQ(cash.Round.minimal, Currency::fromRaw(500));
    EXPECT_EQ(cash.Round.upBorder, Currency::fromRaw(250));
    EXPECT_FALSE(cash.Round.upBorderIncl);
}

TEST(FPT88Settings, VatLevelForRateSkipsUnusedLevels)
{
    TLumoFPT88HwInstance instance(nullptr);
    instance.SetDefaults();
    instance.vatSetup.Level(1).rate = Currency::fromInt(20);
    instance.vatSetup.Level(1).flag = FPT88VatFlag::NotUsed;
    instance.vatSetup.Level(4).rate = Currency::fromInt(20);
    instance.vatSetup.Level(4).flag = FPT88VatFlag::Normal;
    std::uint8_t level = 0;
    EXPECT_TRUE(instance.GetVatLevelForRate(TPOSOItemKind::Sale, level, Currency::fromInt(20), Currency()));
    EXPECT_EQ(level, 4);
    EXPECT_FALSE(instance.GetVatLevelForRate(TPOSOItemKind::Sale, level, Currency::fromInt(15), Currency()));
    EXPECT_EQ(level, 1);
}

TEST(FPT88Settings, SymbolLookupIgnoresLetterCase)
{
    TLumoFPT88HwInstance instance(nullptr);
    instance.SetDefaults();
    instance.paymentsSetup.Items(2).Symbols = {"Karta"};
    EXPECT_EQ(instance.GetPaymentIdForSymbol("eUr"), 0);
    EXPECT_EQ(instance.GetPaymentIdForSymbol("KARTA"), 2);
    EXPECT_EQ(instance.GetPaymentIdForSymbol("nothing"), 0);
    std::string name;
    instance.GetPaymentName(2, name);
    EXPECT_EQ(name, "pl3");
    instance.GetPaymentName(40, name);
    EXPECT_EQ(name, "");
}

struct TUpgradeCase {
    const char* name;
    const char* version;
    bool singleCommand;
    int lineLength;
};

void PrintTo(const TUpgradeCase& c, std::ostream* os)
{
    *os << c.name;
}

class FPT88Upgrade : public testing::TestWithParam<TUpgradeCase> {};

TEST_P(FPT88Upgrade, StepsByFileVersion)
{
    TLumoFPT88HwInstance instance(nullptr);
    instance.nonFiscalLineLength = 33;
    instance.UpgradeConfig(TVersionCtrl(GetParam().version));
    EXPECT_EQ(instance.singleCommandInvoicePayment, GetParam().singleCommand);
    EXPECT_EQ(instance.nonFiscalLineLength, GetParam().lineLength);
}

INSTANTIATE_TEST_SUITE_P(Versions, FPT88Upgrade,
                         testing::Values(TUpgradeCase{"V1_20", "1.20", true, 40},
                                         TUpgradeCase{"V1_70", "1.70", true, 33},
                                         TUpgradeCase{"V1_71", "1.71", true, 33},
                                         TUpgradeCase{"V1_72", "1.72", false, 33}),
                         [](const testing::TestParamInfo<TUpgradeCase>& info) { return std::string(info.param.name); });

// A drawer the printer lacks opens the first; a save keeps the stored value
// until another drawer is set.
TEST(FPT88Settings, UnknownDrawerReadsAsTheFirst)
{
    const auto instance = Loaded("<defaultDrawer>7</defaultDrawer>");
    EXPECT_EQ(instance->defaultDrawer, 0);
    EXPECT_NE(Saved(*instance).find("<defaultDrawer>7</defaultDrawer>"), std::string::npos);
    instance->defaultDrawer = 1;
    EXPECT_NE(Saved(*instance).find("<defaultDrawer>2</defaultDrawer>"), std::string::npos);
    EXPECT_EQ(Loaded("<defaultDrawer>2</defaultDrawer>")->defaultDrawer, 1);
}

TEST(FPT88Settings, ConfigurationRoundTrip)
{
    TLumoFPT88HwInstance instance(nullptr);
    instance.SetDefaults();
    instance.FPConnectorInputFileName = "C:\\FPC\\fpc_req.txt";
    instance.FPConnectorOutputFileName = "C:\\FPC\\fpc_resp.txt";
    instance.vatSetup.Level(2).rate = Currency::fromRaw(105000);
    instance.autoDrawerOpening = true;
    const std::string xml = Saved(instance);
    EXPECT_NE(xml.find("<FPConnectorInputFileName>C:\\FPC\\fpc_req.txt</FPConnectorInputFileName>"
                       "<FPConnectorOutputFileName>C:\\FPC\\fpc_resp.txt</FPConnectorOutputFileName>"
                       "<responseWaitTime>20000</responseWaitTime><checkReadyWaitTime>20000</checkReadyWaitTime>"
                       "<vatSetup><level id=\"1\" flag=\"1\" rate=\"20\"/><level id=\"2\" flag=\"1\" rate=\"10.5\"/>"
                       "<level id=\"3\" flag=\"1\" rate=\"0\"/><level id=\"4\" flag=\"3\" rate=\"0\"/>"
                       "<level id=\"5\" flag=\"3\" rate=\"0\"/></vatSetup>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<unit id=\"0\" symbol=\"Hotovosť\"><posaSymbols><posaSymbol>EUR</posaSymbol>"
                       "<posaSymbol>Eur</posaSymbol><posaSymbol>HOTOVOST</posaSymbol></posaSymbols>"
                       "<round><minimal>0.01</minimal><upBorder>0.005</upBorder><upBorderIncl>1</upBorderIncl></round></unit>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<itemUnitPriceRound><minimal>0.0001</minimal><upBorder>0.00005</upBorder>"
                       "<upBorderIncl>1</upBorderIncl></itemUnitPriceRound>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<totalRound><minimal>0.01</minimal><upBorder>0.00500</upBorder><upBorderIncl>1</upBorderIncl>"
                       "</totalRound><nonFiscalLineLength>40</nonFiscalLineLength><defaultDrawer>1</defaultDrawer>"
                       "<autoDrawerOpening>1</autoDrawerOpening><singleCommandInvoicePayment>0</singleCommandInvoicePayment>"),
              std::string::npos)
        << xml;

    platform::XmlDocument doc;
    ASSERT_TRUE(doc.loadFromBytes(xml));
    TLumoFPT88HwInstance again(nullptr);
    again.LoadFromXml(doc.root());
    again.AfterLoad();
    EXPECT_EQ(Saved(again), xml);
}

TEST(FPT88Settings, NumberThatDoesNotConvertEndsTheReading)
{
    platform::XmlDocument doc;
    ASSERT_TRUE(doc.loadFromBytes("<instance><responseWaitTime>abc</responseWaitTime></instance>"));
    TLumoFPT88HwInstance instance(nullptr);
    EXPECT_THROW(instance.LoadFromXml(doc.root()), platform::EConvertError);
}

TEST(FPT88Settings, ConfiguredNeedsThePrimaryTenderAndBothFolders)
{
    QTemporaryDir dir;
    TLumoFPT88HwInstance instance(nullptr);
    instance.SetDefaults();
    const std::string folder = dir.path().toStdString() + "/";
    instance.FPConnectorInputFileName = folder + "fpc_req.txt";
    instance.FPConnectorOutputFileName = folder + "fpc_resp.txt";
    EXPECT_TRUE(instance.IsConfigured());
    instance.FPConnectorInputFileName = folder + "missing/fpc_req.txt";
    EXPECT_FALSE(instance.IsConfigured());
    instance.FPConnectorInputFileName = folder + "fpc_req.txt";
    instance.paymentsSetup.Delete(0);
    EXPECT_FALSE(instance.IsConfigured());
}

// --- the exchange with FPConnector ---

class FPT88Exchange : public testing::Test {
protected:
    FPT88Exchange()
    {
        folder = dir.path().toStdString() + "/";
        fs::create_directories(folder + "tmp");
        fs::create_directories(folder + "fpc");
        instance.SetDefaults();
        instance.FPConnectorInputFileName = folder + "fpc/fpc_req.txt";
        instance.FPConnectorOutputFileName = folder + "fpc/fpc_resp.txt";
        instance.responseWaitTime = 5000;
        instance.checkReadyWaitTime = 5000;
    }

    std::unique_ptr<TPOSSFPT88Request> Request(std::vector<std::string> commands, int number = -1,
                                               const std::string& id = "{REQ}")
    {
        auto request = std::make_unique<TPOSSFPT88Request>(folder + "tmp");
        request->SetFileName(devcommon::NewTempFileName(folder + "tmp"));
        EXPECT_TRUE(devcommon::WriteRequestFile(request->FileName(), fpt88::RequestFileText(id, commands)));
        request->SetNumber(number);
        request->SetCommands(static_cast<int>(commands.size()));
        return request;
    }

    QTemporaryDir dir;
    std::string folder;
    TLumoFPT88HwInstance instance{nullptr};
};

TEST_F(FPT88Exchange, AnswerIsCopiedAndTheExchangeFilesAreGone)
{
    sim::TFakeFPConnector connector(instance.FPConnectorInputFileName, instance.FPConnectorOutputFileName);
    auto request = Request({"1BB0421BB3"});
    auto response = instance.Execute(*request, true);
    auto* own = dynamic_cast<TPOSSFPT88Response*>(response.get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->id(), request->id());
    EXPECT_EQ(own->commands, 1);
    EXPECT_EQ(ReadFile(own->AnswerFileName()), "{REQ}\nFPC 1.0\n0\n06\n1B2B0900000000\n");
    EXPECT_FALSE(fs::exists(instance.FPConnectorInputFileName));
    EXPECT_FALSE(fs::exists(instance.FPConnectorOutputFileName));
    ASSERT_EQ(connector.Requests().size(), 1u);
    EXPECT_EQ(connector.Requests()[0], "{REQ}\r\n1BB0421BB3\r\n1B2B09\r\n");
    const std::string copy = own->AnswerFileName();
    response.reset();
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(FPT88Exchange, SlowlyWrittenAnswerIsReadWhole)
{
    // FPConnector's pauses and the program's waits on one simulated clock: exact on a busy machine.
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    sim::TFakeFPConnectorBehaviour slow;
    slow.writeChunks = 6;
    slow.chunkGapMs = 40;
    sim::TFakeFPConnector connector(instance.FPConnectorInputFileName, instance.FPConnectorOutputFileName, slow,
                                    &clock);
    auto request = Request({"1BB0421BB3", "1BB04F1BB3", "1BB0421BB3"});
    auto response = instance.Execute(*request, true);
    auto* own = dynamic_cast<TPOSSFPT88Response*>(response.get());
    ASSERT_NE(own, nullptr);
    std::string id;
    std::vector<std::string> lines;
    int code = 0;
    ASSERT_TRUE(fpt88::ReadAnswerFile(own->AnswerFileName(), id, lines, code));
    EXPECT_EQ(lines.size(), 9u);
}

// FPConnector writing through a share or to a slow disk makes its answer
// file first and writes it later. Lying there empty, it is no answer while
// the wait lasts: what FPConnector writes into it within the wait is the
// request's answer. Left empty to the wait's end, the document is kept as
// one FPConnector took and did not answer, naming the empty file.
TEST_F(FPT88Exchange, AnswerFileMadeEmptyIsReadOnceWritten)
{
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    const struct {
        const char* name;
        int emptyForMs;
        bool answered;
    } cases[] = {{"written within the wait", 600, true}, {"empty to the wait's end", 60000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        devstack::ClearUnansweredNote();
        sim::TFakeFPConnectorBehaviour later;
        later.emptyFirstMs = c.emptyForMs;
        sim::TFakeFPConnector connector(instance.FPConnectorInputFileName, instance.FPConnectorOutputFileName, later,
                                        &clock);
        auto request = Request({"1BB0421BB3"});
        auto response = instance.Execute(*request, true);
        auto* own = dynamic_cast<TPOSSFPT88Response*>(response.get());
        EXPECT_EQ(connector.Requests().size(), 1u);
        if (!c.answered) {
            EXPECT_EQ(own, nullptr);
            EXPECT_NE(devstack::UnansweredNote().find("FPConnector převzal dokument fpc_req.txt a jeho odpověď "
                                                      "fpc_resp.txt zůstala prázdná, tiskárna ho mohla vytisknout"),
                      std::string::npos)
                << devstack::UnansweredNote();
            EXPECT_TRUE(fs::exists(instance.FPConnectorInputFileName + ".lumo-held"));
            // FPConnector's own to write: left for whoever comes next.
            EXPECT_TRUE(fs::exists(instance.FPConnectorOutputFileName));
            break;
        }
        ASSERT_NE(own, nullptr) << devstack::UnansweredNote();
        EXPECT_EQ(ReadFile(own->AnswerFileName()), "{REQ}\nFPC 1.0\n0\n06\n1B2B0900000000\n");
        EXPECT_FALSE(fs::exists(instance.FPConnectorOutputFileName));
        EXPECT_FALSE(fs::exists(instance.FPConnectorInputFileName + ".lumo-held"));
    }
}

// The lock line of a till elsewhere that took the turn over.
const std::string TakenOverLine =
    "lumo-lock token=0123456789abcdef0123456789abcdef pid=4242 start=17 "
    "boot=0b8c7e62-1b2a-4c3d-9e8f-000000000042 pidns=4026531836 state=held beat=0000000000 host=pokladna-b\n";

// A till stopped (or asleep) past its lease at any step of the exchange
// with FPConnector, while a till elsewhere takes its turn over: the lease
// lapses at every look at the boot's clock in turn. From the lapse on the till touches nothing more of FPConnector's
// files (puts no request file there, removes no answer, writes no note of
// what FPConnector owes): another till may be at FPConnector by then. A
// document FPConnector took and answered is the request's answer, or kept
// as owed with its answer lying there for whoever comes next; never
// answered "nepředal, pošlete ho znovu", which would have it printed twice.
TEST_F(FPT88Exchange, ATurnLapsedAtAnyStepLeavesTheDocumentAnsweredOrKept)
{
    platform::SimulatedClock simulated;
    const std::string input = instance.FPConnectorInputFileName;
    const std::string output = instance.FPConnectorOutputFileName;
    const std::string owedNote = input + ".lumo-held";
    int lapses = 0;
    for (int lapseAt = 1; lapseAt < 3000; ++lapseAt) {
        SCOPED_TRACE("lapsed at look " + std::to_string(lapseAt));
        for (const std::string& file : {input, output, owedNote, devcommon::TProgramTurn::LockFileName(input),
                                        devcommon::TProgramTurn::NextFileName(input)})
            fs::remove(file);
        devstack::ClearNotSentReason();
        devstack::ClearUnansweredNote();
        sim::TFakeFPConnector connector(input, output, {}, &simulated);
        // The folder as it was at the lapse.
        struct {
            bool requestThere = false;
            bool answerThere = false;
            std::string owed;
            std::size_t taken = 0;
        } then;
        testfiles::LapsingClock clock(simulated, lapseAt, [&] {
            then.requestThere = fs::exists(input);
            then.answerThere = fs::exists(output);
            then.owed = fs::exists(owedNote) ? ReadFile(owedNote) : std::string();
            then.taken = connector.Requests().size();
                   // A till elsewhere took the turn for ended meanwhile (a stall
            // nobody used costs nothing: the till would go on).
            const std::string lockFile = devcommon::TProgramTurn::LockFileName(input);
            if (fs::exists(lockFile)) {
                fs::remove(lockFile);
                std::ofstream(lockFile) << TakenOverLine;
            }
        });
        platform::ScopedClock use(clock);
        auto request = Request({"1BB0421BB3"});
        const auto response = instance.Execute(*request, true);
        if (!clock.Lapsed())
            break;  // the exchange was through before that look
        const bool taken = !connector.Requests().empty();
        const bool wentOut = taken || fs::exists(input);
        const std::string owed = fs::exists(owedNote) ? ReadFile(owedNote) : std::string();
        const bool stillOwed = owed.find("{REQ}") != std::string::npos;
        if (wentOut) {
            EXPECT_EQ(devstack::NotSentReason(), "");
        }
        if (taken && !response) {
            EXPECT_NE(devstack::UnansweredNote(), "");
            EXPECT_TRUE(stillOwed);
        }
        // The turn was lost (a look that began the turn's own time line
        // lapses nothing): nothing touched after the lapse.
        const bool lost = devstack::NotSentReason().find("převzala") != std::string::npos ||
                          devstack::UnansweredNote().find("převzala") != std::string::npos ||
                          (response && stillOwed);
        if (!lost)
            continue;
        ++lapses;
        EXPECT_EQ(owed, then.owed);
        if (then.answerThere) {
            EXPECT_TRUE(fs::exists(output));
        }
        if (!then.requestThere && connector.Requests().size() == then.taken) {
            EXPECT_FALSE(fs::exists(input));
        }
    }
    EXPECT_GT(lapses, 5);
}

TEST_F(FPT88Exchange, BusyConnectorGetsNothing)
{
    { std::ofstream(instance.FPConnectorInputFileName) << "older request"; }
    instance.checkReadyWaitTime = 300;
    auto request = Request({"1BB0421BB3"});
    // Nothing went out and there is no answer (the engine answers -1008);
    // why is noted for the answer, and the request may be sent again.
    const std::uint64_t sentBefore = devstack::OutgoingCount();
    devstack::ClearNotSentReason();
    EXPECT_EQ(instance.Execute(*request, true), nullptr);
    EXPECT_NE(devstack::NotSentReason().find(instance.FPConnectorInputFileName), std::string::npos)
        << devstack::NotSentReason();
    EXPECT_EQ(devstack::OutgoingCount(), sentBefore);
    EXPECT_EQ(ReadFile(instance.FPConnectorInputFileName), "older request");
    EXPECT_FALSE(instance.Identify());
}

// No answer: none for the engine (which answers -1008). A request
// FPConnector never took is withdrawn, noted as taken back; one it took
// (and then stopped with it) may have been printed: noted for the engine's
// answer and its line naming the request.
TEST_F(FPT88Exchange, NoAnswerWithdrawsTheRequestOrTellsItWasTaken)
{
    // FPConnector's pauses and the program's waits on one simulated clock: exact on a busy machine.
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    const std::string taken = "FPConnector převzal dokument " +
                              fs::path(instance.FPConnectorInputFileName).filename().string() +
                              " a nezapsal k němu odpověď, tiskárna ho mohla vytisknout: před jeho novým vystavením "
                              "pod novým id zkontrolujte tiskárnu";
    const std::string notTaken = "FPConnector nepřevzal dokument " +
                                 fs::path(instance.FPConnectorInputFileName).filename().string() +
                                 " během čekání, Lumo ho vzal zpět a tiskárna ho nevytiskne";
    for (const bool takes : {false, true}) {
        SCOPED_TRACE(takes ? "taken" : "never taken");
        sim::TFakeFPConnectorBehaviour deaf;
        deaf.neverTake = !takes;
        deaf.noAnswer = takes;
        sim::TFakeFPConnector connector(instance.FPConnectorInputFileName, instance.FPConnectorOutputFileName, deaf,
                                        &clock);
        instance.responseWaitTime = 300;
        auto request = Request({"1BB0421BB3"});
        devstack::ClearUnansweredNote();
        EXPECT_EQ(instance.Execute(*request, true), nullptr);
        EXPECT_EQ(devstack::UnansweredNote(), takes ? taken : notTaken);
        EXPECT_FALSE(fs::exists(instance.FPConnectorInputFileName));
        EXPECT_EQ(connector.Requests().size(), takes ? 1u : 0u);
    }
}

// What FPConnector owes lies beside its request file until its answer is
// read. An answer written in the last moments of the wait is the request's
// own; a display text's answer is nobody's, and the sale right after it
// waits on for its own; once FPConnector answers a later document, one it
// took and never answered is said, naming its request, and no longer
// awaited.
TEST_F(FPT88Exchange, WhatFPConnectorOwesIsSettledByItsAnswers)
{
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    const std::string owedFile = instance.FPConnectorInputFileName + ".lumo-held";
    const auto answerId = [](const TPOSSResponse* response) {
        std::string id;
        std::vector<std::string> lines;
        int code = 0;
        const auto* own = dynamic_cast<const TPOSSFPT88Response*>(response);
        return own && fpt88::ReadAnswerFile(own->AnswerFileName(), id, lines, code) ? id : std::string("none");
    };
    instance.responseWaitTime = 1000;
    instance.checkReadyWaitTime = 1000;
    sim::TFakeFPConnectorBehaviour atTheEnd;
    atTheEnd.answerDelayMs = 780;  // taken in its turn 200 ms after the hand-over
    atTheEnd.writeChunks = 2;
    atTheEnd.chunkGapMs = 50;
    sim::TFakeFPConnector connector(instance.FPConnectorInputFileName, instance.FPConnectorOutputFileName, atTheEnd,
                                    &clock);
    auto last = Request({"1BB0421BB3"}, -1, "{PRODEJ-ľ-1}");
    auto response = instance.Execute(*last, true);
    EXPECT_EQ(answerId(response.get()), "{PRODEJ-ľ-1}");
    EXPECT_FALSE(fs::exists(owedFile));

    sim::TFakeFPConnectorBehaviour slow;
    slow.answerDelayMs = 300;
    connector.SetBehaviour(slow);
    auto display = Request({"1BB0471BB1301BB3"}, -1, "{DISPLEJ-č}");
    EXPECT_EQ(instance.Execute(*display, false), nullptr);
    auto sale = Request({"1BB0421BB3"}, -1, "{PRODEJ-ř-2}");
    testing::internal::CaptureStderr();
    response = instance.Execute(*sale, true);
    EXPECT_EQ(answerId(response.get()), "{PRODEJ-ř-2}");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a display's answer is nothing to tell";
    EXPECT_FALSE(fs::exists(owedFile));

    sim::TFakeFPConnectorBehaviour mute;
    mute.noAnswer = true;
    connector.SetBehaviour(mute);
    devstack::SetRequestInRun("pokladňa.arq: požadavek PRODEJ-ô-3");
    auto lost = Request({"1BB0421BB3"}, -1, "{PRODEJ-ô-3}");
    EXPECT_EQ(instance.Execute(*lost, true), nullptr);
    ASSERT_TRUE(fs::exists(owedFile));
    connector.SetBehaviour({});
    devstack::SetRequestInRun("pokladňa.arq: požadavek PRODEJ-4");
    auto next = Request({"1BB0421BB3"}, -1, "{PRODEJ-4}");
    testing::internal::CaptureStderr();
    response = instance.Execute(*next, true);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answerId(response.get()), "{PRODEJ-4}");
    EXPECT_NE(said.find("lumo: pokladňa.arq: požadavek PRODEJ-ô-3: FPConnector na dokument {PRODEJ-ô-3} neodpověděl a "
                        "už neodpoví"),
              std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(owedFile));
    devstack::SetRequestInRun({});
}

TEST_F(FPT88Exchange, DisplayTextNeedsNoAnswer)
{
    auto request = Request({"1BB0471BB1301BB3"});
    EXPECT_EQ(instance.Execute(*request, false), nullptr);
    // Handed over at once; FPConnector takes it when it runs.
    EXPECT_EQ(ReadFile(instance.FPConnectorInputFileName), "{REQ}\r\n1BB0471BB1301BB3\r\n1B2B09\r\n");
}

TEST_F(FPT88Exchange, IdentifyAsksForTheStatus)
{
    sim::TFakeFPConnector connector(instance.FPConnectorInputFileName, instance.FPConnectorOutputFileName);
    EXPECT_TRUE(instance.Identify());
    ASSERT_EQ(connector.Requests().size(), 1u);
    EXPECT_EQ(sim::TFakeFPConnector::CommandLines(connector.Requests()[0]),
              (std::vector<std::string>{"1BB04C501BB3"}));
    EXPECT_FALSE(fs::exists(instance.FPConnectorOutputFileName));

    sim::TFakeFPConnectorBehaviour wrong;
    wrong.wrongId = true;
    connector.SetBehaviour(wrong);
    EXPECT_FALSE(instance.Identify());
    wrong.wrongId = false;
    wrong.failCommand = 0;
    connector.SetBehaviour(wrong);
    EXPECT_FALSE(instance.Identify());
}

// "Přerušit" during the test takes back the status request of the test that
// FPConnector has not taken, so none waits there for the next exchange; a
// request found there before it (a sale's) is never touched.
TEST_F(FPT88Exchange, AnInterruptedTestTakesBackOnlyItsOwnRequest)
{
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    const std::string& input = instance.FPConnectorInputFileName;
    {
        std::ofstream(input) << "{PREDAJ}\r\nčžľ\r\n";
        const platform::WaitCancelScope test;
        clock.At(clock.monotonicMs() + 300, [] { platform::RequestWaitCancel(); });
        EXPECT_THROW(instance.Identify(), platform::WaitCancelled);
        EXPECT_EQ(ReadFile(input), "{PREDAJ}\r\nčžľ\r\n");
    }
    fs::remove(input);
    {
        const platform::WaitCancelScope test;
        clock.At(clock.monotonicMs() + 300, [&] {
            EXPECT_TRUE(fs::exists(input));  // ours, waiting for FPConnector
            platform::RequestWaitCancel();
        });
        EXPECT_THROW(instance.Identify(), platform::WaitCancelled);
        EXPECT_FALSE(fs::exists(input));
        EXPECT_TRUE(fs::is_empty(folder + "fpc"));
    }
}

// A negative wait from a hand-edited lumo.cfg is no wait, never one of weeks;
// the file keeps what it holds.
class FPT88ConfiguredWait : public FPT88Exchange,
                            public testing::WithParamInterface<instancetest::ConfiguredWaitCase> {};

TEST_P(FPT88ConfiguredWait, IsNeverNegative)
{
    const auto& c = GetParam();
    platform::XmlDocument document;
    ASSERT_TRUE(document.loadFromBytes("<instance>" + instancetest::WaitElement("responseWaitTime", c) +
                                       instancetest::WaitElement("checkReadyWaitTime", c) + "</instance>"));
    instance.LoadFromXml(document.root());
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    // FPConnector does not run: nobody answers.
    auto request = Request({"1BB0421BB3"});
    EXPECT_EQ(instance.Execute(*request, true), nullptr);
    EXPECT_GE(clock.monotonicMs(), c.waitMs);
    EXPECT_LE(clock.monotonicMs(), c.waitMs + fpt88::FilePollMs);
    EXPECT_FALSE(fs::exists(instance.FPConnectorInputFileName));

    // An older request FPConnector never takes.
    std::ofstream(instance.FPConnectorInputFileName) << "older request";
    const std::int64_t before = clock.monotonicMs();
    // Nothing went out: no answer, with its cause noted.
    devstack::ClearNotSentReason();
    EXPECT_EQ(instance.Execute(*request, true), nullptr);
    EXPECT_FALSE(devstack::NotSentReason().empty());
    EXPECT_GE(clock.monotonicMs() - before, c.waitMs);
    EXPECT_LE(clock.monotonicMs() - before, c.waitMs + fpt88::FilePollMs);
    EXPECT_EQ(ReadFile(instance.FPConnectorInputFileName), "older request");

    const std::string saved = Saved(instance);
    EXPECT_NE(saved.find(instancetest::WaitElement("responseWaitTime", c)), std::string::npos);
    EXPECT_NE(saved.find(instancetest::WaitElement("checkReadyWaitTime", c)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Waits, FPT88ConfiguredWait, testing::ValuesIn(instancetest::ConfiguredWaitCases),
                         instancetest::ConfiguredWaitName);

// A wait is used in full: 70 s is not cut to the 4.5 s that a 16-bit count would leave.
struct TWaitCase {
    const char* name;
    std::int64_t answerAtMs;
    bool answered;
};

void PrintTo(const TWaitCase& c, std::ostream* os)
{
    *os << c.name;
}

class FPT88LongWait : public FPT88Exchange, public testing::WithParamInterface<TWaitCase> {};

TEST_P(FPT88LongWait, UsesTheWholeWait)
{
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    instance.responseWaitTime = 70000;
    const std::string output = instance.FPConnectorOutputFileName;
    clock.At(GetParam().answerAtMs, [output] { std::ofstream(output, std::ios::binary) << "{REQ}\nFPC\n0\n06\n00\n"; });
    auto request = Request({"1BB0421BB3"});
    auto response = instance.Execute(*request, true);
    EXPECT_EQ(response != nullptr, GetParam().answered);
    EXPECT_GE(clock.monotonicMs(), GetParam().answered ? GetParam().answerAtMs : 70000);
}

INSTANTIATE_TEST_SUITE_P(Waits, FPT88LongWait,
                         testing::Values(TWaitCase{"AnswerAfter66s", 66000, true},
                                         TWaitCase{"AnswerAfter71s", 71000, false}),
                         [](const testing::TestParamInfo<TWaitCase>& info) { return std::string(info.param.name); });

// Whoever may write FPConnector's folder can plant a link where the answer
// is expected: to a file only root may read that looks like an answer. It is
// not read, copied into the answer or the archive, nor taken for the
// status: the request has no answer, as when FPConnector does not answer.
TEST_F(FPT88Exchange, ALinkInPlaceOfTheAnswerIsNoAnswer)
{
    const std::string secret = folder + "secret.txt";
    std::ofstream(secret) << "{REQ}\nFPC 1.0\n0\n06\n1B2B0900000000\ntajné: žltý kôň\n";
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    instance.responseWaitTime = 2000;
    // FPConnector's folder is taken over: the request vanishes, a link appears.
    const auto plantLink = [this, secret] {
        fs::remove(instance.FPConnectorInputFileName);
        fs::create_symlink(secret, instance.FPConnectorOutputFileName);
    };
    clock.At(clock.monotonicMs() + 300, plantLink);
    auto request = Request({"1BB0421BB3"});
    EXPECT_EQ(instance.Execute(*request, true), nullptr);
    for (const auto& entry : fs::directory_iterator(folder + "tmp"))
        EXPECT_EQ(ReadFile(entry.path().string()).find("tajné"), std::string::npos) << entry.path();
    std::string id;
    std::vector<std::string> lines;
    int code = 0;
    fs::create_symlink(secret, folder + "fpc/planted.txt");
    EXPECT_FALSE(fpt88::ReadAnswerFile(folder + "fpc/planted.txt", id, lines, code));
    EXPECT_EQ(id, "");

    clock.At(clock.monotonicMs() + 300, [this, plantLink] {
        fs::remove(instance.FPConnectorOutputFileName);
        plantLink();
    });
    EXPECT_FALSE(instance.Identify());
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace

namespace {

// A connection test with a path field left empty, or a folder that is not
// there, says so at once: nothing is written and nothing is waited for.
struct UnusablePathCase {
    const char* name;
    const char* request;   // "{dir}" stands for a folder that exists
    const char* response;
    const char* reason;    // "{dir}" as above
};

class FPT88UnusablePath : public ::testing::TestWithParam<UnusablePathCase> {};

TEST_P(FPT88UnusablePath, IsReportedAtOnce)
{
    const UnusablePathCase& c = GetParam();
    QTemporaryDir dir;
    const auto expand = [&](const std::string& text) { return testfiles::InDir(text, dir.path().toStdString()); };
    TLumoFPT88HwInstance instance(nullptr);
    instance.FPConnectorInputFileName = expand(c.request);
    instance.FPConnectorOutputFileName = expand(c.response);
    instance.checkReadyWaitTime = 60000;
    instance.responseWaitTime = 60000;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(instance.Identify());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(instance.IdentifyFailureText(), expand(c.reason));
    EXPECT_TRUE(fs::is_empty(dir.path().toStdString()));
}

INSTANTIATE_TEST_SUITE_P(
    Identify, FPT88UnusablePath,
    ::testing::Values(
        UnusablePathCase{"RequestPathEmpty", "", "{dir}/fpc_resp.txt", "Položka „Cesta fpc_req.txt“ není vyplněna."},
        UnusablePathCase{"AnswerPathEmpty", "{dir}/fpc_req.txt", "", "Položka „Cesta fpc_resp.txt“ není vyplněna."},
        UnusablePathCase{"FolderMissing", "{dir}/pokladňa/fpc_req.txt", "{dir}/fpc_resp.txt",
                         "Složka {dir}/pokladňa neexistuje."}),
    [](const ::testing::TestParamInfo<UnusablePathCase>& info) { return std::string(info.param.name); });

}  // namespace
