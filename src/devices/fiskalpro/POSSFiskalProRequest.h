#pragma once
// The FiskalPro device request owns the talk the driver built and writes its
// communication log; the device response refers to the same talk after it ran.
#include "devices/common/DeviceRequests.h"
#include "devices/fiskalpro/fip/FiPStack.h"

class TPOSSFiskalProRequest : public devcommon::TTalkRequest<TFiPTalk> {
public:
    using TTalkRequest::TTalkRequest;
};

class TPOSSFiskalProResponse : public devcommon::TTalkResponse<TFiPTalk> {
public:
    using TTalkResponse::TTalkResponse;
};
