#pragma once
// The installer's script host: the base library plus the installer's
// constants and built-ins (dialogs, message boxes, resources, registry, ini
// files, files and folders, programs, archive entries). Every event runs the
// whole script once, with MESSAGE, WPARAM and LPARAM telling which.
#include "installer/InstallerUi.h"
#include "installer/ScriptLib.h"
#include "installer/ZlibArchive.h"

#include "platform/IniFile.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace installer {

class TRegistryStore;

struct TInstallerServices {
    TInstallerUi* Ui = nullptr;
    TProcessLauncher* Launcher = nullptr;
    TRegistryStore* Registry = nullptr;
};

enum TInstallerEvent : int { evDestroyed = 0, evInitApp = 1, evInitDialog = 2, evClose = 3, evCommand = 4 };

class TPatcherScript;

class TPatcherMemory : public TBaseLibMemory, public TDialogEvents {
public:
    TPatcherMemory(TPatcherScript& script, const TInstallerServices& services);

    void AddIntConstant(const std::string& name, std::int32_t value);
    void Dispatch(int event, std::int32_t wParam, std::int32_t lParam);
    void PushDialog(TInstallerDialog* dialog);
    void PopDialog();

    // The dialog messages: what the dialog procedure did with them.
    void DialogInit(TInstallerDialog& dialog, std::int32_t initParam) override;
    void DialogCommand(TInstallerDialog& dialog, int id, int notifyCode) override;
    void DialogClose(TInstallerDialog& dialog) override;
    void DialogDestroyed(TInstallerDialog& dialog) override;
    bool DialogColour(int& sysColourIndex) override;

    TZLibUnpacker* Unpacker = nullptr; // set by the start-up; not owned
    bool Dispatched = false;
    // The install did not complete: the script failed, a page could not be
    // shown (no display), or the script showed its failure text (string 2).
    bool InstallFailed = false;
    // The text of the last error box the script showed: the failure page
    // names it on the error output as its reason.
    std::string LastErrorBox;
    bool FailurePageSaid = false;
    TInstallerDialog* CurrentDialog = nullptr;
    std::string ScriptText;
    std::vector<TInstallerDialog*> DialogStack;

private:
    void AddConstants();
    void AddDialogBuiltins();
    void AddSystemBuiltins();
    void AddFileBuiltins();
    void ArchiveFileCopy(TScript& s, TScriptValue& r);
    void SayIniRefusal(const std::string& file, const platform::TIniRefusal& refusal);

    TPatcherScript& FScript;
    TInstallerServices FServices;
    // The ini files whose refusal was said: (file, by a write's length).
    std::set<std::pair<std::string, bool>> FIniRefusalsSaid;
};

class TPatcherScript : public TScript {
public:
    explicit TPatcherScript(const TInstallerServices& services);
    ~TPatcherScript() override;
    TPatcherMemory& Memory() { return *FMemory; }

private:
    std::unique_ptr<TPatcherMemory> FMemory;
};

// The running installer's script, for its error box; set by the start-up.
extern TPatcherScript* CurrentScript;

// Script paths to file-system paths: "\" separates folders like "/".
std::string ScriptPathToFs(const std::string& scriptPath);
// True for an archive entry name that stays inside the current folder.
bool IsSafeEntryName(const std::string& name);

} // namespace installer
