#pragma once
// Texts of the main window and the start-up, replaceable by the resource module.
#include <array>
#include <string>

#include "platform/StringResources.h"

namespace LumoAppText {
inline constexpr int Start = 64951;
inline constexpr int Stop = 64952;
inline constexpr int CfgLoadFailed = 64953;
inline constexpr int StarterServiceActive = 65253;
}  // namespace LumoAppText

inline constexpr std::array<platform::ResString, 4> LumoAppTexts = {{
    {LumoAppText::Start, "Start"},
    {LumoAppText::Stop, "Stop"},
    {LumoAppText::CfgLoadFailed, "Chyba při načítání konfigurace Lumo."},
    {LumoAppText::StarterServiceActive,
     "V systému je aktivní služba LumoStarter. Lumo nemůže být provozována při aktivní službě LumoStarter."},
}};
inline const bool LumoAppTextsRegistered = platform::RegisterStringTable(LumoAppTexts);

inline std::string LumoAppResText(int id)
{
    return platform::LoadResString(LumoAppTexts, id);
}
