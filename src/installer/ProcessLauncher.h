#pragma once
// Starting what the script names: a program with an argument list (never
// through a shell), anything else opened with the desktop's default
// application through xdg-open.
#include "installer/InstallerUi.h"

namespace installer {

class TShellLauncher : public TProcessLauncher {
public:
    bool ExecuteFile(const std::string& file, const std::string& parameters, bool hidden, bool wait) override;
};

} // namespace installer
