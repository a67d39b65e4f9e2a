/*
 * Registers two factories under the FT4000 hardware type, each of which makes a new form whenever
 * it is called.
 */
#include "devices/fm4000/ui/FM4000Dialogs.h"

#include "devices/fm4000/ui/FormFM4000Instance.h"
#include "devices/fm4000/ui/FormFM4000VisualStyle.h"
#include "framework/ui/LumoFormFactories.h"

void RegisterFM4000Dialogs()
{
    RegisterInstanceForm(LumoHw::FT4000, [] { return std::make_unique<TFM4000InstanceForm>(); });
    RegisterVisualStyleForm(LumoHw::FT4000, [] { return std::make_unique<TFM4000VisualStyleForm>(); });
}
