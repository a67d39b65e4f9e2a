// Every operation kind from Ledra through the built program to the
// simulated EuroEk register and back: the request file handed to `lumo`
// goes out as EkET lines on the register's serial line, and the answer
// carries the document's eKasa id or the register's refusal.
#include "devices/euroek/LumoEuroEkFamily.h"
#include "devices/euroek/LumoEuroEkHwInstance.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCaller.h"
#include "framework/LumoCfg.h"
#include "framework/VersionCtrl.h"
#include "library/POSAGlProcs.h"
#include "platform/XmlDom.h"
#include "sim/EkETRegisterSim.h"
#include "common/ConfiguredWaits.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"
#include "common/ShopLetters.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using sim::TEkETRegisterSim;
using sim::TEkETReply;
using Words = std::vector<std::string>;

namespace {

// Used both to link the simulator and to build the "COM9" name in the configuration, so the two
// cannot drift apart.
constexpr int Port = 9;

using programtest::ReadFile;

std::string Request(const std::string& type, const std::string& data)
{
    return programtest::RequestText(type, data);
}

// Two pieces at 1.2 make the 2.4 of the item and of the total on level 0; the 5 paid is more than
// that. The request numbers its VAT levels from 0, while the configuration holds the same 20 on
// level 1, so the rate is what links the two.
const std::string SaleData =
    "<data documentId=\"{A1B2C3D4-0000-1111-2222-333344445555}\"><title>Predaj</title><vat><level id=\"0\">20</level>"
    "<level id=\"1\">10</level><level id=\"2\">0</level><level id=\"3\">0</level><level id=\"4\">0</level></vat>"
    "<currencySymbol>EUR</currencySymbol><items><item type=\"positive\"><id>1</id><price vatRate=\"20\" "
    "nullVatRateReason=\"\">2.4</price><unitPrice>1.2</unitPrice><unitName>ks</unitName><quantity>2</quantity>"
    "<description>Chlieb</description></item></items><prices><price vatLevel=\"0\">2.4</price><price vatLevel=\"1\">0"
    "</price><price vatLevel=\"2\">0</price><price vatLevel=\"3\">0</price><price vatLevel=\"4\">0</price></prices>"
    "<payments><unit name=\"EUR\">5</unit></payments></data>";

// The two tenders, 20.5 and 10, add up to the price of 30.5. As a payment this gives two PAYMENT
// commands; as a refund the same data gives a single PAYMENT without any fields.
const std::string PaymentData =
    "<data documentId=\"{A1B2C3D4-0000-1111-2222-333344445556}\"><number>FV-42</number><description>FV-42</description>"
    "<currencySymbol>EUR</currencySymbol><price>30.5</price><payments><unit name=\"EUR\">20.5</unit>"
    "<unit name=\"POHLEDAVKA\">10</unit></payments></data>";

// The values the refund case looks for on the line come from here: the issue date turns into
// 040324 and 1011, with the seconds dropped, and the receipt id given on the item moves up into
// BEGINRECEIPT.
const std::string SaleRefundData =
    "<data documentId=\"{A1B2C3D4-0000-1111-2222-33334444555A}\"><paragon><number>P-17</number>"
    "<issueDate>2024-03-04T10:11:12.000</issueDate></paragon><partnerInfo><name>Odberatel</name>"
    "<registrationId type=\"vatId\">SK2021000000</registrationId></partnerInfo><title>Vratenie</title>"
    "<vat><level id=\"0\">20</level><level id=\"1\">10</level><level id=\"2\">0</level><level id=\"3\">0</level>"
    "<level id=\"4\">0</level></vat><currencySymbol>EUR</currencySymbol><items><item type=\"positive\"><id>1</id>"
    "<referenceReceiptId>O-7F3A-0031</referenceReceiptId><price vatRate=\"20\" nullVatRateReason=\"\">2.4</price>"
    "<unitPrice>1.2</unitPrice><unitName>ks</unitName><quantity>2</quantity><description>Chlieb</description></item>"
    "</items><prices><price vatLevel=\"0\">2.4</price><price vatLevel=\"1\">0</price><price vatLevel=\"2\">0</price>"
    "<price vatLevel=\"3\">0</price><price vatLevel=\"4\">0</price></prices><payments><unit name=\"EUR\">2.4</unit>"
    "</payments></data>";

// Serves both cash cases; the request type alone decides between MEDIUMIN and MEDIUMOUT.
const std::string CashData =
    "<data documentId=\"{A1B2C3D4-0000-1111-2222-333344445557}\"><currencySymbol>EUR</currencySymbol><payments>"
    "<unit name=\"EUR\">100</unit></payments></data>";

const std::string LocationData =
    "<data documentId=\"{A1B2C3D4-0000-1111-2222-333344445558}\"><register>88812345678900001</register><address>"
    "<name type=\"static\">Predajna</name><street><name>Hlavna</name><localNum>12</localNum><globalNum>1024</globalNum>"
    "</street><city>Kosice</city><postalCode>04001</postalCode></address><misc>trh</misc></data>";

// A mobile place with coordinates, which is refused with -1012 before anything is sent. A mobile
// place without them is accepted, as the LocationOfAMobileRegister case shows.
const std::string GpsLocationData =
    "<data documentId=\"{A1B2C3D4-0000-1111-2222-333344445559}\"><register>88812345678900001</register><address>"
    "<name type=\"mobile\">Stanok</name><city>Kosice</city><gps><latitude>48.7164</latitude>"
    "<longitude>21.2611</longitude></gps></address><misc>trh</misc></data>";

// One request and what must come of it. The answer codes tell the outcomes apart: 2001 for
// success, -1009 when the register or the server refuses, -1012 when the operation is not
// supported and -1007 when the register stays silent.
struct ProgramCase {
    const char* name;
    std::string type;
    std::string data;
    // Prepares the simulator's replies before the program runs; may be empty when the default
    // replies will do.
    std::function<void(TEkETRegisterSim&)> setUp;
    std::vector<std::string> inAnswer;
    Words words;  // the register's command words after the readiness check; empty: nothing sent
    // False for the silent register: the check itself stops at its CONNECT, so there are no three
    // leading words to take off and the lone CONNECT is compared as it stands.
    bool readinessChecked = true;
    std::vector<std::string> sentLines = {};  // request lines the register must have received
};

// Shared ground for the program tests. The order is fixed: prepare the register's replies and the
// item template, call Configure to write the configuration to disk, then Run, which starts the
// program on it and returns the answer.
class EuroEkProgramBase : public testing::Test {
protected:
    EuroEkProgramBase()
    {
        RegisterEuroEkFamily();
        // The returned path already ends in a separator, which is why names are appended to it
        // directly here and below.
        base = programtest::MakeProgramFolders(dir.path().toStdString());
        register_.LinkAsPort(base + "ports", Port);
    }

    // Writes the configuration the program will read: a caller LEDRA tied to the instance EK, and
    // an instance with the rates 20 and 10 on levels 1 and 2, both of type 1. The sales here use
    // 20 and so land on level 1.
    void Configure(bool archive = false)
    {
        auto owned = programtest::NewProgramCfg(base);
        TLumoCfg& cfg = *owned;
        cfg.machine().SetArchive(archive);
        programtest::AddCaller(cfg, "LEDRA", "EK");
        if (!itemMainLine.empty())
            cfg.callers().Items(0)->transformation().item.SetMainLine(itemMainLine);
        auto* instance = &programtest::AddInstance<TLumoEuroEkHwInstance>(cfg, "EK");
        instance->comPort = "COM" + std::to_string(Port);
        // Unlike the instance tests, no simulated clock is installed here, so waits run in real
        // time and a short one could fail on a busy machine.
        instance->rsWait = instancetest::UnhurriedAnswerWaitMs;
        instance->vatSetup.Level(1).SetRate(StrDotToCurr("20"));
        instance->vatSetup.Level(1).SetEketType(1);
        instance->vatSetup.Level(2).SetRate(StrDotToCurr("10"));
        instance->vatSetup.Level(2).SetEketType(1);
        // Comes last, because the program sees what was saved; a setting changed after this point
        // would not reach it.
        programtest::SaveProgramCfg(cfg, base);
    }

    // Puts the request into a file, runs the program on it and returns the text of the answer.
    std::string Run(const std::string& requestText)
    {
        const std::string request = dir.path().toStdString() + "/request.arq";
        // The unnamed stream is destroyed at the end of this statement, so the file is complete
        // and closed before the program starts. Binary mode keeps windows-1250 bytes and line ends
        // as they were given.
        std::ofstream(request, std::ios::binary) << requestText;
        return programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), request,
                                             base + "Data/Out/answer.ars");
    }

    QTemporaryDir dir;
    std::string base;
    std::string itemMainLine;  // the caller's template of an item's text; none when empty
    TEkETRegisterSim register_;
};

class EuroEkProgram : public EuroEkProgramBase, public testing::WithParamInterface<ProgramCase> {};
using EuroEkArchive = EuroEkProgramBase;

// Checks three things for each case: fragments of the answer, the exact sequence of commands, and
// selected request lines in full.
TEST_P(EuroEkProgram, AnswersThroughTheRegister)
{
    // An empty std::function converts to false, and calling it would throw, hence the test before
    // the call.
    if (GetParam().setUp)
        GetParam().setUp(register_);
    Configure();
    const std::string answer = Run(Request(GetParam().type, GetParam().data));
    for (const auto& text : GetParam().inAnswer)
        EXPECT_NE(answer.find(text), std::string::npos) << text << "\n" << answer;
    Words words = register_.Words();
    // Every request that reaches the register starts with the readiness check.
    if (GetParam().readinessChecked && !GetParam().words.empty()) {
        // Has to stop the test: with fewer than three words, the iterators built below would run
        // past the end.
        ASSERT_GE(words.size(), 3u);
        EXPECT_EQ((Words{"CONNECT", "GETDEVINFO", "DISCONNECT"}), Words(words.begin(), words.begin() + 3));
        words.erase(words.begin(), words.begin() + 3);
    }
    // The whole list is compared in order, so an extra, missing or swapped command fails the case.
    EXPECT_EQ(GetParam().words, words);
    const auto requests = register_.Requests();
    // These are whole lines with tabs and the closing newline, so a surplus field at the end is
    // caught as well. Their order among the other lines is not checked here.
    for (const auto& line : GetParam().sentLines)
        EXPECT_NE(std::find(requests.begin(), requests.end(), line), requests.end()) << line;
}

// Whatever bytes the register sends, the archived exchange is a document that loads again.
TEST_F(EuroEkArchive, ArchivedExchangeKeepsDeviceBytesXmlCannotCarry)
{
    // The reply succeeds with code 0 but carries the bytes 01, 1B and 02, control characters that
    // XML 1.0 does not allow in a document, not even as character references.
    register_.QueueReply("DUPLICATE", TEkETReply::Bytes(std::string("DUPLICATE\tRSP\t0\t1\x01\x1B\t\x02\n")));
    Configure(true);
    const std::string answer = Run(Request("lastBillCopy", "<data/>"));
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer;
    std::vector<std::string> logs;
    // Searched recursively, so the test does not depend on how the archive arranges its folders.
    for (const auto& entry : fs::recursive_directory_iterator(base + "Data/Archive"))
        if (entry.path().extension() == ".srq")
            logs.push_back(entry.path().string());
    // Exactly one request was run, so exactly one log is expected; the ASSERT also protects the
    // access to logs[0] below.
    ASSERT_EQ(1u, logs.size());
    platform::XmlDocument log;
    std::string error;
    ASSERT_TRUE(log.loadFromFile(logs[0], &error)) << error;
    // The doubled backslashes look for the written-out text: each control byte is archived as a
    // backslash, an x and two hex digits, which is what keeps the log loadable.
    EXPECT_NE(ReadFile(logs[0]).find("1\\x01\\x1B"), std::string::npos);
}

// A sale's full run when the register accepts each command. A refusal by the server uses it too,
// since that refusal is learned from GETFISCALINFO, after the payment.
const Words SaleWords = {"CONNECT", "BEGINRECEIPT", "SALEITEM", "PAYMENT", "GETFISCALINFO", "DISCONNECT"};

// The first field of the fiscal info steers the result: R and S both give success with the bill
// id, while J gives -1009 with an empty billId even though the register did supply an id. When
// SALEITEM itself is refused, PAYMENT is left out but GETFISCALINFO is still asked, and the answer
// names the command with its code, as in SALEITEM=-2130640679.
INSTANTIATE_TEST_SUITE_P(
    EuroEk, EuroEkProgram,
    testing::Values(
        ProgramCase{"Ping", "ping", "<data/>", {}, {"code=\"2001\""}, {"CONNECT", "GETDEVSTATE", "DISCONNECT"}},
        ProgramCase{"GetInfo",
                    "getInfo",
                    "<data/>",
                    [](TEkETRegisterSim& r) { r.SetSerialNumber("EK-2024-77"); },
                    {"EK-2024-77", "code=\"2001\""},
                    {"CONNECT", "GETDEVINFO", "DISCONNECT"}},
        ProgramCase{"Sale",
                    "sale",
                    SaleData,
                    [](TEkETRegisterSim& r) { r.SetFiscalInfo({"R", "31", "O-7F3A-0031"}); },
                    {"<billId>O-7F3A-0031</billId>", "code=\"2001\""},
                    SaleWords},
        ProgramCase{"SaleRejectedByTheServer",
                    "sale",
                    SaleData,
                    [](TEkETRegisterSim& r) { r.SetFiscalInfo({"J", "32", "O-7F3A-0032", "E9", "neplatny podpis"}); },
                    {"code=\"-1009\"", "zamietnut", "<billId/>"},
                    SaleWords},
        ProgramCase{"SaleItemRefused",
                    "sale",
                    SaleData,
                    [](TEkETRegisterSim& r) { r.QueueReply("SALEITEM", TEkETReply::Code(-2130640679LL)); },
                    {"code=\"-1009\"", "SALEITEM=-2130640679"},
                    {"CONNECT", "BEGINRECEIPT", "SALEITEM", "GETFISCALINFO", "DISCONNECT"}},
        ProgramCase{"SaleRefundOfARegisteredReceipt",
                    "saleRefund",
                    SaleRefundData,
                    [](TEkETRegisterSim& r) { r.SetFiscalInfo({"R", "36", "O-36"}); },
                    {"<billId>O-36</billId>", "code=\"2001\""},
                    {"CONNECT", "BEGINRECEIPT", "SETPARAGON", "SETCUSTOMER", "RETURNITEM", "PAYMENT", "GETFISCALINFO",
                     "DISCONNECT"},
                    true,
                    {"BEGINRECEIPT\tREQ\tR\tR\tO-7F3A-0031\n", "SETPARAGON\tREQ\tP-17\t040324\t1011\n",
                     "SETCUSTOMER\tREQ\tP\tSK2021000000\n", "PAYMENT\tREQ\n"}},
        ProgramCase{"InvoicePaymentRefund",
                    "paymentRefund",
                    PaymentData,
                    [](TEkETRegisterSim& r) { r.SetFiscalInfo({"R", "37", "O-37"}); },
                    {"<billId>O-37</billId>", "code=\"2001\""},
                    {"CONNECT", "RETURNINVOICE", "PAYMENT", "GETFISCALINFO", "DISCONNECT"},
                    true,
                    {"RETURNINVOICE\tREQ\tFV-42\t30.5\n", "PAYMENT\tREQ\n"}},
        ProgramCase{"InvoicePayment",
                    "payment",
                    PaymentData,
                    [](TEkETRegisterSim& r) { r.SetFiscalInfo({"S", "33", "OFF-33"}); },
                    {"<billId>OFF-33</billId>", "code=\"2001\""},
                    {"CONNECT", "REGISTERINVOICE", "PAYMENT", "PAYMENT", "GETFISCALINFO", "DISCONNECT"}},
        ProgramCase{"CashIn",
                    "cashIn",
                    CashData,
                    [](TEkETRegisterSim& r) { r.SetFiscalInfo({"R", "34", "O-34"}); },
                    {"<billId>O-34</billId>", "code=\"2001\""},
                    {"CONNECT", "MEDIUMIN", "GETFISCALINFO", "DISCONNECT"}},
        ProgramCase{"CashOut",
                    "cashOut",
                    CashData,
                    [](TEkETRegisterSim& r) { r.SetFiscalInfo({"R", "35", "O-35"}); },
                    {"<billId>O-35</billId>", "code=\"2001\""},
                    {"CONNECT", "MEDIUMOUT", "GETFISCALINFO", "DISCONNECT"}},
        ProgramCase{"ReportZ", "reportZ", "<data/>", {}, {"code=\"2001\""}, {"CONNECT", "MAKEREPORT", "DISCONNECT"}},
        ProgramCase{"LastBillCopyWithoutPaper",
                    "lastBillCopy",
                    "<data/>",
                    [](TEkETRegisterSim& r) { r.QueueReply("DUPLICATE", TEkETReply::Code(-2130640693LL)); },
                    {"code=\"-1009\"", "DUPLICATE=-2130640693"},
                    {"CONNECT", "DUPLICATE", "DISCONNECT"}},
        ProgramCase{"RegisterLocation",
                    "registerLocation",
                    LocationData,
                    {},
                    {"code=\"2001\""},
                    {"CONNECT", "SETHEAD", "SETREC", "DISCONNECT"}},
        ProgramCase{"RegisterLocationWithGps", "registerLocation", GpsLocationData, {}, {"code=\"-1012\""}, {}},
        ProgramCase{"ReportXNotSupported", "reportX", "<data/>", {}, {"code=\"-1012\""}, {}},
        ProgramCase{"SilentRegister",
                    "ping",
                    "<data/>",
                    [](TEkETRegisterSim& r) { r.SetDefaultReply("CONNECT", TEkETReply::Silent()); },
                    {"code=\"-1007\""},
                    {"CONNECT"},
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// --- letters on the line and in the answer ---

namespace {

using letters::Cp1250;

// Must stay above the constants built from it: within one source file they are initialised in the
// order they are defined.
const std::string L = letters::Utf8;

// A sale with the letters in its title and notes, and with the item's description and unit chosen
// by the case. Both are pasted in without escaping, so they have to be valid XML text already.
std::string LetterSale(const std::string& description, const std::string& unit)
{
    return "<data documentId=\"{A1B2C3D4-0000-1111-2222-3333444455A1}\"><title>" + L +
           "</title><vat><level id=\"0\">20</level><level id=\"1\">10</level><level id=\"2\">0</level><level id=\"3\">0"
           "</level><level id=\"4\">0</level></vat><currencySymbol>EUR</currencySymbol><items><item type=\"positive\">"
           "<id>1</id><price vatRate=\"20\" nullVatRateReason=\"\">2.4</price><unitPrice>1.2</unitPrice><unitName>" +
           unit + "</unitName><quantity>2</quantity><description>" + description +
           "</description><notes><note>" + L +
           "</note></notes></item></items><prices><price vatLevel=\"0\">2.4</price><price vatLevel=\"1\">0</price>"
           "<price vatLevel=\"2\">0</price><price vatLevel=\"3\">0</price><price vatLevel=\"4\">0</price></prices>"
           "<payments><unit name=\"EUR\">5</unit></payments><notes><note>" + L + "</note></notes></data>";
}

// Letters in each free text of a refund. The case follows three of them to the line: the paragon
// number into SETPARAGON, the customer's registration id into SETCUSTOMER and the referenced
// receipt into BEGINRECEIPT.
const std::string LetterRefund =
    "<data documentId=\"{A1B2C3D4-0000-1111-2222-3333444455A2}\"><paragon><number>" + L +
    "</number><issueDate>2024-03-04T10:11:12.000</issueDate></paragon><partnerInfo><name>" + L +
    "</name><registrationId type=\"vatId\">" + L + "</registrationId></partnerInfo><title>" + L +
    "</title><vat><level id=\"0\">20</level><level id=\"1\">10</level><level id=\"2\">0</level><level id=\"3\">0"
    "</level><level id=\"4\">0</level></vat><currencySymbol>EUR</currencySymbol><items><item type=\"positive\"><id>1"
    "</id><referenceReceiptId>" + L + "</referenceReceiptId><price vatRate=\"20\" nullVatRateReason=\"\">2.4</price>"
    "<unitPrice>1.2</unitPrice><unitName>ks</unitName><quantity>2</quantity><description>Chlieb</description></item>"
    "</items><prices><price vatLevel=\"0\">2.4</price><price vatLevel=\"1\">0</price><price vatLevel=\"2\">0</price>"
    "<price vatLevel=\"3\">0</price><price vatLevel=\"4\">0</price></prices><payments><unit name=\"EUR\">2.4</unit>"
    "</payments></data>";

// A single tender covers the whole 30.5; what matters is the number, which REGISTERINVOICE carries
// in front of the price.
const std::string LetterInvoice =
    "<data documentId=\"{A1B2C3D4-0000-1111-2222-3333444455A3}\"><number>" + L + "</number><description>" + L +
    "</description><currencySymbol>EUR</currencySymbol><price>30.5</price><payments><unit name=\"EUR\">30.5</unit>"
    "</payments></data>";

// Six address parts hold the letters: name, street, both house numbers, city and postal code. The
// case expects them as six adjoining fields that end the line, written as Ids three times over.
const std::string LetterLocation =
    "<data documentId=\"{A1B2C3D4-0000-1111-2222-3333444455A4}\"><register>88812345678900001</register><address>"
    "<name type=\"static\">" + L + "</name><street><name>" + L + "</name><localNum>" + L + "</localNum><globalNum>" +
    L + "</globalNum></street><city>" + L + "</city><postalCode>" + L + "</postalCode></address><misc>trh</misc></data>";

// Name and city are empty and there are no coordinates, so the letters in misc are the only ones
// that can turn up; they are expected as the last field of a line.
const std::string LetterMobileLocation =
    "<data documentId=\"{A1B2C3D4-0000-1111-2222-3333444455A5}\"><register>88812345678900001</register><address>"
    "<name type=\"mobile\"></name><city></city></address><misc>" + L + "</misc></data>";

// Like ProgramCase, but about bytes: what goes to the register is compared in its own code page,
// what comes back as text.
struct LetterCase {
    const char* name;
    std::string type;
    std::string data;
    std::function<void(TEkETRegisterSim&)> setUp;
    std::vector<std::string> onTheLine;  // byte strings somewhere in the request lines the register received
    std::vector<std::string> inAnswer;   // UTF-8 texts the windows-1250 answer must carry
};

class EuroEkLetters : public EuroEkProgramBase, public testing::WithParamInterface<LetterCase> {};

TEST_P(EuroEkLetters, ReachTheRegisterInItsCodePageAndComeBack)
{
    if (GetParam().setUp)
        GetParam().setUp(register_);
    // Configure copies this template into the caller, so it has to be set first.
    itemMainLine = "#itDesc:MAX40@L#";
    Configure();
    const std::string answer = Run(letters::RequestBytes(Request(GetParam().type, GetParam().data)));
    // The helper judges the answer as windows-1250 and looks for the UTF-8 texts in it, so the
    // letters are checked in the answer's own encoding.
    EXPECT_TRUE(letters::IsCp1250AnswerWith(answer, GetParam().inAnswer));
    // The received lines are joined into one string, as a case gives fragments and not whole
    // lines. They keep their newlines, so a fragment ending in one is tied to the end of a line.
    std::string wire;
    for (const auto& line : register_.Requests())
        wire += line;
    for (const auto& bytes : GetParam().onTheLine)
        EXPECT_NE(wire.find(bytes), std::string::npos) << testing::PrintToString(bytes) << "\n"
                                                        << testing::PrintToString(wire);
}

// Two neighbouring fields with the tab between them, a building block for the address line.
const std::string Ids = Cp1250 + "\t" + Cp1250;

// The first five cases follow letters out to the register, the next four follow them back from its
// replies into the answer. The last one sends letters the code page lacks: they reach the line in
// a substitute form, and the sale still succeeds.
INSTANTIATE_TEST_SUITE_P(
    EuroEk, EuroEkLetters,
    testing::Values(
        LetterCase{"ItemTextAndUnit",
                   "sale",
                   LetterSale(L, L),
                   {},
                   {"SALEITEM\tREQ\t" + Cp1250 + "\t", "\t" + Cp1250 + "\n"},
                   {"code=\"2001\""}},
        LetterCase{"ParagonCustomerAndReferencedReceipt",
                   "saleRefund",
                   LetterRefund,
                   {},
                   {"BEGINRECEIPT\tREQ\tR\tR\t" + Cp1250 + "\n", "SETPARAGON\tREQ\t" + Cp1250 + "\t040324\t1011\n",
                    "SETCUSTOMER\tREQ\tP\t" + Cp1250 + "\n"},
                   {"code=\"2001\""}},
        LetterCase{"InvoiceNumber",
                   "payment",
                   LetterInvoice,
                   {},
                   {"REGISTERINVOICE\tREQ\t" + Cp1250 + "\t30.5\n"},
                   {"code=\"2001\""}},
        LetterCase{"LocationAddress",
                   "registerLocation",
                   LetterLocation,
                   {},
                   {Ids + "\t" + Ids + "\t" + Ids + "\n"},
                   {"code=\"2001\""}},
        LetterCase{"LocationOfAMobileRegister",
                   "registerLocation",
                   LetterMobileLocation,
                   {},
                   {"\t" + Cp1250 + "\n"},
                   {"code=\"2001\""}},
        LetterCase{"SerialNumber",
                   "getInfo",
                   "<data/>",
                   [](TEkETRegisterSim& r) { r.SetSerialNumber("EK-" + Cp1250); },
                   {},
                   {"EK-" + L, "code=\"2001\""}},
        LetterCase{"BillId",
                   "sale",
                   LetterSale("Chlieb", "ks"),
                   [](TEkETRegisterSim& r) { r.SetFiscalInfo({"R", "31", "\x8E\xBC-31"}); },
                   {},
                   {"<billId>ŽĽ-31</billId>", "code=\"2001\""}},
        LetterCase{"ServerRefusalWithTheWrongPkp",
                   "sale",
                   LetterSale("Chlieb", "ks"),
                   [](TEkETRegisterSim& r) {
                       // The bytes are windows-1250: 8E and BC are Ž and Ľ, E1 is á. A hex escape
                       // runs on over any hex digits after it; here a hyphen or a v ends it, but
                       // in the last case the literal is split after C8 because the a that follows
                       // would be taken as a digit.
                       r.SetFiscalInfo({"J", "32", "\x8E\xBC-32", "E9", "Nespr\xE1vna hodnota PKP"});
                   },
                   {},
                   {"code=\"-1009\"", "ŽĽ-32", "Nesprávna hodnota PKP"}},
        LetterCase{"ServerRefusalOfTheSignature",
                   "sale",
                   LetterSale("Chlieb", "ks"),
                   [](TEkETRegisterSim& r) { r.SetFiscalInfo({"J", "33", "O-33", "E8", "Neplatn\xFD podpis"}); },
                   {},
                   {"code=\"-1009\"", "Neplatný podpis"}},
        LetterCase{"LettersNoCodePageHolds",
                   "sale",
                   LetterSale("Čaj " + letters::ForeignRefs, "ks"),
                   {},
                   {"SALEITEM\tREQ\t\xC8" "aj " + letters::ForeignOnDevice + "\t"},
                   {"code=\"2001\""}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
