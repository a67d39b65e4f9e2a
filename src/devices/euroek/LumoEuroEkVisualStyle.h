#pragma once
// The visual style of a EuroEk register: the register prints no free text,
// so a style carries only the common attributes.
#include "framework/LumoVisualStyle.h"

class TLumoEuroEkVisualStyle : public TLumoVisualStyle {};
