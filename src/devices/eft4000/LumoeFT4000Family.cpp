/*
 * Ties the eFT4000's own classes to its hardware type by filling a record of creator functions and
 * handing it to RegisterHwFamily. The record is moved there, so every field must be set before
 * that last call.
 */
#include "devices/eft4000/LumoeFT4000Family.h"

#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "devices/eft4000/LumoeFT4000SupportedHw.h"
#include "devices/eft4000/LumoeFT4000VisualStyle.h"
#include "devices/fm4000/FT4000RequestFactory.h"
#include "framework/LumoFactories.h"

void RegisterEFT4000Family()
{
    TLumoHwFamily eft4000;
    eft4000.createHwInstance = [](TLumoCfg* owner) { return std::make_unique<TLumoeFT4000HwInstance>(owner); };
    eft4000.createSupportedHw = [](TLumoCfg* owner) { return std::make_unique<TLumoeFT4000SupportedHw>(owner); };
    eft4000.createVisualStyle = [] { return std::make_unique<TLumoeFT4000VisualStyle>(); };
    eft4000.createPOSSRequest = ft4000dev::CreateRequest<TPOSSeFT4000Request, TLumoeFT4000HwInstance>;
    eft4000.offersNewVisualStyles = true;
    RegisterHwFamily(LumoHw::EFT4000, std::move(eft4000));
}
