// Every request kind from Ledra through the built program to a Euro
// register and back: the request file handed to `lumo` reaches the
// simulated EE or ET register on its serial line, and the answer carries
// the result code, the document numbers or the reason of a refusal.
#include "devices/euro/LumoEuroFamily.h"
#include "devices/euro/LumoEuroHwInstance.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCfg.h"
#include "framework/LumoFactories.h"
#include "platform/XmlDom.h"
#include "sim/EERegisterSim.h"
#include "sim/ETRegisterSim.h"
#include "common/ConfiguredWaits.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"
#include "common/ShopLetters.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The simulators link themselves under this number and the configuration names the same one; if
// the two differed, the program would not find the register.
constexpr int Port = 14;

using programtest::ReadFile;

// The amounts agree with each other: one item of 1.2 at 20 %, the same 1.2 under vatLevel 0 and
// the same 1.2 paid. The levels here count from 0, while Configure sets the matching rates on
// Level(1) and Level(2).
const std::string SaleData =
    "<data documentId=\"{A1B2C3D4-0000-1111-2222-333344445555}\"><title>Predaj</title><vat><level id=\"0\">20</level>"
    "<level id=\"1\">10</level><level id=\"2\">0</level><level id=\"3\">0</level><level id=\"4\">0</level></vat>"
    "<currencySymbol>EUR</currencySymbol><items><item type=\"positive\"><id>1</id>"
    "<price vatRate=\"20\" nullVatRateReason=\"\">1.2</price><unitPrice>1.2</unitPrice><unitName>ks</unitName>"
    "<quantity>1</quantity><description>Chlieb</description></item></items><prices><price vatLevel=\"0\">1.2</price>"
    "<price vatLevel=\"1\">0</price><price vatLevel=\"2\">0</price><price vatLevel=\"3\">0</price>"
    "<price vatLevel=\"4\">0</price></prices><payments><unit name=\"EUR\">1.2</unit></payments></data>";
const std::string PaymentData =
    "<data documentId=\"{A1B2C3D4-0000-1111-2222-333344445556}\"><number>FA1</number><description>FA 1</description>"
    "<currencySymbol>EUR</currencySymbol><price>10</price><payments><unit name=\"EUR\">10</unit></payments></data>";
const std::string CashData =
    "<data documentId=\"{A1B2C3D4-0000-1111-2222-333344445557}\"><currencySymbol>EUR</currencySymbol>"
    "<payments><unit name=\"EUR\">100</unit></payments></data>";
// The two reportI requests differ in report type and in filter, by date or by number; on the EE
// register both end in the same command, 42.
const std::string ReportIDateData =
    "<data><report type=\"summary\"/><filter type=\"date\"><from>05.03.2024</from><to>07.03.2024</to></filter></data>";
const std::string ReportINumberData =
    "<data><report type=\"detail\"/><filter type=\"number\"><from>3</from><to>5</to></filter></data>";
const std::string DisplayData = "<data><lines><line id=\"1\">Ahoj</line></lines></data>";
const std::string BillCopyData = "<data><reportZId>3</reportZId><billId>7</billId><billType>sale</billType></data>";
const std::string ReportZCopyData = "<data><reportZId>3</reportZId></data>";
const std::string LocationData = "<data><register type=\"static\">R1</register></data>";

// One row is one run of the program. The name becomes the test's suffix, the texts in inAnswer may
// stand anywhere in the answer, and etSetup is looked at only when ee is false.
struct KindCase {
    const char* name;
    const char* type;
    std::string data;
    bool ee;
    int code;
    std::vector<std::string> inAnswer;
    // EE: command numbers the register took; ET: the words of the request lines.
    // The readiness test runs before a request the driver could build.
    std::vector<std::string> onTheLine;
    // The simulated ET register's state before the request.
    std::function<void(sim::TETRegisterSim&)> etSetup = {};
};

class EuroProgram : public testing::TestWithParam<KindCase> {
protected:
    // The family is registered before a configuration with a Euro instance is built, and the
    // destructor takes the registration back, so one case leaves nothing behind for the next.
    EuroProgram()
    {
        RegisterEuroFamily();
        base = programtest::MakeProgramFolders(dir.path().toStdString());
    }
    ~EuroProgram() override { UnregisterHwFamily(LumoHw::Euro); }

    // Has to run before Run, because it saves the configuration the program works with. EE and ET
    // cases share all settings except the register type, so a difference in outcome comes from the
    // type and not from the setup.
    void Configure(bool ee)
    {
        auto owned = programtest::NewProgramCfg(base);
        TLumoCfg& cfg = *owned;
        programtest::AddCaller(cfg, "LEDRA", "REG");
        // The instance belongs to the configuration; this pointer is good only while cfg lives,
        // which lasts until the save at the end.
        auto* instance = &programtest::AddInstance<TLumoEuroHwInstance>(cfg, "REG");
        instance->SetIsEEType(ee);
        // Model 6 is one of those that fold discounts into the sale. The value is set for ET cases
        // as well, where the type flag above it decides which register is driven.
        instance->SetEEType(6);
        instance->SetComPort(Port);
        instance->SetRsWait(instancetest::UnhurriedAnswerWaitMs);
        instance->SetZobrazovanieCenyADaneDecimals(2);
        instance->SetZobrazovanieJednCenyDecimals(2);
        // The rates must match those in the request data: level id 0 at 20 % is Level(1) here, and
        // level id 1 at 10 % is Level(2).
        instance->vatSetup.Level(1)->SetRate(Currency::fromInt(20));
        instance->vatSetup.Level(2)->SetRate(Currency::fromInt(10));
        instance->vatSetup.Level(1)->SetEtType(1);
        instance->vatSetup.Level(2)->SetEtType(1);
        instance->writeSystemFlagsRecoveryInterval = 10;
        programtest::SaveProgramCfg(cfg, base);
    }

    // The answer's name is given twice, in the request text and in the path read back, and both
    // must stay rq.ars. The result is the raw content of the answer, not yet converted from
    // windows-1250.
    std::string Run(const KindCase& c)
    {
        const std::string request = dir.path().toStdString() + "/rq.arq";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the program is started on it. Binary mode keeps the line ends as
        // given.
        std::ofstream(request, std::ios::binary) << programtest::RequestText(c.type, c.data, "rq.ars", "\n");
        return programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), request,
                                             base + "Data/Out/rq.ars");
    }

    QTemporaryDir dir;
    std::string base;
};

// The order matters: the simulator is linked to its port and put into its state first, then the
// configuration is saved, then the program runs. The simulator stays alive to the end of its
// branch, since what it recorded is read only after the run.
TEST_P(EuroProgram, AnswersTheRequestKind)
{
    const auto& c = GetParam();
    std::vector<std::string> line;
    std::string answer;
    if (c.ee) {
        sim::TEERegisterSim reg;
        reg.LinkAsPort(base + "ports", Port);
        reg.SetIdentity('M', 1);
        Configure(true);
        answer = Run(c);
        for (const auto& command : reg.Commands()) {
            char hex[8];
            // Two upper-case digits with a leading zero, so that command 13 reads "0D" just as the
            // table writes it.
            std::snprintf(hex, sizeof hex, "%02X", command.number);
            line.push_back(hex);
        }
    } else {
        sim::TETRegisterSim reg;
        reg.LinkAsPort(base + "ports", Port);
        if (c.etSetup)
            c.etSetup(reg);
        Configure(false);
        answer = Run(c);
        line = reg.Words();
    }
    // The tables hold UTF-8 text, such as the refusal sentence, so the windows-1250 answer is
    // converted before anything is searched in it.
    const std::string utf8 = platform::Cp1250ToUtf8(answer);
    // The quotes are part of the search, so a code matches only as a whole: 2001 would not be
    // found inside 20011.
    EXPECT_NE(utf8.find("code=\"" + std::to_string(c.code) + "\""), std::string::npos) << utf8;
    for (const auto& text : c.inAnswer)
        EXPECT_NE(utf8.find(text), std::string::npos) << text << "\n" << utf8;
    // The whole sequence is compared, so a command that is extra, absent or out of order fails the
    // case. An empty list demands that nothing at all reached the register.
    EXPECT_EQ(line, c.onTheLine);
}

// What the readiness test alone puts on the line, for EE here and for ET below. An EE ping
// therefore shows FF twice: once for the test and once for the ping itself.
const std::vector<std::string> Identify = {"FF"};
const std::vector<std::string> ETIdentify = {"CONNECT", "GETDEVINFO", "DISCONNECT"};

// Takes the first list by value, so the shared prefix is extended in a copy: Then(Identify,
// {"43"}) yields FF, 43 and leaves Identify as it was.
std::vector<std::string> Then(std::vector<std::string> first, const std::vector<std::string>& rest)
{
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// Kinds a register type does not support expect -1012 and an empty line: they are turned down
// before even the readiness test goes out. The two types differ in what they support, for example
// cashIn works only on EE and lastBillCopy only on ET. In the refused copy the receipt counter is
// 0, so DUPLICATE fails with -1009, yet DISCONNECT still follows.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EuroProgram,
    testing::Values(
        KindCase{"EEPing", "ping", "<data/>", true, 2001, {}, Then(Identify, {"FF"})},
        KindCase{"EEGetInfo", "getInfo", "<data/>", true, 2001, {}, Then(Identify, {"FF"})},
        KindCase{"EESale", "sale", SaleData, true, 2001, {"<billId>42</billId><reportZId>10</reportZId>"},
                 Then(Identify, {"81", "01", "12", "12", "94", "12", "9B"})},
        KindCase{"EEPayment", "payment", PaymentData, true, 2001, {"<billId>42</billId><reportZId>10</reportZId>"},
                 Then(Identify, {"12", "94", "12", "9B"})},
        KindCase{"EECashIn", "cashIn", CashData, true, 2001, {}, Then(Identify, {"43"})},
        KindCase{"EECashOut", "cashOut", CashData, true, 2001, {}, Then(Identify, {"43"})},
        KindCase{"EEReportX", "reportX", "<data/>", true, 2001, {}, Then(Identify, {"0D"})},
        KindCase{"EEReportZ", "reportZ", "<data/>", true, 2001, {}, Then(Identify, {"0D"})},
        KindCase{"EEReportIDate", "reportI", ReportIDateData, true, 2001, {}, Then(Identify, {"42"})},
        KindCase{"EEReportINumber", "reportI", ReportINumberData, true, 2001, {}, Then(Identify, {"42"})},
        KindCase{"EEOpenDrawer", "openDrawer", "<data/>", true, 2001, {}, Then(Identify, {"41"})},
        KindCase{"EELastBillCopy", "lastBillCopy", "<data/>", true, -1012, {}, {}},
        KindCase{"EEDisplayText", "displayText", DisplayData, true, -1012, {}, {}},
        KindCase{"EEBillCopy", "billCopy", BillCopyData, true, -1012, {}, {}},
        KindCase{"EEReportZCopy", "reportZCopy", ReportZCopyData, true, -1012, {"Zařízení příkaz nepodporuje."}, {}},
        KindCase{"EERegisterLocation", "registerLocation", LocationData, true, -1012, {}, {}},
        KindCase{"ETPing", "ping", "<data/>", false, 2001, {},
                 Then(ETIdentify, {"CONNECT", "GETDEVSTATE", "DISCONNECT"})},
        KindCase{"ETGetInfo", "getInfo", "<data/>", false, 2001, {"ET00012345"}, Then(ETIdentify, ETIdentify)},
        KindCase{"ETSale", "sale", SaleData, false, 2001, {"<billId>123</billId><reportZId>42</reportZId>"},
                 Then(ETIdentify, {"CONNECT", "SALEITEM", "PAYMENT", "GETFISCALINFO", "DISCONNECT"})},
        KindCase{"ETPayment", "payment", PaymentData, false, 2001, {"<billId>123</billId><reportZId>42</reportZId>"},
                 Then(ETIdentify, {"CONNECT", "REGISTERINVOICE", "PAYMENT", "GETFISCALINFO", "DISCONNECT"})},
        KindCase{"ETCashIn", "cashIn", CashData, false, -1012, {}, {}},
        KindCase{"ETCashOut", "cashOut", CashData, false, -1012, {}, {}},
        KindCase{"ETReportX", "reportX", "<data/>", false, -1012, {}, {}},
        KindCase{"ETReportZ", "reportZ", "<data/>", false, 2001, {"<reportZId>42</reportZId>"},
                 Then(ETIdentify, {"CONNECT", "MAKEREPORT", "GETFISCALINFO", "DISCONNECT"})},
        KindCase{"ETReportIDate", "reportI", ReportIDateData, false, -1012, {}, {}},
        KindCase{"ETReportINumber", "reportI", ReportINumberData, false, -1012, {}, {}},
        KindCase{"ETOpenDrawer", "openDrawer", "<data/>", false, -1012, {}, {}},
        KindCase{"ETLastBillCopy", "lastBillCopy", "<data/>", false, 2001, {},
                 Then(ETIdentify, {"CONNECT", "DUPLICATE", "DISCONNECT"})},
        // A copy the register refuses (no receipt yet) is a device error, not a success.
        KindCase{"ETLastBillCopyRefused", "lastBillCopy", "<data/>", false, -1009,
                 {"ETCommand(1/1):DUPLICATE=error(žiaden predaj)"},
                 Then(ETIdentify, {"CONNECT", "DUPLICATE", "DISCONNECT"}),
                 [](sim::TETRegisterSim& reg) { reg.SetCounters(41, 0); }},
        KindCase{"ETDisplayText", "displayText", DisplayData, false, -1012, {}, {}},
        KindCase{"ETBillCopy", "billCopy", BillCopyData, false, -1012, {}, {}},
        KindCase{"ETReportZCopy", "reportZCopy", ReportZCopyData, false, -1012, {"Zařízení příkaz nepodporuje."}, {}},
        KindCase{"ETRegisterLocation", "registerLocation", LocationData, false, -1012, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A CONNECT the ET register refuses or leaves unanswered is passed over: the
// commands still go out and decide (the readiness test too). Only a CONNECT
// answer that overruns the line (here a flood, more than any answer line
// holds) fails the talk: the readiness test says not ready, and a request
// whose own CONNECT overran is a device error naming CONNECT. Nothing goes
// out after it. (An answered CONNECT: the Kinds cases; one that never ends,
// which needs the program's own clock: ETConnect.)
sim::TSimReply Flood()
{
    // 6000 characters without a line end, which is more than the 4096 the expected error texts
    // mention, so the reader must give up before it has a complete line.
    return {std::string(6000, 'x')};
}

void RefuseEveryConnect(sim::TETRegisterSim& reg)
{
    // Set as the default reply, so it meets the CONNECT of the readiness test as well as that of
    // the request. The result is nonzero, where an accepted CONNECT answers 0.
    reg.SetDefaultReply("CONNECT", {sim::TETRegisterSim::Answer("CONNECT", -2147024886)});
}

void IgnoreEveryConnect(sim::TETRegisterSim& reg)
{
    // Again a default reply and not a queued one: both talks of a run meet the silence, and each
    // must go on to its next command.
    reg.SetDefaultReply("CONNECT", {"", 0, 0, 0, true});
}

// The readiness test's CONNECT is answered, the request's gets this reply.
std::function<void(sim::TETRegisterSim&)> RequestConnect(sim::TSimReply (*reply)())
{
    // Queued replies are used up in order, so the first goes to the readiness test and the second
    // to the request; swapping the two calls would fail the readiness test instead. For getInfo
    // the line then reads CONNECT, GETDEVINFO, DISCONNECT, CONNECT and stops. The function pointer
    // is captured by value, as the returned setup is called long after this function has ended.
    return [reply](sim::TETRegisterSim& reg) {
        reg.QueueReply("CONNECT", {sim::TETRegisterSim::Answer("CONNECT", 0)});
        reg.QueueReply("CONNECT", reply());
    };
}

std::function<void(sim::TETRegisterSim&)> EveryConnect(sim::TSimReply (*reply)())
{
    // Here the very first CONNECT already gets the reply, so with a flood the run ends inside the
    // readiness test and the register sees a single CONNECT.
    return [reply](sim::TETRegisterSim& reg) { reg.SetDefaultReply("CONNECT", reply()); };
}

// The same sequences the Kinds cases expect when CONNECT is answered. Using them for refused and
// silent CONNECTs states the rule: the outcome of CONNECT must not change what follows it.
const std::vector<std::string> ETPingLine = {"CONNECT", "GETDEVSTATE", "DISCONNECT"};
const std::vector<std::string> ETSaleLine = {"CONNECT", "SALEITEM", "PAYMENT", "GETFISCALINFO", "DISCONNECT"};
const std::string ETSaleIds = "<billId>123</billId><reportZId>42</reportZId>";

// The code tells which talk broke: -1007 when the readiness test overran, -1009 when the request's
// own CONNECT did. In ETCommand(0/3) the 0 is the place of CONNECT, before the first command, and
// 3 counts the commands of the sale between CONNECT and DISCONNECT: SALEITEM, PAYMENT and
// GETFISCALINFO. For getInfo only GETDEVINFO lies between them, hence 0/1.
INSTANTIATE_TEST_SUITE_P(
    Connect, EuroProgram,
    testing::Values(
        KindCase{"ETPingWhoseConnectIsRefused", "ping", "<data/>", false, 2001, {}, Then(ETIdentify, ETPingLine),
                 RefuseEveryConnect},
        KindCase{"ETGetInfoWhoseConnectIsRefused", "getInfo", "<data/>", false, 2001, {"ET00012345"},
                 Then(ETIdentify, ETIdentify), RefuseEveryConnect},
        KindCase{"ETSaleWhoseConnectIsRefused", "sale", SaleData, false, 2001, {ETSaleIds},
                 Then(ETIdentify, ETSaleLine), RefuseEveryConnect},
        KindCase{"ETPingWhoseConnectIsSilent", "ping", "<data/>", false, 2001, {}, Then(ETIdentify, ETPingLine),
                 IgnoreEveryConnect},
        KindCase{"ETGetInfoWhoseConnectIsSilent", "getInfo", "<data/>", false, 2001, {"ET00012345"},
                 Then(ETIdentify, ETIdentify), IgnoreEveryConnect},
        KindCase{"ETSaleWhoseConnectIsSilent", "sale", SaleData, false, 2001, {ETSaleIds},
                 Then(ETIdentify, ETSaleLine), IgnoreEveryConnect},
        KindCase{"ETPingWhoseReadinessConnectFloods", "ping", "<data/>", false, -1007, {}, {"CONNECT"},
                 EveryConnect(Flood)},
        KindCase{"ETGetInfoWhoseConnectFloods", "getInfo", "<data/>", false, -1009,
                 {"ETCommand(0/1):CONNECT=error", "4096"}, Then(ETIdentify, {"CONNECT"}), RequestConnect(Flood)},
        KindCase{"ETSaleWhoseConnectFloods", "sale", SaleData, false, -1009, {"ETCommand(0/3):CONNECT=error", "4096"},
                 Then(ETIdentify, {"CONNECT"}), RequestConnect(Flood)}),
    [](const auto& info) { return std::string(info.param.name); });

// --- letters on the line and in the answer ---

const std::string L = letters::Utf8;
// Requests are composed with the UTF-8 form above; this windows-1250 form is what the ET request
// lines are searched for, and what the simulator sends when the letters travel the other way.
const std::string C = letters::Cp1250;

// Short pieces of the letter set, each within the narrowest EE note line (14).
const std::vector<std::string> NotePieces = {"áčďéěíľň", "óôřšťúůýž", "ÁČĎÉĚÍĽŇ", "ÓÔŘŠŤÚŮÝŽ", "€ – koniec"};
// The same in the EE register's letter set: the Slovak letters as 123 to 156 in
// its order, every other character (ě ř ů, €, the dash) a blank.
const std::vector<std::string> NotePiecesOnEE = {
    "\x7B\x7F\x81\x83 \x85\x89\x8B", "\x8D\x8F \x93\x95\x97 \x99\x9B", "\x7C\x80\x82\x84 \x86\x8A\x8C",
    "\x8E\x90 \x94\x96\x98 \x9A\x9C", "    koniec"};

// The text goes in unescaped, so a caller must pass what may stand in XML as it is. An empty list
// still gives an empty notes element.
std::string Notes(const std::vector<std::string>& lines)
{
    std::string out = "<notes>";
    for (const auto& line : lines)
        out += "<note>" + line + "</note>";
    return out + "</notes>";
}

// The notes are inserted twice, once inside the item and once at the end of the document, so a
// single sale exercises both kinds of note. Left empty, they add nothing. Amounts and VAT levels
// are those of SaleData, so only the letters vary.
std::string LetterSale(const std::string& description, const std::string& unit, const std::string& notes = {})
{
    return "<data documentId=\"{A1B2C3D4-0000-1111-2222-3333444455B1}\"><title>Predaj</title><vat><level id=\"0\">20"
           "</level><level id=\"1\">10</level><level id=\"2\">0</level><level id=\"3\">0</level><level id=\"4\">0"
           "</level></vat><currencySymbol>EUR</currencySymbol><items><item type=\"positive\"><id>1</id>"
           "<price vatRate=\"20\" nullVatRateReason=\"\">1.2</price><unitPrice>1.2</unitPrice><unitName>" +
           unit + "</unitName><quantity>1</quantity><description>" + description + "</description>" + notes +
           "</item></items><prices><price vatLevel=\"0\">1.2</price><price vatLevel=\"1\">0</price><price "
           "vatLevel=\"2\">0</price><price vatLevel=\"3\">0</price><price vatLevel=\"4\">0</price></prices><payments>"
           "<unit name=\"EUR\">1.2</unit></payments>" + notes + "</data>";
}

// Number and description both hold the full letter set. The invoice case looks for it as the first
// field after REQ in REGISTERINVOICE, closed by a tab, so a shortened or altered text does not
// match.
const std::string LetterInvoice =
    "<data documentId=\"{A1B2C3D4-0000-1111-2222-3333444455B2}\"><number>" + L + "</number><description>" + L +
    "</description><currencySymbol>EUR</currencySymbol><price>10</price><payments><unit name=\"EUR\">10</unit>"
    "</payments></data>";

// Unlike KindCase, onTheLine lists pieces to be found anywhere in the traffic, in no fixed order
// and with other bytes around them. There is no field for the result code; a case that cares about
// it puts the code text into inAnswer.
struct LetterCase {
    const char* name;
    const char* type;
    std::string data;
    bool ee;
    // EE: byte strings in the data blocks the register took; ET: in the request lines.
    std::vector<std::string> onTheLine;
    std::vector<std::string> inAnswer;  // UTF-8 texts the windows-1250 answer must carry
    std::function<void(sim::TETRegisterSim&)> etSetup = {};
};

class EuroLetters : public testing::TestWithParam<LetterCase> {
protected:
    EuroLetters()
    {
        RegisterEuroFamily();
        base = programtest::MakeProgramFolders(dir.path().toStdString());
    }
    ~EuroLetters() override { UnregisterHwFamily(LumoHw::Euro); }

    // The setup of the Kinds cases plus what carries text to the register: a main-line template
    // for the item and the two note modes. It must be saved before Run.
    void Configure(bool ee)
    {
        auto owned = programtest::NewProgramCfg(base);
        TLumoCfg& cfg = *owned;
        programtest::AddCaller(cfg, "LEDRA", "REG");
        // Items(0) is the caller added one line earlier, so this cannot move above AddCaller. The
        // item's description reaches the register through this template, and the expected names
        // rest on it.
        cfg.callers().Items(0)->transformation().item.SetMainLine("#itDesc:MAX40@L#");
        auto* instance = &programtest::AddInstance<TLumoEuroHwInstance>(cfg, "REG");
        instance->SetIsEEType(ee);
        instance->SetEEType(6);
        instance->SetComPort(Port);
        instance->SetRsWait(instancetest::UnhurriedAnswerWaitMs);
        instance->SetZobrazovanieCenyADaneDecimals(2);
        instance->SetZobrazovanieJednCenyDecimals(2);
        instance->vatSetup.Level(1)->SetRate(Currency::fromInt(20));
        instance->vatSetup.Level(2)->SetRate(Currency::fromInt(10));
        instance->vatSetup.Level(1)->SetEtType(1);
        instance->vatSetup.Level(2)->SetEtType(1);
        instance->writeSystemFlagsRecoveryInterval = 10;
        // Document notes and item notes have a mode of their own each, and LetterSale supplies
        // both kinds.
        instance->SetNotePrintMode(1);
        instance->SetItemNotePrintMode(1);
        programtest::SaveProgramCfg(cfg, base);
    }

    // The finished request passes through RequestBytes as a whole, tags and letters together. The
    // other fixture writes its text directly, which works because its request data is plain ASCII.
    std::string Run(const LetterCase& c)
    {
        const std::string request = dir.path().toStdString() + "/rq.arq";
        std::ofstream(request, std::ios::binary)
            << letters::RequestBytes(programtest::RequestText(c.type, c.data, "rq.ars", "\n"));
        return programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), request,
                                             base + "Data/Out/rq.ars");
    }

    QTemporaryDir dir;
    std::string base;
};

// Checks both directions in one run: the letters of the request in the bytes the register took,
// and letters from the register in the answer. Cases with an empty onTheLine check only the
// answer.
TEST_P(EuroLetters, ReachTheRegisterAndComeBack)
{
    const auto& c = GetParam();
    std::string wire, answer;
    if (c.ee) {
        sim::TEERegisterSim reg;
        reg.LinkAsPort(base + "ports", Port);
        reg.SetIdentity('M', 1);
        Configure(true);
        answer = Run(c);
        // The data blocks are joined without separators and without their command numbers, so a
        // text is found whichever command carried it.
        for (const auto& command : reg.Commands())
            wire += command.data;
    } else {
        sim::TETRegisterSim reg;
        reg.LinkAsPort(base + "ports", Port);
        if (c.etSetup)
            c.etSetup(reg);
        Configure(false);
        answer = Run(c);
        // The line end is added back to each line, so that an expectation can pin a field to the
        // end of its line, as the unit in ETItemTextAndUnit does with a tab before and a newline
        // after.
        for (const auto& line : reg.Lines())
            wire += line + "\n";
    }
    EXPECT_TRUE(letters::IsCp1250AnswerWith(answer, c.inAnswer));
    // PrintToString shows bytes that are not printable as escapes, which keeps a failure readable
    // although the wire content is not UTF-8.
    for (const auto& bytes : c.onTheLine)
        EXPECT_NE(wire.find(bytes), std::string::npos) << testing::PrintToString(bytes) << "\n"
                                                        << testing::PrintToString(wire);
}

// The coding is one byte per character: the eight letters of the first piece become 7B 7F 81 83, a
// blank for ě, then 85 89 8B. The result is built in a copy, so the shared table keeps its five
// entries.
std::vector<std::string> EENotesAndName()
{
    std::vector<std::string> out = NotePiecesOnEE;
    out.push_back(NotePiecesOnEE[0]);  // the item's name, converted and coded the same way
    return out;
}

// Literals such as "\x80" "aj" are split on purpose: in one piece the hex escape would swallow the
// a as another digit. Č is 80 on the EE register but C8 in windows-1250, which is why the two
// types expect different bytes for the same word. In ETBillId the item text is plain, so the
// letters in the answer can only come from the register's receipt number, where 8E BC reads ŽĽ.
INSTANTIATE_TEST_SUITE_P(
    Euro, EuroLetters,
    testing::Values(
        LetterCase{"EEItemNameAndNotes", "sale", LetterSale(NotePieces[0], "ks", Notes(NotePieces)), true,
                   EENotesAndName(), {"code=\"2001\""}},
        LetterCase{"EELettersNoCodePageHolds", "sale",
                   LetterSale("Čaj " + letters::ForeignRefs, "ks", Notes({"Čaj " + letters::ForeignRefs})), true,
                   // The register has no place for '?' either: C, a blank, "aj", the two marks.
                   {"\x80" "aj ??"}, {"code=\"2001\""}},
        LetterCase{"ETItemTextAndUnit", "sale", LetterSale(L, L), false,
                   {"SALEITEM\tREQ\t" + C + "\t", "\t" + C + "\n"}, {"code=\"2001\""}},
        LetterCase{"ETInvoiceNumber", "payment", LetterInvoice, false, {"REGISTERINVOICE\tREQ\t" + C + "\t"},
                   {"code=\"2001\""}},
        LetterCase{"ETSerialNumber", "getInfo", "<data/>", false, {}, {"ET-" + L, "code=\"2001\""},
                   [](sim::TETRegisterSim& reg) { reg.SetSerialNumber("ET-" + C); }},
        LetterCase{"ETBillId", "sale", LetterSale("Chlieb", "ks"), false, {}, {"<billId>ŽĽ-123</billId>"},
                   [](sim::TETRegisterSim& reg) { reg.SetReceiptNumberText("\x8E\xBC-123"); }},
        LetterCase{"ETLettersNoCodePageHolds", "sale", LetterSale("Čaj " + letters::ForeignRefs, "ks"), false,
                   {"SALEITEM\tREQ\t\xC8" "aj " + letters::ForeignOnDevice + "\t"}, {"code=\"2001\""}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
