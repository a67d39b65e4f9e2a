#pragma once
// The model driver of the FiskalPro registers: one FiP talk per operation,
// built with the command assembler, with the callbacks that decide the
// eKasa steps, the total and the payments while the document runs; and the
// device-neutral result made of the finished talk.
#include "devices/fiskalpro/POSSFiskalProRequest.h"
#include "devices/fiskalpro/fip/FiPCommands.h"
#include "framework/LumoSupportedHw.h"

#include <array>

class TLumoCaller;
class TLumoFiskalProHwInstance;

class TLumoFiskalProSupportedHw : public TLumoSupportedHw {
public:
    // Printed note lines are cut or wrapped to this width.
    static inline constexpr int NoteLineWidth = 41;
    // The register's display shows at most this many rows.
    static inline constexpr int MaxDisplayRows = 6;

    explicit TLumoFiskalProSupportedHw(TLumoCfg* owner) : TLumoSupportedHw(owner) {}

    TLumoHwType GetHwType() const override { return LumoHw::FiskalPro; }
    void BuildRequest(const TPOSARequest& request, const TPOSORequest& operation, TPOSSRequest& deviceRequest,
                      std::string& error) override;
    std::unique_ptr<TPOSOResponse> BuildResponse(const TPOSARequest& request, TPOSSResponse& deviceResponse,
                                                 TPOSOOperationType kind, const std::string& requestId) override;
    std::string GetDeviceCodeText(int) const override { return {}; }

    // The talk of an operation for the instance into the request; the error
    // text when the register does not take the operation.
    static void BuildFor(TPOSSFiskalProRequest& request, const TPOSORequest& operation,
                         TLumoFiskalProHwInstance& instance, std::string& error);

    // The talks of the readiness check and of the device dialog.
    static void BuildGetInfo(TPOSSFiskalProRequest& request);
    static void BuildReset(TPOSSFiskalProRequest& request);
    static void BuildReadSettings(TPOSSFiskalProRequest& request);
    static void BuildErrUid(TPOSSFiskalProRequest& request);

    // Readers of finished talks.
    static TFiPFRINFOCommand* GetInfoCommand(const TPOSSResponse* response);
    static bool ParseReadSettings(const TPOSSResponse* response, TFiPFRINFOCommand*& info,
                                  std::array<TFiPFRPAYINFOCommand*, 10>& paymentInfos);
    static bool ReadDocInfo(const TFiPCommandTalk* docInfoTalk, std::string& billId);
    // Result code, detail and device texts and the blocking document of a finished talk.
    static void FillResult(const TFiPTalk& talk, TPOSOResponse& result);
};
