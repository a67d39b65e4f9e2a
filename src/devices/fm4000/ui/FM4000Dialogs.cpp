#include "devices/fm4000/ui/FM4000Dialogs.h"

#include "devices/eft4000/ui/FormEFT4000Instance.h"
#include "devices/fm4000/ui/FormFM4000Instance.h"
#include "devices/fm4000/ui/FormFM4000VisualStyle.h"
#include "framework/ui/LumoFormFactories.h"

void RegisterFM4000Dialogs()
{
    RegisterInstanceForm(LumoHw::FT4000, [] { return std::make_unique<TFM4000InstanceForm>(); });
    RegisterInstanceForm(LumoHw::EFT4000, [] { return std::make_unique<TEFT4000InstanceForm>(); });
    // Only the FM4000 styles have a dialog; eFT4000 styles are kept as read from the file.
    RegisterVisualStyleForm(LumoHw::FT4000, [] { return std::make_unique<TFM4000VisualStyleForm>(); });
}
