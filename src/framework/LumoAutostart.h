#pragma once
// "Start at login": an XDG autostart entry in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart). Each entry starts
// Lumo on one base folder: its Exec line sets PROGRAMDATA so that the Lumo
// it starts finds the same folder, and its key X-Lumo-BaseFolder names that
// folder. Several Lumos on different base folders each keep their own entry;
// an entry is only ever written or removed for its own base folder, and
// entries of the machine (/etc/xdg/autostart) are never touched.
#include <string>

// The key of the entry that names its base folder.
inline constexpr const char* AutostartBaseFolderKey = "X-Lumo-BaseFolder";

// Writes (enabled) or removes (not enabled) the entry of `baseFolder` for the
// program file `program`. False with a Czech `error` when the entry could
// not be written or removed; an entry of another base folder stays as it is.
bool ApplyLaunchOnStartUp(bool enabled, const std::string& baseFolder, const std::string& program,
                          std::string& error);
// The user's autostart folder, ending with "/"; empty without a home.
std::string UserAutostartFolder();
// The entry that starts `baseFolder`; empty when there is none.
std::string AutostartFileOf(const std::string& baseFolder);
