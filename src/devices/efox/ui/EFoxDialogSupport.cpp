/*
 * Moves amounts between scaled number fields and Currency by their raw integer, and runs one
 * printer request from building it to reading its answer, turning exceptions into a failed
 * outcome.
 */
#include "devices/efox/ui/EFoxDialogSupport.h"

#include "deviceedge/CfgXml.h"
#include "platform/SpecialFolders.h"
#include "framework/LumoCfg.h"
#include "framework/ui/LumoDeviceFields.h"
#include "platform/Guid.h"


namespace efoxui {

void ShowAmount(TEdNum& edit, Currency value)
{
    ShowScaled(edit, value.raw());
}

Currency AmountOf(const TEdNum& edit)
{
    return Currency::fromRaw(ScaledValue(edit));
}

TServiceOutcome RunService(TBaseForm& form, TLumoEFoxHwInstance& instance, const std::string& caption,
                           const TServiceBuild& build, const TServiceRead& read)
{
    TServiceOutcome outcome;
    const std::string tmpDir = instance.MachineTmpDir();
    try {
        TLumoEFoxSupportedHw driver(form.Cfg());
        TPOSSEFoxRequest request(tmpDir);
        request.SetCommMode(instance.commMode);
        // A fresh GUID in the name keeps requests that share the directory from sharing a file.
        request.SetFileName(platform::IncludeTrailingPathDelimiter(tmpDir) + platform::NewGuidText() + ".tmp");
        build(driver, instance, request);
        bool ok = false;
        auto response = form.Communicate(instance, &request, caption, true, ok);
        outcome.ran = ok;
        // Leaves failed at its default true, so a caller that wants to stay silent must test ran
        // first.
        if (!ok)
            return outcome;
        if (const auto* own = dynamic_cast<const TPOSSEFoxResponse*>(response.get())) {
            outcome.texts = read(driver, *own);
            outcome.failed = outcome.texts.failed;
        }
    } catch (const std::exception& e) {
        // Set even if nothing was sent, so callers reach their failure branch and can show the
        // text.
        outcome.ran = true;
        outcome.failed = true;
        outcome.texts = {true, e.what(), {}};
    }
    return outcome;
}

}  // namespace efoxui
