#pragma once
// The tender lines that end an EFox receipt: one line per payment of a
// configured tender, each rounded by its own tender's rounding, and what
// the rounded payments leave unpaid of the receipt total put on the
// primary tender (cash: the printer gives the change).
#include "devices/efox/LumoEFoxSettings.h"
#include "framework/POSORequest.h"

#include <string>
#include <vector>

struct TLumoEFoxPaymentValueItem {
    std::string PaymentText;  // the tender as the printer receives it
    Currency Amount;
};
using TLumoEFoxPaymentValues = std::vector<TLumoEFoxPaymentValueItem>;

class TLumoEFoxPaymentValuesCalculator {
public:
    // The tenders in force, the registration mode that chose them and the
    // instance's code page for the tender names.
    TLumoEFoxPaymentValuesCalculator(TEFoxPaymentsRegMode regMode, const TLumoEFoxPaymentsSetup& tenders,
                                     TLumoCodePage codePage)
        : regMode_(regMode), tenders_(tenders), codePage_(codePage)
    {
    }

    // Replaces the lines by those of a receipt whose (rounded) total is `total`.
    void Calculate(const TPOSOSalePayments& payments, TLumoEFoxPaymentValues& values, Currency total) const;

    // The primary tender: id 1 in registration mode, id 0 otherwise.
    const TLumoEFoxPaymentsSetupItem* PrimaryTender() const;
    std::string TenderText(const TLumoEFoxPaymentsSetupItem* tender) const;

private:
    TEFoxPaymentsRegMode regMode_;
    const TLumoEFoxPaymentsSetup& tenders_;
    TLumoCodePage codePage_;
};
