#pragma once
// Result payload of the reportZCopy request: an empty `data` element.
#include "posa/POSARsData.h"

class TPOSARsReportZCopy : public TPOSAResponseData {
public:
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(16); }
};
