/*
 * Supplies the device dialog with its list and number-field helpers. Rates travel between field
 * and configuration as whole numbers of ten-thousandths, so ShowScaled and ScaledValue must keep
 * the same factor.
 */
#include "devices/fm4000/ui/FT4000InstanceFormBase.h"

#include "devices/fm4000/FT4000HwInstanceBase.h"
#include "framework/ui/LumoListTexts.h"

#include <climits>

namespace ft4000ui {

void FillComPorts(TLumoTextList& list)
{
    FillSerialPorts(list);
}

void FillComPortSpeeds(TLumoTextList& list)
{
    list = {{"9600", ft4000dev::Speed9600, nullptr},
            {"57600", ft4000dev::Speed57600, nullptr},
            {"115200", ft4000dev::Speed115200, nullptr}};
}

int IndexOfCodeOrFirst(int code, const TLumoTextList& list)
{
    return ListIndexOfCodeOrFirst(code, list);
}

TEdNum* NewDecimalEdit(int decimals, bool nonNegative)
{
    auto* edit = new TEdNum;
    edit->SetxEditMode(enExtended);
    edit->SetxSizeDecimal(decimals);
    edit->SetxPerzistentDecimal(true);
    // The lower limit is set only on request; without it the edit gets no minimum here.
    if (nonNegative)
        edit->SetxMinRangeStr("0");
    return edit;
}

TEdNum* NewIntegerEdit(int minimum)
{
    auto* edit = new TEdNum;
    // The field refuses a minimum above the value it holds.
    edit->SetAsInteger(minimum);
    SetNumEditRange(*edit, minimum, INT32_MAX);
    return edit;
}

void ShowScaled(TEdNum& edit, std::int64_t raw)
{
    edit.SetValue(static_cast<long double>(raw) / 10000.0L);
}

std::int64_t ScaledValue(const TEdNum& edit)
{
    // Rounds to the nearest whole number instead of cutting: 19.5 gives 195000, and a product a
    // hair below that still does.
    return std::llround(edit.GetValue() * 10000.0L);
}

}  // namespace ft4000ui
