#include "devices/fm4000/LumoFM4000Family.h"

#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "devices/eft4000/LumoeFT4000SupportedHw.h"
#include "devices/eft4000/LumoeFT4000VisualStyle.h"
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "devices/fm4000/LumoFM4000SupportedHw.h"
#include "devices/fm4000/LumoFM4000VisualStyle.h"
#include "framework/LumoFactories.h"

namespace {

// The device request carries the instance's way to the printer.
template <class Request, class Instance>
std::unique_ptr<TPOSSRequest> CreateRequest(const std::string& tmpDir, const TLumoHwInstance& instance)
{
    auto request = std::make_unique<Request>(tmpDir);
    if (const auto* own = dynamic_cast<const Instance*>(&instance))
        request->SetCommMode(own->commMode);
    return request;
}

}  // namespace

void RegisterFM4000Families()
{
    TLumoHwFamily fm4000;
    fm4000.createHwInstance = [](TLumoCfg* owner) { return std::make_unique<TLumoFM4000HwInstance>(owner); };
    fm4000.createSupportedHw = [](TLumoCfg* owner) { return std::make_unique<TLumoFM4000SupportedHw>(owner); };
    fm4000.createVisualStyle = [] { return std::make_unique<TLumoFM4000VisualStyle>(); };
    fm4000.createPOSSRequest = CreateRequest<TPOSSFM4000Request, TLumoFM4000HwInstance>;
    fm4000.offersNewVisualStyles = true;
    RegisterHwFamily(LumoHw::FT4000, std::move(fm4000));

    TLumoHwFamily eft4000;
    eft4000.createHwInstance = [](TLumoCfg* owner) { return std::make_unique<TLumoeFT4000HwInstance>(owner); };
    eft4000.createSupportedHw = [](TLumoCfg* owner) { return std::make_unique<TLumoeFT4000SupportedHw>(owner); };
    eft4000.createVisualStyle = [] { return std::make_unique<TLumoeFT4000VisualStyle>(); };
    eft4000.createPOSSRequest = CreateRequest<TPOSSeFT4000Request, TLumoeFT4000HwInstance>;
    eft4000.offersNewVisualStyles = true;
    RegisterHwFamily(LumoHw::EFT4000, std::move(eft4000));
}
