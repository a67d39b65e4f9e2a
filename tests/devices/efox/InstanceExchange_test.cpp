// The EFox instance runs requests for real: ProFis talks on a serial port
// against the simulated printer, FisRetail documents through the fake
// VeriFi program, and the readiness test in both transports.
#include "EFoxFixture.h"
#include "VeriFiRequests.h"
#include "deviceedge/Outgoing.h"

#include "platform/SerialPortName.h"
#include "sim/EFoxProFisSim.h"
#include "sim/HangSkipClock.h"
#include "sim/PtyLine.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace {

using namespace efoxtest;

constexpr int Port = 5;

std::vector<std::string> TmpFiles(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tmp")
            files.push_back(entry.path().filename().string());
    return files;
}

// A sale of one item paid in cash.
void OneItemSale(TPOSOSale& sale)
{
    auto item = std::make_unique<TPOSOSaleItem>();
    item->kind = TPOSOItemKind::Sale;
    item->description.mainLine = "Čaj ľadový";
    item->price = Money(1.2);
    item->quantity = Money(1);
    item->unitPrice = Money(1.2);
    item->unitName = "ks";
    item->vatLevel = 1;
    sale.items.Add(std::move(item));
    auto payment = std::make_unique<TPOSOSalePayment>();
    payment->amount = Money(1.2);
    sale.payments.Add(std::move(payment));
}

class ProFisExchange : public EFoxFixture {
protected:
    ProFisExchange()
    {
        printer.LinkAsPort(tmpDir + "ports", Port);
        instance->commMode = EFoxCommMode::ProFis;
        instance->comPort = Port;
        instance->comPortRsWait = 2000;
    }
    ~ProFisExchange() override { platform::SetSerialPortLinkFolder({}); }

    sim::TEFoxProFisSim printer;
};

TEST_F(ProFisExchange, IdentifyAsksForTheSerialNumber)
{
    EXPECT_TRUE(instance->Identify());
    EXPECT_EQ(printer.Lines(), (std::vector<std::string>{"CONNECT\tREQ", "gP\tREQ\t11", "DISCONNECT\tREQ"}));
    printer.QueueReply("gP", sim::TProFisReply::Code(297));
    EXPECT_FALSE(instance->Identify());
}

// The port idle time of the device dialog decides how long the holder keeps
// the port open after a use; 0 or less keeps the five seconds.
TEST_F(ProFisExchange, TheHolderTakesTheConfiguredIdleTime)
{
    const struct {
        std::int32_t configured;
        std::int32_t lifetime;
    } cases[] = {{300, 300}, {20000, 20000}, {0, 5000}, {-7, 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        instance->comPortLifetime = c.configured;
        ASSERT_TRUE(instance->Identify());
        EXPECT_TRUE(instance->Holder().HasCommunicator());
        EXPECT_EQ(instance->Holder().Lifetime(), c.lifetime);
        EXPECT_TRUE(instance->Holder().TimerActive());
    }
}

TEST_F(ProFisExchange, CashInRunsWithTheDrawerCheck)
{
    printer.SetProperty(71, "1");
    instance->autoDrawerOpening = true;
    TPOSOCashIn cash;
    auto payment = std::make_unique<TPOSOSalePayment>();
    payment->amount = Money(20);
    cash.payments.Add(std::move(payment));
    auto request = Build(cash, EFoxCommMode::ProFis);
    auto response = instance->Execute(*request, true);
    ASSERT_TRUE(response);
    EXPECT_EQ(printer.Mnemonics(),
              (std::vector<std::string>{"CONNECT", "gP", "sP", "bFR", "pRC", "eFR", "oD", "DISCONNECT"}));
    EXPECT_EQ(printer.Property(71), "0");
    auto result = driver.BuildResponse(posa, *response, TPOSOOperationType::CashIn, "id");
    EXPECT_EQ(result->result, TPOSOResult::Ok);
}

TEST_F(ProFisExchange, DeviceErrorComesBackInTheResult)
{
    printer.QueueReply("pXR", sim::TProFisReply::Code(203));
    TPOSOReportX report;
    auto request = Build(report, EFoxCommMode::ProFis);
    auto response = instance->Execute(*request, true);
    ASSERT_TRUE(response);
    auto result = driver.BuildResponse(posa, *response, TPOSOOperationType::ReportX, "id");
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_EQ(result->detailMessage, "V tlaciarni chýba papier");
    EXPECT_EQ(printer.Mnemonics().back(), "DISCONNECT");
}

TEST_F(ProFisExchange, SilentPrinterGivesNoResponse)
{
    instance->comPortRsWait = 300;
    printer.QueueReply("pXR", sim::TProFisReply::Silent());
    TPOSOReportX report;
    auto request = Build(report, EFoxCommMode::ProFis);
    EXPECT_FALSE(instance->Execute(*request, true));
}

// A printer that falls silent in the middle of a receipt is named as silent,
// with the command and the wait, not as a garbled answer.
TEST_F(ProFisExchange, SilenceInTheMiddleOfAReceiptNamesTheCommandAndTheWait)
{
    instance->comPortRsWait = 300;
    printer.QueueReply("pRT", sim::TProFisReply::Silent());
    TPOSOSale sale;
    OneItemSale(sale);
    auto request = Build(sale, EFoxCommMode::ProFis);
    auto response = instance->Execute(*request, true);
    ASSERT_TRUE(response);
    auto result = driver.BuildResponse(posa, *response, TPOSOOperationType::Sale, "id");
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_EQ(result->detailMessage, "pRT: no answer within 300 ms");
    EXPECT_NE(result->deviceMessage.find("):pRT=error(pRT: no answer within 300 ms)"), std::string::npos)
        << result->deviceMessage;
}

// With the drawer opened by "oD" after the receipt, the receipt decides the
// result. A receipt closed by "eFR" is a success also when the printer
// refuses "oD" or does not answer it: the drawer is said beside it, never a
// failure that the till would print again under a new request. A command up
// to and including "eFR" that fails fails the request, as it always did, and
// so does "oD" with no receipt before it (the drawer opening of its own).
TEST_F(ProFisExchange, TheReceiptDecidesOverTheDrawerAfterIt)
{
    instance->comPortRsWait = 300;
    instance->autoDrawerOpening = true;
    const std::string drawerRefused =
        "Príkaz oD po doklade zlyhal: Aktuálny stav FP nedovoluje vykonanie tohto príkazu (kód 207)";
    const std::string drawerSilent = "Príkaz oD po doklade zlyhal: Tlačiareň neodpovedá. (oD: no answer within 300 ms)";
    const std::vector<std::string> wholeSale = {"CONNECT", "gP", "bFR", "pRI", "pRT", "eFR", "gD", "gD", "oD",
                                                "DISCONNECT"};
    const struct {
        const char* name;
        TPOSOOperationType kind;
        const char* mnemonic;  // the command the printer refuses or leaves unanswered
        sim::TProFisReply reply;
        std::vector<std::string> sent;  // the mnemonics the printer got ({} : not checked)
        TPOSOResult result;
        std::string detail;
        std::string notice;
        std::string billId;
    } cases[] = {
        {"sale, drawer refused", TPOSOOperationType::Sale, "oD", sim::TProFisReply::Code(207), wholeSale,
         TPOSOResult::Ok, "", drawerRefused, "101"},
        {"sale, drawer unanswered", TPOSOOperationType::Sale, "oD", sim::TProFisReply::Silent(), wholeSale,
         TPOSOResult::Ok, "", drawerSilent, "101"},
        {"sale, closing refused", TPOSOOperationType::Sale, "eFR", sim::TProFisReply::Code(203),
         {"CONNECT", "gP", "bFR", "pRI", "pRT", "eFR", "DISCONNECT"}, TPOSOResult::DeviceError,
         "V tlaciarni chýba papier", "", ""},
        {"sale, item refused", TPOSOOperationType::Sale, "pRI", sim::TProFisReply::Code(207),
         {"CONNECT", "gP", "bFR", "pRI", "DISCONNECT"}, TPOSOResult::DeviceError,
         "Aktuálny stav FP nedovoluje vykonanie tohto príkazu", "", ""},
        {"sale, closing unanswered", TPOSOOperationType::Sale, "eFR", sim::TProFisReply::Silent(), {},
         TPOSOResult::DeviceError, "eFR: no answer within 300 ms", "", ""},
        {"payment, drawer refused", TPOSOOperationType::Payment, "oD", sim::TProFisReply::Code(207), {},
         TPOSOResult::Ok, "", drawerRefused, "101"},
        {"cash in, drawer unanswered", TPOSOOperationType::CashIn, "oD", sim::TProFisReply::Silent(),
         {"CONNECT", "gP", "bFR", "pRC", "eFR", "oD", "DISCONNECT"}, TPOSOResult::Ok, "", drawerSilent, ""},
        {"cash out, drawer refused", TPOSOOperationType::CashOut, "oD", sim::TProFisReply::Code(207), {},
         TPOSOResult::Ok, "", drawerRefused, ""},
        {"cash in, closing refused", TPOSOOperationType::CashIn, "eFR", sim::TProFisReply::Code(203), {},
         TPOSOResult::DeviceError, "V tlaciarni chýba papier", "", ""},
        {"drawer of its own refused", TPOSOOperationType::OpenDrawer, "oD", sim::TProFisReply::Code(207),
         {"CONNECT", "oD", "DISCONNECT"}, TPOSOResult::DeviceError,
         "Aktuálny stav FP nedovoluje vykonanie tohto príkazu", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printer.SetCounters(100, 10);
        const std::size_t before = printer.Lines().size();
        printer.QueueReply(c.mnemonic, c.reply);
        TPOSOSale sale;
        OneItemSale(sale);
        TPOSOPayment payment;
        auto invoice = std::make_unique<TPOSOPaymentItem>();
        invoice->amount = Money(25);
        invoice->description.mainLine = "Faktúra č. 7 – údržba";
        payment.items.Add(std::move(invoice));
        TPOSOCashIn cashIn;
        TPOSOCashOut cashOut;
        for (TPOSOSalePayments* payments : {&cashIn.payments, &cashOut.payments}) {
            auto cash = std::make_unique<TPOSOSalePayment>();
            cash->amount = Money(20);
            payments->Add(std::move(cash));
        }
        TPOSOOpenDrawer drawer;
        const TPOSORequest* operation = &sale;
        if (c.kind == TPOSOOperationType::Payment)
            operation = &payment;
        else if (c.kind == TPOSOOperationType::CashIn)
            operation = &cashIn;
        else if (c.kind == TPOSOOperationType::CashOut)
            operation = &cashOut;
        else if (c.kind == TPOSOOperationType::OpenDrawer)
            operation = &drawer;
        auto request = Build(*operation, EFoxCommMode::ProFis);
        auto response = instance->Execute(*request, true);
        ASSERT_TRUE(response);
        if (!c.sent.empty()) {
            const auto all = printer.Mnemonics();
            EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.sent);
        }
        auto result = driver.BuildResponse(posa, *response, c.kind, "id");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->result, c.result);
        EXPECT_EQ(result->detailMessage, c.detail);
        EXPECT_EQ(result->noticeMessage, c.notice);
        if (std::string* bill = result->BillIdField()) {
            EXPECT_EQ(*bill, c.billId);
        }
        if (c.result == TPOSOResult::Ok) {
            EXPECT_EQ(result->deviceMessage, "");
        }
    }
}

TEST_F(ProFisExchange, SilentPrinterIsNoSuccessWhereNoAnswerIsNeeded)
{
    instance->comPortRsWait = 300;
    printer.QueueReply("CONNECT", sim::TProFisReply::Silent());
    TPOSODisplayText display;
    auto request = Build(display, EFoxCommMode::ProFis);
    auto response = instance->Execute(*request, false);
    ASSERT_TRUE(response);
    auto result = driver.BuildResponse(posa, *response, TPOSOOperationType::DisplayText, "id");
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_EQ(result->deviceMessage, "Tlačiareň neodpovedá.");
}

// "Identifikace HW" after another port was chosen within the idle time: the
// port held open for the old choice is closed, and the test talks to the port
// chosen now (next to the printer a line where nobody answers).
TEST_F(ProFisExchange, AnotherPortChosenWithinTheIdleTimeIsThePortTested)
{
    sim::TPtyLine silent;
    silent.LinkAsPort(tmpDir + "ports", Port + 1);
    instance->comPortRsWait = 300;
    instance->comPortLifetime = 60000;
    ASSERT_TRUE(instance->Identify());
    ASSERT_TRUE(instance->Holder().HasCommunicator());

    instance->comPort = Port + 1;
    EXPECT_FALSE(instance->Identify());
    instance->comPort = Port;
    EXPECT_TRUE(instance->Identify());
    // The printer saw the two tests on its own port, nothing of the silent one.
    const auto mnemonics = printer.Mnemonics();
    EXPECT_EQ(std::count(mnemonics.begin(), mnemonics.end(), std::string("gP")), 2);
}

TEST_F(ProFisExchange, AnotherSpeedReopensThePort)
{
    instance->comPortLifetimeLogActive = true;
    instance->comPortLifetime = 60000;
    ASSERT_TRUE(instance->Identify());
    instance->comPortSpeed = EFoxBaudToSpeed(115200);
    ASSERT_TRUE(instance->Identify());
    const std::string log = ReadFile(instance->CommLogFileName());
    const auto freed = log.find("free communicator");
    ASSERT_NE(freed, std::string::npos) << log;
    EXPECT_NE(log.find("create communicator", freed), std::string::npos) << log;
}

TEST_F(ProFisExchange, PortLogFollowsTheCommunicator)
{
    instance->comPortLifetimeLogActive = true;
    TPOSOReportX report;
    auto request = Build(report, EFoxCommMode::ProFis);
    ASSERT_TRUE(instance->Execute(*request, true));
    auto again = Build(report, EFoxCommMode::ProFis);
    ASSERT_TRUE(instance->Execute(*again, true));
    const std::string log = ReadFile(instance->CommLogFileName());
    EXPECT_EQ(log.find("create communicator"), 0u);
    EXPECT_EQ(log.find("create communicator", 1), std::string::npos);
    EXPECT_NE(log.find("ticket communicator"), std::string::npos);
}

class VeriFiExchange : public EFoxFixture {
protected:
    VeriFiExchange()
    {
        fake = tmpDir + "verifi/";
        fs::create_directories(fake);
        setenv("FAKE_VERIFI_DIR", fake.c_str(), 1);
        instance->verifiFileName = FAKE_VERIFI;
        instance->commMode = EFoxCommMode::VeriFi;
    }
    ~VeriFiExchange() override { unsetenv("FAKE_VERIFI_DIR"); }
    void Steer(const std::string& name, const std::string& content = {}) { WriteFile(fake + name, content); }

    std::string fake;
};

TEST_F(VeriFiExchange, IdentifyAsksVeriFiAndLeavesNoFiles)
{
    EXPECT_TRUE(instance->Identify());
    EXPECT_EQ(VeriFiCommands(fake), (std::vector<std::string>{"FS_CMND_GET_PROPERTY"}));
    Steer("fail_FS_CMND_GET_PROPERTY", "111 Tlaciaren je odpojena");
    EXPECT_FALSE(instance->Identify());
    instance->verifiFileName = tmpDir + "missing.exe";
    EXPECT_FALSE(instance->Identify());
    EXPECT_TRUE(TmpFiles(tmpDir).empty());
}

TEST_F(VeriFiExchange, DocumentsRunBeforeAndAfterTheReceipt)
{
    instance->autoDrawerOpening = true;
    TPOSOCashIn cash;
    auto request = Build(cash, EFoxCommMode::VeriFi);
    auto response = instance->Execute(*request, true);
    ASSERT_TRUE(response);
    EXPECT_EQ(VeriFiCommands(fake), (std::vector<std::string>{"FS_CMND_SET_PROPERTY", "FS_CMND_PRINT_CASHIN_RECEIPT",
                                                        "FS_CMND_OPEN_DRAWER"}));
    auto& own = static_cast<TPOSSEFoxResponse&>(*response);
    EXPECT_EQ(own.beforeAnswers().Count(), 1);
    EXPECT_EQ(own.afterAnswers().Count(), 1);
    EXPECT_TRUE(fs::exists(own.afterAnswers().Items(0).GetFileName()));
    EXPECT_EQ(own.id(), request->id());
    auto result = driver.BuildResponse(posa, *response, TPOSOOperationType::CashIn, "id");
    EXPECT_EQ(result->result, TPOSOResult::Ok);
    response.reset();
    request.reset();
    EXPECT_TRUE(TmpFiles(tmpDir).empty());
}

// Every document of a VeriFi request is judged by its own run. A document
// before the receipt (the drawer setting) that did not run to its end stops
// the request there: the receipt is never handed to VeriFi, and that
// document's failure is the answer. One that VeriFi ran to its end leads on
// to the receipt, whatever it answered; a refusal or a missing answer is
// said beside the receipt's answer. The receipt's own answer decides. A
// receipt that printed is a success also when a document after it (the
// drawer opening; the journals' export and clearing after a Z report) did
// not run (VeriFi could not be started for it, or was stopped), was refused
// or was left unanswered: said beside it, never a failure that the till
// would print again under a new request. A receipt left without an answer
// gives none (the engine answers -1008): the instance notes for the engine's
// answer and error output that VeriFi had it (the printer may have printed
// it), and whatever failed beside it. Where the receipt's own
// document did not run, that failure alone is the answer, as it always
// was, the cause in its detail; where VeriFi was stopped with it, the
// instance notes beside that answer that VeriFi had it.
struct TDocumentRunCase {
    const char* name;
    TPOSOOperationType kind;
    std::vector<std::pair<std::string, std::string>> steer;  // steering file, content ("" or "{copy}")
    std::vector<std::string> commands;                       // the documents VeriFi was given
    TPOSOResult result;
    std::string deviceMessage;
    std::string detailMessage;
    std::string notice;       // "{copy}" stands for the program's path; without a response, what is noted
                              // for the engine (devstack::UnansweredNote)
    std::string errorOutput;  // what the instance itself says there ("{copy}" as above)
    bool answered = true;     // a response comes back (else the first four above are not read)
    std::string noted = {};   // with a response: what is noted for the engine beside it
};

void PrintTo(const TDocumentRunCase& c, std::ostream* os)
{
    *os << c.name;
}

using Kind = TPOSOOperationType;
const std::string Receipt = "FS_CMND_PRINT_FISCAL_RECEIPT";
const std::string DrawerOff = "FS_CMND_SET_PROPERTY";
const std::string Drawer = "FS_CMND_OPEN_DRAWER";
const std::string Export = "FS_CMND_EXPORT_JOURNAL";
const std::string Clear = "FS_CMND_CLEAR_JOURNAL";
const std::string NotStarted = "VeriFi {copy} sa nepodarilo spustiť.";
// The system's reason beside it: the copy of VeriFi is gone.
const std::string ReceiptNotStarted =
    "VeriFi " + Receipt + ": nespustil sa (execvp: " + std::strerror(ENOENT) + ")";
const std::string NoAnswerFile = "VeriFi nezapísal odpoveď.";

// A hung VeriFi is stopped after 120 s of the program's time (none of the test's).
const std::string Stopped = "VeriFi neskončil do 120 s a bol zastavený.";
std::string Silence(const std::string& command)
{
    return "VeriFi " + command + ": bez odpovede do 120000 ms";
}
std::string StopSaid(const std::string& command)
{
    return "lumo: " + Stopped + " (" + Silence(command) + ")\n";
}

const TDocumentRunCase DocumentRunCases[] = {
    // --- after the receipt ---
    {"DrawerCannotStart", Kind::Sale, {{"vanish_after_" + Receipt, "{copy}"}}, {DrawerOff, Receipt},
     TPOSOResult::Ok, "OK", "", "Dokument FS_CMND_OPEN_DRAWER po doklade nedobehol: " + NotStarted, ""},
    {"DrawerStopped", Kind::Sale, {{"hang_" + Drawer, ""}}, {DrawerOff, Receipt, Drawer}, TPOSOResult::Ok, "OK", "",
     "Dokument FS_CMND_OPEN_DRAWER po doklade nedobehol: " + Stopped + " (" + Silence(Drawer) + ")", ""},
    {"DrawerRefused", Kind::Sale, {{"fail_" + Drawer, "150 Zásuvku sa nepodarilo otvoriť"}},
     {DrawerOff, Receipt, Drawer}, TPOSOResult::Ok, "OK", "",
     "Dokument FS_CMND_OPEN_DRAWER po doklade zlyhal: Zásuvku sa nepodarilo otvoriť (kód 150)", ""},
    {"DrawerUnanswered", Kind::Sale, {{"noanswer_" + Drawer, ""}}, {DrawerOff, Receipt, Drawer}, TPOSOResult::Ok,
     "OK", "", "Dokument FS_CMND_OPEN_DRAWER po doklade zlyhal: VeriFi nezapísal odpoveď.", ""},
    {"DrawerAnsweredWithoutResponse", Kind::Sale, {{"noresponse_" + Drawer, ""}}, {DrawerOff, Receipt, Drawer},
     TPOSOResult::Ok, "OK", "", "Dokument FS_CMND_OPEN_DRAWER po doklade zlyhal: VeriFi neposlal odpoveď.", ""},
    {"PaymentDrawerRefused", Kind::Payment, {{"fail_" + Drawer, "150 Zásuvku sa nepodarilo otvoriť"}},
     {DrawerOff, Receipt, Drawer}, TPOSOResult::Ok, "OK", "",
     "Dokument FS_CMND_OPEN_DRAWER po doklade zlyhal: Zásuvku sa nepodarilo otvoriť (kód 150)", ""},
    {"CashOutDrawerUnanswered", Kind::CashOut, {{"noanswer_" + Drawer, ""}},
     {DrawerOff, "FS_CMND_PRINT_CASHOUT_RECEIPT", Drawer}, TPOSOResult::Ok, "OK", "",
     "Dokument FS_CMND_OPEN_DRAWER po doklade zlyhal: VeriFi nezapísal odpoveď.", ""},
    // Refused by the printer: its own words, the drawer beside them.
    {"RefusedReceiptDrawerCannotStart", Kind::Sale,
     {{"fail_" + Receipt, "224 Treba dennú uzávierku – žiadny doklad"}, {"vanish_after_" + Receipt, "{copy}"}},
     {DrawerOff, Receipt}, TPOSOResult::DeviceError, "Treba dennú uzávierku – žiadny doklad",
     "Neprovedena denní závěrka.", "Dokument FS_CMND_OPEN_DRAWER po doklade nedobehol: " + NotStarted, ""},
    {"RefusedReceiptDrawerRefused", Kind::Sale,
     {{"fail_" + Receipt, "224 Treba dennú uzávierku"}, {"fail_" + Drawer, "150 Zásuvku sa nepodarilo otvoriť"}},
     {DrawerOff, Receipt, Drawer}, TPOSOResult::DeviceError, "Treba dennú uzávierku", "Neprovedena denní závěrka.",
     "Dokument FS_CMND_OPEN_DRAWER po doklade zlyhal: Zásuvku sa nepodarilo otvoriť (kód 150)", ""},
    // Each journal is named; one not exported is not cleared.
    {"ZReportExportsRefused", Kind::ReportZ, {{"fail_" + Export, "505 Export sa nepodaril – plný disk"}},
     {"FS_CMND_PRINT_ZREPORT", Export, Export}, TPOSOResult::Ok, "OK", "",
     "Dokument FS_CMND_EXPORT_JOURNAL EJ_TP_TEXT po doklade zlyhal: Export sa nepodaril – plný disk (kód 505); "
     "Dokument FS_CMND_EXPORT_JOURNAL EJ_TP_BINARY po doklade zlyhal: Export sa nepodaril – plný disk (kód 505)",
     ""},
    {"ZReportClearingUnanswered", Kind::ReportZ, {{"noanswer_" + Clear, ""}},
     {"FS_CMND_PRINT_ZREPORT", Export, Export, Clear, Clear}, TPOSOResult::Ok, "OK", "",
     "Dokument FS_CMND_CLEAR_JOURNAL EJ_TP_TEXT po doklade zlyhal: VeriFi nezapísal odpoveď.; "
     "Dokument FS_CMND_CLEAR_JOURNAL EJ_TP_BINARY po doklade zlyhal: VeriFi nezapísal odpoveď.",
     ""},
    // --- the receipt's own document ---
    {"ReceiptCannotStart", Kind::Sale, {{"vanish_after_" + DrawerOff, "{copy}"}}, {DrawerOff},
     TPOSOResult::DeviceError, NotStarted, ReceiptNotStarted, "",
     "lumo: " + NotStarted + " (" + ReceiptNotStarted + ")\n"},
    // Left without an answer: none, whatever failed beside it; VeriFi had
    // the document, and that and what failed beside it are noted for the engine.
    {"ReceiptUnanswered", Kind::Sale, {{"noanswer_" + Receipt, ""}}, {DrawerOff, Receipt, Drawer}, TPOSOResult::Ok,
     "", "", VeriFiUnanswered(Receipt), "", false},
    {"ReceiptUnansweredDrawerRefused", Kind::Sale,
     {{"noanswer_" + Receipt, ""}, {"fail_" + Drawer, "150 Zásuvku sa nepodarilo otvoriť"}},
     {DrawerOff, Receipt, Drawer}, TPOSOResult::Ok, "", "",
     VeriFiUnanswered(Receipt) +
         "; Dokument FS_CMND_OPEN_DRAWER po doklade zlyhal: Zásuvku sa nepodarilo otvoriť (kód 150)",
     "", false},
    {"NoDocumentAnswered", Kind::Sale,
     {{"noanswer_" + DrawerOff, ""}, {"noanswer_" + Receipt, ""}, {"noanswer_" + Drawer, ""}},
     {DrawerOff, Receipt, Drawer}, TPOSOResult::Ok, "", "",
     VeriFiUnanswered(Receipt) + "; Dokument FS_CMND_SET_PROPERTY pred dokladom zlyhal: " + NoAnswerFile +
         "; Dokument FS_CMND_OPEN_DRAWER po doklade zlyhal: " + NoAnswerFile,
     "", false},
    {"ZReportNoDocumentAnswered", Kind::ReportZ,
     {{"noanswer_FS_CMND_PRINT_ZREPORT", ""}, {"noanswer_" + Export, ""}, {"noanswer_" + Clear, ""}},
     {"FS_CMND_PRINT_ZREPORT", Export, Export}, TPOSOResult::Ok, "", "",
     VeriFiUnanswered("FS_CMND_PRINT_ZREPORT") + "; Dokument FS_CMND_EXPORT_JOURNAL EJ_TP_TEXT po doklade zlyhal: " +
         NoAnswerFile + "; Dokument FS_CMND_EXPORT_JOURNAL EJ_TP_BINARY po doklade zlyhal: " + NoAnswerFile,
     "", false},
    // Stopped with the receipt: the stop is the answer, and VeriFi had the
    // document, noted for the engine to say beside it.
    {"ReceiptStopped", Kind::Sale, {{"hang_" + Receipt, ""}}, {DrawerOff, Receipt, Drawer}, TPOSOResult::DeviceError,
     Stopped, Silence(Receipt), "", StopSaid(Receipt), true, VeriFiUnanswered(Receipt)},
    // --- before the receipt: the receipt is never started ---
    {"DrawerSettingStopped", Kind::Sale, {{"hang_" + DrawerOff, ""}}, {DrawerOff}, TPOSOResult::DeviceError, Stopped,
     "Dokument FS_CMND_SET_PROPERTY pred dokladom nedobehol (" + Silence(DrawerOff) + "); doklad sa netlačil.", "",
     StopSaid(DrawerOff)},
    {"CashInDrawerSettingStopped", Kind::CashIn, {{"hang_" + DrawerOff, ""}}, {DrawerOff}, TPOSOResult::DeviceError,
     Stopped, "Dokument FS_CMND_SET_PROPERTY pred dokladom nedobehol (" + Silence(DrawerOff) + "); doklad sa netlačil.",
     "", StopSaid(DrawerOff)},
    // --- before the receipt, run to its end: the receipt follows, what VeriFi answered told beside it ---
    {"DrawerSettingRefused", Kind::Sale, {{"fail_" + DrawerOff, "77 Nastavenie sa nepodarilo"}},
     {DrawerOff, Receipt, Drawer}, TPOSOResult::Ok, "OK", "",
     "Dokument FS_CMND_SET_PROPERTY pred dokladom zlyhal: Nastavenie sa nepodarilo (kód 77)", ""},
    {"PaymentDrawerSettingRefused", Kind::Payment, {{"fail_" + DrawerOff, "224 Treba dennú uzávierku"}},
     {DrawerOff, Receipt, Drawer}, TPOSOResult::Ok, "OK", "",
     "Dokument FS_CMND_SET_PROPERTY pred dokladom zlyhal: Treba dennú uzávierku (kód 224)", ""},
    {"CashOutDrawerSettingUnanswered", Kind::CashOut, {{"noanswer_" + DrawerOff, ""}},
     {DrawerOff, "FS_CMND_PRINT_CASHOUT_RECEIPT", Drawer}, TPOSOResult::Ok, "OK", "",
     "Dokument FS_CMND_SET_PROPERTY pred dokladom zlyhal: " + NoAnswerFile, ""},
    {"DrawerSettingAnsweredWithoutResponse", Kind::Sale, {{"noresponse_" + DrawerOff, ""}},
     {DrawerOff, Receipt, Drawer}, TPOSOResult::Ok, "OK", "",
     "Dokument FS_CMND_SET_PROPERTY pred dokladom zlyhal: VeriFi neposlal odpoveď.", ""},
    // Beside a refused receipt, and with a drawer after it that failed too.
    {"DrawerSettingAndReceiptRefused", Kind::Sale,
     {{"fail_" + DrawerOff, "77 Nastavenie sa nepodarilo"}, {"fail_" + Receipt, "224 Treba dennú uzávierku"},
      {"noanswer_" + Drawer, ""}},
     {DrawerOff, Receipt, Drawer}, TPOSOResult::DeviceError, "Treba dennú uzávierku", "Neprovedena denní závěrka.",
     "Dokument FS_CMND_SET_PROPERTY pred dokladom zlyhal: Nastavenie sa nepodarilo (kód 77); "
     "Dokument FS_CMND_OPEN_DRAWER po doklade zlyhal: " + NoAnswerFile,
     ""},
};

std::string WithCopy(std::string text, const std::string& copy)
{
    const auto at = text.find("{copy}");
    return at == std::string::npos ? text : text.replace(at, 6, copy);
}

class VeriFiDocumentRuns : public EFoxFixture, public testing::WithParamInterface<TDocumentRunCase> {
protected:
    VeriFiDocumentRuns() : clock(tmpDir + "verifi/hanging.pid")
    {
        fake = tmpDir + "verifi/";
        fs::create_directories(fake);
        setenv("FAKE_VERIFI_DIR", fake.c_str(), 1);
        // A copy of its own that a case may remove between two documents.
        copy = tmpDir + "tlačiareň č. 1/VeriFi";
        fs::create_directories(tmpDir + "tlačiareň č. 1");
        fs::copy_file(FAKE_VERIFI, copy);
        instance->verifiFileName = copy;
        instance->commMode = EFoxCommMode::VeriFi;
        instance->autoDrawerOpening = true;
    }
    ~VeriFiDocumentRuns() override { unsetenv("FAKE_VERIFI_DIR"); }

    // A request of the kind, with letters in its texts.
    std::unique_ptr<TPOSSEFoxRequest> BuildOf(TPOSOOperationType kind)
    {
        if (kind == Kind::Payment) {
            TPOSOPayment payment;
            auto invoice = std::make_unique<TPOSOPaymentItem>();
            invoice->amount = Money(25);
            invoice->description.mainLine = "Faktúra č. 7 – údržba";
            payment.items.Add(std::move(invoice));
            return Build(payment, EFoxCommMode::VeriFi);
        }
        if (kind == Kind::CashIn || kind == Kind::CashOut) {
            TPOSOCashIn cashIn;
            TPOSOCashOut cashOut;
            auto cash = std::make_unique<TPOSOSalePayment>();
            cash->amount = Money(20);
            (kind == Kind::CashIn ? cashIn.payments : cashOut.payments).Add(std::move(cash));
            return kind == Kind::CashIn ? Build(cashIn, EFoxCommMode::VeriFi) : Build(cashOut, EFoxCommMode::VeriFi);
        }
        if (kind == Kind::ReportZ) {
            TPOSOReportZ report;
            return Build(report, EFoxCommMode::VeriFi);
        }
        TPOSOSale sale;
        OneItemSale(sale);
        return Build(sale, EFoxCommMode::VeriFi);
    }

    sim::THangSkipClock clock;
    platform::ScopedClock useClock{clock};
    std::string fake;
    std::string copy;
};

TEST_P(VeriFiDocumentRuns, EachDocumentIsJudgedByItsOwnRun)
{
    const TDocumentRunCase& c = GetParam();
    for (const auto& [name, content] : c.steer)
        WriteFile(fake + name, WithCopy(content, copy));
    auto request = BuildOf(c.kind);
    devstack::ClearUnansweredNote();
    testing::internal::CaptureStderr();
    auto response = instance->Execute(*request, true);
    const std::string errorOutput = testing::internal::GetCapturedStderr();
    EXPECT_EQ(VeriFiCommands(fake), c.commands);
    // What failed beside the receipt's answer, or beside a receipt left
    // unanswered, is the engine's to say, naming the request; a document
    // stopped before it and the receipt's own failure to run are said here.
    EXPECT_EQ(errorOutput, WithCopy(c.errorOutput, copy));
    ASSERT_EQ(response != nullptr, c.answered);
    EXPECT_EQ(devstack::UnansweredNote(), response ? c.noted : c.notice);
    if (response) {
        auto result = driver.BuildResponse(posa, *response, c.kind, "id");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->result, c.result);
        EXPECT_EQ(result->deviceMessage, WithCopy(c.deviceMessage, copy));
        EXPECT_EQ(result->detailMessage, c.detailMessage);
        EXPECT_EQ(result->noticeMessage, WithCopy(c.notice, copy));
    }
    // A hang took the program's time, never the test's.
    const bool hung = std::any_of(c.steer.begin(), c.steer.end(),
                                  [](const auto& steer) { return steer.first.rfind("hang_", 0) == 0; });
    EXPECT_EQ(clock.SkippedMs() > 0, hung) << clock.SkippedMs();
    response.reset();
    request.reset();
    EXPECT_TRUE(TmpFiles(tmpDir).empty());
}

INSTANTIATE_TEST_SUITE_P(VeriFiExchange, VeriFiDocumentRuns, testing::ValuesIn(DocumentRunCases),
                         [](const testing::TestParamInfo<TDocumentRunCase>& info) {
                             return std::string(info.param.name);
                         });

// A document before the receipt for which VeriFi cannot be started sends
// nothing at all: no answer (the engine answers -1008 and keeps nothing),
// why is noted naming the program, and the receipt is not started.
TEST_F(VeriFiExchange, ADocumentBeforeTheReceiptThatCannotStartSendsNothing)
{
    const std::string copy = tmpDir + "tlačiareň č. 2/VeriFi";
    fs::create_directories(tmpDir + "tlačiareň č. 2");
    fs::copy_file(FAKE_VERIFI, copy);
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
    instance->verifiFileName = copy;
    instance->autoDrawerOpening = true;
    TPOSOSale sale;
    OneItemSale(sale);
    auto request = Build(sale, EFoxCommMode::VeriFi);
    const std::uint64_t before = devstack::OutgoingCount();
    devstack::ClearNotSentReason();
    EXPECT_EQ(instance->Execute(*request, true), nullptr);
    EXPECT_EQ(devstack::NotSentReason(), "VeriFi " + copy + " sa nepodarilo spustiť.");
    EXPECT_EQ(devstack::OutgoingCount(), before);
    EXPECT_TRUE(VeriFiCommands(fake).empty());
}

// Where the kind needs no answer, nobody reads one: what did not run after
// the document is noted for the engine, which says it naming the request.
TEST_F(VeriFiExchange, ADocumentAfterWhereNoAnswerIsNeededIsNotedForTheEngine)
{
    Steer("hang_FS_CMND_OPEN_DRAWER");
    instance->autoDrawerOpening = true;
    instance->veriFiRunTimeoutMs = 1000;
    TPOSOCashIn cash;
    auto request = Build(cash, EFoxCommMode::VeriFi);
    devstack::ClearUnansweredNote();
    testing::internal::CaptureStderr();
    instance->Execute(*request, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(devstack::UnansweredNote(),
              "Dokument FS_CMND_OPEN_DRAWER po doklade nedobehol: VeriFi neskončil do 1 s a bol zastavený. "
              "(VeriFi FS_CMND_OPEN_DRAWER: bez odpovede do 1000 ms)");
}

// A journal is cleared only after its export answered success.
TEST_F(VeriFiExchange, JournalsAreClearedOnlyAfterASuccessfulExport)
{
    TPOSOReportZ report;
    auto request = Build(report, EFoxCommMode::VeriFi);
    ASSERT_TRUE(instance->Execute(*request, true));
    EXPECT_EQ(VeriFiCommands(fake), (std::vector<std::string>{"FS_CMND_PRINT_ZREPORT", "FS_CMND_EXPORT_JOURNAL",
                                                        "FS_CMND_EXPORT_JOURNAL", "FS_CMND_CLEAR_JOURNAL",
                                                        "FS_CMND_CLEAR_JOURNAL"}));
    fs::remove_all(fake + "requests");
    Steer("fail_FS_CMND_EXPORT_JOURNAL", "505 Export sa nepodaril");
    auto failed = Build(report, EFoxCommMode::VeriFi);
    ASSERT_TRUE(instance->Execute(*failed, true));
    EXPECT_EQ(VeriFiCommands(fake), (std::vector<std::string>{"FS_CMND_PRINT_ZREPORT", "FS_CMND_EXPORT_JOURNAL",
                                                        "FS_CMND_EXPORT_JOURNAL"}));
}

TEST_F(VeriFiExchange, DisplayTextNeedsNoAnswer)
{
    TPOSODisplayText display;
    auto request = Build(display, EFoxCommMode::VeriFi);
    EXPECT_FALSE(instance->Execute(*request, false));
    EXPECT_EQ(VeriFiCommands(fake).size(), 1u);
    request.reset();
    EXPECT_TRUE(TmpFiles(tmpDir).empty());
}

// A refusal is no success, also where the kind needs no answer.
TEST_F(VeriFiExchange, RefusedDisplayTextIsReported)
{
    Steer("fail_FS_CMND_DISPLAY_TEXT", "291 Displej je odpojeny");
    TPOSODisplayText display;
    auto request = Build(display, EFoxCommMode::VeriFi);
    auto response = instance->Execute(*request, false);
    ASSERT_TRUE(response);
    auto result = driver.BuildResponse(posa, *response, TPOSOOperationType::DisplayText, "id");
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_EQ(result->deviceMessage, "Displej je odpojeny");
    Steer("noanswer_FS_CMND_DISPLAY_TEXT");
    fs::remove(fake + "fail_FS_CMND_DISPLAY_TEXT");
    auto silent = Build(display, EFoxCommMode::VeriFi);
    auto none = instance->Execute(*silent, false);
    ASSERT_TRUE(none);
    EXPECT_EQ(driver.BuildResponse(posa, *none, TPOSOOperationType::DisplayText, "id")->result,
              TPOSOResult::DeviceError);
}

TEST_F(VeriFiExchange, MissingAnswerGivesNoResponse)
{
    Steer("noanswer_FS_CMND_PRINT_XREPORT");
    TPOSOReportX report;
    auto request = Build(report, EFoxCommMode::VeriFi);
    EXPECT_FALSE(instance->Execute(*request, true));
    // A VeriFi that is not there gives no answer either (the engine answers
    // -1008); why is noted for the answer, naming it, and nothing of the
    // request went out: sent again once VeriFi is back, it is carried out.
    instance->verifiFileName = tmpDir + "missing.exe";
    const std::uint64_t before = devstack::OutgoingCount();
    devstack::ClearNotSentReason();
    EXPECT_EQ(instance->Execute(*request, true), nullptr);
    EXPECT_NE(devstack::NotSentReason().find(tmpDir + "missing.exe"), std::string::npos) << devstack::NotSentReason();
    EXPECT_EQ(devstack::OutgoingCount(), before);
}

// Whoever may write the folder VeriFi answers into can put a link where the
// answer is expected, to a file only root may read that looks like a good
// answer. It is no answer: never read, never in the result, never archived.
TEST_F(VeriFiExchange, AnAnswerThatIsALinkIsNoAnswer)
{
    fs::create_directories(tmpDir + "root");
    const std::string secret = tmpDir + "root/secret.xml";
    const std::string secretText =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><Response><Result><Code>0</Code>"
        "<Description>tajné: žltý kôň</Description></Result><GetPropertyRsp><Property><Name>SerialNumber</Name>"
        "<Value>tajné-č-123</Value></Property></GetPropertyRsp></Response>";
    WriteFile(secret, secretText);
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    for (const char* command : {"FS_CMND_GET_PROPERTY", "FS_CMND_PRINT_XREPORT", "FS_CMND_DISPLAY_TEXT"})
        Steer(std::string("link_") + command, secret);

    EXPECT_FALSE(instance->Identify());

    TPOSOReportX report;
    auto request = Build(report, EFoxCommMode::VeriFi);
    EXPECT_FALSE(instance->Execute(*request, true));

    // Where no answer is needed, the missing one is a failure, not the secret's success.
    TPOSODisplayText display;
    auto shown = Build(display, EFoxCommMode::VeriFi);
    auto response = instance->Execute(*shown, false);
    ASSERT_TRUE(response);
    auto result = driver.BuildResponse(posa, *response, TPOSOOperationType::DisplayText, "id");
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_EQ(result->deviceMessage.find("tajné"), std::string::npos) << result->deviceMessage;
    fs::create_directories(tmpDir + "archive");
    response->SaveTo(tmpDir + "archive/answer.xml");
    response.reset();
    shown.reset();
    request.reset();

    EXPECT_EQ(VeriFiCommands(fake).size(), 3u);
    for (const auto& entry : fs::recursive_directory_iterator(tmpDir)) {
        if (!entry.is_symlink() && entry.is_regular_file() && entry.path() != secret) {
            EXPECT_EQ(ReadFile(entry.path().string()).find("tajné"), std::string::npos) << entry.path();
        }
    }
    EXPECT_EQ(ReadFile(secret), secretText);
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// A VeriFi that never ends is stopped; the request ends without an answer.
TEST_F(VeriFiExchange, HungVeriFiIsStopped)
{
    Steer("hang_FS_CMND_PRINT_XREPORT");
    instance->veriFiRunTimeoutMs = 1500;
    TPOSOReportX report;
    auto request = Build(report, EFoxCommMode::VeriFi);
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    auto response = instance->Execute(*request, true);
    const std::string errorOutput = testing::internal::GetCapturedStderr();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_TRUE(response);
    auto result = driver.BuildResponse(posa, *response, TPOSOOperationType::ReportX, "id");
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_EQ(result->deviceMessage, "VeriFi neskončil do 1 s a bol zastavený.");
    // Slovak like the device message beside it, and said on the error output too.
    EXPECT_EQ(result->detailMessage, "VeriFi FS_CMND_PRINT_XREPORT: bez odpovede do 1500 ms");
    EXPECT_EQ(errorOutput,
              "lumo: VeriFi neskončil do 1 s a bol zastavený. (VeriFi FS_CMND_PRINT_XREPORT: bez odpovede do 1500 ms)\n");
}

// Also where the request kind needs no answer, a hung VeriFi is no success.
TEST_F(VeriFiExchange, HungVeriFiFailsADisplayTextToo)
{
    Steer("hang_FS_CMND_DISPLAY_TEXT");
    instance->veriFiRunTimeoutMs = 1000;
    TPOSODisplayText display;
    auto request = Build(display, EFoxCommMode::VeriFi);
    auto response = instance->Execute(*request, false);
    ASSERT_TRUE(response);
    auto result = driver.BuildResponse(posa, *response, TPOSOOperationType::DisplayText, "id");
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
}

}  // namespace
