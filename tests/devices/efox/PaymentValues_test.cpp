// Tender lines of an EFox receipt: the payments of configured tenders, each
// rounded by its tender, and the unpaid rest on the primary tender.
#include "devices/efox/LumoEFoxPaymentValues.h"

#include <gtest/gtest.h>

namespace {

// Scales to Currency's raw unit of 1/10000 and adds half a unit away from zero before the cast
// cuts the fraction, so 9.996 gives 99960 and -12.5 gives -125000. Without the half, a double
// lying just under the intended value would lose one unit, and the exact comparisons below would
// fail.
Currency C(double value)
{
    return Currency::fromRaw(static_cast<std::int64_t>(value * 10000 + (value < 0 ? -0.5 : 0.5)));
}

struct Pay {
    int id;
    double amount;
};

struct Line {
    std::string text;
    double amount;
};

struct CalcCase {
    const char* name;
    bool reg;
    double total;
    std::vector<Pay> payments;
    std::vector<Line> lines;
};

// The first line always belongs to the primary tender and carries what the other lines leave open:
// with a total of 10 and a card payment of 6.04, the card line is rounded to 6 and the rest is 4,
// not 3.96. A tender missing from the setup gets no line, so its 2 ends up in that rest.
const CalcCase CalcCases[] = {
    {"RefundReceipt", false, -12.5, {{0, 12.5}}, {{"Hotovos\x9D", 0}}},
    {"ZeroWithoutPayments", false, 0, {}, {{"Hotovos\x9D", 0}}},
    {"NoPayments", false, 10, {}, {{"Hotovos\x9D", 10}}},
    {"CashAboveTotal", false, 10, {{0, 20}}, {{"Hotovos\x9D", 20}}},
    {"CashRoundedUpToTotal", false, 10, {{0, 9.996}}, {{"Hotovos\x9D", 10}}},
    {"UnconfiguredTenderGoesThroughTheDifference", false, 10, {{0, 7}, {9, 2}}, {{"Hotovos\x9D", 10}}},
    {"CardOnly", false, 10, {{2, 6}}, {{"Hotovos\x9D", 4}, {"Karta", 6}}},
    {"CardThenCash", false, 10, {{2, 5}, {0, 20}}, {{"Hotovos\x9D", 0}, {"Karta", 5}, {"Hotovos\x9D", 20}}},
    {"CardRoundedByItsOwnTender", false, 10, {{2, 6.04}}, {{"Hotovos\x9D", 4}, {"Karta", 6}}},
    {"RegModeNamesTendersByNumber", true, 10, {{2, 6}}, {{"1", 4}, {"2", 6}}},
    {"RegModeCash", true, 10, {{1, 10}}, {{"1", 10}}},
};

class PaymentValues : public testing::TestWithParam<CalcCase> {};

TEST_P(PaymentValues, GiveTheTenderLines)
{
    const auto& c = GetParam();
    TLumoEFoxPaymentsSetup tenders;
    // The border is half the step: for 0.1 the raw step is 1000 and the border 500, so 6.04 with
    // its remainder of 400 goes down to 6.
    auto add = [&](int id, const char* name, Currency step) {
        auto& tender = tenders.Add(std::make_unique<TLumoEFoxPaymentsSetupItem>());
        tender.Code = static_cast<std::uint8_t>(id);
        tender.Name = name;
        tender.Round.minimal = step;
        tender.Round.upBorder = Currency::fromRaw(step.raw() / 2);
    };
    if (c.reg) {
        add(1, "Hotovosť", C(0.01));
        add(2, "Karta", C(0.1));
    } else {
        add(0, "Hotovosť", C(0.01));
        add(2, "Karta", C(0.1));
    }
    TPOSOSalePayments payments;
    for (const auto& p : c.payments) {
        auto payment = std::make_unique<TPOSOSalePayment>();
        payment->paymentId = static_cast<std::uint8_t>(p.id);
        payment->amount = C(p.amount);
        payments.Add(std::move(payment));
    }
    TLumoEFoxPaymentValuesCalculator calculator(c.reg ? 1 : 0, tenders, LumoCodePage::CP1250);
    // The old entry must be gone after Calculate; if lines were only appended, the size check
    // would fail.
    TLumoEFoxPaymentValues values{{"stale", C(1)}};
    calculator.Calculate(payments, values, C(c.total));
    // Has to stop the test on a mismatch, because the loop indexes the expected lines by the size
    // of the calculated ones.
    ASSERT_EQ(values.size(), c.lines.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].PaymentText, c.lines[i].text) << i;
        EXPECT_EQ(values[i].Amount, C(c.lines[i].amount)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(EFox, PaymentValues, testing::ValuesIn(CalcCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
