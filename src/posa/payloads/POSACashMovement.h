#pragma once
// Cash put into or taken out of the drawer: the twin payloads of kinds 7 and 8.
#include <memory>
#include <string>

#include "posa/POSAData.h"
#include "posa/payloads/POSASalePayment.h"

namespace posa {

// The fields and document form that cash in and cash out share.
class TPOSACashMovement : public TPOSARequestData {
public:
    TPOSACashMovement();
    ~TPOSACashMovement() override;

    std::string CurrencySymbol;
    std::unique_ptr<TPOSASalePayments> Payments;
    std::string DocumentId;
    std::string BillId;

    void SetDocumentId(const std::string& v) { DocumentId = v; }
    void SetBillId(const std::string& v) { BillId = v; }
    void SetCurrencySymbol(const std::string& v) { CurrencySymbol = v; }

    platform::XmlNode ReadData(platform::XmlNode requestElement) override;
    platform::XmlNode WriteData(platform::XmlNode requestElement) const override;
};

}  // namespace posa
