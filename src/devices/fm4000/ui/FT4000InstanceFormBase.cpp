#include "devices/fm4000/ui/FT4000InstanceFormBase.h"

#include "devices/fm4000/FT4000HwInstanceBase.h"

#include <climits>

namespace ft4000ui {

void FillComPorts(TLumoTextList& list)
{
    list.clear();
    for (int port = 1; port <= 255; ++port)
        list.push_back({"COM" + std::to_string(port), port, nullptr});
}

void FillComPortSpeeds(TLumoTextList& list)
{
    list = {{"9600", ft4000dev::Speed9600, nullptr},
            {"57600", ft4000dev::Speed57600, nullptr},
            {"115200", ft4000dev::Speed115200, nullptr}};
}

int IndexOfCodeOrFirst(int code, const TLumoTextList& list)
{
    const int index = ListIndexOfCode(code, list);
    return index >= 0 ? index : (list.empty() ? -1 : 0);
}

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
    return std::llround(edit.GetValue() * 10000.0L);
}

}  // namespace ft4000ui
