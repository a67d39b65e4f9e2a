/*
 * Holds the Z-report identifier of a kind 10 answer as text, filled by ReadData or the setter and
 * written out by WriteData without any numeric conversion here.
 */
#pragma once
// Result payload of the Z report request.
#include <string>

#include "posa/POSARsData.h"

class TPOSARsReportZ : public TPOSAResponseData {
public:
    std::string ReportZId;

    void SetReportZId(const std::string& v) { ReportZId = v; }

    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(10); }
    platform::XmlNode ReadData(platform::XmlNode responseElement) override;
    platform::XmlNode WriteData(platform::XmlNode responseElement) const override;
};
