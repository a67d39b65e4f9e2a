#include "framework/LumoCfg.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <climits>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/LumoAppServices.h"
#include "platform/DateTime.h"
#include "framework/LumoFactories.h"
#include "platform/Guid.h"
#include "platform/RegularFile.h"
#include "platform/SpecialFolders.h"
#include "framework/LumoKeptHwInstance.h"
#include "library/POSAGlProcs.h"
#include "platform/SafeFile.h"
#include "platform/XmlDom.h"
#include "posa/vocab/POSAGlTypes.h"

namespace fs = std::filesystem;
using platform::XmlDocument;
using platform::XmlNode;

namespace {

constexpr std::int32_t DefaultReadInterval = 500;
constexpr std::int32_t DefaultPort = 4044;

// Integer text of an element or attribute; an unreadable number ends the
// loading as the original program does, with the place named in the reason.
bool ReadIntText(std::string text, const std::string& where, std::int32_t& value, std::string& error)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    std::int32_t parsed = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        error = "'" + text + "' is not a valid integer value (" + where + ")";
        return false;
    }
    value = parsed;
    return true;
}

bool ReadInt(const XmlNode& element, std::int32_t& value, std::string& error)
{
    return ReadIntText(element.text(), element.name(), value, error);
}

// Attribute Booleans are read like element Booleans.
bool ReadBoolAttribute(const XmlNode& element, const char* name, bool& value, std::string& error)
{
    std::int32_t number = 0;
    if (!ReadIntText(element.attribute(name), element.name() + "/@" + name, number, error))
        return false;
    value = (number & 0xFF) != 0;
    return true;
}

// Booleans are integers; true when their lowest 8 bits are not all zero.
bool ReadBool(const XmlNode& element, bool& value, std::string& error)
{
    std::int32_t number = 0;
    if (!ReadInt(element, number, error))
        return false;
    value = (number & 0xFF) != 0;
    return true;
}

template <class Setter>
bool ReadOptionalInt(const XmlNode& parent, const char* name, Setter set, std::string& error)
{
    const XmlNode element = parent.firstChild(name);
    if (!element)
        return true;
    std::int32_t value = 0;
    if (!ReadInt(element, value, error))
        return false;
    set(value);
    return true;
}

template <class Setter>
bool ReadOptionalBool(const XmlNode& parent, const char* name, Setter set, std::string& error)
{
    const XmlNode element = parent.firstChild(name);
    if (!element)
        return true;
    bool value = false;
    if (!ReadBool(element, value, error))
        return false;
    set(value);
    return true;
}

template <class Setter>
void ReadOptionalText(const XmlNode& parent, const char* name, Setter set)
{
    const XmlNode element = parent.firstChild(name);
    if (element)
        set(element.text());
}

std::string BoolText(bool value) { return value ? "1" : "0"; }

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Why the document cannot be read as a configuration; empty when it can.
// Only the frame counts: the root lumo (in no namespace), its cfg and the
// machine element. Every setting below them is read when present and keeps
// its default otherwise, so a file written by hand or by an older tool loads.
std::string WhyNoConfiguration(const XmlDocument& document)
{
    const XmlNode root = document.isEmpty() ? XmlNode() : document.root();
    if (!root || root.name() != "lumo" || root.namespaced())
        return "kořenový element není lumo";
    const XmlNode cfg = root.firstChild("cfg");
    if (!cfg || cfg.namespaced())
        return "chybí element cfg";
    const XmlNode machine = cfg.firstChild("machine");
    if (!machine || machine.namespaced())
        return "chybí element machine";
    return {};
}

bool IsConfiguration(const XmlDocument& document) { return WhyNoConfiguration(document).empty(); }

// What the shop reads when the configuration file was not read: nothing
// prints, and why.
constexpr const char* EmptyCfgText =
    "Lumo pracuje s prázdnou konfigurací bez volajících a bez zařízení a nic nevytiskne.";

// Reads a file of the configuration (the file, its backup) only when it is
// a regular file no longer than any configuration, never waiting on it.
bool LoadRegular(const std::string& fileName, XmlDocument& document, std::string* error = nullptr)
{
    std::string bytes;
    const platform::TRegularFileRead read = platform::ReadRegularFile(fileName, &bytes, LumoCfgMaxBytes);
    if (read.failure) {
        document = XmlDocument();
        if (error)
            *error = std::strerror(read.failure);
        return false;
    }
    return document.loadFromBytes(bytes, error);
}

// Where the shop's link under the name says it leads, as written; empty
// when the name is no link.
std::string LinkTarget(const std::string& fileName)
{
    struct stat entry {};
    if (::lstat(fileName.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode))
        return {};
    char said[PATH_MAX + 1] = {};
    const ssize_t length = ::readlink(fileName.c_str(), said, PATH_MAX);
    return length > 0 ? std::string(said, static_cast<std::size_t>(length)) : std::string("?");
}

// Why what lies under the name is not read as the configuration, the file
// named: no regular file (also behind the shop's link), a link that leads
// nowhere, a file this user may not read, a file longer than any
// configuration. Empty when it was read,
// when nothing is there, and for any other failure to read it, which counts
// as a damaged file.
std::string WhyUnread(const std::string& fileName, const platform::TRegularFileRead& read)
{
    const std::string leadsTo = LinkTarget(fileName);
    switch (read.failure) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP: {
        if (leadsTo.empty())
            return {};
        std::string name, why;
        if (!platform::UserFileWriteName(fileName, name, &why))
            return why;
        return fileName + ": symbolický odkaz na " + leadsTo + " nevede k žádnému souboru (" +
               std::strerror(read.failure) + ")";
    }
    case EISDIR:
    case EINVAL:
        if (read.mode == 0 || S_ISREG(read.mode))
            return {};
        return fileName + (leadsTo.empty() ? std::string() : " (symbolický odkaz na " + leadsTo + ")") +
               " není obyčejný soubor (" + platform::FileKindText(read.mode) + ")";
    case EACCES:
    case EPERM:
        // Another user's file without read right for this one: the shop's
        // all the same, and nothing of it may be guessed or replaced.
        return fileName + (leadsTo.empty() ? std::string() : " (symbolický odkaz na " + leadsTo + ")") +
               ": uživatel, pod kterým Lumo běží, nemá právo ho číst (" + std::strerror(read.failure) + ")";
    case EFBIG:
        return fileName + " je delší než jakýkoli soubor konfigurace (" + std::to_string(read.size) +
               " bajtů, nejvýš " + std::to_string(LumoCfgMaxBytes) + "); nečte se";
    default:
        return {};
    }
}

// A file that holds what Lumo always writes (the machine's version). Only
// such a file becomes the backup: a minimal file written by hand loads, but
// never takes the place of a fuller backup.
bool IsWrittenByLumo(const std::string& fileName)
{
    XmlDocument document;
    if (!LoadRegular(fileName, document) || !IsConfiguration(document))
        return false;
    const XmlNode version = document.root().firstChild("cfg").firstChild("machine").firstChild("version");
    return version && !version.namespaced();
}

// A copy of the file under a name no other file has: "<name>.original-<stamp>.bak",
// numbered when a copy of the same moment is there. Made under a temporary
// name and linked into place, so an earlier copy is never replaced.
bool KeepOriginal(const std::string& fileName, std::string& kept, std::string& error)
{
    const std::string stem = fileName + ".original-" + StampText17(platform::Now());
    const std::string part = stem + "." + platform::NewGuidText() + platform::SafeWritePartExtension;
    if (!SafeCopyFile(fileName, part, &error))
        return false;
    for (int n = 1;; ++n) {
        kept = stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".bak";
        if (::link(part.c_str(), kept.c_str()) == 0)
            break;
        if (errno == EEXIST)
            continue;
        // A file system without second names: the name is checked first.
        std::error_code ec;
        if (fs::exists(kept, ec))
            continue;
        if (std::rename(part.c_str(), kept.c_str()) == 0)
            return true;
        error = kept + ": " + std::strerror(errno);
        ::unlink(part.c_str());
        return false;
    }
    ::unlink(part.c_str());
    return true;
}

// Keeps the damaged file under the name aside while it still stands as the
// configuration: a second name for the same file needs no room on a full
// disk. Only where the file system has no such names is it copied. The
// name is the file's, also where the configuration is a link to it: the
// good content replaces that file, never what was set aside.
bool KeepAside(const std::string& fileName, const std::string& aside, std::string& error)
{
    if (::linkat(AT_FDCWD, fileName.c_str(), AT_FDCWD, aside.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    return SafeCopyFile(fileName, aside, &error);
}

// The backup when it can be read as a configuration.
bool LoadBackup(const std::string& backup, XmlDocument& document)
{
    return LoadRegular(backup, document) && IsConfiguration(document);
}

}  // namespace

void MarkStatic(XmlNode& element) { element.setAttribute("static", "1"); }

TLumoCfg::TLumoCfg(const TVersionCtrl& version, const std::string& dirIn, const std::string& dirOut,
                   const std::string& dirTmp, const std::string& dirArchive)
    : version_(version), defaultDirIn_(dirIn), defaultDirOut_(dirOut), defaultDirTmp_(dirTmp),
      defaultDirArchive_(dirArchive)
{
    machine_ = std::make_unique<TLumoMachineCfg>(this, version, dirIn, dirOut, dirTmp, dirArchive);
    callers_ = std::make_unique<TLumoCallers>(this);
    hwInstances_ = std::make_unique<TLumoHwInstances>(this);
    supportedHws_ = std::make_unique<TLumoSupportedHws>(this);
}

TLumoCfg::~TLumoCfg()
{
    callers_.reset();
    hwInstances_.reset();
    supportedHws_.reset();
    machine_.reset();
}

TLumoCaller* TLumoCfg::FindCaller(const std::string& callerId, bool activeOnly) const
{
    return callers_->Find(callerId, activeOnly);
}

TLumoHwInstance* TLumoCfg::FindHwInstanceOfCaller(const std::string& callerId, bool activeOnly) const
{
    const TLumoCaller* caller = FindCaller(callerId, activeOnly);
    return caller ? hwInstances_->Find(caller->hwInstance(), activeOnly) : nullptr;
}

TLumoSupportedHw* TLumoCfg::FindSupportedHwOfCaller(const std::string& callerId, bool activeOnly) const
{
    return SupportedHwOf(FindHwInstanceOfCaller(callerId, activeOnly));
}

TLumoSupportedHw* TLumoCfg::SupportedHwOf(const TLumoHwInstance* instance) const
{
    return instance ? supportedHws_->FindByType(instance->GetHwType()) : nullptr;
}

bool TLumoCfg::DeactivateDuplicates()
{
    bool deactivated = false;
    auto pass = [&deactivated](const auto& list) {
        std::set<std::string> seen;
        for (const auto& item : list) {
            if (!item->active())
                continue;
            if (!seen.insert(Lower(item->id())).second) {
                item->SetActive(false);
                deactivated = true;
            }
        }
    };
    pass(*hwInstances_);
    pass(*callers_);
    return deactivated;
}

void TLumoCfg::UpgradeEntities(const TVersionCtrl& fileVersion)
{
    machine_->UpgradeConfig(fileVersion);
    for (const auto& driver : *supportedHws_)
        driver->UpgradeConfig(fileVersion);
    for (const auto& instance : *hwInstances_)
        instance->UpgradeConfig(fileVersion);
    for (const auto& caller : *callers_)
        caller->UpgradeConfig(fileVersion);
}

bool TLumoCfg::LoadFromFile(const std::string& fileName, std::string& error)
{
    error.clear();
    loadNotice_.clear();
    saveNotice_.clear();
    overwrittenNotice_.clear();
    fileReplaced_ = false;
    onlyCopyInRun_ = false;
    fileHeld_.reset();
    unreadFile_.clear();
    unreadWhy_.clear();
    setAside_.clear();
    keptFolders_.clear();
    movedFolders_.clear();
    // A relative folder name lies under the base folder; without one given,
    // under the folder of the configuration file.
    folderBase_ = baseFolder_;
    if (folderBase_.empty()) {
        std::error_code ec;
        const fs::path file = fs::absolute(fs::path(fileName), ec);
        folderBase_ = ec ? std::string() : platform::IncludeTrailingPathDelimiter(file.parent_path().string());
    }
    callers_->Clear();
    hwInstances_->Clear();

    foldersForNextStart_.clear();
    // The load changed what the file says (duplicates made inactive, an
    // older version upgraded): the file is written back.
    bool settled = false;
    // The file is written anew (from the backup or with the defaults); the
    // backup is then left as it is: only a file that loaded whole refreshes it.
    bool writtenAnew = false;
    bool missing = false;
    {
        XmlDocument document;
        std::error_code ec;
        const std::string backup = fileName + ".bak";
        std::string bytes;
        const platform::TRegularFileRead read = platform::ReadRegularFile(fileName, &bytes, LumoCfgMaxBytes);
        const std::string unread = read.failure ? WhyUnread(fileName, read) : std::string();
        if (!read.failure)
            fileHeld_ = bytes;
        if (!unread.empty()) {
            // Not a configuration, but the shop's all the same (a FIFO
            // another program feeds, a folder, its link to a disk that is
            // not there): nothing is read, set aside or written, and no
            // backup takes its place. Said at every start until mended.
            unreadFile_ = fileName;
            unreadWhy_ = unread;
            const bool dangling = read.failure == ENOENT || read.failure == ENOTDIR || read.failure == ELOOP;
            const bool denied = read.failure == EACCES || read.failure == EPERM;
            loadNotice_ = "Soubor konfigurace " + unread + "; " + EmptyCfgText +
                          (dangling ? " Zpřístupněte soubor, kam odkaz vede, a Lumo spusťte znovu."
                           : denied ? " Dejte uživateli, pod kterým Lumo běží, právo soubor číst, a Lumo spusťte "
                                      "znovu."
                                    : " Dejte na jeho místo soubor konfigurace a Lumo spusťte znovu.");
        } else if (read.failure != ENOENT && read.failure != ENOTDIR) {
            std::string parseError;
            if (read.failure)
                parseError = std::strerror(read.failure);
            else if (document.loadFromBytes(bytes, &parseError))
                // Well-formed, but no configuration: nothing in it may take
                // the place of the shop's callers and devices.
                parseError = WhyNoConfiguration(document);
            if (!parseError.empty()) {
                writtenAnew = true;
                fileReplaced_ = true;
                // Never replace a damaged file by anything without keeping it.
                // It stays the configuration file until the good content
                // replaces it whole: a full disk or a kill in between leaves
                // the damaged file, never no file.
                const std::string aside = fileName + ".bad-" + StampText17(platform::Now());
                std::string keepError;
                if (!KeepAside(fileName, aside, keepError)) {
                    error = "Soubor konfigurace " + fileName + " nelze přečíst ani odložit stranou: " + keepError +
                            ". Důvod: " + parseError;
                    return false;
                }
                setAside_ = aside;
                // The copy kept before the last automatic rewrite still holds
                // the shop's callers and devices.
                XmlDocument previous;
                if (LoadBackup(backup, previous)) {
                    document = std::move(previous);
                    // The XML library's words (English) after the Czech sentence.
                    loadNotice_ = "Soubor konfigurace " + fileName + " nebylo možné přečíst; byl uschován jako " +
                                  aside + " a konfigurace byla načtena ze zálohy " + backup + ". Důvod: " +
                                  parseError;
                } else {
                    document = XmlDocument();
                    loadNotice_ = "Soubor konfigurace " + fileName + " nebylo možné přečíst; byl uschován jako " +
                                  aside + " a byla zapsána nová konfigurace bez volajících a bez zařízení. Důvod: " +
                                  parseError;
                }
            }
        } else if (fs::exists(backup, ec)) {
            // The file went (a run ended while replacing it) but its backup
            // is there: that is the shop's configuration, not a new installation.
            writtenAnew = true;
            fileReplaced_ = true;
            if (LoadBackup(backup, document))
                loadNotice_ = "Soubor konfigurace " + fileName + " chyběl; konfigurace byla načtena ze zálohy " +
                              backup + ".";
            else
                loadNotice_ = "Soubor konfigurace " + fileName + " chyběl a jeho zálohu " + backup +
                              " nebylo možné přečíst; byla zapsána nová konfigurace bez volajících a bez zařízení.";
        } else {
            missing = true;
        }
        if (!TakeDocument(document, settled, error)) {
            error = "Soubor konfigurace " + fileName + ": " + error;
            return false;
        }
    }

    fromFile_ = unreadFile_.empty() && (writeMissingFile_ || !missing);
    // Never for a folder name alone: a folder that took its default is
    // said at every start, and the file stays as the shop wrote it.
    if ((settled || writtenAnew) && (writeMissingFile_ || !missing) && unreadFile_.empty()) {
        // The file it replaces is kept (as the backup when Lumo wrote it, a
        // file set aside under that name, any other under a name of its
        // own). Without room for that copy the file is not rewritten either:
        // the old one is then the only copy of the shop's configuration.
        std::string saveError;
        const bool written = SaveToFile(fileName, saveError);
        const std::string& said = written ? saveNotice_ : saveError;
        if (!said.empty()) {
            if (!loadNotice_.empty())
                loadNotice_ += '\n';
            loadNotice_ += said + (said.back() == '.' ? "" : ".");
        }
    }
    return true;
}

std::vector<TLumoCfg::TMovedFolder> TLumoCfg::FoldersNamedUnder(const std::string& fileName,
                                                                const std::string& oldBaseFolder,
                                                                const std::string& baseFolder)
{
    std::vector<TMovedFolder> named = SomeFoldersNamedUnder(fileName, oldBaseFolder, baseFolder);
    // dirIn, dirOut, dirTmp and dirArchive, each once.
    constexpr std::size_t machineFolders = 4;
    if (named.size() != machineFolders)
        return {};
    return named;
}

std::vector<TLumoCfg::TMovedFolder> TLumoCfg::SomeFoldersNamedUnder(const std::string& fileName,
                                                                    const std::string& oldBaseFolder,
                                                                    const std::string& baseFolder)
{
    XmlDocument document;
    if (!LoadRegular(fileName, document) || !IsConfiguration(document))
        return {};
    // The machine's folders read as a start reads them, into a configuration
    // of its own: what is found here is what that start would use.
    TLumoCfg trial(TVersionCtrl(), {}, {}, {}, {});
    trial.baseFolder_ = baseFolder;
    trial.folderBase_ = baseFolder;
    trial.movedFrom_ = oldBaseFolder;
    TVersionCtrl fileVersion;
    bool versionsEqual = false;
    std::string error;
    trial.ReadMachine(document.root().firstChild("cfg").firstChild("machine"), fileVersion, versionsEqual, error);
    return trial.movedFolders_;
}

bool TLumoCfg::TakeDocument(const XmlDocument& document, bool& settled, std::string& error)
{
    TVersionCtrl fileVersion;
    bool versionsEqual = false;
    if (IsConfiguration(document) && !ReadDocument(document.root(), fileVersion, versionsEqual, error))
        return false;
    if (machine_->id().empty())
        machine_->SetId(platform::NewGuidText());
    if (machine_->POSAReadInterval() == 0)
        machine_->SetPOSAReadInterval(DefaultReadInterval);
    if (machine_->port() == 0)
        machine_->SetPort(DefaultPort);
    const bool deactivated = DeactivateDuplicates();
    if (!versionsEqual)
        UpgradeEntities(fileVersion);
    settled = deactivated || !versionsEqual;
    return true;
}

bool TLumoCfg::ReadAgain(const std::string& fileName, std::string& error)
{
    error.clear();
    onlyCopyInRun_ = false;
    XmlDocument document;
    std::string bytes, why;
    const platform::TRegularFileRead read = platform::ReadRegularFile(fileName, &bytes, LumoCfgMaxBytes);
    if (read.failure) {
        why = WhyUnread(fileName, read);
        if (why.empty() && (read.failure == ENOENT || read.failure == ENOTDIR)) {
            // Deleted while Lumo runs: the next start would take an older
            // backup or nothing at all, so the run's copy goes back.
            fileHeld_.reset();
            onlyCopyInRun_ = fromFile_ && unreadFile_.empty();
            error = "Soubor konfigurace " + fileName + " už neexistuje";
            return false;
        }
        error = "Soubor konfigurace " + (why.empty() ? fileName + " nelze znovu přečíst: " + std::strerror(read.failure)
                                                     : why);
        return false;
    }
    fileHeld_ = bytes;
    if (!document.loadFromBytes(bytes, &why) || !(why = WhyNoConfiguration(document)).empty()) {
        error = "Soubor konfigurace " + fileName + " nelze znovu přečíst: " + why;
        if (fromFile_ && unreadFile_.empty())
            onlyCopyInRun_ = SetAsideDamaged(fileName, error);
        return false;
    }
    const auto start = [&](TLumoCfg& cfg) {
        cfg.machine_ = std::make_unique<TLumoMachineCfg>(&cfg, version_, defaultDirIn_, defaultDirOut_,
                                                         defaultDirTmp_, defaultDirArchive_);
        cfg.callers_->Clear();
        cfg.hwInstances_->Clear();
        cfg.keptFolders_.clear();
        cfg.movedFolders_.clear();
        cfg.folderBase_ = folderBase_;
        cfg.movedFrom_ = movedFrom_;
    };
    // Tried on a copy first: a value that cannot be converted leaves what
    // the run holds as it was.
    {
        TLumoCfg trial(version_, defaultDirIn_, defaultDirOut_, defaultDirTmp_, defaultDirArchive_);
        trial.baseFolder_ = baseFolder_;
        start(trial);
        bool settled = false;
        if (!trial.TakeDocument(document, settled, error)) {
            error = "Soubor konfigurace " + fileName + ": " + error;
            return false;
        }
    }
    // The run's folders hold its journal, its kept answers and its lock:
    // they change at the next start, the file's own texts are kept for
    // every write until then.
    const TLumoMachineCfg& before = *machine_;
    const std::pair<const char*, std::string> used[] = {{"dirIn", before.dirIn()},
                                                       {"dirOut", before.dirOut()},
                                                       {"dirTmp", before.dirTmp()},
                                                       {"dirArchive", before.dirArchive()}};
    const std::string notice = loadNotice_;
    start(*this);
    bool settled = false;
    TakeDocument(document, settled, error);
    // Read as a configuration now: a change may be written to it again.
    unreadFile_.clear();
    unreadWhy_.clear();
    fromFile_ = true;
    loadNotice_ = notice;
    foldersForNextStart_.clear();
    TLumoMachineCfg& m = *machine_;
    const std::pair<const std::string& (TLumoMachineCfg::*)() const, void (TLumoMachineCfg::*)(const std::string&)>
        access[] = {{&TLumoMachineCfg::dirIn, &TLumoMachineCfg::SetDirIn},
                    {&TLumoMachineCfg::dirOut, &TLumoMachineCfg::SetDirOut},
                    {&TLumoMachineCfg::dirTmp, &TLumoMachineCfg::SetDirTmp},
                    {&TLumoMachineCfg::dirArchive, &TLumoMachineCfg::SetDirArchive}};
    for (std::size_t i = 0; i < std::size(used); ++i) {
        const std::string element = used[i].first;
        const std::string& folder = used[i].second;
        const std::string named = (m.*access[i].first)();
        if (named != folder)
            foldersForNextStart_.push_back(element);
        if (std::none_of(keptFolders_.begin(), keptFolders_.end(),
                         [&](const auto& kept) { return kept.first == element; }))
            keptFolders_.emplace_back(element, FolderText(element, named));
        (m.*access[i].second)(folder);
    }
    return true;
}

bool TLumoCfg::SetAsideDamaged(const std::string& fileName, std::string& error)
{
    // The XML library's reason may end its own line.
    while (!error.empty() && (error.back() == '\n' || error.back() == '.' || error.back() == ' '))
        error.pop_back();
    // Once for the same damaged file, however often the dialog opens on it.
    std::error_code ec;
    if (setAside_.empty() || !fs::equivalent(fileName, setAside_, ec)) {
        const std::string aside = fileName + ".bad-" + StampText17(platform::Now());
        std::string keepError;
        if (!KeepAside(fileName, aside, keepError)) {
            // Never replaced without that copy: it stays as it is.
            error += "; nelze ho ani odložit stranou: " + keepError;
            return false;
        }
        setAside_ = aside;
    }
    error += "; byl uschován jako " + setAside_;
    return true;
}

bool TLumoCfg::ReadDocument(const XmlNode& root, TVersionCtrl& fileVersion, bool& versionsEqual, std::string& error)
{
    const XmlNode cfg = root.firstChild("cfg");
    if (!cfg)
        return true;
    if (const XmlNode machine = cfg.firstChild("machine")) {
        if (!ReadMachine(machine, fileVersion, versionsEqual, error))
            return false;
    }
    if (const XmlNode instances = cfg.firstChild("hwInstances")) {
        if (!ReadInstances(instances, error))
            return false;
    }
    if (const XmlNode callers = cfg.firstChild("callers"))
        return ReadCallers(callers, error);
    return true;
}

bool TLumoCfg::ReadMachine(const XmlNode& machine, TVersionCtrl& fileVersion, bool& versionsEqual, std::string& error)
{
    TLumoMachineCfg& m = *machine_;
    if (const XmlNode version = machine.firstChild("version")) {
        XmlNode text = version.firstChild("complex");
        if (!text)
            text = version.firstChild("main");
        if (text) {
            fileVersion = TVersionCtrl(text.text());
            versionsEqual = fileVersion.Compare(m.version()) == 0;
        }
    }
    ReadOptionalText(machine, "id", [&](const std::string& v) { m.SetId(v); });
    ReadOptionalText(machine, "communicationMode",
                     [&](const std::string& v) { m.SetCommunicationMode(CommModeByName(v)); });
    // A configuration copied from Windows names folders like C:\ProgramData\...
    // or Kasa\Tmp\: such a folder counts as unset and the default folder is
    // used. So does an empty one (an empty name is no folder Lumo could work
    // in). A relative Linux name lies under the base folder, whatever folder
    // Lumo was started from. The file keeps what it says: the shop may still
    // want it on the Windows machine, and every write gives the text back.
    const auto folder = [&](const char* name, const std::string& (TLumoMachineCfg::*get)() const,
                            void (TLumoMachineCfg::*set)(const std::string&)) {
        ReadOptionalText(machine, name, [&](const std::string& v) {
            const bool empty = v.find_first_not_of(" \t\r\n") == std::string::npos;
            if (!empty && !platform::IsWindowsPathName(v)) {
                std::string used = platform::UnderBaseFolder(v, folderBase_);
                if (std::string moved = platform::MovedBaseFolderName(v, movedFrom_, baseFolder_); !moved.empty()) {
                    movedFolders_.push_back({name, v, moved});
                    used = std::move(moved);
                }
                (m.*set)(used);
                keptFolders_.emplace_back(name, v);
                return;
            }
            if (!loadNotice_.empty())
                loadNotice_ += '\n';
            keptFolders_.emplace_back(name, v);
            if (empty) {
                loadNotice_ += std::string("Složka ") + name + " je v konfiguraci prázdná; použije se výchozí složka " +
                               (m.*get)() + ".";
                return;
            }
            loadNotice_ += std::string("Složka ") + name + " \"" + v +
                           "\" v konfiguraci je složka z Windows; použije se výchozí složka " + (m.*get)() + ".";
        });
    };
    folder("dirIn", &TLumoMachineCfg::dirIn, &TLumoMachineCfg::SetDirIn);
    folder("dirOut", &TLumoMachineCfg::dirOut, &TLumoMachineCfg::SetDirOut);
    folder("dirTmp", &TLumoMachineCfg::dirTmp, &TLumoMachineCfg::SetDirTmp);
    folder("dirArchive", &TLumoMachineCfg::dirArchive, &TLumoMachineCfg::SetDirArchive);
    ReadOptionalText(machine, "listenAddress", [&](const std::string& v) {
        if (!v.empty())
            m.SetListenAddress(v);
    });
    const bool ok =
        ReadOptionalInt(machine, "POSAReadInterval", [&](std::int32_t v) { m.SetPOSAReadInterval(v); }, error) &&
        ReadOptionalInt(machine, "port", [&](std::int32_t v) { m.SetPort(v); }, error) &&
        ReadOptionalBool(machine, "archive", [&](bool v) { m.SetArchive(v); }, error) &&
        ReadOptionalBool(machine, "dispArchiveAllowed", [&](bool v) { m.SetDispArchiveAllowed(v); }, error) &&
        ReadOptionalBool(machine, "launchOnStartUp", [&](bool v) { m.SetLaunchOnStartUp(v); }, error) &&
        ReadOptionalBool(machine, "quickDisplayText", [&](bool v) { m.SetQuickDisplayText(v); }, error) &&
        ReadOptionalBool(machine, "quickNonDisplayAction", [&](bool v) { m.SetQuickNonDisplayAction(v); }, error) &&
        ReadOptionalBool(machine, "allowService1LumoStarterCheck",
                         [&](bool v) { m.SetAllowService1LumoStarterCheck(v); }, error) &&
        ReadOptionalBool(machine, "posaRsWithSystemInfo", [&](bool v) { m.SetPosaRsWithSystemInfo(v); }, error);
    if (!ok)
        return false;

    if (const XmlNode requests = machine.firstChild("POSARequests")) {
        for (const XmlNode& request : requests.children()) {
            if (request.name() != "request" || !request.hasAttribute("name"))
                continue;
            const auto kind = static_cast<std::uint8_t>(StrToPOSARequestType(request.attribute("name")));
            TLumoMachinePOSARequestCfg* entry = m.POSARequests().Find(kind);
            if (!entry)
                continue;
            if (!ReadOptionalBool(request, "hwResponseNeeded", [&](bool v) { entry->SetHwResponseNeeded(v); }, error))
                return false;
        }
    }
    return true;
}

bool TLumoCfg::ReadInstances(const XmlNode& list, std::string& error)
{
    for (const XmlNode& element : list.children()) {
        if (element.name() != "instance" || !element.hasAttribute("active") || !element.hasAttribute("id") ||
            !element.hasAttribute("hwId"))
            continue;
        const TLumoHwType type = HwTypeByName(element.attribute("hwId"));
        if (type == LumoHw::Unknown)
            continue;
        std::unique_ptr<TLumoHwInstance> instance = CreateHwInstance(type, this);
        if (!instance)
            instance = std::make_unique<TLumoKeptHwInstance>(this, type);

        instance->SetId(element.attribute("id"));
        ReadOptionalText(element, "ctrId", [&](const std::string& v) { instance->SetCtrId(v); });
        bool active = false;
        if (!ReadBoolAttribute(element, "active", active, error))
            return false;
        instance->SetActive(active);
        // A code page the list lacks runs as none and is written back as stored.
        ReadOptionalText(element, "codePage", [&](const std::string& v) {
            instance->SetCodePage(instance->storedChoices().Read("codePage", v, CodePageByName(v),
                                                                 CodePageName(CodePageByName(v))));
        });
        ReadOptionalText(element, "dspCodePage", [&](const std::string& v) {
            instance->SetDspCodePage(instance->storedChoices().Read("dspCodePage", v, CodePageByName(v),
                                                                    CodePageName(CodePageByName(v))));
        });
        if (!ReadOptionalInt(element, "displayLinesCount",
                             [&](std::int32_t v) { instance->SetDisplayLinesCount(v); }, error) ||
            !ReadOptionalInt(element, "displayLineCharsCount",
                             [&](std::int32_t v) { instance->SetDisplayLineCharsCount(v); }, error))
            return false;

        try {
            instance->LoadFromXml(element);
        } catch (const std::exception& e) {
            // The device is named, unless the reason names it already.
            error = e.what();
            if (error.find(instance->id()) == std::string::npos)
                error = "Zařízení \"" + instance->id() + "\": " + error;
            return false;
        }

        if (const XmlNode styles = element.firstChild("visualStyles")) {
            for (const XmlNode& styleElement : styles.children()) {
                if (styleElement.name() != "style" || !styleElement.hasAttribute("id"))
                    continue;
                std::unique_ptr<TLumoVisualStyle> style = CreateVisualStyle(type);
                if (!style)
                    continue;
                style->SetName(styleElement.attribute("id"));
                try {
                    style->LoadFromXml(styleElement);
                } catch (const std::exception& e) {
                    error = "Zařízení \"" + instance->id() + "\", vizuální styl \"" + style->name() + "\": " +
                            e.what();
                    return false;
                }
                instance->visualStyles().Add(std::move(style));
            }
        }
        instance->AfterLoad();
        hwInstances_->Add(std::move(instance));
    }
    return true;
}

bool TLumoCfg::ReadCallers(const XmlNode& list, std::string& error)
{
    for (const XmlNode& element : list.children()) {
        if (element.name() != "caller" || !element.hasAttribute("id") || !element.hasAttribute("active"))
            continue;
        const XmlNode hwInstance = element.firstChild("hwInstance");
        if (!hwInstance || !hwInstances_->Find(hwInstance.text(), false))
            continue;
        auto caller = std::make_unique<TLumoCaller>(this);
        caller->SetId(element.attribute("id"));
        bool active = false;
        if (!ReadBoolAttribute(element, "active", active, error))
            return false;
        caller->SetActive(active);
        caller->SetHwInstance(hwInstance.text());
        if (const XmlNode transformation = element.firstChild("transformation")) {
            TLumoTransformation& t = caller->transformation();
            ReadOptionalText(transformation, "header", [&](const std::string& v) { t.SetHeader(v); });
            if (const XmlNode item = transformation.firstChild("item")) {
                ReadOptionalText(item, "preLines", [&](const std::string& v) { t.item.SetPreLines(v); });
                ReadOptionalText(item, "mainLine", [&](const std::string& v) { t.item.SetMainLine(v); });
                ReadOptionalText(item, "postLines", [&](const std::string& v) { t.item.SetPostLines(v); });
            }
            ReadOptionalText(transformation, "footer", [&](const std::string& v) { t.SetFooter(v); });
            ReadOptionalText(transformation, "hwInstanceVisualStyle",
                             [&](const std::string& v) { t.SetHwInstanceVisualStyle(v); });
        }
        callers_->Add(std::move(caller));
    }
    return true;
}

bool TLumoCfg::KeepReplaced(const std::string& fileName, std::string& kept, std::string& error)
{
    kept.clear();
    std::error_code ec;
    if (!fs::exists(fileName, ec))
        return true;
    // A file cut or damaged later still finds the shop's callers and devices there.
    if (IsWrittenByLumo(fileName)) {
        kept = fileName + ".bak";
        return SafeCopyFile(fileName, kept, &error);
    }
    // The damaged file the load set aside: kept under that name already.
    if (!setAside_.empty() && fs::equivalent(fileName, setAside_, ec)) {
        kept = setAside_;
        return true;
    }
    if (!KeepOriginal(fileName, kept, error))
        return false;
    saveNotice_ = "Soubor konfigurace " + fileName +
                  " nenese verzi, kterou zapisuje Lumo; před přepsáním byl uschován jako " + kept + ".";
    return true;
}

bool TLumoCfg::SaveToFile(const std::string& fileName, std::string& error)
{
    saveNotice_.clear();
    overwrittenNotice_.clear();
    // Whatever lies there now, the empty configuration in hand must not
    // take the place of the one the shop has behind that name; nor may a
    // file this user cannot read, which could not be kept either.
    std::string unread = fileName == unreadFile_ ? unreadWhy_ : std::string();
    std::string there;
    const platform::TRegularFileRead read = platform::ReadRegularFile(fileName, &there, LumoCfgMaxBytes);
    if (unread.empty() && read.failure && read.failure != EFBIG)
        unread = WhyUnread(fileName, read);
    // Another user's file this one may not write (root's, while Lumo runs
    // as the shop's user) is that user's to change: neither it nor its
    // backup is written.
    if (std::string denied; unread.empty() && !platform::UserFileMayBeReplaced(fileName, &denied))
        unread = denied;
    if (!unread.empty()) {
        error = "Soubor konfigurace " + unread + "; Lumo ho nepřepíše a změny konfigurace platí jen do konce tohoto běhu.";
        return false;
    }
    // Two tills that share the file, each with its Konfigurace open: the
    // later save replaces what the other one saved meanwhile, which is
    // kept (as every replaced file is) and named.
    const bool otherVersion = !read.failure && there != fileHeld_;
    const XmlDocument document = BuildDocument();
    std::string kept, keepError;
    if (!KeepReplaced(fileName, kept, keepError)) {
        error = "Soubor konfigurace " + fileName + " nebyl přepsán, protože nešlo uschovat jeho zálohu: " + keepError;
        return false;
    }
    // The shop's link (to a configuration its tills share) stays a link:
    // the file it leads to is written.
    std::string bytes, saveError;
    if (!document.saveToBytes(bytes, &saveError) || !platform::SafeWriteUserFile(fileName, bytes, &saveError)) {
        error = "Konfiguraci nelze zapsat do souboru " + fileName + ": " + saveError;
        return false;
    }
    if (otherVersion)
        overwrittenNotice_ = "Soubor konfigurace " + fileName +
                             " mezitím uložila jiná pokladna (nebo ho někdo upravil) a Lumo ho teď přepsal "
                             "nastavením této Konfigurace; ta jiná verze je uschována jako " + kept + ".";
    fileHeld_ = bytes;
    onlyCopyInRun_ = false;
    fromFile_ = true;
    return true;
}

bool TLumoCfg::FileChangedSinceRead(const std::string& fileName) const
{
    std::string there;
    const platform::TRegularFileRead read = platform::ReadRegularFile(fileName, &there, LumoCfgMaxBytes);
    if (read.failure == ENOENT || read.failure == ENOTDIR)
        return fileHeld_.has_value();
    return read.failure || there != fileHeld_;
}

XmlDocument TLumoCfg::BuildDocument() const
{
    XmlDocument document;
    XmlNode root = document.createRoot("lumo");
    XmlNode cfg = root.appendElement("cfg");
    WriteMachine(cfg);
    WriteCallers(cfg);
    WriteSupportedHw(cfg);
    WriteInstances(document, cfg);
    return document;
}

std::string TLumoCfg::Snapshot() const
{
    return BuildDocument().saveToBytes();
}

std::string TLumoCfg::FolderText(const std::string& element, const std::string& used) const
{
    for (const auto& [name, text] : keptFolders_) {
        if (name == element)
            return text;
    }
    const std::string& base = RelativeNamesFolder();
    if (!base.empty() && base.back() == '/' && used.size() > base.size() && used.compare(0, base.size(), base) == 0)
        return used.substr(base.size());
    return used;
}

std::vector<std::string> TLumoCfg::MachineFoldersUnder(const std::string& base) const
{
    const TLumoMachineCfg& m = *machine_;
    const std::string& own = RelativeNamesFolder();
    const struct {
        const char* element;
        const std::string& used;
        const std::string& byDefault;
    } folders[] = {{"dirIn", m.dirIn(), defaultDirIn_},
                   {"dirOut", m.dirOut(), defaultDirOut_},
                   {"dirTmp", m.dirTmp(), defaultDirTmp_},
                   {"dirArchive", m.dirArchive(), defaultDirArchive_}};
    std::vector<std::string> names;
    for (const auto& folder : folders) {
        std::string text = FolderText(folder.element, folder.used);
        if (text.find_first_not_of(" \t\r\n") == std::string::npos || platform::IsWindowsPathName(text)) {
            text = folder.byDefault;
            if (!own.empty() && text.size() > own.size() && text.compare(0, own.size(), own) == 0)
                text = text.substr(own.size());
        }
        names.push_back(platform::UnderBaseFolder(text, base));
    }
    return names;
}

void TLumoCfg::WriteMachine(XmlNode& cfg) const
{
    const TLumoMachineCfg& m = *machine_;
    XmlNode machine = cfg.appendElement("machine");
    XmlNode version = machine.appendElement("version");
    MarkStatic(version);
    version.appendElement("complex", m.version().ToString());
    XmlNode interfaceVersion = machine.appendElement("POSAIntefaceVersion", m.POSAIntefaceVersion());
    MarkStatic(interfaceVersion);
    machine.appendElement("id", m.id());
    machine.appendElement("communicationMode", CommModeName(m.communicationMode()));
    // No dialog changes a folder: one the file names is written with the
    // text it was read with, whoever writes the file; one Lumo chose itself
    // is named from the base folder.
    const auto folder = [&](const char* name, const std::string& used) {
        return machine.appendElement(name, FolderText(name, used));
    };
    folder("dirIn", m.dirIn());
    folder("dirOut", m.dirOut());
    folder("dirTmp", m.dirTmp());
    folder("dirArchive", m.dirArchive());
    machine.appendElement("POSAReadInterval", std::to_string(m.POSAReadInterval()));
    machine.appendElement("port", std::to_string(m.port()));
    machine.appendElement("listenAddress", m.listenAddress());
    machine.appendElement("archive", BoolText(m.archive()));
    machine.appendElement("dispArchiveAllowed", BoolText(m.dispArchiveAllowed()));
    machine.appendElement("launchOnStartUp", BoolText(m.launchOnStartUp()));
    // Written as 0 or 1 always: a false value written only when true would
    // read back as the default true.
    machine.appendElement("quickDisplayText", BoolText(m.quickDisplayText()));
    machine.appendElement("quickNonDisplayAction", BoolText(m.quickNonDisplayAction()));
    machine.appendElement("allowService1LumoStarterCheck", BoolText(m.allowService1LumoStarterCheck()));
    machine.appendElement("posaRsWithSystemInfo", BoolText(m.posaRsWithSystemInfo()));
    XmlNode requests = machine.appendElement("POSARequests");
    for (const auto& entry : m.POSARequests().list()) {
        XmlNode request = requests.appendElement("request");
        request.setAttribute("name", POSAWireName(static_cast<TPOSARequestType>(entry->kind())));
        request.appendElement("hwResponseNeeded", BoolText(entry->hwResponseNeeded()));
    }
}

void TLumoCfg::WriteCallers(XmlNode& cfg) const
{
    XmlNode callers = cfg.appendElement("callers");
    for (const auto& caller : *callers_) {
        XmlNode element = callers.appendElement("caller");
        element.setAttribute("active", BoolText(caller->active()));
        element.setAttribute("id", caller->id());
        element.appendElement("hwInstance", caller->hwInstance());
        const TLumoTransformation& t = caller->transformation();
        XmlNode transformation = element.appendElement("transformation");
        transformation.appendElement("header", t.header);
        XmlNode item = transformation.appendElement("item");
        item.appendElement("preLines", t.item.preLines);
        item.appendElement("mainLine", t.item.mainLine);
        item.appendElement("postLines", t.item.postLines);
        transformation.appendElement("footer", t.footer);
        transformation.appendElement("hwInstanceVisualStyle", t.hwInstanceVisualStyle);
    }
}

void TLumoCfg::WriteSupportedHw(XmlNode& cfg) const
{
    XmlNode supported = cfg.appendElement("supportedHw");
    MarkStatic(supported);
    for (const auto& driver : *supportedHws_) {
        XmlNode hw = supported.appendElement("hw");
        hw.setAttribute("id", HwTypeName(driver->GetHwType()));
        hw.setAttribute("typeCode", std::to_string(driver->GetHwTypeCode()));
        hw.setAttribute("manufacturer", driver->GetManufacturer());
        hw.setAttribute("typeName", driver->GetTypeName());
    }
}

void TLumoCfg::WriteInstances(XmlDocument& document, XmlNode& cfg) const
{
    XmlNode instances = cfg.appendElement("hwInstances");
    for (const auto& instance : *hwInstances_) {
        if (const auto* kept = dynamic_cast<const TLumoKeptHwInstance*>(instance.get())) {
            kept->WriteKeptElement(instances);
            continue;
        }
        XmlNode element = instances.appendElement("instance");
        element.setAttribute("active", BoolText(instance->active()));
        element.setAttribute("id", instance->id());
        element.setAttribute("hwId", HwTypeName(instance->GetHwType()));
        element.appendElement("ctrId", instance->ctrId());
        const TLumoStoredChoices& kept = instance->storedChoices();
        element.appendElement("codePage",
                              kept.Write("codePage", instance->codePage(), CodePageName(instance->codePage())));
        element.appendElement("dspCodePage",
                              kept.Write("dspCodePage", instance->dspCodePage(), CodePageName(instance->dspCodePage())));
        element.appendElement("displayLinesCount", std::to_string(instance->displayLinesCount()));
        element.appendElement("displayLineCharsCount", std::to_string(instance->displayLineCharsCount()));
        XmlNode styles = element.appendElement("visualStyles");
        for (const auto& style : instance->visualStyles()) {
            XmlNode styleElement = styles.appendElement("style");
            styleElement.setAttribute("id", style->name());
            style->SaveToXml(document, styleElement);
        }
        instance->SaveToXml(document, element);
    }
}
