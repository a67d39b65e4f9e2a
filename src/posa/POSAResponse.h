#pragma once
// A POSA response document: coded messages, request association, optional
// timing stamps and the result payload of the request's kind.
#include <memory>
#include <string>

#include "posa/POSAMessages.h"
#include "posa/POSAPack.h"
#include "posa/POSARsData.h"
#include "posa/POSARsRequestAssociation.h"
#include "posa/POSASystemInfo.h"

class TPOSAResponse : public TPOSAPack {
public:
    TPOSAResponse();  // version "2.1", a new GUID as id, no messages
    ~TPOSAResponse() override;

    std::unique_ptr<TPOSAResponseData> Data;
    TPOSAMessages Messages;
    std::string Id;
    TPOSASystemInfo SystemInfo;
    TPOSARsRequestAssociation RequestAssociation;

    // Kind of the payload, 0 without one.
    TPOSARequestType GetResponseType() const;
    // Takes ownership; a replaced payload is freed.
    void SetData(std::unique_ptr<TPOSAResponseData> data);
    void SetId(const std::string& id) { Id = id; }

    static bool IsStampSet(double stamp) { return stamp > 0; }
    // The stamps are written only when processing start was stamped.
    bool HasSystemInfo() const { return IsStampSet(SystemInfo.PosaRequestProcessStart); }

protected:
    platform::XmlNode WriteContent(platform::XmlNode root) const override;
    platform::XmlNode ReadContent(platform::XmlNode root) override;
    const char* ContentElementName() const override { return "response"; }

private:
    void WriteMessages(platform::XmlNode response) const;
    void WriteSystemInfo(platform::XmlNode response) const;
    void ReadMessages(platform::XmlNode messages);
    void ReadSystemInfo(platform::XmlNode systemInfo);
};

// An empty payload of the kind's class, or none for kind 0 and unknown kinds.
std::unique_ptr<TPOSAResponseData> CreatePOSAResponseData(TPOSARequestType kind);

// A difference of two stamps as the time of day "hh:nn:ss.zzz" (whole days dropped).
std::string POSAStampDiffText(double stamp, double base);
