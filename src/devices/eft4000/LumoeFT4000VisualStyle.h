#pragma once
// An eFT4000 print style: a total line, kept as read from the file.
#include "devices/fm4000/FT4000VisualStyle.h"

class TLumoeFT4000VisualStyle : public TFT4000VisualStyle {
public:
    static constexpr int DefaultTotalLineId = 65151;
    TLumoeFT4000VisualStyle() : TFT4000VisualStyle(DefaultTotalLineId) {}
};
