// Every kind of request from Ledra through the built program to an EFox
// printer and back: on its serial line to the simulated ProFis printer, and
// through the fake VeriFi program.
#include "devices/efox/LumoEFoxFamily.h"
#include "devices/efox/LumoEFoxHwInstance.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCaller.h"
#include "framework/LumoCfg.h"
#include "framework/LumoDefaultTransformation.h"
#include "deviceedge/DeviceCodePage.h"
#include "framework/VersionCtrl.h"
#include "sim/EFoxProFisSim.h"
#include "common/ConfiguredWaits.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"
#include "common/ShopLetters.h"
#include "VeriFiRequests.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int Port = 6;

using programtest::ReadFile;

struct KindCase {
    const char* request;  // the request file of the POSA examples
    const char* code;     // the answer's message code
};

// Kinds the printer serves, and the document copies it does not offer.
const KindCase Kinds[] = {
    {"ping", "2001"},          {"getInfo", "2001"},      {"sale", "2001"},      {"saleRefund", "2001"},
    {"payment", "2001"},       {"paymentRefund", "2001"}, {"cashIn", "2001"},    {"cashOut", "2001"},
    {"reportX", "2001"},       {"reportZ", "2001"},      {"reportI", "2001"},   {"displayText", "2001"},
    {"openDrawer", "2001"},    {"lastBillCopy", "2001"}, {"billCopy", "-1012"}, {"reportZCopy", "-1012"},
};

class Program : public testing::Test {
protected:
    Program()
    {
        RegisterEFoxFamily();
        base = programtest::MakeProgramFolders(dir.path().toStdString(), {"verifi"});
    }

    TLumoEFoxHwInstance& Configure(TLumoCfg& cfg, TEFoxCommMode mode)
    {
        programtest::AddCaller(cfg, "LEDRA01", "PRN");
        auto* instance = &programtest::AddInstance<TLumoEFoxHwInstance>(cfg, "PRN");
        instance->commMode = mode;
        instance->comPort = Port;
        instance->comPortRsWait = instancetest::UnhurriedAnswerWaitMs;
        instance->verifiFileName = FAKE_VERIFI;
        instance->vatSetup.Level(3)->rate = Currency::fromInt(5);
        return *instance;
    }
    void Save(TLumoCfg& cfg) { programtest::SaveProgramCfg(cfg, base); }
    std::unique_ptr<TLumoCfg> NewCfg() { return programtest::NewProgramCfg(base); }
    // A copy of the fake VeriFi of its own, in a folder with letters, that a test may take away.
    std::string CopyOfVeriFi()
    {
        const std::string folder = base + "tlačiareň č. 1/";
        fs::create_directories(folder);
        fs::copy_file(FAKE_VERIFI, folder + "VeriFi");
        return folder + "VeriFi";
    }

    // Runs `lumo <request file>` for the example request of the kind and returns its answer;
    // `texts` replace parts of the request (UTF-8; the request stays windows-1250). Each run is a
    // request of its own unless `id` names the request it sends again; `errorOutput` gets what
    // the program wrote there.
    std::string Run(const std::string& kind, const std::vector<std::pair<std::string, std::string>>& texts = {},
                    const std::string& id = {}, std::string* errorOutput = nullptr)
    {
        // Sales of our own (the examples carry eKasa data this printer refuses), the others from the examples.
        const std::string own = std::string(LUMO_TEST_DATA_DIR) + "/" + kind + "-2.1.xml";
        std::string text = ReadFile(fs::exists(own) ? own : std::string(POSA_DATA_DIR) + "/" + kind + "-2.1.xml");
        if (!texts.empty()) {
            text = platform::Cp1250ToUtf8(text);
            for (const auto& [from, to] : texts)
                text.replace(text.find(from), from.size(), to);
            text = platform::Utf8ToCp1250(text);
        }
        text = std::regex_replace(text, std::regex("<responseFileName>[^<]*</responseFileName>"),
                                  "<responseFileName>" + kind + ".ars</responseFileName>");
        // Each run is a request of its own, with an id of its own, as Ledra sends them.
        const std::string requestId =
            !id.empty() ? id : "{9E4B1C20-5A6D-4F70-8B91-" + std::to_string(100000000000 + ++runs_) + "}";
        text = std::regex_replace(text, std::regex("<request id=\"[^\"]*\""), "<request id=\"" + requestId + "\"");
        const std::string request = dir.path().toStdString() + "/" + kind + ".arq";
        std::ofstream(request, std::ios::binary) << text;
        programtest::TRunOptions options;
        options.waitMs = 120000;
        options.environment = {{"FAKE_VERIFI_DIR", QString::fromStdString(base + "verifi")}};
        options.errorOutput = errorOutput;
        return programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), request,
                                             base + "Data/Out/" + kind + ".ars", options);
    }

    QTemporaryDir dir;
    std::string base;
    int runs_ = 0;
};

TEST_F(Program, EveryKindReachesTheProFisPrinter)
{
    sim::TEFoxProFisSim printer;
    printer.LinkAsPort(base + "ports", Port);
    printer.SetCounters(119, 41);
    auto cfg = NewCfg();
    Configure(*cfg, EFoxCommMode::ProFis);
    Save(*cfg);
    for (const auto& kind : Kinds) {
        const std::string answer = Run(kind.request);
        EXPECT_NE(answer.find(std::string("code=\"") + kind.code + "\""), std::string::npos)
            << kind.request << ": " << answer;
    }
    const std::string sale = Run("sale");
    EXPECT_NE(sale.find("<billId>"), std::string::npos) << sale;
    const auto mnemonics = printer.Mnemonics();
    for (const char* expected : {"pRI", "pRIR", "pRT", "pRC", "pXR", "pZR", "pR", "dTA", "oD", "pDR", "eJ", "cJ"})
        EXPECT_NE(std::find(mnemonics.begin(), mnemonics.end(), expected), mnemonics.end()) << expected;
}

TEST_F(Program, SaleAnswersTheBillAndZReportNumbers)
{
    sim::TEFoxProFisSim printer;
    printer.LinkAsPort(base + "ports", Port);
    printer.SetCounters(119, 41);
    auto cfg = NewCfg();
    Configure(*cfg, EFoxCommMode::ProFis);
    Save(*cfg);
    const std::string answer = Run("sale");
    // The receipt is number 120 of the day after Z report 41.
    EXPECT_NE(answer.find("<billId>120</billId><reportZId>42</reportZId>"), std::string::npos) << answer;
}

// A caller as it starts in the caller dialog, with the scripts of its EFox
// device ("Autokonfiguruj" gives the same): the receipt carries the item
// names, letters and all.
TEST_F(Program, ANewCallersSalePrintsTheItemNames)
{
    sim::TEFoxProFisSim printer;
    printer.LinkAsPort(base + "ports", Port);
    auto cfg = NewCfg();
    const auto& instance = Configure(*cfg, EFoxCommMode::ProFis);
    TLumoDefaultTemplates scripts;
    DefaultTransformation(instance, scripts);
    TLumoTransformation& own = cfg->callers().Items(0)->transformation();
    own.SetHeader(scripts.header);
    own.item.SetPreLines(scripts.preLines);
    own.item.SetMainLine(scripts.mainLine);
    own.item.SetPostLines(scripts.postLines);
    own.SetFooter(scripts.footer);
    Save(*cfg);

    const std::string answer = Run("sale");
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer;
    std::string printed;
    for (const auto& line : printer.Lines())
        if (line.rfind("pRI\t", 0) == 0)
            printed += line + "\n";
    for (const char* name : {"\xC4\x8Cokol\xC3\xA1" "da ho\xC5\x99k\xC3\xA1", "\xC5\xA0unka \xC3\xBA" "den\xC3\xA1"})
        EXPECT_NE(printed.find(devcommon::ToDeviceCodePage(name, instance.codePage())), std::string::npos)
            << name << " in " << printed;
}

TEST_F(Program, EveryKindReachesVeriFi)
{
    auto cfg = NewCfg();
    Configure(*cfg, EFoxCommMode::VeriFi);
    Save(*cfg);
    for (const auto& kind : Kinds) {
        const std::string answer = Run(kind.request);
        EXPECT_NE(answer.find(std::string("code=\"") + kind.code + "\""), std::string::npos)
            << kind.request << ": " << answer;
    }
}

TEST_F(Program, VeriFiFailuresAreAnsweredAsDeviceErrors)
{
    auto cfg = NewCfg();
    Configure(*cfg, EFoxCommMode::VeriFi);
    Save(*cfg);
    std::ofstream(base + "verifi/fail_FS_CMND_PRINT_XREPORT") << "224 Treba dennu uzavierku";
    std::string answer = Run("reportX");
    EXPECT_NE(answer.find("code=\"-1009\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("Treba dennu uzavierku"), std::string::npos) << answer;
    std::ofstream(base + "verifi/noresponse_FS_CMND_PRINT_ZREPORT");
    answer = Run("reportZ");
    EXPECT_NE(answer.find("code=\"-1009\""), std::string::npos) << answer;
    EXPECT_EQ(answer.find("code=\"2001\""), std::string::npos) << answer;
}

// The first run's error output: one line naming the request and what failed
// beside its answer where there is a notice, else none.
void ExpectNoticeSaid(const std::string& errorOutput, const std::string& id, const std::string& code,
                      const std::string& notice, bool noticed)
{
    const std::string line = programtest::LineWith(errorOutput, "zařízení k tomu hlásí");
    if (!noticed) {
        EXPECT_EQ(line, "") << errorOutput;
        return;
    }
    EXPECT_EQ(line.rfind("lumo: ", 0), 0u) << errorOutput;
    EXPECT_NE(line.find("požadavek " + id + " dostane odpověď " + code + "; zařízení k tomu hlásí: " + notice),
              std::string::npos)
        << errorOutput;
    EXPECT_EQ(errorOutput.find(notice), errorOutput.rfind(notice)) << "said once: " << errorOutput;
}

// A resend's answer: the kept one, its notice with it, said as a resend and not noticed again.
void ExpectKeptResend(const std::string& again, const std::string& errorOutput, const std::string& code,
                      const std::string& notice, bool noticed)
{
    EXPECT_NE(again.find("code=\"" + code + "\""), std::string::npos) << again;
    EXPECT_EQ(again.find(platform::Utf8ToCp1250(notice)) != std::string::npos, noticed) << again;
    EXPECT_NE(programtest::LineWith(errorOutput, "poslán znovu"), "") << errorOutput;
    EXPECT_EQ(programtest::LineWith(errorOutput, "zařízení k tomu hlásí"), "") << errorOutput;
}

// A sale whose drawer VeriFi opens after the receipt, with a VeriFi that is
// gone once the receipt printed: the drawer's document cannot start. The
// receipt printed, so the sale is answered 2001, the drawer named in the
// detail and in one line on the error output; the same request sent again
// gets that answer and prints nothing. Where the receipt itself could not
// start, the sale stays a failure, as ever.
struct TDrawerAfterCase {
    const char* name;
    const char* vanishAfter;              // the command after which VeriFi is gone
    const char* code;                     // the answer's message code, first and again
    std::vector<std::string> commands;    // the documents VeriFi was given
    bool noticed;                         // the drawer is named in the answer and on the error output
};

void PrintTo(const TDrawerAfterCase& c, std::ostream* os)
{
    *os << c.name;
}

class VeriFiDrawerAfter : public Program, public testing::WithParamInterface<TDrawerAfterCase> {};

TEST_P(VeriFiDrawerAfter, TheReceiptsOwnAnswerDecidesAndIsKept)
{
    const TDrawerAfterCase& c = GetParam();
    const std::string copy = CopyOfVeriFi();  // it goes away
    auto cfg = NewCfg();
    auto& instance = Configure(*cfg, EFoxCommMode::VeriFi);
    instance.verifiFileName = copy;
    instance.autoDrawerOpening = true;
    Save(*cfg);
    std::ofstream(base + "verifi/vanish_after_" + c.vanishAfter, std::ios::binary) << copy;

    const std::string id = "{9E4B1C20-5A6D-4F70-8B91-0000000D0A1E}";
    std::string errorOutput;
    const std::string answer = Run("sale", {}, id, &errorOutput);
    ASSERT_FALSE(fs::exists(copy));
    EXPECT_NE(answer.find(std::string("code=\"") + c.code + "\""), std::string::npos) << answer;
    const std::vector<std::string> given = efoxtest::VeriFiCommands(base + "verifi");
    EXPECT_EQ(given, c.commands);
    // The detail in windows-1250, the program's path with its letters.
    const std::string notice = "Dokument FS_CMND_OPEN_DRAWER po doklade nedobehol: VeriFi " + copy +
                               " sa nepodarilo spustiť.";
    EXPECT_EQ(answer.find(platform::Utf8ToCp1250(notice)) != std::string::npos, c.noticed) << answer;
    ExpectNoticeSaid(errorOutput, id, c.code, notice, c.noticed);

    // Sent again: the kept answer, and VeriFi is given nothing.
    errorOutput.clear();
    const std::string again = Run("sale", {}, id, &errorOutput);
    ExpectKeptResend(again, errorOutput, c.code, notice, c.noticed);
    EXPECT_EQ(efoxtest::VeriFiCommands(base + "verifi"), given);
}

INSTANTIATE_TEST_SUITE_P(
    Program, VeriFiDrawerAfter,
    testing::Values(TDrawerAfterCase{"ReceiptPrintedDrawerCannotStart", "FS_CMND_PRINT_FISCAL_RECEIPT", "2001",
                                     {"FS_CMND_GET_PROPERTY", "FS_CMND_SET_PROPERTY", "FS_CMND_PRINT_FISCAL_RECEIPT"},
                                     true},
                    TDrawerAfterCase{"ReceiptCannotStart", "FS_CMND_SET_PROPERTY", "-1009",
                                     {"FS_CMND_GET_PROPERTY", "FS_CMND_SET_PROPERTY"}, false}),
    [](const testing::TestParamInfo<TDrawerAfterCase>& info) { return std::string(info.param.name); });

// Every VeriFi document of a sale is judged by its own run. The drawer
// setting before the receipt that VeriFi runs to its end leads on to the
// receipt whatever it answers: printed once, 2001, a refusal or a missing
// answer said beside it, in the detail and in one line on the error output,
// and a resend gets that answer and reaches nothing. One that cannot even
// be started stops the sale before anything went out: -1008, nothing kept,
// and sent again once VeriFi is back, the sale prints once (one stopped
// after its wait stops it too, kept: that takes the program's two minutes
// and is tried on the instance). A drawer opening after the printed
// receipt that VeriFi refuses or leaves unanswered is said beside the 2001
// the same way. The receipt's own answer decides: a receipt VeriFi could
// not be started for once the drawer setting ran is -1009 with the cause in
// the detail and on the error output. A receipt or Z report that VeriFi took
// and left without an answer is -1008, as it always was, kept, and told in
// the detail and in one line naming the request: VeriFi had it, the printer
// may have printed it, and what failed beside it.
struct TDocumentRunCase {
    const char* name;
    const char* kind;  // the request: "sale", or "reportZ" (the journals exported after it)
    bool quick;        // no readiness test first: VeriFi is given the request's own documents alone
    std::vector<std::pair<std::string, std::string>> steer;  // steering file, content ("{copy}": the program)
    const char* code;                   // the first answer's message code
    std::vector<std::string> commands;  // the documents VeriFi was given
    std::string said;                   // in the answer's detail ("{copy}": the program)
    bool noticed;                       // said beside a success, also on the error output
    std::string ownLine;                // the start of the instance's own line on the error output ("{copy}")
    bool kept;                          // a resend gets the answer and reaches nothing
};

void PrintTo(const TDocumentRunCase& c, std::ostream* os)
{
    *os << c.name;
}

class VeriFiDocumentRuns : public Program, public testing::WithParamInterface<TDocumentRunCase> {};

TEST_P(VeriFiDocumentRuns, EachDocumentIsJudgedByItsOwnRun)
{
    const TDocumentRunCase& c = GetParam();
    const std::string copy = CopyOfVeriFi();
    const auto withCopy = [&](std::string text) {
        const auto at = text.find("{copy}");
        return at == std::string::npos ? text : text.replace(at, 6, copy);
    };
    auto cfg = NewCfg();
    auto& instance = Configure(*cfg, EFoxCommMode::VeriFi);
    instance.verifiFileName = copy;
    instance.autoDrawerOpening = true;
    instance.ExportClearEJAfterZReport = true;
    cfg->machine().SetQuickNonDisplayAction(c.quick);
    Save(*cfg);
    for (const auto& [name, content] : c.steer)
        std::ofstream(base + "verifi/" + name, std::ios::binary) << withCopy(content);

    const std::string id = "{9E4B1C20-5A6D-4F70-8B91-0000000D0C3A}";
    std::string errorOutput;
    const std::string answer = Run(c.kind, {}, id, &errorOutput);
    EXPECT_NE(answer.find(std::string("code=\"") + c.code + "\""), std::string::npos) << answer;
    const std::vector<std::string> given = efoxtest::VeriFiCommands(base + "verifi");
    EXPECT_EQ(given, c.commands);
    const std::string said = withCopy(c.said);
    EXPECT_NE(answer.find(platform::Utf8ToCp1250(said)), std::string::npos) << answer;
    ExpectNoticeSaid(errorOutput, id, c.code, said, c.noticed);
    // The instance's own line, once; none where it has nothing of its own to say.
    const std::string ownLine = withCopy(c.ownLine);
    if (ownLine.empty()) {
        EXPECT_EQ(programtest::LineWith(errorOutput, "lumo: Dokument"), "") << errorOutput;
        EXPECT_EQ(programtest::LineWith(errorOutput, "lumo: VeriFi"), "") << errorOutput;
    } else {
        EXPECT_EQ(programtest::LineWith(errorOutput, ownLine).rfind("lumo: " + ownLine, 0), 0u) << errorOutput;
        EXPECT_EQ(errorOutput.find(ownLine), errorOutput.rfind(ownLine)) << "said once: " << errorOutput;
    }

    errorOutput.clear();
    if (c.kept) {
        // Sent again: the kept answer, and VeriFi is given nothing.
        const std::string again = Run(c.kind, {}, id, &errorOutput);
        ExpectKeptResend(again, errorOutput, c.code, said, true);
        if (!ownLine.empty()) {
            EXPECT_EQ(programtest::LineWith(errorOutput, ownLine), "") << errorOutput;
        }
        EXPECT_EQ(efoxtest::VeriFiCommands(base + "verifi"), given);
        return;
    }
    // Nothing went out: once VeriFi is back, the same request prints once.
    for (const auto& [name, content] : c.steer)
        fs::remove(base + "verifi/" + name);
    fs::permissions(copy, fs::perms::owner_exec, fs::perm_options::add);
    const std::string again = Run(c.kind, {}, id, &errorOutput);
    EXPECT_NE(again.find("code=\"2001\""), std::string::npos) << again;
    EXPECT_EQ(programtest::LineWith(errorOutput, "poslán znovu"), "") << errorOutput;
    const auto all = efoxtest::VeriFiCommands(base + "verifi");
    EXPECT_EQ(std::count(all.begin(), all.end(), std::string("FS_CMND_PRINT_FISCAL_RECEIPT")), 1);
}

const std::string GetProperty = "FS_CMND_GET_PROPERTY";
const std::string DrawerOff = "FS_CMND_SET_PROPERTY";
const std::string Receipt = "FS_CMND_PRINT_FISCAL_RECEIPT";
const std::string Drawer = "FS_CMND_OPEN_DRAWER";
const std::string ReportZ = "FS_CMND_PRINT_ZREPORT";
const std::string Export = "FS_CMND_EXPORT_JOURNAL";
const std::string Clear = "FS_CMND_CLEAR_JOURNAL";
const std::string NoAnswerFile = "VeriFi nezapísal odpoveď.";
using efoxtest::VeriFiUnanswered;

INSTANTIATE_TEST_SUITE_P(
    Program, VeriFiDocumentRuns,
    testing::Values(
        TDocumentRunCase{"DrawerSettingRefused",
                         "sale",
                         false,
                         {{"fail_" + DrawerOff, "77 Nastavenie sa nepodarilo"}},
                         "2001",
                         {GetProperty, DrawerOff, Receipt, Drawer},
                         "Dokument FS_CMND_SET_PROPERTY pred dokladom zlyhal: Nastavenie sa nepodarilo (kód 77)",
                         true,
                         "",
                         true},
        TDocumentRunCase{"DrawerSettingUnanswered",
                         "sale",
                         false,
                         {{"noanswer_" + DrawerOff, ""}},
                         "2001",
                         {GetProperty, DrawerOff, Receipt, Drawer},
                         "Dokument FS_CMND_SET_PROPERTY pred dokladom zlyhal: " + NoAnswerFile,
                         true,
                         "",
                         true},
        TDocumentRunCase{"DrawerSettingCannotStart",
                         "sale",
                         false,
                         {{"norun_after_" + GetProperty, "{copy}"}},
                         "-1008",
                         {GetProperty},
                         "VeriFi {copy} sa nepodarilo spustiť.",
                         false,
                         "",
                         false},
        TDocumentRunCase{"DrawerRefusedAfterThePrintedReceipt",
                         "sale",
                         false,
                         {{"fail_" + Drawer, "150 Zásuvku sa nepodarilo otvoriť"}},
                         "2001",
                         {GetProperty, DrawerOff, Receipt, Drawer},
                         "Dokument FS_CMND_OPEN_DRAWER po doklade zlyhal: Zásuvku sa nepodarilo otvoriť (kód 150)",
                         true,
                         "",
                         true},
        TDocumentRunCase{"DrawerUnansweredAfterThePrintedReceipt",
                         "sale",
                         false,
                         {{"noanswer_" + Drawer, ""}},
                         "2001",
                         {GetProperty, DrawerOff, Receipt, Drawer},
                         "Dokument FS_CMND_OPEN_DRAWER po doklade zlyhal: " + NoAnswerFile,
                         true,
                         "",
                         true},
        // The copy of VeriFi is gone once the drawer setting ran.
        TDocumentRunCase{"ReceiptCannotStart",
                         "sale",
                         false,
                         {{"vanish_after_" + DrawerOff, "{copy}"}},
                         "-1009",
                         {GetProperty, DrawerOff},
                         "VeriFi FS_CMND_PRINT_FISCAL_RECEIPT: nespustil sa (execvp: ",
                         false,
                         "VeriFi {copy} sa nepodarilo spustiť. (VeriFi FS_CMND_PRINT_FISCAL_RECEIPT: nespustil sa (",
                         true},
        TDocumentRunCase{"ReceiptUnanswered",
                         "sale",
                         false,
                         {{"noanswer_" + Receipt, ""}},
                         "-1008",
                         {GetProperty, DrawerOff, Receipt, Drawer},
                         VeriFiUnanswered(Receipt),
                         true,
                         "",
                         true},
        TDocumentRunCase{"NoDocumentAnswered",
                         "sale",
                         true,
                         {{"noanswer_" + DrawerOff, ""}, {"noanswer_" + Receipt, ""}, {"noanswer_" + Drawer, ""}},
                         "-1008",
                         {DrawerOff, Receipt, Drawer},
                         VeriFiUnanswered(Receipt) + "; Dokument FS_CMND_SET_PROPERTY pred dokladom zlyhal: " +
                             NoAnswerFile + "; Dokument FS_CMND_OPEN_DRAWER po doklade zlyhal: " + NoAnswerFile,
                         true,
                         "",
                         true},
        TDocumentRunCase{"ZReportUnanswered",
                         "reportZ",
                         true,
                         {{"noanswer_" + ReportZ, ""}},
                         "-1008",
                         {ReportZ, Export, Export, Clear, Clear},
                         VeriFiUnanswered(ReportZ),
                         true,
                         "",
                         true},
        TDocumentRunCase{"ZReportNoDocumentAnswered",
                         "reportZ",
                         true,
                         {{"noanswer_" + ReportZ, ""}, {"noanswer_" + Export, ""}, {"noanswer_" + Clear, ""}},
                         "-1008",
                         {ReportZ, Export, Export},
                         VeriFiUnanswered(ReportZ) + "; Dokument FS_CMND_EXPORT_JOURNAL EJ_TP_TEXT po doklade zlyhal: " +
                             NoAnswerFile + "; Dokument FS_CMND_EXPORT_JOURNAL EJ_TP_BINARY po doklade zlyhal: " +
                             NoAnswerFile,
                         true,
                         "",
                         true}),
    [](const testing::TestParamInfo<TDocumentRunCase>& info) { return std::string(info.param.name); });

// A ProFis sale whose drawer "oD" opens after the receipt. When the printer
// refuses "oD" after the receipt was closed, the sale is answered 2001, the
// drawer named in the detail and in one line on the error output; the same
// request sent again gets that answer without reaching the printer, so the
// receipt is printed once. A refused closing of the receipt stays -1009.
struct TProFisDrawerAfterCase {
    const char* name;
    const char* refused;  // the command the printer refuses
    const char* code;     // the answer's message code, first and again
    bool noticed;         // the drawer is named in the answer and on the error output
};

void PrintTo(const TProFisDrawerAfterCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProFisDrawerAfter : public Program, public testing::WithParamInterface<TProFisDrawerAfterCase> {};

TEST_P(ProFisDrawerAfter, TheReceiptDecidesAndIsKept)
{
    const TProFisDrawerAfterCase& c = GetParam();
    sim::TEFoxProFisSim printer;
    printer.LinkAsPort(base + "ports", Port);
    printer.SetCounters(119, 41);
    printer.QueueReply(c.refused, sim::TProFisReply::Code(207));
    auto cfg = NewCfg();
    auto& instance = Configure(*cfg, EFoxCommMode::ProFis);
    instance.autoDrawerOpening = true;
    Save(*cfg);

    const std::string id = "{9E4B1C20-5A6D-4F70-8B91-0000000D0A2F}";
    std::string errorOutput;
    const std::string answer = Run("sale", {}, id, &errorOutput);
    EXPECT_NE(answer.find(std::string("code=\"") + c.code + "\""), std::string::npos) << answer;
    const auto mnemonics = printer.Mnemonics();
    EXPECT_EQ(std::count(mnemonics.begin(), mnemonics.end(), std::string("eFR")), 1);
    EXPECT_EQ(std::count(mnemonics.begin(), mnemonics.end(), std::string("oD")), c.noticed ? 1 : 0);
    // The detail in windows-1250, letters and all.
    const std::string notice = "Príkaz oD po doklade zlyhal: Aktuálny stav FP nedovoluje vykonanie tohto príkazu (kód 207)";
    EXPECT_EQ(answer.find(platform::Utf8ToCp1250(notice)) != std::string::npos, c.noticed) << answer;
    // The receipt printed: its number comes back with it.
    EXPECT_EQ(answer.find("<billId>120</billId>") != std::string::npos, c.noticed) << answer;
    ExpectNoticeSaid(errorOutput, id, "2001", notice, c.noticed);

    // Sent again: the kept answer, and the printer gets nothing.
    const std::size_t heard = printer.Lines().size();
    errorOutput.clear();
    const std::string again = Run("sale", {}, id, &errorOutput);
    ExpectKeptResend(again, errorOutput, c.code, notice, c.noticed);
    EXPECT_EQ(printer.Lines().size(), heard);
}

INSTANTIATE_TEST_SUITE_P(Program, ProFisDrawerAfter,
                         testing::Values(TProFisDrawerAfterCase{"DrawerRefusedAfterThePrintedReceipt", "oD", "2001", true},
                                         TProFisDrawerAfterCase{"ClosingRefused", "eFR", "-1009", false}),
                         [](const testing::TestParamInfo<TProFisDrawerAfterCase>& info) {
                             return std::string(info.param.name);
                         });

// A cash payment that no configured tender takes is refused, not printed without it.
TEST_F(Program, CashInWithoutItsTenderIsRefused)
{
    auto cfg = NewCfg();
    auto& instance = Configure(*cfg, EFoxCommMode::VeriFi);
    instance.paymentsRegMode = EFoxPaymentsRegMode::Reg;
    instance.SetRegPaymentsMaxCount(2);
    Save(*cfg);
    const std::string answer = Run("cashIn");
    EXPECT_NE(answer.find("code=\"-1012\""), std::string::npos) << answer;
    EXPECT_FALSE(fs::exists(base + "verifi/requests/0002.xml"));
}

// --- letters on the line and in the answer ---

const std::string L = letters::Utf8;

std::string LetterRequest(const std::string& type, const std::string& data)
{
    std::string text = programtest::RequestText(type, data, "letters.ars", "\n");
    text = std::regex_replace(text, std::regex("<authorId>[^<]*</authorId>"), "<authorId>LEDRA01</authorId>");
    return letters::RequestBytes(text);
}

std::string LetterSale(const std::string& description)
{
    return "<data documentId=\"{A1B2C3D4-0000-1111-2222-3333444455C1}\"><title>Nákup – ďakujeme</title><vat>"
           "<level id=\"0\">20</level><level id=\"1\">10</level><level id=\"2\">0</level><level id=\"3\">5</level>"
           "<level id=\"4\">0</level></vat><currencySymbol>EUR</currencySymbol><items><item type=\"positive\"><id>1"
           "</id><price vatRate=\"5\" nullVatRateReason=\"\">1.2</price><unitPrice>1.2</unitPrice><unitName>" + L +
           "</unitName><quantity>1</quantity><description>" + description + "</description><notes><note>" + L +
           "</note></notes></item></items><prices><price vatLevel=\"0\">0</price><price vatLevel=\"1\">0</price>"
           "<price vatLevel=\"2\">0</price><price vatLevel=\"3\">1.2</price><price vatLevel=\"4\">0</price></prices>"
           "<payments><unit name=\"EUR\">1.2</unit></payments><notes><note>" + L + "</note></notes></data>";
}

struct LetterCase {
    const char* name;
    std::string type;
    std::string data;
    TLumoCodePage codePage;
    TLumoCodePage dspCodePage;
    std::function<void(sim::TEFoxProFisSim&)> setUp;
    std::vector<std::string> onTheLine;  // byte strings in the request lines the printer took
    std::vector<std::string> inAnswer;   // UTF-8 texts the windows-1250 answer must carry
};

class ProFisLetters : public Program, public testing::WithParamInterface<LetterCase> {};

TEST_P(ProFisLetters, ReachThePrinterInItsCodePageAndComeBack)
{
    const auto& c = GetParam();
    sim::TEFoxProFisSim printer;
    printer.LinkAsPort(base + "ports", Port);
    if (c.setUp)
        c.setUp(printer);
    auto cfg = NewCfg();
    auto& instance = Configure(*cfg, EFoxCommMode::ProFis);
    cfg->callers().Items(0)->transformation().item.SetMainLine("#itDesc:MAX100@L#");
    instance.SetCodePage(c.codePage);
    instance.SetDspCodePage(c.dspCodePage);
    instance.notePrintMode = 1;
    instance.itemNotePrintMode = 1;
    Save(*cfg);
    const std::string request = dir.path().toStdString() + "/letters.arq";
    std::ofstream(request, std::ios::binary) << LetterRequest(c.type, c.data);
    programtest::TRunOptions options;
    options.waitMs = 120000;
    const std::string answer = programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), request,
                                                             base + "Data/Out/letters.ars", options);
    EXPECT_TRUE(letters::IsCp1250AnswerWith(answer, c.inAnswer));
    std::string wire;
    for (const auto& line : printer.Lines())
        wire += line + "\n";
    for (const auto& bytes : c.onTheLine)
        EXPECT_NE(wire.find(bytes), std::string::npos) << testing::PrintToString(bytes) << "\n"
                                                        << testing::PrintToString(wire);
}

// The texts of a sale on the line in one code page: item text, its unit (3
// letters), the title wrapped to the 37 letters of a line, the tender name,
// and the notes, which go in windows-1250 whatever the page, cut to 37 letters.
std::vector<std::string> SaleOnTheLine(const std::string& letters, const std::string& title,
                                       const std::string& tender)
{
    return {"pRI\tREQ\t" + letters + "\t", "\t" + letters.substr(0, 3) + "\t", "\t" + title + "\n",
            "\t" + tender + "\t", "\t" + letters::Cp1250.substr(0, 37) + "\n"};
}

std::string Repeat(const std::string& letter, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += letter;
    return out;
}

const std::string DisplayShort = "<data><lines><line id=\"1\">Ďakujeme</line><line id=\"2\">" + L +
                                 "</line></lines></data>";

INSTANTIATE_TEST_SUITE_P(
    Program, ProFisLetters,
    testing::Values(
        LetterCase{"SaleIn1250", "sale", LetterSale(L), LumoCodePage::CP1250, LumoCodePage::CP1250, {},
                   SaleOnTheLine(letters::Cp1250, "N\xE1kup \x96 \xEF" "akujeme", "Hotovos\x9D"),
                   {"code=\"2001\""}},
        LetterCase{"SaleIn852", "sale", LetterSale(L), LumoCodePage::CP852, LumoCodePage::CP852, {},
                   SaleOnTheLine(letters::Cp852, "N\xA0kup - \xD4" "akujeme", "Hotovos\x9C"),
                   {"code=\"2001\""}},
        // A printer on the UTF-8 page gets UTF-8, its notes too; limits and cuts count letters.
        LetterCase{"SaleOnTheUtf8Page", "sale", LetterSale(L), LumoCodePage::UTF8, LumoCodePage::UTF8, {},
                   {"pRI\tREQ\t" + L + "\t", "\táčď\t", "\tNákup – ďakujeme\n", "\tHotovosť\t",
                    "\táčďéěíľňóôřšťúůýž ÁČĎÉĚÍĽŇÓÔŘŠŤÚŮÝŽ €\n"},
                   {"code=\"2001\""}},
        LetterCase{"LongItemTextCutTo80LettersOnTheUtf8Page", "sale", LetterSale(std::string(50, 'x') + Repeat("ž", 50)),
                   LumoCodePage::UTF8, LumoCodePage::UTF8, {},
                   {"pRI\tREQ\t" + std::string(50, 'x') + Repeat("ž", 30) + "\t"}, {"code=\"2001\""}},
        LetterCase{"DisplayIn1250PaddedByLetters", "displayText", DisplayShort, LumoCodePage::CP1250,
                   LumoCodePage::CP1250, {},
                   {"dTA\tREQ\t1\t1\t\xCF" "akujeme" + std::string(21, ' ') + ".\n",
                    "dTA\tREQ\t2\t1\t" + letters::Cp1250 + "\n"},
                   {"code=\"2001\""}},
        LetterCase{"DisplayIn852", "displayText", DisplayShort, LumoCodePage::CP1250, LumoCodePage::CP852, {},
                   {"dTA\tREQ\t1\t1\t\xD2" "akujeme" + std::string(21, ' ') + ".\n",
                    "dTA\tREQ\t2\t1\t" + letters::Cp852 + "\n"},
                   {"code=\"2001\""}},
        LetterCase{"DisplayInUtf8PaddedByLetters", "displayText", DisplayShort, LumoCodePage::CP1250,
                   LumoCodePage::UTF8, {}, {"dTA\tREQ\t1\t1\tĎakujeme" + std::string(21, ' ') + ".\n"},
                   {"code=\"2001\""}},
        LetterCase{"SerialNumberIn1250", "getInfo", "<data/>", LumoCodePage::CP1250, LumoCodePage::CP1250,
                   [](sim::TEFoxProFisSim& p) { p.SetProperty(11, "EFX-" + letters::Cp1250); }, {},
                   {"EFX-" + L, "code=\"2001\""}},
        LetterCase{"SerialNumberIn852", "getInfo", "<data/>", LumoCodePage::CP852, LumoCodePage::CP852,
                   [](sim::TEFoxProFisSim& p) { p.SetProperty(11, "EFX-\xA6\x95"); }, {}, {"EFX-ŽĽ", "code=\"2001\""}},
        LetterCase{"BillIdFromTheData", "sale", LetterSale("Chlieb"), LumoCodePage::CP1250, LumoCodePage::CP1250,
                   [](sim::TEFoxProFisSim& p) { p.SetReceiptNumberText("\x8E\xBC-120"); }, {},
                   {"<billId>ŽĽ-120</billId>", "code=\"2001\""}},
        LetterCase{"LettersNoCodePageHolds", "sale", LetterSale("Čaj " + letters::ForeignRefs), LumoCodePage::CP1250,
                   LumoCodePage::CP1250, {}, {"pRI\tREQ\t\xC8" "aj " + letters::ForeignOnDevice + "\t"},
                   {"code=\"2001\""}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The archived exchange reads the printer's bytes in its code page: a serial
// number the printer sent in 852 shows its letters in the log.
TEST_F(Program, ArchivedProFisLogShowsThePrintersLetters)
{
    sim::TEFoxProFisSim printer;
    printer.LinkAsPort(base + "ports", Port);
    printer.SetProperty(11, "EFX-\xA6\x95");  // "EFX-ŽĽ" in 852
    auto cfg = NewCfg();
    cfg->machine().SetArchive(true);
    auto& instance = Configure(*cfg, EFoxCommMode::ProFis);
    instance.SetCodePage(LumoCodePage::CP852);
    Save(*cfg);
    const std::string answer = Run("getInfo");
    EXPECT_TRUE(letters::IsCp1250AnswerWith(answer, {"EFX-ŽĽ"}));
    std::vector<std::string> logs;
    for (const auto& entry : fs::recursive_directory_iterator(base + "Data/Archive"))
        if (entry.path().extension() == ".srq")
            logs.push_back(entry.path().string());
    ASSERT_EQ(1u, logs.size());
    const std::string log = ReadFile(logs[0]);
    EXPECT_TRUE(letters::IsCp1250AnswerWith(log, {"EFX-ŽĽ"}));
}

// Letters reach VeriFi's documents (UTF-8 by their format) as the request
// had them, through the printer's code page and back; VeriFi's own texts
// come back into the answer in windows-1250.
struct TVeriFiLetterCase {
    const char* name;
    const char* request;
    TLumoCodePage codePage;
    std::vector<std::pair<std::string, std::string>> texts;  // replaced in the request
    std::string sent;       // a part of the last document VeriFi was given (UTF-8)
    std::string failure;    // VeriFi refuses the X report with this code and text (UTF-8)
    std::string code;       // the answer's message code
    std::string inAnswer;   // bytes the answer holds
};

void PrintTo(const TVeriFiLetterCase& c, std::ostream* os)
{
    *os << c.name;
}

class VeriFiLetters : public Program, public testing::WithParamInterface<TVeriFiLetterCase> {};

TEST_P(VeriFiLetters, ReachVeriFiAndTheAnswer)
{
    const TVeriFiLetterCase& c = GetParam();
    auto cfg = NewCfg();
    auto& instance = Configure(*cfg, EFoxCommMode::VeriFi);
    cfg->callers().Items(0)->transformation().item.SetMainLine("#itDesc:MAX40@L#");
    instance.SetCodePage(c.codePage);
    instance.SetDspCodePage(c.codePage);
    Save(*cfg);
    if (!c.failure.empty())
        std::ofstream(base + "verifi/fail_FS_CMND_PRINT_XREPORT", std::ios::binary) << c.failure;
    const std::string answer = Run(c.request, c.texts);
    std::string error;
    EXPECT_TRUE(letters::IsWholeAnswer(answer, error)) << error << answer;
    EXPECT_NE(answer.find("code=\"" + c.code + "\""), std::string::npos) << answer;
    if (!c.inAnswer.empty()) {
        EXPECT_NE(answer.find(c.inAnswer), std::string::npos) << answer;
    }
    if (c.sent.empty())
        return;
    std::string last;
    for (const auto& entry : fs::directory_iterator(base + "verifi/requests"))
        if (entry.path().string() > last)
            last = entry.path().string();
    const std::string document = ReadFile(last);
    EXPECT_NE(document.find(c.sent), std::string::npos) << document;
}

// DOS Latin-2 has no euro sign and no en dash: the 852 cases keep to letters,
// but for the stand-ins.
const std::string Letters852Set = letters::Lower + " " + letters::Upper;
// 42 letters, 53 bytes of UTF-8: a line of 37 letters ends after "kôň".
const std::string LongTitle = "čučoriedky žltý čaj šťava ľadový kôň ďateľ";

INSTANTIATE_TEST_SUITE_P(
    Texts, VeriFiLetters,
    testing::Values(
        TVeriFiLetterCase{"ItemTextIn1250", "sale", LumoCodePage::CP1250, {{"Čokoláda hořká", letters::Utf8}},
                          letters::Utf8, "", "2001", ""},
        TVeriFiLetterCase{"ItemTextIn852", "sale", LumoCodePage::CP852, {{"Čokoláda hořká", Letters852Set}},
                          Letters852Set, "", "2001", ""},
        TVeriFiLetterCase{"TitleIn852", "sale", LumoCodePage::CP852, {{"Predaj tovaru", letters::Upper}},
                          "<Text>" + letters::Upper, "", "2001", ""},
        TVeriFiLetterCase{"TenderNameIn852", "sale", LumoCodePage::CP852, {}, "<Description>Hotovosť</Description>", "",
                          "2001", ""},
        TVeriFiLetterCase{"DisplayLineIn852", "displayText", LumoCodePage::CP852, {{"Ďakujeme", letters::Lower}},
                          letters::Lower, "", "2001", ""},
        TVeriFiLetterCase{"VeriFiErrorText", "reportX", LumoCodePage::CP852, {}, "",
                          "224 Treba dennú uzávierku – " + letters::Upper, "-1009",
                          "Treba denn\xFA uz\xE1vierku \x96 " + letters::Upper1250},
        TVeriFiLetterCase{"LettersNoCodePageHolds", "sale", LumoCodePage::CP1250,
                          {{"Čokoláda hořká", "Čaj " + letters::NoCodePage}}, "Čaj ??", "", "2001", ""},
        // The en dash and the euro sign have no place in 852: the printer gets
        // "-" and "EUR", never "ľ" and "Ç".
        TVeriFiLetterCase{"TitleStandInsIn852", "sale", LumoCodePage::CP852, {{"Predaj tovaru", "Nákup – 5 €"}},
                          "<Text>Nákup - 5 EUR</Text>", "", "2001", ""},
        // On the UTF-8 page the title wraps at 37 letters, never inside one.
        TVeriFiLetterCase{"TitleWrappedByLettersOnTheUtf8Page", "sale", LumoCodePage::UTF8,
                          {{"Predaj tovaru", LongTitle}}, "<Text>čučoriedky žltý čaj šťava ľadový kôň</Text>", "",
                          "2001", ""},
        TVeriFiLetterCase{"ItemTextOnTheUtf8Page", "sale", LumoCodePage::UTF8, {{"Čokoláda hořká", letters::Utf8}},
                          letters::Utf8, "", "2001", ""}),
    [](const testing::TestParamInfo<TVeriFiLetterCase>& info) { return std::string(info.param.name); });

}  // namespace
