#pragma once
// The names of a vendor program's files, folders and program in a device's
// settings (FPConnector's files, PegasServer's folders, the folders of the
// FT4000 pair's vendor program, VeriFi), as Lumo uses them: by the rule of
// the machine's folders (platform::IsWindowsPathName, UnderBaseFolder). A
// setting keeps its text as written, in lumo.cfg and in the dialogs; only
// where Lumo looks follows from it, here, for every family.
#include "deviceedge/FileExchange.h"

#include <initializer_list>
#include <string>

class TLumoHwInstance;

namespace devcommon {

enum class TNameKind {
    Path,    // a file or a folder
    Program  // a program to start: a bare name is looked up on PATH
};

// One setting of an instance that names a vendor file, folder or program.
struct TNamedSetting {
    const char* element;      // its element in lumo.cfg
    const std::string& text;  // as written
};

// Where Lumo looks for what a setting names: a name that begins with "/"
// as it stands, a relative one under the instance's NamesFolder() (never
// under the folder Lumo was started from), a program without any "/" as it
// stands. Empty for an empty text and for a Windows name (a drive, a
// server, a backslash in a relative name): Lumo uses neither.
std::string UsedName(const TLumoHwInstance& instance, const std::string& text, TNameKind kind = TNameKind::Path);

// Why the instance uses none of its vendor's files: the first of
// `settings` that names a Windows file, folder or program, with the device,
// the element and its text; empty when none does.
std::string WindowsNameText(const TLumoHwInstance& instance, std::initializer_list<TNamedSetting> settings);

// A program UsedName gave can be started: a bare name found on PATH, any
// other a regular file.
bool ProgramExists(const std::string& usedName);
// "Program VeriFi.sh není v žádné složce PATH." for a bare name, else
// MissingFileText: why ProgramExists gave false.
std::string MissingProgramText(const std::string& usedName);

// Lumo's own file of the documents an instance's vendor's program took and
// Lumo stopped waiting for (devcommon::THeldDocuments), for a program whose
// every document has a name of its own (PegasServer): "<id>.held" in the
// machine's Tmp folder, a "/", "\\", "%", a control character or a leading
// "." of the id written as "%XX". Empty (nothing remembered) for an
// instance outside any configuration, which has no Tmp folder of its own.
std::string HeldDocumentsFileName(const TLumoHwInstance& instance);
// The documents kept in that file.
THeldDocuments HeldDocumentsOf(const TLumoHwInstance& instance);
// What a vendor's program that takes its documents under one name
// (blocek.txt, fpc_req.txt) owes belongs to its folders, not to a till, a
// device's id or a run: "<watched file>.lumo-held" beside the file it
// watches, seen by every till and device entry that names that file. The
// documents an earlier Lumo kept in the instance's own file (above) move
// there first.
THeldDocuments ProgramHeldDocuments(const TLumoHwInstance& instance, const std::string& watchedFile);

}  // namespace devcommon
