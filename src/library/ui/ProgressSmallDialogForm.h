/*
 * Declares the compact counterpart of the normal window, with the same order of calls but no bar,
 * title or details. It takes TProgressState from the normal window's header, so a change to those
 * states affects both classes.
 */
#pragma once
#include <functional>
// The small progress window: a tool window with the turning wheel and the message.
#include "library/ui/MessageLogProc.h"
#include "library/ui/ProgressDialogForm.h"
#include <QDialog>
#include <string>

class QLabel;
class TWaitAnimation;

class TProgressSmallDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressSmallDlgForm(QWidget* parent = nullptr);
    ~TProgressSmallDlgForm() override;

    void SetCancelEnabled(bool enabled);
    void SetDialogCaption(const std::string& caption);
    void SetMessage(const std::string& text);
    void SetBeforeShowHook(TProgressHook hook) { hook_ = std::move(hook); }
    void ShowForm();
    void CloseForm();

    TProgressState State() const { return state_; }
    // Called when the user asks to cancel ("Přerušit", the close box, Esc).
    void SetOnCancelRequested(std::function<void()> handler) { onCancelRequested_ = std::move(handler); }
    bool AnimationRunning() const;
    QLabel* MessageLabel() const { return messageLbl_; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Restack();

    bool cancelEnabled_ = true;
    TProgressState state_ = psIdle;
    std::function<void()> onCancelRequested_;
    // Marks the request before calling the handler, so a repeated close or Esc finds a state other
    // than psShown and is ignored.
    void RequestCancel()
    {
        state_ = psCancelRequested;
        if (onCancelRequested_)
            onCancelRequested_();
    }
    // Set by CloseForm and cleared when closeEvent accepts; otherwise a close is refused.
    bool mayClose_ = false;
    TProgressHook hook_;
    // Kept from ShowProgressForm for the matching HideProgressForm.
    QPointer<QWidget> activeWindow_;
    TDisabledWindows disabledWindows_;
    TWaitAnimation* animation_;
    QLabel* messageLbl_;
};
