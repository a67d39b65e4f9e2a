/*
 * Keeps one optional row per hardware type and builds instances, drivers, visual styles and device
 * requests from it. Registration fills a row, and the create functions reach it through
 * FindHwFamily. A missing row or an empty factory function gives a null pointer, which callers
 * have to expect.
 */
#include "framework/LumoFactories.h"

#include <array>
#include <optional>

#include "framework/LumoCfg.h"
#include "framework/LumoHwInstance.h"
#include "framework/LumoSupportedHw.h"
#include "framework/LumoVisualStyle.h"
#include "framework/POSSRequest.h"

namespace {

std::array<std::optional<TLumoHwFamily>, LumoHw::Last + 1>& Families()
{
    // Built on the first call, so a family can register during static initialisation of another
    // source file, whatever the order. The type is the index, which leaves slot 0 empty.
    static std::array<std::optional<TLumoHwFamily>, LumoHw::Last + 1> families;
    return families;
}

}  // namespace

void RegisterHwFamily(TLumoHwType type, TLumoHwFamily family)
{
    if (type >= LumoHw::First && type <= LumoHw::Last)
        Families()[type] = std::move(family);
}

void UnregisterHwFamily(TLumoHwType type)
{
    if (type <= LumoHw::Last)
        Families()[type].reset();
}

// The pointer leads into the table, so it must not be used after the type is unregistered.
const TLumoHwFamily* FindHwFamily(TLumoHwType type)
{
    if (type < LumoHw::First || type > LumoHw::Last || !Families()[type])
        return nullptr;
    return &*Families()[type];
}

std::unique_ptr<TLumoHwInstance> CreateHwInstance(TLumoHwType type, TLumoCfg* owner)
{
    const TLumoHwFamily* family = FindHwFamily(type);
    return family && family->createHwInstance ? family->createHwInstance(owner) : nullptr;
}

std::unique_ptr<TLumoSupportedHw> CreateSupportedHw(TLumoHwType type, TLumoCfg* owner)
{
    const TLumoHwFamily* family = FindHwFamily(type);
    return family && family->createSupportedHw ? family->createSupportedHw(owner) : nullptr;
}

std::unique_ptr<TLumoVisualStyle> CreateVisualStyle(TLumoHwType type)
{
    const TLumoHwFamily* family = FindHwFamily(type);
    return family && family->createVisualStyle ? family->createVisualStyle() : nullptr;
}

std::unique_ptr<TPOSSRequest> CreatePOSSRequest(TLumoHwType type, const TLumoCfg& cfg, const TLumoHwInstance& instance)
{
    const TLumoHwFamily* family = FindHwFamily(type);
    if (!family || !family->createPOSSRequest)
        return nullptr;
    return family->createPOSSRequest(cfg.machine().dirTmp(), instance);
}

std::unique_ptr<TLumoVisualStyle> CreateVisualStyleForInstance(const TLumoHwInstance& instance)
{
    const TLumoHwFamily* family = FindHwFamily(instance.GetHwType());
    // The flag is checked first because CreateVisualStyle alone would ignore it.
    if (!family || !family->offersNewVisualStyles)
        return nullptr;
    return CreateVisualStyle(instance.GetHwType());
}
