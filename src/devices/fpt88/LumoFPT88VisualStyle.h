#pragma once
// The FPT88 printers print with no style settings of their own.
#include "framework/LumoVisualStyle.h"

class TLumoFPT88VisualStyle : public TLumoVisualStyle {};
