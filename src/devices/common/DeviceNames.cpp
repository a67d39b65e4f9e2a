/*
 * Decides where the vendor names in a device's settings lead, words the complaints about unusable
 * ones, and locates the file of documents still held. UsedName comes first: ProgramExists and
 * MissingProgramText expect its result, and both take a name without "/" as one to look up on
 * PATH. The held-documents functions derive a file name and hand it to THeldDocuments.
 */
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
    // UsedName gives an empty name for a setting that is not used; without this test it would be
    // looked up on PATH as a bare name.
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
    // The id is the shop's text: a "/" in it would lead into another folder,
    // and "." or ".." would be no file of its own. Such characters (and "%")
    // stand as "%XX", so each id keeps a file of its own.
    std::string name;
    // "%" is escaped too, so that two ids cannot meet in one file: "a/b" gives "a%2Fb", while an
    // id written "a%2Fb" gives "a%252Fb".
    for (const char c : instance.id()) {
        // Unsigned, so that the bytes of accented letters are not negative and taken for control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        // A dot counts only while name is empty: ".." becomes "%2E.", and "a.b" stays as it is.
        if (c == '/' || c == '\\' || c == '%' || byte < 0x20 || (name.empty() && c == '.')) {
            static constexpr char Hex[] = "0123456789ABCDEF";
            name += '%';
            name += Hex[byte >> 4];
            name += Hex[byte & 0x0F];
        } else {
            name += c;
        }
    }
    return platform::IncludeTrailingPathDelimiter(instance.MachineTmpDir()) + name + ".held";
}

THeldDocuments HeldDocumentsOf(const TLumoHwInstance& instance)
{
    return THeldDocuments(HeldDocumentsFileName(instance));
}

THeldDocuments ProgramHeldDocuments(const TLumoHwInstance& instance, const std::string& watchedFile)
{
    // An empty watched name stays empty instead of becoming a stray ".lumo-held".
    THeldDocuments held(watchedFile.empty() ? std::string() : watchedFile + ".lumo-held");
    const THeldDocuments earlier = HeldDocumentsOf(instance);
    // The earlier file is deleted only once Adopt has reported success; otherwise it stays, and
    // the next call tries again.
    if (const std::vector<THeldDocument> left = earlier.All(); !left.empty() && held.Adopt(left))
        DeleteTempFile(earlier.FileName());
    return held;
}

}  // namespace devcommon
