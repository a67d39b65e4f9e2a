#pragma once
// FiskalPro instances have a visual style without data of its own.
#include "framework/LumoVisualStyle.h"

class TLumoFiskalProVisualStyle : public TLumoVisualStyle {};
