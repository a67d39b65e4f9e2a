#include "devices/euro/LumoEuroFamily.h"

#include "devices/euro/LumoEuroHwInstance.h"
#include "framework/LumoFactories.h"

void RegisterEuroFamily()
{
    TLumoHwFamily euro;
    euro.createHwInstance = [](TLumoCfg* owner) { return std::make_unique<TLumoEuroHwInstance>(owner); };
    euro.createVisualStyle = [] { return std::make_unique<TLumoEuroVisualStyle>(); };
    euro.createPOSSRequest = [](const std::string& tmpDir, const TLumoHwInstance& instance) -> std::unique_ptr<TPOSSRequest> {
        // The ET protocol's request comes with its own stack.
        const auto* own = dynamic_cast<const TLumoEuroHwInstance*>(&instance);
        if (own && !own->isEEType)
            return nullptr;
        return std::make_unique<TPOSSEuroEERequest>(tmpDir);
    };
    RegisterHwFamily(LumoHw::Euro, std::move(euro));
}
