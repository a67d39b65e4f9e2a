#pragma once
// A small model family of the tests: a driver and an instance whose answers
// the test scripts, registered with the factories like a real family.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "deviceedge/Outgoing.h"
#include "framework/LumoFactories.h"
#include "framework/LumoHwInstance.h"
#include "framework/LumoSupportedHw.h"
#include "framework/LumoVisualStyle.h"
#include "framework/POSOResponse.h"
#include "framework/POSSRequest.h"
#include "platform/ConvertError.h"
#include "platform/XmlDom.h"

namespace fake {

inline constexpr TLumoHwType Type = LumoHw::FT4000;

// What the fake device and driver do; reset by Register().
struct Script {
    bool configured = true;
    bool ready = true;
    bool preEKasa = false;
    bool vatSetupValid = true;
    bool buildNothing = false;          // the driver leaves the device request empty
    std::string buildError;             // with this reason
    bool deviceAnswers = true;          // Execute returns a response
    std::optional<std::string> executeThrows;
    std::function<void()> onExecute;     // runs while the device has the request
    bool nothingGoesOut = false;        // Execute fails or gives up before the device gets anything
    std::optional<std::string> buildResponseThrows;
    bool noResult = false;              // BuildResponse gives nothing
    TPOSOResult result = TPOSOResult::Ok;
    std::string billId, reportZId, deviceMessage, detailMessage, blockingDocumentId, blockingDocumentBillId;
    std::string noticeMessage;          // what failed beside the result
    std::string resultId;               // empty: keep the fresh GUID
    std::string identifyFailure;        // why the readiness test failed, as the family tells it
    bool ready_info = true;
    std::string serialNumber = "SN-1";
    std::map<long long, std::uint8_t> vatLevels = {{200000, 1}, {100000, 2}, {0, 3}};  // rate raw -> level
    std::map<std::string, std::uint8_t> tenders = {{"EUR", 1}, {"HOTOVOST", 1}, {"Karta", 2}};
    std::map<std::uint8_t, std::string> tenderNames = {{1, "Hotovost"}, {2, "Karta"}};

    // What happened.
    int identifyCalls = 0;
    int executeCalls = 0;
    std::optional<bool> lastHwResponseNeeded;
    std::optional<TPOSOOperationType> lastBuildKind;
    std::optional<TPOSOOperationType> lastResponseKind;
    std::vector<std::pair<TPOSOItemKind, long long>> vatQueries;  // kind, line amount raw
};

inline Script& script()
{
    static Script s;
    return s;
}

class Request : public TPOSSRequest {
public:
    using TPOSSRequest::TPOSSRequest;
    bool IsEmpty() const override { return commands.empty(); }
    void SaveTo(const std::string& fileName) const override
    {
        platform::XmlDocument document;
        platform::XmlNode root = document.createRoot("fakeCommunication");
        for (const std::string& command : commands)
            root.appendElement("command", command);
        document.saveToFile(fileName);
    }
    std::vector<std::string> commands;
};

class Response : public TPOSSResponse {
public:
    using TPOSSResponse::TPOSSResponse;
    bool IsEmpty() const override { return answer.empty(); }
    void SaveTo(const std::string& fileName) const override
    {
        platform::XmlDocument document;
        document.createRoot("fakeCommunication").appendElement("answer", answer);
        document.saveToFile(fileName);
    }
    std::string answer = "OK";
};

class Style : public TLumoVisualStyle {
public:
    void SetDefaults() override { bold = false; }
    void LoadFromXml(const platform::XmlNode& style) override
    {
        const std::string value = style.attribute("bold");
        if (!value.empty() && value != "0" && value != "1")
            platform::RaiseInvalidInteger(value);  // as a real style's number would
        bold = value == "1";
    }
    void SaveToXml(platform::XmlDocument&, platform::XmlNode& style) const override
    {
        style.setAttribute("bold", bold ? "1" : "0");
    }
    bool bold = false;
};

class Instance : public TLumoHwInstance {
public:
    explicit Instance(TLumoCfg* owner) : TLumoHwInstance(owner) {}
    TLumoHwType GetHwType() const override { return Type; }
    bool IsPreEKasa() const override { return script().preEKasa; }
    void SetDefaults() override { port = "COM1"; }
    void LoadFromXml(const platform::XmlNode& instance) override
    {
        if (const platform::XmlNode p = instance.firstChild("port"))
            port = p.text();
    }
    void SaveToXml(platform::XmlDocument&, platform::XmlNode& instance) const override
    {
        instance.appendElement("port", port);
    }
    bool IsConfigured() const override { return script().configured; }
    void AfterLoad() override { afterLoadCalled = true; }
    bool GetVatLevelForRate(TPOSOItemKind kind, std::uint8_t& level, Currency rate, Currency amount) override
    {
        script().vatQueries.emplace_back(kind, amount.raw());
        const auto found = script().vatLevels.find(rate.raw());
        if (found == script().vatLevels.end())
            return false;
        level = found->second;
        return true;
    }
    std::uint8_t GetPaymentIdForSymbol(const std::string& symbol) override
    {
        const auto found = script().tenders.find(symbol);
        return found == script().tenders.end() ? 0 : found->second;
    }
    void GetPaymentName(std::uint8_t id, std::string& name) override
    {
        const auto found = script().tenderNames.find(id);
        name = found == script().tenderNames.end() ? std::string() : found->second;
    }
    bool IsVatSetupValid() override { return script().vatSetupValid; }
    bool Identify() override
    {
        ++script().identifyCalls;
        return script().ready;
    }
    std::string IdentifyFailureText() const override { return script().identifyFailure; }
    std::unique_ptr<TPOSSResponse> Execute(TPOSSRequest& request, bool hwResponseNeeded) override
    {
        ++script().executeCalls;
        script().lastHwResponseNeeded = hwResponseNeeded;
        if (!script().nothingGoesOut)
            devstack::NoteOutgoing();
        if (script().onExecute)
            script().onExecute();
        if (script().executeThrows)
            throw std::runtime_error(*script().executeThrows);
        if (!script().deviceAnswers)
            return nullptr;
        return std::make_unique<Response>(request.tmpDir());
    }

    std::string port;
    bool afterLoadCalled = false;
};

class Driver : public TLumoSupportedHw {
public:
    using TLumoSupportedHw::TLumoSupportedHw;
    TLumoHwType GetHwType() const override { return Type; }
    void BuildRequest(const TPOSARequest&, const TPOSORequest& operation, TPOSSRequest& deviceRequest,
                      std::string& error) override
    {
        script().lastBuildKind = operation.GetOperationType();
        if (script().buildNothing) {
            error = script().buildError;
            return;
        }
        static_cast<Request&>(deviceRequest).commands.push_back(
            "op" + std::to_string(static_cast<int>(operation.GetOperationType())));
    }
    std::unique_ptr<TPOSOResponse> BuildResponse(const TPOSARequest&, TPOSSResponse&, TPOSOOperationType kind,
                                                 const std::string&) override
    {
        script().lastResponseKind = kind;
        if (script().buildResponseThrows)
            throw std::runtime_error(*script().buildResponseThrows);
        if (script().noResult)
            return nullptr;
        std::unique_ptr<TPOSOResponse> result = CreatePOSOResponse(kind);
        const Script& s = script();
        result->result = s.result;
        result->deviceMessage = s.deviceMessage;
        result->detailMessage = s.detailMessage;
        result->noticeMessage = s.noticeMessage;
        result->blockingDocumentId = s.blockingDocumentId;
        result->blockingDocumentBillId = s.blockingDocumentBillId;
        if (!s.resultId.empty())
            result->id = s.resultId;
        if (auto* sale = dynamic_cast<TPOSORsSale*>(result.get())) {
            sale->billId = s.billId;
            sale->reportZId = s.reportZId;
        }
        if (auto* payment = dynamic_cast<TPOSORsPayment*>(result.get())) {
            payment->billId = s.billId;
            payment->reportZId = s.reportZId;
        }
        if (auto* cash = dynamic_cast<TPOSORsCashIn*>(result.get()))
            cash->billId = s.billId;
        if (auto* z = dynamic_cast<TPOSORsReportZ*>(result.get()))
            z->reportZId = s.reportZId;
        if (auto* info = dynamic_cast<TPOSORsGetInfo*>(result.get())) {
            info->ready = s.ready_info;
            info->serialNumber = s.serialNumber;
        }
        return result;
    }
    std::string GetDeviceCodeText(int index) const override { return "T" + std::to_string(index); }
};

// Registers the family for its type with a fresh script.
inline void Register()
{
    script() = Script();
    TLumoHwFamily family;
    family.createHwInstance = [](TLumoCfg* owner) { return std::make_unique<Instance>(owner); };
    family.createSupportedHw = [](TLumoCfg* owner) { return std::make_unique<Driver>(owner); };
    family.createVisualStyle = [] { return std::make_unique<Style>(); };
    family.createPOSSRequest = [](const std::string& tmpDir, const TLumoHwInstance&) {
        return std::make_unique<Request>(tmpDir);
    };
    family.offersNewVisualStyles = true;
    RegisterHwFamily(Type, std::move(family));
}

inline void Unregister() { UnregisterHwFamily(Type); }

}  // namespace fake
