/*
 * Gathers the creators for the FM4000's instance, supported hardware, print style and request,
 * then hands them over under one hardware type. The creators capture nothing, so they outlive this
 * function.
 */
#include "devices/fm4000/LumoFM4000Family.h"

#include "devices/fm4000/FT4000RequestFactory.h"
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "devices/fm4000/LumoFM4000SupportedHw.h"
#include "devices/fm4000/LumoFM4000VisualStyle.h"
#include "framework/LumoFactories.h"

void RegisterFM4000Family()
{
    TLumoHwFamily fm4000;
    fm4000.createHwInstance = [](TLumoCfg* owner) { return std::make_unique<TLumoFM4000HwInstance>(owner); };
    fm4000.createSupportedHw = [](TLumoCfg* owner) { return std::make_unique<TLumoFM4000SupportedHw>(owner); };
    fm4000.createVisualStyle = [] { return std::make_unique<TLumoFM4000VisualStyle>(); };
    // The request takes its commMode from the instance through this template.
    fm4000.createPOSSRequest = ft4000dev::CreateRequest<TPOSSFM4000Request, TLumoFM4000HwInstance>;
    fm4000.offersNewVisualStyles = true;
    RegisterHwFamily(LumoHw::FT4000, std::move(fm4000));
}
