/*
 * Registers the factory that builds a new Euro instance form for LumoHw::Euro.
 */
#include "devices/euro/ui/EuroDialogs.h"

#include "devices/euro/ui/FormEuroInstance.h"
#include "framework/ui/LumoFormFactories.h"

void RegisterEuroDialogs()
{
    RegisterInstanceForm(LumoHw::Euro, [] { return std::make_unique<TEuroInstanceForm>(); });
}
