/*
 * Lets a test fixture set up all the device types it names with one call, before it asks
 * CreateHwInstance for an instance and CreateInstanceForm for the dialog of the same type.
 */
#pragma once
// Every device family of this build with its dialogs, as Lumo registers them.
#include "devices/efox/LumoEFoxFamily.h"
#include "devices/efox/ui/EFoxDialogs.h"
#include "devices/eft4000/LumoeFT4000Family.h"
#include "devices/eft4000/ui/EFT4000Dialogs.h"
#include "devices/euro/LumoEuroFamily.h"
#include "devices/euro/ui/EuroDialogs.h"
#include "devices/euroek/LumoEuroEkFamily.h"
#include "devices/euroek/ui/EuroEkDialogs.h"
#include "devices/fiskalpro/LumoFiskalProFamily.h"
#include "devices/fiskalpro/ui/FiskalProDialogs.h"
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/ui/FM4000Dialogs.h"
#include "devices/fpt88/LumoFPT88Family.h"
#include "devices/fpt88/ui/FPT88Dialogs.h"
#include "devices/pegasfm06/LumoPegasFM06Family.h"
#include "devices/pegasfm06/ui/PegasFM06Dialogs.h"

// Fixture constructors call this, and gtest builds a new fixture for each parameterised test, so
// within one process every registration below must bear being repeated.
inline void RegisterEveryFamilyWithItsDialogs()
{
    // The instances of this family are created under LumoHw::FT4000, not under a type named
    // FM4000.
    RegisterFM4000Family();
    RegisterFM4000Dialogs();
    RegisterEFT4000Family();
    RegisterEFT4000Dialogs();
    // One registration covers both the EE and ET rows of the tests: they share LumoHw::Euro and
    // differ by SetIsEEType.
    RegisterEuroFamily();
    RegisterEuroDialogs();
    RegisterEuroEkFamily();
    RegisterEuroEkDialogs();
    RegisterEFoxFamily();
    RegisterEFoxDialogs();
    RegisterFiskalProFamily();
    RegisterFiskalProDialogs();
    RegisterFPT88Family();
    RegisterFPT88Dialogs();
    RegisterPegasFM06Family();
    RegisterPegasFM06Dialogs();
}
