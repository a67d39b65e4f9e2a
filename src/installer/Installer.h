#pragma once
// The installer's main routine: find the archive, load its table, unpack the
// install script and hand control to the script host.
#include "installer/PatcherScript.h"

#include <string>
#include <vector>

namespace installer {

inline constexpr const char* kScriptEntryName = "setup.ini";

// A message box with message + detail, the installer's caption and the error
// icon, owned by the current script's dialog when there is one.
void ShowInstallError(TInstallerUi& ui, const std::string& message, const std::string& detail);

// parameters: the command-line parameters (the last one, if any, names the
// archive file); programFile: the installer's own file, whose appended data
// is the archive without parameters. Always returns the exit code 0.
int RunInstaller(const std::vector<std::string>& parameters, const std::string& programFile,
                 const TInstallerServices& services);

} // namespace installer
