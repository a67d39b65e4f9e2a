#pragma once
// How an FM4000 or eFT4000 printer is reached: through the request and answer
// files of the printer vendor's program, or over a serial line.
#include "framework/LumoHwTypes.h"

#include <cstdint>
#include <string>

using TFT4000CommMode = std::uint8_t;
namespace FT4000CommMode {
inline constexpr TFT4000CommMode file = 0;
inline constexpr TFT4000CommMode comPort = 1;
}  // namespace FT4000CommMode

// "file" or "comPort".
std::string GetCommModeName(TFT4000CommMode mode);
// Exact, case-sensitive; file for any other name.
TFT4000CommMode FindCommMode(const std::string& name);

// The dialogs' list of the two modes, file first, with their captions.
void FillCommModeCaptions(const std::string& fileCaption, const std::string& comPortCaption, TLumoTextList& list);
// The mode of entry `index`; file outside the list.
TFT4000CommMode GetCommModeAt(int index, const TLumoTextList& list);
// The first entry of the mode; -1 when none.
int IndexOfCommMode(TFT4000CommMode mode, const TLumoTextList& list);
