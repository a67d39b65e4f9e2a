#include "devices/efox/LumoEFoxPaymentValues.h"

#include "framework/LumoAppServices.h"
#include "deviceedge/RoundCfg.h"

namespace {

Currency Rounded(const TPOSOSalePayment& payment, const TLumoEFoxPaymentsSetupItem& tender)
{
    return devcfg::RoundAmount(payment.amount, tender.Round.minimal,
                       static_cast<double>(tender.Round.upBorder.raw()) / Currency::Scale, tender.Round.upBorderIncl);
}

}  // namespace

const TLumoEFoxPaymentsSetupItem* TLumoEFoxPaymentValuesCalculator::PrimaryTender() const
{
    return tenders_.FindById(regMode_ == EFoxPaymentsRegMode::Reg ? 1 : 0);
}

std::string TLumoEFoxPaymentValuesCalculator::TenderText(const TLumoEFoxPaymentsSetupItem* tender) const
{
    if (!tender)
        return {};
    if (regMode_ == EFoxPaymentsRegMode::Reg)
        return std::to_string(tender->Code);
    return devcommon::ToDeviceCodePage(tender->Name, codePage_);
}

void TLumoEFoxPaymentValuesCalculator::Calculate(const TPOSOSalePayments& payments, TLumoEFoxPaymentValues& values,
                                                 Currency total) const
{
    values.clear();
    const auto* primary = PrimaryTender();
    if (total < Currency()) {
        values.push_back({TenderText(primary), Currency()});
        return;
    }
    if (payments.Count() == 0) {
        values.push_back({TenderText(primary), total});
        return;
    }
    const TLumoEFoxPaymentsSetupItem* first = nullptr;
    Currency sum;
    for (int i = 0; i < payments.Count(); ++i) {
        const auto& payment = *payments.Items(i);
        if (const auto* tender = tenders_.FindById(payment.paymentId)) {
            if (!first)
                first = tender;
            sum += Rounded(payment, *tender);
        }
    }
    Currency difference = total > sum ? total - sum : Currency();
    if (first != primary || !first) {
        values.push_back({TenderText(primary), difference});
        difference = Currency();
    }
    for (int i = 0; i < payments.Count(); ++i) {
        const auto& payment = *payments.Items(i);
        if (const auto* tender = tenders_.FindById(payment.paymentId)) {
            Currency amount = Rounded(payment, *tender);
            if (tender == primary)
                amount += difference;
            values.push_back({TenderText(tender), amount});
        }
    }
}
