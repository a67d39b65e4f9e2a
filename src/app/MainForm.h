#pragma once
// Lumo's main window. Where a tray host runs it is never shown: the shop
// works with the tray icon; on a desktop without one it stands in for it.
// It fixes the folders, keeps the ".ini" file, owns the engine, starts and
// stops it, drives the read timer and shows the engine's state in the tray.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/LumoTrayIcons.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QSystemTrayIcon;
class QTimer;
class TLumoIntake;
class TLumoMachine;
namespace platform {
class TIniFile;
}

// Where Lumo keeps its files, fixed at start-up.
struct TLumoFolders {
    std::string base;  // every folder ends with "/"
    std::string cfgPath;
    std::string iniPath;
    std::string dirIn;
    std::string dirOut;
    std::string dirArchive;
    std::string dirTmp;
    // Why the configured base folder is not used (empty when it is), for
    // the operator: requests dropped there would never be read.
    std::string notice;
    bool noticeForTray = false;  // the configured folder exists: someone set it up
};

class TMainForm : public QWidget {
public:
    static constexpr const char* Caption = "Lumo";

    // FormCreate: folders, ".ini", engine. `programPath` is the program file.
    explicit TMainForm(const std::string& programPath, QWidget* parent = nullptr);
    // FormDestroy: writes the ".ini", frees the tray icon and the engine.
    ~TMainForm() override;

    // The base folder: "Lumo" in the machine's data folder, else in the
    // user's, else beside the program; the first one Lumo can write in.
    // A starting Lumo makes the folder it takes; `makeFolders` false only
    // looks: a missing folder counts when it could be made.
    static TLumoFolders ResolveFolders(const std::string& programPath, bool makeFolders = true);

    TLumoMachine* Machine() const { return machine_.get(); }
    TLumoIntake* Intake() const { return intake_.get(); }
    const TLumoFolders& Folders() const { return folders_; }
    const std::string& CfgPath() const { return cfgPath_; }
    bool Ace() const { return ace_; }
    std::uint32_t ProcessedCount() const { return processed_; }
    QSystemTrayIcon* TrayIcon() const { return trayIcon_.get(); }
    TLumoTrayState TrayState() const { return trayState_; }

    // lumo.ini by the rules of the Windows profile functions: a value is
    // its line's text, and a write replaces only its own line.
    void ReadIni();
    void WriteIni();

    // False when the engine could not start (its TCP port is taken);
    // `error` then says why and the engine stays stopped.
    bool Start(std::string& error);
    void Stop();
    bool IsRunning() const;

    void CreateTrayIcon();
    void SetTrayState(TLumoTrayState state);
    // On a desktop: the tray icon, and while no tray host runs (none at all,
    // or one that starts after Lumo) the main window in its place, so that
    // Start, Stop, configuration and exit stay within reach.
    void WatchTrayHost();
    // Called when a tray host comes or goes (the watch polls for it).
    void TrayHostChanged(bool available);
    // The icon sits in a running tray host.
    bool TrayShown() const;
    // Moves the window so that it and its title bar lie inside `area` (the
    // screen), unless the kept position does so already.
    void PlaceInside(const QRect& area);
    // Shows the window, with its title bar on the primary screen.
    void BringIntoView();
    // State, intake mode and, when stopped for a reason, the reason.
    QString TrayToolTip() const;
    // Why the last start failed; empty after a successful start.
    const std::string& StopReason() const { return stopReason_; }
    void UpdateMenus();
    std::string NextSpinnerText();

    // The read tick.
    void TimerReadTimer();
    void MenuItemStartStopClick();
    // Ends the program once the current request is answered.
    void pmExit1Click();
    // A message for the shop: in a box where a screen can show one, and on
    // the error output in any case.
    void ShowMessage(const std::string& text);
    // What the technician must read about the configuration file before
    // going on: a warning box through the message interface where someone
    // can see it (or answers it), and the error output in any case.
    void ShowWarning(const std::string& text);
    // What loading the configuration did that the shop must know (a damaged
    // file set aside, a backup loaded); empty when nothing. It goes to the
    // error output at once and stays in the main window; once the program
    // runs it is shown as a tray message, else in a box where a screen can
    // show one, and a file set aside or replaced by its backup brings the
    // main window up.
    const std::string& CfgNotice() const { return cfgNotice_; }
    // A warning in the tray's balloon; false when there is no tray to show it.
    bool ShowTrayWarning(const std::string& text);
    void ShowCfgNotice();
    // A file of the input folder was refused for good: on a desktop the tray
    // says which and why (once per file).
    void FileRejected(const std::string& path, const std::string& reason);
    // What the tray said last about a refused file; empty when nothing.
    const std::string& LastRejectedNotice() const { return lastRejectedNotice_; }
    // Runs a read tick as soon as the event loop is free (a TCP/IP request
    // has arrived); the periodic tick goes on as before.
    void ScheduleReadTick();

    QLabel* LabelCount() const { return labelCount_; }
    // The configuration notice, in the window for as long as Lumo runs.
    QLabel* LabelCfgNotice() const { return labelCfgNotice_; }
    QLabel* LabelProgressMark() const { return labelProgressMark_; }
    QAction* MenuItemStartStop() const { return menuItemStartStop_; }
    QAction* MenuItemCfg() const { return menuItemCfg_; }
    QAction* MenuItemAbout() const { return menuItemAbout_; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildWindow();
    void BuildTrayMenu();
    void CreateMachine();
    // The ini names a configuration that is not there: said, and either
    // the one a moved base folder carries is taken, or the empty one.
    void CfgFileMissing(const std::string& named);
    // The folder of the configuration the ini names, "/" at its end.
    std::string NamedCfgFolder() const;
    // The ini names another base folder's configuration that is there, and
    // this base folder's own lumo.cfg is an earlier Lumo's of that place:
    // the sentence that says it is not used, and how to use it again.
    // Empty otherwise.
    std::string OwnCfgUnused() const;
    // The configuration's name Lumo writes into an ini it makes.
    std::string DefaultCfgName() const;
    // Where the loaded configuration's folders lie when the shop should
    // know: under the place the base folder was moved from (used here), or,
    // for the configuration of a base folder copied elsewhere, outside this
    // base folder; empty otherwise.
    std::string FoldersNotice() const;
    // The configuration names machine folders whole in a folder that is not
    // there (a moved base folder's old place once the ini names lumo.cfg, a
    // share not mounted): one notice per such folder, said before Lumo makes
    // it afresh and works there. Empty when none.
    std::vector<std::string> FoldersNotThereNotices() const;
    // Konfigurace opens on lumo.cfg as it is now: read again, and the run
    // goes on with it. One that cannot be read is said, and what the run
    // holds stays.
    void ReadCfgAgain();
    void Processing();
    void Processed();
    // A dialog's event loop nests inside whatever runs below it: opened
    // while a request waits for its device (an action of the tray's menu
    // comes in through that wait), it would hold the request's answer until
    // the dialog closed. False when no request is in run (also between two
    // requests of a batch): the caller opens its dialog now. Else `open`
    // runs once none is, before the next request of the batch begins (a
    // dialog asked for again meanwhile opens once; none once Lumo ends),
    // and true.
    bool DeferredWhileRequestRuns(const std::string& which, std::function<void()> open);
    void OpenWhenNoRequestRuns(const std::string& which);
    // Between two requests of a batch: the dialogs asked for while the one
    // before ran open before the next one begins.
    void OpenDueDialogs();
    void MenuItemCfgClick();
    void Oprogramu1Click();
    void pmRestoreClick();
    void UpdateToolTip();
    // False when the lock file cannot be taken for another reason than a
    // second Lumo holding it (the folder belongs to another user, say).
    bool CheckLock(std::string& error);
    // Why the TCP/IP intake could not start: address, port, the reason and,
    // when the port is taken, who likely holds it.
    std::string PortErrorText(const std::string& reason) const;

    std::unique_ptr<platform::TIniFile> ini_;
    std::uint32_t processed_ = 0;
    std::uint8_t activity_ = 0;
    std::unique_ptr<TLumoMachine> machine_;
    // Hands its requests to machine_: made after it and freed before it.
    std::unique_ptr<TLumoIntake> intake_;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
    std::string cfgPath_;
    std::string programPath_;
    bool ace_ = true;
    bool cfgDialogOpen_ = false;
    bool exiting_ = false;
    bool trayHostSeen_ = false;
    std::string stopReason_;
    QTimer* trayWatch_ = nullptr;
    std::string cfgNotice_;
    std::string iniNotice_;  // the ini named a configuration that is gone
    bool cfgNamed_ = false;    // the ini has a CfgFileName line: the shop's, never rewritten
    std::string cfgNameRead_;  // its text as read
    bool cfgMissing_ = false;  // it names a file that is not there: the empty configuration
    bool cfgOutside_ = false;  // it names the configuration of another base folder (a copy's original)
    std::string movedFrom_;    // the place this base folder was moved from, as the ini names it
    bool iniUnread_ = false;   // it is there but was not read (too long, a link to nothing): never written
    bool positionKept_ = false;  // the ini held the window's position
    bool everShown_ = false;     // the window has a place of its own to keep
    std::set<std::string> rejectedTold_;
    std::string lastRejectedNotice_;
    bool tickScheduled_ = false;
    std::map<std::string, std::function<void()>> dialogsDue_;  // asked for while a request was in run

    TLumoFolders folders_;
    TLumoTrayState trayState_ = TLumoTrayState::Stopped;

    QTimer* timerRead_ = nullptr;
    QLabel* labelProcessed_ = nullptr;
    QLabel* labelCount_ = nullptr;
    QLabel* labelProgressMark_ = nullptr;
    QLabel* labelCfgNotice_ = nullptr;
    // The window stays open (not minimised into the tray) until the shop
    // has seen what became of its configuration file.
    bool keepInView_ = false;
    QPushButton* buttonStart_ = nullptr;
    QPushButton* buttonStop_ = nullptr;
    QMenu* pmTray_ = nullptr;
    QAction* pmRestore_ = nullptr;
    QAction* menuItemAbout_ = nullptr;
    QAction* menuItemStartStop_ = nullptr;
    QAction* menuItemCfg_ = nullptr;
    QAction* pmExit1_ = nullptr;
    QMenuBar* mainMenuSetup_ = nullptr;
    QAction* oprogramu1_ = nullptr;
};
