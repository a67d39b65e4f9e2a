#pragma once
// The root of Lumo's configuration (the ".cfg" XML file): machine settings,
// callers, hardware instances and one model driver per supported type. The
// engine, the convertor and every model driver find the caller of a request,
// its hardware instance and that instance's driver through its lookups.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/LumoCaller.h"
#include "framework/LumoHwInstance.h"
#include "framework/LumoMachineCfg.h"
#include "framework/LumoSupportedHw.h"
#include "framework/VersionCtrl.h"

namespace platform {
class XmlDocument;
class XmlNode;
}  // namespace platform

// More than any configuration holds (a few hundred devices and callers
// take well under a megabyte): a longer file is none, and is not read.
inline constexpr std::uint64_t LumoCfgMaxBytes = std::uint64_t(16) << 20;

class TLumoCfg {
public:
    TLumoCfg(const TVersionCtrl& version, const std::string& dirIn, const std::string& dirOut,
             const std::string& dirTmp, const std::string& dirArchive);
    ~TLumoCfg();
    TLumoCfg(const TLumoCfg&) = delete;
    TLumoCfg& operator=(const TLumoCfg&) = delete;

    TLumoCallers& callers() { return *callers_; }
    const TLumoCallers& callers() const { return *callers_; }
    TLumoHwInstances& hwInstances() { return *hwInstances_; }
    const TLumoHwInstances& hwInstances() const { return *hwInstances_; }
    TLumoSupportedHws& supportedHws() { return *supportedHws_; }
    const TLumoSupportedHws& supportedHws() const { return *supportedHws_; }
    TLumoMachineCfg& machine() { return *machine_; }
    const TLumoMachineCfg& machine() const { return *machine_; }

    // Lumo's base folder: a relative folder name of the file lies under it.
    // Unset, relative names lie under the folder of the file read.
    void SetBaseFolder(const std::string& folder) { baseFolder_ = folder; }
    // The place the base folder was moved from, where an earlier Lumo named
    // the machine's folders whole: a machine folder the file names under it
    // is used at the same place under the base folder, and nothing is made
    // at the old place. The file keeps its text, as for every folder.
    void SetMovedFrom(const std::string& oldBaseFolder) { movedFrom_ = oldBaseFolder; }
    // A machine folder of the last load that lay under the old place.
    struct TMovedFolder {
        std::string element;  // "dirIn" and so on
        std::string text;     // as the file names it
        std::string used;     // where Lumo works
    };
    const std::vector<TMovedFolder>& MovedFolders() const { return movedFolders_; }
    // The machine folders the file `fileName` names whole under
    // `oldBaseFolder`, as a load with SetBaseFolder(baseFolder) and
    // SetMovedFrom(oldBaseFolder) would use them: how an earlier Lumo's base
    // folder, which named every folder whole under itself, tells its old
    // place. Only read: the file is neither written nor set aside, whatever
    // it holds. Empty unless it names all four so (one named relative, left
    // out, empty or elsewhere is no earlier Lumo's), or when it is no
    // configuration.
    static std::vector<TMovedFolder> FoldersNamedUnder(const std::string& fileName, const std::string& oldBaseFolder,
                                                       const std::string& baseFolder);
    // The same, however many of the four the file names whole there (a
    // base folder moved while its old place stays may name only some of
    // them there). Empty when it names none so, or is no configuration.
    static std::vector<TMovedFolder> SomeFoldersNamedUnder(const std::string& fileName,
                                                           const std::string& oldBaseFolder,
                                                           const std::string& baseFolder);
    // False: a file that is missing (and has no backup) stays missing when
    // loaded; the shop named a configuration that is not there, and Lumo
    // does not make it in its place.
    void SetWriteMissingFile(bool write) { writeMissingFile_ = write; }
    // The folder a relative name of the file lies under (a machine folder,
    // a device's vendor file or program): the base folder, else the folder
    // of the file last read; empty when neither is known.
    const std::string& RelativeNamesFolder() const { return folderBase_.empty() ? baseFolder_ : folderBase_; }
    // The machine's folders (dirIn, dirOut, dirTmp, dirArchive, in that
    // order) as the Lumo of the base folder `base` uses them reading the
    // same file (the till whose lumo.cfg this one's link leads to): a
    // relative name under `base`, a whole one as it stands, and one that
    // took its default (none, empty, a Windows name) at the default's place
    // under `base`.
    std::vector<std::string> MachineFoldersUnder(const std::string& base) const;

    // Reads the file. A missing file gives the defaults (and writes them,
    // unless SetWriteMissingFile(false) said otherwise), unless its backup
    // "<name>.bak" is there: that is loaded and written back. Every machine setting is read when present and keeps its
    // default otherwise. An empty folder element, or one naming a Windows
    // folder, takes the default folder for this run and is said in
    // LoadNotice, at every start: the file stays as it is, and every rewrite
    // keeps the element's text. A relative folder name is used under the
    // base folder, and written back as it was read.
    // A file that cannot be read as a configuration (it does not parse, its
    // root is not `lumo` or lies in a namespace, it has no `cfg` or no
    // `machine`) is kept as "<name>.bad-<stamp>" and the backup is loaded
    // when it can be read, else the defaults are; either replaces the
    // damaged file whole, so that a full disk or a kill never leaves no file
    // (see LoadNotice). False, with the file, the element and the value,
    // when a value cannot be converted; a file that cannot be written back
    // (a full disk) stays as it was and LoadNotice says why.
    // Only a regular file is read (also behind the shop's link), and never
    // waited on: a FIFO, a device or a folder under the name, a link that
    // leads nowhere, a file this user may not read (another user's, without
    // read right), or a file longer than LumoCfgMaxBytes gives the empty
    // configuration, said in LoadNotice at every start; that file is neither
    // set aside nor replaced, no backup takes its place, and SaveToFile
    // refuses to write it (see FileUnread).
    bool LoadFromFile(const std::string& fileName, std::string& error);
    // Reads the file again as it is now (a hand edit, another till's save
    // since this run began), and never writes it. The run's folders stay as
    // they are until the next start; every folder element keeps its text for
    // the next write. False, with why, when the file is not there or cannot
    // be read as a configuration: what the run holds is then left as it was.
    // A file that went while the run held it, or that holds no configuration
    // any more (a damaged one is kept aside, as at a start), leaves the run
    // with the only good copy (see OnlyCopyInRun). What is no file to read
    // (FileUnread's cases, a file this user may not read) is left alone.
    bool ReadAgain(const std::string& fileName, std::string& error);
    // The last ReadAgain found the file gone or damaged (and kept aside)
    // while the run held a configuration read from it or written to it: the
    // run holds the only good copy, which is to be written back.
    bool OnlyCopyInRun() const { return onlyCopyInRun_; }
    // The file holds something else than the last load, re-read or save
    // left there (another till's save, a hand edit, a file put back).
    bool FileChangedSinceRead(const std::string& fileName) const;
    // The folders the file read last names, where they differ from those the
    // run works in ("dirIn" and so on); empty after a load at the start.
    const std::vector<std::string>& FoldersForNextStart() const { return foldersForNextStart_; }
    // The bytes SaveToFile would write now: two of them differ exactly when
    // something of the configuration changed in between.
    std::string Snapshot() const;
    // Writes the whole configuration through a temporary file and a rename;
    // a folder element that took its default keeps the text it was read
    // with (no dialog changes folders). The file it replaces is kept:
    // as "<name>.bak" when Lumo wrote it (it holds the machine's version);
    // any other file beside it as "<name>.original-<stamp>.bak", since a
    // minimal file written by hand never takes the place of a fuller backup
    // (SaveNotice names that copy). When the copy cannot be made, the file
    // is not replaced. The autostart entry is not touched: the configuration
    // dialog applies launchOnStartUp when the shop changes it there.
    // Refused, and said, for the file the last load did not read and for a
    // name that is no regular file, a link that leads nowhere or a file this
    // user may not read: what is there stays the shop's.
    bool SaveToFile(const std::string& fileName, std::string& error);
    // What the last load did to the file that the administrator should know
    // (a damaged file set aside, a Windows folder left unused, the original
    // of a rewritten file kept); empty when nothing.
    const std::string& LoadNotice() const { return loadNotice_; }
    // What the last save kept beside the file it replaced; empty when nothing.
    const std::string& SaveNotice() const { return saveNotice_; }
    // The last save replaced a version that was not there when the file was
    // last read (another till saved it meanwhile): which copy keeps it.
    // Empty when the save wrote over what this run had read.
    const std::string& OverwrittenNotice() const { return overwrittenNotice_; }
    // The last load could not use the file as it was (damaged and set aside,
    // or missing beside its backup): what was loaded came from the backup
    // or the defaults.
    bool FileReplaced() const { return fileReplaced_; }
    // The last load found something under the name it did not read (no
    // regular file, a link leading nowhere, too long): the configuration
    // is the empty one.
    bool FileUnread() const { return !unreadFile_.empty(); }

    TLumoCaller* FindCaller(const std::string& callerId, bool activeOnly) const;
    TLumoHwInstance* FindHwInstanceOfCaller(const std::string& callerId, bool activeOnly) const;
    TLumoSupportedHw* FindSupportedHwOfCaller(const std::string& callerId, bool activeOnly) const;
    TLumoSupportedHw* SupportedHwOf(const TLumoHwInstance* instance) const;

    // Later active holders of an id already seen (letter case ignored) are
    // made inactive; true when any was.
    bool DeactivateDuplicates();
    void UpgradeEntities(const TVersionCtrl& fileVersion);

private:
    bool ReadDocument(const platform::XmlNode& root, TVersionCtrl& fileVersion, bool& versionsEqual,
                      std::string& error);
    bool ReadMachine(const platform::XmlNode& machine, TVersionCtrl& fileVersion, bool& versionsEqual,
                     std::string& error);
    bool ReadInstances(const platform::XmlNode& list, std::string& error);
    bool ReadCallers(const platform::XmlNode& list, std::string& error);
    // Reads a configuration document into this one: the machine's settings
    // that the file holds, its devices and callers, then what every load
    // settles (a machine id, the defaults, duplicates made inactive, an
    // upgrade from an older version); `settled` tells that these changed
    // what the file says.
    bool TakeDocument(const platform::XmlDocument& document, bool& settled, std::string& error);
    // Kept as "<name>.bak" (what Lumo wrote) or under a name of its own
    // (`kept` says which); nothing when no file is there.
    bool KeepReplaced(const std::string& fileName, std::string& kept, std::string& error);
    // ReadAgain's file that holds no configuration: kept aside as a start
    // keeps it, and the run's copy is the one to write back.
    bool SetAsideDamaged(const std::string& fileName, std::string& error);
    // The text a folder element is written with: as read from the file,
    // else the folder the run uses, relative to the base folder where it
    // lies under it (a configuration shared or copied to another base
    // folder then names that folder's own).
    std::string FolderText(const std::string& element, const std::string& used) const;
    platform::XmlDocument BuildDocument() const;
    void WriteMachine(platform::XmlNode& cfg) const;
    void WriteCallers(platform::XmlNode& cfg) const;
    void WriteSupportedHw(platform::XmlNode& cfg) const;
    void WriteInstances(platform::XmlDocument& document, platform::XmlNode& cfg) const;

    std::unique_ptr<TLumoCallers> callers_;
    std::unique_ptr<TLumoHwInstances> hwInstances_;
    std::unique_ptr<TLumoSupportedHws> supportedHws_;
    std::unique_ptr<TLumoMachineCfg> machine_;
    std::string loadNotice_;
    std::string saveNotice_;
    std::string overwrittenNotice_;
    // What the file held when the last load, re-read or save left it;
    // nothing: no file was there. Another version found at a save was put
    // there by someone else meanwhile.
    std::optional<std::string> fileHeld_;
    // The run's configuration came from the file or was written to it (not
    // the empty one of a file it could not read, nor the defaults of a
    // named file that was not there).
    bool fromFile_ = false;
    bool onlyCopyInRun_ = false;
    bool fileReplaced_ = false;
    // The file the last load did not read, and why ("<name> není obyčejný soubor (…)").
    std::string unreadFile_;
    std::string unreadWhy_;
    // The damaged file the last load set aside ("<name>.bad-<stamp>"): no second copy of it.
    std::string setAside_;
    // Folder elements as read (whole, relative, Windows or empty), with their
    // text: every write gives that text back.
    std::vector<std::pair<std::string, std::string>> keptFolders_;
    std::vector<std::string> foldersForNextStart_;
    std::string movedFrom_;
    std::vector<TMovedFolder> movedFolders_;
    // What a load starts from: the program's version and the default folders.
    TVersionCtrl version_;
    std::string defaultDirIn_, defaultDirOut_, defaultDirTmp_, defaultDirArchive_;
    std::string baseFolder_;
    bool writeMissingFile_ = true;
    // The folder relative names of the last load lie under.
    std::string folderBase_;
};

// Sets the attribute static="1" on the elements the program writes for information only.
void MarkStatic(platform::XmlNode& element);
