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
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using sim::TFiPRegisterSim;

namespace {

constexpr int Port = 7;

using programtest::ReadFile;

std::string Request(const std::string& type, const std::string& data)
{
    return programtest::RequestText(type, data, "answer.ars", "\r\n");
}

const std::string Vat = "<vat><level id=\"0\">20</level><level id=\"1\">10</level><level id=\"2\">0</level>"
                        "<level id=\"3\">0</level><level id=\"4\">0</level></vat><currencySymbol>EUR</currencySymbol>";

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
        instance->rsWait = 2000;
        instance->SetDisplayLinesCount(2);
        instance->SetDisplayLineCharsCount(20);
        instance->vatSetup.Level(1)->SetRate(Currency::fromInt(20));
        instance->vatSetup.Level(2)->SetRate(Currency::fromInt(10));
        instance->paymentsSetup.Items(0).Name = "Hotovost";
        std::string error;
        EXPECT_TRUE(cfg->SaveToFile(base + "lumo.cfg", error)) << error;
    }

    // Runs `lumo <request file>` and returns the answer it delivered.
    std::string Run(const std::string& request)
    {
        const std::string file = dir.path().toStdString() + "/request.arq";
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << request;
        }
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
        auto bodies = reg.Bodies();
        if (!bodies.empty() && bodies.front() == "FRINFO")
            bodies.erase(bodies.begin());
        return bodies;
    }

    QTemporaryDir dir;
    std::string base;
    TFiPRegisterSim reg;
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

bool HasBody(const std::vector<std::string>& bodies, const std::string& body)
{
    return std::find(bodies.begin(), bodies.end(), body) != bodies.end();
}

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

class FiskalProEveryKind : public FiskalProProgram, public testing::WithParamInterface<TKindCase> {};

TEST_P(FiskalProEveryKind, IsServed)
{
    const auto& c = GetParam();
    const std::string answer = Run(Request(c.type, c.data));
    EXPECT_TRUE(Has(answer, "code=\"2001\"")) << answer;
    EXPECT_TRUE(Has(answer, c.answerPart)) << answer;
    EXPECT_EQ(Document(), c.bodies);
}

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
    const std::string answer = Run(Request("sale", SaleData("{SALE-1}", "Chlieb\\tmavy")));
    EXPECT_TRUE(Has(answer, "code=\"2001\"")) << answer;
    EXPECT_TRUE(Has(answer, "<billId>O-{SALE-1}</billId>")) << answer;
    const auto bodies = Document();
    ASSERT_GE(bodies.size(), 4u);
    EXPECT_EQ(bodies[0], "FTEKASASTATE");
    EXPECT_EQ(bodies[1], "FTUID{SALE-1}");
    EXPECT_EQ(bodies[2], "FTOPEN0");
    EXPECT_TRUE(HasBody(bodies, "FITEMA1.20")) << testing::PrintToString(bodies);
    EXPECT_TRUE(HasBody(bodies, "FITEMV1"));
    EXPECT_TRUE(HasBody(bodies, "FTOTA1.20"));
    EXPECT_TRUE(HasBody(bodies, "FPAYA1.20"));
    // The archive keeps the talk's communication log beside the request.
    std::string log;
    for (const auto& entry : fs::recursive_directory_iterator(base + "Data/Archive"))
        if (entry.path().extension() == ".srq")
            log = ReadFile(entry.path().string());
    EXPECT_TRUE(Has(log, "<Communication><etTalk ")) << log;
    EXPECT_TRUE(Has(log, "name=\"POSSSale\" result=\"ok\"")) << log;
    EXPECT_TRUE(Has(log, "<property name=\"uid\">{SALE-1}</property>")) << log;
    // The backslash of the article text would split the field: it goes as a blank.
    for (const auto& body : bodies) {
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
    EXPECT_TRUE(HasBody(bodies, "FTREFNRFV-2024-0042")) << testing::PrintToString(bodies);
    EXPECT_TRUE(HasBody(bodies, "FTOPEN10"));
    EXPECT_TRUE(HasBody(bodies, "FITEMA30.50"));
}

TEST_F(FiskalProProgram, SaleRefundOpensASaleDocumentWithReturnedLines)
{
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
    EXPECT_TRUE(HasBody(bodies, "FTOPEN11")) << testing::PrintToString(bodies);
    EXPECT_TRUE(HasBody(bodies, "FTOTA-30.50"));
}

TEST_F(FiskalProProgram, BillAndReportCopiesAreNotSupported)
{
    for (const std::string type : {"billCopy", "reportZCopy"}) {
        const std::string data = type == "billCopy"
                                     ? "<data><reportZId>15</reportZId><billId>99</billId><billType>sale</billType></data>"
                                     : "<data><reportZId>15</reportZId></data>";
        const std::string answer = Run(Request(type, data));
        EXPECT_TRUE(Has(answer, "code=\"-1012\"")) << answer;
        EXPECT_TRUE(Has(answer, "Zařízení příkaz nepodporuje.") ||
                    Has(answer, "Za\xF8\xEDzen\xED p\xF8\xEDkaz nepodporuje."))
            << answer;
        EXPECT_TRUE(Document().empty());
    }
}

TEST_F(FiskalProProgram, SaleBlockedByAnotherDocumentAnswers1015)
{
    reg.SetBlockingDocument("UID-BLOCKING-7", -100);
    const std::string answer = Run(Request("sale", SaleData("{SALE-2}")));
    EXPECT_TRUE(Has(answer, "code=\"-1015\"")) << answer;
    EXPECT_TRUE(Has(answer, "blockingDocumentId")) << answer;
    EXPECT_TRUE(Has(answer, "UID-BLOCKING-7")) << answer;
    // The register names no bill of the blocking document: the key stays out.
    EXPECT_FALSE(Has(answer, "blockingDocumentBillId")) << answer;
    EXPECT_TRUE(Has(answer, "Talk(1/1):POSSSale=error; Command(2/")) << answer;
    EXPECT_EQ(Document(), (std::vector<std::string>{"FTEKASASTATE", "FTERRUID"}));
}

TEST_F(FiskalProProgram, CloseRefusedByEKasaAnswers1015WithThisDocument)
{
    reg.QueueCode("FTCLOSE", 0x25);
    reg.QueueReply("FTERRUID", {.body = "{SALE-3}\\-851"});
    const std::string answer = Run(Request("sale", SaleData("{SALE-3}")));
    EXPECT_TRUE(Has(answer, "code=\"-1015\"")) << answer;
    EXPECT_TRUE(Has(answer, "{SALE-3}")) << answer;
    EXPECT_TRUE(Has(answer, "FTERRUID=37")) << answer;
}

TEST_F(FiskalProProgram, RefusedItemAnswers1009)
{
    reg.QueueCode("FITEMV", 0x1B);
    const std::string answer = Run(Request("sale", SaleData("{SALE-4}")));
    EXPECT_TRUE(Has(answer, "code=\"-1009\"")) << answer;
    EXPECT_TRUE(Has(answer, "FITEMV=27")) << answer;
    EXPECT_FALSE(Has(answer, "<billId>O-")) << answer;
}

}  // namespace
