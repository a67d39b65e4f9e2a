#pragma once
// What the script host needs of a screen and of the system: dialogs, message
// boxes, the folder chooser and a launcher. The Qt pieces implement these for
// the real installer; tests answer them with scripted drivers. Texts crossing
// these interfaces are windows-1250 byte strings, like every script value;
// paths are file-system paths.
#include <cstdint>
#include <string>

namespace installer {

// Message box types and results, as the scripts know them.
enum TMessageBoxFlags : int {
    mbOk = 0,
    mbOkCancel = 1,
    mbAbortRetryIgnore = 2,
    mbYesNoCancel = 3,
    mbYesNo = 4,
    mbRetryCancel = 5,
    mbButtonMask = 0x0F,
    mbIconError = 0x10,
    mbIconQuestion = 0x20,
    mbIconWarning = 0x30,
    mbIconInformation = 0x40,
    mbIconMask = 0xF0,
    mbDefButtonMask = 0xF00,
    mbSetForeground = 0x10000,
};

enum TDialogResultId : int { idOk = 1, idCancel = 2, idAbort = 3, idRetry = 4, idIgnore = 5, idYes = 6, idNo = 7 };

// Icon handles given to scripts: the installer's own icon and the system icons.
enum TIconHandle : int {
    ihNone = 0,
    ihInstaller = 0x10001,
    ihApplication = 32512,
    ihError = 32513,
    ihQuestion = 32514,
    ihWarning = 32515,
    ihInformation = 32516,
    ihWinLogo = 32517,
};

// A parameter of a control message: an integer, or a string passed by address.
struct TMessageParam {
    bool IsString = false;
    std::int32_t Int = 0;
    std::string Str;
};

// Control messages the dialog stand-in understands.
enum TControlMessage : int {
    cmSetText = 0x000C,
    cmGetTextLength = 0x000E,
    cmGetCheck = 0x00F0,
    cmSetCheck = 0x00F1,
};

// Button check states as the button reports them.
enum TCheckState : int { csUnchecked = 0, csChecked = 1, csIndeterminate = 2 };

// One open dialog. Controls are found by id; a missing control makes every
// operation fail.
class TInstallerDialog {
public:
    virtual ~TInstallerDialog() = default;
    virtual bool End(int result) = 0;
    virtual bool GetItemText(int id, std::string& text) = 0;
    virtual bool SetItemText(int id, const std::string& text) = 0;
    virtual int GetItemCheck(int id) = 0;
    virtual bool SetItemCheck(int id, bool checked) = 0;
    // True when the control showed an icon before.
    virtual bool SetItemIcon(int id, int iconHandle) = 0;
    // True when the control was disabled before.
    virtual bool EnableItem(int id, bool enable) = 0;
    // True when the control was visible before.
    virtual bool ShowItem(int id, bool show) = 0;
    virtual std::int32_t SendItemMessage(int id, int message, const TMessageParam& wParam, const TMessageParam& lParam) = 0;
};

// The messages of an open dialog, as the script host handles them.
class TDialogEvents {
public:
    virtual ~TDialogEvents() = default;
    virtual void DialogInit(TInstallerDialog& dialog, std::int32_t initParam) = 0;
    virtual void DialogCommand(TInstallerDialog& dialog, int id, int notifyCode) = 0;
    virtual void DialogClose(TInstallerDialog& dialog) = 0;
    virtual void DialogDestroyed(TInstallerDialog& dialog) = 0;
    // The system colour index the dialog's background should take, if any.
    virtual bool DialogColour(int& sysColourIndex) = 0;
};

class TInstallerUi {
public:
    virtual ~TInstallerUi() = default;
    // Returns the id of the chosen button (idOk ...).
    virtual int MessageBox(TInstallerDialog* owner, const std::string& text, const std::string& caption, int type) = 0;
    // Modal; the events are called from inside. The result EndDialog gave, or
    // -1 when there is no such template.
    virtual int DialogBox(int templateId, TInstallerDialog* owner, TDialogEvents& events, std::int32_t initParam) = 0;
    // False and "" when cancelled.
    virtual bool BrowseForFolder(TInstallerDialog* owner, const std::string& title, std::string& folder) = 0;
    // False where nobody sees a window (no display): the installer's own
    // error reports then go to the error output alone.
    virtual bool ShowsWindows() const { return true; }
};

// Starts a program or opens a document.
class TProcessLauncher {
public:
    virtual ~TProcessLauncher() = default;
    virtual bool ExecuteFile(const std::string& file, const std::string& parameters, bool hidden, bool wait) = 0;
};

} // namespace installer
