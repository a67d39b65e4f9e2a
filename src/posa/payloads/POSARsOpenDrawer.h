#pragma once
// Result payload of the openDrawer request: an empty `data` element.
#include "posa/POSARsData.h"

class TPOSARsOpenDrawer : public TPOSAResponseData {
public:
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(13); }
};
