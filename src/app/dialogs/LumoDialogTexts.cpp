#include "app/dialogs/LumoDialogTexts.h"

#include <array>

#include "platform/StringResources.h"

namespace {

using namespace LumoDialogTextId;

constexpr std::array<platform::ResString, 8> Texts = {{
    {CannotRemove, "Záznam nelze odstranit."},
    {DeviceUsedByCaller, "Na zařízeni se odkazuje klient."},
    {ChangeScripts, "Změnit skripty ?"},
    {AboutVersion, "Verze: %s"},
    {AboutInterfaceVersion, "Verze rozhraní: %s"},
    {CallerMustHave, "Fiskální klient musí mít:"},
    {CallerMustHaveUniqueId, "- zadefinován jedineční kód spojení"},
    {DeviceUsedByNamedCaller, "Záznam nelze odstranit: zařízení „%s“ používá fiskální klient „%s“."},
}};

}  // namespace

std::string LumoDialogText(int id) { return platform::LoadResString(Texts, id); }

QString LumoDialogQText(int id) { return QString::fromStdString(LumoDialogText(id)); }

QString LumoDialogQText(int id, const QString& value)
{
    QString text = LumoDialogQText(id);
    const qsizetype at = text.indexOf("%s");
    if (at >= 0)
        text.replace(at, 2, value);
    return text;
}
