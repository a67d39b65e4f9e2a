/*
 * Declares a window that its owner fills through setters, opens with ShowForm and must close with
 * CloseForm. In between, the user can only ask for a cancel, which is seen through State or the
 * handler; the owner decides when to stop. Handler and hook should be set before ShowForm, since
 * the hook is passed on there and events are already processed in that call.
 */
#pragma once
#include <functional>
// The normal progress window: title, message, optional detail text, a progress
// bar or the turning wheel, and the "Přerušit" button. Shown without blocking.
#include "library/ui/MessageLogProc.h"
#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class TColorManager;
class TvuFlatBtn;
class TWaitAnimation;

// Goes from psIdle to psShown in ShowForm, and to psCancelRequested when the user asks to cancel.
// CloseForm leads back to psIdle from either.
enum TProgressState : std::uint8_t { psIdle = 0, psShown = 1, psCancelRequested = 2 };

class TProgressDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressDlgForm(QWidget* parent = nullptr);
    ~TProgressDlgForm() override;

    void SetRegistryKey(const std::string& key);
    void SetCancelEnabled(bool enabled);
    void SetCountProgress(int count);
    void SetDialogCaption(const std::string& caption);
    void SetTitle(const std::string& title);
    void SetMessage(const std::string& text);
    void SetDetailMessage(const std::string& text);
    void SetBeforeShowHook(TProgressHook hook) { hook_ = std::move(hook); }
    void ShowForm();
    void CloseForm();

    TProgressState State() const { return state_; }
    // Called when the user asks to cancel ("Přerušit", the close box, Esc).
    void SetOnCancelRequested(std::function<void()> handler) { onCancelRequested_ = std::move(handler); }
    // Gives the user's choice, which can be true while no detail text exists and the panel is
    // hidden.
    bool DetailVisible() const { return detailVisible_; }
    bool DetailSwitchVisible() const;
    bool AnimationRunning() const;
    bool ProgressBarVisible() const;
    int ProgressMinimum() const;
    int ProgressMaximum() const;
    int ProgressValue() const;
    int TextLeft() const;
    QPushButton* CancelButton() const { return cancelBut_; }
    QString TitleText() const;
    QString MessageText() const;

    void DetailsButClick();
    void CancelButClick();

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void SetLabelText(QLabel* label, const QString& text);
    void UpdateDetail();
    void Restack();
    void ApplyLineColor();

    std::string registryKey_;
    bool cancelEnabled_ = true;
    int countProgress_ = 0;
    bool hasDetailMessage_ = false;
    bool detailVisible_ = false;
    TProgressState state_ = psIdle;
    std::function<void()> onCancelRequested_;
    // The state changes before the handler runs, so a handler that reads State sees the request,
    // and one that processes events cannot be called a second time. Callers check for psShown
    // first.
    void RequestCancel()
    {
        state_ = psCancelRequested;
        if (onCancelRequested_)
            onCancelRequested_();
    }
    // True only from CloseForm until closeEvent accepts; it tells the owner's close from the
    // user's.
    bool mayClose_ = false;
    TProgressHook hook_;
    // Filled by ShowProgressForm and handed to HideProgressForm, so both must stay untouched while
    // the window is shown.
    QPointer<QWidget> activeWindow_;
    TDisabledWindows disabledWindows_;

    TColorManager* colorManager_;
    QWidget* messageArea_;
    QWidget* iconPanel_;
    TWaitAnimation* animation_;
    QWidget* indentPanel_;
    QWidget* textPanel_;
    QLabel* titleLbl_;
    QLabel* messageLbl_;
    QWidget* detailPanel_;
    QLabel* detailLbl_;
    QWidget* progressPanel_;
    QProgressBar* progressBar_;
    QWidget* buttonBar_;
    QWidget* barLine_;
    QPushButton* cancelBut_;
    QWidget* switchPanel_;
    TvuFlatBtn* detailsBut_;
    QLabel* detailsLbl_;
    // Lower limit; the constructor widens it when the caption needs more room.
    int switchWidth_ = 116;
};
