#pragma once
// Company data of the document's author and of the customer.
#include <string>

#include "platform/XmlDom.h"
#include "posa/vocab/POSAGlTypes.h"

class TPOSACompanyInfo {
public:
    virtual ~TPOSACompanyInfo() = default;

    std::string Id;     // company identification number
    std::string TaxId;  // tax identification number
    std::string Name;   // company name
    std::string VatId;  // VAT identification number

    void SetId(const std::string& v) { Id = v; }
    void SetTaxId(const std::string& v) { TaxId = v; }
    void SetName(const std::string& v) { Name = v; }
    void SetVatId(const std::string& v) { VatId = v; }

    // Reads `name`, `id`, `vatId`, `taxId` of the block element.
    virtual void ReadXml(platform::XmlNode block);
    // Appends the block element `name` to `parent` with its children.
    virtual platform::XmlNode WriteXml(platform::XmlNode parent, const char* name) const;
};

class TPOSAPartnerCompanyInfo : public TPOSACompanyInfo {
public:
    std::string ReceiptRequest;
    std::string RegistrationId;
    TPOSARegistrationIdType RegistrationIdType{};
    TPOSAReceiptRequestType ReceiptRequestType{};

    void SetReceiptRequest(const std::string& v) { ReceiptRequest = v; }
    void SetRegistrationId(const std::string& v) { RegistrationId = v; }
    void SetRegistrationIdType(TPOSARegistrationIdType v) { RegistrationIdType = v; }
    void SetReceiptRequestType(TPOSAReceiptRequestType v) { ReceiptRequestType = v; }

    void ReadXml(platform::XmlNode block) override;
    platform::XmlNode WriteXml(platform::XmlNode parent, const char* name) const override;
};
