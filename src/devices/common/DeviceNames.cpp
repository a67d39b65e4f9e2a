#include "devices/common/DeviceNames.h"

#include "deviceedge/FileExchange.h"
#include "devices/common/ConnectionText.h"
#include "framework/LumoHwInstance.h"
#include "platform/SpecialFolders.h"

#include <QStandardPaths>
#include <QString>

namespace devcommon {

std::string UsedName(const TLumoHwInstance& instance, const std::string& text, TNameKind kind)
{
    if (text.empty() || platform::IsWindowsPathName(text))
        return {};
    const std::string folder = instance.NamesFolder();
    return kind == TNameKind::Program ? platform::ProgramUnderBaseFolder(text, folder)
                                      : platform::UnderBaseFolder(text, folder);
}

std::string WindowsNameText(const TLumoHwInstance& instance, std::initializer_list<TNamedSetting> settings)
{
    for (const TNamedSetting& setting : settings) {
        if (!platform::IsWindowsPathName(setting.text))
            continue;
        const std::string folder = instance.NamesFolder();
        return "Zařízení " + instance.id() + ": " + setting.element + " \"" + setting.text +
               "\" je název z Windows, Lumo ho nepoužije; název na Linuxu začíná /, relativní název leží v základní "
               "složce" + (folder.empty() ? std::string() : " " + folder) + ".";
    }
    return {};
}

bool ProgramExists(const std::string& usedName)
{
    if (usedName.empty())
        return false;
    if (usedName.find('/') == std::string::npos)
        return !QStandardPaths::findExecutable(QString::fromStdString(usedName)).isEmpty();
    return FileExists(usedName);
}

std::string MissingProgramText(const std::string& usedName)
{
    if (!usedName.empty() && usedName.find('/') == std::string::npos)
        return "Program " + usedName + " není v žádné složce PATH.";
    return MissingFileText(usedName);
}

std::string HeldDocumentsFileName(const TLumoHwInstance& instance)
{
    if (!instance.owner())
        return {};
    return platform::IncludeTrailingPathDelimiter(instance.MachineTmpDir()) + instance.id() + ".held";
}

}  // namespace devcommon
