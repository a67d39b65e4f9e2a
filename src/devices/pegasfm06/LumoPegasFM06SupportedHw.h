#pragma once
// The PegasFM06 model driver: writes the command script of each operation
// for PegasServer and reads PegasServer's result into a device-neutral
// result. Stateless.
#include "framework/LumoSupportedHw.h"
#include "framework/POSOResponse.h"

#include <memory>
#include <string>
#include <vector>

class TLumoPegasFM06HwInstance;

namespace pegasfm06 {
// The lines of one script; the display script ends its last line too.
struct TPegasFM06Lines {
    std::vector<std::string> lines;
    bool lastLineEnded = false;
};
}  // namespace pegasfm06

class TLumoPegasFM06SupportedHw : public TLumoSupportedHw {
public:
    explicit TLumoPegasFM06SupportedHw(TLumoCfg* owner) : TLumoSupportedHw(owner) {}

    TLumoHwType GetHwType() const override { return LumoHw::PegasFM06; }
    void BuildRequest(const TPOSARequest& request, const TPOSORequest& operation, TPOSSRequest& deviceRequest,
                      std::string& error) override;
    std::unique_ptr<TPOSOResponse> BuildResponse(const TPOSARequest& request, TPOSSResponse& deviceResponse,
                                                 TPOSOOperationType kind, const std::string& requestId) override;
    std::string GetDeviceCodeText(int tenderId) const override { return DeviceCodeText(tenderId); }

    // The script of an operation; false (with an error text when refused) when there is none.
    static bool BuildScript(const TPOSORequest& operation, const TLumoPegasFM06HwInstance& instance,
                            pegasfm06::TPegasFM06Lines& script, std::string& error);
    // The result of the kind read from a result file (the printer's texts in
    // its code page); an error result when the file is missing.
    static std::unique_ptr<TPOSOResponse> ResultOf(TPOSOOperationType kind, const std::string& resultFile,
                                                   int commands, TLumoCodePage codePage);

    static std::string DeviceCodeText(int tenderId);
    static bool WriteStatusScript(const std::string& fileName);
    // Nothing when the file does not exist.
    static std::unique_ptr<TPOSORsGetInfo> BuildGetInfoResult(const std::string& resultFile, TLumoCodePage codePage);
    static bool WriteResetScript(const std::string& fileName);
    // True unless the file exists and holds no failed line.
    static bool ResultFailed(const std::string& resultFile);
};
