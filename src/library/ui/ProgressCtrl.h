#pragma once
// Keeps the texts and settings of a progress window and owns the window.
// Windows open at the same time are placed one below the other.
#include "library/ui/MessageLogTypes.h"
#include <QObject>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TProgressDlgForm;
class TProgressSmallDlgForm;
class TProgressCtrl;

// One open progress window in the shared list.
struct TProgressWindowSlot {
    const TProgressCtrl* Owner;
    int Left;
    int Bottom;
};

// The shared list of open progress windows (a copy, for inspection).
std::vector<TProgressWindowSlot> ProgressWindowSlots();

class TProgressCtrl : public QObject {
    Q_OBJECT
public:
    explicit TProgressCtrl(QObject* owner = nullptr);
    ~TProgressCtrl() override;

    const std::string& DialogCaption() const { return dialogCaption_; }
    void SetDialogCaption(const std::string& v);
    const std::string& TitleMessage() const { return titleMessage_; }
    void SetTitleMessage(const std::string& v);
    const std::string& MessageText() const { return messageText_; }
    void SetMessageText(const std::string& v);
    const std::string& DetailMessage() const { return detailMessage_; }
    void SetDetailMessage(const std::string& v);
    int CountProgress() const { return countProgress_; }
    void SetCountProgress(int v);
    bool CancelEnabled() const { return cancelEnabled_; }
    void SetCancelEnabled(bool v);
    // Called when the user asks to cancel in the window.
    void SetOnCancel(std::function<void()> handler);
    TProgressType ProgressType() const { return progressType_; }
    void SetProgressType(TProgressType v);

    void ShowProgress();
    void CloseProgress();

    TProgressDlgForm* NormalForm() const { return normal_.get(); }
    TProgressSmallDlgForm* SmallForm() const { return small_.get(); }
    // The window now in use, or none.
    QWidget* Window() const;

    // The screen area that placing keeps the windows in; tests fix it.
    static void SetScreenArea(const QRect& area);

private:
    void CreateNormalForm();
    void CreateSmallForm();
    void Place(QWidget* form);
    void RemoveSlot();

    std::string dialogCaption_;
    std::string titleMessage_;
    std::string messageText_;
    std::string detailMessage_;
    int countProgress_ = 100;
    bool cancelEnabled_ = true;
    std::function<void()> onCancel_;
    TProgressType progressType_ = tptNormal;
    std::unique_ptr<TProgressDlgForm> normal_;
    std::unique_ptr<TProgressSmallDlgForm> small_;
};
