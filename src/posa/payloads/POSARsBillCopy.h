#pragma once
// Result payload of the billCopy request: an empty `data` element.
#include "posa/POSARsData.h"

class TPOSARsBillCopy : public TPOSAResponseData {
public:
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(15); }
};
