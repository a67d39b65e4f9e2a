#pragma once
// A configured device (configuration element "instance"). Each model family
// derives its own instance class that reads and writes its own settings,
// maps VAT rates and tenders, checks readiness and runs device requests.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/LumoCfgEntity.h"
#include "framework/LumoHwTypes.h"
#include "framework/LumoStoredChoices.h"
#include "framework/LumoVisualStyle.h"
#include "framework/POSORequest.h"
#include "platform/Currency.h"

class TPOSARequest;
class TPOSSRequest;
class TPOSSResponse;
class TVersionCtrl;

namespace platform {
class XmlDocument;
class XmlNode;
}  // namespace platform

class TLumoHwInstance : public TLumoCfgEntity {
public:
    explicit TLumoHwInstance(TLumoCfg* owner);
    ~TLumoHwInstance() override;

    bool active() const { return active_; }
    const std::string& id() const { return id_; }
    TLumoCodePage codePage() const { return codePage_; }
    TLumoCodePage dspCodePage() const { return dspCodePage_; }
    TLumoVisualStyles& visualStyles() { return visualStyles_; }
    const TLumoVisualStyles& visualStyles() const { return visualStyles_; }
    std::int32_t displayLinesCount() const { return displayLinesCount_; }
    std::int32_t displayLineCharsCount() const { return displayLineCharsCount_; }
    const std::string& ctrId() const { return ctrId_; }

    void SetActive(bool value) { active_ = value; }
    void SetId(const std::string& value) { id_ = value; }
    void SetCodePage(TLumoCodePage value) { codePage_ = value; }
    void SetDspCodePage(TLumoCodePage value) { dspCodePage_ = value; }
    void SetDisplayLinesCount(std::int32_t value) { displayLinesCount_ = value; }
    void SetDisplayLineCharsCount(std::int32_t value) { displayLineCharsCount_ = value; }
    void SetCtrId(const std::string& value) { ctrId_ = value; }
    // The enumerated settings read as another item than they name, each with
    // its stored text (a dialog's working copy carries them too).
    TLumoStoredChoices& storedChoices() { return storedChoices_; }
    const TLumoStoredChoices& storedChoices() const { return storedChoices_; }

    // The folder of the instance's request files and answer copies: the
    // machine's temporary folder of the configuration that owns it, the
    // system's temporary folder for an instance without one (a dialog's
    // working copy, a test).
    std::string MachineTmpDir() const;
    // The folder a relative name in the instance's settings (its vendor
    // program's files, folders or program) lies under: that of the
    // configuration that owns it (TLumoCfg::RelativeNamesFolder); empty for
    // an instance without one, whose names are taken as they stand.
    std::string NamesFolder() const;

    virtual TLumoHwType GetHwType() const { return LumoHw::Unknown; }
    // The device cannot take data specific to the eKasa system.
    virtual bool IsPreEKasa() const { return true; }
    virtual void SetDefaults() = 0;
    // Called once per instance when a file of another program version is
    // read; models call the base first and add their own steps.
    virtual void UpgradeConfig(const TVersionCtrl& fileVersion);
    // The model's own settings, after the generic ones were read.
    virtual void LoadFromXml(const platform::XmlNode& instance) = 0;
    virtual void SaveToXml(platform::XmlDocument& document, platform::XmlNode& instance) const = 0;
    virtual bool IsConfigured() const = 0;
    // Why IsConfigured gives false, where the family can tell (a setting
    // that names a Windows file or folder, a folder that is missing); the
    // engine puts it beside -1011 and on the error output. Empty otherwise.
    virtual std::string NotConfiguredText() const { return {}; }
    // After the instance and its styles were read: models fill default tenders here.
    virtual void AfterLoad() {}
    // False when the device has no VAT level for the rate (rate 20 % is 20.0000).
    virtual bool GetVatLevelForRate(TPOSOItemKind kind, std::uint8_t& vatLevel, Currency vatRate,
                                    Currency lineAmount) = 0;
    // Tender code of a POSA payment symbol; 0 when no tender lists it.
    virtual std::uint8_t GetPaymentIdForSymbol(const std::string& symbol) = 0;
    virtual void GetPaymentName(std::uint8_t paymentId, std::string& name) = 0;
    virtual bool IsVatSetupValid() = 0;
    // Short readiness exchange with the device; also the dialogs' connection test.
    virtual bool Identify() = 0;
    // For the dialogs' messages: what the instance talks to ("Port COM1
    // (/dev/ttyS0), 9600 Bd"), and why the last Identify gave false when it
    // knows; empty when it cannot tell.
    virtual std::string ConnectionText() const { return {}; }
    virtual std::string IdentifyFailureText() const { return {}; }
    // Runs the device request; nothing when the device gave no answer. With
    // hwResponseNeeded off the model need not wait for an answer.
    virtual std::unique_ptr<TPOSSResponse> Execute(TPOSSRequest& request, bool hwResponseNeeded) = 0;

    // Executes with the request kind's hwResponseNeeded setting of the
    // configuration that owns the instance (on when there is none).
    static std::unique_ptr<TPOSSResponse> Process(TLumoHwInstance& instance, const TPOSARequest& request,
                                                  TPOSSRequest& deviceRequest);

private:
    bool active_ = false;
    std::string id_;
    TLumoCodePage codePage_ = LumoCodePage::None;
    TLumoCodePage dspCodePage_ = LumoCodePage::None;
    TLumoVisualStyles visualStyles_;
    std::int32_t displayLinesCount_ = 0;
    std::int32_t displayLineCharsCount_ = 0;
    std::string ctrId_;
    TLumoStoredChoices storedChoices_;
};

class TLumoHwInstances : public TLumoCfgEntities<TLumoHwInstance> {
public:
    using TLumoCfgEntities::TLumoCfgEntities;
    // First instance in list order with exactly that id (and active, when asked).
    TLumoHwInstance* Find(const std::string& id, bool activeOnly) const
    {
        for (const auto& instance : items_)
            if (instance->id() == id && (!activeOnly || instance->active()))
                return instance.get();
        return nullptr;
    }
};
