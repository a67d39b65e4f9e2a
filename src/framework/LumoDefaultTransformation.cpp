/*
 * Fills the five print templates that a hardware type starts with. A registered family with its
 * own template function decides alone; otherwise the fixed table is read, with the type as row
 * index, and sets only preLines and mainLine.
 */
#include "framework/LumoDefaultTransformation.h"

#include <array>

#include "framework/LumoHwInstance.h"

namespace {

struct DefaultLines {
    const char* preLines;
    const char* mainLine;
};

// By hardware type; the Euro registers' width depends on the register model,
// which their family supplies with its own defaults.
constexpr std::array<DefaultLines, 9> Defaults = {{
    {"", ""},
    {"", "#itDesc:MAX42@L#"},
    {"", "#itDesc:MAX42@L#"},
    {"", "#itDesc:40@L#"},
    {"#itDesc:40@L#", "#itQuant@L# #itUnName@L# x #itUnPric@L# EUR "},
    {"", "#itDesc@L# (#itVatRt@L#%)"},
    {"", "#itDesc:MAX40@L#"},
    {"", ""},
    {"", "#itDesc:MAX40@L#"},
}};

}  // namespace

void DefaultTransformation(const TLumoHwInstance& instance, TLumoDefaultTemplates& templates)
{
    templates = TLumoDefaultTemplates();
    const TLumoHwType type = instance.GetHwType();
    if (const TLumoHwFamily* family = FindHwFamily(type); family && family->defaultTemplates) {
        // False discards whatever the family already wrote; all five texts then stay empty, since
        // the table is not consulted.
        if (!family->defaultTemplates(instance, templates))
            templates = TLumoDefaultTemplates();
        return;
    }
    if (type < Defaults.size()) {
        templates.preLines = Defaults[type].preLines;
        templates.mainLine = Defaults[type].mainLine;
    }
}
