#pragma once
// The ten tenders an FM4000 or eFT4000 printer knows, as a new instance (or
// a configuration that lacks some) gets them. Only the cash tender's name
// differs between the two printers.
#include "deviceedge/CfgXml.h"
#include "devices/common/TenderSetup.h"

#include <string>
#include <vector>

inline constexpr std::uint8_t FT4000MaxTenderCode = 9;

inline std::vector<devcfg::TDefaultTender> FT4000DefaultTenders(const std::string& cashName)
{
    std::vector<devcfg::TDefaultTender> tenders = {
        {0, cashName, {"EUR", "Eur", "HOTOVOST"}},
        {1, "Platobná karta", {"POHLEDAVKA", "KARTA"}},
        {2, "Stravné lístky", {"CENINA"}},
        {3, "Šeky", {}},
    };
    for (std::uint8_t code = 4; code <= FT4000MaxTenderCode; ++code)
        tenders.push_back({code, "pl" + std::to_string(code + 1), {}});
    return tenders;
}

// The tender code of an `id` attribute (its low byte).
inline std::uint8_t FT4000TenderCode(const std::string& text)
{
    return static_cast<std::uint8_t>(devcfg::TextToInt(text));
}
