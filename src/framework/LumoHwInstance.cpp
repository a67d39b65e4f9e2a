/*
 * Shared part of a configured device: folder lookup, upgrade of settings from older files, and the
 * step that runs a device request. The owning configuration is consulted where there is one, with
 * a fallback where there is none. The list of supported drivers is filled here too, through the
 * factories.
 */
#include "framework/LumoHwInstance.h"

#include "framework/LumoCfg.h"
#include "framework/LumoFactories.h"
#include "platform/Guid.h"
#include "framework/POSSRequest.h"
#include "framework/VersionCtrl.h"
#include "posa/POSARequest.h"

#include <QDir>

TLumoHwInstance::TLumoHwInstance(TLumoCfg* owner) : TLumoCfgEntity(owner), ctrId_(platform::NewGuidText()) {}

TLumoHwInstance::~TLumoHwInstance() = default;

std::string TLumoHwInstance::MachineTmpDir() const
{
    if (const TLumoCfg* cfg = owner())
        return cfg->machine().dirTmp();
    return QDir::tempPath().toStdString();
}

std::string TLumoHwInstance::NamesFolder() const
{
    if (const TLumoCfg* cfg = owner())
        return cfg->RelativeNamesFolder();
    return {};
}

// The two checks add up: a 1.20 file takes both steps, a 1.40 file only the new ctrId.
void TLumoHwInstance::UpgradeConfig(const TVersionCtrl& fileVersion)
{
    // Files before 1.24 had one code page for printer and display.
    if (fileVersion.Compare(TVersionCtrl("1.23")) < 1)
        dspCodePage_ = codePage_;
    // Files before 1.53 did not identify the configured device.
    if (fileVersion.Compare(TVersionCtrl("1.52")) < 1)
        ctrId_ = platform::NewGuidText();
}

std::unique_ptr<TPOSSResponse> TLumoHwInstance::Process(TLumoHwInstance& instance, const TPOSARequest& request,
                                                        TPOSSRequest& deviceRequest)
{
    // Needing an answer is the default; only an entry for this request kind can switch it off.
    bool hwResponseNeeded = true;
    if (const TLumoCfg* cfg = instance.owner()) {
        const auto kind = static_cast<std::uint8_t>(request.GetRequestType());
        if (const TLumoMachinePOSARequestCfg* entry = cfg->machine().POSARequests().Find(kind))
            hwResponseNeeded = entry->hwResponseNeeded();
    }
    return instance.Execute(deviceRequest, hwResponseNeeded);
}

TLumoSupportedHws::TLumoSupportedHws(TLumoCfg* owner) : TLumoCfgEntities(owner)
{
    // Types without a driver are skipped, so a position in the list is not the hardware type.
    for (TLumoHwType type = LumoHw::First; type <= LumoHw::Last; ++type) {
        if (auto driver = CreateSupportedHw(type, owner))
            Add(std::move(driver));
    }
}
