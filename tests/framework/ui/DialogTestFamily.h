#pragma once
// A model family for the dialog tests: an instance with one setting of its
// own (a port), a style with a total line, a device dialog and a style
// dialog, registered like a real family. A second type is registered
// without any dialog, as a family whose dialogs are not built yet.
#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/LumoCfg.h"
#include "framework/LumoHwInstance.h"
#include "framework/LumoSupportedHw.h"
#include "framework/LumoVisualStyle.h"
#include "framework/POSSRequest.h"
#include "framework/ui/FormBaseInstance.h"
#include "framework/ui/FormBaseVisualStyle.h"

class QLineEdit;

namespace dlgtest {

// The type with dialogs and the one without.
inline constexpr TLumoHwType WithDialog = LumoHw::FT4000;
inline constexpr TLumoHwType WithoutDialog = LumoHw::EFox;

// What the test device does.
struct DeviceScript {
    bool configured = true;
    bool ready = true;
    bool identifyThrows = false;
    std::string identifyFailure;  // why a failed identification failed
    int identifyWaitMs = 0;       // waits on the device this long (100-ms steps) before it answers
    int identifyWaitedMs = 0;     // how long the last identification waited
    std::function<void()> duringIdentifyWait;  // runs before each 100-ms step of that wait
    bool answers = true;
    std::optional<std::string> executeThrows;
    int identifyCalls = 0;
    int executeCalls = 0;
    std::optional<bool> lastResponseNeeded;
};
DeviceScript& Device();

class Request : public TPOSSRequest {
public:
    using TPOSSRequest::TPOSSRequest;
    bool IsEmpty() const override { return false; }
    void SaveTo(const std::string& fileName) const override;
};

class Response : public TPOSSResponse {
public:
    using TPOSSResponse::TPOSSResponse;
    bool IsEmpty() const override { return false; }
    void SaveTo(const std::string& fileName) const override;
};

class Style : public TLumoVisualStyle {
public:
    std::string totalLine;
};

class Instance : public TLumoHwInstance {
public:
    Instance(TLumoCfg* owner, TLumoHwType type) : TLumoHwInstance(owner), type_(type) {}
    TLumoHwType GetHwType() const override { return type_; }
    void SetDefaults() override { port = "COM1"; }
    void LoadFromXml(const platform::XmlNode&) override {}
    void SaveToXml(platform::XmlDocument&, platform::XmlNode&) const override {}
    bool IsConfigured() const override { return Device().configured; }
    bool GetVatLevelForRate(TPOSOItemKind, std::uint8_t&, Currency, Currency) override { return false; }
    std::uint8_t GetPaymentIdForSymbol(const std::string&) override { return 0; }
    void GetPaymentName(std::uint8_t, std::string& name) override { name.clear(); }
    bool IsVatSetupValid() override { return true; }
    bool Identify() override;
    std::string ConnectionText() const override { return "Port " + port; }
    std::string IdentifyFailureText() const override { return Device().identifyFailure; }
    std::unique_ptr<TPOSSResponse> Execute(TPOSSRequest& request, bool hwResponseNeeded) override;

    std::string port;

private:
    TLumoHwType type_;
};

class SupportedHw : public TLumoSupportedHw {
public:
    SupportedHw(TLumoCfg* owner, TLumoHwType type) : TLumoSupportedHw(owner), type_(type) {}
    TLumoHwType GetHwType() const override { return type_; }
    void BuildRequest(const TPOSARequest&, const TPOSORequest&, TPOSSRequest&, std::string&) override {}
    std::unique_ptr<TPOSOResponse> BuildResponse(const TPOSARequest&, TPOSSResponse&, TPOSOOperationType,
                                                 const std::string&) override;
    std::string GetDeviceCodeText(int) const override { return {}; }

private:
    TLumoHwType type_;
};

// The device dialog of the type with dialogs: the common pages and a page
// with the port, which reaches the instance only when the user changed it.
class InstanceForm : public TBaseInstanceForm {
public:
    InstanceForm();
    void Load(TLumoHwInstance* edited, const TLumoHwInstance& source) override;
    QLineEdit* ebPort() const { return ebPort_; }
    std::vector<std::string> ValidateModelLines() const override { return {"- zadefinován port"}; }

protected:
    std::unique_ptr<TLumoHwInstance> CreateEditCopy() override;
    void AssignModelFields(const TLumoHwInstance& source, TLumoHwInstance& target) override;

private:
    QLineEdit* ebPort_;
};

class StyleForm : public TBaseVisualStyleForm {
public:
    StyleForm();
    void Load(const TLumoVisualStyle& style) override;
    void Store(TLumoVisualStyle& style) override;
    QLineEdit* ebTotalLine() const { return ebTotalLine_; }

private:
    QLineEdit* ebTotalLine_;
};

// Registers both types with the framework's factories and the dialog of the
// first; resets the device script.
void Register();
void Unregister();

// A configuration over temporary folders, with the test family registered.
class Configuration {
public:
    Configuration();
    ~Configuration();
    TLumoCfg& cfg() { return *cfg_; }
    std::string archive() const { return folder_.path().toStdString() + "/Archive/"; }
    Instance& AddInstance(const std::string& id, TLumoHwType type = WithDialog, bool active = true);
    TLumoCaller& AddCaller(const std::string& id, const std::string& hwInstance, bool active = true);

private:
    QTemporaryDir folder_;
    std::unique_ptr<TLumoCfg> cfg_;
};

// Files below a folder, with their paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder);

}  // namespace dlgtest
