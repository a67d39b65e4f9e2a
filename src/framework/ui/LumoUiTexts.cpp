/*
 * Keeps the built-in Czech text for each resource id and hands it out as a std::string or a
 * QString. Both functions share one constant table, and the QString one goes through the other, so
 * the lookup happens in a single place.
 */
#include "framework/ui/LumoUiTexts.h"

#include <array>

#include "platform/StringResources.h"

namespace {

using namespace LumoUiTextId;

// The size has to match the rows: an extra row fails to compile, while a missing one leaves a
// value-initialised entry at the end. CommunicatingWith carries a %s that callers must fill, since
// neither lookup function takes an argument for it.
constexpr std::array<platform::ResString, 34> Texts = {{
    {Active, "aktivní"},
    {Inactive, "neaktivní"},
    {NoStyle, "žádný"},
    {CodePageNone, "bez diakritiky"},
    {CodePageMJK, "MJK"},
    {CodePage852, "852"},
    {CodePage1250, "1250"},
    {CodePageUtf8, "utf-8"},
    {Primary, "primární"},
    {VatGroupNormal, "normální daňová skupina"},
    {VatGroupUntaxed, "nezdanitelná daňová skupina"},
    {VatGroupReturnable, "skupina pro vratné obaly"},
    {VatGroupUnused, "nepoužitá"},
    {VatGroupInvoicePayment, "úhrada faktury"},
    {FPT88VatGroupNormal, "normální daňová skupina"},
    {FPT88VatGroupUntaxed, "nezdanitelná daňová skupina"},
    {FPT88VatGroupUnused, "nepoužitá"},
    {CommModeTcpIp, "TCP/IP"},
    {CommModeFile, "souborová"},
    {CommunicationFailed, "Komunikace proběhla neúspěšně."},
    {CommunicationSucceeded, "Komunikace proběhla úspěšně."},
    {IdentifyRunning, "Probíhá identifikace ..."},
    {IdentifySucceeded, "Identifikace proběhla úspěšně."},
    {IdentifyFailed, "Identifikace proběhla neúspěšně."},
    {TestRunning, "Probíhá test spojení ..."},
    {TestSucceeded, "Test spojení proběhl úspěšně."},
    {TestFailed, "Test spojení proběhl neúspěšně."},
    {Communicating, "Probíhá komunikace ..."},
    {CommunicatingWith, "Probíhá komunikace (%s)..."},
    {CannotStore, "Záznam nelze uložit."},
    {DeviceMustHave, "Zařízení musí mít:"},
    {DeviceMustHaveId, "- zadefinován identifikátor"},
    {DeviceMustHaveUniqueId, "- zadefinován jedineční identifikátor"},
    {ConfirmRemove, "Odstranit záznam ?"},
}};

}  // namespace

std::string LumoUiText(int id) { return platform::LoadResString(Texts, id); }

// fromStdString decodes UTF-8, so the texts must be in that encoding.
QString LumoUiQText(int id) { return QString::fromStdString(LumoUiText(id)); }
