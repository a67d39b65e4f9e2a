#pragma once
// The model driver of the EuroEk registers (hardware type 2): one EkET talk
// per device-neutral operation, and the device-neutral result of the talk
// after it ran. Stateless; every builder makes a fresh talk that the device
// request owns.
#include "devices/euroek/POSSEuroEkETRequest.h"
#include "devices/euroek/eket/EkETCommands.h"
#include "framework/LumoSupportedHw.h"
#include "framework/POSORequest.h"
#include "platform/Currency.h"

#include <array>
#include <cstdint>
#include <string>

class TLumoEuroEkHwInstance;

// Resource ids of the driver's texts.
namespace EuroEkText {
inline constexpr int CashInNonCash = 64992;
inline constexpr int CashOutSeveral = 64993;
inline constexpr int SaleAndRefund = 64997;
inline constexpr int SaleAndCorrection = 64998;
inline constexpr int RefundAndCorrection = 64999;
inline constexpr int SeveralReferences = 65000;
inline constexpr int AdvanceDeduction = 65001;
inline constexpr int Email = 65002;
inline constexpr int Gps = 65003;
inline constexpr int NotSupported = 65248;
inline constexpr int AmountOutOfRange = 64641;
}  // namespace EuroEkText

// Tender totals: T0 cash ("C"), T1 ("R"), T2 ("E").
using TEuroEkTenderTotals = std::array<Currency, 3>;

class TLumoEuroEkSupportedHw : public TLumoSupportedHw {
public:
    using TLumoSupportedHw::TLumoSupportedHw;

    TLumoHwType GetHwType() const override;
    void BuildRequest(const TPOSARequest& request, const TPOSORequest& operation, TPOSSRequest& deviceRequest,
                      std::string& error) override;
    std::unique_ptr<TPOSOResponse> BuildResponse(const TPOSARequest& request, TPOSSResponse& deviceResponse,
                                                 TPOSOOperationType kind, const std::string& requestId) override;
    std::string GetDeviceCodeText(int) const override { return {}; }

    static std::string Text(int resourceId);

    // --- documents ---
    static void BuildSaleTalk(TPOSSEuroEkETRequest& request, const TPOSOSale& sale, std::string& error,
                              const TLumoEuroEkHwInstance& instance);
    static void BuildPaymentTalk(TPOSSEuroEkETRequest& request, const TPOSOPayment& payment, std::string& error,
                                 const TLumoEuroEkHwInstance& instance);
    static void BuildCashInTalk(TPOSSEuroEkETRequest& request, const TPOSOSalePayments& payments, std::string& error,
                                const TLumoEuroEkHwInstance& instance);
    static void BuildCashOutTalk(TPOSSEuroEkETRequest& request, const TPOSOSalePayments& payments, std::string& error,
                                 const TLumoEuroEkHwInstance& instance);
    static TEuroEkTenderTotals SumPaymentsByTender(const TPOSOSalePayments& payments,
                                                   const TLumoEuroEkHwInstance& instance);
    static void AllocatePayments(TEuroEkTenderTotals& totals, Currency receiptTotal);
    static std::unique_ptr<TEkETCommandTalk> NewPaymentCommandTalk(int tenderType, Currency amount);
    // unitPrice × quantity to four decimals (ties to even), then the register's rounding.
    static Currency LineAmount(Currency unitPrice, Currency quantity, const TLumoEuroEkHwInstance& instance);

    // --- other operations and the dialog's services ---
    static void BuildPingTalk(TPOSSEuroEkETRequest& request);
    static void BuildGetInfoTalk(TPOSSEuroEkETRequest& request);
    static void BuildReportZTalk(TPOSSEuroEkETRequest& request);
    static void BuildLastBillCopyTalk(TPOSSEuroEkETRequest& request);
    static void BuildRegisterLocationTalk(TPOSSEuroEkETRequest& request, const TPOSORegisterLocation& location,
                                          std::string& error);
    static void BuildReadSettingsTalk(TPOSSEuroEkETRequest& request);
    static void BuildReadVatSettingsTalk(TPOSSEuroEkETRequest& request);
    static void BuildGetTaxPrintModeTalk(TPOSSEuroEkETRequest& request);
    // The caller adds the value to the returned SETREC before the talk runs.
    static TEkETSetRecordCommand& BuildSetTaxPrintModeTalk(TPOSSEuroEkETRequest& request);

    static bool ReadSettingsResult(const TPOSSResponse* response, TEkETGetRecordCommand*& record);
    static bool ReadVatSettingsResult(const TPOSSResponse* response, std::array<TEkETGetRecordCommand*, 4>& records);
    static bool GetTaxPrintModeResult(const TPOSSResponse* response, TEkETGetRecordCommand*& record);

    // --- evaluation of a talk that ran ---
    static bool FindFailedCommandTalk(const TEkETTalk& talk, int& position, int& listIndex);
    static bool GetFiscalInfoText(const TEkETTalk& talk, int& position, std::string& commandName,
                                  std::int64_t& returnCode, int& commandCount, std::string& text);
    static void GetTalkErrorText(const TEkETTalk& talk, bool& failed, std::string& billId, std::string& deviceText,
                                 std::string& detailText);
};
