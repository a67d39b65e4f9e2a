// What the EuroEk driver sends for every operation kind, line by line, with
// its refusals, and what it makes of the register's answers: results, bill
// ids, the eKasa states of a document and the texts of a failure. The talks
// run against the simulated register through the real serial code.
#include "devices/euroek/LumoEuroEkHwInstance.h"
#include "devices/euroek/LumoEuroEkSupportedHw.h"
#include "framework/LumoCaller.h"
#include "framework/LumoCfg.h"
#include "framework/POSOResponse.h"
#include "framework/VersionCtrl.h"
#include "library/POSAGlProcs.h"
#include "platform/Clock.h"
#include "posa/POSARequest.h"
#include "sim/EkETRegisterSim.h"
#include "common/LumoProgramCfg.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

using sim::TEkETReply;
using Lines = std::vector<std::string>;

namespace {

// Checks both directions of the driver: an operation turned into command lines, and a register
// answer turned into a result. Build and Sent need no register, as they stop at the request and
// its text, while Run sends the request through the configured instance to the simulated register
// and lets the driver judge the answer. The caller, the instance and the message author are tied
// together by their ids in the fixture, and the port number must match the one the register is
// linked to. Refusals come back through the shared error text, which Build resets on each call.
Currency Money(const char* text)
{
    return StrDotToCurr(text);
}

// Fills in the fields the line builder needs, with the same VAT level and unit throughout. The
// price is set to the unit price even when the quantity is not 1, so a correct total in a test
// shows that the driver multiplied for itself: 0.15 times 2 counts as 0.30.
std::unique_ptr<TPOSOSaleItem> Item(TPOSOItemKind kind, const char* unitPrice, const char* quantity,
                                    const std::string& reference = {})
{
    auto item = std::make_unique<TPOSOSaleItem>();
    item->kind = kind;
    item->unitPrice = Money(unitPrice);
    item->quantity = Money(quantity);
    item->price = Money(unitPrice);
    item->description.mainLine = "Tovar";
    item->unitName = "ks";
    item->vatLevel = 1;
    item->referenceReceiptId = reference;
    return item;
}

// With the default tenders, 0 is cash and goes out as C, 1 is card and goes out as R, and 2 is
// cheque and goes out as E.
void Pay(TPOSOSalePayments& payments, std::uint8_t tender, const char* amount)
{
    auto payment = std::make_unique<TPOSOSalePayment>();
    payment->paymentId = tender;
    payment->amount = Money(amount);
    payments.Add(std::move(payment));
}

class EuroEkDriver : public testing::Test {
protected:
    EuroEkDriver()
    {
        const std::string tmp = dir.path().toStdString();
        cfg = std::make_unique<TLumoCfg>(TVersionCtrl("3.0.0.0"), tmp + "/in", tmp + "/out", tmp, tmp + "/archive");
        // The caller LEDRA is linked to the instance id EK. The author id set below has to be the
        // same name, since the driver receives just the message and must get from there to the
        // instance.
        programtest::AddCaller(*cfg, "LEDRA", "EK");
        instance = &programtest::AddInstance<TLumoEuroEkHwInstance>(*cfg, "EK");
        // Must be the port number under which Run links the simulated register.
        instance->comPort = "COM3";
        instance->rsWait = 300;
        // Fixes the rounding that line amounts and totals in these tests are computed with; a test
        // that needs another one overrides both values.
        instance->eketRoundCfg.SetPriceRoundType(2);
        instance->eketRoundCfg.SetPriceRoundPlace(2);
        posa.AuthorMessage = std::make_unique<TPOSAAuthorMessage>();
        posa.AuthorMessage->SetAuthorId("LEDRA");
        driver = std::make_unique<TLumoEuroEkSupportedHw>(cfg.get());
    }

    // Lets the driver fill a new request for the operation. The refusal text lands in the error
    // member, so it describes the latest Build and has to be checked before the next one.
    std::unique_ptr<TPOSSEuroEkETRequest> Build(const TPOSORequest& operation)
    {
        auto request = std::make_unique<TPOSSEuroEkETRequest>(dir.path().toStdString());
        // A marker and not an empty text: a test that expects "" thereby proves that the driver
        // cleared the error itself.
        error = "unchanged";
        driver->BuildRequest(posa, operation, *request, error);
        return request;
    }
    // The request lines of the listed commands.
    Lines Sent(const TPOSORequest& operation)
    {
        auto request = Build(operation);
        Lines lines;
        if (!request->Talk)
            return lines;
        for (int i = 0; i < request->Talk->Count(); ++i)
            lines.push_back(request->Talk->Items(i).GetRequestText());
        return lines;
    }
    // Builds, runs on the simulated register and turns the answer into the result.
    std::unique_ptr<TPOSOResponse> Run(const TPOSORequest& operation)
    {
        // The register is created at the first Run, so a test can still assign configure before
        // it. Later runs reuse the same register and do not call configure again; tests change it
        // through register_ from then on.
        if (!register_) {
            register_ = std::make_unique<sim::TEkETRegisterSim>();
            register_->LinkAsPort(dir.path().toStdString() + "/ports", 3);
            // Register and program share one simulated clock, so a missing answer runs into its
            // timeout in simulated time.
            register_->UseClock(clock);
            configure(*register_);
        }
        auto request = Build(operation);
        auto response = instance->Execute(*request, true);
        // Without a response there is nothing to judge, so the null goes on to the test.
        if (!response)
            return nullptr;
        return driver->BuildResponse(posa, *response, operation.GetOperationType(), "");
    }

    QTemporaryDir dir;
    // The register keeps the program's time: its answer waits are the same however busy the machine is.
    platform::SimulatedClock clock;
    // Declared after the clock it refers to and so destroyed before it. The members below go
    // earlier still, while the simulated clock is in place.
    platform::ScopedClock installed{clock};
    std::unique_ptr<TLumoCfg> cfg;
    TLumoEuroEkHwInstance* instance = nullptr;
    std::unique_ptr<TLumoEuroEkSupportedHw> driver;
    TPOSARequest posa;
    std::string error;
    std::unique_ptr<sim::TEkETRegisterSim> register_;
    // Does nothing by default. Tests replace it to queue replies or set the document state before
    // the first talk.
    std::function<void(sim::TEkETRegisterSim&)> configure = [](sim::TEkETRegisterSim&) {};
};

// --- sale ---

TEST_F(EuroEkDriver, SaleGoesOutLineByLine)
{
    TPOSOSale sale;
    auto item = Item(TPOSOItemKind::Sale, "1.5", "2");
    // Tabs separate the fields and a newline ends the line, so control characters inside a text
    // would break the command. Each one becomes a space, which is why the CR and LF leave two
    // spaces before "500 g".
    item->description.mainLine = "Chlieb\tbiely\r\n500 g";
    item->unitName = "k\ts";
    sale.items.Add(std::move(item));
    Pay(sale.payments, 0, "3");
    auto request = Build(sale);
    ASSERT_TRUE(request->Talk);
    EXPECT_EQ("POSSSale", request->Talk->Name);
    // The talk that asks for the document's state is attached behind the sale and kept apart from
    // its command lines.
    EXPECT_NE(nullptr, request->Talk->TrailingFiscalInfoTalk);
    EXPECT_EQ(nullptr, request->Talk->LeadingFiscalInfoTalk);
    EXPECT_EQ((Lines{"BEGINRECEIPT\tREQ\tR\tS\t\n", "SALEITEM\tREQ\tChlieb biely  500 g\t1.5\t1\t0\tN\t2\t*\t1\tk s\n",
                     "PAYMENT\tREQ\t3\tC\tN\t\n"}),
              Sent(sale));
}

TEST_F(EuroEkDriver, RefundOfOneReceipt)
{
    TPOSOSale sale;
    // Both items name receipt A. The reference goes out once, in the receipt start, and the item
    // lines do not repeat it. The closing PAYMENT of a refund has neither amount nor tender.
    sale.items.Add(Item(TPOSOItemKind::Refund, "2", "1", "A"));
    sale.items.Add(Item(TPOSOItemKind::Refund, "1", "1", "A"));
    EXPECT_EQ((Lines{"BEGINRECEIPT\tREQ\tR\tR\tA\n", "RETURNITEM\tREQ\tTovar\t2\t1\t0\tN\t1\t*\t1\tks\n",
                     "RETURNITEM\tREQ\tTovar\t1\t1\t0\tN\t1\t*\t1\tks\n", "PAYMENT\tREQ\n"}),
              Sent(sale));
}

struct RefusalCase {
    const char* name;
    // Order matters: the driver is also tested with the reference on the second item and with the
    // correction ahead of the sale.
    std::vector<std::pair<TPOSOItemKind, std::string>> items;  // kind, reference
    // A value of 1 asks for the receipt by email, which is refused; 0 is used for the other cases.
    std::uint8_t receiptRequestType;
    std::string error;  // empty: accepted
};

class SaleRefusal : public EuroEkDriver, public testing::WithParamInterface<RefusalCase> {};

TEST_P(SaleRefusal, RefusesWhatTheRegisterCannotRegister)
{
    TPOSOSale sale;
    sale.receiptRequestType = GetParam().receiptRequestType;
    for (const auto& [kind, reference] : GetParam().items)
        sale.items.Add(Item(kind, "1", "1", reference));
    // A refusal has two signs that belong together, a text and an empty request. An accepted sale
    // must have neither, and the error marker set by Build must be gone.
    auto request = Build(sale);
    if (GetParam().error.empty()) {
        EXPECT_EQ("", error);
        EXPECT_FALSE(request->IsEmpty());
    } else {
        EXPECT_EQ(GetParam().error, error);
        EXPECT_TRUE(request->IsEmpty());
    }
}

using K = TPOSOItemKind;
// Sale, refund and correction items exclude one another, whichever comes first. Returned packages
// and discounts may stand beside a sale. An empty reference does not count as a second one, so a
// refund without a reference followed by one with A is accepted. The case names become part of the
// test names, so they hold letters and digits alone.
INSTANTIATE_TEST_SUITE_P(
    EuroEk, SaleRefusal,
    testing::Values(
        RefusalCase{"Email", {{K::Sale, ""}}, 1, "Zariadenie nepodporuje odosielanie bločkov na email."},
        RefusalCase{"SaleAndRefund",
                    {{K::Sale, ""}, {K::Refund, "A"}},
                    0,
                    "Zariadenie nepodporuje registráciu predaja obsahujúceho položky predaja a položky vrátenia."},
        RefusalCase{"SaleAndCorrection",
                    {{K::Correction, "A"}, {K::Sale, ""}},
                    0,
                    "Zariadenie nepodporuje registráciu predaja obsahujúceho položky predaja a položky opravy."},
        RefusalCase{"RefundAndCorrection",
                    {{K::Refund, "A"}, {K::Correction, "A"}},
                    0,
                    "Zariadenie nepodporuje registráciu predaja obsahujúceho položky vrátenia predaja a položky "
                    "opravy."},
        RefusalCase{"AdvanceDeduction",
                    {{K::AdvanceDeduction, ""}},
                    0,
                    "Zariadenie nepodporuje registráciu predaja obsahujúceho prijaté preddavky."},
        RefusalCase{"TwoReferences",
                    {{K::Refund, "A"}, {K::Refund, "B"}},
                    0,
                    "Zariadenie nepodporuje registráciu predaja obsahujúceho viac ako jednu referenciu."},
        RefusalCase{"SaleWithEmptyPackages", {{K::Sale, ""}, {K::EmptyPackagesRefund, ""}}, 0, ""},
        RefusalCase{"ReferenceSetLater", {{K::Refund, ""}, {K::Refund, "A"}}, 0, ""},
        RefusalCase{"Discount", {{K::Sale, ""}, {K::Discount, ""}}, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EuroEkDriver, SaleKindsAndReceiptTypes)
{
    TPOSOSale packages;
    packages.items.Add(Item(K::Sale, "1", "1"));
    // Packages reduce the total: 1 less 2 times 0.15 leaves 0.7 to pay. They go out as RETURNITEM
    // with the mark C where an ordinary item has N.
    packages.items.Add(Item(K::EmptyPackagesRefund, "0.15", "2"));
    const Lines sent = Sent(packages);
    ASSERT_EQ(4u, sent.size());
    EXPECT_EQ("RETURNITEM\tREQ\tTovar\t0.15\t1\t0\tC\t2\t*\t1\tks\n", sent[2]);
    EXPECT_EQ("PAYMENT\tREQ\t0.7\tC\tN\t\n", sent[3]);

    TPOSOSale later;
    // The first item has no reference, and the receipt start takes A from the second. The driver
    // therefore has to look through the items before it can write the first line.
    later.items.Add(Item(K::Refund, "1", "1"));
    later.items.Add(Item(K::Refund, "1", "1", "A"));
    EXPECT_EQ("BEGINRECEIPT\tREQ\tR\tR\tA\n", Sent(later).front());

    TPOSOSale correction;
    // A correction differs from a refund in the receipt start, C in place of R; its items use the
    // same RETURNITEM line.
    correction.items.Add(Item(K::Correction, "1", "1", "C-9"));
    const Lines corrected = Sent(correction);
    EXPECT_EQ("BEGINRECEIPT\tREQ\tR\tC\tC-9\n", corrected[0]);
    EXPECT_EQ("RETURNITEM\tREQ\tTovar\t1\t1\t0\tN\t1\t*\t1\tks\n", corrected[1]);

    TPOSOSale empty;
    // Training mode turns the first receipt mark from R into T and stays on for the rest of the
    // test. A sale without items consists of the receipt start alone, with no payment line.
    instance->trainingMode = true;
    EXPECT_EQ((Lines{"BEGINRECEIPT\tREQ\tT\tS\t\n"}), Sent(empty));

    TPOSOSale discount;
    discount.items.Add(Item(K::Sale, "10", "1"));
    // A discount is a separate line after its item and lowers the total: 10 less 2.5 gives a
    // payment of 7.5.
    discount.items.Add(Item(K::Discount, "2.5", "1"));
    const Lines discounted = Sent(discount);
    EXPECT_EQ("PRICEADJUST\tREQ\tD\tV\t2.5\n", discounted[2]);
    EXPECT_EQ("PAYMENT\tREQ\t7.5\tC\tN\t\n", discounted[3]);
}

TEST_F(EuroEkDriver, CashRegisterModelGetsNoSale)
{
    instance->eketType = eketEuro50Cash;
    TPOSOSale sale;
    sale.items.Add(Item(K::Sale, "1", "1"));
    // This model yields an empty request without a refusal text, so an empty error alone does not
    // mean that something will be sent.
    EXPECT_TRUE(Build(sale)->IsEmpty());
    EXPECT_EQ("", error);
}

TEST_F(EuroEkDriver, ParagonAndCustomerFollowTheReceiptStart)
{
    TPOSOSale sale;
    sale.paragon.number = "P\t12";
    // Day, month and year go out as two digits each, so 5 March 2024 becomes 050324. The time is
    // sent as hours and minutes, 0907.
    sale.paragon.issueDate = EncodeDayNumber(5, 3, 2024);
    sale.paragon.issueTime = EncodeTimeValue(9, 7, 0, tuSeconds, false);
    sale.registrationId = "SK2020\n123";
    sale.registrationIdType = 2;
    sale.items.Add(Item(K::Sale, "1", "1"));
    const Lines sent = Sent(sale);
    // Receipt start, paragon, customer, item and payment. The paragon and customer lines must come
    // before the first item.
    ASSERT_EQ(5u, sent.size());
    EXPECT_EQ("SETPARAGON\tREQ\tP 12\t050324\t0907\n", sent[1]);
    EXPECT_EQ("SETCUSTOMER\tREQ\tP\tSK2020 123\n", sent[2]);
    EXPECT_EQ("SALEITEM", sent[3].substr(0, 8));
}

struct CodeMapCase {
    const char* name;
    // The number as the operation holds it; the code beside it is what the register expects in the
    // command.
    std::uint8_t input;
    std::string code;
};

class CustomerIdType : public EuroEkDriver, public testing::WithParamInterface<CodeMapCase> {};

TEST_P(CustomerIdType, FollowsTheRegistrationKind)
{
    TPOSOSale sale;
    sale.registrationId = "X";
    // The sale has no items, so the customer line is at position 1, right behind the receipt
    // start. at() raises an exception if the line is missing instead of reading past the end.
    sale.registrationIdType = GetParam().input;
    EXPECT_EQ("SETCUSTOMER\tREQ\t" + GetParam().code + "\tX\n", Sent(sale).at(1));
}

INSTANTIATE_TEST_SUITE_P(EuroEk, CustomerIdType,
                         testing::Values(CodeMapCase{"None", 0, "I"}, CodeMapCase{"Id", 1, "C"},
                                         CodeMapCase{"VatId", 2, "P"}, CodeMapCase{"TaxId", 3, "D"}),
                         [](const auto& info) { return std::string(info.param.name); });

class SpecialRegulation : public EuroEkDriver, public testing::WithParamInterface<CodeMapCase> {};

TEST_P(SpecialRegulation, FollowsTheReasonOfAZeroRate)
{
    TPOSOSale sale;
    auto item = Item(K::Sale, "1", "1");
    item->nullVatRateReason = GetParam().input;
    sale.items.Add(std::move(item));
    EXPECT_EQ("SALEITEM\tREQ\tTovar\t1\t1\t" + GetParam().code + "\tN\t1\t*\t1\tks\n", Sent(sale).at(1));
}

// The numbers are not passed through unchanged: reasons 1 and 2 swap into codes 2 and 1, while 3
// and 6 keep their value.
INSTANTIATE_TEST_SUITE_P(EuroEk, SpecialRegulation,
                         testing::Values(CodeMapCase{"None", 0, "0"}, CodeMapCase{"Free", 1, "2"},
                                         CodeMapCase{"TaxObligationTransfer", 2, "1"},
                                         CodeMapCase{"TravelAgency", 3, "3"}, CodeMapCase{"Antique", 6, "6"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EuroEkDriver, UnknownCodesOfTheOperationRaise)
{
    TPOSOSale badReason;
    auto item = Item(K::Sale, "1", "1");
    item->nullVatRateReason = 7;
    badReason.items.Add(std::move(item));
    // A number outside the known reasons or registration kinds raises an exception and does not go
    // through the refusal text. FAIL is reached when Build returns normally, which would mean that
    // an unknown code was let through.
    try {
        Build(badReason);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ("unexpected POSOItem NullVatRateReason type", e.what());
    }
    TPOSOSale badRegistration;
    badRegistration.registrationId = "X";
    badRegistration.registrationIdType = 4;
    try {
        Build(badRegistration);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ("unexpected POSORequest registration type", e.what());
    }
}

TEST_F(EuroEkDriver, AmountBeyondTheLineIsRefusedBeforeAnythingIsSent)
{
    TPOSOSale sale;
    // The first of two amounts around the limit: 100000000000 is refused, and 99999999999.99 below
    // still fits.
    sale.items.Add(Item(K::Sale, "100000000000", "1"));
    EXPECT_TRUE(Build(sale)->IsEmpty());
    EXPECT_EQ("Suma 100000000000 je mimo rozsahu pokladnice.", error);

    TPOSOSale fits;
    fits.items.Add(Item(K::Sale, "99999999999.99", "1"));
    EXPECT_FALSE(Build(fits)->IsEmpty());

    // Each factor fits, their product does not: refused, never wrapped.
    TPOSOSale product;
    // The product would be 8.1 times ten to the power of 21. The refusal names 100000000000 and
    // not the product, so the multiplication has to stop at the range before its result is used.
    product.items.Add(Item(K::Sale, "90000000000", "90000000000"));
    EXPECT_TRUE(Build(product)->IsEmpty());
    EXPECT_EQ("Suma 100000000000 je mimo rozsahu pokladnice.", error);

    TPOSOSale total;
    // Neither item is too large by itself; the sum of 120000000000 is. The total is therefore
    // checked in addition to the lines, and the message names that total.
    total.items.Add(Item(K::Sale, "60000000000", "1"));
    total.items.Add(Item(K::Sale, "60000000000", "1"));
    EXPECT_TRUE(Build(total)->IsEmpty());
    EXPECT_EQ("Suma 120000000000 je mimo rozsahu pokladnice.", error);
}

// --- payments of a document ---

struct AllocationCase {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::string>> payments;  // tender id, amount
    Lines paymentLines;
};

class PaymentAllocation : public EuroEkDriver, public testing::WithParamInterface<AllocationCase> {};

TEST_P(PaymentAllocation, SpreadsTheTotalOverTheTenders)
{
    TPOSOSale sale;
    // Every case shares a total of 10, against which the payments in the table are to be read.
    sale.items.Add(Item(K::Sale, "10", "1"));
    for (const auto& [tender, amount] : GetParam().payments)
        Pay(sale.payments, tender, amount.c_str());
    Lines sent = Sent(sale);
    // Drops the receipt start and the item line, leaving the payments to compare.
    sent.erase(sent.begin(), sent.begin() + 2);
    EXPECT_EQ(GetParam().paymentLines, sent);
}

// Cheque comes first, then card, then cash, whatever order the operation lists them in. Cash takes
// what remains: 10 less cheque 2 and card 3 gives 5, and cash of 8 is raised to 10. Cash beyond
// the remainder is sent as given, as with card 4 and cash 10. Once the others cover the total,
// cash is left out: cheque 5 and card 6 make 11. A tender that is not configured counts as cash.
INSTANTIATE_TEST_SUITE_P(
    EuroEk, PaymentAllocation,
    testing::Values(
        AllocationCase{"CardAndCash", {{1, "4"}, {0, "10"}}, {"PAYMENT\tREQ\t4\tR\tN\t\n", "PAYMENT\tREQ\t10\tC\tN\t\n"}},
        AllocationCase{"ChequeCoversAll", {{2, "12"}, {0, "5"}}, {"PAYMENT\tREQ\t12\tE\tN\t\n"}},
        AllocationCase{"CashMakesUpTheRest",
                       {{1, "3"}, {2, "2"}},
                       {"PAYMENT\tREQ\t2\tE\tN\t\n", "PAYMENT\tREQ\t3\tR\tN\t\n", "PAYMENT\tREQ\t5\tC\tN\t\n"}},
        AllocationCase{"ShortCashRaised", {{0, "8"}}, {"PAYMENT\tREQ\t10\tC\tN\t\n"}},
        AllocationCase{"OverpaymentLeftToTheRegister", {{0, "20"}}, {"PAYMENT\tREQ\t20\tC\tN\t\n"}},
        AllocationCase{"NoPaymentIsCash", {}, {"PAYMENT\tREQ\t10\tC\tN\t\n"}},
        AllocationCase{"UnconfiguredTenderIsCash", {{7, "10"}}, {"PAYMENT\tREQ\t10\tC\tN\t\n"}},
        AllocationCase{"CardAndChequeCover", {{1, "6"}, {2, "5"}, {0, "1"}},
                       {"PAYMENT\tREQ\t5\tE\tN\t\n", "PAYMENT\tREQ\t6\tR\tN\t\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EuroEkDriver, LineAmountsUseTheRegistersRounding)
{
    // Type 0 with place 0 cuts to whole units, in place of the fixture's rounding. The sale
    // carries no payment, so the cash line shows the total the driver computed from the rounded
    // line.
    instance->eketRoundCfg.SetPriceRoundType(0);
    instance->eketRoundCfg.SetPriceRoundPlace(0);
    TPOSOSale sale;
    sale.items.Add(Item(K::Sale, "3.3333", "3"));  // 9.9999 cut to 9
    EXPECT_EQ("PAYMENT\tREQ\t9\tC\tN\t\n", Sent(sale).back());
}

// --- invoice payment and cash ---

TEST_F(EuroEkDriver, InvoicePaymentAndItsRefund)
{
    TPOSOPayment payment;
    auto item = std::make_unique<TPOSOPaymentItem>();
    item->amount = Money("120.5");
    // The invoice text is cleaned like an item name, so the tab arrives as a space.
    item->description.mainLine = "FA\t2024/17";
    payment.items.Add(std::move(item));
    // The paragon line follows the invoice line here, while in a sale it stands directly behind
    // the receipt start.
    payment.paragon.number = "P1";
    payment.paragon.issueDate = EncodeDayNumber(1, 2, 2024);
    payment.paragon.issueTime = EncodeTimeValue(13, 5, 0, tuSeconds, false);
    Pay(payment.payments, 1, "120.5");
    auto request = Build(payment);
    EXPECT_EQ("POSSPayment", request->Talk->Name);
    EXPECT_EQ((Lines{"REGISTERINVOICE\tREQ\tFA 2024/17\t120.5\n", "SETPARAGON\tREQ\tP1\t010224\t1305\n",
                     "PAYMENT\tREQ\t120.5\tR\tN\t\n"}),
              Sent(payment));

    // Marking the same item as a refund changes the command to RETURNINVOICE and leaves PAYMENT
    // without amount and tender, as in a refund receipt. The card payment still stored in the
    // operation is not sent.
    payment.items.Items(0)->isRefund = true;
    EXPECT_EQ((Lines{"RETURNINVOICE\tREQ\tFA 2024/17\t120.5\n", "SETPARAGON\tREQ\tP1\t010224\t1305\n",
                     "PAYMENT\tREQ\n"}),
              Sent(payment));

    // The email refusal applies to invoice payments too and wins over the otherwise valid content.
    payment.receiptRequestType = 1;
    EXPECT_TRUE(Build(payment)->IsEmpty());
    EXPECT_EQ("Zariadenie nepodporuje odosielanie bločkov na email.", error);
}

TEST_F(EuroEkDriver, CashInIsCashOnly)
{
    TPOSOCashIn cash;
    Pay(cash.payments, 0, "100");
    // MEDIUMIN has no field for the tender, which goes with the rule that a deposit is cash.
    EXPECT_EQ((Lines{"MEDIUMIN\tREQ\t100\t\t\n"}), Sent(cash));
    EXPECT_EQ("POSSCashIn", Build(cash)->Talk->Name);
    // One other tender refuses the whole deposit; the cash part is not sent on its own.
    Pay(cash.payments, 1, "5");
    EXPECT_TRUE(Build(cash)->IsEmpty());
    EXPECT_EQ("vklad nehotovostného platidla nie je podporovaný", error);
}

struct CashOutCase {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::string>> payments;
    // An empty list doubles as the mark of a refused case, for which the error text is checked as
    // well.
    Lines lines;  // empty: refused
};

class CashOut : public EuroEkDriver, public testing::WithParamInterface<CashOutCase> {};

TEST_P(CashOut, TakesOneTender)
{
    TPOSOCashOut cash;
    for (const auto& [tender, amount] : GetParam().payments)
        Pay(cash.payments, tender, amount.c_str());
    EXPECT_EQ(GetParam().lines, Sent(cash));
    if (GetParam().lines.empty()) {
        EXPECT_EQ("výber viacerých platidiel nie je podporovaný", error);
    }
}

// A withdrawal names its tender, so cheque and card work as well as cash, but just one at a time.
// Two tenders are refused even when neither is cash. Without any payment the line asks for cash of
// 0.
INSTANTIATE_TEST_SUITE_P(EuroEk, CashOut,
                         testing::Values(CashOutCase{"Cash", {{0, "50"}}, {"MEDIUMOUT\tREQ\tC\tN\t50\t\t\n"}},
                                         CashOutCase{"Cheque", {{2, "5"}}, {"MEDIUMOUT\tREQ\tE\tN\t5\t\t\n"}},
                                         CashOutCase{"Card", {{1, "5"}}, {"MEDIUMOUT\tREQ\tR\tN\t5\t\t\n"}},
                                         CashOutCase{"Nothing", {}, {"MEDIUMOUT\tREQ\tC\tN\t0\t\t\n"}},
                                         CashOutCase{"CashAndCard", {{0, "5"}, {1, "5"}}, {}},
                                         CashOutCase{"ChequeAndCard", {{2, "5"}, {1, "5"}}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- other operations ---

TEST_F(EuroEkDriver, OtherOperationsAndTheirTalks)
{
    EXPECT_EQ((Lines{"GETDEVSTATE\tREQ\n"}), Sent(TPOSOPing()));
    EXPECT_EQ((Lines{"GETDEVINFO\tREQ\n"}), Sent(TPOSOGetInfo()));
    EXPECT_EQ((Lines{"MAKEREPORT\tREQ\tFISCAL_Z\tDAILY\n"}), Sent(TPOSOReportZ()));
    EXPECT_EQ((Lines{"DUPLICATE\tREQ\n"}), Sent(TPOSOLastBillCopy()));
    EXPECT_EQ("POSSLastBillCopy", Build(TPOSOLastBillCopy())->Talk->Name);
    // A ping creates no document, so no state query is attached behind it.
    EXPECT_EQ(nullptr, Build(TPOSOPing())->Talk->TrailingFiscalInfoTalk);

    // The copy of a Z report is refused with a text. The four operations below also give an empty
    // request, but with an empty error, so the two groups must be told apart by the text.
    EXPECT_TRUE(Build(TPOSOReportZCopy())->IsEmpty());
    EXPECT_EQ("Zařízení příkaz nepodporuje.", error);
    const TPOSOReportX reportX;
    const TPOSOBillCopy billCopy;
    const TPOSOOpenDrawer drawer;
    const TPOSODisplayText display;
    // The casts give the list a single element type; pointers to four different classes would not
    // let the compiler deduce one.
    for (const TPOSORequest* operation : {static_cast<const TPOSORequest*>(&reportX),
                                          static_cast<const TPOSORequest*>(&billCopy),
                                          static_cast<const TPOSORequest*>(&drawer),
                                          static_cast<const TPOSORequest*>(&display)}) {
        EXPECT_TRUE(Build(*operation)->IsEmpty());
        EXPECT_EQ("", error);
    }
}

TEST_F(EuroEkDriver, RegisterLocation)
{
    TPOSORegisterLocation withAddress;
    withAddress.address.name = "Predajňa\t1";
    withAddress.address.city = "Žilina";
    withAddress.address.street.name = "Hlavná";
    withAddress.address.street.localNum = "12";
    withAddress.address.street.globalNum = "3456";
    withAddress.address.postalCode = "01001";
    // Ignored as soon as a full address is present: the text appears nowhere in the expected
    // lines.
    withAddress.misc = "unused";
    // SETHEAD names the columns and SETREC gives the values in the same order, after the table
    // name and record key 1. Type 0 stands with a full address. The literal is split behind \xF2
    // because the letter a is a hexadecimal digit and would be taken into the escape.
    EXPECT_EQ((Lines{"SETHEAD\tREQ\tECRLOC\tECRLOC_LOCTYPE\tECRLOC_LOCDESC\tECRLOC_MUNICIPALITY\tECRLOC_STREETNAME\t"
                     "ECRLOC_BUILDINGNUMBER\tECRLOC_PROPERTYREGNUMBER\tECRLOC_POSTALCODE\n",
                     // The register takes the location texts in windows-1250.
                     "SETREC\tREQ\tECRLOC\t1\t0\tPredaj\xF2" "a 1\t\x8E" "ilina\tHlavn\xE1\t12\t3456\t01001\n"}),
              Sent(withAddress));

    TPOSORegisterLocation nameOnly;
    // With a name but no address parts, the type becomes 1 and the description comes from misc.
    // The name itself is not sent.
    nameOnly.address.name = "Stánok";
    nameOnly.misc = "Trh pri stanici";
    EXPECT_EQ((Lines{"SETHEAD\tREQ\tECRLOC\tECRLOC_LOCTYPE\tECRLOC_LOCDESC\n",
                     "SETREC\tREQ\tECRLOC\t1\t1\tTrh pri stanici\n"}),
              Sent(nameOnly));

    TPOSORegisterLocation gps;
    // A position is refused even though no other location data is given, and nothing goes to the
    // register.
    gps.address.gps.present = true;
    EXPECT_TRUE(Build(gps)->IsEmpty());
    EXPECT_EQ("Zariadenie neummožňuje zaregistrovať GPS polohu.", error);
}

// --- results from the register ---

struct StateCase {
    const char* name;
    // State letter, document number and document ID, then an optional error code and error text.
    std::vector<std::string> fiscalInfo;
    TPOSOResult result;
    // Filled where the document is known to be registered or stored offline; an unsuccessful or
    // open document has no bill id.
    std::string billId;
    std::string detail;
};

class DocumentState : public EuroEkDriver, public testing::WithParamInterface<StateCase> {};

TEST_P(DocumentState, DecidesTheResultAndTheBillId)
{
    // The state must be in place before Run starts the talk, because the query for it belongs to
    // the same talk as the sale.
    configure = [&](sim::TEkETRegisterSim& r) { r.SetFiscalInfo(GetParam().fiscalInfo); };
    TPOSOSale sale;
    sale.items.Add(Item(K::Sale, "1", "1"));
    auto result = Run(sale);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(GetParam().result, result->result);
    EXPECT_EQ(GetParam().billId, static_cast<TPOSORsSale&>(*result).billId);
    EXPECT_EQ(GetParam().detail, result->detailMessage);
}

// The letter decides: R and S succeed and give the third value as bill id. J, V and U are device
// errors although the commands themselves went through, and the number and ID then appear in the
// detail text. P succeeds but yields no bill id. Without error code and text, the detail ends in
// two spaces, one from the label and one between the two empty values.
INSTANTIATE_TEST_SUITE_P(
    EuroEk, DocumentState,
    testing::Values(StateCase{"Registered", {"R", "15", "O-15"}, TPOSOResult::Ok, "O-15", ""},
                    StateCase{"Offline", {"S", "16", "OFF-16"}, TPOSOResult::Ok, "OFF-16", ""},
                    StateCase{"Rejected",
                              {"J", "17", "O-17", "E42", "chyba podpisu"},
                              TPOSOResult::DeviceError,
                              "",
                              "status: zamietnutá serverom FS; číslo: 17; ID: O-17; chyba: E42 chyba podpisu"},
                    StateCase{"AnnulledForAnError",
                              {"V", "18", "O-18"},
                              TPOSOResult::DeviceError,
                              "",
                              "status: anulovaná, z dôvodu vnútornej chyby; číslo: 18; ID: O-18; chyba:  "},
                    StateCase{"AnnulledByTheUser",
                              {"U", "19", "O-19"},
                              TPOSOResult::DeviceError,
                              "",
                              "status: anulovaná používatelom; číslo: 19; ID: O-19; chyba:  "},
                    StateCase{"Open", {"P", "20", "O-20"}, TPOSOResult::Ok, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EuroEkDriver, RejectedStateNamesTheStateQuery)
{
    configure = [](sim::TEkETRegisterSim& r) { r.SetFiscalInfo({"J", "17", "O-17"}); };
    TPOSOSale sale;
    sale.items.Add(Item(K::Sale, "1", "1"));
    auto result = Run(sale);
    // The talk is ok and the query returned 0, yet the message points at the query because its
    // content rejects the document. It is the fifth of six commands: connect, receipt start, item,
    // payment, state query, disconnect.
    EXPECT_EQ("EkETTalk(1/1):POSSSale=ok; EkETCommand(5/6):GETFISCALINFO=0 (status: zamietnutá serverom FS; "
              "číslo: 17; ID: O-17; chyba:  )",
              result->deviceMessage);
}

TEST_F(EuroEkDriver, RefusedItemNamesTheCommandAndItsCode)
{
    configure = [](sim::TEkETRegisterSim& r) {
        // Replies are used up in order, so this plain one lets the first item pass and the next
        // refuses the second.
        r.QueueReply("SALEITEM", TEkETReply());
        r.QueueReply("SALEITEM", TEkETReply::Code(-2147221481LL));
    };
    TPOSOSale sale;
    sale.items.Add(Item(K::Sale, "1", "1"));
    sale.items.Add(Item(K::Sale, "2", "1"));
    auto result = Run(sale);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(TPOSOResult::DeviceError, result->result);
    // Command 4 of 7, counting connect as the first. Two SALEITEM lines are in the talk, so the
    // position tells which one was refused.
    EXPECT_EQ("EkETTalk(1/1):POSSSale=error; EkETCommand(4/7):SALEITEM=-2147221481 (prekrocený limit pre "
              "jednotkovú cenu)",
              result->deviceMessage);
    EXPECT_EQ("prekrocený limit pre jednotkovú cenu", result->detailMessage);
    EXPECT_EQ("", static_cast<TPOSORsSale&>(*result).billId);
    // After the refusal PAYMENT is skipped, but the state query and the disconnect are still sent,
    // so the document's fate is asked for and the connection closed.
    EXPECT_EQ((Lines{"CONNECT", "BEGINRECEIPT", "SALEITEM", "SALEITEM", "GETFISCALINFO", "DISCONNECT"}),
              register_->Words());
}

TEST_F(EuroEkDriver, RejectedDocumentCodeCarriesTheDocumentState)
{
    configure = [](sim::TEkETRegisterSim& r) {
        // This code says that the document was rejected, without the reason. The detail text
        // therefore joins the code's own text with the state from the query that follows,
        // including its number, ID and error.
        r.QueueReply("PAYMENT", TEkETReply::Code(-2147221406LL));
        r.SetFiscalInfo({"J", "21", "O-21", "E7", "zamietnut\xE9"});  // the register's windows-1250
    };
    TPOSOSale sale;
    sale.items.Add(Item(K::Sale, "1", "1"));
    auto result = Run(sale);
    EXPECT_EQ("doklad bol zamietnutý serverom alebo stornovaný z dôvodu v vnútornej chyby (status: zamietnutá "
              "serverom FS; číslo: 21; ID: O-21; chyba: E7 zamietnuté)",
              result->detailMessage);
}

TEST_F(EuroEkDriver, UnansweredCommandOrConnect)
{
    configure = [](sim::TEkETRegisterSim& r) { r.QueueReply("MAKEREPORT", TEkETReply::Silent()); };
    auto report = Run(TPOSOReportZ());
    EXPECT_EQ(TPOSOResult::DeviceError, report->result);
    EXPECT_EQ("chýbajúca odpoveď", report->detailMessage);

    // Set as the default, so CONNECT stays silent for the ping and again for the Identify call at
    // the end.
    register_->SetDefaultReply("CONNECT", TEkETReply::Silent());
    auto ping = Run(TPOSOPing());
    EXPECT_EQ(TPOSOResult::DeviceError, ping->result);
    // The code is 0 here although nothing was answered, so 0 alone does not mean success; the text
    // in brackets and the word error do.
    EXPECT_EQ("EkETTalk(1/1):POSSPing=error; EkETCommand(1/3):CONNECT=0 (chýbajúca odpoveď)", ping->deviceMessage);
    EXPECT_FALSE(instance->Identify());
}

// The document ran through but its state could not be read: no success.
TEST_F(EuroEkDriver, UnreadableDocumentStateIsADeviceError)
{
    // Only the state query stays silent. The deposit itself is answered normally, so the device
    // error comes from the missing state alone.
    configure = [](sim::TEkETRegisterSim& r) { r.QueueReply("GETFISCALINFO", TEkETReply::Silent()); };
    TPOSOCashIn cash;
    Pay(cash.payments, 0, "10");
    auto result = Run(cash);
    EXPECT_EQ(TPOSOResult::DeviceError, result->result);
    EXPECT_EQ("chýbajúca odpoveď", result->detailMessage);
    EXPECT_EQ("", static_cast<TPOSORsCashIn&>(*result).billId);
}

TEST_F(EuroEkDriver, GetInfoAndZReport)
{
    configure = [](sim::TEkETRegisterSim& r) { r.SetSerialNumber("EK-4711"); };
    auto info = Run(TPOSOGetInfo());
    auto& own = static_cast<TPOSORsGetInfo&>(*info);
    EXPECT_TRUE(own.ready);
    EXPECT_EQ("EK-4711", own.serialNumber);
    // After a success no command is singled out: the position is 0 of 3, and the name and text are
    // empty.
    EXPECT_EQ("EkETTalk(1/1):POSSGetInfo=ok; EkETCommand(0/3):=0 ()", info->deviceMessage);

    // Used up by the next query alone. The serial number the register still holds must not appear
    // in a refused result.
    register_->QueueReply("GETDEVINFO", TEkETReply::Code(-2147024887LL));
    auto refused = Run(TPOSOGetInfo());
    EXPECT_EQ(TPOSOResult::DeviceError, refused->result);
    EXPECT_FALSE(static_cast<TPOSORsGetInfo&>(*refused).ready);
    EXPECT_EQ("", static_cast<TPOSORsGetInfo&>(*refused).serialNumber);

    auto report = Run(TPOSOReportZ());
    EXPECT_EQ(TPOSOResult::Ok, report->result);
    // A successful Z report brings no id of its own, so the field stays empty.
    EXPECT_EQ("", static_cast<TPOSORsReportZ&>(*report).reportZId);
}

// A code the register's table lacks is shown with its own number.
TEST_F(EuroEkDriver, UnknownReturnCodeKeepsItsNumber)
{
    configure = [](sim::TEkETRegisterSim& r) { r.QueueReply("MAKEREPORT", TEkETReply::Code(4242)); };
    auto report = Run(TPOSOReportZ());
    EXPECT_EQ(TPOSOResult::DeviceError, report->result);
    EXPECT_EQ("neznámy kód výsledku spracovania príkazu (4242)", report->detailMessage);
    // Only the part with the command and its code is compared, which ties the number to MAKEREPORT
    // whatever its position in the talk.
    EXPECT_NE(std::string::npos, report->deviceMessage.find("MAKEREPORT=4242 (neznámy kód"));
}

// A copy of the last bill is judged like every other operation.
TEST_F(EuroEkDriver, LastBillCopyIsJudged)
{
    // Queued once, so the first copy fails for lack of paper and the second run below gets the
    // ordinary answer.
    configure = [](sim::TEkETRegisterSim& r) { r.QueueReply("DUPLICATE", TEkETReply::Code(-2130640693LL)); };
    auto refused = Run(TPOSOLastBillCopy());
    ASSERT_NE(nullptr, refused);
    // The result keeps the kind of the operation that was run, even when the register refused it.
    EXPECT_EQ(TPOSOOperationType::LastBillCopy, refused->GetOperationType());
    EXPECT_EQ(TPOSOResult::DeviceError, refused->result);
    EXPECT_EQ("chýba papier úctenky", refused->detailMessage);
    auto printed = Run(TPOSOLastBillCopy());
    EXPECT_EQ(TPOSOResult::Ok, printed->result);
}

}  // namespace
