/*
 * Puts a recorded read error ahead of the kind's own checks when a request payload is validated,
 * and creates or finds the `data` element.
 */
#include "posa/POSAData.h"

using platform::XmlNode;

bool TPOSARequestData::Validate(std::string& text) const
{
    text.clear();
    if (!readError_.empty()) {
        text = readError_;
        return false;
    }
    return ValidateData(text);
}

bool TPOSARequestData::ValidateData(std::string& text) const
{
    text.clear();
    return true;
}

XmlNode TPOSARequestData::CreateDataElement(XmlNode parent) { return parent.appendElement("data"); }

XmlNode TPOSARequestData::FindDataElement(XmlNode parent) { return parent.firstChild("data"); }
