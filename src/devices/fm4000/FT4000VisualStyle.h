#pragma once
// A print style of the FM4000 and eFT4000 printers: the text of the total
// line, which the style dialog edits. Each printer has its own default text
// under its own resource id.
#include "framework/LumoVisualStyle.h"

#include <string>

class TFT4000VisualStyle : public TLumoVisualStyle {
public:
    explicit TFT4000VisualStyle(int defaultTotalLineId) : defaultTotalLineId_(defaultTotalLineId) {}

    void SetDefaults() override;
    void LoadFromXml(const platform::XmlNode& style) override;
    void SaveToXml(platform::XmlDocument& document, platform::XmlNode& style) const override;
    void SetTotalLine(const std::string& value) { totalLine = value; }

    std::string totalLine;

private:
    int defaultTotalLineId_;
};
