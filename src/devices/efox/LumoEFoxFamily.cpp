#include "devices/efox/LumoEFoxFamily.h"

#include "devices/efox/LumoEFoxHwInstance.h"
#include "devices/efox/LumoEFoxSupportedHw.h"
#include "framework/LumoFactories.h"

void RegisterEFoxFamily()
{
    TLumoHwFamily family;
    family.createHwInstance = [](TLumoCfg* owner) { return std::make_unique<TLumoEFoxHwInstance>(owner); };
    family.createSupportedHw = [](TLumoCfg* owner) { return std::make_unique<TLumoEFoxSupportedHw>(owner); };
    family.createVisualStyle = [] { return std::make_unique<TLumoEFoxVisualStyle>(); };
    family.createPOSSRequest = [](const std::string& tmpDir, const TLumoHwInstance& instance) {
        auto request = std::make_unique<TPOSSEFoxRequest>(tmpDir);
        if (const auto* own = dynamic_cast<const TLumoEFoxHwInstance*>(&instance))
            request->SetCommMode(own->commMode);
        return std::unique_ptr<TPOSSRequest>(std::move(request));
    };
    RegisterHwFamily(LumoHw::EFox, std::move(family));
}
