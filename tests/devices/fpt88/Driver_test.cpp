// What the FPT88 driver writes for FPConnector, command line by command
// line, and what it makes of FPConnector's answers.
#include "devices/fpt88/LumoFPT88HwInstance.h"
#include "devices/fpt88/LumoFPT88SupportedHw.h"
#include "devices/fpt88/POSSFPT88Request.h"
#include "devices/fpt88/connector/FPT88ConnectorFiles.h"
#include "framework/LumoAppServices.h"
#include "library/PREVDtTm.h"
#include "posa/POSARequest.h"
#include "sim/FakeFPConnector.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QTemporaryDir>

#include <fstream>

using namespace fpt88;

namespace {

// Currency counts in ten-thousandths. The cast cuts toward zero, so half a unit is added away from
// zero first: 1.2345 * 10000 may land just below 12345 and still gives 12345, and -1.005 gives
// -10050.
Currency Money(double value)
{
    return Currency::fromRaw(static_cast<std::int64_t>(value * 10000 + (value < 0 ? -0.5 : 0.5)));
}

// "Hotovosť" as the printer's code page 852 has it.
std::string ToDeviceCodePageForTest()
{
    return devcommon::ToDeviceCodePage("Hotovosť", LumoCodePage::CP852);
}

std::string H(const std::string& text)
{
    return TextToHex(text);
}

// The instance has its default settings and no configuration behind it. Tests change its fields
// before they build the command lines.
class FPT88Driver : public testing::Test {
protected:
    FPT88Driver() { instance.SetDefaults(); }

    // The number returned is the index of the line that decides about the whole request, or -1 if
    // there is none. A failed build is reported with its error text, and the test goes on with the
    // lines it got.
    std::vector<std::string> Build(const TPOSORequest& operation, int* number = nullptr)
    {
        TFPT88Commands commands;
        std::string error;
        EXPECT_TRUE(TLumoFPT88SupportedHw::BuildCommands(operation, instance, commands, error)) << error;
        if (number)
            *number = commands.number;
        return commands.lines;
    }

    // The price is passed as it is and not worked out from quantity and unit price, so a test has
    // to give three values that agree.
    static void AddItem(TPOSOSale& sale, TPOSOItemKind kind, const std::string& name, double quantity, double unitPrice,
                        double price, std::uint8_t vat = 1, const std::string& unit = "ks")
    {
        auto item = std::make_unique<TPOSOSaleItem>();
        item->kind = kind;
        item->description.mainLine = name;
        item->quantity = Money(quantity);
        item->unitPrice = Money(unitPrice);
        item->price = Money(price);
        item->vatLevel = vat;
        item->unitName = unit;
        sale.items.Add(std::move(item));
    }

    static void Pay(TPOSOSalePayments& payments, std::uint8_t id, double amount)
    {
        auto payment = std::make_unique<TPOSOSalePayment>();
        payment->paymentId = id;
        payment->amount = Money(amount);
        payments.Add(std::move(payment));
    }

    // Tender ids count from 0 in requests and from 1 for the printer. Tender 1 named "pl2" with
    // 6.00 gives "R", the fields "2" and "pl2", and "a6.00" after 1BB1.
    static std::string Tender(int id, const std::string& name, const std::string& amount)
    {
        return CommandLine("R", H(std::to_string(id + 1)) + FieldPart + H(name), H("a" + amount));
    }

    TLumoFPT88HwInstance instance{nullptr};
};

TEST_F(FPT88Driver, ReceiptOfOneItem)
{
    TPOSOSale sale;
    AddItem(sale, TPOSOItemKind::Sale, "Rohlik", 2, 1.2345, 2.47, 1);
    int number = 0;
    const auto lines = Build(sale, &number);
    const std::string cash = ToDeviceCodePageForTest();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "1BB0431BB3");
    // Quantity and unit price have four decimals and a comma, the line's amount two decimals and a
    // point. VAT level 1 becomes the letter "A".
    EXPECT_EQ(lines[1], "1BB044" + H("Rohlik") + "0A" + H("2,0000") + "0A" + H("1,2345") + "0A" + H("ks") + "1BB1" +
                            H("a2.47") + "1BB2" + H("A") + "1BB3");
    EXPECT_EQ(lines[2], "1BB054" "1BB1" + H("a2.47") + "1BB3");
    // No payment: the whole total on the primary tender.
    EXPECT_EQ(lines[3], Tender(0, cash, "2.47"));
    EXPECT_EQ(lines[4], "1BB0451BB3");
    // The deciding line is the end of the receipt: index 4 of the five lines for header, item,
    // subtotal, tender and end.
    EXPECT_EQ(number, 4);
}

TEST_F(FPT88Driver, RefundReceipt)
{
    TPOSOSale sale;
    AddItem(sale, TPOSOItemKind::Refund, "Vratka", 1, 3, 3, 2, "");
    AddItem(sale, TPOSOItemKind::Refund, "Vratka2", 1, 1, 1, 2);
    // The payment is given to show that a receipt of refunds alone writes no tender line for it.
    Pay(sale.payments, 0, 4);
    const auto lines = Build(sale);
    ASSERT_EQ(lines.size(), 5u);
    // Refunds alone open the receipt with "Cr" where a sale has "C". Their items are then written
    // as ordinary "D" lines with positive amounts.
    EXPECT_EQ(lines[0], "1BB0" + H("Cr") + "1BB3");
    // Form 0 lines; an empty unit is one blank.
    EXPECT_EQ(lines[1], "1BB044" + H("Vratka") + "0A" + H("1,0000") + "0A" + H("3,0000") + "0A" + H(" ") + "1BB1" +
                            H("a3.00") + "1BB2" + H("B") + "1BB3");
    // Both refunds add up to 3 + 1 = 4.00, again without a sign.
    EXPECT_EQ(lines[3], "1BB054" "1BB1" + H("a4.00") + "1BB3");
    EXPECT_EQ(lines[4], "1BB0451BB3");  // no tender lines
}

TEST_F(FPT88Driver, MixedReceiptWritesTheRefundAsReturn)
{
    TPOSOSale sale;
    AddItem(sale, TPOSOItemKind::Sale, "A", 1, 5, 5);
    AddItem(sale, TPOSOItemKind::Refund, "B", 1, 2, 2, 3);
    AddItem(sale, TPOSOItemKind::Discount, "Zlava", 1, 0.5, 0.5);
    AddItem(sale, TPOSOItemKind::Sale, "Free", 1, 0, 0);
    int number = 0;
    const auto lines = Build(sale, &number);
    EXPECT_EQ(lines[0], "1BB0431BB3");
    // Next to a sale the header stays "C" and the refund becomes a "d" line, whose "E" in front of
    // the amount takes it off the total. The discount below uses "d" as well, with "D" before the
    // amount and no quantity, price or unit.
    EXPECT_EQ(lines[2], "1BB064" + H("B") + "0A" + H("1,0000") + "0A" + H("2,0000") + "0A" + H("ks") + "0A" + H("a") +
                            "1BB1" + H("E2.00") + "1BB2" + H("C") + "1BB3");
    EXPECT_EQ(lines[3], "1BB064" + H("Zlava") + "0A" + H("a") + "1BB1" + H("D0.50") + "1BB2" + H("A") + "1BB3");
    // The item of price 0 has no line: header, 3 items, subtotal, cash, end.
    EXPECT_EQ(lines[4], "1BB054" "1BB1" + H("a2.50") + "1BB3");
    EXPECT_EQ(number, 6);
    EXPECT_EQ(lines.size(), 7u);
}

TEST_F(FPT88Driver, TitleAndFootersShareTwelveLines)
{
    TPOSOSale sale;
    AddItem(sale, TPOSOItemKind::Sale, "A", 1, 1, 1);
    // With ten characters to a line the title breaks into "aaaa bbbb", "cccc dddd" and "eeee",
    // since a third word would need 14.
    instance.nonFiscalLineLength = 10;
    sale.title = "aaaa bbbb cccc dddd eeee";  // three lines of 10
    for (int i = 0; i < 15; ++i)
        sale.description.footerLines.push_back("F" + std::to_string(i));
    const auto lines = Build(sale);
    int texts = 0;
    for (const auto& line : lines)
        texts += line.rfind("1BB053", 0) == 0 ? 1 : 0;
    // Twelve text lines are the limit for title and footers together. The title takes three, so F0
    // to F8 fit and the last six of the 15 footers are dropped.
    EXPECT_EQ(texts, 12);
    // The texts follow the header, the item and the subtotal, so the title starts at index 3 and
    // the footers at index 6.
    EXPECT_EQ(lines[3], "1BB053" + H("aaaa bbbb") + "1BB3");
    EXPECT_EQ(lines[6], "1BB053" + H("F0") + "1BB3");
    EXPECT_EQ(lines[14], "1BB053" + H("F8") + "1BB3");
}

struct TPayCase {
    const char* name;
    std::vector<std::pair<std::uint8_t, double>> payments;
    std::vector<std::pair<int, std::string>> lines;  // tender id, amount
};

void PrintTo(const TPayCase& c, std::ostream* os)
{
    *os << c.name;
}

// FPT88Driver already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class FPT88Tenders : public FPT88Driver, public testing::WithParamInterface<TPayCase> {};

TEST_P(FPT88Tenders, ShareTheTotal)
{
    TPOSOSale sale;
    AddItem(sale, TPOSOItemKind::Sale, "A", 1, 10, 10);
    for (const auto& [id, amount] : GetParam().payments)
        Pay(sale.payments, id, amount);
    const auto lines = Build(sale);
    // Cuts off the header, the item and the subtotal in front and the end line behind, which
    // leaves the tender lines in the order they were written.
    std::vector<std::string> tenders(lines.begin() + 3, lines.end() - 1);
    std::vector<std::string> expected;
    for (const auto& [id, amount] : GetParam().lines)
        expected.push_back(Tender(id, id == 0 ? ToDeviceCodePageForTest() : "pl" + std::to_string(id + 1), amount));
    EXPECT_EQ(tenders, expected);
}

// The total is 10. Cash may exceed what is left: after 6.00 by card the full 5.00 is written. A
// card may not: 12 is cut to 10.00, and the next tender gets no line because nothing remains.
// Tender 40 is unknown and skipped, so after 4.00 by card the missing 6.00 goes to the primary
// tender.
INSTANTIATE_TEST_SUITE_P(
    Payments, FPT88Tenders,
    testing::Values(TPayCase{"CardAndCash", {{1, 6}, {0, 5}}, {{1, "6.00"}, {0, "5.00"}}},
                    TPayCase{"CardAboveTotal", {{1, 12}, {2, 3}}, {{1, "10.00"}}},
                    TPayCase{"NoPayment", {}, {{0, "10.00"}}},
                    TPayCase{"UnknownTenderIgnored", {{40, 3}, {1, 4}}, {{1, "4.00"}, {0, "6.00"}}}),
    [](const testing::TestParamInfo<TPayCase>& info) { return std::string(info.param.name); });

TEST_F(FPT88Driver, InvoicePayment)
{
    TPOSOPayment payment;
    auto item = std::make_unique<TPOSOPaymentItem>();
    item->amount = Money(12.5);
    item->description.mainLine = "Faktura";
    payment.items.Add(std::move(item));
    payment.number = "2024001";
    int number = 0;
    auto lines = Build(payment, &number);
    ASSERT_EQ(lines.size(), 3u);
    // The number of the invoice is appended to the text with a blank. The amount has a comma here,
    // unlike the tender and subtotal lines.
    EXPECT_EQ(lines[0], "1BB056" + H("Faktura 2024001") + "0A" + H("12,50") + "0A" + H("a") + "1BB3");
    EXPECT_EQ(lines[2], "1BB0451BB3");
    EXPECT_EQ(number, 2);

    instance.singleCommandInvoicePayment = true;
    instance.autoDrawerOpening = true;
    lines = Build(payment, &number);
    // As a single command the payment is complete in its first line, so the tender and end lines
    // fall away. The second line is the drawer command.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "1BB0" + H("X00") + H("1") + "1BB3");
    // Without an end line no command decides alone, so -1 makes each of the lines count when the
    // answer is judged.
    EXPECT_EQ(number, -1);

    // With both the text and the number empty, a default text in the printer's code page takes
    // their place.
    payment.items.Items(0)->description.mainLine.clear();
    payment.number.clear();
    lines = Build(payment);
    EXPECT_EQ(lines[0], "1BB056" + H(devcommon::ToDeviceCodePage("Úhrada faktury", LumoCodePage::CP852)) + "0A" + H("12,50") +
                            "0A" + H("a") + "1BB3");
}

TEST_F(FPT88Driver, CashInAndOut)
{
    TPOSOCashIn in;
    Pay(in.payments, 0, 50);
    // Tender 33 is not set up and gets no line, which leaves one line for the two payments.
    Pay(in.payments, 33, 1);
    auto lines = Build(in);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "1BB070" + H("I1") + "0A" + H("a50.00") + "1BB11BB3");
    TPOSOCashOut out;
    Pay(out.payments, 2, 7.5);
    instance.autoDrawerOpening = true;
    instance.defaultDrawer = 1;
    lines = Build(out);
    ASSERT_EQ(lines.size(), 2u);
    // "O" marks cash out as "I" marks cash in, followed by the tender number from 1: id 2 is
    // written as 3.
    EXPECT_EQ(lines[0], "1BB070" + H("O3") + "0A" + H("a7.50") + "1BB11BB3");
    // The drawer is also stored from 0 and sent from 1, so defaultDrawer 1 opens drawer 2.
    EXPECT_EQ(lines[1], "1BB0" + H("X00") + H("2") + "1BB3");
}

TEST_F(FPT88Driver, ReportsDisplayDrawerAndCopy)
{
    EXPECT_EQ(Build(TPOSOReportX()), std::vector<std::string>{"1BB04F1BB3"});
    EXPECT_EQ(Build(TPOSOReportZ()), std::vector<std::string>{"1BB0421BB3"});
    TPOSOReportIDate byDate;
    byDate.reportType = 1;
    byDate.dateFrom = EncodeDayNumber(5, 3, 2024);
    byDate.dateTo = EncodeDayNumber(31, 12, 2024);
    // For this report type the first date carries the letter "i". Dates are written as day, month
    // and two digits of the year.
    EXPECT_EQ(Build(byDate), std::vector<std::string>{"1BB048" + H("i05-03-24") + "1BB1" + H("31-12-24") + "1BB3"});
    TPOSOReportINumber byNumber;
    byNumber.numberFrom = 3;
    byNumber.numberTo = 12;
    EXPECT_EQ(Build(byNumber), std::vector<std::string>{"1BB048" + H("j3") + "1BB1" + H("12") + "1BB3"});
    TPOSODisplayText display;
    display.lines = {"Spolu 12.50"};
    // Each display line starts with its row, 0 or 1. Row 1 is sent even without a text, so that no
    // old text stays there.
    EXPECT_EQ(Build(display), (std::vector<std::string>{"1BB047" "1BB1" + H("0Spolu 12.50") + "1BB3",
                                                        "1BB047" "1BB1" + H("1") + "1BB3"}));
    EXPECT_EQ(Build(TPOSOOpenDrawer()), std::vector<std::string>{"1BB0" + H("X001") + "1BB3"});
    // The copy command is "CR" in capitals, while "Cr" opens a refund receipt. The letter case
    // must not be changed.
    EXPECT_EQ(Build(TPOSOLastBillCopy()), std::vector<std::string>{"1BB0" + H("CR") + "1BB3"});
}

TEST_F(FPT88Driver, RequestTextsLoseTheirControlBytes)
{
    TPOSOSale sale;
    AddItem(sale, TPOSOItemKind::Sale, "Ro\x1B" "hlik\n", 1, 1, 1, 1, "k\ts");
    sale.title = "Ti\x1Btle";
    const auto lines = Build(sale);
    // The first 6 characters are 1BB044, and the name has 6 letters of two digits each.
    EXPECT_EQ(lines[1].substr(0, 6 + 12), "1BB044" + H("Rohlik"));
    EXPECT_NE(lines[1].find(H("ks") + "1BB1"), std::string::npos);
    EXPECT_EQ(lines[3], "1BB053" + H("Title") + "1BB3");
    TPOSODisplayText display;
    // The literal is split because "B" is a hexadecimal digit and would otherwise be read as part
    // of the escape.
    display.lines = {"A\x1B" "B", "C\rD"};
    EXPECT_EQ(Build(display)[0], "1BB047" "1BB1" + H("0AB") + "1BB3");
    // A CR within a text is dropped and does not start a new display row.
    EXPECT_EQ(Build(display)[1], "1BB047" "1BB1" + H("1CD") + "1BB3");
}

TEST_F(FPT88Driver, RefusedKinds)
{
    TFPT88Commands commands;
    std::string error;
    EXPECT_FALSE(TLumoFPT88SupportedHw::BuildCommands(TPOSOBillCopy(), instance, commands, error));
    EXPECT_EQ(error, "Zařízení příkaz nepodporuje.");
    // Cleared so that the check below shows that the next two refusals set no text of their own.
    error.clear();
    EXPECT_FALSE(TLumoFPT88SupportedHw::BuildCommands(TPOSOReportZCopy(), instance, commands, error));
    EXPECT_FALSE(TLumoFPT88SupportedHw::BuildCommands(TPOSORegisterLocation(), instance, commands, error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(commands.lines.empty());
}

TEST_F(FPT88Driver, ItemAmountBeyondRangeRefusesTheSale)
{
    TPOSOSale sale;
    AddItem(sale, TPOSOItemKind::Sale, "A", 1, 1, 1);
    // Half the 64-bit range times a million cannot be held in a Currency, so the item's total
    // overflows whatever its price says.
    sale.items.Items(0)->unitPrice = Currency::fromRaw(INT64_MAX / 2);
    sale.items.Items(0)->quantity = Currency::fromInt(1000000);
    TFPT88Commands commands;
    std::string error;
    EXPECT_FALSE(TLumoFPT88SupportedHw::BuildCommands(sale, instance, commands, error));
    EXPECT_FALSE(error.empty());
    // The refusal leaves no lines behind, so a caller cannot send the beginning of a receipt that
    // was never finished.
    EXPECT_TRUE(commands.lines.empty());
}

TEST(FPT88Values, ItemTotalCutsToThreeDecimalsThenRounds)
{
    Currency total;
    // 1.2345 * 2 is 2.4690, cut to 2.469 and rounded to 2.47.
    ASSERT_TRUE(TLumoFPT88SupportedHw::ItemTotal(Money(1.2345), Money(2), total));
    EXPECT_EQ(total, Money(2.47));
    ASSERT_TRUE(TLumoFPT88SupportedHw::ItemTotal(Money(0.3333), Money(3), total));  // 0.9999 -> 0.999 -> 1.00
    EXPECT_EQ(total, Money(1));
    ASSERT_TRUE(TLumoFPT88SupportedHw::ItemTotal(Money(0.0049), Money(1), total));  // 0.004 -> 0.00
    EXPECT_EQ(total, Money(0));
    // The sign is dropped: -1.005 becomes 1.005, and the 5 in the third decimal rounds up to 1.01.
    ASSERT_TRUE(TLumoFPT88SupportedHw::ItemTotal(Money(-1.005), Money(1), total));
    EXPECT_EQ(total, Money(1.01));
}

TEST(FPT88Values, SerialNumberOfTheStatusAnswer)
{
    // The serial number stands after the four bytes 1B 72 00 41 and ends at the first 0A. What
    // follows, here 30 30, is not part of it.
    const std::string line = "1B" "72" "00" "41" + TextToHex("ABC") + "0A" "3030";
    EXPECT_EQ(TLumoFPT88SupportedHw::ExtractSerialNumber(line), "ABC");
    // The third byte must be 00. With 01 there the line gives no serial number, although the text
    // is present.
    EXPECT_EQ(TLumoFPT88SupportedHw::ExtractSerialNumber("1B7201" "41" + TextToHex("ABC") + "0A"), "");
    EXPECT_EQ(TLumoFPT88SupportedHw::ExtractSerialNumber("1B720041"), "");
    // An LF directly after the four bytes leaves an empty serial number, and a line that ends
    // there is treated the same way.
    EXPECT_EQ(TLumoFPT88SupportedHw::ExtractSerialNumber("1B720041" "0A"), "");
}

// --- results from answer files ---

class FPT88Results : public testing::Test {
protected:
    // Each call writes a file of its own, so one test can judge several answers. The temporary
    // stream is closed at the end of its statement, before the name is returned.
    std::string Answer(const std::string& text)
    {
        const std::string file = dir.path().toStdString() + "/answer" + std::to_string(++count) + ".txt";
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // number is the index of the deciding command or -1, and commands is how many were written.
    // Both are set by hand here because no request is built, and they must fit the answer file
    // that the test passes.
    std::unique_ptr<TPOSOResponse> Result(TPOSOOperationType kind, const std::string& file, int number, int commands)
    {
        TPOSSFPT88Response response(dir.path().toStdString());
        response.SetAnswerFileName(file);
        response.number = number;
        response.commands = commands;
        TLumoFPT88SupportedHw driver(nullptr);
        TPOSARequest request;
        auto result = driver.BuildResponse(request, response, kind, "{REQ}");
        response.AnswerFile.Release();  // the test keeps its files
        return result;
    }
    QTemporaryDir dir;
    int count = 0;
};

TEST_F(FPT88Results, GetInfoReadsReadinessAndSerial)
{
    // A status request is answered with data that starts with ESC instead of "06". The same line
    // provides the serial number.
    const auto result = Result(TPOSOOperationType::GetInfo,
                               Answer("{REQ}\nFPC\n0\n" + sim::TFakeFPConnector::StatusAnswer("SN77") + "\n1B2B0900000000\n"),
                               -1, 1);
    auto* info = dynamic_cast<TPOSORsGetInfo*>(result.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->result, TPOSOResult::Ok);
    EXPECT_TRUE(info->ready);
    EXPECT_EQ(info->serialNumber, "SN77");
    EXPECT_EQ(info->id, "{REQ}");
}

TEST_F(FPT88Results, SaleDecidedByItsEndLine)
{
    // Four command lines; the end line (index 2) decides, the drawer (index 3) answered too.
    const std::string ok = "1B2B0900000000";
    // Index 1 is answered with 15 and error 57, yet the sale is good: index 2 decides, and all
    // four commands have an answer.
    auto result = Result(TPOSOOperationType::Sale,
                         Answer("{REQ}\nFPC\n0\n06\n" + ok + "\n15\n1B2B09000057\n06\n" + ok + "\n06\n" + ok + "\n"), 2, 4);
    EXPECT_EQ(result->result, TPOSOResult::Ok);
    // This points into the object owned by result and must not be used after result is assigned
    // again below.
    auto* sale = dynamic_cast<TPOSORsSale*>(result.get());
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(sale->billId, "");
    // FPConnector stopped after the end line: the drawer line is unanswered.
    result = Result(TPOSOOperationType::Sale,
                    Answer("{REQ}\nFPC\n0\n06\n" + ok + "\n06\n" + ok + "\n06\n" + ok + "\n"), 2, 4);
    // Nine lines cover three commands, but four were written. The missing answer makes it an error
    // even though the deciding end line is good.
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_NE(result->deviceMessage.find("Cmd(4/3)="), std::string::npos) << result->deviceMessage;
}

TEST_F(FPT88Results, MissingOrUnreadableAnswerIsADeviceError)
{
    for (const auto kind : {TPOSOOperationType::Ping, TPOSOOperationType::Sale, TPOSOOperationType::OpenDrawer,
                            TPOSOOperationType::LastBillCopy}) {
        // A file that cannot be read still gives a result object, so the caller can report the
        // error in the usual way.
        const auto result = Result(kind, dir.path().toStdString() + "/none.txt", -1, 1);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    }
    // The driver does not support this kind of request and returns null even though there is an
    // answer file, so callers must check the pointer.
    EXPECT_EQ(Result(TPOSOOperationType::BillCopy, Answer("x"), -1, 1), nullptr);
}

TEST_F(FPT88Results, OpenDrawerAndCopyKeepTheirOwnId)
{
    const auto result = Result(TPOSOOperationType::OpenDrawer, Answer("{REQ}\nFPC\n0\n06\n1B2B0900000000\n"), -1, 1);
    EXPECT_EQ(result->result, TPOSOResult::Ok);
    // This result does not take over the id passed in, whereas the one for GetInfo does.
    EXPECT_NE(result->id, "{REQ}");
}

TEST_F(FPT88Results, ResetAnswer)
{
    bool error = false;
    TLumoFPT88SupportedHw::CheckResetAnswer(Answer("{REQ}\nFPC\n0\n06\n1B2B0900000000\n"), "{REQ}", error);
    EXPECT_FALSE(error);
    // One variable serves all three calls, so this one has to turn the false of the good answer
    // into true. A reset without an answer file counts as failed.
    TLumoFPT88SupportedHw::CheckResetAnswer(dir.path().toStdString() + "/none", "{REQ}", error);
    EXPECT_TRUE(error);
    TLumoFPT88SupportedHw::CheckResetAnswer(Answer("{REQ}\nFPC\n0\n15\n1B2B09000052\n"), "{REQ}", error);
    EXPECT_TRUE(error);
}

}  // namespace
