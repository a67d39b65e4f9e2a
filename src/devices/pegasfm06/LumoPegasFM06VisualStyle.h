#pragma once
// The PegasFM06 printers print with no style settings of their own.
#include "framework/LumoVisualStyle.h"

class TLumoPegasFM06VisualStyle : public TLumoVisualStyle {};
