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
// c:/Lumo, D:) or with a server (\\server\share). Taken as a Linux name it
// would make a file or folder literally so named in the current folder. A
// backslash anywhere else is part of a Linux name (/srv/pokladňa\1/).
bool IsWindowsPathName(const std::string& name);

// Without XDG_RUNTIME_DIR (root in a console, a service) Qt warns on every
// start: a private folder "runtime-<uid>" in the temporary folder, mode
// 0700 and owned by this user, is set instead. Nothing changes when it is
// set already or such a folder cannot be had.
void EnsureRuntimeFolder();

// The folder with a trailing "/" (unchanged when empty or already there).
std::string IncludeTrailingPathDelimiter(const std::string& folder);

}  // namespace platform
