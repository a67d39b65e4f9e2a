#pragma once
// Result payload of the registerLocation request: an empty `data` element.
#include "posa/POSARsData.h"

class TPOSARsRegisterLocation : public TPOSAResponseData {
public:
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(17); }
};
