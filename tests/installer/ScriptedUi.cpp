/*
 * Replaces the real user interface in tests with in-memory dialogs and planned answers. DialogBox
 * builds a FakeDialog from the page template, lets the event handler initialise it, plays the
 * actions of the next planned visit and returns the result the dialog ended with. Message boxes
 * and folder requests are recorded and answered from preset values. Dialog texts stay in
 * windows-1250, as the scripts use them, while recorded box texts and browse titles are converted
 * to UTF-8.
 */
#include "ScriptedUi.h"

#include "installer/CodePage.h"

#include <gtest/gtest.h>

namespace installer::test {

FakeDialog::FakeDialog(const TDialogTemplate& page) : PageId(page.Id)
{
    for (const TDialogControl& c : page.Controls) {
        // Template texts are UTF-8 and are converted here, so later reads give the installer the
        // encoding it works with.
        Item item{c.Id, c.Kind, Utf8ToCp1250(c.Text), !c.Disabled};
        if (c.Kind == TControlKind::Icon)
            item.Icon = ihInstaller;
        Items.push_back(item);
    }
}

FakeDialog::Item* FakeDialog::Find(int id)
{
    // An id of -1 marks controls that cannot be addressed, so it matches nothing even when such
    // items exist.
    for (Item& item : Items)
        if (item.Id == id && id != -1)
            return &item;
    return nullptr;
}

bool FakeDialog::End(int result)
{
    // Only records the end; DialogBox looks at Ended between actions and leaves its loop.
    Ended = true;
    Result = result;
    return true;
}

bool FakeDialog::GetItemText(int id, std::string& text)
{
    Item* item = Find(id);
    if (!item)
        return false;
    text = item->Text;
    return true;
}

bool FakeDialog::SetItemText(int id, const std::string& text)
{
    Item* item = Find(id);
    if (!item)
        return false;
    item->Text = text;
    return true;
}

int FakeDialog::GetItemCheck(int id)
{
    Item* item = Find(id);
    return item ? item->Check : csUnchecked;
}

bool FakeDialog::SetItemCheck(int id, bool checked)
{
    Item* item = Find(id);
    if (!item)
        return false;
    item->Check = checked ? csChecked : csUnchecked;
    return true;
}

bool FakeDialog::SetItemIcon(int id, int iconHandle)
{
    Item* item = Find(id);
    if (!item)
        return false;
    // The return value tells whether an icon was set before, not whether the call worked; a
    // missing control gives false too.
    const bool had = item->Icon != ihNone;
    item->Icon = iconHandle;
    return had;
}

bool FakeDialog::EnableItem(int id, bool enable)
{
    Item* item = Find(id);
    if (!item)
        return false;
    // Returns the previous state, like ShowItem below: true here means the control was disabled
    // before the call.
    const bool wasDisabled = !item->Enabled;
    item->Enabled = enable;
    return wasDisabled;
}

bool FakeDialog::ShowItem(int id, bool show)
{
    Item* item = Find(id);
    if (!item)
        return false;
    const bool wasVisible = item->Visible;
    item->Visible = show;
    return wasVisible;
}

std::int32_t FakeDialog::SendItemMessage(int id, int message, const TMessageParam& wParam, const TMessageParam& lParam)
{
    switch (message) {
    case cmSetText: return SetItemText(id, lParam.Str) ? 1 : 0;
    case cmGetTextLength: {
        std::string text;
        return GetItemText(id, text) ? static_cast<std::int32_t>(text.size()) : 0;
    }
    case cmGetCheck: return GetItemCheck(id);
    case cmSetCheck: SetItemCheck(id, wParam.Int != 0); return 0;
    default: return 0;
    }
}

int ScriptedUi::MessageBox(TInstallerDialog* owner, const std::string& text, const std::string& caption, int type)
{
    Boxes.push_back({Cp1250ToUtf8(text), Cp1250ToUtf8(caption), type, owner != nullptr});
    // Without planned answers every box is confirmed with OK; otherwise the answers are used up in
    // order.
    if (BoxAnswers.empty())
        return idOk;
    const int answer = BoxAnswers.front();
    BoxAnswers.pop_front();
    return answer;
}

bool ScriptedUi::BrowseForFolder(TInstallerDialog*, const std::string& title, std::string& folder)
{
    BrowseTitles.push_back(Cp1250ToUtf8(title));
    folder = FolderAnswer;
    // An empty FolderAnswer plays the user cancelling the choice.
    return !folder.empty();
}

int ScriptedUi::DialogBox(int templateId, TInstallerDialog*, TDialogEvents& events, std::int32_t initParam)
{
    const TDialogTemplate* page = FindDialogTemplate(templateId);
    if (!page)
        return -1;
    FakeDialog dialog(*page);
    PagesShown.push_back(templateId);
    events.DialogInit(dialog, initParam);
    // A copy taken after initialisation and before any action, so tests see the page as it first
    // appeared.
    Snapshots.push_back(dialog);
    // A page that ends itself during initialisation is never shown to the user, so it uses up no
    // planned visit.
    if (!dialog.Ended) {
        if (Visits.empty() || Visits.front().Page != templateId) {
            ADD_FAILURE() << "page " << templateId << " opened without a planned visit";
            dialog.End(0);
        } else {
            const PageVisit visit = Visits.front();
            // Removed before the actions run, because a handler may open another page, whose own
            // visit must then be at the front. This is why the visit is copied first.
            Visits.pop_front();
            for (const UiAction& action : visit.Actions) {
                if (dialog.Ended)
                    break;
                FakeDialog::Item* item = dialog.Find(action.Id);
                switch (action.What) {
                case UiAction::Click:
                    // A user could not click a missing, disabled or hidden control, so the plan
                    // fails instead of calling the handler.
                    if (!item || !item->Enabled || !item->Visible)
                        ADD_FAILURE() << "page " << templateId << ": control " << action.Id << " cannot be clicked";
                    else
                        events.DialogCommand(dialog, action.Id, 0);
                    break;
                case UiAction::Type:
                    // The text is stored before the handler is told, so a handler that reads the
                    // control sees the new text.
                    if (item)
                        item->Text = action.Text;
                    events.DialogCommand(dialog, action.Id, 0x0300);
                    break;
                case UiAction::Close: events.DialogClose(dialog); break;
                case UiAction::Escape: events.DialogCommand(dialog, idCancel, 0); break;
                }
            }
            // A real dialog would wait here for more input. The test is failed and the page ended
            // with 0, so the run can go on.
            if (!dialog.Ended) {
                ADD_FAILURE() << "page " << templateId << " still open after its planned actions";
                dialog.End(0);
            }
        }
    }
    // Reached on every path once the dialog was initialised, so each DialogInit is paired with one
    // DialogDestroyed.
    events.DialogDestroyed(dialog);
    return dialog.Result;
}

} // namespace installer::test
