#pragma once
// Result payload of the paymentRefund request: the same form as its payment twin.
#include "posa/payloads/POSARsPayment.h"

class TPOSARsPaymentRefund : public TPOSARsPayment {
public:
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(6); }
};
