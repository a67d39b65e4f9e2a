#pragma once
// The device request and response of the EuroEk registers: each carries one
// EkET talk. The request owns the talk the model driver built; the response
// refers to the same talk after it ran.
#include "devices/euroek/eket/EkETStack.h"
#include "framework/POSSRequest.h"

#include <memory>
#include <string>

template <class Base>
class TPOSSEuroEkETTalkHolder : public Base {
public:
    using Base::Base;
    ~TPOSSEuroEkETTalkHolder() override
    {
        if (ownsTalk_)
            delete talk_;
    }

    TEkETTalk* Talk() const { return talk_; }
    bool OwnsTalk() const { return ownsTalk_; }
    void SetTalk(TEkETTalk* talk)
    {
        if (ownsTalk_ && talk_ != talk)
            delete talk_;
        talk_ = talk;
    }
    void SetOwnsTalk(bool owns) { ownsTalk_ = owns; }
    // Hands a new talk to the holder, which owns it from now on.
    TEkETTalk& Adopt(std::unique_ptr<TEkETTalk> talk)
    {
        SetTalk(talk.release());
        SetOwnsTalk(true);
        return *talk_;
    }

    bool IsEmpty() const override { return talk_ == nullptr; }

private:
    TEkETTalk* talk_ = nullptr;
    bool ownsTalk_ = false;
};

class TPOSSEuroEkETRequest : public TPOSSEuroEkETTalkHolder<TPOSSRequest> {
public:
    using TPOSSEuroEkETTalkHolder::TPOSSEuroEkETTalkHolder;
    // The talk's communication log; nothing without a talk.
    void SaveTo(const std::string& fileName) const override;
};

class TPOSSEuroEkETResponse : public TPOSSEuroEkETTalkHolder<TPOSSResponse> {
public:
    using TPOSSEuroEkETTalkHolder::TPOSSEuroEkETTalkHolder;
    // The request's log holds the whole exchange: the response writes nothing.
    void SaveTo(const std::string&) const override {}
};
