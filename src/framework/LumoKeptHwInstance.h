#pragma once
// An instance of a hardware type whose family is not part of this build. It
// is kept as it was read and written back unchanged, so that a program built
// without a family never erases the administrator's devices; requests to it
// are answered as an unknown hardware type (there is no driver for it).
#include "framework/LumoHwInstance.h"
#include "platform/XmlDom.h"

class TLumoKeptHwInstance : public TLumoHwInstance {
public:
    TLumoKeptHwInstance(TLumoCfg* owner, TLumoHwType type) : TLumoHwInstance(owner), type_(type) {}

    TLumoHwType GetHwType() const override { return type_; }
    void SetDefaults() override {}
    // Keeps a copy of the whole element.
    void LoadFromXml(const platform::XmlNode& instance) override;
    // Writes the kept element with the generic values of now.
    void SaveToXml(platform::XmlDocument& document, platform::XmlNode& instance) const override;
    void WriteKeptElement(platform::XmlNode& instances) const;
    bool IsConfigured() const override { return true; }
    bool GetVatLevelForRate(TPOSOItemKind, std::uint8_t&, Currency, Currency) override { return false; }
    std::uint8_t GetPaymentIdForSymbol(const std::string&) override { return 0; }
    void GetPaymentName(std::uint8_t, std::string& name) override { name.clear(); }
    bool IsVatSetupValid() override { return false; }
    bool Identify() override { return false; }
    std::unique_ptr<TPOSSResponse> Execute(TPOSSRequest&, bool) override;

private:
    TLumoHwType type_;
    platform::XmlDocument kept_;
};
