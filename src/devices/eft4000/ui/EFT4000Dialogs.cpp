/*
 * Ties the eFT4000 hardware type to a factory that builds its instance form.
 */
#include "devices/eft4000/ui/EFT4000Dialogs.h"

#include "devices/eft4000/ui/FormEFT4000Instance.h"
#include "framework/ui/LumoFormFactories.h"

void RegisterEFT4000Dialogs()
{
    RegisterInstanceForm(LumoHw::EFT4000, [] { return std::make_unique<TEFT4000InstanceForm>(); });
}
