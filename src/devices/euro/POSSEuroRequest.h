#pragma once
// Device requests and responses of the Euro registers. Each carries the talk
// of its protocol; the request owns the talk the model driver built, the
// response refers to the same talk after it ran. The EE request and the EE
// response both write the talk's communication log as their exchange log.
#include "devices/common/DeviceRequests.h"
#include "devices/euro/ee/EETalks.h"

// What every Euro request and response tells: the protocol of its talk.
class TPOSSEuroRequest {
public:
    virtual ~TPOSSEuroRequest() = default;
    virtual bool IsEE() const = 0;
};

class TPOSSEuroResponse {
public:
    virtual ~TPOSSEuroResponse() = default;
    virtual bool IsEE() const = 0;
};

class TPOSSEuroEERequest : public devcommon::TTalkRequest<TEETalk>, public TPOSSEuroRequest {
public:
    using TTalkRequest::TTalkRequest;
    bool IsEE() const override { return true; }
};

class TPOSSEuroEEResponse : public devcommon::TTalkResponse<TEETalk>, public TPOSSEuroResponse {
public:
    using TTalkResponse::TTalkResponse;
    bool IsEE() const override { return true; }
    void SaveTo(const std::string& fileName) const override
    {
        if (Talk)
            Talk->SaveToFile(fileName);
    }
};
