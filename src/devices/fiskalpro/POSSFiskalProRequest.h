#pragma once
// The FiskalPro device request carries the talk the driver built (and owns
// it); the device response refers to the same talk after it ran.
#include "devices/fiskalpro/fip/FiPStack.h"
#include "framework/POSSRequest.h"

class TPOSSFiskalProRequest : public TPOSSRequest {
public:
    using TPOSSRequest::TPOSSRequest;
    ~TPOSSFiskalProRequest() override
    {
        if (OwnsTalk)
            delete Talk;
    }

    bool IsEmpty() const override { return Talk == nullptr; }
    // The communication log of the talk.
    void SaveTo(const std::string& fileName) const override
    {
        if (Talk)
            Talk->SaveToFile(fileName);
    }
    void SetTalk(TFiPTalk* talk) { Talk = talk; }
    void SetOwnsTalk(bool value) { OwnsTalk = value; }

    TFiPTalk* Talk = nullptr;
    bool OwnsTalk = false;
};

class TPOSSFiskalProResponse : public TPOSSResponse {
public:
    using TPOSSResponse::TPOSSResponse;
    ~TPOSSFiskalProResponse() override
    {
        if (OwnsTalk)
            delete Talk;
    }

    bool IsEmpty() const override { return Talk == nullptr; }
    void SetTalk(TFiPTalk* talk) { Talk = talk; }
    void SetOwnsTalk(bool value) { OwnsTalk = value; }

    TFiPTalk* Talk = nullptr;
    bool OwnsTalk = false;
};
