#pragma once
// The payload of a request: one class per request kind, reading and writing
// the request's `data` element.
#include <string>

#include "platform/XmlDom.h"
#include "posa/vocab/POSAGlTypes.h"

class TPOSARequestData {
public:
    virtual ~TPOSARequestData() = default;

    // The kind (1 to 17) that the class serves.
    virtual TPOSARequestType GetRequestType() const = 0;
    // Finds the `data` child of the request element and fills the object;
    // gives that element, or a null node (nothing read) when it is missing.
    virtual platform::XmlNode ReadData(platform::XmlNode requestElement) = 0;
    // Creates `data` under the request element, fills it and gives it.
    virtual platform::XmlNode WriteData(platform::XmlNode requestElement) const = 0;

    // True when the payload may be processed; else false with the text for
    // the detail of the -1013 answer. A payload whose reading failed on a
    // value that did not convert is never valid: the text is the conversion
    // error.
    bool Validate(std::string& text) const;

    // Marks the payload as read with a value that did not convert.
    void SetReadError(const std::string& text) { readError_ = text; }
    const std::string& ReadError() const { return readError_; }

    // `data` created under `parent`; the first `data` child of `parent`.
    static platform::XmlNode CreateDataElement(platform::XmlNode parent);
    static platform::XmlNode FindDataElement(platform::XmlNode parent);

protected:
    // The kind's own checks; only the sale payloads check anything.
    virtual bool ValidateData(std::string& text) const;

private:
    std::string readError_;
};
