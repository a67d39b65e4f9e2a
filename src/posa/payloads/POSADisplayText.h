#pragma once
// Payload of the displayText request (kind 12): the lines for the customer
// display, top first.
#include <string>
#include <vector>

#include "posa/POSAData.h"

class TPOSADisplayText : public TPOSARequestData {
public:
    std::vector<std::string> Lines;

    TPOSARequestType GetRequestType() const override { return static_cast<TPOSARequestType>(12); }
    // Lines come out ordered by numeric id, then by text; a line equal to an
    // earlier one in id and in text (ignoring case) is dropped.
    platform::XmlNode ReadData(platform::XmlNode requestElement) override;
    platform::XmlNode WriteData(platform::XmlNode requestElement) const override;
};
