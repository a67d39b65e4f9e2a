/*
 * Builds the five VAT levels on rate records that the setup owns, and loads and saves their rates
 * as XML through the shared devcfg helpers.
 */
#include "devices/eft4000/LumoeFT4000VatSetup.h"

#include "deviceedge/CfgXml.h"

TLumoeFT4000VatSetup::TLumoeFT4000VatSetup()
{
    for (std::size_t i = 0; i < RecordCodes.size(); ++i) {
        data_[i] = std::make_unique<TLumoeFT4000VatLevelData>(RecordCodes[i]);
        // The level holds a reference to its record, so the record must be created first and
        // outlive it.
        levels_[i] = std::make_unique<TLumoeFT4000VatLevel>(*data_[i]);
    }
}

void TLumoeFT4000VatSetup::LoadFromXml(const platform::XmlNode& element)
{
    devcfg::LoadLevelRates(element, [this](std::uint8_t id, Currency rate) {
        // An id without a level is skipped.
        if (auto* level = Level(id))
            level->SetRate(rate);
    });
}

void TLumoeFT4000VatSetup::SaveToXml(platform::XmlNode element) const
{
    devcfg::SaveLevelRates(element, Codes, [this](std::uint8_t code) { return Level(code)->Rate(); });
}
