#pragma once
// Payload of the invoice payment refund (kind 6): a payment naming the
// receipt it refers to.
#include <string>

#include "posa/payloads/POSAPayment.h"

class TPOSAPaymentRefund : public TPOSAPayment {
public:
    std::string ReferenceReceiptId;

    void SetReferenceReceiptId(const std::string& v) { ReferenceReceiptId = v; }

    TPOSARequestType GetRequestType() const override;

protected:
    void ReadRefundPart(platform::XmlNode data) override;
    void WriteRefundPart(platform::XmlNode data) const override;
};
