/*
 * Hands the form registry a creator for LumoHw::FiskalPro; each call builds a new form.
 */
#include "devices/fiskalpro/ui/FiskalProDialogs.h"

#include "devices/fiskalpro/ui/FormFiskalProInstance.h"
#include "framework/ui/LumoFormFactories.h"

void RegisterFiskalProDialogs()
{
    RegisterInstanceForm(LumoHw::FiskalPro, [] { return std::make_unique<TFiskalProInstanceForm>(); });
}
