/*
 * Keeps the device's description, display size and readiness as plain values that callers set
 * directly or through the setters, and that ReadData and WriteData exchange with the XML of a kind
 * 2 answer.
 */
#pragma once
// Result payload of the getInfo request: what the device is and whether it is ready.
#include <cstdint>
#include <string>

#include "posa/POSARsData.h"

class TPOSARsGetInfo : public TPOSAResponseData {
public:
    // Starts as false, so a device whose answer lacks the element is not taken for ready.
    bool Ready = false;
    std::string HwSerialNumber;
    std::string HwName;
    std::string HwManufacturer;
    // This number and the two display sizes start at zero, which also remains when the answer
    // leaves them out.
    std::int32_t HwTypeCode = 0;
    std::int32_t HwDisplayLinesCount = 0;
    std::int32_t HwDisplayLineCharsCount = 0;

    void SetReady(bool v) { Ready = v; }
    void SetHwTypeCode(std::int32_t v) { HwTypeCode = v; }
    void SetHwManufacturer(const std::string& v) { HwManufacturer = v; }
    void SetHwName(const std::string& v) { HwName = v; }
    void SetHwSerialNumber(const std::string& v) { HwSerialNumber = v; }
    void SetHwDisplayLinesCount(std::int32_t v) { HwDisplayLinesCount = v; }
    void SetHwDisplayLineCharsCount(std::int32_t v) { HwDisplayLineCharsCount = v; }

    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(2); }
    platform::XmlNode ReadData(platform::XmlNode responseElement) override;
    platform::XmlNode WriteData(platform::XmlNode responseElement) const override;
};
