#pragma once
// Where the program keeps its data on Linux. Every folder comes back with a
// trailing "/" (the callers append file names directly), or empty when the
// machine has no such folder.
#include <string>

namespace platform {

// Machine-wide data: $PROGRAMDATA when set, else /var/lib.
std::string CommonAppDataFolder();
// The user's data: $XDG_DATA_HOME when set, else ~/.local/share.
std::string UserAppDataFolder();
// The temporary folder: $TMPDIR when set, else /tmp.
std::string TempFolder();
// The user's configuration: $XDG_CONFIG_HOME when set, else ~/.config.
std::string UserConfigFolder();
// The user's home folder ($HOME, else the password database).
std::string HomeFolder();

// A name written for Windows: it begins with a drive letter (C:\ProgramData\Lumo,
// c:/Lumo, D:) or with a server (\\server\share), or it is a relative name
// holding a backslash (Tmp\, Kasa\Tmp): Windows' separator, which Linux would
// take for one more character of a single name. A name that begins with "/"
// is a Linux name whatever follows (/srv/pokladňa\1/: a backslash there is
// part of the name).
bool IsWindowsPathName(const std::string& name);

// A Linux name as Lumo uses it: one that begins with "/" as it stands, a
// relative one under `base` (Lumo's base folder), never under the folder
// the program happens to be started from.
std::string UnderBaseFolder(const std::string& name, const std::string& base);

// A program's name as Lumo starts it: a bare name, without any "/"
// (VeriFi.sh), is a program the system looks up on PATH and stays as it
// is; any other as UnderBaseFolder has it (Pokladňa/VeriFi.sh under the base
// folder, /opt/verifi/VeriFi.sh as it stands).
std::string ProgramUnderBaseFolder(const std::string& name, const std::string& base);

// A whole name of a base folder that moved (`oldBase`, where it was) as it
// lies in the base folder's new place `newBase`: "/stará/Lumo/Data/In/"
// moved from "/stará/Lumo/" is "/nová/Lumo/Data/In/". The names compare by
// their text, doubled "/", "." and ".." resolved, since the old place may be
// gone or made again by someone else; a backslash is a character of a name.
// Empty for any other name: a relative one, one elsewhere, one that already
// lies under `newBase`, and every name when `oldBase` is the root.
std::string MovedBaseFolderName(const std::string& name, const std::string& oldBase, const std::string& newBase);

// Without XDG_RUNTIME_DIR (root in a console, a service) Qt warns on every
// start: a private folder "runtime-<uid>" in the temporary folder, mode
// 0700 and owned by this user, is set instead. Nothing changes when it is
// set already or such a folder cannot be had.
void EnsureRuntimeFolder();

// The folder with a trailing "/" (unchanged when empty or already there).
// Every path made of a folder and a name is joined through it: "/" is the
// one separator, a trailing backslash is a character of the folder's name.
std::string IncludeTrailingPathDelimiter(const std::string& folder);

}  // namespace platform
