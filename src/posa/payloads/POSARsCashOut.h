/*
 * Holds the receipt identifier of a kind 8 answer as text; ReadData and WriteData use the same
 * element name, so what one writes the other can find.
 */
#pragma once
// Result payload of the cash out request.
#include <string>

#include "posa/POSARsData.h"

class TPOSARsCashOut : public TPOSAResponseData {
public:
    std::string BillId;

    void SetBillId(const std::string& v) { BillId = v; }

    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(8); }
    platform::XmlNode ReadData(platform::XmlNode responseElement) override;
    platform::XmlNode WriteData(platform::XmlNode responseElement) const override;
};
