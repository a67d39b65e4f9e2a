// The FiskalPro model driver: the talk of every operation kind, the talk
// callbacks while a document runs against the simulated register, and the
// device-neutral result of a finished talk. Program and register share a
// simulated clock: the answer waits are the same however busy the machine is.
#include "devices/fiskalpro/LumoFiskalProHwInstance.h"
#include "devices/fiskalpro/LumoFiskalProSupportedHw.h"
#include "framework/POSOResponse.h"
#include "library/PREVDtTm.h"
#include "platform/Clock.h"
#include "platform/ConvertError.h"
#include "platform/StringResources.h"
#include "platform/XmlDom.h"
#include "posa/POSARequest.h"
#include "sim/FiPRegisterSim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace {

using sim::TFiPRegisterSim;
using K = TPOSOOperationType;

constexpr int Port = 6;

// The frame carries four bytes before the body and one after it, so a frame of N bytes yields N -
// 5 characters. The frame must have at least five bytes: with fewer, the unsigned subtraction
// wraps or substr throws.
std::string BodyOf(const TFiPCommandTalk& commandTalk)
{
    const std::string frame = commandTalk.GetRequestText();
    return frame.substr(4, frame.size() - 5);
}

// Gives each command with its parameters, in talk order. The strings are copied out, so the result
// outlives the talk it was read from.
std::vector<std::string> Bodies(const TFiPTalk& talk)
{
    std::vector<std::string> out;
    for (int i = 0; i < talk.Count(); ++i)
        out.push_back(BodyOf(talk.Items(i)));
    return out;
}

// Gives the command names without parameters, for tests where order or presence counts and the
// values do not.
std::vector<std::string> Words(const TFiPTalk& talk)
{
    std::vector<std::string> out;
    for (int i = 0; i < talk.Count(); ++i)
        out.push_back(talk.Items(i).GetTalkName());
    return out;
}

bool Contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Price, unit price and quantity are raw Currency values in ten-thousandths: 30000 is 3.00 and a
// quantity of 20000 is 2.000. Amounts are normally passed positive and the kind decides the sign
// sent; the discount in SaleWithADiscountedItem is passed negative. The returned reference lets a
// test set rarer fields on the item the sale now owns.
TPOSOSaleItem& AddItem(TPOSOSale& sale, TPOSOItemKind kind, std::int64_t price, std::int64_t unitPrice,
                       std::int64_t quantity, const std::string& name = "Item", std::uint8_t vat = 1)
{
    auto item = std::make_unique<TPOSOSaleItem>();
    item->kind = kind;
    item->price = Currency::fromRaw(price);
    item->unitPrice = Currency::fromRaw(unitPrice);
    item->quantity = Currency::fromRaw(quantity);
    item->description.mainLine = name;
    item->unitName = "ks";
    item->vatLevel = vat;
    return *sale.items.Add(std::move(item));
}

// Takes whole currency units, unlike AddItem, which takes raw ten-thousandths: 20 here is 20.00.
void AddPayment(TPOSOSalePayments& payments, std::uint8_t id, std::int64_t units)
{
    auto payment = std::make_unique<TPOSOSalePayment>();
    payment->paymentId = id;
    payment->amount = Currency::fromInt(units);
    payments.Add(std::move(payment));
}

// Offers two ways to test: Build makes the talk without sending anything, while Run also executes
// it against the simulated register and turns the answer into the device-neutral response. Tests
// that must act between building and executing do the steps of Run themselves.
class FiskalProDriver : public testing::Test {
protected:
    FiskalProDriver()
    {
        instance.SetDefaults();
        instance.comPort = "COM" + std::to_string(Port);
        instance.rsWait = 1500;
        // The list counts from zero: entry 1 is tender number 2, which the payment tests see as
        // FPAYRKarta followed by FPAYI2.
        instance.paymentsSetup.Items(1).Name = "Karta";
    }

    std::unique_ptr<TPOSSFiskalProRequest> Build(const TPOSORequest& operation)
    {
        auto request = std::make_unique<TPOSSFiskalProRequest>(dir.path().toStdString());
        // Cleared first so that a message left by an earlier build cannot be taken for this one's.
        // Exceptions from BuildFor pass through to the test.
        error.clear();
        TLumoFiskalProSupportedHw::BuildFor(*request, operation, instance, error);
        return request;
    }

    // The register on the line, keeping the program's time.
    void ConnectRegister()
    {
        reg = std::make_unique<TFiPRegisterSim>();
        // The link sits in the same directory that Build hands to the request and carries the same
        // number as instance.comPort. If either differed, the program would not reach the
        // simulated register.
        reg->LinkAsPort(dir.path().toStdString() + "/ports", Port);
        // Without the shared clock the program's answer waits and the register's replies would run
        // on different times.
        reg->UseClock(clock);
    }

    // Builds, runs against the register and reads the result.
    std::unique_ptr<TPOSOResponse> Run(const TPOSORequest& operation)
    {
        // The register is created once and kept for later runs of the same test, along with its
        // recorded words and scripted replies. Tests that must script it before a document
        // therefore run a ping first, just to bring it into being.
        if (!reg)
            ConnectRegister();
        // Kept in the member because tests look at request->Talk after Run has returned. The next
        // Run replaces it, so pointers and ids taken from the old talk must be used before then.
        request = Build(operation);
        auto response = instance.Execute(*request, true);
        EXPECT_TRUE(response);
        if (!response)
            return nullptr;
        TLumoFiskalProSupportedHw driver(nullptr);
        TPOSARequest posa;
        // The operation type decides which response class comes back, and the tests cast the
        // result to it, for example to TPOSORsSale for a sale.
        return driver.BuildResponse(posa, *response, operation.GetOperationType(), {});
    }

    // One item on VAT index 1, quantity one. The total is in whole units: the default 100 becomes
    // a raw price of 1000000, which is 100.00. Alone it builds 14 commands: three before the item,
    // seven for it and four after it.
    std::unique_ptr<TPOSOSale> Sale(std::int64_t total = 100)
    {
        auto sale = std::make_unique<TPOSOSale>();
        sale->documentId = "DOC-1";
        AddItem(*sale, TPOSOItemKind::Sale, total * 10000, total * 10000, 10000, "Item", 1);
        sale->total = Currency::fromInt(total);
        return sale;
    }

    QTemporaryDir dir;
    platform::SimulatedClock clock;
    // Declared after the clock and before the register: members are destroyed in reverse order, so
    // the register goes first, then the installation, and the clock it refers to last.
    platform::ScopedClock installed{clock};
    TLumoFiskalProHwInstance instance{nullptr};
    std::unique_ptr<TFiPRegisterSim> reg;
    std::unique_ptr<TPOSSFiskalProRequest> request;
    std::string error;
};

// --- talks of the operations ---

TEST_F(FiskalProDriver, SaleWithADiscountedItem)
{
    auto sale = Sale();
    AddItem(*sale, TPOSOItemKind::Discount, -50000, 0, 0, "Zlava", 1);
    auto rq = Build(*sale);
    EXPECT_EQ(rq->Talk->Name, "POSSSale");
    // The discount adds four commands, not the seven of a sold item. No FPAY command appears here,
    // since payments are put in only while the talk runs, after the total.
    EXPECT_EQ(Words(*rq->Talk),
              (std::vector<std::string>{"FTEKASASTATE", "FTUID", "FTOPEN", "FITEMA", "FITEMP", "FITEMT", "FITEMQ",
                                        "FITEMU", "FITEMH", "FITEMV", "FIDISA", "FIDIST", "FITEMH", "FIDISV",
                                        "FTVATINFO", "FTOTA", "FTCLOSE", "FTDOCINFO"}));
    EXPECT_EQ(BodyOf(rq->Talk->Items(1)), "FTUIDDOC-1");
    EXPECT_EQ(BodyOf(rq->Talk->Items(2)), "FTOPEN0");
    EXPECT_EQ(BodyOf(rq->Talk->Items(10)), "FIDISA-5.00");
    EXPECT_EQ(BodyOf(rq->Talk->Items(12)), "FITEMHZ");
    EXPECT_EQ(rq->Talk->Holders.size(), 4u);
    // The talk keeps pointers to its own commands so that callbacks find them without searching.
    // They must point at the very elements in the list, which is why addresses and not contents
    // are compared.
    EXPECT_EQ(rq->Talk->UidTalk, &rq->Talk->Items(1));
    EXPECT_EQ(rq->Talk->TotalTalk, &rq->Talk->Items(15));
    EXPECT_EQ(rq->Talk->CloseTalk, &rq->Talk->Items(16));
    EXPECT_EQ(rq->Talk->DocInfoTalk, &rq->Talk->Items(17));
}

TEST_F(FiskalProDriver, SignsOfTheItemKinds)
{
    TPOSOSale sale;
    AddItem(sale, TPOSOItemKind::Refund, 30000, 15000, 20000);
    AddItem(sale, TPOSOItemKind::Correction, 30000, 15000, 20000);
    AddItem(sale, TPOSOItemKind::EmptyPackagesRefund, 10000, 10000, 10000);
    AddItem(sale, TPOSOItemKind::AdvanceDeduction, 10000, 10000, 10000);
    // The request from Build is a temporary that dies at the end of this statement, so the bodies
    // have to be copied out within it.
    auto bodies = Bodies(*Build(sale)->Talk);
    // Three commands precede the items and each item takes seven, so the items start at 3, 10, 17
    // and 24. The amount is the first command of an item and FITEMH the sixth, hence 15, 22 and 29
    // below.
    const std::vector<std::string> refund(bodies.begin() + 3, bodies.begin() + 10);
    EXPECT_EQ(refund, (std::vector<std::string>{"FITEMA-3.00", "FITEMP-1.500", "FITEMTItem", "FITEMQ-2.000",
                                                "FITEMUks", "FITEMHV", "FITEMV1"}));
    // A correction keeps the positive amount and is told apart by its FITEMH letter, while a
    // refund and returned packages are sent negative.
    EXPECT_EQ(bodies[10], "FITEMA3.00");
    EXPECT_EQ(bodies[15], "FITEMHO");
    EXPECT_EQ(bodies[17], "FITEMA-1.00");
    EXPECT_EQ(bodies[22], "FITEMHVO");
    EXPECT_EQ(bodies[29], "FITEMHOZ");
}

TEST_F(FiskalProDriver, ReferenceAndSpecialRegulationOnlyWhenGiven)
{
    TPOSOSale sale;
    AddItem(sale, TPOSOItemKind::Sale, 10000, 10000, 10000);
    auto& returned = AddItem(sale, TPOSOItemKind::Refund, 10000, 10000, 10000);
    returned.referenceReceiptId = "O-DOC-0";
    returned.nullVatRateReason = 2;
    const auto words = Words(*Build(sale)->Talk);
    // A count of one proves both halves: the refund carries the command and the plain item before
    // it does not.
    EXPECT_EQ(std::count(words.begin(), words.end(), "FITEMO"), 1);
    EXPECT_EQ(std::count(words.begin(), words.end(), "FITEMG"), 1);
    const auto bodies = Bodies(*Build(sale)->Talk);
    EXPECT_TRUE(Contains(bodies, "FITEMOO-DOC-0"));
    EXPECT_TRUE(Contains(bodies, "FITEMGPDP"));
}

TEST_F(FiskalProDriver, EmailParagonAndCustomer)
{
    auto sale = Sale();
    sale->receiptRequestType = 1;
    sale->receiptRequest = "a@b.sk";
    sale->paragon.number = "77";
    sale->paragon.issueDate = EncodeDayNumber(31, 1, 2024);
    // Seconds since midnight: 20 * 3600 + 15 * 60 is 72900, sent as 2015 right behind the date in
    // FTEKASADOCDT.
    sale->paragon.issueTime = 20 * 3600 + 15 * 60;
    sale->registrationId = "SK2020";
    sale->registrationIdType = 2;
    const auto bodies = Bodies(*Build(*sale)->Talk);
    // The order is part of the check: the e-mail goes out before FTOPEN, while the paragon and
    // customer data follow it.
    const std::vector<std::string> head(bodies.begin(), bodies.begin() + 8);
    EXPECT_EQ(head, (std::vector<std::string>{"FTEKASASTATE", "FTUIDDOC-1", "FTEKASAEMAILa@b.sk", "FTOPEN0",
                                              "FTEKASADOCNR77", "FTEKASADOCDT202401312015",
                                              "FTCUSTOMERSK2020", "FTCUSTIDIC_DPH"}));
}

TEST_F(FiskalProDriver, NoteLinesAreCutOrWrappedTo41)
{
    auto sale = Sale();
    const std::string note = "Toto je poznamka na blocku dlha presne padesiat zn";
    ASSERT_EQ(note.size(), 50u);
    sale->notes = {note};
    instance.notePrintMode = 1;
    auto hard = Bodies(*Build(*sale)->Talk);
    // Mode 1 cuts at 41 characters regardless of words: the first 38 end with "presne", so the row
    // ends in " pa", in the middle of "padesiat".
    EXPECT_TRUE(Contains(hard, "FTEXT" + note.substr(0, 41)));
    instance.notePrintMode = 2;
    auto wrapped = Bodies(*Build(*sale)->Talk);
    // Mode 2 breaks at the last space that fits, giving rows of 38 and 11 characters. The space at
    // the break is printed in neither row.
    EXPECT_TRUE(Contains(wrapped, "FTEXTToto je poznamka na blocku dlha presne"));
    EXPECT_TRUE(Contains(wrapped, "FTEXTpadesiat zn"));
    instance.notePrintMode = 0;
    const auto none = Words(*Build(*sale)->Talk);
    // Mode 0 drops the note altogether, so no FTEXT command is built, not even an empty one.
    EXPECT_FALSE(Contains(none, "FTEXT"));
}

TEST_F(FiskalProDriver, InvoicePaymentAndItsRefund)
{
    TPOSOPayment payment;
    payment.documentId = "PAY-1";
    auto item = std::make_unique<TPOSOPaymentItem>();
    item->amount = Currency::fromInt(150);
    item->description.mainLine = "FA 2024001";
    payment.items.Add(std::move(item));
    auto rq = Build(payment);
    EXPECT_EQ(rq->Talk->Name, "POSSPayment");
    // With no invoice number FTREFNR is still sent, without a parameter, so the commands behind it
    // keep their positions. The texts are expected in a single-byte code page, where \xDA and \xFA
    // are the accented capital and small u.
    EXPECT_EQ(Bodies(*rq->Talk),
              (std::vector<std::string>{"FTEKASASTATE", "FTUIDPAY-1", "FTREFNR", "FTOPEN10", "FITEMA150.00",
                                        "FITEMTFA 2024001", "FITEMV5", "FTEXT\xDAhrada fakt\xFAry", "FTVATINFO",
                                        "FTOTA150.00", "FTCLOSE", "FTDOCINFO"}));
    payment.number = "2024001";
    // The item's flag turns the whole document into a refund: talk name, FTOPEN parameter and
    // printed text all change, though the operation object stays the same type.
    payment.items.Items(0)->isRefund = true;
    rq = Build(payment);
    EXPECT_EQ(rq->Talk->Name, "POSSPaymentRefund");
    EXPECT_EQ(BodyOf(rq->Talk->Items(2)), "FTREFNR2024001");
    EXPECT_EQ(BodyOf(rq->Talk->Items(3)), "FTOPEN11");
    EXPECT_EQ(BodyOf(rq->Talk->Items(7)), "FTEXTStorno \xFAhrady fakt\xFAry");
}

TEST_F(FiskalProDriver, CashInAndOut)
{
    TPOSOCashIn in;
    in.documentId = "C-1";
    AddPayment(in.payments, 1, 20);
    AddPayment(in.payments, 2, 5);
    auto rq = Build(in);
    EXPECT_EQ(rq->Talk->Name, "POSSCash");
    // The total is the sum over the tenders, 20 + 5 = 25.00. The tenders themselves do not appear
    // in the talk as built.
    EXPECT_EQ(Bodies(*rq->Talk), (std::vector<std::string>{"FTEKASASTATE", "FTUIDC-1", "FTOPEN20", "FTEXTvklad",
                                                           "FTVATINFO", "FTOTA25.00", "FTCLOSE", "FTDOCINFO"}));
    TPOSOCashOut out;
    AddPayment(out.payments, 1, 10);
    const auto bodies = Bodies(*Build(out)->Talk);
    EXPECT_EQ(bodies[2], "FTOPEN21");
    // The literal is split because b and e are hex digits: written together, \xFDbe would be read
    // as one escape.
    EXPECT_EQ(bodies[3], "FTEXTv\xFD" "ber");
}

// One request against one display: how many lines the request has, how many rows and characters
// per row the display is set to, and the commands expected. Each row shown takes two commands,
// FDISPR for its number and FDISPT for its text.
struct TDisplayCase {
    const char* name;
    int lines;
    int displayLines;
    int chars;
    std::vector<std::string> bodies;
};

// The case's name in test listings.
inline void PrintTo(const TDisplayCase& c, std::ostream* os)
{
    *os << c.name;
}

class FiskalProDisplay : public FiskalProDriver, public testing::WithParamInterface<TDisplayCase> {};

TEST_P(FiskalProDisplay, ShowsTheRowsTheDisplayHas)
{
    const auto& c = GetParam();
    instance.SetDisplayLinesCount(c.displayLines);
    instance.SetDisplayLineCharsCount(c.chars);
    TPOSODisplayText display;
    for (int i = 1; i <= c.lines; ++i)
        display.lines.push_back("Riadok cislo " + std::to_string(i) + " je dost dlhy");
    auto rq = Build(display);
    // A talk must exist even when there is nothing to show; the Empty case then expects it to hold
    // no commands.
    ASSERT_TRUE(rq->Talk);
    EXPECT_EQ(rq->Talk->Name, "POSSDisplayText");
    EXPECT_EQ(Bodies(*rq->Talk), c.bodies);
}

// Excess lines are dropped: three lines on two rows give two pairs. Eight lines on eight rows
// still give six pairs. Texts are cut at the width without regard to words, so 20 characters of
// "Riadok cislo 1 je dost dlhy" end in "do".
INSTANTIATE_TEST_SUITE_P(
    Driver, FiskalProDisplay,
    testing::Values(TDisplayCase{"ThreeLinesOnTwo", 3, 2, 20,
                                 {"FDISPR1", "FDISPTRiadok cislo 1 je do", "FDISPR2", "FDISPTRiadok cislo 2 je do"}},
                    TDisplayCase{"EightLinesOnEight", 8, 8, 7,
                                 {"FDISPR1", "FDISPTRiadok ", "FDISPR2", "FDISPTRiadok ", "FDISPR3", "FDISPTRiadok ",
                                  "FDISPR4", "FDISPTRiadok ", "FDISPR5", "FDISPTRiadok ", "FDISPR6", "FDISPTRiadok "}},
                    TDisplayCase{"OneLine", 1, 2, 3, {"FDISPR1", "FDISPTRia"}},
                    TDisplayCase{"Empty", 0, 2, 20, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FiskalProDriver, UTF8DisplayIsCutOnWholeCharacters)
{
    instance.SetDisplayLinesCount(1);
    instance.SetDisplayLineCharsCount(3);
    instance.SetDspCodePage(LumoCodePage::UTF8);
    TPOSODisplayText display;
    display.lines = {"\xC4\x8C" "a\xC5\xA1" "ka"};  // "Čašká" in UTF-8
    // The width counts characters, not bytes: the three kept here take five bytes, since two of
    // them are encoded in two bytes each. Index 1 is the text, after the FDISPR1 at index 0.
    EXPECT_EQ(Bodies(*Build(display)->Talk)[1], "FDISPT\xC4\x8C" "a\xC5\xA1");
}

TEST_F(FiskalProDriver, RegisterLocationForms)
{
    TPOSORegisterLocation location;
    location.address.gps.present = true;
    location.address.gps.latitude = 48.1485976L;
    location.address.gps.longitude = 17.1077479L;
    location.address.city = "Bratislava";
    location.misc = "Stanok";
    auto rq = Build(location);
    // Coordinates win over the city and the free text that are also set. Longitude goes first, and
    // both are rounded to four decimals but written with six: 17.1077479 becomes 17.1077 and then
    // 17.107700.
    EXPECT_EQ(Bodies(*rq->Talk), (std::vector<std::string>{"FTEKASASTATE", "FSGPS1\\17.107700\\48.148600"}));
    location.address.gps.present = false;
    location.address.city.clear();
    location.address.postalCode = "81101";
    // Form 2 has five fixed places: street, global number, postal code, city and local number.
    // Empty ones keep their separators, so a lone postal code still lands in the third place.
    EXPECT_EQ(Bodies(*Build(location)->Talk)[1], "FSGPS2\\\\\\81101\\\\");
    location.address.street.name = "Hlavna";
    location.address.street.globalNum = "1";
    location.address.street.localNum = "2";
    location.address.city = "Nitra";
    EXPECT_EQ(Bodies(*Build(location)->Talk)[1], "FSGPS2\\Hlavna\\1\\81101\\Nitra\\2");
    location.address = {};
    // The free text was set all along, but it is used now that neither coordinates nor address are
    // left.
    EXPECT_EQ(Bodies(*Build(location)->Talk)[1], "FSGPS3\\Stanok");
}

TEST_F(FiskalProDriver, OperationsWithoutDocument)
{
    EXPECT_EQ(Bodies(*Build(TPOSOPing())->Talk), (std::vector<std::string>{"FRDPK"}));
    EXPECT_EQ(Bodies(*Build(TPOSOGetInfo())->Talk), (std::vector<std::string>{"FRINFO"}));
    EXPECT_EQ(Bodies(*Build(TPOSOReportX())->Talk), (std::vector<std::string>{"FXREPF"}));
    EXPECT_EQ(Bodies(*Build(TPOSOReportZ())->Talk), (std::vector<std::string>{"FZREP"}));
    EXPECT_EQ(Bodies(*Build(TPOSOLastBillCopy())->Talk), (std::vector<std::string>{"FDCOPY"}));
    instance.ftsignalType = 1;
    EXPECT_EQ(Bodies(*Build(TPOSOOpenDrawer())->Talk), (std::vector<std::string>{"FTSIGNAL1"}));
    TPOSOReportINumber numbers;
    numbers.numberFrom = 4;
    numbers.numberTo = 9;
    numbers.reportType = 1;
    // A range needs two commands, one for each end. The first shares its word with the plain X
    // report above, which sends FXREPF without a number.
    EXPECT_EQ(Bodies(*Build(numbers)->Talk), (std::vector<std::string>{"FXREPF4", "FXREPT9"}));
    TPOSOReportIDate dates;
    dates.dateFrom = EncodeDayNumber(1, 2, 2024);
    dates.dateTo = EncodeDayNumber(29, 2, 2024);
    EXPECT_EQ(Bodies(*Build(dates)->Talk), (std::vector<std::string>{"FXREPDF20240201", "FXREPDT20240229"}));
}

TEST_F(FiskalProDriver, CopiesOfGivenDocumentsAreNotSupported)
{
    auto rq = Build(TPOSOBillCopy());
    // An unsupported operation does not throw: the request stays empty and the reason is left in
    // the error text, so callers have to check for it.
    EXPECT_TRUE(rq->IsEmpty());
    EXPECT_EQ(error, "Zařízení příkaz nepodporuje.");
    rq = Build(TPOSOReportZCopy());
    EXPECT_TRUE(rq->IsEmpty());
}

TEST_F(FiskalProDriver, RequestsTheRegisterCannotTakeAreRefusedBeforeSending)
{
    auto sale = Sale();
    sale->paragon.number = "12x";
    try {
        Build(*sale);
        FAIL();
    } catch (const platform::EConvertError& e) {
        // The message names the field as well as the value, so the sender can tell which part of
        // the request was refused.
        EXPECT_STREQ(e.what(), "'12x' is not a valid integer value (paragon/number)");
    }
    sale->paragon.number = "-1";
    EXPECT_THROW(Build(*sale), platform::EConvertError);
    // 4294967296 is 2 to the 32nd, one more than an unsigned 32-bit number can hold. With the
    // negative value above, this marks both ends of the accepted range.
    sale->paragon.number = "4294967296";
    EXPECT_THROW(Build(*sale), platform::EConvertError);
    // Each fault is put back before the next is set, otherwise the earlier one could cause the
    // exception and the later check would prove nothing.
    sale->paragon.number.clear();
    sale->registrationId = "X";
    sale->registrationIdType = 4;
    EXPECT_THROW(Build(*sale), std::runtime_error);
    sale->registrationIdType = 0;
    sale->items.Items(0)->nullVatRateReason = 7;
    try {
        Build(*sale);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unexpected POSOItem NullVatRateReason type");
    }
    sale->items.Items(0)->nullVatRateReason = 0;
    sale->items.Items(0)->kind = static_cast<TPOSOItemKind>(6);
    // BuildFor is called directly because Build would lose its request when the exception leaves
    // it. The request is needed afterwards to prove that a failed build leaves no half-made talk
    // behind.
    auto rq = std::make_unique<TPOSSFiskalProRequest>("/tmp");
    EXPECT_THROW(TLumoFiskalProSupportedHw::BuildFor(*rq, *sale, instance, error), std::runtime_error);
    EXPECT_TRUE(rq->IsEmpty());
}

TEST_F(FiskalProDriver, TextsTakeIdsNoOtherTextHas)
{
    Build(TPOSOBillCopy());
    // Walks every integer between the two ids, so they have to stay the first and last of an
    // unbroken range. A text added outside them would not be asked for here.
    for (int id = FiPText::UnknownEKasaError; id <= FiPText::FrameCheckByte; ++id)
        TFiPUtils::Text(id);
    EXPECT_TRUE(platform::ResourceIdClashes().empty());
}

TEST_F(FiskalProDriver, ServiceTalks)
{
    TPOSSFiskalProRequest rq("/tmp");
    TLumoFiskalProSupportedHw::BuildReadSettings(rq);
    EXPECT_EQ(rq.Talk->Name, "POSSReadSettings");
    EXPECT_EQ(rq.Talk->Count(), 11);
    EXPECT_EQ(BodyOf(rq.Talk->Items(10)), "FRPAYINFO10");
    TPOSSFiskalProRequest reset("/tmp");
    TLumoFiskalProSupportedHw::BuildReset(reset);
    EXPECT_EQ(Bodies(*reset.Talk), (std::vector<std::string>{"FSRST"}));
    TPOSSFiskalProRequest err("/tmp");
    TLumoFiskalProSupportedHw::BuildErrUid(err);
    EXPECT_EQ(err.Talk->Name, "FTERRUID");
}

// --- documents on the register: callbacks and results ---

std::vector<std::string> PaymentPart(const std::vector<std::string>& bodies)
{
    std::vector<std::string> out;
    for (const auto& body : bodies)
        if (body.rfind("FPAY", 0) == 0 || body.rfind("FTOTA", 0) == 0)
            out.push_back(body);
    return out;
}

// Totals and payments are in whole units, each payment being a tender number with its amount. The
// expected bodies are those the register received, not those built beforehand.
struct TPaymentCase {
    const char* name;
    std::int64_t total;
    std::vector<std::pair<std::uint8_t, std::int64_t>> payments;
    std::vector<std::string> expected;
};

// The case's name in test listings.
inline void PrintTo(const TPaymentCase& c, std::ostream* os)
{
    *os << c.name;
}

class FiskalProPayments : public FiskalProDriver, public testing::WithParamInterface<TPaymentCase> {};

TEST_P(FiskalProPayments, AfterTheTotal)
{
    const auto& c = GetParam();
    TPOSOSale sale;
    sale.documentId = "DOC-P";
    // A zero total gets no item at all. A negative one becomes a refund item with a positive
    // amount, since the refund kind itself brings the minus sign.
    if (c.total != 0)
        AddItem(sale, c.total < 0 ? TPOSOItemKind::Refund : TPOSOItemKind::Sale, std::abs(c.total) * 10000,
                std::abs(c.total) * 10000, 10000);
    sale.total = Currency::fromInt(c.total);
    for (const auto& [id, units] : c.payments)
        AddPayment(sale.payments, id, units);
    auto result = Run(sale);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::Ok) << result->deviceMessage;
    EXPECT_EQ(PaymentPart(reg->Bodies()), c.expected);
    EXPECT_EQ(reg->Words().back(), "FTDOCINFO");
}

// Other tenders go first and cash takes what is left: with 50 in cash and 30 by card of 100, cash
// is raised to 70. Cash above the total stays as given, so 150 is sent as 150. Tender 12 is sent
// as cash, and a refund of -80 is filled up to -100. With nothing to pay, FPAYE alone follows the
// total.
INSTANTIATE_TEST_SUITE_P(
    Driver, FiskalProPayments,
    testing::Values(
        TPaymentCase{"CashAndCard", 100, {{1, 50}, {2, 30}},
                     {"FTOTA100.00", "FPAYRKarta", "FPAYI2", "FPAYA30.00", "FPAYR", "FPAYI1", "FPAYA70.00", "FPAYE"}},
        TPaymentCase{"Overpaid", 100, {{1, 150}}, {"FTOTA100.00", "FPAYR", "FPAYI1", "FPAYA150.00", "FPAYE"}},
        TPaymentCase{"NoPayments", 100, {}, {"FTOTA100.00", "FPAYR", "FPAYI1", "FPAYA100.00", "FPAYE"}},
        TPaymentCase{"NothingToPay", 0, {}, {"FTOTA0.00", "FPAYE"}},
        TPaymentCase{"UnknownTenderIsCash", 100, {{12, 100}}, {"FTOTA100.00", "FPAYR", "FPAYI1", "FPAYA100.00", "FPAYE"}},
        TPaymentCase{"Refund", -100, {{1, -80}}, {"FTOTA-100.00", "FPAYR", "FPAYI1", "FPAYA-100.00", "FPAYE"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The payments are worked out after the total; when that handler fails, the
// total's command talk fails with its reason, nothing more of the document
// goes out and the sale is no success.
TEST_F(FiskalProDriver, FailingPaymentsHandlerIsNoSuccess)
{
    ConnectRegister();
    auto sale = Sale(100);
    AddPayment(sale->payments, 2, 30);
    request = Build(*sale);
    TFiPCommandTalk* total = request->Talk->TotalTalk;
    ASSERT_NE(total, nullptr);
    // Set between building and executing, which is why this test does not use Run. The handler
    // runs once the exchange of FTOTA is over, so the register has already received that command
    // when the failure comes.
    total->SetOnAfterExchange(
        [](TFiPCommandTalk&) { throw std::runtime_error("platba „Karta“ sa nedá zapísať: ľ č ô"); });
    auto response = instance.Execute(*request, true);
    ASSERT_TRUE(response);
    TLumoFiskalProSupportedHw driver(nullptr);
    TPOSARequest posa;
    auto result = driver.BuildResponse(posa, *response, K::Sale, {});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_EQ(total->State, TFiPTalkState::error);
    // The accented text must come through unchanged, byte for byte, as the reason kept on the
    // command.
    EXPECT_EQ(total->Message, "platba „Karta“ sa nedá zapísať: ľ č ô");
    EXPECT_NE(result->deviceMessage.find("FTOTA"), std::string::npos) << result->deviceMessage;
    const auto words = reg->Words();
    EXPECT_TRUE(Contains(words, "FTOTA"));
    EXPECT_FALSE(Contains(words, "FTCLOSE"));
    EXPECT_FALSE(Contains(words, "FPAYE"));
}

TEST_F(FiskalProDriver, TotalIsTheRegistersOwnSum)
{
    // The request says 99 but the register summed 100 and 20 on two VAT indexes.
    auto sale = Sale(100);
    AddItem(*sale, TPOSOItemKind::Sale, 200000, 200000, 10000, "Druhy", 2);
    sale->total = Currency::fromInt(99);
    auto result = Run(*sale);
    // The amount in the request is overridden by 100 + 20 = 120.00. FTVATINFO stands directly
    // before FTOTA in the talk.
    EXPECT_TRUE(Contains(reg->Bodies(), "FTOTA120.00"));
    EXPECT_EQ(result->result, TPOSOResult::Ok);
}

TEST_F(FiskalProDriver, PaymentRefundTotalIsNegated)
{
    TPOSOPayment payment;
    payment.documentId = "PAY-R";
    auto item = std::make_unique<TPOSOPaymentItem>();
    item->amount = Currency::fromInt(100);
    item->isRefund = true;
    payment.items.Add(std::move(item));
    auto result = Run(payment);
    // The item's amount is positive and isRefund alone marks it; the total on the line must
    // nevertheless be negative, as the register's sum for a refund is.
    EXPECT_TRUE(Contains(reg->Bodies(), "FTOTA-100.00")) << ::testing::PrintToString(reg->Bodies());
}

TEST_F(FiskalProDriver, WithoutTenderOneTheCashGoesToNumberOne)
{
    // Removes tender number 1, so Karta moves to the front of the list. It is still sent as
    // FPAYI2, which shows that the number belongs to the entry and not to its position. Cash keeps
    // number 1 with an empty name.
    instance.paymentsSetup.Delete(0);
    auto sale = Sale(100);
    AddPayment(sale->payments, 2, 30);
    auto result = Run(*sale);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::Ok);
    EXPECT_EQ(PaymentPart(reg->Bodies()),
              (std::vector<std::string>{"FTOTA100.00", "FPAYRKarta", "FPAYI2", "FPAYA30.00", "FPAYR", "FPAYI1",
                                        "FPAYA70.00", "FPAYE"}));
}

TEST_F(FiskalProDriver, SuccessfulSaleAnswersTheDocumentUid)
{
    auto result = Run(*Sale());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::Ok);
    EXPECT_EQ(static_cast<TPOSORsSale&>(*result).billId, "O-DOC-1");
    // Has to be checked before the second Run below, which replaces the request and its talk.
    EXPECT_EQ(result->id, request->Talk->Id);
    reg->SetOkpOnly("OKP-XYZ");
    auto okp = Run(*Sale());
    // When the register answers with an OKP alone, that value takes the place of the document id
    // as the bill id.
    EXPECT_EQ(static_cast<TPOSORsSale&>(*okp).billId, "OKP-XYZ");
}

TEST_F(FiskalProDriver, BlockedByThisVeryDocumentSendsIt)
{
    auto result = Run(TPOSOPing());
    // The blocking document has the same id as the sale from Sale(), so the program should go on
    // and send it, not stop.
    reg->SetBlockingDocument("DOC-1", -100);
    result = Run(*Sale());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::Ok) << result->deviceMessage;
    const auto words = reg->Words();
    // Word 0 is the ping's FRDPK. FTERRUID is put in while the talk runs, after the state reports
    // a block, and the document continues once the ids match.
    EXPECT_EQ(std::vector<std::string>(words.begin() + 1, words.begin() + 5),
              (std::vector<std::string>{"FTEKASASTATE", "FTERRUID", "FTUID", "FTOPEN"}));
}

TEST_F(FiskalProDriver, BlockedByAnotherDocumentStopsBeforeTheDocument)
{
    auto ping = Run(TPOSOPing());
    reg->ClearBodies();
    reg->SetBlockingDocument("OTHER-7", -100);
    auto result = Run(*Sale());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::Blocked);
    EXPECT_EQ(result->blockingDocumentId, "OTHER-7");
    EXPECT_EQ(result->blockingDocumentBillId, "");
    EXPECT_EQ(reg->Words(), (std::vector<std::string>{"FTEKASASTATE", "FTERRUID"}));
    const std::string message =
        "Ekasa je zablokovaná iným chybným dokladom (UID chybného dokladu: OTHER-7; chyba: -100  Nesprávna hodnota PKP.)";
    EXPECT_EQ(result->detailMessage, message);
    // The sale has 14 commands and the inserted FTERRUID makes 15, with the failure at the second.
    // The device message adds talk, position and code around the same text that the detail message
    // gives alone.
    EXPECT_EQ(result->deviceMessage, "Talk(1/1):POSSSale=error; Command(2/15):FTERRUID=42 (" + message + ")");
}

TEST_F(FiskalProDriver, TalkWithoutUidMeetingABlockFails)
{
    auto ping = Run(TPOSOPing());
    // The blocking id is empty and a location talk has no UID of its own. Two missing ids must not
    // count as a match, so the result is still Blocked.
    reg->SetBlockingDocument("", -1);
    TPOSORegisterLocation location;
    location.misc = "x";
    auto result = Run(location);
    EXPECT_EQ(result->result, TPOSOResult::Blocked);
    EXPECT_EQ(result->detailMessage,
              "Ekasa je zablokovaná iným chybným dokladom (UID chybného dokladu: ; chyba: -1  Všeobecná chyba systému)");
}

TEST_F(FiskalProDriver, CloseRefusedByEKasaBlocksWithThisDocument)
{
    auto ping = Run(TPOSOPing());
    reg->ClearBodies();
    // Code 0x25 is the 37 seen in the device message below. It makes the program ask for the state
    // and the blocking document after the close, and the scripted reply gives the id and the error
    // number separated by a backslash.
    reg->QueueCode("FTCLOSE", 0x25);
    reg->QueueReply("FTERRUID", {.body = "DOC-1\\-851"});
    auto result = Run(*Sale());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::Blocked);
    EXPECT_EQ(result->blockingDocumentId, "DOC-1");
    auto words = reg->Words();
    // Guards the iterator arithmetic below: end() - 3 is undefined on a shorter list.
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(words.end() - 3, words.end()),
              (std::vector<std::string>{"FTCLOSE", "FTEKASASTATE", "FTERRUID"}));
    EXPECT_NE(result->deviceMessage.find("FTERRUID=37 (Ekasa je zablokovaná chybným dokladom (UID chybného dokladu: "
                                         "DOC-1; chyba: -851  Nie je možné zapisovať na CHDU))"),
              std::string::npos)
        << result->deviceMessage;
}

// One scripted reply to one command, and what must come of it: the result, the device message with
// position and code, and the bare detail text.
struct TFailureCase {
    const char* name;
    std::string word;
    sim::TFiPSimReply reply;
    TPOSOResult result;
    std::string device;
    std::string detail;
};

// The case's name in test listings.
inline void PrintTo(const TFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class FiskalProFailure : public FiskalProDriver, public testing::WithParamInterface<TFailureCase> {};

TEST_P(FiskalProFailure, IsAnswered)
{
    auto ping = Run(TPOSOPing());
    const auto& c = GetParam();
    // Queued after the ping and before the sale, so the ping is answered normally and the reply
    // meets the sale's command of that name.
    reg->QueueReply(c.word, c.reply);
    instance.rsWait = 300;
    auto sale = Sale();
    // The second item brings the talk to 21 commands: three, twice seven, and four. The positions
    // in the expected device messages rest on this.
    AddItem(*sale, TPOSOItemKind::Sale, 10000, 10000, 10000, "Zle", 1);
    auto result = Run(*sale);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, c.result);
    EXPECT_EQ(result->deviceMessage, c.device);
    EXPECT_EQ(result->detailMessage, c.detail);
    EXPECT_EQ(result->blockingDocumentId, "");
    EXPECT_EQ(static_cast<TPOSORsSale&>(*result).billId, "");
}

// CloseRefused reads 24/25 because the cash payment has added FPAYR, FPAYI, FPAYA and FPAYE by
// then; without them FTCLOSE would be 20 of 21. Code 0 stands where no result code arrived. The
// raw replies give their length explicitly because they begin with a zero byte, which would end an
// ordinary C string.
INSTANTIATE_TEST_SUITE_P(
    Driver, FiskalProFailure,
    testing::Values(
        TFailureCase{"NoAnswer", "FTEKASASTATE", {.silent = true}, TPOSOResult::DeviceError,
                     "Talk(1/1):POSSSale=error; Command(1/21):FTEKASASTATE=0 (chýbajúca odpoveď)", "chýbajúca odpoveď"},
        TFailureCase{"CloseRefused", "FTCLOSE", {.body = "\x0F"}, TPOSOResult::DeviceError,
                     "Talk(1/1):POSSSale=error; Command(24/25):FTCLOSE=15 (Chyba platby - súčet položiek sa nerovná "
                     "sume totálu.)",
                     "Chyba platby - súčet položiek sa nerovná sume totálu."},
        TFailureCase{"OpenBlocked", "FTOPEN", {.body = "\x25"}, TPOSOResult::Blocked,
                     "Talk(1/1):POSSSale=error; Command(3/21):FTOPEN=37 (Ekasa je zablokovaná chybným dokladom)",
                     "Ekasa je zablokovaná chybným dokladom"},
        TFailureCase{"DamagedFrame", "FTOPEN", {.raw = std::string("\x00\x01\x06\x07", 4)}, TPOSOResult::DeviceError,
                     "Talk(1/1):POSSSale=error; Command(3/21):FTOPEN=0 (LRC chyba dát príkazu)",
                     "LRC chyba dát príkazu"},
        TFailureCase{"Refusal", "FITEMT", {.raw = std::string("\x00\x01\x0C\x0C", 4)}, TPOSOResult::DeviceError,
                     "Talk(1/1):POSSSale=error; Command(6/21):FITEMT=0 (chyba parametrov príkazu)",
                     "chyba parametrov príkazu"},
        TFailureCase{"UnknownCodeKeepsItsNumber", "FTOPEN", {.body = "\x09"}, TPOSOResult::DeviceError,
                     "Talk(1/1):POSSSale=error; Command(3/21):FTOPEN=9 (neznámy kód výsledku spracovania príkazu)",
                     "neznámy kód výsledku spracovania príkazu"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FiskalProDriver, RegisterThatGoesAwayIsADeviceErrorWithTheReason)
{
    auto ping = Run(TPOSOPing());
    // The register goes away while the program waits for the answer to FTOPEN, the sale's third
    // request. Register and program share the simulated clock: the moment is exact on a busy machine.
    reg->QueueReply("FTOPEN", {.silent = true});
    auto sale = Sale();
    request = Build(*sale);
    // The ping's requests are already counted, so the third request of the sale is this number
    // plus three.
    const std::size_t before = reg->Requests().size();
    // Looks once per simulated millisecond and schedules itself again until FTOPEN has been
    // received. It refers to itself and to locals of this test, so it must be declared here and
    // outlive Execute.
    std::function<void()> offOnceAsked = [&] {
        if (reg->Requests().size() >= before + 3)
            reg->Vanish();
        else
            clock.At(clock.monotonicMs() + 1, offOnceAsked);
    };
    clock.At(clock.monotonicMs() + 1, offOnceAsked);
    std::unique_ptr<TPOSSResponse> response;
    try {
        response = instance.Execute(*request, true);
    } catch (const std::exception&) {
    }
    // If Execute threw, the pointer is still null and the test fails here: losing the port must
    // give a response, not an exception.
    ASSERT_TRUE(response);
    TLumoFiskalProSupportedHw driver(nullptr);
    TPOSARequest posa;
    auto result = driver.BuildResponse(posa, *response, TPOSOOperationType::Sale, {});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    // The port's own failure, not the text of a result code nobody sent.
    EXPECT_EQ(result->detailMessage.rfind("Port COM6 selhal", 0), 0u) << result->detailMessage;
    EXPECT_NE(result->deviceMessage.find("Command(3/14):FTOPEN=0 (Port COM6 selhal"), std::string::npos)
        << result->deviceMessage;
}

TEST_F(FiskalProDriver, ItemOnAMissingVatIndexNamesTheCommand)
{
    auto ping = Run(TPOSOPing());
    auto sale = Sale();
    AddItem(*sale, TPOSOItemKind::Sale, 10000, 10000, 10000, "Zle", 9);
    auto result = Run(*sale);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    // Position 17 is the last command of the second item: three opening commands and two items of
    // seven. The register refuses the index itself, so the items before it have already gone out.
    EXPECT_EQ(result->deviceMessage, "Talk(1/1):POSSSale=error; Command(17/21):FITEMV=27 (Neplatný index DPH)");
}

TEST_F(FiskalProDriver, GetInfoAnswersTheSerialNumber)
{
    auto result = Run(TPOSOGetInfo());
    ASSERT_TRUE(result);
    auto& info = static_cast<TPOSORsGetInfo&>(*result);
    EXPECT_TRUE(info.ready);
    EXPECT_EQ(info.serialNumber, "FP0001");
    EXPECT_TRUE(instance.Identify());
}

// An information answer that came but whose VAT values are missing is a
// failure named by its conversion, never "OK".
TEST_F(FiskalProDriver, GetInfoWhoseAnswerDoesNotConvertNamesWhy)
{
    auto ping = Run(TPOSOPing());
    // The serial number and two tender names arrive, separated by line feeds, but the VAT values
    // that should follow are left out.
    reg->QueueReply("FRINFO", {.body = "FP0001\nHotovost\nKarta"});
    auto result = Run(TPOSOGetInfo());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_FALSE(static_cast<TPOSORsGetInfo&>(*result).ready);
    ASSERT_TRUE(request->Talk);
    // The wording of the conversion error is not fixed here. What counts is that the same reason
    // appears on the command, in the detail message and in the device message.
    const std::string why = request->Talk->Items(0).Message;
    ASSERT_FALSE(why.empty());
    EXPECT_NE(why, "OK");
    EXPECT_EQ(result->detailMessage, why);
    EXPECT_EQ(result->deviceMessage, "Talk(1/1):POSSGetInfo=error; Command(1/1):FRINFO=6 (" + why + ")");
}

TEST_F(FiskalProDriver, ReportZHasNoReportId)
{
    auto result = Run(TPOSOReportZ());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::Ok);
    EXPECT_EQ(static_cast<TPOSORsReportZ&>(*result).reportZId, "");
}

TEST_F(FiskalProDriver, ReadSettingsOfTheRegister)
{
    auto ping = Run(TPOSOPing());
    // A local request, executed without Run, because reading the settings has no POS operation
    // behind it. The request and the response stay in scope while info and pays are read.
    TPOSSFiskalProRequest rq(dir.path().toStdString());
    TLumoFiskalProSupportedHw::BuildReadSettings(rq);
    auto response = instance.Execute(rq, true);
    TFiPFRINFOCommand* info = nullptr;
    // Starts with null pointers, so an entry that parsing did not fill can be told apart; the
    // check on pays[1] below relies on it.
    std::array<TFiPFRPAYINFOCommand*, 10> pays{};
    ASSERT_TRUE(TLumoFiskalProSupportedHw::ParseReadSettings(response.get(), info, pays));
    ASSERT_TRUE(info && pays[1]);
    // Raw 200000 is 20.0000 on the ten-thousandths scale. Both arrays count from zero, so pays[1]
    // is tender number 2.
    EXPECT_EQ(info->Response().hodnotaDPHProIndex[0].raw(), 200000);
    EXPECT_EQ(pays[1]->Response().textProTiskuNaBoduJmenoPlatidla, "Karta");
}

}  // namespace
