#pragma once
// The factories by hardware type: the only place where the engine meets the
// model families. A family registers its row when it is linked into the
// program; a type without a row gets nothing from every factory, so the
// engine answers its requests as an unknown hardware type.
#include <functional>
#include <memory>
#include <string>

#include "framework/LumoHwTypes.h"

class TLumoCfg;
class TLumoHwInstance;
class TLumoSupportedHw;
class TLumoVisualStyle;
class TPOSSRequest;

// Default print templates of one hardware type (header, item lines, footer).
struct TLumoDefaultTemplates {
    std::string header;
    std::string preLines;
    std::string mainLine;
    std::string postLines;
    std::string footer;
};

struct TLumoHwFamily {
    std::function<std::unique_ptr<TLumoHwInstance>(TLumoCfg* owner)> createHwInstance;
    std::function<std::unique_ptr<TLumoSupportedHw>(TLumoCfg* owner)> createSupportedHw;
    std::function<std::unique_ptr<TLumoVisualStyle>()> createVisualStyle;
    // The device request for the instance; the family hands over what the
    // instance decides (communication mode, protocol choice).
    std::function<std::unique_ptr<TPOSSRequest>(const std::string& tmpDir, const TLumoHwInstance& instance)>
        createPOSSRequest;
    // The visual-style dialog offers new styles only for families that set this.
    bool offersNewVisualStyles = false;
    // Optional: default templates that depend on the instance's settings
    // (the Euro register's item-name width); without it the type's fixed
    // defaults apply.
    std::function<bool(const TLumoHwInstance& instance, TLumoDefaultTemplates& templates)> defaultTemplates;
};

// Registers (or replaces) the row of a hardware type 1 to 8.
void RegisterHwFamily(TLumoHwType type, TLumoHwFamily family);
void UnregisterHwFamily(TLumoHwType type);
const TLumoHwFamily* FindHwFamily(TLumoHwType type);

std::unique_ptr<TLumoHwInstance> CreateHwInstance(TLumoHwType type, TLumoCfg* owner);
std::unique_ptr<TLumoSupportedHw> CreateSupportedHw(TLumoHwType type, TLumoCfg* owner);
std::unique_ptr<TLumoVisualStyle> CreateVisualStyle(TLumoHwType type);
// With the machine's temporary folder as the request's folder for exchange files.
std::unique_ptr<TPOSSRequest> CreatePOSSRequest(TLumoHwType type, const TLumoCfg& cfg, const TLumoHwInstance& instance);
// A new style for the instance's type when its family offers new styles.
std::unique_ptr<TLumoVisualStyle> CreateVisualStyleForInstance(const TLumoHwInstance& instance);
