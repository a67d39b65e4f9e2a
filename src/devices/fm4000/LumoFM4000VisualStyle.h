#pragma once
// An FM4000 print style: a total line that the style dialog edits.
#include "framework/LumoVisualStyle.h"

#include <string>

class TLumoFM4000VisualStyle : public TLumoVisualStyle {
public:
    static constexpr int DefaultTotalLineId = 65226;

    void SetDefaults() override;
    void LoadFromXml(const platform::XmlNode& style) override;
    void SaveToXml(platform::XmlDocument& document, platform::XmlNode& style) const override;
    void SetTotalLine(const std::string& value) { totalLine = value; }

    std::string totalLine;
};
