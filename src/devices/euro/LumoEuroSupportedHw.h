#pragma once
// The model driver of the Euro registers (hardware type 7). Every operation
// becomes the talk of the instance's protocol: EE packets for the older
// models, ET lines for the Euro-50T family; the device request tells which.
// After the talk ran, the driver turns it into the device-neutral result
// with its error texts and document numbers. The Euro dialog's service
// operations (register settings, VAT levels, the tax print mode) are built
// here too.
#include "devices/euro/LumoEuroFinishers.h"
#include "devices/euro/LumoEuroHwInstance.h"
#include "devices/euro/POSSEuroRequest.h"
#include "devices/euro/ee/EECommands.h"
#include "devices/euro/ee/EEInfoCommands.h"
#include "devices/euro/et/ETCommands.h"
#include "framework/LumoSupportedHw.h"
#include "framework/POSOResponse.h"

#include <array>

class TLumoEuroSupportedHw : public TLumoSupportedHw {
public:
    using TLumoSupportedHw::TLumoSupportedHw;

    TLumoHwType GetHwType() const override { return LumoHw::Euro; }
    // A value the protocol cannot carry refuses the request with its text
    // before anything is sent.
    void BuildRequest(const TPOSARequest& request, const TPOSORequest& operation, TPOSSRequest& deviceRequest,
                      std::string& error) override;
    std::unique_ptr<TPOSOResponse> BuildResponse(const TPOSARequest& request, TPOSSResponse& deviceResponse,
                                                 TPOSOOperationType kind, const std::string& requestId) override;
    std::string GetDeviceCodeText(int) const override { return {}; }

    // The request of one operation for an instance (BuildRequest after its lookups).
    static void BuildFor(TPOSSRequest& request, const TPOSORequest& operation, TLumoEuroHwInstance& instance,
                         std::string& error);
    // The result of one executed request (BuildResponse after its lookups).
    static std::unique_ptr<TPOSOResponse> ResultFor(TPOSSResponse& response, TPOSOOperationType kind);

    // Readiness test and device query (also the instance's Identify).
    static void BuildPingTalk(TLumoEuroHwInstance& instance, TPOSSRequest& request);
    static void BuildGetInfoTalk(TLumoEuroHwInstance& instance, TPOSSRequest& request);

    // --- service operations of the Euro dialog ---
    static void BuildResetTalk(TLumoEuroHwInstance& instance, TPOSSRequest& request);
    static void BuildReadSettingsTalk(TLumoEuroHwInstance& instance, TPOSSRequest& request);
    static void BuildReadVatSettingsTalk(TLumoEuroHwInstance& instance, TPOSSRequest& request);
    static void BuildGetTaxPrintModeTalk(TPOSSEuroETRequest& request);
    // The SETREC to whose values the caller adds "1" (print the tax data) or "0".
    static TETSetRecordCommand& BuildSetTaxPrintModeTalk(TPOSSEuroETRequest& request);

    static TEESystemFlagsCommand* GetSystemFlagsCommand(const TPOSSResponse* response);
    static TEEReadVATSettingsCommand* GetVatSettingsCommand(const TPOSSResponse* response);
    static bool GetPriceConfigRecord(const TPOSSResponse* response, TETGetRecordCommandRsData*& record);
    static bool GetTaxGroupRecords(const TPOSSResponse* response, std::array<TETGetRecordCommandRsData*, 4>& records);
    static bool GetTaxPrintModeRecord(const TPOSSResponse* response, TETGetRecordCommandRsData*& record);
    static TETGetDeviceInfoCommand* FindDeviceInfoCommand(const TPOSSResponse* response);
    static TEEReadFiscalSaleDataCommand* FindFiscalSaleData(const TPOSSResponse* response);
    static TETGetFiscalInfoCommand* FindFiscalInfo(const TPOSSResponse* response);

    // --- texts and helpers ---
    static std::string GetEETalkErrorText(const TEETalk& talk);
    static std::string GetETTalkErrorText(const TETTalk& talk);
    // ddmmyy of a day number.
    static std::string EEDateText(TPOSODayNumber day);
    // 0 detailed, 1 summary.
    static std::uint8_t GetIntervalClosingType(bool detailed) { return detailed ? 0 : 1; }
    // The line amount of an ET item: unit price times quantity, rounded as the register rounds.
    static Currency ETLineAmount(const TLumoEuroHwInstance& instance, Currency unitPrice, Currency quantity);

    static constexpr const char* UnsupportedText = "Zařízení příkaz nepodporuje.";
    static constexpr const char* MixedSaleText =
        "Zařízení nepodporuje registraci prodeje obsahujícího položky prodeje a položky vrácení.";
    static constexpr const char* ClosingDueText = "Neprovedena denní závěrka.";
    static constexpr const char* InvoicePaymentText = "Úhrada faktury";

private:
    static void BuildEE(TPOSSEuroEERequest& request, const TPOSORequest& operation, TLumoEuroHwInstance& instance,
                        std::string& error);
    static void BuildET(TPOSSEuroETRequest& request, const TPOSORequest& operation, TLumoEuroHwInstance& instance,
                        std::string& error);
    static void FillResultFromEETalk(const TEETalk& talk, TPOSOResponse& result);
    static void FillResultFromETTalk(const TETTalk& talk, TPOSOResponse& result);
};
