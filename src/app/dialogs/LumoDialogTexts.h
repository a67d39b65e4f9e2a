#pragma once
// Texts of the configuration dialogs and the about box, looked up by
// resource id so that the resource module can replace them.
#include <QString>
#include <string>

namespace LumoDialogTextId {
inline constexpr int CannotRemove = 64620;
inline constexpr int DeviceUsedByCaller = 64621;
inline constexpr int ChangeScripts = 64622;
inline constexpr int AboutVersion = 64623;
inline constexpr int AboutInterfaceVersion = 64624;
inline constexpr int CallerMustHave = 64625;
inline constexpr int CallerMustHaveUniqueId = 64626;
inline constexpr int DeviceUsedByNamedCaller = 64627;
}  // namespace LumoDialogTextId

std::string LumoDialogText(int id);
QString LumoDialogQText(int id);
// The text of `id` with its "%s" replaced by `value`.
QString LumoDialogQText(int id, const QString& value);
