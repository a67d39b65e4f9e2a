#pragma once
// Device requests and responses of the Euro registers. Each carries the talk
// of its protocol; the request owns the talk the model driver built, the
// response refers to the same talk after it ran. Both write the talk's
// communication log as their exchange log.
#include "devices/euro/ee/EETalks.h"
#include "framework/POSSRequest.h"

#include <memory>

class TPOSSEuroRequest : public TPOSSRequest {
public:
    using TPOSSRequest::TPOSSRequest;
    virtual bool IsEE() const = 0;
};

class TPOSSEuroResponse : public TPOSSResponse {
public:
    using TPOSSResponse::TPOSSResponse;
    virtual bool IsEE() const = 0;
};

// A request or response that owns its talk or refers to one.
template <class Talk>
class TEuroTalkHolder {
public:
    Talk* HeldTalk() const { return owned_ ? owned_.get() : referred_; }
    bool OwnsTalk() const { return owned_ != nullptr; }
    void SetTalk(std::unique_ptr<Talk> talk)
    {
        owned_ = std::move(talk);
        referred_ = nullptr;
    }
    // Refers to a talk that lives elsewhere (the request's).
    void SetTalkRef(Talk* talk)
    {
        owned_.reset();
        referred_ = talk;
    }

private:
    std::unique_ptr<Talk> owned_;
    Talk* referred_ = nullptr;
};

class TPOSSEuroEERequest : public TPOSSEuroRequest, public TEuroTalkHolder<TEETalk> {
public:
    using TPOSSEuroRequest::TPOSSEuroRequest;
    TEETalk* Talk() const { return HeldTalk(); }
    bool IsEE() const override { return true; }
    bool IsEmpty() const override { return Talk() == nullptr; }
    void SaveTo(const std::string& fileName) const override
    {
        if (Talk())
            Talk()->SaveToFile(fileName);
    }
};

class TPOSSEuroEEResponse : public TPOSSEuroResponse, public TEuroTalkHolder<TEETalk> {
public:
    using TPOSSEuroResponse::TPOSSEuroResponse;
    TEETalk* Talk() const { return HeldTalk(); }
    bool IsEE() const override { return true; }
    bool IsEmpty() const override { return Talk() == nullptr; }
    void SaveTo(const std::string& fileName) const override
    {
        if (Talk())
            Talk()->SaveToFile(fileName);
    }
};
