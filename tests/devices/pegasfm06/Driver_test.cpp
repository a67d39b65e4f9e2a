// What the PegasFM06 driver writes for PegasServer, line by line, for every
// operation kind, and what it makes of PegasServer's result files.
#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"
#include "devices/pegasfm06/LumoPegasFM06SupportedHw.h"
#include "devices/pegasfm06/POSSPegasFM06Request.h"
#include "framework/LumoAppServices.h"
#include "library/PREVDtTm.h"
#include "posa/POSARequest.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QTemporaryDir>

#include <fstream>

using namespace pegasfm06;
using Lines = std::vector<std::string>;

namespace {

Currency Money(double value)
{
    // The half added before the truncating cast rounds to the nearest ten-thousandth. 9.98 * 10000
    // may land just under 99800 in binary, and the cast would then lose one raw unit and spoil the
    // exact text comparisons.
    return Currency::fromRaw(static_cast<std::int64_t>(value * 10000 + (value < 0 ? -0.5 : 0.5)));
}

class PegasDriver : public testing::Test {
protected:
    PegasDriver() { instance.SetDefaults(); }

    // A refused operation fails the test but does not stop it: the driver's error is printed and
    // whatever lines exist are returned, so a caller that indexes them relies on a successful
    // build.
    Lines Build(const TPOSORequest& operation, bool* lastEnded = nullptr)
    {
        TPegasFM06Lines script;
        std::string error;
        EXPECT_TRUE(TLumoPegasFM06SupportedHw::BuildScript(operation, instance, script, error)) << error;
        if (lastEnded)
            *lastEnded = script.lastLineEnded;
        return script.lines;
    }
    // The payment lines of a script.
    static Lines Payments(const Lines& lines)
    {
        Lines out;
        for (const auto& line : lines)
            if (line.rfind("payment:", 0) == 0)
                out.push_back(line);
        return out;
    }
    // price is the value of the whole line and the unit price is derived from it: 2.4 for 2 pieces
    // gives 1.2. quantity must therefore not be zero. The returned reference points to the item
    // now held by sale.items.
    static TPOSOSaleItem& AddItem(TPOSOSale& sale, TPOSOItemKind kind, const std::string& name, double price,
                                  double quantity = 1)
    {
        auto item = std::make_unique<TPOSOSaleItem>();
        item->kind = kind;
        item->description.mainLine = name;
        item->price = Money(price);
        item->quantity = Money(quantity);
        item->unitPrice = Money(price / quantity);
        item->vatLevel = 1;
        item->unitName = "ks";
        return *sale.items.Add(std::move(item));
    }
    static void Pay(TPOSOSalePayments& payments, std::uint8_t id, double amount)
    {
        auto payment = std::make_unique<TPOSOSalePayment>();
        payment->paymentId = id;
        payment->amount = Money(amount);
        payments.Add(std::move(payment));
    }

    TLumoPegasFM06HwInstance instance{nullptr};
};

TEST_F(PegasDriver, SaleScript)
{
    TPOSOSale sale;
    auto& item = AddItem(sale, TPOSOItemKind::Sale, "Chlieb", 2.4, 2);
    item.description.preLines = {"pred 1", "pred 2", "pred 3"};
    item.notes = {"poznamka 1", "poznamka 2"};
    instance.itemNotePrintMode = 1;
    AddItem(sale, TPOSOItemKind::Refund, "Vratka", 1);
    Pay(sale.payments, 0, 1.4);
    sale.title = "Predaj";
    sale.description.footerLines = {"Dakujeme"};
    // Numbers run over paragonBegin, items, payments, announcements and paragonEnd, here 0 to 6;
    // setPreline, setPostline and getVariable carry none. Of three pre-lines and two notes the
    // first of each is written, ahead of the item. The total is 2.4 - 1 = 1.4, tender 0 goes out
    // as 16 and VAT level 1 as A.
    EXPECT_EQ(Build(sale), (Lines{"paragonBegin:0,0,0,0,0,0", "setPreline:pred 1", "setPostline:poznamka 1",
                                  "itemSale:1,Chlieb,2.4,A,2,1.2,ks", "itemReturn:2,Vratka,1,A,1,1,ks",
                                  "payment:3,16,1.4,1.4,0,Hotovost", "printAnnouncement:4,Predaj",
                                  "printAnnouncement:5,Dakujeme", "paragonEnd:6,0", "getVariable:E21",
                                  "getVariable:E81"}));
}

TEST_F(PegasDriver, TrainingModeDrawerAndDocumentTypes)
{
    TPOSOSale sale;
    AddItem(sale, TPOSOItemKind::Sale, "A", 1);
    instance.saleTrainingModeActive = true;
    instance.autoDrawerOpening = true;
    instance.defaultDrawer = 1;
    instance.grafickaHlavickaType = 3;
    instance.grafickaPatickaType = 6;
    auto lines = Build(sale);
    EXPECT_EQ(lines.front(), "paragonBegin:0,4,0,0,0,3");
    // Counted from the end, where the drawer sequence and two getVariable lines follow. Number 3
    // shows that a line numbered 2 stands after the item, although the sale was given no payment.
    EXPECT_EQ(lines[lines.size() - 4], "paragonEnd:3,6");
    EXPECT_EQ(lines[lines.size() - 3], "setEscapeSequence:~1B~70~01~20~80");
    TPOSOCashIn cash;
    Pay(cash.payments, 0, 50);
    instance.autoDrawerOpening = false;
    lines = Build(cash);
    // Training mode is still on, yet a cash-in keeps its own type 5. After the text come 0 for a
    // deposit or 1 for a withdrawal, the amount and the tender.
    EXPECT_EQ(lines, (Lines{"paragonBegin:0,5,0,0,0,3", "depositeInDrawer:1,Vklad Hotovost,0,50,16", "paragonEnd:2,6",
                            "getVariable:E21", "getVariable:E81"}));
    TPOSOCashOut out;
    Pay(out.payments, 1, 20);
    Pay(out.payments, 40, 20);  // no such tender
    lines = Build(out);
    EXPECT_EQ(lines[1], "depositeInDrawer:1," + devcommon::ToDeviceCodePage("Výběr Karta", LumoCodePage::CP1250) + ",1,20,1");
    // Begin, one withdrawal, end and two queries: the unknown tender leaves no line and does not
    // make the build fail.
    EXPECT_EQ(lines.size(), 5u);
    // The drawer of its own always opens.
    EXPECT_EQ(Build(TPOSOOpenDrawer()), Lines{"setEscapeSequence:~1B~70~01~20~80"});
}

struct TPayCase {
    const char* name;
    std::vector<std::pair<std::uint8_t, double>> payments;
    // Signed: below zero the sale is built from a refund item of the absolute value.
    double total;
    Lines lines;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TPayCase; without it a failing case is shown as raw bytes.
void PrintTo(const TPayCase& c, std::ostream* os)
{
    *os << c.name;
}

class PegasPayments : public PegasDriver, public testing::WithParamInterface<TPayCase> {};

TEST_P(PegasPayments, ShareTheTotal)
{
    // Cash is rounded to 0.05, upwards from a remainder of 0.025. 9.98 is 0.03 above 9.95, so cash
    // becomes 10. 10.02 is 0.02 above 10 and would go down, leaving 0.02 unpaid, which comes back
    // on the cash line as 10.02.
    auto& cash = *instance.paymentsSetup.FindById(0);
    cash.Round.minimal = Money(0.05);
    cash.Round.upBorder = Money(0.025);
    TPOSOSale sale;
    AddItem(sale, GetParam().total < 0 ? TPOSOItemKind::Refund : TPOSOItemKind::Sale, "A", std::abs(GetParam().total));
    for (const auto& [id, amount] : GetParam().payments)
        Pay(sale.payments, id, amount);
    EXPECT_EQ(Payments(Build(sale)), GetParam().lines);
}

// A total of 10 with 6 by card leaves 4, written on cash ahead of the card. The order of payments
// matters: 20 in cash first covers the total and the card's 5 gets no line, while a card given
// first keeps its 5 and the cash its 20. A negative total goes whole to tender 16, whatever tender
// was given.
INSTANTIATE_TEST_SUITE_P(
    Tenders, PegasPayments,
    testing::Values(
        TPayCase{"RefundTotalOnThePrimaryTender", {{1, 5}}, -5, {"payment:2,16,-5,-5,0,Hotovost"}},
        TPayCase{"RestOnThePrimaryTenderFirst", {{1, 6}}, 10, {"payment:2,16,10,4,0,Hotovost", "payment:3,1,10,6,0,Karta"}},
        TPayCase{"CashCoversTheTotal", {{0, 20}, {1, 5}}, 10, {"payment:2,16,10,20,0,Hotovost"}},
        TPayCase{"CardFirstThenCash", {{1, 5}, {0, 20}}, 10, {"payment:2,1,10,5,0,Karta", "payment:3,16,10,20,0,Hotovost"}},
        TPayCase{"CashRoundedUp", {{0, 9.98}}, 9.98, {"payment:2,16,9.98,10,0,Hotovost"}},
        TPayCase{"RestOfTheRoundingBackOnCash", {{0, 10.02}}, 10.02, {"payment:2,16,10.02,10.02,0,Hotovost"}},
        TPayCase{"ZeroPaymentHasNoLine", {{1, 0}, {0, 10}}, 10, {"payment:2,16,10,10,0,Hotovost"}}),
    [](const testing::TestParamInfo<TPayCase>& info) { return std::string(info.param.name); });

TEST_F(PegasDriver, InvoicePaymentTexts)
{
    TPOSOPayment payment;
    auto item = std::make_unique<TPOSOPaymentItem>();
    item->amount = Money(30.5);
    item->description.mainLine = "FV-42";
    payment.items.Add(std::move(item));
    auto refund = std::make_unique<TPOSOPaymentItem>();
    refund->amount = Money(0.5);
    refund->isRefund = true;
    payment.items.Add(std::move(refund));
    Pay(payment.payments, 0, 30);
    // The script holds bytes in the device's code page while this source is UTF-8, so accented
    // text is converted before comparing.
    const std::string prefix = devcommon::ToDeviceCodePage("ÚHRADA FA", LumoCodePage::CP1250);
    auto lines = Build(payment);
    EXPECT_EQ(lines[0], "paragonBegin:0,9,0,0,0,0");
    EXPECT_EQ(lines[1], "itemSale:1," + prefix + " FV-42,30.5,A,1,30.5,");
    // The refund has no description, yet the space after the prefix stays. It counts against the
    // invoice: 30.5 - 0.5 = 30, the total of the payment line.
    EXPECT_EQ(lines[2], "itemReturn:2," + prefix + " ,0.5,A,1,0.5,");
    EXPECT_EQ(lines[3], "payment:3,16,30,30,0,Hotovost");
    // With neither prefix nor description a fixed text is used, so the line does not go out
    // without a name.
    instance.paymentItemPrefix.clear();
    lines = Build(payment);
    EXPECT_EQ(lines[2], "itemReturn:2," + devcommon::ToDeviceCodePage("Úhrada faktury", LumoCodePage::CP1250) + ",0.5,A,1,0.5,");
}

TEST_F(PegasDriver, ReportsDisplayAndCopies)
{
    // Held as a table index and written one higher: 2 becomes 3 in both reports.
    instance.zxReportSubType = 2;
    EXPECT_EQ(Build(TPOSOReportX()), Lines{"printReport:X,3"});
    EXPECT_EQ(Build(TPOSOReportZ()), (Lines{"printReport:Z,3", "getVariable:E81"}));
    TPOSOReportIDate byDate;
    byDate.reportType = 1;
    byDate.dateFrom = EncodeDayNumber(1, 3, 2024);
    byDate.dateTo = EncodeDayNumber(31, 3, 2024);
    EXPECT_EQ(Build(byDate), Lines{"printIntervalFPD:0,01032024,31032024"});
    TPOSOReportINumber byNumber;
    byNumber.numberFrom = 10;
    byNumber.numberTo = 20;
    EXPECT_EQ(Build(byNumber), Lines{"printIntervalFPC:1,10,20"});
    TPOSODisplayText display;
    display.lines = {"Spolu 2,40"};
    bool ended = false;
    // A comma separates fields, so one inside a text gets a backslash. Padding counts the text
    // before that escape: 10 characters and 10 spaces fill a row of 20, and a blank second row
    // follows.
    EXPECT_EQ(Build(display, &ended),
              (Lines{"clearDisplay:0", "printDisplay:0,,Spolu 2\\,40" + std::string(10, ' ') + std::string(20, ' ')}));
    EXPECT_TRUE(ended);
    EXPECT_EQ(Build(TPOSOLastBillCopy()), Lines{"repeatParagon:"});
    TPOSOBillCopy copy;
    copy.reportZId = "15";
    copy.billId = "99";
    copy.billType = 1;
    // Report and bill number are each filled with zeros to five digits and joined.
    EXPECT_EQ(Build(copy), Lines{"printJournalStructU:0001500099"});
    TPOSOReportZCopy zCopy;
    zCopy.reportZId = "15";
    EXPECT_EQ(Build(zCopy), Lines{"printJournalStructZ:15,15"});
}

TEST_F(PegasDriver, RefusedKinds)
{
    TPegasFM06Lines script;
    std::string error;
    TPOSOBillCopy cash;
    cash.billType = 2;
    // A bill type that cannot be copied is refused with a message, a kind without a script with an
    // empty one. The text is cleared in between so that the first message is not mistaken for the
    // second.
    EXPECT_FALSE(TLumoPegasFM06SupportedHw::BuildScript(cash, instance, script, error));
    EXPECT_EQ(error, "Zařízení příkaz nepodporuje.");
    error.clear();
    EXPECT_FALSE(TLumoPegasFM06SupportedHw::BuildScript(TPOSORegisterLocation(), instance, script, error));
    EXPECT_EQ(error, "");
}

TEST_F(PegasDriver, RequestTextsCannotBreakTheScriptLine)
{
    TPOSOSale sale;
    // The literal is split because the A would otherwise be read as another digit of the hex
    // escape. CR, LF and the escape character each become one space, so CR LF leaves two.
    AddItem(sale, TPOSOItemKind::Sale, "Ro\r\nzok,\x1B" "A", 1);
    sale.description.footerLines = {"a\nb"};
    const auto lines = Build(sale);
    EXPECT_EQ(lines[1], "itemSale:1,Ro  zok\\, A,1,A,1,1,ks");
    EXPECT_EQ(lines[3], "printAnnouncement:3,a b");
}

TEST_F(PegasDriver, LineCounterWrapsAfterNine)
{
    TPOSOSale sale;
    // Item 0 follows paragonBegin as number 1, item 8 has 9, item 9 has 0 and item 10 has 1 again.
    for (int i = 0; i < 11; ++i)
        AddItem(sale, TPOSOItemKind::Sale, "I" + std::to_string(i), 1);
    const auto lines = Build(sale);
    EXPECT_EQ(lines[11], "itemSale:1,I10,1,A,1,1,ks");  // the twelfth numbered line
}

// --- results ---

class PegasResults : public testing::Test {
protected:
    std::string File(const std::string& text)
    {
        const std::string file = dir.path().toStdString() + "/r" + std::to_string(++count) + ".result";
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // commands is the number of script lines sent, without the data lines that begin with >. A
    // kind that has no response gives a null pointer.
    std::unique_ptr<TPOSOResponse> Result(TPOSOOperationType kind, const std::string& file, int commands)
    {
        TPOSSPegasFM06Response response(dir.path().toStdString());
        response.SetAnswerFileName(file);
        response.SetCommands(commands);
        TLumoPegasFM06SupportedHw driver(nullptr);
        TPOSARequest request;
        auto result = driver.BuildResponse(request, response, kind, "");
        response.AnswerFile.Release();
        return result;
    }
    QTemporaryDir dir;
    int count = 0;
};

TEST_F(PegasResults, SaleCarriesBillAndNextReportZ)
{
    // Each command is echoed behind its code and a query's data follows on its own line, so these
    // six lines answer four commands. The sale adds one to the 56 of E81, while the Z report below
    // takes its 57 as it is.
    const auto result = Result(TPOSOOperationType::Sale,
                               File("0/paragonBegin:0,0,0,0,0,0\r\n0/paragonEnd:1,0\r\n0/getVariable:E21\r\n>E21;123\r\n"
                                    "0/getVariable:E81\r\n>E81;56;0;0;0\r\n"),
                               4);
    auto* sale = dynamic_cast<TPOSORsSale*>(result.get());
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(sale->result, TPOSOResult::Ok);
    EXPECT_EQ(sale->billId, "123");
    EXPECT_EQ(sale->reportZId, "57");
    const auto z = Result(TPOSOOperationType::ReportZ, File("0/printReport:Z,1\r\n0/getVariable:E81\r\n>E81;57;0;0;0\r\n"), 2);
    EXPECT_EQ(dynamic_cast<TPOSORsReportZ*>(z.get())->reportZId, "57");
}

TEST_F(PegasResults, FailedLineIsADeviceErrorWithoutIds)
{
    const auto result =
        Result(TPOSOOperationType::Sale, File("0/paragonBegin:0,0,0,0,0,0\r\n97/itemSale:1,x\r\n"), 2);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_EQ(result->deviceMessage,
              "Cmd(2/2)=97 odmietnutie príkazu otvorenia účtenky z dôvodu prechodu 24:00h bez závierky");
    EXPECT_EQ(result->detailMessage, "Neprovedena denní závěrka.");
    EXPECT_EQ(dynamic_cast<TPOSORsSale*>(result.get())->billId, "");
}

TEST_F(PegasResults, ShortResultNamesTheFirstMissingLine)
{
    // Five commands were sent and two answered, so the third is the first without an answer. The 2
    // in the message counts answers, not commands, and -1 takes the place of the code that did not
    // come.
    const auto result = Result(TPOSOOperationType::Sale, File("0/paragonBegin:0,0,0,0,0,0\r\n0/itemSale:1,x\r\n"), 5);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_EQ(result->deviceMessage, "Cmd(3/2)=-1 bez odpovede tlačiarne");
}

TEST_F(PegasResults, OpenDrawerIsJudged)
{
    auto result = Result(TPOSOOperationType::OpenDrawer, File("52/setEscapeSequence:~1B~70~00~20~80\r\n"), 1);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    result = Result(TPOSOOperationType::OpenDrawer, File("0/setEscapeSequence:~1B~70~00~20~80\r\n"), 1);
    EXPECT_EQ(result->result, TPOSOResult::Ok);
}

TEST_F(PegasResults, SerialNumberFromTheTwoLineStatus)
{
    const auto result = Result(TPOSOOperationType::GetInfo, File("0/getVariable:E31\r\n>E31;PG77;1\r\n"), 1);
    auto* info = dynamic_cast<TPOSORsGetInfo*>(result.get());
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->ready);
    EXPECT_EQ(info->serialNumber, "PG77");
}

TEST_F(PegasResults, MissingResultFileIsADeviceError)
{
    const auto result = Result(TPOSOOperationType::ReportX, dir.path().toStdString() + "/none", 1);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    // This kind has no response at all, even when the file holds an answered command.
    EXPECT_EQ(Result(TPOSOOperationType::RegisterLocation, File("0/x\r\n"), 1), nullptr);
    EXPECT_TRUE(TLumoPegasFM06SupportedHw::ResultFailed(dir.path().toStdString() + "/none"));
    EXPECT_FALSE(TLumoPegasFM06SupportedHw::ResultFailed(File("0/destroyParagon:1,\r\n")));
}

}  // namespace
