#pragma once
// Result payload of the reportX request: an empty `data` element.
#include "posa/POSARsData.h"

class TPOSARsReportX : public TPOSAResponseData {
public:
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(9); }
};
