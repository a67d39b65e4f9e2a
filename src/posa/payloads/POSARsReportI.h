#pragma once
// Result payload of the reportI request: an empty `data` element.
#include "posa/POSARsData.h"

class TPOSARsReportI : public TPOSAResponseData {
public:
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(11); }
};
