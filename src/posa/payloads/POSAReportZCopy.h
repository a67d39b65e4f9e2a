#pragma once
// Payload of the reportZCopy request (kind 16): a copy of a given Z report.
#include <string>

#include "posa/POSAData.h"

class TPOSAReportZCopy : public TPOSARequestData {
public:
    std::string ReportZId;

    void SetReportZId(const std::string& v) { ReportZId = v; }

    TPOSARequestType GetRequestType() const override { return static_cast<TPOSARequestType>(16); }
    platform::XmlNode ReadData(platform::XmlNode requestElement) override;
    platform::XmlNode WriteData(platform::XmlNode requestElement) const override;

protected:
    bool ValidateData(std::string& text) const override;
};
