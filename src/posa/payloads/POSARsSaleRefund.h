#pragma once
// Result payload of the saleRefund request: the same form as its sale twin.
#include "posa/payloads/POSARsSale.h"

class TPOSARsSaleRefund : public TPOSARsSale {
public:
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(4); }
};
