// Every kind of request from Ledra through the built program to the
// simulated FiskalPro register and back: the request file handed to `lumo`
// becomes FiP frames on the serial line, and the answer file carries what
// the register answered, including an eKasa block (-1015) and device errors.
#include "devices/fiskalpro/LumoFiskalProFamily.h"
#include "devices/fiskalpro/LumoFiskalProHwInstance.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCaller.h"
#include "framework/LumoCfg.h"
#include "sim/FiPRegisterSim.h"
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
using sim::TFiPRegisterSim;

namespace {

// The simulator is linked under this number and the configured port name is built from it, "COM7",
// so the two always meet.
constexpr int Port = 7;

using programtest::ReadFile;

// The answer name given here must stay the one Run waits for under Data/Out.
std::string Request(const std::string& type, const std::string& data)
{
    return programtest::RequestText(type, data, "answer.ars", "\r\n");
}

// The request numbers its VAT levels from 0, while the instance's levels are set from 1: rate 20
// is id 0 here and level 1 in the fixture.
const std::string Vat = "<vat><level id=\"0\">20</level><level id=\"1\">10</level><level id=\"2\">0</level>"
                        "<level id=\"3\">0</level><level id=\"4\">0</level></vat><currencySymbol>EUR</currencySymbol>";

// One item of 1.2 at 20 %, with the same amount in the totals and in the payment. The description
// is put into the XML as it stands, so characters special to XML must be escaped by the caller.
std::string SaleData(const std::string& documentId, const std::string& description = "Chlieb")
{
    return "<data documentId=\"" + documentId + "\"><title>Predaj</title>" + Vat +
           "<items><item type=\"positive\"><id>1</id><price vatRate=\"20\" nullVatRateReason=\"\">1.2</price>"
           "<unitPrice>1.2</unitPrice><unitName>ks</unitName><quantity>1</quantity><description>" +
           description +
           "</description></item></items><prices><price vatLevel=\"0\">1.2</price><price vatLevel=\"1\">0</price>"
           "<price vatLevel=\"2\">0</price><price vatLevel=\"3\">0</price><price vatLevel=\"4\">0</price></prices>"
           "<payments><unit name=\"EUR\">1.2</unit></payments></data>";
}

// Gives a test its own temporary program folder, a simulated register linked as a port and a saved
// configuration. A test prepares the register's replies first, then calls Run, then looks at the
// answer and at Document().
class FiskalProProgram : public testing::Test {
protected:
    FiskalProProgram()
    {
        RegisterFiskalProFamily();
        base = programtest::MakeProgramFolders(dir.path().toStdString());
        reg.LinkAsPort(base + "ports", Port);
        auto cfg = programtest::NewProgramCfg(base);
        programtest::AddCaller(*cfg, "LEDRA", "KASA");
        auto* instance = &programtest::AddInstance<TLumoFiskalProHwInstance>(*cfg, "KASA");
        instance->comPort = "COM" + std::to_string(Port);
        instance->rsWait = instancetest::UnhurriedAnswerWaitMs;
        // These sizes decide the DisplayText case: the first line is cut to 20 characters,
        // "Dakujeme za nakup v ", and the third line is not sent at all.
        instance->SetDisplayLinesCount(2);
        instance->SetDisplayLineCharsCount(20);
        // The items of the requests are at 20 %, so they go to the register as level 1, "FITEMV1".
        instance->vatSetup.Level(1)->SetRate(Currency::fromInt(20));
        instance->vatSetup.Level(2)->SetRate(Currency::fromInt(10));
        // This name follows FPAYR on the line, as in "FPAYRHotovost" of the cash documents.
        instance->paymentsSetup.Items(0).Name = "Hotovost";
        std::string error;
        // The program runs on its own and knows these settings only from the file, so they must be
        // saved before the first Run.
        EXPECT_TRUE(cfg->SaveToFile(base + "lumo.cfg", error)) << error;
    }

    // Runs `lumo <request file>` and returns the answer it delivered.
    std::string Run(const std::string& request)
    {
        const std::string file = dir.path().toStdString() + "/request.arq";
        {
            // The inner block closes the stream, so the whole request is on the disk before the
            // program starts.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << request;
        }
        // A test may call Run more than once. Without removing the old answer and clearing the
        // recorded bodies, a later run could be judged by what an earlier one left behind.
        fs::remove(base + "Data/Out/answer.ars");
        reg.ClearBodies();
        programtest::TRunOptions options;
        options.waitMs = 120000;
        return programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), file,
                                             base + "Data/Out/answer.ars", options);
    }

    // The bodies the register took after the readiness check (FRINFO).
    std::vector<std::string> Document()
    {
        // Only one leading FRINFO is dropped. The GetInfo case depends on it: its own command is
        // FRINFO too, and that second one has to remain in the result.
        auto bodies = reg.Bodies();
        if (!bodies.empty() && bodies.front() == "FRINFO")
            bodies.erase(bodies.begin());
        return bodies;
    }

    // Members are destroyed in reverse order, so the register goes before the temporary folder
    // that holds its port link is removed.
    QTemporaryDir dir;
    std::string base;
    TFiPRegisterSim reg;
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Compares whole bodies, unlike Has, which finds a part of a text: "FITEMV1" would not be
// satisfied by "FITEMV10".
bool HasBody(const std::vector<std::string>& bodies, const std::string& body)
{
    return std::find(bodies.begin(), bodies.end(), body) != bodies.end();
}

// One request type with the exact commands it must cause and a text that shows the answer belongs
// to it.
struct TKindCase {
    const char* name;
    std::string type;
    std::string data;
    std::vector<std::string> bodies;  // the register's document, in order
    std::string answerPart;
};

// The case's name in test listings.
inline void PrintTo(const TKindCase& c, std::ostream* os)
{
    *os << c.name;
}

// The shared fixture is already a test class, so the parameter comes through WithParamInterface;
// deriving from TestWithParam as well would bring in testing::Test twice.
class FiskalProEveryKind : public FiskalProProgram, public testing::WithParamInterface<TKindCase> {};

TEST_P(FiskalProEveryKind, IsServed)
{
    const auto& c = GetParam();
    const std::string answer = Run(Request(c.type, c.data));
    EXPECT_TRUE(Has(answer, "code=\"2001\"")) << answer;
    EXPECT_TRUE(Has(answer, c.answerPart)) << answer;
    // The full list is compared, so a missing, additional or reordered command fails the case.
    EXPECT_EQ(Document(), c.bodies);
}

// Dates turn from 01.03.2024 into 20240301, and a number range 10 to 20 becomes one command for
// each end. Cash documents have the total 0.00 and carry the amount in the payment, positive for
// both directions: the document type, FTOPEN20 or FTOPEN21, tells them apart. The address goes out
// as street, global number, postal code, city and local number. The literal "v\xFD" is split
// before "ber" because b and e are hexadecimal digits and would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Program, FiskalProEveryKind,
    testing::Values(
        TKindCase{"Ping", "ping", "<data/>", {"FRDPK"}, "type=\"ping\""},
        TKindCase{"GetInfo", "getInfo", "<data/>", {"FRINFO"}, "FP0001"},
        TKindCase{"ReportX", "reportX", "<data/>", {"FXREPF"}, "type=\"reportX\""},
        TKindCase{"ReportZ", "reportZ", "<data/>", {"FZREP"}, "type=\"reportZ\""},
        TKindCase{"ReportINumber", "reportI",
                  "<data><report type=\"detail\"/><filter type=\"number\"><from>10</from><to>20</to></filter></data>",
                  {"FXREPF10", "FXREPT20"}, "type=\"reportI\""},
        TKindCase{"ReportIDate", "reportI",
                  "<data><report type=\"summary\"/><filter type=\"date\"><from>01.03.2024</from>"
                  "<to>31.03.2024</to></filter></data>",
                  {"FXREPDF20240301", "FXREPDT20240331"}, "type=\"reportI\""},
        TKindCase{"DisplayText", "displayText",
                  "<data><lines><line id=\"1\">Dakujeme za nakup v predajni</line><line id=\"2\">Spolu 1.20</line>"
                  "<line id=\"3\">Tretí</line></lines></data>",
                  {"FDISPR1", "FDISPTDakujeme za nakup v ", "FDISPR2", "FDISPTSpolu 1.20"}, "type=\"displayText\""},
        TKindCase{"OpenDrawer", "openDrawer", "<data/>", {"FTSIGNAL2"}, "type=\"openDrawer\""},
        TKindCase{"LastBillCopy", "lastBillCopy", "<data/>", {"FDCOPY"}, "type=\"lastBillCopy\""},
        TKindCase{"RegisterLocation", "registerLocation",
                  "<data documentId=\"{LOC-1}\"><register>88812345678900001</register><address>"
                  "<name type=\"mobile\">Stanok</name><street><name>Hlavna</name><localNum>12</localNum>"
                  "<globalNum>1024</globalNum></street><city>Kosice</city><postalCode>04001</postalCode>"
                  "</address><misc>trh</misc></data>",
                  {"FTEKASASTATE", "FSGPS2\\Hlavna\\1024\\04001\\Kosice\\12"}, "type=\"registerLocation\""},
        TKindCase{"CashIn", "cashIn",
                  "<data documentId=\"{CASH-1}\"><currencySymbol>EUR</currencySymbol><payments>"
                  "<unit name=\"EUR\">100</unit></payments></data>",
                  {"FTEKASASTATE", "FTUID{CASH-1}", "FTOPEN20", "FTEXTvklad", "FTVATINFO", "FTOTA0.00", "FPAYRHotovost",
                   "FPAYI1", "FPAYA100.00", "FPAYE", "FTCLOSE", "FTDOCINFO"},
                  "<billId>O-{CASH-1}</billId>"},
        TKindCase{"CashOut", "cashOut",
                  "<data documentId=\"{CASH-2}\"><currencySymbol>EUR</currencySymbol><payments>"
                  "<unit name=\"EUR\">40</unit></payments></data>",
                  {"FTEKASASTATE", "FTUID{CASH-2}", "FTOPEN21", "FTEXTv\xFD" "ber", "FTVATINFO", "FTOTA0.00",
                   "FPAYRHotovost", "FPAYI1", "FPAYA40.00", "FPAYE", "FTCLOSE", "FTDOCINFO"},
                  "<billId>O-{CASH-2}</billId>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FiskalProProgram, SaleReachesTheRegister)
{
    // The C++ literal holds a single backslash, which the loop at the end looks for in the item
    // text.
    const std::string answer = Run(Request("sale", SaleData("{SALE-1}", "Chlieb\\tmavy")));
    EXPECT_TRUE(Has(answer, "code=\"2001\"")) << answer;
    EXPECT_TRUE(Has(answer, "<billId>O-{SALE-1}</billId>")) << answer;
    const auto bodies = Document();
    // Stops the test here when the list is too short, since the next lines read it by index.
    ASSERT_GE(bodies.size(), 4u);
    EXPECT_EQ(bodies[0], "FTEKASASTATE");
    EXPECT_EQ(bodies[1], "FTUID{SALE-1}");
    EXPECT_EQ(bodies[2], "FTOPEN0");
    // Amounts go out with two decimals: 1.2 of the request becomes 1.20 in the item, the total and
    // the payment.
    EXPECT_TRUE(HasBody(bodies, "FITEMA1.20")) << testing::PrintToString(bodies);
    EXPECT_TRUE(HasBody(bodies, "FITEMV1"));
    EXPECT_TRUE(HasBody(bodies, "FTOTA1.20"));
    EXPECT_TRUE(HasBody(bodies, "FPAYA1.20"));
    // The archive keeps the talk's communication log beside the request.
    std::string log;
    // The archive is searched through all its subfolders by extension, so the test does not depend
    // on their names. When nothing is found the log stays empty and the checks below fail.
    for (const auto& entry : fs::recursive_directory_iterator(base + "Data/Archive"))
        if (entry.path().extension() == ".srq")
            log = ReadFile(entry.path().string());
    EXPECT_TRUE(Has(log, "<Communication><etTalk ")) << log;
    EXPECT_TRUE(Has(log, "name=\"POSSSale\" result=\"ok\"")) << log;
    EXPECT_TRUE(Has(log, "<property name=\"uid\">{SALE-1}</property>")) << log;
    // The backslash of the article text would split the field: it goes as a blank.
    for (const auto& body : bodies) {
        // rfind with position 0 tests only the start of the body, so this picks the item text
        // commands.
        if (body.rfind("FITEMT", 0) == 0) {
            EXPECT_EQ(body.find('\\'), std::string::npos) << body;
        }
    }
}

TEST_F(FiskalProProgram, InvoicePaymentCarriesItsNumber)
{
    const std::string answer = Run(Request(
        "payment", "<data documentId=\"{PAY-1}\"><number>FV-2024-0042</number><description>Uhrada</description>"
                   "<currencySymbol>EUR</currencySymbol><price>30.5</price><payments><unit name=\"EUR\">30.5</unit>"
                   "</payments></data>"));
    EXPECT_TRUE(Has(answer, "code=\"2001\"")) << answer;
    EXPECT_TRUE(Has(answer, "<billId>O-{PAY-1}</billId>")) << answer;
    const auto bodies = Document();
    // The invoice number travels in a command of its own, and the price 30.5 is sent as an item of
    // 30.50 in a document opened by FTOPEN10.
    EXPECT_TRUE(HasBody(bodies, "FTREFNRFV-2024-0042")) << testing::PrintToString(bodies);
    EXPECT_TRUE(HasBody(bodies, "FTOPEN10"));
    EXPECT_TRUE(HasBody(bodies, "FITEMA30.50"));
}

TEST_F(FiskalProProgram, SaleRefundOpensASaleDocumentWithReturnedLines)
{
    // The request has the same positive amounts as a sale; the type alone makes the difference.
    // The register gets the document type of a sale, FTOPEN0, and the minus sign appears in the
    // item and in the total.
    const std::string answer = Run(Request("saleRefund", SaleData("{REFUND-1}")));
    EXPECT_TRUE(Has(answer, "code=\"2001\"")) << answer;
    const auto bodies = Document();
    EXPECT_TRUE(HasBody(bodies, "FTOPEN0")) << testing::PrintToString(bodies);
    EXPECT_TRUE(HasBody(bodies, "FITEMA-1.20"));
    EXPECT_TRUE(HasBody(bodies, "FITEMHV"));
    EXPECT_TRUE(HasBody(bodies, "FTOTA-1.20"));
}

TEST_F(FiskalProProgram, InvoicePaymentRefund)
{
    const std::string answer = Run(Request(
        "paymentRefund", "<data documentId=\"{PAYR-1}\"><number>FV-2024-0042</number><description>Storno</description>"
                         "<currencySymbol>EUR</currencySymbol><price>30.5</price><payments><unit name=\"EUR\">30.5</unit>"
                         "</payments></data>"));
    EXPECT_TRUE(Has(answer, "code=\"2001\"")) << answer;
    const auto bodies = Document();
    // Unlike a refunded sale, a refunded invoice payment has its own document type, FTOPEN11
    // against FTOPEN10 of the payment. The positive 30.5 of the request becomes a total of -30.50.
    EXPECT_TRUE(HasBody(bodies, "FTOPEN11")) << testing::PrintToString(bodies);
    EXPECT_TRUE(HasBody(bodies, "FTOTA-30.50"));
}

TEST_F(FiskalProProgram, BillAndReportCopiesAreNotSupported)
{
    // Both types run against the same register; Run clears the old answer and the recorded bodies
    // between them.
    for (const std::string type : {"billCopy", "reportZCopy"}) {
        const std::string data = type == "billCopy"
                                     ? "<data><reportZId>15</reportZId><billId>99</billId><billType>sale</billType></data>"
                                     : "<data><reportZId>15</reportZId></data>";
        const std::string answer = Run(Request(type, data));
        EXPECT_TRUE(Has(answer, "code=\"-1012\"")) << answer;
        // The message is accepted in UTF-8 or in windows-1250 bytes, so this test does not fix the
        // answer's encoding.
        EXPECT_TRUE(Has(answer, "Zařízení příkaz nepodporuje.") ||
                    Has(answer, "Za\xF8\xEDzen\xED p\xF8\xEDkaz nepodporuje."))
            << answer;
        // Nothing but the readiness check may have reached the register, as Document() leaves that
        // out.
        EXPECT_TRUE(Document().empty());
    }
}

TEST_F(FiskalProProgram, SaleBlockedByAnotherDocumentAnswers1015)
{
    // Set before Run, so the register is already blocked when the sale asks for its eKasa state.
    reg.SetBlockingDocument("UID-BLOCKING-7", -100);
    const std::string answer = Run(Request("sale", SaleData("{SALE-2}")));
    EXPECT_TRUE(Has(answer, "code=\"-1015\"")) << answer;
    EXPECT_TRUE(Has(answer, "blockingDocumentId")) << answer;
    EXPECT_TRUE(Has(answer, "UID-BLOCKING-7")) << answer;
    // The register names no bill of the blocking document: the key stays out.
    EXPECT_FALSE(Has(answer, "blockingDocumentBillId")) << answer;
    EXPECT_TRUE(Has(answer, "Talk(1/1):POSSSale=error; Command(2/")) << answer;
    // After the state the program asks only which document blocks. Neither FTUID nor FTOPEN
    // follows, so the new sale is never opened on the register.
    EXPECT_EQ(Document(), (std::vector<std::string>{"FTEKASASTATE", "FTERRUID"}));
}

TEST_F(FiskalProProgram, CloseRefusedByEKasaAnswers1015WithThisDocument)
{
    // The items and payments are taken and only the closing is refused. The program then asks
    // FTERRUID, whose queued reply names this very sale, so the answer reports the document itself
    // as the blocking one. The code 0x25 appears in the message as decimal 37, beside FTERRUID and
    // not beside FTCLOSE.
    reg.QueueCode("FTCLOSE", 0x25);
    reg.QueueReply("FTERRUID", {.body = "{SALE-3}\\-851"});
    const std::string answer = Run(Request("sale", SaleData("{SALE-3}")));
    EXPECT_TRUE(Has(answer, "code=\"-1015\"")) << answer;
    EXPECT_TRUE(Has(answer, "{SALE-3}")) << answer;
    EXPECT_TRUE(Has(answer, "FTERRUID=37")) << answer;
}

TEST_F(FiskalProProgram, RefusedItemAnswers1009)
{
    // The code is queued in hexadecimal and quoted in decimal: 0x1B is the 27 of "FITEMV=27".
    reg.QueueCode("FITEMV", 0x1B);
    const std::string answer = Run(Request("sale", SaleData("{SALE-4}")));
    EXPECT_TRUE(Has(answer, "code=\"-1009\"")) << answer;
    EXPECT_TRUE(Has(answer, "FITEMV=27")) << answer;
    // A refused item must leave no bill number of the register in the answer.
    EXPECT_FALSE(Has(answer, "<billId>O-")) << answer;
}

// A control byte the register sends where a number belongs is quoted in the
// message as "\xNN": the answer keeps the device's code and names the
// command instead of turning into -1000 because the text could not be written.
struct TControlByteCase {
    const char* name;
    // The command whose reply is replaced by the body below.
    std::string word;
    std::string body;
    std::string command;  // "<word>=<code>" in the device message
};

inline void PrintTo(const TControlByteCase& c, std::ostream* os)
{
    *os << c.name;
}

class FiskalProControlByte : public FiskalProProgram, public testing::WithParamInterface<TControlByteCase> {};

TEST_P(FiskalProControlByte, IsEscapedInTheMessage)
{
    const auto& c = GetParam();
    // The queued reply has the byte 0x15 in its first field, where a number is read. The rest of
    // the request is an ordinary sale, with letters outside ASCII in its description.
    reg.QueueReply(c.word, {.body = c.body});
    const std::string answer = Run(letters::RequestBytes(Request("sale", SaleData("{CTRL-1}", "Čaj ľadový"))));
    EXPECT_TRUE(Has(answer, "code=\"-1009\"")) << answer;
    EXPECT_FALSE(Has(answer, "code=\"-1000\"")) << answer;
    EXPECT_TRUE(Has(answer, c.command)) << answer;
    // The doubled backslash stands for the four characters \x15 as text, while the next check
    // looks for the raw byte itself, which must not get into the answer.
    EXPECT_TRUE(Has(answer, "'\\x15' is not a valid integer value")) << answer;
    EXPECT_FALSE(Has(answer, "\x15")) << answer;
}

// The fields of the first reply are separated by line breaks, those of the second by backslashes.
// The first fails after the document is closed, the second before it is opened, and both must give
// the same kind of answer.
INSTANTIATE_TEST_SUITE_P(
    Program, FiskalProControlByte,
    testing::Values(
        // After FTCLOSE: the sale is printed, the document's numbers do not read.
        TControlByteCase{"DocInfoAfterThePrintedSale", "FTDOCINFO", "\x15\n5\n20240131\n1\nOKP-1\nO-{CTRL-1}",
                         "FTDOCINFO=6"},
        TControlByteCase{"EKasaStateBeforeTheDocument", "FTEKASASTATE",
                         "\x15\\365\\202612312359\\SK2020000000\\STANDARD\\0\\1000", "FTEKASASTATE=6"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- letters on the line and in the answer ---

const std::string L = letters::Utf8;
// The same letters as L in the register's code page: requests are built from L, and the expected
// bodies from C.
const std::string C = letters::Cp1250;

// Puts the letters into the title, the unit name, the item's note and the document's note, while
// the caller chooses the description. Amounts are those of SaleData.
std::string LetterSale(const std::string& documentId, const std::string& description)
{
    return "<data documentId=\"" + documentId + "\"><title>" + L + "</title>" + Vat +
           "<items><item type=\"positive\"><id>1</id><price vatRate=\"20\" nullVatRateReason=\"\">1.2</price>"
           "<unitPrice>1.2</unitPrice><unitName>" + L + "</unitName><quantity>1</quantity><description>" +
           description + "</description><notes><note>" + L +
           "</note></notes></item></items><prices><price vatLevel=\"0\">1.2</price><price vatLevel=\"1\">0</price>"
           "<price vatLevel=\"2\">0</price><price vatLevel=\"3\">0</price><price vatLevel=\"4\">0</price></prices>"
           "<payments><unit name=\"EUR\">1.2</unit></payments><notes><note>" + L + "</note></notes></data>";
}

// Letters stand in the customer's name, in the VAT id and in the referenced receipt. Constants of
// one file are initialized from top to bottom, so L and Vat must stay defined above this text.
const std::string LetterRefund =
    "<data documentId=\"{LETTERS-2}\"><partnerInfo><name>" + L + "</name><registrationId type=\"vatId\">" + L +
    "</registrationId></partnerInfo><title>Vratenie</title>" + Vat +
    "<items><item type=\"positive\"><id>1</id><referenceReceiptId>" + L +
    "</referenceReceiptId><price vatRate=\"20\" nullVatRateReason=\"\">1.2</price><unitPrice>1.2</unitPrice>"
    "<unitName>ks</unitName><quantity>1</quantity><description>Chlieb</description></item></items><prices>"
    "<price vatLevel=\"0\">1.2</price><price vatLevel=\"1\">0</price><price vatLevel=\"2\">0</price>"
    "<price vatLevel=\"3\">0</price><price vatLevel=\"4\">0</price></prices><payments><unit name=\"EUR\">1.2"
    "</unit></payments></data>";

// Six address fields hold the letters, but the command carries five: the name of the place is not
// sent.
const std::string LetterLocation =
    "<data documentId=\"{LETTERS-3}\"><register>88812345678900001</register><address><name type=\"mobile\">" + L +
    "</name><street><name>" + L + "</name><localNum>" + L + "</localNum><globalNum>" + L +
    "</globalNum></street><city>" + L + "</city><postalCode>" + L + "</postalCode></address><misc>trh</misc></data>";

// The text is longer than the 20 characters of a display line, so the display cases also test the
// cut.
const std::string LetterDisplay = "<data><lines><line id=\"1\">" + L + "</line></lines></data>";

// One request with optional changes to the settings and to the register before it runs. The bodies
// are looked up singly and in any order, unlike the full list of TKindCase.
struct TLetterCase {
    const char* name;
    std::string type;
    std::string data;
    // May be empty, as may setUp. Both are tested before use, since calling an empty std::function
    // throws.
    std::function<void(TLumoFiskalProHwInstance&)> configure;
    std::function<void(TFiPRegisterSim&)> setUp;
    std::vector<std::string> bodies;  // request bodies the register must have taken, byte for byte
    std::vector<std::string> inAnswer;  // UTF-8 texts the windows-1250 answer must carry
};

inline void PrintTo(const TLetterCase& c, std::ostream* os)
{
    *os << c.name;
}

class FiskalProLetters : public FiskalProProgram, public testing::WithParamInterface<TLetterCase> {
protected:
    // The fixture's instance again, with the case's settings.
    void Configure()
    {
        // Starts from a new configuration and overwrites the file saved by the base constructor,
        // so the settings needed from there are repeated here. It has to run before Run.
        auto cfg = programtest::NewProgramCfg(base);
        programtest::AddCaller(*cfg, "LEDRA", "KASA");
        cfg->callers().Items(0)->transformation().item.SetMainLine("#itDesc:MAX40@L#");
        auto* instance = &programtest::AddInstance<TLumoFiskalProHwInstance>(*cfg, "KASA");
        instance->comPort = "COM" + std::to_string(Port);
        instance->rsWait = instancetest::UnhurriedAnswerWaitMs;
        instance->SetDisplayLinesCount(2);
        instance->SetDisplayLineCharsCount(20);
        instance->vatSetup.Level(1)->SetRate(Currency::fromInt(20));
        instance->vatSetup.Level(2)->SetRate(Currency::fromInt(10));
        instance->paymentsSetup.Items(0).Name = "Hotovost";
        // Set before the case's own changes, so that a case can still replace them, as
        // NotesWrappedByLetters does with mode 2.
        instance->notePrintMode = 1;
        instance->itemNotePrintMode = 1;
        if (GetParam().configure)
            GetParam().configure(*instance);
        std::string error;
        // ASSERT can be used here because the function returns void; in the constructor of the
        // base fixture only EXPECT is possible.
        ASSERT_TRUE(cfg->SaveToFile(base + "lumo.cfg", error)) << error;
    }
};

TEST_P(FiskalProLetters, ReachTheRegisterInItsCodePageAndComeBack)
{
    const auto& c = GetParam();
    Configure();
    if (c.setUp)
        c.setUp(reg);
    const std::string answer = Run(letters::RequestBytes(Request(c.type, c.data)));
    // The expected texts are given in UTF-8 and looked for in an answer that must be windows-1250.
    EXPECT_TRUE(letters::IsCp1250AnswerWith(answer, c.inAnswer));
    const auto bodies = Document();
    for (const auto& body : c.bodies)
        EXPECT_TRUE(HasBody(bodies, body)) << testing::PrintToString(body) << "\n" << testing::PrintToString(bodies);
}

// The five address fields of the location command, each led by its separator. The letters are the
// same in every field, so this case tests their encoding, and the RegisterLocation case tests
// their order.
const std::string Parts = "\\" + C + "\\" + C + "\\" + C + "\\" + C + "\\" + C;

// In the single-byte code pages one letter is one byte, so substr(0, 20) of the expected text is
// exactly the 20 letters of a display line. The display has its own code page: the 852 case
// changes only that. The bytes 8E BC sent by the register are Ž and Ľ in windows-1250 and must
// come back as these letters. The literal "\xC8" is split before "aj" because a is a hexadecimal
// digit and would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Program, FiskalProLetters,
    testing::Values(
        TLetterCase{"ItemTextUnitTitleAndNotes", "sale", LetterSale("{LETTERS-1}", L), {}, {},
                    {"FITEMT" + C, "FITEMU" + C, "FTEXT" + C}, {"code=\"2001\""}},
        TLetterCase{"NotesWrappedByLetters", "sale", LetterSale("{LETTERS-1}", "Chlieb"),
                    [](TLumoFiskalProHwInstance& i) { i.notePrintMode = 2; }, {},
                    // 39 letters fit the 41 of a note line whole, however many bytes their UTF-8 takes.
                    {"FTEXT" + C}, {"code=\"2001\""}},
        TLetterCase{"CustomerAndReferencedReceipt", "saleRefund", LetterRefund, {}, {},
                    {"FTCUSTOMER" + C, "FITEMO" + C}, {"code=\"2001\""}},
        TLetterCase{"InvoiceNumberAndText", "payment",
                    "<data documentId=\"{LETTERS-4}\"><number>" + L + "</number><description>" + L +
                        "</description><currencySymbol>EUR</currencySymbol><price>30.5</price><payments>"
                        "<unit name=\"EUR\">30.5</unit></payments></data>",
                    {}, {}, {"FTREFNR" + C, "FITEMT" + C}, {"code=\"2001\""}},
        TLetterCase{"LocationAddress", "registerLocation", LetterLocation, {}, {}, {"FSGPS2" + Parts},
                    {"code=\"2001\""}},
        TLetterCase{"TenderSymbolOfTheConfiguration", "cashIn",
                    "<data documentId=\"{LETTERS-5}\"><currencySymbol>EUR</currencySymbol><payments>"
                    "<unit name=\"EUR\">100</unit></payments></data>",
                    [](TLumoFiskalProHwInstance& i) { i.paymentsSetup.Items(0).Name = L; }, {}, {"FPAYR" + C},
                    {"code=\"2001\""}},
        TLetterCase{"DisplayIn1250", "displayText", LetterDisplay,
                    [](TLumoFiskalProHwInstance& i) { i.SetDspCodePage(LumoCodePage::CP1250); }, {},
                    {"FDISPT" + C.substr(0, 20)}, {"code=\"2001\""}},
        TLetterCase{"DisplayIn852", "displayText", LetterDisplay,
                    [](TLumoFiskalProHwInstance& i) { i.SetDspCodePage(LumoCodePage::CP852); }, {},
                    {"FDISPT" + letters::Cp852.substr(0, 20)}, {"code=\"2001\""}},
        TLetterCase{"SerialNumber", "getInfo", "<data/>", {},
                    [](TFiPRegisterSim& r) { r.SetSerialNumber("FP-" + C); }, {}, {"FP-" + L, "code=\"2001\""}},
        TLetterCase{"BillIdOfAnOfflineDocument", "sale", LetterSale("{LETTERS-6}", "Chlieb"), {},
                    [](TFiPRegisterSim& r) { r.SetOkpOnly("\x8E\xBC-OKP"); }, {},
                    {"<billId>ŽĽ-OKP</billId>", "code=\"2001\""}},
        TLetterCase{"BlockingDocument", "sale", LetterSale("{LETTERS-7}", "Chlieb"), {},
                    [](TFiPRegisterSim& r) { r.SetBlockingDocument("\x8E\xBC-BLOK", -100); }, {},
                    {"code=\"-1015\"", "ŽĽ-BLOK"}},
        TLetterCase{"LettersNoCodePageHolds", "sale", LetterSale("{LETTERS-8}", "Čaj " + letters::ForeignRefs), {},
                    {}, {"FITEMT\xC8" "aj " + letters::ForeignOnDevice}, {"code=\"2001\""}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
