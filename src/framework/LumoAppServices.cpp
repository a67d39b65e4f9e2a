/*
 * Gives callers configuration lookups that tolerate a null configuration, and builds the file
 * names under which requests and responses are archived. The lookups test the configuration
 * pointer and then hand the search to the configuration's own objects. The naming functions work
 * on plain text: they split off the folder, swap or keep the extension, and put a time stamp and
 * GUID around the base name. SaveExchangeLog joins these steps to write one request and response
 * pair.
 */
#include "framework/LumoAppServices.h"

#include <filesystem>
#include <system_error>

#include "framework/LumoCfg.h"
#include "framework/POSSRequest.h"
#include "framework/VersionCtrl.h"
#include "library/POSAGlProcs.h"
#include "library/PREVDtTm.h"
#include "platform/SafeFile.h"
#include "platform/SpecialFolders.h"
#include "platform/XmlDom.h"

namespace fs = std::filesystem;

namespace {

// Position just after the folder part of a name written with "/" or "\".
std::size_t FolderEnd(const std::string& fileName)
{
    const std::size_t separator = fileName.find_last_of("/\\");
    return separator == std::string::npos ? 0 : separator + 1;
}

std::string ReplaceExtension(const std::string& fileName, const std::string& extension)
{
    const std::size_t folderEnd = FolderEnd(fileName);
    const std::size_t dot = fileName.find_last_of('.');
    // A dot before folderEnd belongs to a folder, so "/a.b/doc" with ".srq" becomes "/a.b/doc.srq"
    // and not "/a.srq".
    if (dot == std::string::npos || dot < folderEnd)
        return fileName + extension;
    return fileName.substr(0, dot) + extension;
}

std::string Digits(int value, int width)
{
    // Pads but never cuts: 5 at width 2 gives "05", 2024 at width 2 stays "2024". The size test
    // also keeps the unsigned subtraction below from wrapping round.
    std::string text = std::to_string(value);
    return text.size() >= static_cast<std::size_t>(width) ? text
                                                          : std::string(width - text.size(), '0') + text;
}

}  // namespace

TLumoCfg* AsCfg(const TLumoCfgEntity* entity) { return entity ? entity->owner() : nullptr; }

TLumoCaller* CfgFindCaller(const TLumoCfg* cfg, const std::string& callerId, bool activeOnly)
{
    return cfg ? cfg->FindCaller(callerId, activeOnly) : nullptr;
}

TLumoHwInstance* CfgFindHwInstance(const TLumoCfg* cfg, const std::string& callerId, bool activeOnly)
{
    return cfg ? cfg->FindHwInstanceOfCaller(callerId, activeOnly) : nullptr;
}

TLumoHwInstance* CfgFindHwInstanceById(const TLumoCfg* cfg, const std::string& instanceId, bool activeOnly)
{
    return cfg ? cfg->hwInstances().Find(instanceId, activeOnly) : nullptr;
}

TLumoSupportedHw* CfgFindSupportedHw(const TLumoCfg* cfg, const TLumoHwInstance* instance)
{
    // Only cfg is tested here; a null instance is passed on to SupportedHwOf as it is.
    return cfg ? cfg->SupportedHwOf(instance) : nullptr;
}

int CompareVersion(const TVersionCtrl& version, std::string_view text) { return version.Compare(TVersionCtrl(text)); }

std::string StampText17(TLumoDateTime dateTime) { return DateTimeToStrMs(true, dateTime); }

std::string ExchangeFileName(const std::string& fileName, const std::string& guid, TLumoDateTime dateTime)
{
    const std::size_t folderEnd = FolderEnd(fileName);
    const std::string folder = fileName.substr(0, folderEnd);
    std::string base = fileName.substr(folderEnd);
    std::string extension;
    // The folder is already split off, so the last dot can only start an extension: "a.b.srq"
    // gives base "a.b" and extension ".srq".
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) {
        extension = base.substr(dot);
        base.resize(dot);
    }
    return folder + StampText17(dateTime) + "__" + base + "__" + guid + extension;
}

std::string ArchiveMonthFolder(const TLumoCfg& cfg, TLumoDateTime dateTime)
{
    const std::string stamp = StampText17(dateTime);
    return platform::IncludeTrailingPathDelimiter(cfg.machine().dirArchive()) + stamp.substr(0, 4) + "_" + stamp.substr(4, 2);
}

void SaveExchangeLog(const std::string& folder, const std::string& fileName, const TPOSSRequest* request,
                     const std::string& guid, TLumoDateTime dateTime, const TPOSSResponse* response)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Drops the folder that fileName came with, so both logs land in the given folder.
    // ReplaceExtension must run before ExchangeFileName, which carries the extension over to the
    // end of the finished name.
    const std::string name = platform::IncludeTrailingPathDelimiter(folder) + fileName.substr(FolderEnd(fileName));
    // No recovery reads the archive: its copies are whole when renamed into
    // place, and not worth a flush of their own or of their folder.
    const platform::UnflushedWrites unflushed;
    if (request)
        request->SaveTo(ExchangeFileName(ReplaceExtension(name, ".srq"), guid, dateTime));
    if (response)
        response->SaveTo(ExchangeFileName(ReplaceExtension(name, ".srs"), guid, dateTime));
}

std::string TimeStampText(std::uint16_t dayNumber, std::int32_t seconds)
{
    std::uint16_t day = 0, month = 0, year = 0, hours = 0, minutes = 0, secs = 0;
    DecodeDayNumber(dayNumber, day, month, year);
    DecodeTimeValue(seconds, tuSeconds, hours, minutes, secs, false);
    // The widths add up to 14 digits, and the zero padding makes the texts sort in time order.
    return Digits(year, 4) + Digits(month, 2) + Digits(day, 2) + Digits(hours, 2) + Digits(minutes, 2) +
           Digits(secs, 2);
}

std::string GetModuleFileName()
{
    std::error_code ec;
    // On Linux this link points to the running executable; with ec a failed read gives an empty
    // string instead of an exception.
    const fs::path path = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

std::string ProgramVersionText() { return LUMO_VERSION_TEXT; }
