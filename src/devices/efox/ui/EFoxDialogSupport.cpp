#include "devices/efox/ui/EFoxDialogSupport.h"

#include "devices/common/CfgXml.h"
#include "framework/LumoCfg.h"
#include "framework/ui/LumoNumEdit.h"
#include "platform/Guid.h"

#include <QDir>

#include <cmath>

namespace efoxui {

TEdNum* NewDecimalEdit(int decimals, bool nonNegative)
{
    auto* edit = new TEdNum;
    edit->SetxEditMode(enExtended);
    edit->SetxSizeDecimal(decimals);
    edit->SetxPerzistentDecimal(true);
    if (nonNegative)
        edit->SetxMinRangeStr("0");
    return edit;
}

TEdNum* NewIntegerEdit(int minimum, int maximum)
{
    auto* edit = new TEdNum;
    edit->SetAsInteger(minimum);
    SetNumEditRange(*edit, minimum, maximum);
    return edit;
}

void ShowScaled(TEdNum& edit, Currency value)
{
    edit.SetValue(static_cast<long double>(value.raw()) / Currency::Scale);
}

Currency ScaledValue(const TEdNum& edit)
{
    return Currency::fromRaw(std::llround(edit.GetValue() * Currency::Scale));
}

TServiceOutcome RunService(TBaseForm& form, TLumoEFoxHwInstance& instance, const std::string& caption,
                           const TServiceBuild& build, const TServiceRead& read)
{
    TServiceOutcome outcome;
    const std::string tmpDir = form.Cfg() ? form.Cfg()->machine().dirTmp() : QDir::tempPath().toStdString();
    try {
        TLumoEFoxSupportedHw driver(form.Cfg());
        TPOSSEFoxRequest request(tmpDir);
        request.SetCommMode(instance.commMode);
        request.SetFileName(devcfg::WithSeparator(tmpDir) + platform::NewGuidText() + ".tmp");
        build(driver, instance, request);
        bool ok = false;
        auto response = form.Communicate(instance, &request, caption, true, ok);
        outcome.ran = ok;
        if (!ok)
            return outcome;
        if (const auto* own = dynamic_cast<const TPOSSEFoxResponse*>(response.get())) {
            outcome.texts = read(driver, *own);
            outcome.failed = outcome.texts.failed;
        }
    } catch (const std::exception& e) {
        outcome.ran = true;
        outcome.failed = true;
        outcome.texts = {true, e.what(), {}};
    }
    return outcome;
}

}  // namespace efoxui
