// The PegasFM06 hardware instance: defaults, value tables, configuration
// elements, the convertor's lookups, and the exchange with the fake PegasServer.
#include "devices/common/DeviceNames.h"
#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"
#include "devices/pegasfm06/LumoPegasFM06SupportedHw.h"
#include "devices/pegasfm06/LumoPegasFM06Utils.h"
#include "devices/pegasfm06/POSSPegasFM06Request.h"
#include "devices/pegasfm06/script/PegasFM06Script.h"
#include "framework/LumoCfg.h"
#include "framework/VersionCtrl.h"
#include "platform/Clock.h"
#include "platform/XmlDom.h"
#include "sim/FakePegasServer.h"
#include "common/ConfiguredWaits.h"
#include "common/InstanceXml.h"
#include "common/TestFiles.h"

#include "deviceedge/FileExchange.h"
#include "deviceedge/Outgoing.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;
using U = TLumoPegasFM06Utils;

namespace {

using testfiles::ReadFile;

std::unique_ptr<TLumoPegasFM06HwInstance> Loaded(const std::string& modelXml)
{
    return instancetest::LoadedInstance<TLumoPegasFM06HwInstance>(modelXml);
}

// The saved text is in CP1250; it is converted so that it can be compared with the UTF-8 literals
// of this file and parsed again.
std::string Saved(const TLumoPegasFM06HwInstance& instance)
{
    return platform::Cp1250ToUtf8(instancetest::SavedElementText(instance));
}

// Codes in stored order, so one comparison covers the set, the order and the duplicates.
std::string Ids(const TLumoPegasFM06PaymentsSetup& tenders)
{
    std::string out;
    for (int i = 0; i < tenders.Count(); ++i)
        out += (i ? "," : "") + std::to_string(tenders.Items(i).Code);
    return out;
}

TEST(PegasUtils, ValueTables)
{
    // Each table answers an unknown value in its own way: a report subtype gets an empty name, a
    // display type its number as text.
    EXPECT_EQ(U::GetZXReportSubTypeName(7), "");
    EXPECT_EQ(U::GetZXReportSubTypeName(3), "povinné údaje");
    EXPECT_EQ(U::GetDrawerName(5), "neaktivní");
    EXPECT_EQ(U::GetDisplayTypeName(1), "DiYPOS");
    EXPECT_EQ(U::GetDisplayTypeName(7), "7");
    EXPECT_EQ(U::GetGraphicTypeName(0), "žádná");
    // Stored drawer numbers are one above the index, so 2 is found at 1. The unknown 3 gives 0,
    // which is also the index of the first drawer, so the result alone does not tell a miss.
    EXPECT_EQ(U::FindDrawer(3), 0);
    EXPECT_EQ(U::FindDrawer(2), 1);
    // Starts at 9 to show that a miss writes 0 instead of leaving the variable alone.
    int index = 9;
    EXPECT_FALSE(U::FindZXReportSubType(9, index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(U::FindZXReportSubType(3, index));
    EXPECT_EQ(index, 2);
    TLumoTextList drawers;
    U::FillDrawers(drawers);
    // A list position past the end is taken as the first entry.
    EXPECT_EQ(U::ListDrawerAt(9, drawers), 0);
    EXPECT_EQ(U::ListDrawerAt(1, drawers), 1);
    TLumoTextList types;
    U::FillDisplayTypes(types);
    EXPECT_EQ(types.size(), 10u);
    EXPECT_EQ(U::ListIndexOfDisplayType(4, types), 4);
}

TEST(PegasSettings, NewInstanceDefaults)
{
    TLumoPegasFM06HwInstance instance(nullptr);
    instance.SetDefaults();
    // Tender 0, cash, comes last, after 1 to 15; a loaded instance is sorted the same way.
    EXPECT_EQ(Ids(instance.paymentsSetup), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,0");
    EXPECT_EQ(instance.paymentsSetup.FindById(0)->Name, "Hotovost");
    EXPECT_EQ(instance.paymentsSetup.FindById(1)->Symbols, std::vector<std::string>{"POHLEDAVKA"});
    EXPECT_EQ(instance.paymentsSetup.FindById(7)->Name, "Platidlo 7");
    EXPECT_EQ(instance.paymentItemPrefix, "ÚHRADA FA");
    EXPECT_EQ(instance.deviceNo, 1);
    EXPECT_EQ(instance.codePage(), LumoCodePage::CP1250);
    EXPECT_EQ(instance.vatSetup.Level(4).flag, PegasFM06VatFlag::Inactive);
}

TEST(PegasSettings, StoredTendersCompletedAndSortedStably)
{
    // Loading drops the unit with id 16, keeps both units with id 3 and adds the tenders the file
    // lacks, 17 entries in all. The sort must be stable: B stands before A in the file and a
    // lookup by id takes the first one, so swapping them would change the name found for tender 3.
    const auto instance = Loaded("<paymentsSetup><unit id=\"16\" symbol=\"X\"/><unit id=\"3\" symbol=\"B\"/>"
                                 "<unit id=\"3\" symbol=\"A\"/><unit id=\"0\" symbol=\"Cash\"><posaSymbols>"
                                 "<posaSymbol>EUR</posaSymbol></posaSymbols></unit></paymentsSetup>");
    EXPECT_EQ(Ids(instance->paymentsSetup), "1,2,3,3,4,5,6,7,8,9,10,11,12,13,14,15,0");
    EXPECT_EQ(instance->paymentsSetup.Items(2).Name, "B");
    EXPECT_EQ(instance->paymentsSetup.Items(3).Name, "A");
    // Symbols match without regard to case. An unknown symbol also gives 0, the id of cash, so a
    // caller cannot tell it from a hit such as EUR. Tender 1 is found although the file lacks it,
    // because it was added with its default symbol.
    EXPECT_EQ(instance->GetPaymentIdForSymbol("eur"), 0);
    EXPECT_EQ(instance->GetPaymentIdForSymbol("pohledavka"), 1);
    EXPECT_EQ(instance->GetPaymentIdForSymbol("none"), 0);
    std::string name;
    instance->GetPaymentName(3, name);
    EXPECT_EQ(name, "B");
}

TEST(PegasSettings, VatLevelForRate)
{
    // Levels 1 and 3 share the rate 20 to show that the lower one wins. Level 6 is not taken over,
    // which is why the search for its rate 5 fails at the end.
    const auto instance = Loaded("<vatSetup><level id=\"1\" flag=\"1\" rate=\"20\"/><level id=\"3\" flag=\"1\" rate=\"20\"/>"
                                 "<level id=\"6\" flag=\"1\" rate=\"5\"/><level id=\"2\" flag=\"3\" rate=\"10\"/>"
                                 "<level id=\"4\" flag=\"2\"/></vatSetup>");
    std::uint8_t level = 0;
    EXPECT_TRUE(instance->GetVatLevelForRate(TPOSOItemKind::Sale, level, Currency::fromInt(20), Currency()));
    EXPECT_EQ(level, 1);
    EXPECT_EQ(instance->vatSetup.Level(2).flag, PegasFM06VatFlag::Active);  // flag 3 reads as active
    EXPECT_EQ(instance->vatSetup.Level(4).flag, PegasFM06VatFlag::Active);  // without rate: unchanged
    // An inactive level is passed over even when its rate fits, so the search goes on from level 1
    // to level 3.
    instance->vatSetup.Level(1).flag = PegasFM06VatFlag::Inactive;
    EXPECT_TRUE(instance->GetVatLevelForRate(TPOSOItemKind::Sale, level, Currency::fromInt(20), Currency()));
    EXPECT_EQ(level, 3);
    EXPECT_FALSE(instance->GetVatLevelForRate(TPOSOItemKind::Sale, level, Currency::fromInt(5), Currency()));
}

TEST(PegasSettings, ConfigurationRoundTrip)
{
    TLumoPegasFM06HwInstance instance(nullptr);
    instance.SetDefaults();
    instance.PegasServerInputFileDir = "C:\\Pegas\\In\\";
    instance.zxReportSubType = 2;
    instance.displayType = 1;
    instance.defaultDrawer = 1;
    instance.notePrintMode = 1;
    instance.itemNotePrintMode = 2;
    const std::string xml = Saved(instance);
    // The match is one unbroken string, so it pins the order of the elements as well as their
    // values. A folder that is not set is still written, as an empty element.
    EXPECT_NE(xml.find("<deviceNo>1</deviceNo><PegasServerInputFileDir>C:\\Pegas\\In\\</PegasServerInputFileDir>"
                       "<PegasServerOutputFileDir/><responseWaitTime>20000</responseWaitTime>"
                       "<checkReadyWaitTime>20000</checkReadyWaitTime><vatSetup><level id=\"1\" flag=\"1\" rate=\"20\"/>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<level id=\"5\" flag=\"2\" rate=\"0\"/></vatSetup>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<round><minimal>0.01</minimal><upBorder>0.005</upBorder><upBorderIncl>1</upBorderIncl></round>"),
              std::string::npos)
        << xml;
    // Selections are stored in different forms: subtype and drawer as index plus one (2 as 3, 1 as
    // 2), the display type unchanged, the note modes as words. The border of half a cent has three
    // decimals for a tender and five for the item total.
    EXPECT_NE(xml.find("<itemTotalRound><minimal>0.01</minimal><upBorder>0.00500</upBorder><upBorderIncl>1</upBorderIncl>"
                       "</itemTotalRound><nonFiscalLineLength>40</nonFiscalLineLength><notePrintMode>hard</notePrintMode>"
                       "<itemNotePrintMode>wrapped</itemNotePrintMode><zxReportSubType>3</zxReportSubType>"
                       "<displayType>1</displayType><grafickaHlavickaType>0</grafickaHlavickaType>"
                       "<grafickaPatickaType>0</grafickaPatickaType><paymentItemPrefix>ÚHRADA FA</paymentItemPrefix>"
                       "<saleTrainingModeActive>0</saleTrainingModeActive><defaultDrawer>2</defaultDrawer>"
                       "<autoDrawerOpening>0</autoDrawerOpening>"),
              std::string::npos)
        << xml;
    // Saving, loading and saving again must give the same text. A shift undone on one side alone
    // would show here: subtype 2 is stored as 3, and if loading kept the 3, the second text would
    // say 4.
    platform::XmlDocument doc;
    ASSERT_TRUE(doc.loadFromBytes(xml));
    TLumoPegasFM06HwInstance again(nullptr);
    again.LoadFromXml(doc.root());
    again.AfterLoad();
    EXPECT_EQ(Saved(again), xml);
}

TEST(PegasSettings, MissingElementsStayAtConstruction)
{
    // None of these values stops the loading. Subtype 9 is outside the table and the mode word
    // must match in case, so both give 0. 256 has a low byte of 0 and reads as false, 257 has a
    // low byte of 1 and reads as true.
    const auto instance = Loaded("<zxReportSubType>9</zxReportSubType><notePrintMode>HARD</notePrintMode>"
                                 "<saleTrainingModeActive>256</saleTrainingModeActive>"
                                 "<autoDrawerOpening>257</autoDrawerOpening>");
    // An element missing from the file does not bring in the 20000 that SetDefaults would give.
    EXPECT_EQ(instance->responseWaitTime, 0);
    EXPECT_EQ(instance->zxReportSubType, 0);
    EXPECT_EQ(instance->notePrintMode, 0);
    // A Boolean counts its lowest byte only.
    EXPECT_FALSE(instance->saleTrainingModeActive);
    EXPECT_TRUE(instance->autoDrawerOpening);
}

TEST(PegasSettings, UpgradeSetsNotesToHardForOldFiles)
{
    TLumoPegasFM06HwInstance old(nullptr);
    old.UpgradeConfig(TVersionCtrl("1.91.321.0"));
    EXPECT_EQ(old.notePrintMode, 1);
    EXPECT_EQ(old.itemNotePrintMode, 1);
    TLumoPegasFM06HwInstance newer(nullptr);
    newer.UpgradeConfig(TVersionCtrl("1.91.322.0"));
    EXPECT_EQ(newer.notePrintMode, 0);
}

TEST(PegasSettings, ConfiguredNeedsFoldersAndPrimaryTender)
{
    QTemporaryDir dir;
    TLumoPegasFM06HwInstance instance(nullptr);
    instance.SetDefaults();
    // The conditions are met one after another: the defaults alone lack the folders, both folders
    // complete the setup, and taking the tenders away undoes it again, so folders by themselves
    // are not enough.
    EXPECT_FALSE(instance.IsConfigured());
    instance.PegasServerInputFileDir = dir.path().toStdString();
    instance.PegasServerOutputFileDir = dir.path().toStdString();
    EXPECT_TRUE(instance.IsConfigured());
    instance.paymentsSetup.Clear();
    EXPECT_FALSE(instance.IsConfigured());
}

// --- the exchange with PegasServer ---

class PegasExchange : public testing::Test {
protected:
    // The input folder is given without a closing slash and the output folder with one, so the
    // exchanges below cover both forms. Requests are written to tmp, apart from the two folders
    // shared with PegasServer.
    PegasExchange()
    {
        folder = dir.path().toStdString() + "/";
        for (const char* sub : {"tmp", "in", "out"})
            fs::create_directories(folder + sub);
        instance.SetDefaults();
        instance.PegasServerInputFileDir = folder + "in";
        instance.PegasServerOutputFileDir = folder + "out/";
        instance.responseWaitTime = 5000;
    }
    // Writes the script to a fresh file and records how many lines it has. The count must equal
    // the number of script lines, because a result with fewer answers is judged as failed.
    std::unique_ptr<TPOSSPegasFM06Request> Request(const std::vector<std::string>& lines)
    {
        auto request = std::make_unique<TPOSSPegasFM06Request>(folder + "tmp");
        request->SetFileName(devcommon::NewTempFileName(folder + "tmp"));
        EXPECT_TRUE(devcommon::WriteRequestFile(request->FileName(), pegasfm06::ScriptText(lines, false)));
        request->SetCommands(static_cast<int>(lines.size()));
        return request;
    }
    bool FolderEmpty(const std::string& sub) const { return fs::is_empty(folder + sub); }

    QTemporaryDir dir;
    std::string folder;
    TLumoPegasFM06HwInstance instance{nullptr};
};

TEST_F(PegasExchange, FileNamesOfOneRequest)
{
    // The clock is held still because the pointer's name carries the time to the second. The other
    // names derive from it: command and busy file change the ending within the same folder, while
    // the result appends .result to the whole command name in the output folder. The id tells
    // apart two requests made in the same second.
    platform::ScopedFixedClock clock({2024, 1, 15, 9, 30, 12, 0});
    TPOSSPegasFM06Request request(folder + "tmp");
    const std::string pointer = instance.PointerFileName(request);
    EXPECT_EQ(pointer, folder + "in/Lumo_20240115093012_" + request.id() + "..pri");
    const std::string command = TLumoPegasFM06HwInstance::CommandFileName(pointer);
    EXPECT_EQ(command, folder + "in/Lumo_20240115093012_" + request.id() + "..cmd");
    EXPECT_EQ(TLumoPegasFM06HwInstance::BusyFileName(command), folder + "in/Lumo_20240115093012_" + request.id() + "..pr$");
    EXPECT_EQ(instance.ResultFileName(command), folder + "out/Lumo_20240115093012_" + request.id() + "..cmd.result");
}

TEST_F(PegasExchange, ResultIsCopiedAndEveryFileOfTheExchangeIsGone)
{
    sim::TFakePegasServer server(folder + "in", folder + "out");
    auto request = Request({"printReport:X,1"});
    auto response = instance.Execute(*request, true);
    auto* own = dynamic_cast<TPOSSPegasFM06Response*>(response.get());
    ASSERT_NE(own, nullptr);
    // The answer is still readable although the output folder is empty, so the response holds a
    // copy and not PegasServer's own file.
    EXPECT_EQ(ReadFile(own->AnswerFileName()), "0/printReport:X,1\r\n");
    EXPECT_EQ(own->commands, 1);
    ASSERT_EQ(server.Pointers().size(), 1u);
    // The pointer carries deviceNo and the bare name of the command file, without its folder.
    EXPECT_EQ(server.Pointers()[0], "-d 1 -b " + server.CommandFileNames()[0] + "\r\n");
    EXPECT_TRUE(std::regex_match(server.CommandFileNames()[0], std::regex(R"(Lumo_\d{14}_\{[0-9A-F-]{36}\}\.\.cmd)")));
    EXPECT_EQ(server.Scripts()[0], "printReport:X,1");
    EXPECT_TRUE(FolderEmpty("in"));
    EXPECT_TRUE(FolderEmpty("out"));
}

TEST_F(PegasExchange, ResultBesideTheBusyFileIsNotTakenYet)
{
    // PegasServer's pauses and the program's waits on one simulated clock: exact on a busy machine.
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    sim::TFakePegasBehaviour busy;
    // Four chunks have three gaps of 30 ms between them and the busy file stays for another 600
    // ms, so a response before 690 ms would mean the result was taken too early.
    busy.busyMs = 600;
    busy.writeChunks = 4;
    busy.chunkGapMs = 30;
    sim::TFakePegasServer server(folder + "in", folder + "out", busy, &clock);
    auto request = Request({"paragonBegin:0,0,0,0,0,0", "paragonEnd:1,0", "getVariable:E21"});
    const std::int64_t started = clock.monotonicMs();
    auto response = instance.Execute(*request, true);
    EXPECT_GE(clock.monotonicMs() - started, 3 * 30 + 600);
    auto* own = dynamic_cast<TPOSSPegasFM06Response*>(response.get());
    ASSERT_NE(own, nullptr);
    // Three echoed commands and one data line for E21.
    EXPECT_EQ(TLumoPegasFM06SupportedHw::LoadResultLines(own->AnswerFileName()).size(), 4u);
}

// No result: no response (the engine answers -1008), and the exchange's
// files are gone. A pointer PegasServer took (and then stopped with the
// script) may have been printed: noted, with the script's name, for the
// engine's answer and its line naming the request. Without PegasServer
// nothing was taken and nothing more is said.
TEST_F(PegasExchange, NoResultGivesNoResponseAndCleansUp)
{
    // PegasServer's pauses and the program's waits on one simulated clock: exact on a busy machine.
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    instance.responseWaitTime = 300;
    // The round without PegasServer comes first. In the other round the server lives until the end
    // of the loop body, so it is still there for the Identify call.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "taken" : "no PegasServer");
        sim::TFakePegasBehaviour mute;
        mute.noAnswer = true;
        std::unique_ptr<sim::TFakePegasServer> server;
        if (running)
            server = std::make_unique<sim::TFakePegasServer>(folder + "in", folder + "out", mute, &clock);
        auto request = Request({"paragonBegin:0,0,0,0,0,0", "itemSale:Rožok ľanový – čaj,1,1.20,1", "paragonEnd:1,0"});
        // The note outlives the exchange that made it, so one left from the round before could
        // pass for this round's.
        devstack::ClearUnansweredNote();
        EXPECT_EQ(instance.Execute(*request, true), nullptr);
        const std::string noted = devstack::UnansweredNote();
        if (running) {
            ASSERT_EQ(server->CommandFileNames().size(), 1u);
            EXPECT_EQ(noted, "PegasServer převzal dokument " + server->CommandFileNames()[0] +
                                 " a nezapsal k němu odpověď, tiskárna ho mohla vytisknout: před jeho novým "
                                 "vystavením pod novým id zkontrolujte tiskárnu");
            // A PegasServer that takes the script and stays silent is not ready either, so the
            // connection test has to fail as well.
            EXPECT_FALSE(instance.Identify());
        } else {
            EXPECT_EQ(noted.rfind("PegasServer nepřevzal dokument Lumo_", 0), 0u) << noted;
            EXPECT_NE(noted.find(" během čekání, Lumo ho vzal zpět a tiskárna ho nevytiskne"), std::string::npos)
                << noted;
        }
        EXPECT_TRUE(FolderEmpty("in"));
    }
}

// A result PegasServer writes after Lumo stopped waiting for its script is
// that script's: the next exchange says it on the error output, naming the
// script and the request, and removes it, so that none is left behind in
// PegasServer's folder.
TEST_F(PegasExchange, LateResultIsSaidAndRemoved)
{
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    TLumoCfg cfg{TVersionCtrl("3.0.0.0"), folder + "in", folder + "out", folder + "tmp", folder + "archive"};
    // cfg takes over the instance and owned merely refers to it, so owned must not be used after
    // cfg is gone.
    auto& owned = static_cast<TLumoPegasFM06HwInstance&>(
        *cfg.hwInstances().Add(std::make_unique<TLumoPegasFM06HwInstance>(&cfg)));
    owned.SetDefaults();
    owned.SetId("PRN1");
    owned.PegasServerInputFileDir = instance.PegasServerInputFileDir;
    owned.PegasServerOutputFileDir = instance.PegasServerOutputFileDir;
    owned.responseWaitTime = 300;
    sim::TFakePegasBehaviour late;
    // Twice the wait of 300 ms, so Execute gives up before the result appears.
    late.answerDelayMs = 600;
    sim::TFakePegasServer server(folder + "in", folder + "out", late, &clock);
    // The later message must name this request although another one is in run by then. The name
    // therefore has to be kept with the unanswered script and not looked up when its result is
    // found.
    devstack::SetRequestInRun("pokladna.arq: požadavek PRODEJ-ľ-1");
    EXPECT_EQ(owned.Execute(*Request({"paragonBegin:0,0,0,0,0,0", "itemSale:Čaj ôsmy – ř,1,1.20,1", "paragonEnd:1,0"}),
                            true),
              nullptr);
    ASSERT_EQ(server.CommandFileNames().size(), 1u);
    const std::string script = server.CommandFileNames()[0];
    // PegasServer writes the result and takes its busy file away meanwhile.
    for (int ms = 0; ms < 1000; ms += pegasfm06::FilePollMs)
        clock.sleepMs(pegasfm06::FilePollMs);
    // The checks below mean something only if the late result really lies in the folder, so the
    // test stops here without it.
    ASSERT_TRUE(fs::exists(folder + "out/" + script + ".result"));

    // From here PegasServer answers without the delay and the wait is long enough, so Identify's
    // own exchange succeeds and does not add a second unanswered script.
    server.SetBehaviour({});
    owned.responseWaitTime = 5000;
    devstack::SetRequestInRun("pokladna.arq: požadavek PRODEJ-2");
    // Capturing covers Identify alone, so the text searched below was written by the exchange that
    // found the late result, not by the one that gave up.
    testing::internal::CaptureStderr();
    const bool ready = owned.Identify();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ready) << owned.IdentifyFailureText();
    EXPECT_NE(said.find("lumo: pokladna.arq: požadavek PRODEJ-ľ-1: PegasServer odpověděl na dokument " + script +
                        " až po konci čekání: 0/paragonBegin:0,0,0,0,0,0 0/itemSale:"),
              std::string::npos)
        << said;
    EXPECT_TRUE(FolderEmpty("out"));
    // With the late result dealt with, the file that remembers unanswered documents must be gone
    // too.
    EXPECT_FALSE(fs::exists(devcommon::HeldDocumentsFileName(owned)));
    // The name of the request in run is kept outside the instance, so it is cleared for the tests
    // that follow.
    devstack::SetRequestInRun({});
}

TEST_F(PegasExchange, ZeroWaitReturnsAtOnce)
{
    // Nobody answers here. A wait of 0 gives no response, and the files must still be cleared, or
    // a PegasServer started later would find a script nobody waits for.
    instance.responseWaitTime = 0;
    auto request = Request({"printReport:X,1"});
    EXPECT_EQ(instance.Execute(*request, true), nullptr);
    EXPECT_TRUE(FolderEmpty("in"));
}

TEST_F(PegasExchange, IdentifyReadsTheStatus)
{
    sim::TFakePegasServer server(folder + "in", folder + "out");
    EXPECT_TRUE(instance.Identify());
    ASSERT_EQ(server.Scripts().size(), 1u);
    EXPECT_EQ(server.Scripts()[0], "getVariable:E31");
    sim::TFakePegasBehaviour failing;
    failing.failLine = 0;
    failing.failCode = 48;
    server.SetBehaviour(failing);
    EXPECT_FALSE(instance.Identify());
    EXPECT_TRUE(FolderEmpty("in"));
    EXPECT_TRUE(FolderEmpty("out"));
}

TEST_F(PegasExchange, SlowlyWrittenResultWithoutBusyFileIsReadWhole)
{
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    sim::TFakePegasBehaviour slow;
    // Nothing marks the result as unfinished here: the file grows over five gaps of 40 ms, 200 ms
    // in all. Taking it at first sight would give fewer than the six lines expected below, four
    // echoes and two data lines.
    slow.noBusyFile = true;
    slow.writeChunks = 6;
    slow.chunkGapMs = 40;
    sim::TFakePegasServer server(folder + "in", folder + "out", slow, &clock);
    auto request = Request({"paragonBegin:0,0,0,0,0,0", "paragonEnd:1,0", "getVariable:E21", "getVariable:E81"});
    auto response = instance.Execute(*request, true);
    auto* own = dynamic_cast<TPOSSPegasFM06Response*>(response.get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(TLumoPegasFM06SupportedHw::LoadResultLines(own->AnswerFileName()).size(), 6u);
}

// A negative wait from a hand-edited lumo.cfg is no wait, never one of weeks;
// the file keeps what it holds.
class PegasConfiguredWait : public PegasExchange,
                            public testing::WithParamInterface<instancetest::ConfiguredWaitCase> {};

TEST_P(PegasConfiguredWait, IsNeverNegative)
{
    const auto& c = GetParam();
    platform::XmlDocument document;
    // Both elements hold the number as the file has it, possibly negative; c.waitMs is the time
    // Execute is expected to wait for it.
    ASSERT_TRUE(document.loadFromBytes("<instance>" + instancetest::WaitElement("responseWaitTime", c) +
                                       instancetest::WaitElement("checkReadyWaitTime", c) + "</instance>"));
    instance.LoadFromXml(document.root());
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    // PegasServer does not run: nobody answers.
    auto request = Request({"printReport:X,1"});
    EXPECT_EQ(instance.Execute(*request, true), nullptr);
    // The clock's reading itself is compared and not a difference, so this counts on a simulated
    // clock that starts at 0. The upper bound leaves room for one poll, as the end of the wait may
    // be noticed up to FilePollMs late.
    EXPECT_GE(clock.monotonicMs(), c.waitMs);
    EXPECT_LE(clock.monotonicMs(), c.waitMs + pegasfm06::FilePollMs);
    EXPECT_TRUE(FolderEmpty("in"));

    const std::string saved = Saved(instance);
    EXPECT_NE(saved.find(instancetest::WaitElement("responseWaitTime", c)), std::string::npos);
    EXPECT_NE(saved.find(instancetest::WaitElement("checkReadyWaitTime", c)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Waits, PegasConfiguredWait, testing::ValuesIn(instancetest::ConfiguredWaitCases),
                         instancetest::ConfiguredWaitName);

// A wait is used in full: 70 s is not cut to the 4.5 s that a 16-bit count would leave.
struct TWaitCase {
    const char* name;
    // Simulated time at which the result file appears, chosen on either side of the 70 s wait.
    std::int64_t resultAtMs;
    bool answered;
};

void PrintTo(const TWaitCase& c, std::ostream* os)
{
    *os << c.name;
}

class PegasLongWait : public PegasExchange, public testing::WithParamInterface<TWaitCase> {};

TEST_P(PegasLongWait, UsesTheWholeWait)
{
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    instance.responseWaitTime = 70000;
    const std::string in = folder + "in";
    const std::string out = folder + "out/";
    // Runs while Execute is waiting, since the result's name comes from a command file that does
    // not exist before. The folder names are captured by value because the call happens later.
    clock.At(GetParam().resultAtMs, [in, out] {
        for (const auto& entry : fs::directory_iterator(in))
            if (entry.path().extension() == ".cmd")
                std::ofstream(out + entry.path().filename().string() + ".result") << "0/printReport:X,1\r\n";
    });
    auto request = Request({"printReport:X,1"});
    auto response = instance.Execute(*request, true);
    EXPECT_EQ(response != nullptr, GetParam().answered);
    // An answered wait lasts at least until the result appeared and an unanswered one its full 70
    // s; an earlier end would mean that the wait was cut.
    EXPECT_GE(clock.monotonicMs(), GetParam().answered ? GetParam().resultAtMs : 70000);
}

INSTANTIATE_TEST_SUITE_P(Waits, PegasLongWait,
                         testing::Values(TWaitCase{"ResultAfter66s", 66000, true},
                                         TWaitCase{"ResultAfter71s", 71000, false}),
                         [](const testing::TestParamInfo<TWaitCase>& info) { return std::string(info.param.name); });

// Whoever may write PegasServer's output folder can plant a link where the
// result is expected: to a file only root may read, or to a result that
// would pass. Neither is read or copied; the request has no result, as when
// PegasServer does not answer, and Identify fails.
TEST_F(PegasExchange, ALinkInPlaceOfTheResultIsNoResult)
{
    const std::string secret = folder + "secret.txt";
    // The first line is a good answer to the request, so following the link would give a passing
    // result. The second holds the word searched for in tmp afterwards.
    std::ofstream(secret) << "0/printReport:X,1\r\ntajné: žltý kôň\r\n";
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    instance.responseWaitTime = 2000;
    const std::string in = folder + "in";
    const std::string out = folder + "out/";
    const auto plantLink = [in, out, secret] {
        for (const auto& entry : fs::directory_iterator(in))
            if (entry.path().extension() == ".cmd")
                fs::create_symlink(secret, out + entry.path().filename().string() + ".result");
    };
    // Planted 300 ms into a wait of 2000 ms, when the command file is there and Execute is already
    // looking for the result.
    clock.At(clock.monotonicMs() + 300, plantLink);
    auto request = Request({"printReport:X,1"});
    EXPECT_EQ(instance.Execute(*request, true), nullptr);
    for (const auto& entry : fs::directory_iterator(folder + "tmp"))
        EXPECT_EQ(testfiles::ReadFile(entry.path().string()).find("tajné"), std::string::npos) << entry.path();

    // Identify sends a script of its own under a new file name, so the link has to be planted
    // again to match it.
    clock.At(clock.monotonicMs() + 300, plantLink);
    EXPECT_FALSE(instance.Identify());
    // Permissions set through a link would change its target, so the file must still allow reading
    // and writing to its owner alone.
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace

namespace {

// A connection test with a folder field left empty, or a folder that is not
// there, says so at once: nothing is written and nothing is waited for.
struct UnusableFolderCase {
    const char* name;
    const char* input;   // "{dir}" stands for a folder that exists
    const char* output;
    const char* reason;  // "{dir}" as above
};

class PegasUnusableFolder : public ::testing::TestWithParam<UnusableFolderCase> {};

TEST_P(PegasUnusableFolder, IsReportedAtOnce)
{
    const UnusableFolderCase& c = GetParam();
    QTemporaryDir dir;
    const auto expand = [&](const std::string& text) { return testfiles::InDir(text, dir.path().toStdString()); };
    TLumoPegasFM06HwInstance instance(nullptr);
    instance.PegasServerInputFileDir = expand(c.input);
    instance.PegasServerOutputFileDir = expand(c.output);
    // Measured on the real clock: a wait of 60 s against a limit of 5 s shows that the folders are
    // checked before any waiting, even on a slow machine.
    instance.responseWaitTime = 60000;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(instance.Identify());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(instance.IdentifyFailureText(), expand(c.reason));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path().toStdString()));
}

// In each case one field is unusable and the other names an existing folder, so the message has to
// come from the unusable one. An empty field is named by its label, a missing folder by its path.
INSTANTIATE_TEST_SUITE_P(
    Identify, PegasUnusableFolder,
    ::testing::Values(UnusableFolderCase{"InputEmpty", "", "{dir}", "Položka „Vstupní adresář“ není vyplněna."},
                      UnusableFolderCase{"OutputEmpty", "{dir}", "", "Položka „Výstupní adresář“ není vyplněna."},
                      UnusableFolderCase{"InputMissing", "{dir}/vstup č. 1", "{dir}",
                                         "Složka {dir}/vstup č. 1 neexistuje."}),
    [](const ::testing::TestParamInfo<UnusableFolderCase>& info) { return std::string(info.param.name); });

// PegasServer ends its result lines with CR LF, but a hand-edited or older file may use LF or CR
// alone; a result file that cannot be opened is an error, not an empty result.
TEST(PegasResultFile, LinesEndAtAnyLineEndAndAMissingFileRaises)
{
    QTemporaryDir dir;
    // The name has bytes outside ASCII, so opening has to work for such paths too.
    const std::string file = dir.path().toStdString() + "/\xC4\x8D\xC3\xADslo.result";
    // The four lines end with CR LF, LF, CR and nothing at all. CR LF must count as one end, or an
    // empty line would follow the first. The bytes above 0x7F have to come back unchanged, so
    // reading must not convert the text.
    std::ofstream(file, std::ios::binary) << "0/a\r\n>E21;5\n3/x\r>E31;\x8Alahov\x9D";
    EXPECT_EQ(TLumoPegasFM06SupportedHw::LoadResultLines(file),
              (std::vector<std::string>{"0/a", ">E21;5", "3/x", ">E31;\x8Alahov\x9D"}));
    EXPECT_THROW(TLumoPegasFM06SupportedHw::LoadResultLines(dir.path().toStdString() + "/none"), std::runtime_error);
}

}  // namespace
