/*
 * Fills a family record with factory lambdas for the instance, supported hardware, visual style
 * and request, and registers it under LumoHw::PegasFM06. Each lambda call makes a new object and
 * hands its ownership to the caller.
 */
#include "devices/pegasfm06/LumoPegasFM06Family.h"

#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"
#include "devices/pegasfm06/LumoPegasFM06SupportedHw.h"
#include "devices/pegasfm06/LumoPegasFM06VisualStyle.h"
#include "devices/pegasfm06/POSSPegasFM06Request.h"
#include "framework/LumoFactories.h"

void RegisterPegasFM06Family()
{
    TLumoHwFamily family;
    family.createHwInstance = [](TLumoCfg* owner) { return std::make_unique<TLumoPegasFM06HwInstance>(owner); };
    family.createSupportedHw = [](TLumoCfg* owner) { return std::make_unique<TLumoPegasFM06SupportedHw>(owner); };
    family.createVisualStyle = [] { return std::make_unique<TLumoPegasFM06VisualStyle>(); };
    // The request needs only the temp folder, so the instance is ignored.
    family.createPOSSRequest = [](const std::string& tmpDir, const TLumoHwInstance&) {
        return std::make_unique<TPOSSPegasFM06Request>(tmpDir);
    };
    RegisterHwFamily(LumoHw::PegasFM06, std::move(family));
}
