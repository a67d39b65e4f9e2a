#include "app/LumoModelFamilies.h"

#if defined(LUMO_HAS_DEVICES_FM4000)
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/ui/FM4000Dialogs.h"
#endif
#if defined(LUMO_HAS_DEVICES_EUROEK)
#include "devices/euroek/LumoEuroEkFamily.h"
#include "devices/euroek/ui/EuroEkDialogs.h"
#endif

void RegisterLumoModelFamilies()
{
#if defined(LUMO_HAS_DEVICES_FM4000)
    RegisterFM4000Families();  // FM4000 and eFT4000
    RegisterFM4000Dialogs();
#endif
#if defined(LUMO_HAS_DEVICES_EUROEK)
    RegisterEuroEkFamily();
    RegisterEuroEkDialogs();
#endif
}
