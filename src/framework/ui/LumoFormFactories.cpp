/*
 * Keeps two tables of dialog factories indexed by hardware type, one for device dialogs and one
 * for visual-style dialogs. Registering fills a slot, unregistering empties it, and creating calls
 * the stored factory, so each call hands the caller a new dialog to own. Types outside the range
 * are ignored on registration and give no dialog on creation.
 */
#include "framework/ui/LumoFormFactories.h"

#include <array>

#include "framework/LumoHwInstance.h"
#include "framework/ui/FormBaseInstance.h"
#include "framework/ui/FormBaseVisualStyle.h"

namespace {

template <class Factory>
using TFactoryTable = std::array<Factory, LumoHw::Last + 1>;

TFactoryTable<TInstanceFormFactory>& InstanceForms()
{
    // Built on the first call, so a registration that runs during static initialisation already
    // finds a constructed table.
    static TFactoryTable<TInstanceFormFactory> table;
    return table;
}

TFactoryTable<TVisualStyleFormFactory>& VisualStyleForms()
{
    static TFactoryTable<TVisualStyleFormFactory> table;
    return table;
}

bool InRange(TLumoHwType type) { return type >= LumoHw::First && type <= LumoHw::Last; }

}  // namespace

void RegisterInstanceForm(TLumoHwType type, TInstanceFormFactory factory)
{
    if (InRange(type))
        InstanceForms()[type] = std::move(factory);
}

void UnregisterInstanceForm(TLumoHwType type)
{
    if (InRange(type))
        InstanceForms()[type] = nullptr;
}

bool HasInstanceForm(TLumoHwType type) { return InRange(type) && InstanceForms()[type] != nullptr; }

std::unique_ptr<TBaseInstanceForm> CreateInstanceForm(TLumoHwType type)
{
    return HasInstanceForm(type) ? InstanceForms()[type]() : nullptr;
}

void RegisterVisualStyleForm(TLumoHwType type, TVisualStyleFormFactory factory)
{
    if (InRange(type))
        VisualStyleForms()[type] = std::move(factory);
}

void UnregisterVisualStyleForm(TLumoHwType type)
{
    if (InRange(type))
        VisualStyleForms()[type] = nullptr;
}

std::unique_ptr<TBaseVisualStyleForm> CreateVisualStyleForm(const TLumoHwInstance& instance)
{
    const TLumoHwType type = instance.GetHwType();
    // The range test must come first because operator[] of the array checks nothing.
    return InRange(type) && VisualStyleForms()[type] ? VisualStyleForms()[type]() : nullptr;
}
