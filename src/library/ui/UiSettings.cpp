/*
 * Opens an ini file with the group of a registry-style path already entered, so callers read and
 * write plain value names.
 */
#include "library/ui/UiSettings.h"

#include "platform/SpecialFolders.h"
#include <QString>

namespace {
std::string& OverrideFile()
{
    static std::string file;
    return file;
}
} // namespace

void SetUserSettingsFile(const std::string& fileName)
{
    OverrideFile() = fileName;
}

std::unique_ptr<QSettings> OpenUserSettingsKey(const std::string& keyPath)
{
    std::string file = OverrideFile();
    if (file.empty())
        file = platform::UserConfigFolder() + "TREVAN SOFTWARE/Lumo.ini";
    auto settings = std::make_unique<QSettings>(QString::fromStdString(file), QSettings::IniFormat);
    QString group = QString::fromStdString(keyPath);
    // QSettings separates groups with "/", so "Software\Maker\" becomes "Software/Maker" once the
    // trailing slash is cut too.
    group.replace('\\', '/');
    while (group.endsWith('/'))
        group.chop(1);
    settings->beginGroup(group);
    return settings;
}
