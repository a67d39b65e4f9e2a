#pragma once
// The device request and response of the EuroEk registers: each carries one
// EkET talk. The request owns the talk the model driver built and writes its
// communication log as the exchange file; the response refers to the same
// talk after it ran.
#include "devices/common/DeviceRequests.h"
#include "devices/euroek/eket/EkETStack.h"

#include <memory>

class TPOSSEuroEkETRequest : public devcommon::TTalkRequest<TEkETTalk> {
public:
    using TTalkRequest::TTalkRequest;
    // Hands a new talk to the request, which owns it from now on.
    TEkETTalk& Adopt(std::unique_ptr<TEkETTalk> talk)
    {
        SetTalk(std::move(talk));
        return *Talk;
    }
};

class TPOSSEuroEkETResponse : public devcommon::TTalkResponse<TEkETTalk> {
public:
    using TTalkResponse::TTalkResponse;
};
