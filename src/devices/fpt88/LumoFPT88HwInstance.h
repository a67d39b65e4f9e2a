#pragma once
// A configured FPT88 printer: its settings and configuration elements, the
// lookups of the convertor, and the exchange with FPConnector through its
// input and output files (readiness test and device requests).
#include "deviceedge/FileExchange.h"
#include "devices/common/SettingRows.h"
#include "devices/fpt88/LumoFPT88Settings.h"
#include "framework/LumoHwInstance.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TPOSSFPT88Request;
class TPOSSFPT88Response;

namespace fpt88 {
// Pause between two looks at FPConnector's files.
inline constexpr int FilePollMs = 100;
inline constexpr std::int32_t DefaultWaitMs = 20000;
inline constexpr std::uint8_t MaxTenderId = 14;
}  // namespace fpt88

class TLumoFPT88HwInstance : public TLumoHwInstance {
public:
    explicit TLumoFPT88HwInstance(TLumoCfg* owner);
    // An exchange whose rest waits is ended before its family goes.
    ~TLumoFPT88HwInstance() override;

    // --- settings ---
    std::string FPConnectorInputFileName;
    std::string FPConnectorOutputFileName;
    std::int32_t responseWaitTime = 0;
    std::int32_t checkReadyWaitTime = 0;
    TLumoFPT88VatSetup vatSetup;
    TLumoFPT88PaymentsSetup paymentsSetup;
    TLumoFPT88RoundCfg itemUnitPriceRound;
    TLumoFPT88RoundCfg itemQuantityRound;
    TLumoFPT88RoundCfg totalRound;
    std::int32_t nonFiscalLineLength = 0;
    std::uint8_t defaultDrawer = 0;  // 0 drawer 1, 1 drawer 2
    bool autoDrawerOpening = false;
    bool singleCommandInvoicePayment = false;

    TLumoHwType GetHwType() const override { return LumoHw::FPT88; }
    bool IsPreEKasa() const override { return true; }
    void SetDefaults() override;
    void UpgradeConfig(const TVersionCtrl& fileVersion) override;
    void LoadFromXml(const platform::XmlNode& instance) override;
    void SaveToXml(platform::XmlDocument& document, platform::XmlNode& instance) const override;
    bool IsConfigured() const override;
    // A path field left empty or naming a Windows file, or a folder missing.
    std::string NotConfiguredText() const override;
    void AfterLoad() override;
    bool GetVatLevelForRate(TPOSOItemKind kind, std::uint8_t& vatLevel, Currency vatRate, Currency lineAmount) override;
    std::uint8_t GetPaymentIdForSymbol(const std::string& symbol) override;
    void GetPaymentName(std::uint8_t paymentId, std::string& name) override;
    bool IsVatSetupValid() override { return true; }
    bool Identify() override;
    // FPConnector's request and answer files; why the last Identify failed.
    std::string ConnectionText() const override;
    std::string IdentifyFailureText() const override { return identifyFailure_; }
    std::unique_ptr<TPOSSResponse> Execute(TPOSSRequest& request, bool hwResponseNeeded) override;

    // Adds the missing tenders 0 to 14, drops higher ids, sorts by id.
    void EnsureTenders();
    // Copies every own setting (the dialogs' edit copy and store).
    void AssignModel(const TLumoFPT88HwInstance& source);

    // --- the exchange's steps ---
    // FPConnector's request and answer files where Lumo looks for them
    // (devcommon::UsedName); empty for a name Lumo does not use.
    std::string InputFile() const;
    std::string OutputFile() const;
    // True once no request file waits at FPConnector's input (looked at least once).
    bool WaitConnectorReady() const;
    // What FPConnector owes, beside its request file: every till and device
    // entry that names that file sees it.
    devcommon::THeldDocuments Owed() const;
    // Tills and device entries on the same files take turns at FPConnector:
    // false, with why, while another has it beyond the wait for a free
    // connector.
    bool TakeTurn(devcommon::TProgramTurn& turn, std::string& why) const;
    // True once FPConnector's answer to the request of that id (as its
    // request file holds it) is there, within waitMs. An answer naming a
    // document FPConnector owes is that one's: said, removed, and the wait
    // goes on.
    bool WaitOwnAnswer(const std::string& requestFileId, std::int64_t waitMs) const;
    // The same within the answer wait; then a request FPConnector has not
    // taken is taken back (owes false), and an answer lying there as Lumo
    // gives up is still read.
    bool WaitOwnAnswerToTheEnd(const std::string& requestFileId, bool& owes) const;
    // The answer in answerFile (FPConnector's, or Lumo's copy of it) echoes that id.
    bool AnswersItself(const std::string& requestFileId, const std::string& answerFile) const;
    // An answer lying there that names a document FPConnector owes, other
    // than `ownId`: said (unless the document was shown without waiting),
    // removed, and no longer awaited with every document given before it;
    // true then.
    bool TakeLateAnswer(const std::string& ownId = {}) const;
    // Before a document goes to FPConnector: a late answer lying there is
    // taken, one that names no document FPConnector owes is removed. False,
    // with why, while FPConnector owes a document of this very id, whose
    // answer could not be told from this one's.
    bool ClearForDocument(const std::string& requestFileId, std::string& why) const;
    void DeleteConnectorOutput() const;
    void DeleteConnectorInput() const;
    // Hands the request file to FPConnector (devcommon::HandOverRequestFile):
    // raises devcommon::TRequestFileError with the file and the reason when
    // it cannot be given.
    void PutRequest(const TPOSSFPT88Request& request) const;

private:
    // The setting that lengthens the span after which a till that stands
    // still counts as ended.
    static constexpr const char* SpanSettingName = "Na odpověď čekat max.";
    // The exchange and the test once this till waits for its turn; `owes`
    // tells whether the document went to FPConnector, `response` gets the
    // answer once copied (the request's own from then on), and `rest` what
    // is left to do at FPConnector's files then (devcommon::LeaveAfterTheAnswer),
    // true once all of it landed, with `returned` what was read and returned.
    std::unique_ptr<TPOSSResponse> ExecuteInTurn(TPOSSFPT88Request& request, bool hwResponseNeeded,
                                                 devcommon::TProgramTurn& turn, bool& owes,
                                                 std::unique_ptr<TPOSSFPT88Response>& response,
                                                 std::function<bool()>& rest, devcommon::TReturnedAnswer& returned);
    // Where this machine keeps an answer it read and returned until the
    // rest of its exchange landed (devcommon::TReturnedAnswer).
    std::string ReturnedFile() const;
    bool IdentifyInTurn(devcommon::TProgramTurn& turn);
    // The first field left empty or naming a Windows file, or folder
    // missing ("" when none).
    std::string ExchangeProblem() const;
    // FPConnector has not taken the request before ours.
    std::string ConnectorBusyText() const;
    std::string identifyFailure_;
    devcfg::TSettingRows Rows();
    void LoadVatSetup(const platform::XmlNode& element);
    void SaveVatSetup(platform::XmlNode element) const;
};
