/*
 * Fills one TLumoHwFamily with the functions that create the EuroEk objects and registers it under
 * LumoHw::EuroEk.
 */
#include "devices/euroek/LumoEuroEkFamily.h"

#include "devices/euroek/LumoEuroEkHwInstance.h"
#include "devices/euroek/LumoEuroEkSupportedHw.h"
#include "devices/euroek/LumoEuroEkVisualStyle.h"
#include "devices/euroek/POSSEuroEkETRequest.h"
#include "framework/LumoFactories.h"

void RegisterEuroEkFamily()
{
    TLumoHwFamily family;
    family.createHwInstance = [](TLumoCfg* owner) { return std::make_unique<TLumoEuroEkHwInstance>(owner); };
    family.createSupportedHw = [](TLumoCfg* owner) { return std::make_unique<TLumoEuroEkSupportedHw>(owner); };
    family.createVisualStyle = [] { return std::make_unique<TLumoEuroEkVisualStyle>(); };
    // The instance parameter is ignored: every model of this family gets the same request type,
    // and only the temporary directory is passed on.
    family.createPOSSRequest = [](const std::string& tmpDir, const TLumoHwInstance&) {
        return std::make_unique<TPOSSEuroEkETRequest>(tmpDir);
    };
    RegisterHwFamily(LumoHw::EuroEk, std::move(family));
}
