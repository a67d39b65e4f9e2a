// The Euro model driver: the tender arithmetic, the talks it builds for
// every operation kind on both protocols, the receipts finished while they
// run against the simulated registers, and the results with their numbers,
// error texts and detail texts.
#include "devices/euro/LumoEuroSupportedHw.h"
#include "framework/LumoAppServices.h"
#include "library/PREVDtTm.h"
#include "platform/Clock.h"
#include "sim/EERegisterSim.h"
#include "sim/ETRegisterSim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Turns point-of-sale operations into register talks and checks them at three depths: the
// arithmetic and events alone, the built talk without sending, and the full run against a
// simulated register. In the full run BuildFor fills a request, the instance executes it over the
// linked port, and ResultFor turns the response into the operation's result. An EE receipt is
// completed while it runs, from what the register answers, whereas the ET lines are settled when
// built. Fixtures share one instance within a test, so settings changed for one build hold for the
// next.
Currency Amount(double value)
{
    // Currency keeps four decimals as a whole number, so 1.2 becomes 12000. Rounding matters: a
    // product landing just under a whole number would lose one unit if it were cut off.
    return Currency::fromRaw(static_cast<std::int64_t>(std::llround(value * 10000)));
}

// --- tender arithmetic ---

struct FitCase {
    const char* name;
    // The amounts paid with tenders 0, 1 and 2, where 0 is cash, then the receipt's total.
    double a, b, c, total;
    // The three amounts expected after fitting, in the same order.
    double fa, fb, fc;
};

class TenderFit : public testing::TestWithParam<FitCase> {};

TEST_P(TenderFit, FitsTheTendersToTheTotal)
{
    const auto& p = GetParam();
    TEuroTenderAmounts amounts{Amount(p.a), Amount(p.b), Amount(p.c)};
    // Works in place: the paid amounts go in and the amounts to send come out of the same array.
    FitPaymentsToTotal(amounts, Amount(p.total));
    EXPECT_EQ(amounts[0], Amount(p.fa));
    EXPECT_EQ(amounts[1], Amount(p.fb));
    EXPECT_EQ(amounts[2], Amount(p.fc));
}

// Only cash or a lone card is raised. In CashTakesTheRest 10 + 10 is short of 30, so cash becomes
// 30 - 10 = 20. When tenders 1 and 2 reach the total by themselves, cash drops to 0, as with 20 +
// 15 against 30. In EnoughPaidChangesNothing the card's 15 does not reach 30 alone, so the cash of
// 20 stays although 35 is paid.
INSTANTIATE_TEST_SUITE_P(
    Rules, TenderFit,
    testing::Values(FitCase{"ZeroTotalPaysNothing", 10, 5, 5, 0, 0, 0, 0},
                    FitCase{"NegativeTotalPaysNothing", 10, 0, 0, -3, 0, 0, 0},
                    FitCase{"NothingPaidGoesToCash", 0, 0, 0, 12.5, 12.5, 0, 0},
                    FitCase{"CashOverpaymentStays", 50, 0, 0, 30, 50, 0, 0},
                    FitCase{"SingleCardRaisedToTheTotal", 0, 0, 10, 30, 0, 0, 30},
                    FitCase{"TenderOneCoversTheTotal", 20, 40, 0, 30, 0, 40, 0},
                    FitCase{"CashTakesTheRest", 10, 0, 10, 30, 20, 0, 10},
                    FitCase{"EnoughPaidChangesNothing", 20, 0, 15, 30, 20, 0, 15},
                    FitCase{"TendersOneAndTwoCoverIt", 5, 20, 15, 30, 0, 20, 15},
                    FitCase{"CashRaisedWithTenderOne", 3, 4, 0, 10, 6, 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Id 7 is not among the default tenders, so its amount goes to cash; two payments of one tender
// are added together.
TEST(TenderSplit, PaymentsOfUnknownTendersCountAsCash)
{
    TLumoEuroHwInstance instance(nullptr);
    instance.SetDefaults();
    TPOSOSalePayments payments;
    // Each amount is another power of two, so a sum tells which payments are in it: 5 is 1 + 4,
    // and 10 is 2 + 8.
    for (auto [id, amount] : {std::pair{0, 1.0}, {2, 2.0}, {7, 4.0}, {2, 8.0}, {1, 16.0}}) {
        auto payment = std::make_unique<TPOSOSalePayment>();
        payment->paymentId = static_cast<std::uint8_t>(id);
        payment->amount = Amount(amount);
        payments.Add(std::move(payment));
    }
    const auto amounts = SplitPaymentsByTender(payments, instance.paymentsSetup);
    EXPECT_EQ(amounts[0], Amount(5));
    EXPECT_EQ(amounts[1], Amount(16));
    EXPECT_EQ(amounts[2], Amount(10));
}

struct TrimCase {
    const char* name;
    std::size_t length;
    // How many bytes have to be left, counted from the end.
    std::size_t kept;
};

// An acknowledgement is seven bytes long. Fourteen bytes are cut to the last seven, while other
// lengths such as 13 are left alone.
class DoubledAck : public testing::TestWithParam<TrimCase> {};

TEST_P(DoubledAck, KeepsOnlyTheSecondOfTwoAcknowledgements)
{
    // The bytes are all different, so the comparison shows which half was kept and not just how
    // much.
    std::string received;
    for (std::size_t i = 0; i < GetParam().length; ++i)
        received += static_cast<char>('a' + i);
    const std::string original = received;
    euro_finishers::TrimDoubleAck(received);
    EXPECT_EQ(received, original.substr(original.size() - GetParam().kept));
}

INSTANTIATE_TEST_SUITE_P(Lengths, DoubledAck,
                         testing::Values(TrimCase{"Two", 14, 7}, TrimCase{"One", 7, 7}, TrimCase{"Thirteen", 13, 13}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the events of a running receipt ---

struct ProbeCase {
    const char* name;
    // Which exchange of the probe is judged: 0 sends the register number, 1 announces the read.
    int exchange;
    std::uint8_t code;
    bool ok;
    bool stop;
};

class OpenSaleProbe : public testing::TestWithParam<ProbeCase> {};

// Register number taken (0) goes on; the announcement refused with 16 (no receipt open) is fine and ends the probe.
TEST_P(OpenSaleProbe, JudgesTheAcknowledgementsOfTheProbe)
{
    TEEReadCommandTalk probe(6, 1, std::make_unique<TEEPCOnlineCurrentSaleInfoCommand>(6, 2));
    // The cast gives null if the exchange does not expect an acknowledgement, and the assertion
    // stops the test before it is used.
    auto* ack = dynamic_cast<TEEAckPacket*>(probe.GetPacketTalk(GetParam().exchange).response());
    ASSERT_NE(ack, nullptr);
    ack->Payload().SetResultToSend(GetParam().code);
    // Both flags start as the opposite of what is expected, so an event that leaves one of them
    // untouched fails the case.
    bool ok = !GetParam().ok;
    bool stop = !GetParam().stop;
    euro_finishers::CheckNoOpenSale(probe, *ack, ack->Payload(), ok, stop);
    EXPECT_EQ(ok, GetParam().ok);
    EXPECT_EQ(stop, GetParam().stop);
}

// Code 0 has opposite meanings in the two exchanges. For the number it is success; for the
// announcement it says that a receipt is open, which is an error and ends the probe. A refused
// number is an error too, but does not set stop.
INSTANTIATE_TEST_SUITE_P(Acks, OpenSaleProbe,
                         testing::Values(ProbeCase{"NumberTaken", 0, 0, true, false},
                                         ProbeCase{"NumberRefused", 0, 3, false, false},
                                         ProbeCase{"NoReceiptOpen", 1, 16, true, true},
                                         ProbeCase{"ReceiptOpen", 1, 0, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FlagsWrite, IsFollowedByTheRegistersRecoveryPause)
{
    platform::SimulatedClock clock;
    // While this object lives the driver's waiting goes to the simulated clock, so the pause can
    // be measured exactly and takes no real time.
    platform::ScopedClock installed(clock);
    TLumoEuroHwInstance instance(nullptr);
    instance.SetDefaults();
    instance.writeSystemFlagsRecoveryInterval = 2500;
    TEEWriteCommandTalk write(6, 1, euro_finishers::NewWriteFlags(6));
    // The setter carries the instance, from which the event gets the length of the pause.
    write.SetData(std::make_unique<TLumoEuroVatShowSetter>(&instance));
    const std::int64_t start = clock.monotonicMs();
    euro_finishers::WaitAfterFlagsWrite(write);
    EXPECT_EQ(clock.monotonicMs() - start, 2500);
    // The event has used up the data, and this makes the second call below return without waiting.
    EXPECT_EQ(write.data(), nullptr);
    // Without its data the event only clears.
    euro_finishers::WaitAfterFlagsWrite(write);
    EXPECT_EQ(clock.monotonicMs() - start, 2500);
}

TEST(EuroDriverTexts, IntervalDatesAndClosingTypes)
{
    // Day, month and two digits of the year, without separators.
    EXPECT_EQ(TLumoEuroSupportedHw::EEDateText(StrToDayNumber("05.03.2024")), "050324");
    EXPECT_EQ(TLumoEuroSupportedHw::EEDateText(StrToDayNumber("07.03.2024")), "070324");
    // True gives type 0; type 1 is the summary closing.
    EXPECT_EQ(TLumoEuroSupportedHw::GetIntervalClosingType(true), 0);
    EXPECT_EQ(TLumoEuroSupportedHw::GetIntervalClosingType(false), 1);
}

// --- building ---

std::unique_ptr<TPOSOSaleItem> Item(TPOSOItemKind kind, double unitPrice, double quantity, const char* name = "Chlieb")
{
    auto item = std::make_unique<TPOSOSaleItem>();
    item->kind = kind;
    item->unitPrice = Amount(unitPrice);
    item->quantity = Amount(quantity);
    // The line amount is unit price times quantity, rounded to four decimals: 1.234 times 3 gives
    // 3.702.
    item->price = Amount(unitPrice * quantity);
    item->vatLevel = 1;
    item->unitName = "ks";
    item->description.mainLine = name;
    return item;
}

std::unique_ptr<TPOSOSaleItem> Discount(double value)
{
    auto item = std::make_unique<TPOSOSaleItem>();
    // A discount is given as a positive amount and belongs to the item before it; no other field
    // is filled.
    item->kind = TPOSOItemKind::Discount;
    item->price = Amount(value);
    return item;
}

void Pay(TPOSOSalePayments& payments, std::uint8_t id, double amount)
{
    auto payment = std::make_unique<TPOSOSalePayment>();
    payment->paymentId = id;
    payment->amount = Amount(amount);
    payments.Add(std::move(payment));
}

// Builds talks without sending them. The last built request stays in ee or et, so a test can look
// into its commands after the helper has returned the names or lines.
class EuroDriverBuild : public testing::Test {
protected:
    EuroDriverBuild()
    {
        instance.SetDefaults();
        instance.SetZobrazovanieCenyADaneDecimals(2);
        instance.SetZobrazovanieJednCenyDecimals(2);
    }
    // The names of the EE talk's command talks (sub-commands by their own name).
    std::vector<std::string> EENames(TEEModel model, const TPOSORequest& operation, std::string* error = nullptr)
    {
        // The model stays set on the instance after the call.
        instance.SetEEType(model);
        // The old request is destroyed here, and with it each command a test has taken a reference
        // to.
        ee = std::make_unique<TPOSSEuroEERequest>("tmp");
        std::string text;
        TLumoEuroSupportedHw::BuildFor(*ee, operation, instance, text);
        if (error)
            *error = text;
        // Stays empty when the builder left no talk, either because it refused the operation or
        // because there is nothing to send.
        std::vector<std::string> names;
        if (ee->Talk)
            for (int i = 0; i < ee->Talk->Count(); ++i)
                names.push_back(ee->Talk->Items(i).GetTalkName());
        return names;
    }
    // The ET talk's request lines, without CONNECT and DISCONNECT.
    std::vector<std::string> ETLines(const TPOSORequest& operation, std::string* error = nullptr)
    {
        // Switches the instance to ET for the rest of the test; EENames does not switch it back.
        instance.SetIsEEType(false);
        et = std::make_unique<TPOSSEuroETRequest>("tmp");
        std::string text;
        TLumoEuroSupportedHw::BuildFor(*et, operation, instance, text);
        if (error)
            *error = text;
        // Whole request lines, with the tabs between the fields and the closing line feed, so a
        // missing or extra field shows as well.
        std::vector<std::string> lines;
        if (et->Talk)
            for (int i = 0; i < et->Talk->Count(); ++i)
                lines.push_back(et->Talk->Items(i).GetRequestText());
        return lines;
    }
    // The index counts all commands of the talk, so the first item of a sale is at 2, after the
    // flags read and the probe. The command there must be an online one, as that cast is
    // unchecked; a sub-command other than an item gives null.
    TEEItemOnlSubCommand* EEItem(int index) const
    {
        auto& online = static_cast<TEEOnlineCommCommand&>(ee->Talk->Items(index).command());
        return dynamic_cast<TEEItemOnlSubCommand*>(&online.subCommand());
    }

    TLumoEuroHwInstance instance{nullptr};
    std::unique_ptr<TPOSSEuroEERequest> ee;
    std::unique_ptr<TPOSSEuroETRequest> et;
};

// Model 5 gets the discount worked into the unit price, model 2 as a command of its own after the
// item.
TEST_F(EuroDriverBuild, EEDiscountFoldedOnTheNewerModelsAndSentOnTheOlder)
{
    TPOSOSale sale;
    sale.items.Add(Item(TPOSOItemKind::Sale, 5, 2));
    sale.items.Add(Discount(1));
    auto names = EENames(5, sale);
    ASSERT_EQ(names.size(), 4u);  // flags read, probe, the item, finishing read
    // Two pieces at 5 make 10, less the discount 9, so one piece costs 4.5.
    EXPECT_EQ(EEItem(2)->cena(), Amount(4.5));
    names = EENames(2, sale);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(EEItem(2)->cena(), Amount(5));
    // Index 3, right after the item the discount belongs to.
    auto& discount = static_cast<TEEOnlineCommCommand&>(ee->Talk->Items(3).command());
    EXPECT_EQ(static_cast<TEEPrirazkaZlavaAltBCommand&>(discount.subCommand()).hodnota(), Amount(1));
}

TEST_F(EuroDriverBuild, EEZeroPricedItemsAndNotesFollowTheSettings)
{
    TPOSOSale sale;
    sale.items.Add(Item(TPOSOItemKind::Sale, 0, 1));
    // Model 4 leaves the free item out, so just the flags read, the probe and the finishing read
    // remain; model 0 sends it.
    EXPECT_EQ(EENames(4, sale).size(), 3u);
    EXPECT_EQ(EENames(0, sale).size(), 4u);

    TPOSOSale noted;
    auto item = Item(TPOSOItemKind::Sale, 1, 1);
    // 43 characters: one line in mode 1, but at least four when wrapped to 14, which brings the
    // count of 7 without the note above 9.
    item->notes = {"a note that is longer than one printed line"};
    item->description.postLines = {"post"};
    noted.items.Add(std::move(item));
    noted.title = "Title";
    noted.description.footerLines = {"footer"};
    instance.SetItemNotePrintMode(0);
    EXPECT_EQ(EENames(6, noted).size(), 7u);  // + post-line, title, footer
    instance.SetItemNotePrintMode(1);
    EXPECT_EQ(EENames(6, noted).size(), 8u);  // the note as one line
    instance.SetItemNotePrintMode(2);
    EXPECT_GT(EENames(6, noted).size(), 9u);  // the note wrapped to 14 characters
}

// These talks have no flags read and no probe, so their own commands start at index 0.
TEST_F(EuroDriverBuild, EEOperationsWithoutReceipts)
{
    TPOSOCashIn cash;
    Pay(cash.payments, 0, 100);
    Pay(cash.payments, 2, 20);
    // One command for each tender paid in, in the order of the payments.
    EXPECT_EQ(EENames(6, cash).size(), 2u);
    EXPECT_EQ(static_cast<TEEVkladVyberCommand&>(ee->Talk->Items(0).command()).druhPlatidla(), 0);
    EXPECT_EQ(static_cast<TEEVkladVyberCommand&>(ee->Talk->Items(1).command()).druhPlatidla(), 2);

    TPOSOReportIDate byDate;
    byDate.dateFrom = StrToDayNumber("05.03.2024");
    byDate.dateTo = StrToDayNumber("07.03.2024");
    // Called for the request it leaves in ee; the names are not needed.
    EENames(6, byDate);
    auto& interval = static_cast<TEEIntervalovaUzavierkaCommand&>(ee->Talk->Items(0).command());
    EXPECT_EQ(interval.dolnaHranica(), "050324");
    EXPECT_EQ(interval.typUzavierky(), 1);  // summary

    std::string error;
    // Two ways of sending nothing: a copy of the daily report is refused with a text, while a text
    // for the display is passed over without an error.
    TPOSOReportZCopy copy;
    EXPECT_TRUE(EENames(6, copy, &error).empty());
    EXPECT_EQ(error, "Zařízení příkaz nepodporuje.");
    EXPECT_TRUE(ee->IsEmpty());
    TPOSODisplayText display;
    EENames(6, display, &error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(ee->IsEmpty());
}

// Resetting needs no operation, so the talk is built directly and not through the helpers.
TEST_F(EuroDriverBuild, ResetVoidsTheOpenReceiptOnEEOnly)
{
    ee = std::make_unique<TPOSSEuroEERequest>("tmp");
    TLumoEuroSupportedHw::BuildResetTalk(instance, *ee);
    ASSERT_TRUE(ee->Talk);
    EXPECT_EQ(ee->Talk->name(), "POSSReset");
    // Has to hold before the command at index 0 is touched.
    ASSERT_EQ(ee->Talk->Count(), 1);
    auto& online = static_cast<TEEOnlineCommCommand&>(ee->Talk->Items(0).command());
    EXPECT_NE(dynamic_cast<TEEAnulaciaUctenkyOnlSubCommand*>(&online.subCommand()), nullptr);
    et = std::make_unique<TPOSSEuroETRequest>("tmp");
    TLumoEuroSupportedHw::BuildResetTalk(instance, *et);
    EXPECT_TRUE(et->IsEmpty());
}

TEST_F(EuroDriverBuild, EEAmountBeyondItsFieldRefusesTheRequestBeforeAnythingIsSent)
{
    TPOSOSale sale;
    // With two decimals this is 5 000 000 000, more than 32 bits hold.
    sale.items.Add(Item(TPOSOItemKind::Sale, 50000000, 1));
    std::string error;
    // The talk is given up as a whole, so the commands built before the bad amount are not left
    // behind for sending.
    EXPECT_TRUE(EENames(6, sale, &error).empty());
    EXPECT_TRUE(ee->IsEmpty());
    EXPECT_NE(error.find("EE value out of range"), std::string::npos) << error;
}

TEST_F(EuroDriverBuild, EEInvoicePaymentWithoutTextUsesTheDefaultText)
{
    TPOSOPayment payment;
    // Only the amount is set; the description stays empty so that the builder has to put in its
    // own text.
    auto item = std::make_unique<TPOSOPaymentItem>();
    item->amount = Amount(10);
    payment.items.Add(std::move(item));
    EENames(6, payment);
    auto& online = static_cast<TEEOnlineCommCommand&>(ee->Talk->Items(1).command());
    // Compared in the register's code page, since the command holds the text already converted.
    EXPECT_EQ(static_cast<TEEUhradaFakturyOnlSubCommand&>(online.subCommand()).cisloFa(),
              devcommon::ToDeviceCodePage("Úhrada faktury", 3));
}

struct ETSaleCase {
    const char* name;
    // Gets the instance too, so a case can change settings before the talk is built. Each case
    // runs on a new fixture, and the change ends with it.
    std::function<void(TPOSOSale&, TLumoEuroHwInstance&)> fill;
    std::vector<std::string> lines;
    std::string error;
};

class ETSale : public EuroDriverBuild, public testing::WithParamInterface<ETSaleCase> {};

TEST_P(ETSale, BuildsItsLines)
{
    TPOSOSale sale;
    // Has to come before ETLines, which reads both the sale and the instance while building.
    GetParam().fill(sale, instance);
    std::string error;
    EXPECT_EQ(ETLines(sale, &error), GetParam().lines);
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Sales, ETSale,
    testing::Values(
        ETSaleCase{"SaleAndRefundTogetherAreRefused",
                   [](auto& s, auto&) {
                       // One sold and one returned item in one receipt are refused as a whole: an
                       // error text and not a single line.
                       s.items.Add(Item(TPOSOItemKind::Sale, 1, 1));
                       s.items.Add(Item(TPOSOItemKind::Refund, 1, 1));
                   },
                   {},
                   "Zařízení nepodporuje registraci prodeje obsahujícího položky prodeje a položky vrácení."},
        ETSaleCase{"SaleWithDiscount",
                   [](auto& s, auto&) {
                       // The discount is a line of its own after the item. No payment is given, so
                       // cash gets the full 10 - 1 = 9.
                       s.items.Add(Item(TPOSOItemKind::Sale, 10, 1));
                       s.items.Add(Discount(1));
                   },
                   {"SALEITEM\tREQ\tChlieb\t10\t1\tN\t1\t*\t1\tks\n", "PRICEADJUST\tREQ\tD\tV\t1\n",
                    "PAYMENT\tREQ\t9\tC\tN\t\n", "GETFISCALINFO\tREQ\n"},
                   ""},
        ETSaleCase{"RefundEndsWithThePaymentWithoutFields",
                   [](auto& s, auto&) { s.items.Add(Item(TPOSOItemKind::Refund, 2, 1)); },
                   {"RETURNITEM\tREQ\tChlieb\t2\t1\tN\t1\t*\t1\tks\n", "PAYMENT\tREQ\n", "GETFISCALINFO\tREQ\n"},
                   ""},
        ETSaleCase{"CashOverpaymentStays",
                   [](auto& s, auto&) {
                       // Tender 1 pays 4 of 10 and cash 10. More than enough is paid, so cash is
                       // not lowered to 6; it is sent after the other tender although both are
                       // there.
                       s.items.Add(Item(TPOSOItemKind::Sale, 10, 1));
                       Pay(s.payments, 1, 4);
                       Pay(s.payments, 0, 10);
                   },
                   {"SALEITEM\tREQ\tChlieb\t10\t1\tN\t1\t*\t1\tks\n", "PAYMENT\tREQ\t4\tE\tN\t\n",
                    "PAYMENT\tREQ\t10\tC\tN\t\n", "GETFISCALINFO\tREQ\n"},
                   ""},
        ETSaleCase{"CashRaisedToTheRest",
                   [](auto& s, auto&) {
                       // 4 + 3 is short of 10, so cash is raised to 10 - 4 = 6. The payment of 0
                       // with tender 2 gives no line.
                       s.items.Add(Item(TPOSOItemKind::Sale, 10, 1));
                       Pay(s.payments, 1, 4);
                       Pay(s.payments, 0, 3);
                       Pay(s.payments, 2, 0);
                   },
                   {"SALEITEM\tREQ\tChlieb\t10\t1\tN\t1\t*\t1\tks\n", "PAYMENT\tREQ\t4\tE\tN\t\n",
                    "PAYMENT\tREQ\t6\tC\tN\t\n", "GETFISCALINFO\tREQ\n"},
                   ""},
        ETSaleCase{"CardIsSentAsR",
                   [](auto& s, auto&) {
                       // Returned packaging may stand beside sold goods, unlike a plain refund. It
                       // lowers the total to 3 - 1 = 2, which the card covers exactly.
                       s.items.Add(Item(TPOSOItemKind::EmptyPackagesRefund, 1, 1));
                       s.items.Add(Item(TPOSOItemKind::Sale, 3, 1));
                       Pay(s.payments, 2, 2);
                   },
                   {"RETURNITEM\tREQ\tChlieb\t1\t1\tC\t1\t*\t1\tks\n", "SALEITEM\tREQ\tChlieb\t3\t1\tN\t1\t*\t1\tks\n",
                    "PAYMENT\tREQ\t2\tR\tN\t\n", "GETFISCALINFO\tREQ\n"},
                   ""},
        ETSaleCase{"LineAmountRoundedAsTheRegisterRounds",
                   [](auto& s, auto& i) {
                       // The line comes to 3.702 and is rounded to one place, 3.7, before the
                       // payment is worked out. The unit price is still sent unrounded.
                       i.etRoundCfg.SetPriceRoundType(0);
                       i.etRoundCfg.SetPriceRoundPlace(1);
                       s.items.Add(Item(TPOSOItemKind::Sale, 1.234, 3));
                   },
                   {"SALEITEM\tREQ\tChlieb\t1.234\t1\tN\t3\t*\t1\tks\n", "PAYMENT\tREQ\t3.7\tC\tN\t\n",
                    "GETFISCALINFO\tREQ\n"},
                   ""},
        ETSaleCase{"ZeroPricedItemLeftOut",
                   [](auto& s, auto&) {
                       // The free item is dropped. In the other name the tab, carriage return and
                       // line feed each become a space: a tab would start a new field, and a line
                       // feed would end the line.
                       s.items.Add(Item(TPOSOItemKind::Sale, 0, 1));
                       s.items.Add(Item(TPOSOItemKind::Sale, 2, 1, "A\tB\r\nC"));
                   },
                   {"SALEITEM\tREQ\tA B  C\t2\t1\tN\t1\t*\t1\tks\n", "PAYMENT\tREQ\t2\tC\tN\t\n",
                    "GETFISCALINFO\tREQ\n"},
                   ""},
        ETSaleCase{"ZeroTotalIsClosedWithoutATender",
                   [](auto& s, auto& i) {
                       // Here the free item is let through. With nothing to pay, the receipt is
                       // closed by a payment line without fields, even though a cash payment of 0
                       // was given.
                       i.SetAcceptZeroPricedItem(true);
                       s.items.Add(Item(TPOSOItemKind::Sale, 0, 1));
                       Pay(s.payments, 0, 0);
                   },
                   {"SALEITEM\tREQ\tChlieb\t0\t1\tN\t1\t*\t1\tks\n", "PAYMENT\tREQ\n", "GETFISCALINFO\tREQ\n"},
                   ""},
        ETSaleCase{"CashModelGetsNoSale",
                   [](auto& s, auto& i) {
                       // This model gets an empty talk and no error, so the sale is passed over
                       // and not refused.
                       i.SetEtExtendedType(2);
                       s.items.Add(Item(TPOSOItemKind::Sale, 1, 1));
                   },
                   {},
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EuroDriverBuild, ETOperationsTheRegisterDoesOnItsOwn)
{
    TPOSOCashIn cash;
    TPOSOReportX reportX;
    TPOSOOpenDrawer drawer;
    TPOSOReportINumber byNumber;
    // None of these four gives a line or an error text; the caller sees an empty request.
    for (const TPOSORequest* operation : std::initializer_list<const TPOSORequest*>{&cash, &reportX, &drawer, &byNumber}) {
        std::string error;
        EXPECT_TRUE(ETLines(*operation, &error).empty());
        EXPECT_TRUE(et->IsEmpty());
        EXPECT_EQ(error, "");
    }
    TPOSOReportZ reportZ;
    // The closing is followed by a read of the fiscal numbers, from which the result takes the
    // number of the report.
    EXPECT_EQ(ETLines(reportZ), (std::vector<std::string>{"MAKEREPORT\tREQ\tFISCAL_Z\tDAILY\n", "GETFISCALINFO\tREQ\n"}));
    TPOSOLastBillCopy copy;
    EXPECT_EQ(ETLines(copy), (std::vector<std::string>{"DUPLICATE\tREQ\n"}));
    TPOSOPayment payment;
    auto item = std::make_unique<TPOSOPaymentItem>();
    item->amount = Amount(12.5);
    // Returning an invoice ends like a refund, with a payment line that has no fields. The empty
    // field in its first line is the missing description.
    item->isRefund = true;
    payment.items.Add(std::move(item));
    EXPECT_EQ(ETLines(payment), (std::vector<std::string>{"RETURNINVOICE\tREQ\t\t12.5\n", "PAYMENT\tREQ\n",
                                                          "GETFISCALINFO\tREQ\n"}));
}

// --- against the simulated registers ---

class EuroDriverEE : public testing::Test {
protected:
    void SetUp() override
    {
        sim.LinkAsPort(dir.path().toStdString(), 12);
        // The simulator and the driver run on one clock, so waiting for an answer needs no real
        // time.
        sim.UseClock(clock);
        sim.SetIdentity('M', 1);
        instance.SetDefaults();
        instance.SetComPort(12);
        instance.SetEEType(6);
        instance.SetRsWait(1500);
        instance.SetZobrazovanieCenyADaneDecimals(2);
        instance.SetZobrazovanieJednCenyDecimals(2);
        instance.writeSystemFlagsRecoveryInterval = 10;
    }
    // Builds the request, executes it and translates the response; null means that Execute gave no
    // response. Request and response are kept in the fixture, so a test can look at the talk
    // afterwards.
    std::unique_ptr<TPOSOResponse> Run(const TPOSORequest& operation)
    {
        request = std::make_unique<TPOSSEuroEERequest>(dir.path().toStdString());
        std::string error;
        TLumoEuroSupportedHw::BuildFor(*request, operation, instance, error);
        // Refused operations do not belong in these tests; they are checked on the built talk
        // alone.
        EXPECT_EQ(error, "");
        response = instance.Execute(*request, true);
        if (!response)
            return nullptr;
        return TLumoEuroSupportedHw::ResultFor(*response, operation.GetOperationType());
    }
    std::vector<std::uint8_t> Commands() const
    {
        // The command numbers as the simulator recorded them, in order. A probe refused at its
        // announcement is not among them.
        std::vector<std::uint8_t> numbers;
        for (const auto& command : sim.Commands())
            numbers.push_back(command.number);
        return numbers;
    }
    // A flags block of the model with the print-VAT flag as given.
    static std::string Flags(bool printVat)
    {
        // Written with the write command and used as the answer to a read, which works because
        // both have the same layout.
        TEEWriteSystemFlagsAltACommand flags(6);
        flags.desMiestaZobrazovanieCenyADane = 2;
        flags.cisloPokladnice = 1;
        flags.dummyByte4to5 = "  ";
        flags.SetTlacDanovychUdajov(printVat);
        return flags.GetData();
    }

    QTemporaryDir dir;
    // Must stand before the members that use it: installed refers to it from its construction, and
    // being declared first it is destroyed after both installed and the simulator.
    platform::SimulatedClock clock;
    platform::ScopedClock installed{clock};
    sim::TEERegisterSim sim;
    TLumoEuroHwInstance instance{nullptr};
    std::unique_ptr<TPOSSEuroEERequest> request;
    std::unique_ptr<TPOSSResponse> response;
};

TEST_F(EuroDriverEE, ASaleIsPaidFromTheRegistersTotalAndAnswersItsNumbers)
{
    // The print-VAT flag already agrees with the instance, so no flags write comes between the
    // read and the item.
    sim.SetReadBlock(0x81, Flags(true));
    TPOSOSale sale;
    // Without payments in the sale the whole total goes to cash. The total is not the one computed
    // here but the one read from the register by 0x94.
    sale.items.Add(Item(TPOSOItemKind::Sale, 1.2, 1));
    auto result = Run(sale);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::Ok) << result->deviceMessage;
    // flags read, item, payment, fiscal data (the probes end before the data)
    EXPECT_EQ(Commands(), (std::vector<std::uint8_t>{0x81, 0x12, 0x94, 0x12, 0x9B}));
    auto& rs = static_cast<TPOSORsSale&>(*result);
    // The numbers come from the fiscal data the simulator returns at the end and are passed on as
    // text.
    EXPECT_EQ(rs.billId, "42");
    EXPECT_EQ(rs.reportZId, "10");
    EXPECT_FALSE(sim.ReceiptOpen());
}

TEST_F(EuroDriverEE, APaymentItsFieldCannotCarryFailsTheReceipt)
{
    sim.SetReadBlock(0x81, Flags(true));
    TEEPCOnlineCurrentSaleInfoCommand totals(6, 2);
    // Replaces the register's own total, so the sale itself is ordinary and only the payment
    // worked out from it is too large.
    totals.celkovaSumaPredaja = 1e12;  // beyond the payment's 32-bit field
    sim.SetReadBlock(0x94, totals.GetData());
    TPOSOSale sale;
    sale.items.Add(Item(TPOSOItemKind::Sale, 1.2, 1));
    auto result = Run(sale);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    // The fourth command is the finishing read: the payment is made up while it runs, so the
    // failure is reported there.
    EXPECT_NE(result->deviceMessage.find("EECommand(4/4)"), std::string::npos) << result->deviceMessage;
    // No payment and no end of sale went out.
    EXPECT_EQ(Commands(), (std::vector<std::uint8_t>{0x81, 0x12, 0x94}));
}

TEST_F(EuroDriverEE, PaymentsGoInTheOrderTenderOneTwoThenCash)
{
    sim.SetReadBlock(0x81, Flags(true));
    TPOSOSale sale;
    sale.items.Add(Item(TPOSOItemKind::Sale, 1.2, 1));
    // Together exactly the 1.2 of the item, so fitting to the total changes no amount and only the
    // order is tested.
    Pay(sale.payments, 0, 0.5);
    Pay(sale.payments, 1, 0.3);
    Pay(sale.payments, 2, 0.4);
    auto result = Run(sale);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::Ok) << result->deviceMessage;
    const auto commands = sim.Commands();
    ASSERT_EQ(commands.size(), 7u);  // flags, item, totals, three payments, fiscal data
    std::vector<std::uint8_t> means;
    // The payments are at 3 to 5, after the flags read, the item and the totals; byte 4 of their
    // data tells the tender.
    for (std::size_t i = 3; i < 6; ++i)
        means.push_back(static_cast<std::uint8_t>(commands[i].data[4]));
    EXPECT_EQ(means, (std::vector<std::uint8_t>{TEEUtils::GetPaymentMeansByte(1), TEEUtils::GetPaymentMeansByte(2),
                                                TEEUtils::GetPaymentMeansByte(0)}));
    EXPECT_FALSE(sim.ReceiptOpen());
}

TEST_F(EuroDriverEE, ARefundEndsWithTheEndOfSaleAndNoPayment)
{
    sim.SetReadBlock(0x81, Flags(true));
    TPOSOSale sale;
    sale.items.Add(Item(TPOSOItemKind::Refund, 1.2, 1));
    // A payment is given on purpose: for a refund it must not be sent.
    Pay(sale.payments, 0, 1.2);
    auto result = Run(sale);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::Ok) << result->deviceMessage;
    const auto commands = sim.Commands();
    ASSERT_EQ(commands.size(), 5u);
    // After the flags read, the item and the totals comes the end of sale, recognised by the
    // sub-command number in the last byte.
    EXPECT_EQ(static_cast<std::uint8_t>(commands[3].data.back()), TEEUtils::GetSubCommandNumber(EESub::UkonceniePredaja));
    EXPECT_FALSE(sim.ReceiptOpen());
}

TEST_F(EuroDriverEE, AnOpenReceiptStopsTheSaleBeforeAnyItem)
{
    sim.SetReadBlock(0x81, Flags(true));
    // Accepting the announcement means that a receipt is open, which the probe treats as an error.
    sim.SetInitAck(0x94, 0, true);
    TPOSOSale sale;
    sale.items.Add(Item(TPOSOItemKind::Sale, 1.2, 1));
    auto result = Run(sale);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    // The talk stops at the probe, its second command, so neither the item nor a payment reaches
    // the open receipt.
    EXPECT_EQ(Commands(), (std::vector<std::uint8_t>{0x81}));
    EXPECT_NE(result->deviceMessage.find("EECommand(2/4)"), std::string::npos) << result->deviceMessage;
}

TEST_F(EuroDriverEE, ADifferentPrintVatFlagIsWrittenRightAfterItWasRead)
{
    // The register says no while the instance wants the tax data printed.
    sim.SetReadBlock(0x81, Flags(false));
    TPOSOSale sale;
    sale.items.Add(Item(TPOSOItemKind::Sale, 1.2, 1));
    auto result = Run(sale);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::Ok) << result->deviceMessage;
    const auto commands = sim.Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[1].number, 0x01);
    // The read command takes the written data apart, again because reading and writing share one
    // layout.
    TEEReadSystemFlagsAltACommand written(6);
    written.SetData(commands[1].data);
    EXPECT_TRUE(written.tlacDanovychUdajov);
}

TEST_F(EuroDriverEE, AnInvoiceSoldAsAnItemSwitchesTheTaxDataBackOn)
{
    sim.SetReadBlock(0x81, Flags(true));
    // The invoice now goes out as a sold item and not by the register's own invoice payment.
    instance.SetPaymentAsInvoicePayment(false);
    TPOSOPayment payment;
    auto item = std::make_unique<TPOSOPaymentItem>();
    item->amount = Amount(10);
    item->description.mainLine = "FA 12";
    payment.items.Add(std::move(item));
    auto result = Run(payment);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::Ok) << result->deviceMessage;
    const auto commands = sim.Commands();
    // flags read, flags write (off), item, text, payment, flags write (on), fiscal data
    ASSERT_EQ(commands.size(), 8u);
    // Tax printing is off before the item and on again after the payment, ahead of the last read.
    // Without the second write the next receipts would be printed without tax data.
    EXPECT_EQ(commands[1].number, 0x01);
    EXPECT_EQ(commands[6].number, 0x01);
    TEEReadSystemFlagsAltACommand off(6), on(6);
    off.SetData(commands[1].data);
    on.SetData(commands[6].data);
    EXPECT_FALSE(off.tlacDanovychUdajov);
    EXPECT_TRUE(on.tlacDanovychUdajov);
    EXPECT_EQ(static_cast<TPOSORsPayment&>(*result).billId, "42");
}

TEST_F(EuroDriverEE, ADueClosingIsToldInTheDetail)
{
    // The simulator refuses the drawer command with 27, the code for a daily closing that is due.
    // It gets a sentence in the detail, while the device text names the talk and command that
    // failed.
    sim.SetInitAck(0x41, 27);
    TPOSOOpenDrawer drawer;
    auto result = Run(drawer);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_EQ(result->detailMessage, "Neprovedena denní závěrka.");
    EXPECT_NE(result->deviceMessage.find("EETalk(1/1):POSSOpenDrawer=error; EECommand(1/1):"), std::string::npos)
        << result->deviceMessage;
}

TEST_F(EuroDriverEE, AnUnknownAcknowledgementKeepsItsNumber)
{
    // A code without a text of its own: the number has to stay in the message, as nothing else
    // would tell what the register answered.
    sim.SetInitAck(0x41, 201);
    TPOSOOpenDrawer drawer;
    auto result = Run(drawer);
    ASSERT_TRUE(result);
    EXPECT_NE(result->deviceMessage.find("201"), std::string::npos) << result->deviceMessage;
}

struct EEFrameFaultCase {
    const char* name;
    // What the simulator does in place of its regular answer.
    sim::TEESimFault fault;
};

// No answer, an answer with a wrong checksum and bytes that form no answer: three failures below
// the level of acknowledgement codes.
const EEFrameFaultCase EEFrameFaultCases[] = {
    {"NoAnswer", {sim::TEESimFault::Silent, 0, {}}},
    {"BadChecksum", {sim::TEESimFault::BadChecksum, 0, {}}},
    {"Garbage", {sim::TEESimFault::Garbage, 0, "\x02č\x7Fľ"}},
};

// The case's name in test listings.
inline void PrintTo(const EEFrameFaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class EuroDriverEEFrameFault : public EuroDriverEE, public testing::WithParamInterface<EEFrameFaultCase> {};

// A packet whose answer never came or never parsed names that failure in
// the device text, never the acknowledgement text of success.
TEST_P(EuroDriverEEFrameFault, NamesTheRecordedFailure)
{
    // A short limit for the answer is enough here, as the register is not going to send a good
    // one.
    instance.SetRsWait(300);
    // The first answer comes (the register is there); the next one fails.
    sim.QueueFault(1, GetParam().fault);
    TPOSOOpenDrawer drawer;
    auto result = Run(drawer);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_EQ(result->deviceMessage.find("OK"), std::string::npos) << result->deviceMessage;
    // The request outlives Run and still holds what each exchange recorded.
    ASSERT_TRUE(request->Talk);
    const auto& command = request->Talk->Items(0);
    // The report of the first exchange that ended in an error; later ones do not matter.
    std::string report;
    for (int i = 0; i < command.GetPacketTalkCount() && report.empty(); ++i)
        if (command.GetPacketTalk(i).result() == TTalkResult::error)
            report = command.GetPacketTalk(i).report();
    // An empty report would turn the search below into one for a bare "=(error)", which says
    // nothing about the cause.
    ASSERT_FALSE(report.empty());
    // "EEPacket(n/m):<packet>=<what failed>(error)"
    EXPECT_NE(result->deviceMessage.find("=" + report + "(error)"), std::string::npos) << result->deviceMessage;
}

INSTANTIATE_TEST_SUITE_P(Euro, EuroDriverEEFrameFault, testing::ValuesIn(EEFrameFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

class EuroDriverET : public testing::Test {
protected:
    void SetUp() override
    {
        // The same number as the instance's port below; this is how the driver finds the
        // simulator.
        sim.LinkAsPort(dir.path().toStdString(), 13);
        sim.UseClock(clock);
        instance.SetDefaults();
        instance.SetIsEEType(false);
        instance.SetComPort(13);
        instance.SetRsWait(1500);
    }
    // Works like the helper of the EE fixture but does not check the error text of the build.
    std::unique_ptr<TPOSOResponse> Run(const TPOSORequest& operation)
    {
        request = std::make_unique<TPOSSEuroETRequest>(dir.path().toStdString());
        std::string error;
        TLumoEuroSupportedHw::BuildFor(*request, operation, instance, error);
        response = instance.Execute(*request, true);
        if (!response)
            return nullptr;
        return TLumoEuroSupportedHw::ResultFor(*response, operation.GetOperationType());
    }

    QTemporaryDir dir;
    // Declared before installed and the simulator, as both use it until they are destroyed.
    platform::SimulatedClock clock;
    platform::ScopedClock installed{clock};
    sim::TETRegisterSim sim;
    TLumoEuroHwInstance instance{nullptr};
    std::unique_ptr<TPOSSEuroETRequest> request;
    std::unique_ptr<TPOSSResponse> response;
};

TEST_F(EuroDriverET, ASaleAnswersTheNumbersOfTheFiscalInformation)
{
    // The report number 41 is that of the last closing, so a sale made after it belongs to report
    // 42. The receipt number stays text, or its leading zero would be lost.
    sim.QueueReply("GETFISCALINFO", {sim::TETRegisterSim::Answer("GETFISCALINFO", 0, {"41", "0123"})});
    TPOSOSale sale;
    sale.items.Add(Item(TPOSOItemKind::Sale, 1.2, 1));
    auto result = Run(sale);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::Ok);
    EXPECT_EQ(static_cast<TPOSORsSale&>(*result).billId, "0123");
    EXPECT_EQ(static_cast<TPOSORsSale&>(*result).reportZId, "42");

    // A queued answer serves one request, so the second run needs its own.
    sim.QueueReply("GETFISCALINFO", {sim::TETRegisterSim::Answer("GETFISCALINFO", 0, {"41", "0123"})});
    TPOSOReportZ reportZ;
    result = Run(reportZ);
    ASSERT_TRUE(result);
    // The closing has just been made, so its number is the 41 itself, with nothing added.
    EXPECT_EQ(static_cast<TPOSORsReportZ&>(*result).reportZId, "41");
}

TEST_F(EuroDriverET, AReportNumberThatIsNoNumberIsADeviceError)
{
    // The sale goes through and only the report number is empty. Nothing can be added to it, so
    // the result becomes an error that names the field, and the receipt number is not given
    // either.
    sim.QueueReply("GETFISCALINFO", {sim::TETRegisterSim::Answer("GETFISCALINFO", 0, {"", "0123"})});
    TPOSOSale sale;
    sale.items.Add(Item(TPOSOItemKind::Sale, 1.2, 1));
    auto result = Run(sale);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_EQ(result->deviceMessage, "GETFISCALINFO: reportNum '' is not a number");
    EXPECT_EQ(static_cast<TPOSORsSale&>(*result).billId, "");
}

TEST_F(EuroDriverET, GetInfoAnswersTheSerialNumber)
{
    // Set before the run, so the number in the result can only have come from the register.
    sim.SetSerialNumber("ET99");
    TPOSOGetInfo info;
    auto result = Run(info);
    ASSERT_TRUE(result);
    EXPECT_TRUE(static_cast<TPOSORsGetInfo&>(*result).ready);
    EXPECT_EQ(static_cast<TPOSORsGetInfo&>(*result).serialNumber, "ET99");
}

TEST_F(EuroDriverET, ARefusedCopyOfTheLastReceiptIsADeviceError)
{
    // With the second counter at 0 there is no receipt to copy, and the simulator refuses the
    // command.
    sim.SetCounters(41, 0);
    TPOSOLastBillCopy copy;
    auto result = Run(copy);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    // The text goes from the outside in: the talk, the command within it with its position and
    // count, and last the register's reason in brackets.
    EXPECT_EQ(result->deviceMessage,
              "ETTalk(1/1):POSSLastBillCopy=error; ETCommand(1/1):DUPLICATE=error(žiaden predaj)");
}

TEST_F(EuroDriverET, DueClosingUnknownCodeAndMissingAnswerAreToldAsTheyAre)
{
    TPOSOReportZ reportZ;
    // This code is known as a due closing and gets the same detail sentence as code 27 on the EE
    // side.
    sim.QueueReturnCode("MAKEREPORT", -2130640656);
    auto result = Run(reportZ);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_EQ(result->detailMessage, "Neprovedena denní závěrka.");
    // The closing failed at the first of two commands, so there is no number to report.
    EXPECT_EQ(static_cast<TPOSORsReportZ&>(*result).reportZId, "");

    // No text belongs to this code, so the message carries the number itself.
    sim.QueueReturnCode("MAKEREPORT", 4711);
    result = Run(reportZ);
    EXPECT_EQ(result->deviceMessage,
              "ETTalk(1/1):POSSReportZ=error; ETCommand(1/2):MAKEREPORT=error(neznámy návratový kód 4711)");

    // Comes last in the test, because a default answer, unlike a queued one, stays in force for
    // later requests.
    sim.SetDefaultReply("MAKEREPORT", {"", 0, 0, 0, true});
    // The same 300 appears in the message, so the text gives the limit that was really used.
    instance.SetRsWait(300);
    result = Run(reportZ);
    // A silence is named as one, never taken for a garbled answer.
    EXPECT_EQ(result->deviceMessage,
              "ETTalk(1/1):POSSReportZ=error; ETCommand(1/2):MAKEREPORT=error(MAKEREPORT: no answer within 300 ms)");
}

TEST_F(EuroDriverET, ServiceReadsOfTheRegistersTables)
{
    TPOSSEuroETRequest settings(dir.path().toStdString());
    TLumoEuroSupportedHw::BuildReadSettingsTalk(instance, settings);
    auto answer = instance.Execute(settings, true);
    // The reader sets this pointer to the record it finds in the response. It is used before
    // answer is replaced by the next run.
    TETGetRecordCommandRsData* record = nullptr;
    ASSERT_TRUE(TLumoEuroSupportedHw::GetPriceConfigRecord(answer.get(), record));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Values, (std::vector<std::string>{"2", "2", "2"}));

    TPOSSEuroETRequest vat(dir.path().toStdString());
    TLumoEuroSupportedHw::BuildReadVatSettingsTalk(instance, vat);
    answer = instance.Execute(vat, true);
    // One place for each tax group, counted from 0: the last is group 4, and its value 1 is the
    // type after the rate.
    std::array<TETGetRecordCommandRsData*, 4> records{};
    ASSERT_TRUE(TLumoEuroSupportedHw::GetTaxGroupRecords(answer.get(), records));
    EXPECT_EQ(records[3]->GetValue(1), "2");

    TPOSSEuroETRequest set(dir.path().toStdString());
    // The builder returns the command it has added, and the caller puts in the value to write
    // before the talk is executed.
    TLumoEuroSupportedHw::BuildSetTaxPrintModeTalk(set).Request().Values.push_back("0");
    instance.Execute(set, true);
    EXPECT_EQ(sim.Record("TAXSETTING", "1"), std::vector<std::string>{"0"});
    // The last line is the DISCONNECT that closes the talk, so the write is the one before it.
    EXPECT_EQ(sim.Lines().at(sim.Lines().size() - 2), "SETREC\tREQ\tTAXSETTING\t1\t0");
}

}  // namespace
