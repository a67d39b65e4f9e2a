#pragma once
// Payload of the registerLocation request (kind 17): registers where the
// cash register stands, static or mobile.
#include <memory>
#include <string>

#include "posa/POSAData.h"
#include "posa/payloads/POSARegisterAddress.h"

class TPOSARegisterLocation : public TPOSARequestData {
public:
    std::string Register;
    std::unique_ptr<TPOSARegisterAddress> Address = std::make_unique<TPOSARegisterAddress>();
    TPOSARegisterType RegisterType{};
    std::string Misc;
    std::string DocumentId;

    void SetRegister(const std::string& v) { Register = v; }
    void SetRegisterType(TPOSARegisterType v) { RegisterType = v; }
    void SetMisc(const std::string& v) { Misc = v; }
    void SetDocumentId(const std::string& v) { DocumentId = v; }

    TPOSARequestType GetRequestType() const override { return static_cast<TPOSARequestType>(17); }
    // The register type comes from `address/name@type` when present, else
    // from `register@type`, where this writer puts it.
    platform::XmlNode ReadData(platform::XmlNode requestElement) override;
    platform::XmlNode WriteData(platform::XmlNode requestElement) const override;
};
