#pragma once
// The paragon of a document: the number and issue date of a receipt written
// by hand while the register was out of order.
#include <cstdint>
#include <string>

#include "library/PREVDtTm.h"
#include "platform/XmlDom.h"

class TPOSAParagon {
public:
    std::string Number;
    std::int32_t IssueTime = 0;  // seconds of the day
    TDayNumber IssueDate = 0;

    void SetNumber(const std::string& v) { Number = v; }

    // Reads the `paragon` child of `parent`; gives it, or a null node.
    platform::XmlNode ReadXml(platform::XmlNode parent);
    // Appends `paragon` to `parent`, always whole.
    platform::XmlNode WriteXml(platform::XmlNode parent) const;
};
