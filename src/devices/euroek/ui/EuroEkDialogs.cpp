/*
 * Binds the EuroEk hardware type to a factory of its settings form.
 */
#include "devices/euroek/ui/EuroEkDialogs.h"

#include "devices/euroek/ui/FormEuroEkInstance.h"
#include "framework/ui/LumoFormFactories.h"

void RegisterEuroEkDialogs()
{
    RegisterInstanceForm(LumoHw::EuroEk, [] { return std::make_unique<TEuroEkInstanceForm>(); });
}
