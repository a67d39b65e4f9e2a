/*
 * Builds one table of factory callbacks for the Euro registers and hands it to the framework under
 * LumoHw::Euro. The request and template callbacks receive the base instance and recover the
 * concrete class by dynamic_cast before they look at its settings.
 */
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
        // Null comes back only for a Euro instance set to ET; an instance of another class falls
        // through to the EE request.
        if (own && !own->isEEType)
            return nullptr;
        return std::make_unique<TPOSSEuroEERequest>(tmpDir);
    };
    // Item descriptions as long as the register model prints item names.
    euro.defaultTemplates = [](const TLumoHwInstance& instance, TLumoDefaultTemplates& templates) {
        const auto* own = dynamic_cast<const TLumoEuroHwInstance*>(&instance);
        if (!own)
            return false;
        // A group outside 0 to 2 returns false with mainLine untouched.
        switch (TEEUtils::GetNameWidthGroup(own->eeType)) {
        case 0: templates.mainLine = "#itDesc:MAX14@L#"; return true;
        case 1: templates.mainLine = "#itDesc:MAX18@L#"; return true;
        case 2: templates.mainLine = "#itDesc:MAX24@L#"; return true;
        default: return false;
        }
    };
    RegisterHwFamily(LumoHw::Euro, std::move(euro));
}
