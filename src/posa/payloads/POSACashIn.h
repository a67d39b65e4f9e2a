#pragma once
// Payload of the CashIn request (kind 7).
#include "posa/payloads/POSACashMovement.h"

class TPOSACashIn : public posa::TPOSACashMovement {
public:
    TPOSARequestType GetRequestType() const override { return static_cast<TPOSARequestType>(7); }
};
