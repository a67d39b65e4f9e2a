/*
 * Holds the receipt identifier of a kind 7 answer as text, with ReadData filling it from the
 * answer's XML and WriteData putting it back under the same name.
 */
#pragma once
// Result payload of the cash in request.
#include <string>

#include "posa/POSARsData.h"

class TPOSARsCashIn : public TPOSAResponseData {
public:
    std::string BillId;

    void SetBillId(const std::string& v) { BillId = v; }

    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(7); }
    platform::XmlNode ReadData(platform::XmlNode responseElement) override;
    platform::XmlNode WriteData(platform::XmlNode responseElement) const override;
};
