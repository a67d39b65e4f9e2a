#pragma once
// The installer's main routine: find the archive, load its table, unpack the
// install script and hand control to the script host.
#include "installer/PatcherScript.h"

#include <string>
#include <vector>

namespace installer {

inline constexpr const char* kScriptEntryName = "setup.ini";
// The exit code after a failure that kept the script from running.
inline constexpr int kExitStartUpFailed = 1;
// The exit code when the script ran but the install did not complete: a
// script error, its failure text shown, or a page no display could show.
inline constexpr int kExitNotInstalled = 1;

// A message box with message + detail, the installer's caption and the error
// icon, owned by the current script's dialog when there is one; the text also
// goes to the error output.
void ShowInstallError(TInstallerUi& ui, const std::string& message, const std::string& detail);

// parameters: the command-line parameters (the last one, if any, names the
// archive file); programFile: the installer's own file, whose appended data
// is the archive without parameters. The exit code: 0 once the install
// script ran through, kExitStartUpFailed when the archive or its script
// could not be read, kExitNotInstalled when the install did not complete;
// every such failure is reported first.
int RunInstaller(const std::vector<std::string>& parameters, const std::string& programFile,
                 const TInstallerServices& services);

} // namespace installer
