#pragma once
// Result payload of the lastBillCopy request: an empty `data` element.
#include "posa/POSARsData.h"

class TPOSARsLastBillCopy : public TPOSAResponseData {
public:
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(14); }
};
