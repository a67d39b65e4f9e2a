#include "library/GlLcProc.h"

#include "platform/StringResources.h"

#include <filesystem>

std::string LoadLangModule(const std::string& programPath, const std::string& suffix)
{
    if (suffix.empty()) {
        platform::UnloadResourceModule();
        return programPath;
    }
    std::filesystem::path module(programPath);
    module.replace_extension("." + suffix);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(module, ec))
        return {};
    std::string error;
    if (!platform::LoadResourceModule(module.string(), error))
        return {};
    return module.string();
}

std::string XmlEndTag(const std::string& name)
{
    return "</" + name + ">";
}
