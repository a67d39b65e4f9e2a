#pragma once
// Payload of the invoice payment request (kind 5) and of its refund (kind 6).
#include <memory>
#include <string>

#include "platform/Currency.h"
#include "posa/POSAData.h"
#include "posa/payloads/POSACompanyInfo.h"
#include "posa/payloads/POSAParagon.h"
#include "posa/payloads/POSASalePayment.h"

class TPOSAPayment : public TPOSARequestData {
public:
    TPOSAPayment();
    ~TPOSAPayment() override;

    std::string CurrencySymbol;
    std::string Description;  // text of the paid line
    std::unique_ptr<TPOSACompanyInfo> AuthorInfo;
    std::unique_ptr<TPOSAPartnerCompanyInfo> PartnerInfo;
    std::unique_ptr<TPOSASalePayments> Payments;
    Currency Price;  // the amount paid
    std::unique_ptr<TPOSAParagon> Paragon;
    std::string Number;  // number of the paid invoice
    std::string DocumentId;
    std::string BillId;

    void SetDocumentId(const std::string& v) { DocumentId = v; }
    void SetBillId(const std::string& v) { BillId = v; }
    void SetNumber(const std::string& v) { Number = v; }
    void SetDescription(const std::string& v) { Description = v; }
    void SetCurrencySymbol(const std::string& v) { CurrencySymbol = v; }
    void SetPrice(Currency v) { Price = v; }

    TPOSARequestType GetRequestType() const override;
    platform::XmlNode ReadData(platform::XmlNode requestElement) override;
    platform::XmlNode WriteData(platform::XmlNode requestElement) const override;

protected:
    // The refund's own element, read after the paragon and written after it.
    virtual void ReadRefundPart(platform::XmlNode) {}
    virtual void WriteRefundPart(platform::XmlNode) const {}
};
