#pragma once
// The three tenders of a Euro register and the arithmetic of a receipt's
// payments: the device-neutral payments summed per tender class, and the
// tender amounts fitted to the total the receipt came to. Tender 1 takes
// precedence, tender 2 comes next, tender 0 (cash) takes the rest and is
// the only one raised when more than one tender is used.
#include "devices/euro/LumoEuroPaymentsSetup.h"
#include "framework/POSORequest.h"

#include <array>
#include <cstdint>

using TEuroTenderAmounts = std::array<Currency, 3>;  // tenders 0, 1, 2

// 1 or 2 for a tender of that id in the list, 0 for every other payment.
std::uint8_t EuroTenderClass(std::uint8_t paymentId, const TLumoEuroPaymentsSetup& tenders);

// The sums of the payments per tender class, in list order.
TEuroTenderAmounts SplitPaymentsByTender(const TPOSOSalePayments& payments, const TLumoEuroPaymentsSetup& tenders);

// Fits the amounts to the total; the first rule that applies decides:
// a total of 0 or below pays nothing; nothing paid puts the total in cash;
// a single tender is raised to the total (an overpayment stays); the total
// within tender 1 drops the others; within tenders 1 and 2 drops cash;
// above all three raises cash to the rest.
void FitPaymentsToTotal(TEuroTenderAmounts& amounts, Currency total);
