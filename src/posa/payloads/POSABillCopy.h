/*
 * Keeps the two identifiers as plain text beside a typed bill kind, and carries them through the
 * request's `data` element.
 */
#pragma once
// Payload of the billCopy request (kind 15): a copy of a given document.
#include <string>

#include "posa/POSAData.h"

class TPOSABillCopy : public TPOSARequestData {
public:
    std::string ReportZId;
    std::string BillId;
    // Value-initialised, so a payload that has read no type holds the enumeration's zero value.
    TPOSABillType BillType{};

    void SetReportZId(const std::string& v) { ReportZId = v; }
    void SetBillId(const std::string& v) { BillId = v; }
    void SetBillType(TPOSABillType v) { BillType = v; }

    TPOSARequestType GetRequestType() const override { return static_cast<TPOSARequestType>(15); }
    platform::XmlNode ReadData(platform::XmlNode requestElement) override;
    platform::XmlNode WriteData(platform::XmlNode requestElement) const override;
};
