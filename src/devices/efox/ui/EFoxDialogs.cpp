/*
 * Registers a factory that makes a new EFox instance form per call.
 */
#include "devices/efox/ui/EFoxDialogs.h"

#include "devices/efox/ui/FormEFoxInstance.h"
#include "framework/ui/LumoFormFactories.h"

void RegisterEFoxDialogs()
{
    RegisterInstanceForm(LumoHw::EFox, [] { return std::make_unique<TEFoxInstanceForm>(); });
}
