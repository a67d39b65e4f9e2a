#include "devices/eft4000/LumoeFT4000VatSetup.h"

#include "devices/common/CfgXml.h"
#include "library/POSAGlProcs.h"

TLumoeFT4000VatSetup::TLumoeFT4000VatSetup()
{
    for (std::size_t i = 0; i < RecordCodes.size(); ++i) {
        data_[i] = std::make_unique<TLumoeFT4000VatLevelData>(RecordCodes[i]);
        levels_[i] = std::make_unique<TLumoeFT4000VatLevel>(*data_[i]);
    }
}

TLumoeFT4000VatLevel* TLumoeFT4000VatSetup::Level(std::uint8_t deviceCode) const
{
    for (const auto& level : levels_)
        if (level->DeviceCode() == deviceCode)
            return level.get();
    return nullptr;
}

void TLumoeFT4000VatSetup::ClearRates()
{
    for (const auto& level : levels_)
        level->ClearRate();
}

void TLumoeFT4000VatSetup::LoadFromXml(const platform::XmlNode& element)
{
    for (const auto& level : element.children("level")) {
        if (!level.hasAttribute("id") || !level.hasAttribute("rate"))
            continue;
        const std::int32_t id = devcfg::TextToInt(level.attribute("id"));
        const Currency rate = StrDotToCurr(level.attribute("rate"));
        if (id < 0 || id > 0xFF)
            continue;
        if (auto* target = Level(static_cast<std::uint8_t>(id)))
            target->SetRate(rate);
    }
}

void TLumoeFT4000VatSetup::SaveToXml(platform::XmlNode element) const
{
    for (std::uint8_t code : Codes) {
        auto level = element.appendElement("level");
        level.setAttribute("id", std::to_string(code));
        level.setAttribute("rate", CurrToStrDot(Level(code)->Rate()));
    }
}
