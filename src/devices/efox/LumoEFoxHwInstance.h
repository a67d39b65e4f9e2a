#pragma once
// One configured EFox printer (hardware type 5, "EFox"): reached through
// the vendor's print manager VeriFi (FisRetail documents) or over a serial
// port (ProFis lines), with its VAT levels, tenders, rounding and drawer
// settings.
#include "devices/efox/LumoEFoxPaymentValues.h"
#include "devices/efox/LumoEFoxSettings.h"
#include "devices/efox/POSSEFoxRequest.h"
#include "devices/common/CommunicatorHolder.h"
#include "devices/efox/profis/PfCommunicator.h"
#include "framework/LumoCommunicatorWeakHolder.h"
#include "framework/LumoHwInstance.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TPfCommunicator;

// The speeds the printers offer, stored as baud rates in the configuration.
inline constexpr std::array<std::uint8_t, 3> EFoxOfferedSpeeds{
    devstack::SerialSpeed::B9600, devstack::SerialSpeed::B57600, devstack::SerialSpeed::B115200};

// The communicator holder keeps the port's communicator this long after its last use;
// it is also the port idle time of an instance until the configuration sets another.
inline constexpr std::int32_t EFoxHolderLifetimeMs = 5000;
// The printer's first-byte wait on the line until the configuration sets another.
inline constexpr std::int32_t EFoxRsWaitMs = 10000;
// VeriFi is stopped when it has not ended within this time.
inline constexpr int EFoxVeriFiRunTimeoutMs = 120000;
// Polls of the answer file until its size settled.
inline constexpr int EFoxAnswerPollMs = 100;
inline constexpr int EFoxAnswerSettleTimeoutMs = 5000;

inline constexpr const char* SEFoxPrinterSilent = "Tlačiareň neodpovedá.";
// VeriFi ended without an answer document: a file that holds none, or no file at all.
inline constexpr const char* SEFoxNoVeriFiAnswer = "VeriFi neposlal odpoveď.";
inline constexpr const char* SEFoxNoVeriFiAnswerFile = "VeriFi nezapísal odpoveď.";

// Tender ids run 0 to 99; registered tenders take the ids 1 up to their
// count, so no printer can register more tenders than this.
inline constexpr std::int32_t EFoxTenderIdMax = 99;

class TLumoEFoxHwInstance : public TLumoHwInstance {
public:
    explicit TLumoEFoxHwInstance(TLumoCfg* owner);
    ~TLumoEFoxHwInstance() override;

    TLumoHwType GetHwType() const override { return LumoHw::EFox; }
    bool IsPreEKasa() const override { return true; }
    void SetDefaults() override;
    void UpgradeConfig(const TVersionCtrl& fileVersion) override;
    void LoadFromXml(const platform::XmlNode& instance) override;
    void SaveToXml(platform::XmlDocument& document, platform::XmlNode& instance) const override;
    bool IsConfigured() const override;
    // In VeriFi mode: its field left empty or naming a Windows program, or the program missing.
    std::string NotConfiguredText() const override;
    bool GetVatLevelForRate(TPOSOItemKind kind, std::uint8_t& vatLevel, Currency vatRate, Currency lineAmount) override;
    std::uint8_t GetPaymentIdForSymbol(const std::string& symbol) override;
    void GetPaymentName(std::uint8_t paymentId, std::string& name) override;
    bool IsVatSetupValid() override;
    bool Identify() override;
    // The port and its speed, or the VeriFi program; why the last Identify failed.
    std::string ConnectionText() const override;
    std::string IdentifyFailureText() const override { return identifyFailure_; }
    std::unique_ptr<TPOSSResponse> Execute(TPOSSRequest& request, bool hwResponseNeeded) override;

    // The one level with the invoice-payment flag; false (and nothing) unless exactly one has it.
    bool FindInvoicePaymentVatLevel(const TLumoEFoxVatLevel*& level) const;
    // Stores the number of registrable tenders and fills paymentsRegSetup up
    // to it; a negative count or one above EFoxTenderIdMax raises
    // std::out_of_range and changes nothing.
    void SetRegPaymentsMaxCount(std::int32_t count);

    // The tender list in force and its primary tender.
    const TLumoEFoxPaymentsSetup& ActivePayments() const
    {
        return paymentsRegMode == EFoxPaymentsRegMode::Reg ? paymentsRegSetup : paymentsSetup;
    }
    const TLumoEFoxPaymentsSetupItem* PrimaryTender() const
    {
        return ActivePayments().FindById(paymentsRegMode == EFoxPaymentsRegMode::Reg ? 1 : 0);
    }
    TLumoEFoxPaymentValuesCalculator Calculator() const
    {
        return TLumoEFoxPaymentValuesCalculator(paymentsRegMode, ActivePayments(), codePage());
    }
    // The drawer number the printer takes: 1 or 2.
    std::uint8_t DrawerNumber() const { return defaultDrawer == 1 ? 2 : 1; }

    // The port log: <temporary folder>/<instance id>.log, the id made safe as a file name.
    std::string CommLogFileName() const;
    void WriteCommLog(const std::string& text) const;
    TLumoCommunicatorWeakHolder& Holder() { return plumbing_->Holder(); }

    // --- settings ---
    TLumoEFoxVatSetup vatSetup;
    TEFoxCommMode commMode = EFoxCommMode::VeriFi;
    std::string verifiFileName;
    std::uint8_t comPort = 0;
    std::uint8_t comPortSpeed = 0;
    // The speed the line runs at (a stored speed the printer does not take runs at the first).
    std::uint8_t LineSpeed() const { return devstack::LineOrdinal(comPortSpeed, EFoxOfferedSpeeds); }
    std::int32_t comPortRsWait = 0;
    // How long the port stays open after its last use, in ms (0 or less: the holder's default).
    std::int32_t comPortLifetime = 0;
    bool comPortLifetimeLogActive = false;
    TLumoEFoxRoundCfg itemRound;
    TLumoEFoxPaymentsSetup paymentsSetup;
    TLumoEFoxPaymentsSetup paymentsRegSetup;
    std::int32_t nonFiscalLineLength = 0;
    bool ExportClearEJAfterZReport = false;
    std::uint8_t defaultDrawer = 0;
    bool autoDrawerOpening = false;
    bool itemQuantityRoundActive = false;
    TLumoEFoxRoundCfg itemQuantityRound;
    TEFoxPaymentsRegMode paymentsRegMode = EFoxPaymentsRegMode::NonReg;
    std::int32_t regPaymentsMaxCount = 0;
    TLumoItemTextPrintMode notePrintMode = 0;
    TLumoItemTextPrintMode itemNotePrintMode = 0;
    // Not stored: how long one run of VeriFi may take.
    int veriFiRunTimeoutMs = EFoxVeriFiRunTimeoutMs;

private:
    std::string identifyFailure_;
    std::unique_ptr<TPOSSResponse> ExecuteProFis(TPOSSEFoxRequest& request, bool hwResponseNeeded);
    std::unique_ptr<TPOSSResponse> ExecuteVeriFi(TPOSSEFoxRequest& request, bool hwResponseNeeded);
    // How VeriFi's run of one document ended.
    struct TVeriFiRunEnd {
        // Empty when it ran to its end, else why not: it could not be
        // started, or it was stopped after its time.
        std::string failure;
        // The document's command and what kept it from its end: the wait
        // of a stop, or the system's reason for a start that failed.
        std::string detail;
        bool started = true;
    };
    // Runs VeriFi for one pair of files. A stop is said on the error output
    // unless `sayStop` is false (the caller says it in its own line); a
    // start that failed is left to the caller, who knows whether anything
    // of the request went out before it.
    TVeriFiRunEnd RunVeriFi(const std::string& requestFile, const std::string& answerFile, bool sayStop = true) const;
    std::string NewTmpFileName() const;
    // What is told of the request's main document that VeriFi took and did
    // not answer (left unanswered, or stopped with it).
    static std::string TakenText(const TPOSSEFoxRequest& request);
    // VeriFi where Lumo starts it (devcommon::UsedName); why it cannot ("" when it can).
    std::string VeriFiProgram() const;
    std::string VeriFiProblem() const;

    using TPlumbing = devcommon::TCommunicatorHolderPlumbing<TPfTalk, TPfCommunicator, TPfException>;
    std::unique_ptr<TPlumbing> plumbing_;
};

// Empty for a number of registrable tenders the printer can address (0 to
// EFoxTenderIdMax), else the Slovak reason naming the count and where it was
// read (source).
std::string EFoxRegPaymentsMaxCountFault(std::int64_t count, const std::string& source);

std::int32_t EFoxSpeedToBaud(std::uint8_t ordinal);
std::uint8_t EFoxBaudToSpeed(std::int32_t baud);
