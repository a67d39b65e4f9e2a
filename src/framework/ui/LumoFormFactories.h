#pragma once
// The dialogs of the model families by hardware type. A family registers its
// device dialog (and, when its styles hold anything, its visual-style
// dialog) beside its row of the framework's factories; the configuration
// dialog offers to add only the types that have a device dialog, and shows
// an instance of any other type without opening it.
#include <functional>
#include <memory>

#include "framework/LumoHwTypes.h"

class TBaseInstanceForm;
class TBaseVisualStyleForm;
class TLumoHwInstance;

using TInstanceFormFactory = std::function<std::unique_ptr<TBaseInstanceForm>()>;
using TVisualStyleFormFactory = std::function<std::unique_ptr<TBaseVisualStyleForm>()>;

// Registers (or replaces) the device dialog of a hardware type 1 to 8.
void RegisterInstanceForm(TLumoHwType type, TInstanceFormFactory factory);
void UnregisterInstanceForm(TLumoHwType type);
bool HasInstanceForm(TLumoHwType type);
// The device dialog of the type; nothing for a type without one.
std::unique_ptr<TBaseInstanceForm> CreateInstanceForm(TLumoHwType type);

// Registers (or replaces) the visual-style dialog of a hardware type 1 to 8.
void RegisterVisualStyleForm(TLumoHwType type, TVisualStyleFormFactory factory);
void UnregisterVisualStyleForm(TLumoHwType type);
// The style dialog of the instance's type; nothing when its family has none.
std::unique_ptr<TBaseVisualStyleForm> CreateVisualStyleForm(const TLumoHwInstance& instance);
