#pragma once
// Result payload of the displayText request: an empty `data` element.
#include "posa/POSARsData.h"

class TPOSARsDisplayText : public TPOSAResponseData {
public:
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(12); }
};
