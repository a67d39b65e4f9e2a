#pragma once
// Payload of the CashOut request (kind 8).
#include "posa/payloads/POSACashMovement.h"

class TPOSACashOut : public posa::TPOSACashMovement {
public:
    TPOSARequestType GetRequestType() const override { return static_cast<TPOSARequestType>(8); }
};
