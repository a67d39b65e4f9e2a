#pragma once
// The payload of a response: one class per kind, reading and writing the
// response's `data` element.
#include "platform/XmlDom.h"
#include "posa/vocab/POSAGlTypes.h"

class TPOSAResponseData {
public:
    virtual ~TPOSAResponseData() = default;

    virtual TPOSARequestType GetResponseType() const = 0;
    // Finds `data` and fills the object; a null node when there is none.
    virtual platform::XmlNode ReadData(platform::XmlNode responseElement);
    // Creates `data` under the response element, fills it and gives it.
    virtual platform::XmlNode WriteData(platform::XmlNode responseElement) const;

    static platform::XmlNode CreateDataElement(platform::XmlNode parent) { return parent.appendElement("data"); }
    static platform::XmlNode FindDataElement(platform::XmlNode parent) { return parent.firstChild("data"); }
};
