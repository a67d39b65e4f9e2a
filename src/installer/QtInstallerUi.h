#pragma once
// The installer's screen on Qt: the pages built from the dialog table, run
// modally in a nested event loop, message boxes with the button sets the
// scripts know, and the folder chooser.
#include "installer/DialogTemplates.h"
#include "installer/InstallerUi.h"

#include <QDialog>
#include <QPixmap>
#include <vector>

class QLabel;

namespace installer {

QPixmap IconPixmap(int iconHandle);

class TQtDialog : public QDialog, public TInstallerDialog {
    Q_OBJECT
public:
    TQtDialog(const TDialogTemplate& page, QWidget* parent, TDialogEvents& events);

    bool End(int result) override;
    bool GetItemText(int id, std::string& text) override;
    bool SetItemText(int id, const std::string& text) override;
    int GetItemCheck(int id) override;
    bool SetItemCheck(int id, bool checked) override;
    bool SetItemIcon(int id, int iconHandle) override;
    bool EnableItem(int id, bool enable) override;
    bool ShowItem(int id, bool show) override;
    std::int32_t SendItemMessage(int id, int message, const TMessageParam& wParam, const TMessageParam& lParam) override;

    // The first control with that id, as the dialog manager finds it.
    QWidget* Item(int id) const;
    bool Ended() const { return FEnded; }
    int EndResult() const { return FResult; }
    int RunModal();
    void ApplyColour(int sysColourIndex);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override {}

private:
    void AddControl(const TDialogControl& control);

    TDialogEvents& FEvents;
    std::vector<std::pair<int, QWidget*>> FItems;
    bool FEnded = false;
    bool FRunning = false;
    int FResult = 0;
};

class TQtInstallerUi : public TInstallerUi {
public:
    // headless: no one can see a window (no display). Message boxes then go
    // to the error output and give the answer that cancels; pages cannot be
    // shown (DialogBox fails with -1) and no folder can be chosen.
    explicit TQtInstallerUi(bool headless = false) : FHeadless(headless) {}

    int MessageBox(TInstallerDialog* owner, const std::string& text, const std::string& caption, int type) override;
    int DialogBox(int templateId, TInstallerDialog* owner, TDialogEvents& events, std::int32_t initParam) override;
    // Opens at the folder the page's edit field names (or the nearest one of
    // its parents that exists).
    bool BrowseForFolder(TInstallerDialog* owner, const std::string& title, std::string& folder) override;
    bool ShowsWindows() const override { return !FHeadless; }

private:
    bool FHeadless;
};

} // namespace installer
