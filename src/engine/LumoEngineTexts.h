#pragma once
// Texts of the request engine that reach the answers (detail of -1012).
#include <array>

#include "platform/StringResources.h"

namespace LumoEngineText {
inline constexpr int CommandNotSupported = 65248;
inline constexpr int EKasaDataNotSupported = 65249;
inline constexpr int VatRateMismatch = 65250;
inline constexpr int BadGpsFormat = 65252;
}  // namespace LumoEngineText

inline constexpr std::array<platform::ResString, 4> LumoEngineTexts = {{
    {LumoEngineText::CommandNotSupported, "Zařízení příkaz nepodporuje."},
    {LumoEngineText::EKasaDataNotSupported, "Zařízení nepodporuje zpracování dat specifických pro systém eKasa."},
    {LumoEngineText::VatRateMismatch, "Nezhoda v sazbách DPH požadavku a zařízení."},
    {LumoEngineText::BadGpsFormat, "Nepodporovaný formát GPS souřadnic."},
}};
inline const bool LumoEngineTextsRegistered = platform::RegisterStringTable(LumoEngineTexts);

inline std::string LumoEngineResText(int id) { return platform::LoadResString(LumoEngineTexts, id); }
