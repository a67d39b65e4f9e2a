#pragma once
// The receipt and Z-report identifiers that a document answer carries.
#include <string>

#include "platform/XmlDom.h"

namespace posa {
// Reads the first child of each name into the fields that are given.
void ReadBillIds(platform::XmlNode data, std::string* billId, std::string* reportZId);
}  // namespace posa
