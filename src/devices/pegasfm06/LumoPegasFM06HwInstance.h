#pragma once
// A configured PegasFM06 printer: its settings and configuration elements,
// the lookups of the convertor, and the exchange with PegasServer through
// command, pointer, busy and result files (readiness test and requests).
#include "devices/common/SettingRows.h"
#include "devices/pegasfm06/LumoPegasFM06Settings.h"
#include "framework/LumoHwInstance.h"

#include <cstdint>
#include <memory>
#include <string>

class TPOSSPegasFM06Request;

namespace pegasfm06 {
inline constexpr int FilePollMs = 100;
inline constexpr std::int32_t DefaultWaitMs = 20000;
inline constexpr std::uint8_t MaxTenderId = 15;
}  // namespace pegasfm06

class TLumoPegasFM06HwInstance : public TLumoHwInstance {
public:
    explicit TLumoPegasFM06HwInstance(TLumoCfg* owner);

    // --- settings ---
    std::int32_t deviceNo = 0;
    std::string PegasServerInputFileDir;
    std::string PegasServerOutputFileDir;
    std::int32_t responseWaitTime = 0;
    std::int32_t checkReadyWaitTime = 0;
    TLumoPegasFM06VatSetup vatSetup;
    TLumoPegasFM06PaymentsSetup paymentsSetup;
    TLumoPegasFM06RoundCfg itemTotalRound;
    std::int32_t nonFiscalLineLength = 0;
    std::uint8_t zxReportSubType = 0;       // index
    std::uint8_t displayType = 0;           // index
    std::uint8_t grafickaHlavickaType = 0;  // index
    std::uint8_t grafickaPatickaType = 0;   // index
    std::string paymentItemPrefix;
    bool saleTrainingModeActive = false;
    std::uint8_t defaultDrawer = 0;  // index: 0 drawer 1, 1 drawer 2
    bool autoDrawerOpening = false;
    TLumoItemTextPrintMode notePrintMode = 0;
    TLumoItemTextPrintMode itemNotePrintMode = 0;

    TLumoHwType GetHwType() const override { return LumoHw::PegasFM06; }
    bool IsPreEKasa() const override { return true; }
    void SetDefaults() override;
    void UpgradeConfig(const TVersionCtrl& fileVersion) override;
    void LoadFromXml(const platform::XmlNode& instance) override;
    void SaveToXml(platform::XmlDocument& document, platform::XmlNode& instance) const override;
    bool IsConfigured() const override;
    // A folder field left empty or naming a Windows folder, or a folder missing.
    std::string NotConfiguredText() const override;
    void AfterLoad() override;
    bool GetVatLevelForRate(TPOSOItemKind kind, std::uint8_t& vatLevel, Currency vatRate, Currency lineAmount) override;
    std::uint8_t GetPaymentIdForSymbol(const std::string& symbol) override;
    void GetPaymentName(std::uint8_t paymentId, std::string& name) override;
    bool IsVatSetupValid() override { return true; }
    bool Identify() override;
    // PegasServer's folders and the printer's number; why the last Identify failed.
    std::string ConnectionText() const override;
    std::string IdentifyFailureText() const override { return identifyFailure_; }
    std::unique_ptr<TPOSSResponse> Execute(TPOSSRequest& request, bool hwResponseNeeded) override;

    // Adds the missing tenders 0 to 15, drops higher ids, sorts by the printer's payment number.
    void CompleteTenders();
    void AssignModel(const TLumoPegasFM06HwInstance& source);

    // --- the exchange's files ---
    // PegasServer's input and output folders where Lumo looks for them
    // (devcommon::UsedName); empty for a name Lumo does not use.
    std::string InputDir() const;
    std::string OutputDir() const;
    // yyyymmddhhnnss of the program's clock.
    static std::string CommandStamp();
    std::string PointerFileName(const TPOSSPegasFM06Request& request) const;
    static std::string CommandFileName(const std::string& pointerFileName);
    static std::string BusyFileName(const std::string& commandFileName);
    std::string ResultFileName(const std::string& commandFileName) const;
    // Puts the script in place as the command file, then the pointer file
    // (written under a temporary name and renamed); the command file's name.
    std::string WriteCommand(const TPOSSPegasFM06Request& request) const;
    // True once the result file is there, the busy file is not, and the
    // result kept its size over one poll.
    bool WaitForResult(const std::string& commandFileName) const;
    void DeleteCommandFiles(const std::string& commandFileName) const;
    void DeleteResultFile(const std::string& commandFileName) const;
    // The results PegasServer has written since for the scripts it took and
    // Lumo stopped waiting for (held by their names): each is said and
    // removed, so that none is left behind in its folder.
    void TakeLateResults() const;

private:
    // The first folder field left empty or naming a Windows folder, or
    // folder missing ("" when none).
    std::string ExchangeProblem() const;
    std::string identifyFailure_;
    devcfg::TSettingRows Rows();
    void LoadVatSetup(const platform::XmlNode& element);
    void SaveVatSetup(platform::XmlNode element) const;
};
