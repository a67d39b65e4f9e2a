#pragma once
// Base of every dialog of the configuration and of the device dialogs. It
// gets the ".ini" settings store, the read-only flag and the configuration
// before it is shown, keeps its window position in the ".ini" file under its
// component name (each value's line replaced when it closes), and offers what
// a device dialog needs to talk to a device: the connection test, the
// identification and one request under the wait window, with the exchange
// kept in the archive like that of a request.
#include <QRect>
#include <QDialog>
#include <memory>
#include <set>
#include <string>

class QWidget;
class TLumoCfg;
class TLumoHwInstance;
class TPOSSRequest;
class TPOSSResponse;
namespace platform {
class TIniFile;
}

class TBaseForm : public QDialog {
public:
    // `componentName` names the ".ini" section of the window position
    // ("CfgForm", "CallerForm", ...); it is also the dialog's object name.
    explicit TBaseForm(const QString& componentName, QWidget* parent = nullptr);
    ~TBaseForm() override;

    // Keeps the three; descendants call it first and then disable their OK
    // button when read-only.
    virtual void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg);

    platform::TIniFile* SettingsStore() const { return settingsStore_; }
    TLumoCfg* Cfg() const { return cfg_; }
    bool ReadOnly() const { return readOnly_; }

    // Shows this dialog modally (through the replaceable modal runner).
    int ExecModal();

    // "Komunikace proběhla neúspěšně.", with the detail when one is given.
    void ShowError(const std::string& detail = {});
    // "Komunikace proběhla úspěšně.".
    void ShowSuccess();
    // The instance's readiness exchange under the wait window; an exception
    // from the device counts as failure.
    bool TestDevice(TLumoHwInstance& instance, bool identifyMode, bool showFailure, bool showSuccess,
                    bool showWait);
    bool IdentifyWithMessages(TLumoHwInstance& instance, bool showSuccess);
    // Runs the request on the instance (after a connection test when asked)
    // and keeps the exchange in the archive when the machine archives.
    // Nothing, with ok false, without a request or after a failed test. An
    // exception of the device passes to the caller once the wait window is closed.
    std::unique_ptr<TPOSSResponse> Communicate(TLumoHwInstance& instance, TPOSSRequest* request,
                                               const std::string& caption, bool testFirst, bool& ok);

    // Values that the user did not change are stored as they were loaded:
    // a field that a model dialog tracks is marked when the user edits it
    // (typing, choosing, clicking), not when the dialog fills it. A numeric
    // field reports every change: fill it with its signals blocked (or clear
    // the marks after filling).
    void TrackEdits(QWidget* widget);
    void MarkEdited(const QWidget* widget);
    bool WasEdited(const QWidget* widget) const;
    void ClearEdits();

    // Closes the dialog; the window position is kept first. OK is refused,
    // with the reason, while a numeric field shows a typed number outside its
    // range: the field's page comes to the front and the field gets the focus.
    void done(int result) override;
    // The first shown numeric field whose typed number lies outside its range
    // is named with the reason; false then.
    bool NumbersInRange();

protected:
    void showEvent(QShowEvent* event) override;
    // The window position is restored when shown and kept when closed.
    virtual void FormShow();
    virtual void FormClose();
    // The dialog grew from `before` to what its own layout needs (pages
    // shown or hidden for the values it holds): that is no place the shop
    // chose, so a dialog not moved or resized before still counts as closed
    // where it opened.
    void GrewToItsLayout(const QRect& before);

private:
    void RestorePosition();
    void KeepPosition();

    platform::TIniFile* settingsStore_ = nullptr;
    // Where the dialog opened: a dialog closed where it opened writes nothing.
    QRect openedAt_;
    TLumoCfg* cfg_ = nullptr;
    bool readOnly_ = false;
    std::set<const QWidget*> edited_;
};
