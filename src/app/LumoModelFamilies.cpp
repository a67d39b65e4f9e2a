#include "app/LumoModelFamilies.h"

#if defined(LUMO_HAS_DEVICES_FM4000)
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/ui/FM4000Dialogs.h"
#endif
#if defined(LUMO_HAS_DEVICES_FPT88)
#include "devices/fpt88/LumoFPT88Family.h"
#include "devices/fpt88/ui/FPT88Dialogs.h"
#endif

void RegisterLumoModelFamilies()
{
#if defined(LUMO_HAS_DEVICES_FM4000)
    RegisterFM4000Families();  // FM4000 and eFT4000
    RegisterFM4000Dialogs();
#endif
#if defined(LUMO_HAS_DEVICES_FPT88)
    RegisterFPT88Family();
    RegisterFPT88Dialogs();
#endif
}
