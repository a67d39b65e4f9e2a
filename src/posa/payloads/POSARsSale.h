/*
 * Holds the two identifiers of a kind 3 answer as text; the refund answer derives from this class
 * and replaces just the response kind, so a field added here appears there too.
 */
#pragma once
// Result payload of the sale request.
#include <string>

#include "posa/POSARsData.h"

class TPOSARsSale : public TPOSAResponseData {
public:
    std::string BillId;
    std::string ReportZId;

    void SetBillId(const std::string& v) { BillId = v; }
    void SetReportZId(const std::string& v) { ReportZId = v; }

    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(3); }
    platform::XmlNode ReadData(platform::XmlNode responseElement) override;
    platform::XmlNode WriteData(platform::XmlNode responseElement) const override;
};
