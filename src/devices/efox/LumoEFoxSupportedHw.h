#pragma once
// The model driver of the EFox printers (hardware type 5): one short
// builder per operation kind makes a ProFis talk or a FisRetail document,
// and the answers become device-neutral results. It keeps no state; the
// service operations of the device dialog are built and read here too.
#include "devices/efox/LumoEFoxHwInstance.h"
#include "devices/efox/POSSEFoxRequest.h"
#include "devices/efox/profis/PfCommands.h"
#include "framework/LumoSupportedHw.h"
#include "framework/POSOResponse.h"

#include <memory>
#include <string>
#include <vector>

class TLumoCaller;

// What a finished talk or VeriFi answer says for the user.
struct TEFoxResultTexts {
    bool failed = false;
    std::string deviceText;
    std::string detailText;
};

struct TEFoxSerialNumberResult : TEFoxResultTexts {
    bool ready = false;
    std::string serialNumber;
};

// Receipt line kinds: 0 sale, 2 discount, 4 refund; any other gives no line.
using TEFoxRecLineKind = std::uint8_t;

// The drawer check a receipt talk carries on its first command ("gP" 71).
class TLumoEFoxAutomaticDrawerOpeningChecker : public TPfTalkData {
public:
    TLumoEFoxAutomaticDrawerOpeningChecker(TPfTalk* talk, const TLumoEFoxHwInstance* instance)
        : Talk(talk), Instance(instance)
    {
    }
    TPfTalk* Talk;
    const TLumoEFoxHwInstance* Instance;
};

inline constexpr const char* SEFoxNotSupported = "Zařízení příkaz nepodporuje.";
inline constexpr const char* SEFoxInvoicePayment = "Úhrada faktury";

class TLumoEFoxSupportedHw : public TLumoSupportedHw {
public:
    explicit TLumoEFoxSupportedHw(TLumoCfg* owner) : TLumoSupportedHw(owner) {}

    TLumoHwType GetHwType() const override { return LumoHw::EFox; }
    void BuildRequest(const TPOSARequest& request, const TPOSORequest& operation, TPOSSRequest& deviceRequest,
                      std::string& error) override;
    std::unique_ptr<TPOSOResponse> BuildResponse(const TPOSARequest& request, TPOSSResponse& deviceResponse,
                                                 TPOSOOperationType kind, const std::string& requestId) override;
    std::string GetDeviceCodeText(int tenderIndex) const override
    {
        (void)tenderIndex;
        return {};
    }

    // --- shared by the request and response makers ---
    static TEFoxResultTexts GetTalkErrorText(const TPfTalk& talk);
    // Why the drawer command ("oD") after a receipt that "eFR" closed failed
    // (refused or unanswered), where that is the talk's first failure: the
    // receipt printed, and this is said beside its answer. Empty otherwise.
    static std::string DrawerAfterReceiptFailure(const TPfTalk& talk);
    static void SetResultTexts(const TEFoxResultTexts& texts, TPOSOResponse& result);
    static void AddDrawerAppendices(TPOSSEFoxRequest& request, const TLumoEFoxHwInstance& instance);
    // Appends the drawer check ("gP" 71) as the talk's first command.
    static void AddDrawerCheck(TPfTalk& talk, const TLumoEFoxHwInstance& instance);
    static void CheckAutomaticDrawerOpening(TPfCommandTalk& commandTalk);
    static TEFoxRecLineKind GetRecLineKind(TPOSOItemKind kind);
    static std::string NewTransactionId();
    static int GetPrintoutType(bool detailed) { return detailed ? PfPrintoutTypes[0] : PfPrintoutTypes[1]; }
    // ddmmyyyy0000 of a day number.
    static std::string FormatReportDate(std::uint16_t dayNumber);
    static TPfCommandTalk& AddExportJournalCommand(TPfTalk& talk, int journal);
    static TPfCommandTalk& AddClearJournalCommand(TPfTalk& talk, int journal);
    static std::shared_ptr<TPfTalk> NewTalk(const std::string& name);
    static void SetTalk(TPOSSEFoxRequest& request, std::shared_ptr<TPfTalk> talk);
    // The display line padded to 30 letters of the display's code page with a
    // "." as the last one.
    static std::string PadDisplayLine(const std::string& text, TLumoCodePage codePage);

    void BuildSerialNumberRequest(TPOSSEFoxRequest& request, const std::string& talkName) const;
    void BuildPingRequest(TPOSSEFoxRequest& request) const { BuildSerialNumberRequest(request, "POSSPing"); }
    void BuildGetInfoRequest(TPOSSEFoxRequest& request) const { BuildSerialNumberRequest(request, "POSSGetInfo"); }
    TEFoxSerialNumberResult ReadSerialNumberResult(const TPOSSEFoxResponse& response) const;
    TEFoxResultTexts ReadPingResponse(const TPOSSEFoxResponse& response) const { return ReadSerialNumberResult(response); }

    // --- sale and invoice payment ---
    void BuildSaleRequest(TPOSSEFoxRequest& request, const TPOSOSale& sale, const TLumoEFoxHwInstance& instance) const;
    void BuildPaymentRequest(TPOSSEFoxRequest& request, const TPOSOPayment& payment,
                             const TLumoEFoxHwInstance& instance) const;
    // Note lines as "pRM": 1 as they are, 2 word-wrapped, each cut to the line
    // length. Notes reach the printer in windows-1250 (in UTF-8 when its code
    // page is 4); wrap and cut count letters.
    static void AddNoteLines(const std::vector<std::string>& notes, TLumoItemTextPrintMode printMode, TPfTalk& talk,
                             int lineLength, TLumoCodePage codePage);

    // --- service operations of the device dialog ---
    void BuildResetRequest(const TLumoEFoxHwInstance& instance, TPOSSEFoxRequest& request) const;
    void BuildGetTrainingModeRequest(const TLumoEFoxHwInstance& instance, TPOSSEFoxRequest& request) const;
    void BuildBeginTrainingRequest(const TLumoEFoxHwInstance& instance, TPOSSEFoxRequest& request) const;
    void BuildEndTrainingRequest(const TLumoEFoxHwInstance& instance, TPOSSEFoxRequest& request) const;
    void BuildExportJournalRequest(const TLumoEFoxHwInstance& instance, TPOSSEFoxRequest& request, bool binary) const;
    void BuildClearJournalRequest(const TLumoEFoxHwInstance& instance, TPOSSEFoxRequest& request, bool binary) const;
    void BuildGetPaymentsRegistrationRequest(const TLumoEFoxHwInstance& instance, TPOSSEFoxRequest& request) const;
    void BuildSetPaymentsRegistrationRequest(const TLumoEFoxHwInstance& instance, TPOSSEFoxRequest& request,
                                             bool active) const;
    void BuildGetRegPaymentsMaxCountRequest(const TLumoEFoxHwInstance& instance, TPOSSEFoxRequest& request) const;
    void BuildGetPaymentTypesRequest(const TLumoEFoxHwInstance& instance, TPOSSEFoxRequest& request,
                                     const std::vector<std::string>& numbers) const;
    void BuildSetPaymentTypeRequest(const TLumoEFoxHwInstance& instance, TPOSSEFoxRequest& request,
                                    const std::string& name, const std::string& number) const;

    // Readers: the plain outcome, or with the value the operation reads.
    TEFoxResultTexts ReadSimpleResponse(const TPOSSEFoxResponse& response) const;
    // In VeriFi mode the answered Value is compared with 1 as a number when numericValue, else as text.
    TEFoxResultTexts ReadActiveResponse(const TPOSSEFoxResponse& response, const char* propertyName, bool& active,
                                        bool numericValue = false) const;
    TEFoxResultTexts ReadGetTrainingModeResponse(const TPOSSEFoxResponse& response, bool& active) const
    {
        return ReadActiveResponse(response, "TrainingModeActive", active, true);
    }
    TEFoxResultTexts ReadGetPaymentsRegistrationResponse(const TPOSSEFoxResponse& response, bool& active) const
    {
        return ReadActiveResponse(response, "PaymentsRegistration", active);
    }
    TEFoxResultTexts ReadGetRegPaymentsMaxCountResponse(const TPOSSEFoxResponse& response, std::int32_t& count) const;
    TEFoxResultTexts ReadGetPaymentTypesResponse(const TPOSSEFoxResponse& response,
                                                 TLumoEFoxHwPaymentsSetup& tenders) const;

private:
    using Builder = bool (TLumoEFoxSupportedHw::*)(TPOSSEFoxRequest&, const TPOSORequest&,
                                                   const TLumoEFoxHwInstance&, std::string&) const;
    bool BuildPing(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i, std::string& e) const;
    bool BuildGetInfo(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i, std::string& e) const;
    bool BuildSale(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i, std::string& e) const;
    bool BuildPayment(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i, std::string& e) const;
    bool BuildCash(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i, std::string& e) const;
    bool BuildReportX(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i, std::string& e) const;
    bool BuildReportZ(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i, std::string& e) const;
    bool BuildReportI(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i, std::string& e) const;
    bool BuildDisplayText(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i,
                          std::string& e) const;
    bool BuildOpenDrawer(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i,
                         std::string& e) const;
    bool BuildLastBillCopy(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i,
                           std::string& e) const;
    bool BuildNotSupported(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i,
                           std::string& e) const;

    // One-command service talk or FisRetail document.
    template <class Command, class Fill, class Write>
    void BuildServiceRequest(TPOSSEFoxRequest& request, const char* talkName, Fill fill, bool resultTalk,
                             Write write) const;
};

// The answer of a VeriFi document: the result texts of its code and description.
TEFoxResultTexts EFoxAnswerTexts(int code, const std::string& description);
