#pragma once
// What the three EFox dialogs share: numeric fields with decimals, amounts
// shown in currency units, and one service operation of the printer run
// under the base dialog's connection test and wait window.
#include "devices/efox/LumoEFoxSupportedHw.h"
#include "framework/ui/FormBase.h"
#include "library/ui/Edit.h"

#include <functional>
#include <string>

namespace efoxui {

// A currency value in a field of the shared scaled edits, and back.
void ShowAmount(TEdNum& edit, Currency value);
Currency AmountOf(const TEdNum& edit);

// The outcome of one service operation.
struct TServiceOutcome {
    bool ran = false;     // the connection test passed and the request ran
    bool failed = true;   // no answer, or the answer says failure
    TEFoxResultTexts texts;
};

using TServiceBuild = std::function<void(const TLumoEFoxSupportedHw&, const TLumoEFoxHwInstance&, TPOSSEFoxRequest&)>;
using TServiceRead = std::function<TEFoxResultTexts(const TLumoEFoxSupportedHw&, const TPOSSEFoxResponse&)>;

// Builds the request in the instance's transport, runs it through the
// dialog (connection test first) and reads the answer. A device exception
// (a port that cannot be opened) is a failure with its text.
TServiceOutcome RunService(TBaseForm& form, TLumoEFoxHwInstance& instance, const std::string& caption,
                           const TServiceBuild& build, const TServiceRead& read);

}  // namespace efoxui
