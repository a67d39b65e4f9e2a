#pragma once
// The FPT88 model driver: writes the command lines of each operation into a
// request file for FPConnector and judges FPConnector's answer. Stateless.
#include "framework/LumoSupportedHw.h"
#include "framework/POSOResponse.h"
#include "platform/Currency.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TLumoFPT88HwInstance;
class TPOSSFPT88Request;

namespace fpt88 {
// The command lines of one request and the line whose answer decides (-1: all).
struct TFPT88Commands {
    std::vector<std::string> lines;
    std::int32_t number = -1;
};
}  // namespace fpt88

class TLumoFPT88SupportedHw : public TLumoSupportedHw {
public:
    explicit TLumoFPT88SupportedHw(TLumoCfg* owner) : TLumoSupportedHw(owner) {}

    TLumoHwType GetHwType() const override { return LumoHw::FPT88; }
    void BuildRequest(const TPOSARequest& request, const TPOSORequest& operation, TPOSSRequest& deviceRequest,
                      std::string& error) override;
    std::unique_ptr<TPOSOResponse> BuildResponse(const TPOSARequest& request, TPOSSResponse& deviceResponse,
                                                 TPOSOOperationType kind, const std::string& requestId) override;
    std::string GetDeviceCodeText(int tenderId) const override { return DeviceCodeText(tenderId); }

    // The commands of an operation for the instance; false with an error
    // text when the operation is refused (nothing is then written).
    static bool BuildCommands(const TPOSORequest& operation, const TLumoFPT88HwInstance& instance,
                              fpt88::TFPT88Commands& commands, std::string& error);

    // --- the readiness test and the device dialog ---
    static bool WriteStatusRequest(const std::string& fileName, const std::string& requestId);
    // The GetInfo result of an answer file (its serial number read in the
    // code page); nothing when it cannot be read.
    static std::unique_ptr<TPOSORsGetInfo> BuildGetInfoResult(const std::string& answerFile,
                                                              const std::string& requestId, TLumoCodePage codePage);
    static bool WriteResetRequest(const std::string& fileName, const std::string& requestId);
    // The error flag stays set when the file is missing or unreadable.
    static void CheckResetAnswer(const std::string& answerFile, const std::string& requestId, bool& error);

    // --- values of the command lines ---
    // Tender id + 1 as decimal text.
    static std::string DeviceCodeText(int tenderId);
    // Fixed decimals with the given separator, whatever the locale.
    static std::string FormatAmount(char separator, int decimals, Currency amount);
    // 2 "B" .. 5 "E", any other level "A".
    static std::string VatLetter(std::uint8_t vatLevel);
    // dd-mm-yy.
    static std::string FormatReportDate(std::uint16_t dayNumber);
    // The serial number in the status answer line: 1B 72 00 x <serial> 0A.
    static std::string ExtractSerialNumber(const std::string& hexLine);
    // Item total: unit price x quantity, cut to 3 decimals, rounded half away
    // to cents, made positive. False when it does not fit an amount.
    static bool ItemTotal(Currency unitPrice, Currency quantity, Currency& total);
};
