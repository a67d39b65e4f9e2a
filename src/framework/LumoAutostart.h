#pragma once
// "Start with the system": an XDG autostart entry "lumo.desktop" that holds
// the program path, in the machine's autostart folder (first of
// $XDG_CONFIG_DIRS, else /etc/xdg) or, when that is not writable, in the
// user's ($XDG_CONFIG_HOME, else ~/.config).
#include <string>

// Removes the entry and, when enabled, writes it again with the program
// path. Failures are swallowed: saving the configuration goes on.
void ApplyLaunchOnStartUp(bool enabled);
// Where the entry goes (for the dialogs and tests).
std::string MachineAutostartFile();
std::string UserAutostartFile();
