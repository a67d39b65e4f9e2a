#pragma once
// A POSA request document: id, kind, interface version, author message and
// the payload of its kind.
#include <memory>
#include <string>

#include "posa/POSAData.h"
#include "posa/POSAPack.h"

class TPOSAResponse;

class TPOSARequest : public TPOSAPack {
public:
    TPOSARequest();  // version "2.1", a new GUID as id
    ~TPOSARequest() override;

    std::unique_ptr<TPOSARequestData> Data;  // none without a known kind or `data`
    TPOSAResponse* Response = nullptr;        // the response being built; not owned
    std::string Id;                           // attribute `id`

    // Kind of the payload, 0 without one.
    TPOSARequestType GetRequestType() const;
    // Takes ownership; a replaced payload is freed.
    void SetData(std::unique_ptr<TPOSARequestData> data);
    void SetId(const std::string& id) { Id = id; }
    void SetResponse(TPOSAResponse* response) { Response = response; }

protected:
    platform::XmlNode WriteContent(platform::XmlNode root) const override;
    platform::XmlNode ReadContent(platform::XmlNode root) override;
    const char* ContentElementName() const override { return "request"; }
};

// An empty payload of the kind's class, or none for kind 0 and unknown kinds.
std::unique_ptr<TPOSARequestData> CreatePOSARequestData(TPOSARequestType kind);
// A new GUID in its registry form: braces, upper-case hexadecimal digits.
std::string NewPOSAGuid();
