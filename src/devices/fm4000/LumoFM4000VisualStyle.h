#pragma once
// An FM4000 print style: a total line that the style dialog edits.
#include "devices/fm4000/FT4000VisualStyle.h"

class TLumoFM4000VisualStyle : public TFT4000VisualStyle {
public:
    static constexpr int DefaultTotalLineId = 65226;
    TLumoFM4000VisualStyle() : TFT4000VisualStyle(DefaultTotalLineId) {}
};
