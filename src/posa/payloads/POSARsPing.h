#pragma once
// Result payload of the ping request: an empty `data` element.
#include "posa/POSARsData.h"

class TPOSARsPing : public TPOSAResponseData {
public:
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(1); }
};
