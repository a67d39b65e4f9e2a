// The road of one request through the engine, against the fake family.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "deviceedge/Outgoing.h"
#include "engine/EngineFixture.h"
#include "engine/LumoMachine.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoKeptHwInstance.h"
#include "framework/TestFolder.h"
#include "platform/Clock.h"
#include "posa/POSAResponse.h"
#include "posa/payloads/POSABillCopy.h"
#include "posa/payloads/POSAPing.h"

namespace fs = std::filesystem;
using namespace enginetest;

namespace {

// Each reading moves the clock on by one second.
class SteppingClock : public platform::Clock {
public:
    explicit SteppingClock(platform::LocalDateTime start) : next_(start) {}
    platform::LocalDateTime now() const override
    {
        platform::LocalDateTime current = next_;
        platform::TDateTime value = 0;
        platform::TryEncodeDateTime(next_, value);
        next_ = platform::DecodeDateTime(value + 1.0 / 86400);
        return current;
    }

private:
    mutable platform::LocalDateTime next_;
};

struct Outcome {
    std::vector<int> codes;
    std::vector<std::string> details;
};

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake::Register();
        // The program's base folder, and Ledra's folder for answers elsewhere.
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
            AddCaller(cfg);
            std::string error;
            ASSERT_TRUE(cfg.LoadFromFile(cfgPath_, error));  // writes the first-start file
            AddCaller(cfg);
            ASSERT_TRUE(cfg.SaveToFile(cfgPath_, error)) << error;
        }
        std::string error;
        machine_ = TLumoMachine::Create(cfgPath_, in_, out_, tmp_, archive_, error);
        ASSERT_NE(machine_, nullptr) << error;
        machine_->SetOnProcessed([this](TLumoMachine&, const TPOSARequest& request) {
            outcome_ = Outcome();
            ASSERT_NE(request.Response, nullptr);
            for (const auto& message : request.Response->Messages) {
                outcome_.codes.push_back(message->Code);
                outcome_.details.push_back(message->DetailMessage.Message);
            }
            lastResponse_.clear();
            request.Response->SaveToString(lastResponse_);
        });
        platform::Clock::install(&clock_);
    }
    void TearDown() override
    {
        platform::Clock::install(nullptr);
        fake::Unregister();
    }

    TLumoCfg& cfg() { return machine_->cfg(); }
    fake::Instance& instance() { return static_cast<fake::Instance&>(*cfg().hwInstances().Items(0)); }

    // A request as the intake hands it over: its working copy in the
    // temporary folder, its source in the input folder.
    std::unique_ptr<TLumoPOSARequestContainerItem> Item(std::unique_ptr<TPOSARequest> request,
                                                        const std::string& responseFileName = {},
                                                        const std::string& receivedVersion = "2.1",
                                                        const std::string& mark = {})
    {
        if (request->AuthorMessage)
            request->AuthorMessage->SetResponseFileName(responseFileName);
        // Ledra gives every request an id of its own; a request that
        // reached its device keeps its answer under it.
        if (request->Id == "{REQUEST-ID}")
            request->SetId("{REQUEST-" + std::to_string(++requests_) + "}");
        const std::string copy = tmp_ + "{COPY}.tmp";
        request->SaveToFile(copy);
        request->SetFileName(copy);
        return std::make_unique<TLumoPOSARequestContainerItem>(std::move(request), receivedVersion, mark, std::nullopt,
                                                               in_ + "order.arq");
    }

    Outcome Process(std::unique_ptr<TPOSARequest> request, const std::string& responseFileName = {})
    {
        auto item = Item(std::move(request), responseFileName);
        machine_->ProcessRequest(*item);
        return outcome_;
    }

    // What the temporary folder holds besides the answers kept for resends.
    std::vector<std::string> WorkingFiles() const
    {
        std::vector<std::string> names = TestFolder::List(tmp_);
        std::erase(names, "Kept");
        return names;
    }

    static std::unique_ptr<TPOSARequest> Sale()
    {
        auto sale = std::make_unique<TPOSASale>();
        AddItem(*sale, TPOSASaleItemType::Positive, C(10));
        sale->SetDocumentId("DOC-1");
        return NewRequest(std::move(sale));
    }

    TestFolder folder_;
    std::string in_, out_, tmp_, archive_, answers_, cfgPath_;
    SteppingClock clock_{{2024, 5, 31, 23, 59, 58, 500}};
    std::unique_ptr<TLumoMachine> machine_;
    Outcome outcome_;
    std::string lastResponse_;
    int requests_ = 0;
};

std::vector<int> Codes(std::initializer_list<int> codes) { return codes; }

}  // namespace

TEST_F(MachineTest, ValidationMessagesInTheirOrder)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TPOSARequest>(TLumoCfg&)> make;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"no author message",
         [](TLumoCfg&) {
             auto request = NewRequest(std::make_unique<TPOSAPing>());
             request->SetAuthorMessage(nullptr);
             return request;
         },
         {-1006, -1003, -1004, -1011, -1005}},
        {"unknown kind", [](TLumoCfg&) { return NewRequest(nullptr); }, {-1001, -1013}},
        {"unknown caller", [](TLumoCfg&) { return NewRequest(std::make_unique<TPOSAPing>(), "NOBODY"); },
         {-1003, -1004, -1011, -1005}},
        {"inactive caller",
         [](TLumoCfg& cfg) {
             cfg.callers().Items(0)->SetActive(false);
             return NewRequest(std::make_unique<TPOSAPing>());
         },
         {-1003, -1004, -1011, -1005}},
        {"inactive instance",
         [](TLumoCfg& cfg) {
             cfg.hwInstances().Items(0)->SetActive(false);
             return NewRequest(std::make_unique<TPOSAPing>());
         },
         {-1004, -1011, -1005}},
        {"not configured",
         [](TLumoCfg&) {
             fake::script().configured = false;
             return NewRequest(std::make_unique<TPOSAPing>());
         },
         {-1011}},
        {"interface version",
         [](TLumoCfg&) {
             auto request = NewRequest(nullptr, "NOBODY");
             request->SetVersion("1.3");
             return request;
         },
         {-1010}},
    };
    for (const Case& c : cases) {
        fake::Register();
        cfg().callers().Items(0)->SetActive(true);
        cfg().hwInstances().Items(0)->SetActive(true);
        const Outcome outcome = Process(c.make(cfg()));
        EXPECT_EQ(outcome.codes, c.codes) << c.name;
        EXPECT_EQ(fake::script().executeCalls, 0) << c.name;
        EXPECT_EQ(fake::script().identifyCalls, 0) << c.name;
    }
}

TEST_F(MachineTest, InvalidDataCarriesItsReason)
{
    auto report = std::make_unique<TPOSABillCopy>();
    report->SetReadError("'x' is not a valid integer value");
    const Outcome outcome = Process(NewRequest(std::move(report)));
    EXPECT_EQ(outcome.codes, Codes({-1013}));
    EXPECT_EQ(outcome.details[0], "'x' is not a valid integer value");
}

TEST_F(MachineTest, InstanceOfAMissingFamilyIsAnUnknownHardwareType)
{
    auto kept = std::make_unique<TLumoKeptHwInstance>(&cfg(), LumoHw::FiskalPro);
    kept->SetId("FP");
    kept->SetActive(true);
    cfg().hwInstances().Add(std::move(kept));
    cfg().callers().Items(0)->SetHwInstance("FP");
    EXPECT_EQ(Process(NewRequest(std::make_unique<TPOSAPing>())).codes, Codes({-1005}));
}

TEST_F(MachineTest, EmptyDeviceRequestIsRefusedWithTheReason)
{
    fake::script().buildNothing = true;
    fake::script().buildError = "Tlačiareň to nevie.";
    Outcome outcome = Process(NewRequest(std::make_unique<TPOSAPing>()));
    EXPECT_EQ(outcome.codes, Codes({-1012}));
    EXPECT_EQ(outcome.details[0], "Tlačiareň to nevie.");

    fake::script().buildError.clear();
    outcome = Process(NewRequest(std::make_unique<TPOSAPing>()));
    EXPECT_EQ(outcome.codes, Codes({-1012}));
    EXPECT_EQ(outcome.details[0], "Zařízení příkaz nepodporuje.");
    EXPECT_EQ(fake::script().executeCalls, 0);
}

TEST_F(MachineTest, ReadinessCheckUnlessTheKindIsQuick)
{
    fake::script().ready = false;
    EXPECT_EQ(Process(Sale()).codes, Codes({-1007}));
    EXPECT_EQ(fake::script().identifyCalls, 1);
    EXPECT_EQ(fake::script().executeCalls, 0);

    // Display texts skip the check and need no answer by default.
    fake::script().deviceAnswers = false;
    auto display = std::make_unique<TPOSADisplayText>();
    display->Lines = {"Ahoj"};
    EXPECT_EQ(Process(NewRequest(std::move(display))).codes, Codes({2001}));
    EXPECT_EQ(fake::script().identifyCalls, 1);
    EXPECT_EQ(fake::script().lastHwResponseNeeded, false);

    cfg().machine().SetQuickNonDisplayAction(true);
    fake::script().deviceAnswers = true;
    EXPECT_EQ(Process(Sale()).codes, Codes({2001}));
    EXPECT_EQ(fake::script().identifyCalls, 1);
    EXPECT_EQ(fake::script().lastHwResponseNeeded, true);
}

TEST_F(MachineTest, DeviceOutcomes)
{
    fake::script().deviceAnswers = false;
    EXPECT_EQ(Process(Sale()).codes, Codes({-1008}));

    fake::script().deviceAnswers = true;
    fake::script().result = TPOSOResult::DeviceError;
    fake::script().detailMessage = "Papier došiel.";
    Outcome outcome = Process(Sale());
    EXPECT_EQ(outcome.codes, Codes({-1009}));
    EXPECT_EQ(outcome.details[0], "Papier došiel.");

    fake::script().result = TPOSOResult::Blocked;
    fake::script().blockingDocumentId = "D0";
    outcome = Process(Sale());
    EXPECT_EQ(outcome.codes, Codes({-1015}));
    EXPECT_NE(lastResponse_.find("blockingDocumentId"), std::string::npos);

    fake::script().result = TPOSOResult::Ok;
    fake::script().executeThrows = "port vanished";
    outcome = Process(Sale());
    EXPECT_EQ(outcome.codes, Codes({-1000}));
    EXPECT_EQ(outcome.details[0], "port vanished");

    fake::script().executeThrows.reset();
    fake::script().buildResponseThrows = "garbled answer";
    outcome = Process(Sale());
    EXPECT_EQ(outcome.codes, Codes({-1000}));
    EXPECT_EQ(outcome.details[0], "garbled answer");
}

TEST_F(MachineTest, SuccessIsOkWithStampsAndAuthor)
{
    fake::script().billId = "B-7";
    const Outcome outcome = Process(Sale(), answers_ + "a.ars");
    EXPECT_EQ(outcome.codes, Codes({2001}));
    TPOSAResponse answer;
    ASSERT_TRUE(answer.LoadFromFile(answers_ + "a.ars"));
    EXPECT_EQ(answer.Version, "2.1");
    EXPECT_EQ(answer.AuthorMessage->AuthorName, "Lumo");
    EXPECT_EQ(answer.AuthorMessage->AuthorId, cfg().machine().id());
    EXPECT_GT(answer.SystemInfo.PosaRequestProcessStart, 0);
    EXPECT_GT(answer.SystemInfo.PossPingSend, 0);
    EXPECT_GT(answer.SystemInfo.PosaRsSend, 0);
    EXPECT_EQ(answer.RequestAssociation.DocumentId, "DOC-1");
    const std::string text = TestFolder::Read(answers_ + "a.ars");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    cfg().machine().SetPosaRsWithSystemInfo(false);
    Process(Sale(), answers_ + "b.ars");
    TPOSAResponse plain;
    ASSERT_TRUE(plain.LoadFromFile(answers_ + "b.ars"));
    EXPECT_EQ(plain.SystemInfo.PosaRequestProcessStart, 0);
}

TEST_F(MachineTest, AnswerIsLoweredToTheReceivedVersion)
{
    auto item = Item(NewRequest(std::make_unique<TPOSAPing>()), answers_ + "old.ars", "1.6");
    machine_->ProcessRequest(*item);
    TPOSAResponse answer;
    ASSERT_TRUE(answer.LoadFromFile(answers_ + "old.ars"));
    EXPECT_EQ(answer.Version, "1.6");
    // The archive keeps the lowered answer as well.
    bool found = false;
    for (const auto& entry : fs::recursive_directory_iterator(archive_))
        if (entry.path().extension() == ".ars") {
            TPOSAResponse archived;
            ASSERT_TRUE(archived.LoadFromFile(entry.path().string()));
            EXPECT_EQ(archived.Version, "1.6");
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(MachineTest, ArchiveKeepsOneRequestInOneMonthFolder)
{
    // Processing starts in the last second of May and ends in June.
    Process(Sale(), answers_ + "a.ars");
    const auto months = TestFolder::List(archive_);
    ASSERT_EQ(months, std::vector<std::string>{"2024_05"});
    const auto files = TestFolder::List(archive_ + "2024_05");
    ASSERT_EQ(files.size(), 4u);
    std::set<std::string> extensions, prefixes;
    for (const std::string& name : files) {
        extensions.insert(fs::path(name).extension().string());
        // stamp__order__GUID
        prefixes.insert(name.substr(0, name.rfind('.')));
        EXPECT_NE(name.find("__order__{"), std::string::npos) << name;
        EXPECT_EQ(name.size(), 17 + 2 + 5 + 2 + 38 + 4u) << name;
    }
    EXPECT_EQ(extensions, (std::set<std::string>{".arq", ".ars", ".srq", ".srs"}));
    EXPECT_EQ(prefixes.size(), 1u);
    const std::string base = archive_ + "2024_05/" + *prefixes.begin();
    EXPECT_NE(TestFolder::Read(base + ".arq").find("type=\"sale\""), std::string::npos);
    EXPECT_NE(TestFolder::Read(base + ".ars").find("code=\"2001\""), std::string::npos);
    EXPECT_NE(TestFolder::Read(base + ".srq").find("<command>op2</command>"), std::string::npos);
    EXPECT_NE(TestFolder::Read(base + ".srs").find("<answer>OK</answer>"), std::string::npos);
    // Working copies are gone.
    EXPECT_TRUE(WorkingFiles().empty());
}

TEST_F(MachineTest, WhatIsArchived)
{
    cfg().machine().SetArchive(false);
    Process(Sale());
    EXPECT_TRUE(TestFolder::List(archive_).empty());
    EXPECT_TRUE(WorkingFiles().empty());

    cfg().machine().SetArchive(true);
    auto display = std::make_unique<TPOSADisplayText>();
    display->Lines = {"Ahoj"};
    Process(NewRequest(std::move(display)));
    EXPECT_TRUE(TestFolder::List(archive_).empty());
    EXPECT_TRUE(WorkingFiles().empty());

    // A failed device keeps its exchange; the request without an answer keeps none.
    fake::script().executeThrows = "port vanished";
    Process(Sale());
    std::set<std::string> extensions;
    for (const auto& entry : fs::recursive_directory_iterator(archive_))
        if (entry.is_regular_file())
            extensions.insert(entry.path().extension().string());
    EXPECT_EQ(extensions, (std::set<std::string>{".arq", ".ars", ".srq"}));
}

TEST_F(MachineTest, DeliveryWithoutResponseFileNameSendsNothing)
{
    Process(Sale());
    EXPECT_TRUE(TestFolder::List(out_).empty());
    EXPECT_TRUE(TestFolder::List(answers_).empty());
    EXPECT_FALSE(TestFolder::List(archive_).empty());
}

TEST_F(MachineTest, ResponsePathsThatMustNotBeWritten)
{
    fs::create_directory_symlink(tmp_, folder_.file("Answers/toTmp"));
    fs::create_directory(answers_ + "dir.ars");
    ASSERT_EQ(mkfifo((answers_ + "fifo.ars").c_str(), 0644), 0);
    fs::create_directory(out_ + "Podpriečinok");
    // The shop's port link in the base folder and a link left in Tmp lead
    // outside it; the name in its folder is Lumo's all the same.
    TestFolder::Write(answers_ + "zariadenie ž", "");
    fs::create_directory(folder_.file("Lumo/ports"));
    fs::create_symlink(answers_ + "zariadenie ž", folder_.file("Lumo/ports/COM7"));
    fs::create_symlink(answers_ + "zariadenie ž", tmp_ + "odkaz ř.ars");
    const std::pair<std::string, std::string> cases[] = {
        {answers_ + "a.ars", answers_ + "a.ars"},
        {answers_ + "fifo.ars", answers_ + "fifo.ars"},
        {out_ + "Podpriečinok/č.ars", out_ + "Podpriečinok/č.ars"},
        {folder_.file("Missing/a.ars"), out_ + "a.ars"},
        {"a.ars", out_ + "a.ars"},
        {answers_ + "../Answers/a.ars", out_ + "a.ars"},
        {"C:\\Ledra\\Answers\\b.ars", out_ + "b.ars"},
        {in_ + "next.arq", out_ + "next.arq"},
        {tmp_ + "UniqLck.acc", out_ + "UniqLck.acc"},
        {archive_ + "x.ars", out_ + "x.ars"},
        {cfgPath_, out_ + "lumo.cfg"},
        {folder_.file("Lumo/lumo.ini"), out_ + "lumo.ini"},
        {folder_.file("Lumo/other.txt"), out_ + "other.txt"},
        {answers_ + "toTmp/evil.tmp", out_ + "evil.tmp"},
        {answers_ + "dir.ars", out_ + "dir.ars"},
        {answers_ + "..", ""},
        {folder_.file("Lumo/ports/COM7"), out_ + "COM7"},
        {tmp_ + "odkaz ř.ars", out_ + "odkaz ř.ars"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(machine_->ResolveResponsePath(name), expected) << name;
    // A place protected later is protected from then on.
    const std::string kept = answers_ + "uschované/";
    fs::create_directory(kept);
    EXPECT_EQ(machine_->ResolveResponsePath(kept + "č.ars"), kept + "č.ars");
    machine_->AddProtectedPath(kept);
    EXPECT_EQ(machine_->ResolveResponsePath(kept + "č.ars"), out_ + "č.ars");
    EXPECT_EQ(machine_->ResolveResponsePath(answers_ + "toTmp/č.ars"), out_ + "č.ars");
}

// lumo.cfg a link to the file the shop's tills share: the folder it leads to
// is the shop's and takes answers, below it too; the configuration's own
// names there are Lumo's, reached through a link or not, and so are the
// base folder (but for the output folder) and the program's own ini. Once
// that folder is another till's base folder, it is refused as this till's
// is, but for that till's output folder.
TEST_F(MachineTest, ResponsePathsBesideASharedConfiguration)
{
    const std::string conf = folder_.sub("Obchod Žilina/conf");
    fs::create_directory(conf + "out");
    TestFolder::Write(answers_ + "zariadenie ž", "");
    fs::create_directory(conf + "ports");
    fs::create_symlink(answers_ + "zariadenie ž", conf + "ports/COM1");
    fs::rename(cfgPath_, conf + "lumo.cfg");
    fs::create_symlink(conf + "lumo.cfg", cfgPath_);
    fs::create_directory_symlink(folder_.file("Obchod Žilina"), folder_.file("Alias"));
    fs::create_symlink(conf + "lumo.cfg", answers_ + "na konfiguraci.ars");
    std::string error;
    machine_ = TLumoMachine::Create(cfgPath_, in_, out_, tmp_, archive_, error);
    ASSERT_NE(machine_, nullptr) << error;
    const std::string places = folder_.sub("home/lumo") + "FrmCFG.ini";
    machine_->AddProtectedPath(places);
    const std::string alias = folder_.file("Alias/conf/");
    // Where each answer goes while the folder is the shop's, and once it is
    // another till's base folder (its lumo.ini, its folders): all in it is
    // refused as in this till's own, its port link too, but for that till's
    // Data/Out.
    const struct {
        std::string name, shops, tills;
    } cases[] = {
        {conf + "out/ř.ars", conf + "out/ř.ars", out_ + "ř.ars"},
        {conf + "ô.ars", conf + "ô.ars", out_ + "ô.ars"},
        {conf + "ports/COM1", conf + "ports/COM1", out_ + "COM1"},
        // A caller's Windows separators name the same place.
        {conf + "ports\\COM1", conf + "ports/COM1", out_ + "COM1"},
        {conf + "lumo.cfg", out_ + "lumo.cfg", out_ + "lumo.cfg"},
        {alias + "lumo.cfg", out_ + "lumo.cfg", out_ + "lumo.cfg"},
        {conf + "lumo.cfg.bak", out_ + "lumo.cfg.bak", out_ + "lumo.cfg.bak"},
        {conf + "lumo.cfg.original-20261216101500123.bak", out_ + "lumo.cfg.original-20261216101500123.bak",
         out_ + "lumo.cfg.original-20261216101500123.bak"},
        {conf + "lumo.cfg.{0F8FAD5B-D9CB-469F-A165-70867728950E}.part",
         out_ + "lumo.cfg.{0F8FAD5B-D9CB-469F-A165-70867728950E}.part",
         out_ + "lumo.cfg.{0F8FAD5B-D9CB-469F-A165-70867728950E}.part"},
        {conf + "lumo.cfg.bad-20261216101500123", out_ + "lumo.cfg.bad-20261216101500123",
         out_ + "lumo.cfg.bad-20261216101500123"},
        {conf + "lumo.ini", out_ + "lumo.ini", out_ + "lumo.ini"},
        {answers_ + "na konfiguraci.ars", out_ + "na konfiguraci.ars", out_ + "na konfiguraci.ars"},
        {folder_.file("Lumo/lumo.cfg.bak"), out_ + "lumo.cfg.bak", out_ + "lumo.cfg.bak"},
        {folder_.file("Lumo/Data/x.ars"), out_ + "x.ars", out_ + "x.ars"},
        {places, out_ + "FrmCFG.ini", out_ + "FrmCFG.ini"},
        {out_ + "č.ars", out_ + "č.ars", out_ + "č.ars"},
        {in_ + "next.arq", out_ + "next.arq", out_ + "next.arq"},
        // The shop's folder has no such folders (an answer asked there goes
        // to the output folder as one naming no folder); the till's has.
        {conf + "Tmp/UniqLck.acc", out_ + "UniqLck.acc", out_ + "UniqLck.acc"},
        {alias + "Tmp/EK.held", out_ + "EK.held", out_ + "EK.held"},
        {conf + "Data/In/predaj ž.arq", out_ + "predaj ž.arq", out_ + "predaj ž.arq"},
        {conf + "Data/Archive/ô.ars", out_ + "ô.ars", out_ + "ô.ars"},
        // That till's output folder takes answers, reached through a link or not.
        {conf + "Data/Out/ž.ars", out_ + "ž.ars", conf + "Data/Out/ž.ars"},
        {alias + "Data/Out/ž.ars", out_ + "ž.ars", alias + "Data/Out/ž.ars"},
    };
    // The shop's folder, then with the tills' shared lumo.ini in it (the
    // shop's still, but for that file), then another till's base folder.
    for (const int stage : {0, 1, 2}) {
        const bool tills = stage == 2;
        SCOPED_TRACE(tills ? "another till's base folder" : stage == 1 ? "the shop's folder with a shared lumo.ini"
                                                                       : "the shop's folder");
        if (stage == 1)
            TestFolder::Write(conf + "lumo.ini", "[Lumo]\nCfgFileName=lumo.cfg\n");
        if (tills) {
            for (const char* sub : {"Tmp", "Data/In", "Data/Out", "Data/Archive"})
                fs::create_directories(conf + sub);
        }
        if (stage > 0) {
            machine_ = TLumoMachine::Create(cfgPath_, in_, out_, tmp_, archive_, error);
            ASSERT_NE(machine_, nullptr) << error;
            machine_->AddProtectedPath(places);
        }
        for (const auto& c : cases)
            EXPECT_EQ(machine_->ResolveResponsePath(c.name), tills ? c.tills : c.shops) << c.name;
    }
}

TEST_F(MachineTest, FailedDeliveryIsReportedInTheArchive)
{
    fs::remove_all(out_);
    const Outcome outcome = Process(Sale(), "nowhere.ars");
    EXPECT_EQ(outcome.codes, Codes({2001, 1001}));
    bool found = false;
    for (const auto& entry : fs::recursive_directory_iterator(archive_))
        if (entry.path().extension() == ".ars") {
            EXPECT_NE(TestFolder::Read(entry.path().string()).find("code=\"1001\""), std::string::npos);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(MachineTest, AnswerOnTheClientConnection)
{
    std::vector<std::pair<std::string, std::string>> sent;
    machine_->SetClientSender([&](const std::string& mark, const std::string& bytes) {
        sent.emplace_back(mark, bytes);
        return true;
    });
    auto item = Item(NewRequest(std::make_unique<TPOSAPing>()), "answer.ars", "2.1", "{MARK}");
    machine_->ProcessRequest(*item);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "{MARK}");
    EXPECT_NE(sent[0].second.find("code=\"2001\""), std::string::npos);
    // Nothing went to the folders.
    EXPECT_TRUE(TestFolder::List(out_).empty());

    auto silent = Item(NewRequest(std::make_unique<TPOSAPing>()), "", "2.1", "{MARK}");
    machine_->ProcessRequest(*silent);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(MachineTest, OneFailingRequestDoesNotStopTheNext)
{
    machine_->SetOnProcessing([](TLumoMachine&, const TPOSARequest& request) {
        if (request.Id == "{FAIL}")
            throw std::runtime_error("event failed");
    });
    auto failing = NewRequest(std::make_unique<TPOSAPing>());
    failing->SetId("{FAIL}");
    Outcome outcome = Process(std::move(failing));
    EXPECT_EQ(outcome.codes, Codes({-1000}));
    EXPECT_EQ(outcome.details[0], "event failed");
    EXPECT_EQ(Process(NewRequest(std::make_unique<TPOSAPing>())).codes, Codes({2001}));
}

TEST_F(MachineTest, ConfigurationThatCannotBeLoaded)
{
    TestFolder::Write(cfgPath_, "<lumo><cfg><machine><port>x</port><dirIn>" + in_ + "</dirIn><dirOut>" + out_ +
                                    "</dirOut><dirTmp>" + tmp_ + "</dirTmp><dirArchive>" + archive_ +
                                    "</dirArchive></machine></cfg></lumo>");
    std::string error;
    EXPECT_EQ(TLumoMachine::Create(cfgPath_, in_, out_, tmp_, archive_, error), nullptr);
    EXPECT_FALSE(error.empty());
}

// What a device sent back reaches the answer; a text that cannot be written
// never empties it: the answer then says which field it was.
struct TAnswerTextCase {
    const char* name;
    std::string billId;
    TPOSOResult result;
    std::string detailMessage;
    std::vector<int> codes;
    std::string inDetail;   // a part of the -1000 detail naming the field; empty: no -1000
    std::string inAnswer;   // bytes the written answer holds
};

void PrintTo(const TAnswerTextCase& c, std::ostream* os) { *os << c.name; }

class MachineAnswerText : public MachineTest, public ::testing::WithParamInterface<TAnswerTextCase> {};

TEST_P(MachineAnswerText, IsWrittenWholeOrNamesTheField)
{
    const TAnswerTextCase& c = GetParam();
    fake::script().billId = c.billId;
    fake::script().result = c.result;
    fake::script().detailMessage = c.detailMessage;
    const int unwritableBefore = machine_->UnwritableAnswers();
    const Outcome outcome = Process(Sale(), answers_ + "a.ars");
    EXPECT_EQ(outcome.codes, c.codes);
    EXPECT_EQ(machine_->UnwritableAnswers() - unwritableBefore, c.inDetail.empty() ? 0 : 1);
    if (!c.inDetail.empty()) {
        ASSERT_FALSE(outcome.details.empty());
        EXPECT_NE(outcome.details.back().find(c.inDetail), std::string::npos) << outcome.details.back();
    }

    // The delivered answer and its archived copy: the same whole document.
    const std::string answer = TestFolder::Read(answers_ + "a.ars");
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer.rfind("<?xml version=\"1.0\" encoding=\"windows-1250\"?>", 0), 0u) << answer;
    EXPECT_NE(answer.find(c.inAnswer), std::string::npos) << answer;
    TPOSAResponse read;
    ASSERT_TRUE(read.LoadFromFile(answers_ + "a.ars")) << answer;
    ASSERT_EQ(read.Messages.Count(), static_cast<int>(c.codes.size()));
    std::string archived;
    for (const auto& entry : fs::recursive_directory_iterator(archive_))
        if (entry.path().extension() == ".ars")
            archived = TestFolder::Read(entry.path().string());
    EXPECT_EQ(archived, answer);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MachineAnswerText,
    ::testing::Values(
        TAnswerTextCase{"LettersOfTheCodePage", "Bloček-ŽĽ-€–", TPOSOResult::Ok, "", {2001}, "",
                        "Blo\xE8" "ek-\x8E\xBC-\x80\x96"},
        TAnswerTextCase{"LettersNoCodePageHolds", "B-中😀-ô", TPOSOResult::Ok, "", {2001}, "",
                        "B-&#20013;&#128512;-\xF4"},
        TAnswerTextCase{"BillIdWithABrokenSequence", "B-\xC3(", TPOSOResult::Ok, "", {-1000}, "billId",
                        "code=\"-1000\""},
        TAnswerTextCase{"BillIdInTheDevicesOwnBytes", "Blo\xE8" "ek", TPOSOResult::Ok, "", {-1000}, "billId",
                        "code=\"-1000\""},
        TAnswerTextCase{"BillIdWithAControlByte", "B\x01" "7", TPOSOResult::Ok, "", {-1000}, "billId",
                        "code=\"-1000\""},
        TAnswerTextCase{"DeviceErrorTextWithABrokenSequence", "B-7", TPOSOResult::DeviceError, "Papier do\x9Aiel.",
                        {-1000}, "message", "code=\"-1000\""},
        TAnswerTextCase{"ControlByteIsNoXmlText", "B-7", TPOSOResult::DeviceError, "Papier do\x15šiel.", {-1000},
                        "is not XML text", "code=\"-1000\""}),
    [](const ::testing::TestParamInfo<TAnswerTextCase>& info) { return std::string(info.param.name); });

namespace {

// A request reached its device only when something of it went out (the
// family says so through the device edge). Then its answer is kept and a
// resend under its id gets it without reaching the device; a failure before
// that is answered with its cause, said on the error output, keeps nothing,
// and the resend is carried out.
struct TReachCase {
    const char* name;
    bool quick;
    std::function<void(fake::Script&)> fail;
    std::vector<int> codes;
    std::string detail;  // a part of the first message's detail
    bool kept;
};

void PrintTo(const TReachCase& c, std::ostream* os)
{
    *os << c.name;
}

class MachineReach : public MachineTest, public ::testing::WithParamInterface<TReachCase> {};

TEST_P(MachineReach, OnlyWhatWentOutKeepsItsAnswer)
{
    const TReachCase& c = GetParam();
    cfg().machine().SetQuickNonDisplayAction(c.quick);
    c.fail(fake::script());
    auto sale = [] {
        auto request = Sale();
        request->SetId("{PREDAJ-č-1}");
        return request;
    };
    testing::internal::CaptureStderr();
    const Outcome first = Process(sale());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first.codes, c.codes);
    ASSERT_FALSE(first.details.empty());
    EXPECT_NE(first.details[0].find(c.detail), std::string::npos) << first.details[0];
    const bool said = errors.find("požadavek {PREDAJ-č-1} se k zařízení nedostal") != std::string::npos;
    EXPECT_EQ(said, !c.kept) << errors;
    if (!c.kept) {
        EXPECT_NE(errors.find(c.detail), std::string::npos) << errors;
    }

    // Mended; the same request again.
    const fake::Script before = fake::script();
    fake::script() = fake::Script();
    fake::script().executeCalls = before.executeCalls;
    const Outcome again = Process(sale());
    if (c.kept) {
        EXPECT_EQ(again.codes, c.codes) << "answered from what was kept";
        EXPECT_EQ(fake::script().executeCalls, before.executeCalls) << "never on the device twice";
    } else {
        EXPECT_EQ(again.codes, Codes({2001}));
        EXPECT_EQ(fake::script().executeCalls, before.executeCalls + 1) << "carried out once";
    }
}

// A device that carried the request out with something failing beside it
// (a document after a printed receipt) answers with its own code, what
// failed in the detail and in one line on the error output naming the
// request; the answer kept for a resend is that one, and a resend says
// nothing of it again.
TEST_F(MachineTest, ANoticeBesideTheResultIsAnsweredKeptAndSaidOnce)
{
    const std::string notice = "Dokument FS_CMND_OPEN_DRAWER po doklade nedobehol: VeriFi /tlačiareň č. 1/VeriFi "
                               "sa nepodarilo spustiť.";
    const struct {
        const char* id;
        TPOSOResult result;
        std::string detail;
        int code;
        std::string answered;
    } cases[] = {
        {"{PREDAJ-ď-3}", TPOSOResult::Ok, "", 2001, notice},
        {"{PREDAJ-ď-4}", TPOSOResult::DeviceError, "Neprovedena denní závěrka.", -1009,
         "Neprovedena denní závěrka. " + notice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        fake::script() = fake::Script();
        fake::script().result = c.result;
        fake::script().detailMessage = c.detail;
        fake::script().noticeMessage = notice;
        auto sale = [&] {
            auto request = Sale();
            request->SetId(c.id);
            return request;
        };
        testing::internal::CaptureStderr();
        const Outcome first = Process(sale());
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(first.codes, Codes({c.code}));
        EXPECT_EQ(first.details, (std::vector<std::string>{c.answered}));
        EXPECT_EQ(errors, "lumo: " + in_ + "order.arq: požadavek " + c.id + " dostane odpověď " +
                              std::to_string(c.code) + "; zařízení k tomu hlásí: " + notice + "\n");

        testing::internal::CaptureStderr();
        const Outcome again = Process(sale());
        errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(again.codes, first.codes);
        EXPECT_EQ(again.details, first.details);
        EXPECT_EQ(fake::script().executeCalls, 1) << "never on the device twice";
        EXPECT_NE(errors.find("poslán znovu"), std::string::npos) << errors;
        EXPECT_EQ(errors.find(notice), std::string::npos) << errors;
    }
}

// A family with nothing to send (a display text for a register without
// display lines) sends nothing and answers nothing: no failure, and nothing
// kept, since nothing can be carried out twice.
TEST_F(MachineTest, NothingToSendIsNoFailureAndKeepsNothing)
{
    fake::script().nothingGoesOut = true;
    fake::script().deviceAnswers = false;
    auto display = [] {
        auto text = std::make_unique<TPOSADisplayText>();
        text->Lines = {"Ďakujeme, príďte zas"};
        auto request = NewRequest(std::move(text));
        request->SetId("{DISPLEJ-ô-1}");
        return request;
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(Process(display()).codes, Codes({2001}));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("se k zařízení nedostal"), std::string::npos) << errors;
    EXPECT_EQ(Process(display()).codes, Codes({2001}));
    EXPECT_EQ(fake::script().executeCalls, 2) << "nothing kept: sent again, it is carried out again";

    // A sale whose family sends nothing and answers nothing gets no success.
    fake::script().executeCalls = 0;
    EXPECT_EQ(Process(Sale()).codes, Codes({-1008}));
}

// A display text whose family gave up before anything went out, and said
// why, is no success either: the device gave no answer (-1008), with the
// cause in the detail and on the error output; nothing is kept, so sent
// again once the way is free it is carried out.
TEST_F(MachineTest, DisplayTextThatNeverWentOutIsNoSuccess)
{
    fake::script().nothingGoesOut = true;
    fake::script().deviceAnswers = false;
    fake::script().onExecute = [] {
        devstack::NoteNotSent("FPConnector nepřevzal předchozí požadavek /pokladňa č. 1/fpc_req.txt do 3000 ms.");
    };
    auto display = [] {
        auto text = std::make_unique<TPOSADisplayText>();
        text->Lines = {"Ďakujeme, príďte zas"};
        auto request = NewRequest(std::move(text));
        request->SetId("{DISPLEJ-ô-2}");
        return request;
    };
    testing::internal::CaptureStderr();
    const Outcome first = Process(display());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first.codes, Codes({-1008}));
    ASSERT_FALSE(first.details.empty());
    EXPECT_NE(first.details[0].find("/pokladňa č. 1/fpc_req.txt"), std::string::npos) << first.details[0];
    EXPECT_NE(errors.find("požadavek {DISPLEJ-ô-2} se k zařízení nedostal: "), std::string::npos) << errors;
    EXPECT_NE(errors.find("/pokladňa č. 1/fpc_req.txt"), std::string::npos) << errors;

    fake::script() = fake::Script();
    EXPECT_EQ(Process(display()).codes, Codes({2001}));
    EXPECT_EQ(fake::script().executeCalls, 1) << "nothing kept: sent again, it is carried out";
}

// A request that went out and came back without an answer that could carry
// what its family knows of it (VeriFi took the receipt and wrote none; a
// document beside it failed): where an answer is needed, -1008 with that in
// its detail; where none is, the success as ever. A family answer that does
// not carry it (VeriFi stopped with the receipt: -1009) has it in its detail
// after its own. Either way one line on the error output names the request,
// its code and what the family said, and the next request carries none of it.
TEST_F(MachineTest, WhatTheFamilyNotedOfAnUnansweredRequestIsToldNamingIt)
{
    const std::string taken = "VeriFi prevzal dokument FS_CMND_PRINT_FISCAL_RECEIPT a nezapísal k nemu odpoveď";
    const std::string drawer = "Dokument FS_CMND_OPEN_DRAWER po doklade zlyhal: Zásuvku sa nepodarilo otvoriť";
    const std::string silence = "VeriFi FS_CMND_PRINT_FISCAL_RECEIPT: bez odpovede do 120000 ms";
    struct Case {
        bool needed;
        bool answers;  // the family answers a device error of its own
        std::string noted;
        int code;
        std::string detail;
        std::string id;
    };
    for (const Case& c : {Case{true, false, taken, -1008, taken, "{PREDAJ-ľ-9}"},
                          Case{false, false, drawer, 2001, "", "{VKLAD-ô-3}"},
                          Case{true, true, taken, -1009, silence + " " + taken, "{PREDAJ-č-10}"}}) {
        SCOPED_TRACE(c.id);
        fake::script() = fake::Script();
        fake::script().deviceAnswers = c.answers;
        if (c.answers) {
            fake::script().result = TPOSOResult::DeviceError;
            fake::script().deviceMessage = "VeriFi neskončil do 120 s a bol zastavený.";
            fake::script().detailMessage = silence;
        }
        fake::script().onExecute = [noted = c.noted] { devstack::NoteUnanswered(noted); };
        cfg().machine().POSARequests().Find(static_cast<std::uint8_t>(TPOSARequestType::Sale))
            ->SetHwResponseNeeded(c.needed);
        auto request = Sale();
        request->SetId(c.id);
        testing::internal::CaptureStderr();
        const Outcome first = Process(std::move(request));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(first.codes, Codes({c.code}));
        ASSERT_EQ(first.details.size(), 1u);
        EXPECT_EQ(first.details[0], c.detail);
        EXPECT_NE(errors.find("požadavek " + c.id + " dostane odpověď " + std::to_string(c.code) +
                              "; zařízení k tomu hlásí: " + c.noted + "\n"),
                  std::string::npos)
            << errors;

        // The next request's family notes nothing: nothing of the last is told.
        fake::script().onExecute = nullptr;
        auto next = Sale();
        next->SetId(c.id + "-ďalší");
        testing::internal::CaptureStderr();
        const Outcome second = Process(std::move(next));
        const std::string quiet = testing::internal::GetCapturedStderr();
        EXPECT_EQ(second.details, std::vector<std::string>{c.answers ? silence : ""});
        EXPECT_EQ(quiet.find("zařízení k tomu hlásí"), std::string::npos) << quiet;
    }
}

// A TCP/IP request that never reached its device is named on the error
// output by its client, as the other lines name it: its stored copy in Tmp
// is gone by the time anyone reads the line.
TEST_F(MachineTest, NotReachedOverTcpNamesTheClient)
{
    std::vector<std::string> sent;
    machine_->SetClientSender([&](const std::string&, const std::string& bytes) {
        sent.push_back(bytes);
        return true;
    });
    auto failed = [](fake::Script& s) {
        s.nothingGoesOut = true;
        s.deviceAnswers = false;
        s.onExecute = [] { devstack::NoteNotSent("Program výrobce nepřevzal předchozí /pokladňa č. 1/blocek.txt."); };
    };
    auto sale = [] {
        auto request = Sale();
        request->SetId("{PREDAJ-ž-7}");
        return request;
    };
    for (const bool quick : {true, false}) {
        cfg().machine().SetQuickNonDisplayAction(quick);
        fake::script() = fake::Script();
        failed(fake::script());
        auto item = Item(sale(), "odpověď.ars", "2.1", "{SPOJENÍ}");
        item->SetFileName(tmp_ + "LEDRA_{00000000-0000-0000-0000-0000000000B7}.arq");
        item->SetClient("127.0.0.1:50312");
        testing::internal::CaptureStderr();
        machine_->ProcessRequest(*item);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("lumo: požadavek TCP/IP {PREDAJ-ž-7} klienta 127.0.0.1:50312 se k zařízení nedostal: "),
                  std::string::npos)
            << errors;
        EXPECT_NE(errors.find("/pokladňa č. 1/blocek.txt"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("LEDRA_{"), std::string::npos) << errors;
        EXPECT_EQ(outcome_.codes, Codes({-1008}));
    }
    // The readiness test that fails is said the same way.
    fake::script() = fake::Script();
    fake::script().ready = false;
    fake::script().identifyFailure = "FPConnector nepřevzal předchozí požadavek /pokladňa č. 1/fpc_req.txt.";
    auto item = Item(sale(), "odpověď.ars", "2.1", "{SPOJENÍ}");
    item->SetFileName(tmp_ + "LEDRA_{00000000-0000-0000-0000-0000000000B8}.arq");
    item->SetClient("127.0.0.1:50313");
    testing::internal::CaptureStderr();
    machine_->ProcessRequest(*item);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("lumo: požadavek TCP/IP {PREDAJ-ž-7} klienta 127.0.0.1:50313 se k zařízení nedostal: "
                          "zařízení není připraveno"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("LEDRA_{"), std::string::npos) << errors;
    EXPECT_EQ(sent.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Machine, MachineReach,
    ::testing::Values(
        TReachCase{"PortMissingQuick", true,
                   [](fake::Script& s) {
                       s.nothingGoesOut = true;
                       s.executeThrows = "Port COM4 nelze otevřít: Žádný takový soubor";
                   },
                   {-1000}, "Port COM4 nelze otevřít", false},
        TReachCase{"RequestFileRefused", false,
                   [](fake::Script& s) {
                       s.nothingGoesOut = true;
                       s.executeThrows = "The request file /pokladňa č. 1/fpc_req.txt cannot be written: Is a directory";
                   },
                   {-1000}, "/pokladňa č. 1/fpc_req.txt", false},
        // A family that gives up and says why gives no answer: -1008, with the cause.
        TReachCase{"GivenUpOnAPortThatWouldNotOpen", false,
                   [](fake::Script& s) {
                       s.nothingGoesOut = true;
                       s.deviceAnswers = false;
                       s.onExecute = [] { devstack::NoteNotSent("Port COM4 nelze otevřít: Žádný takový soubor"); };
                   },
                   {-1008}, "Port COM4 nelze otevřít: Žádný takový soubor", false},
        TReachCase{"VendorProgramHasNotTakenTheLastRequestQuick", true,
                   [](fake::Script& s) {
                       s.nothingGoesOut = true;
                       s.deviceAnswers = false;
                       s.onExecute = [] {
                           devstack::NoteNotSent(
                               "FPConnector nepřevzal předchozí požadavek /pokladňa č. 1/fpc_req.txt do 3000 ms.");
                       };
                   },
                   {-1008}, "/pokladňa č. 1/fpc_req.txt do 3000 ms", false},
        // Ready at the readiness test, busy when the request came.
        TReachCase{"VendorProgramBusyAfterTheReadinessTest", false,
                   [](fake::Script& s) {
                       s.nothingGoesOut = true;
                       s.deviceAnswers = false;
                       s.onExecute = [] {
                           devstack::NoteNotSent(
                               "FPConnector nepřevzal předchozí požadavek /pokladňa č. 1/fpc_req.txt do 3000 ms.");
                       };
                   },
                   {-1008}, "/pokladňa č. 1/fpc_req.txt do 3000 ms", false},
        TReachCase{"DeviceErrorWithoutAnythingGoneOut", true,
                   [](fake::Script& s) {
                       s.nothingGoesOut = true;
                       s.result = TPOSOResult::DeviceError;
                       s.detailMessage = "VeriFi /pokladňa č. 1/VeriFi sa nepodarilo spustiť.";
                   },
                   {-1009}, "/pokladňa č. 1/VeriFi", false},
        TReachCase{"NotReady", false,
                   [](fake::Script& s) {
                       s.ready = false;
                       s.identifyFailure = "Cesta fpc_req.txt /pokladňa č. 1/fpc_req.txt je složka.";
                   },
                   {-1007}, "/pokladňa č. 1/fpc_req.txt", false},
        TReachCase{"PortFailedAfterTheFirstCommand", true,
                   [](fake::Script& s) { s.executeThrows = "Port COM4 selhal při čtení"; }, {-1000},
                   "Port COM4 selhal při čtení", true},
        TReachCase{"NoAnswerAfterItWentOut", false, [](fake::Script& s) { s.deviceAnswers = false; }, {-1008}, "",
                   true}),
    [](const testing::TestParamInfo<TReachCase>& info) { return std::string(info.param.name); });

}  // namespace
