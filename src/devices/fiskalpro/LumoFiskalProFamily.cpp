/*
 * Fills one family record with factory functions and hands it to the registry under the FiskalPro
 * type, so the framework can create this device's objects without knowing their classes.
 */
#include "devices/fiskalpro/LumoFiskalProFamily.h"

#include "devices/fiskalpro/LumoFiskalProHwInstance.h"
#include "devices/fiskalpro/LumoFiskalProSupportedHw.h"
#include "devices/fiskalpro/LumoFiskalProVisualStyle.h"
#include "framework/LumoFactories.h"

void RegisterFiskalProFamily()
{
    TLumoHwFamily family;
    family.createHwInstance = [](TLumoCfg* owner) { return std::make_unique<TLumoFiskalProHwInstance>(owner); };
    family.createSupportedHw = [](TLumoCfg* owner) { return std::make_unique<TLumoFiskalProSupportedHw>(owner); };
    family.createVisualStyle = [] { return std::make_unique<TLumoFiskalProVisualStyle>(); };
    // The instance argument is ignored: a request needs nothing but the temporary directory.
    family.createPOSSRequest = [](const std::string& tmpDir, const TLumoHwInstance&) {
        return std::make_unique<TPOSSFiskalProRequest>(tmpDir);
    };
    RegisterHwFamily(LumoHw::FiskalPro, std::move(family));
}
