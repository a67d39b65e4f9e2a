#pragma once
// Payload of the interval report (kind 11): summary or detail, over a range
// of dates or of numbers.
#include <string>

#include "posa/POSAData.h"

class TPOSAReportI : public TPOSARequestData {
public:
    std::string To;    // upper bound, as it arrived
    std::string From;  // lower bound, as it arrived
    TPOSAReportIFilterType FilterType{};
    TPOSAReportIType ReportType{};

    void SetReportType(TPOSAReportIType v) { ReportType = v; }
    void SetFilterType(TPOSAReportIFilterType v) { FilterType = v; }
    // A bound of the number filter must be a whole number; a bad one raises
    // the conversion error and is not stored.
    void SetFrom(const std::string& v);
    void SetTo(const std::string& v);
    bool CheckFilterValue(const std::string& v) const;

    TPOSARequestType GetRequestType() const override { return static_cast<TPOSARequestType>(11); }
    platform::XmlNode ReadData(platform::XmlNode requestElement) override;
    platform::XmlNode WriteData(platform::XmlNode requestElement) const override;
};
