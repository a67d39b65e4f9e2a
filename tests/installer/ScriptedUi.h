#pragma once
// A screen that plays a planned user: pages are modelled on the installer's
// dialog table, the planned clicks and typing reach the script host as the
// real dialogs deliver them, and message boxes and the folder chooser give
// planned answers. Everything shown is recorded for the assertions.
#include "installer/DialogTemplates.h"
#include "installer/InstallerUi.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace installer::test {

struct UiAction {
    enum Kind { Click, Type, Close, Escape } What;
    int Id = 0;
    std::string Text = {}; // windows-1250, for Type
};

struct PageVisit {
    int Page;
    std::vector<UiAction> Actions;
};

class FakeDialog : public TInstallerDialog {
public:
    struct Item {
        int Id;
        TControlKind Kind;
        std::string Text; // windows-1250
        bool Enabled;
        bool Visible = true;
        int Check = csUnchecked;
        int Icon = ihNone;
    };
    explicit FakeDialog(const TDialogTemplate& page);

    bool End(int result) override;
    bool GetItemText(int id, std::string& text) override;
    bool SetItemText(int id, const std::string& text) override;
    int GetItemCheck(int id) override;
    bool SetItemCheck(int id, bool checked) override;
    bool SetItemIcon(int id, int iconHandle) override;
    bool EnableItem(int id, bool enable) override;
    bool ShowItem(int id, bool show) override;
    std::int32_t SendItemMessage(int id, int message, const TMessageParam& wParam, const TMessageParam& lParam) override;

    Item* Find(int id);
    int PageId;
    std::vector<Item> Items;
    bool Ended = false;
    int Result = 0;
};

struct ShownBox {
    std::string Text;    // UTF-8
    std::string Caption; // UTF-8
    int Type;
    bool Owned;
};

class ScriptedUi : public TInstallerUi {
public:
    int MessageBox(TInstallerDialog* owner, const std::string& text, const std::string& caption, int type) override;
    int DialogBox(int templateId, TInstallerDialog* owner, TDialogEvents& events, std::int32_t initParam) override;
    bool BrowseForFolder(TInstallerDialog* owner, const std::string& title, std::string& folder) override;

    std::deque<PageVisit> Visits;
    std::deque<int> BoxAnswers; // idOk when empty
    std::string FolderAnswer;   // file-system path; "" cancels

    std::vector<int> PagesShown;
    std::vector<ShownBox> Boxes;
    std::vector<std::string> BrowseTitles; // UTF-8
    // The pages' controls as the user saw them after INITDIALOG.
    std::vector<FakeDialog> Snapshots;
};

class RecordingLauncher : public TProcessLauncher {
public:
    struct Call {
        std::string File, Parameters;
        bool Hidden, Wait;
    };
    bool ExecuteFile(const std::string& file, const std::string& parameters, bool hidden, bool wait) override
    {
        Calls.push_back({file, parameters, hidden, wait});
        return Answer;
    }
    std::vector<Call> Calls;
    bool Answer = true;
};

} // namespace installer::test
