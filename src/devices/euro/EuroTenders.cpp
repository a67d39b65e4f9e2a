/*
 * Sorts a receipt's payments into three amounts by tender class and adjusts them to the receipt's
 * total.
 */
#include "devices/euro/EuroTenders.h"

std::uint8_t EuroTenderClass(std::uint8_t paymentId, const TLumoEuroPaymentsSetup& tenders)
{
    // Being 1 or 2 is not enough: an id absent from the setup counts as class 0.
    const auto* tender = tenders.FindById(paymentId);
    return tender && (paymentId == 1 || paymentId == 2) ? paymentId : 0;
}

TEuroTenderAmounts SplitPaymentsByTender(const TPOSOSalePayments& payments, const TLumoEuroPaymentsSetup& tenders)
{
    TEuroTenderAmounts amounts{};
    for (const auto& payment : payments)
        amounts[EuroTenderClass(payment->paymentId, tenders)] += payment->amount;
    return amounts;
}

void FitPaymentsToTotal(TEuroTenderAmounts& amounts, Currency total)
{
    Currency& a = amounts[0];
    Currency& b = amounts[1];
    Currency& c = amounts[2];
    const Currency zero;
    if (total <= zero) {
        a = b = c = zero;
        return;
    }
    const int used = (a != zero) + (b != zero) + (c != zero);
    if (used == 0) {
        a = total;
        return;
    }
    if (used == 1) {
        Currency& only = a != zero ? a : b != zero ? b : c;
        if (total > only)
            only = total;
        return;
    }
    if (total <= b) {
        a = c = zero;
        return;
    }
    if (total <= b + c) {
        a = zero;
        return;
    }
    // With 20, 40 and 30 paid, a total of 100 raises a to 30, a total of 80 changes nothing and a
    // total of 60 clears a.
    if (total > a + b + c)
        a = total - (b + c);
}
