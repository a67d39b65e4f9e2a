#pragma once
// The two entry points through which every message of the program reaches the
// user. A headless run or a test installs an answerer instead of the dialog.
#include "library/ui/MessageLogTypes.h"
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

// The caller's message types (values of the classic message-dialog types).
enum TMsgDlgType : int { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// The caller's buttons: bit n of a button set stands for value n.
enum TMsgDlgBtn : int {
    mbYes = 0,
    mbNo = 1,
    mbOK = 2,
    mbCancel = 3,
    mbAbort = 4,
    mbRetry = 5,
    mbIgnore = 6,
    mbAll = 7,
    mbClose = 8,
    mbHelp = 9,
    mbContinue = 10,
};
using TMsgDlgButtons = std::uint16_t;

constexpr TMsgDlgButtons MsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
{
    TMsgDlgButtons set = 0;
    for (TMsgDlgBtn b : buttons)
        set = TMsgDlgButtons(set | (1u << b));
    return set;
}

// Modal results of the buttons.
constexpr std::uint16_t mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                        mrNo = 7, mrAll = 8, mrClose = 9, mrContinue = 11;

std::uint16_t MessDlg(const std::string& msg, int dlgType, TMsgDlgButtons buttons, std::int32_t helpCtx,
                      std::int32_t countDown = 0, int defaultButton = mbOK);
std::uint16_t MessDlgEx(const std::string& title, const std::string& msg, const std::string& detailMsg,
                        int dlgType, TMsgDlgButtons buttons, std::int32_t helpCtx, std::int32_t countDown = 0,
                        int defaultButton = mbOK);

// The converted call as the dialog would show it.
struct TMessDlgRequest {
    std::string Title;          // as passed; the dialog shows the type's default title when empty
    std::string Msg;
    std::string DetailMsg;
    TMessageType Type = mltInformation;
    TDialogButtonKinds Kinds = 0;
    std::int32_t HelpContext = 0;
    std::int32_t CountDown = 0;
    std::uint8_t DefaultKind = dbkOK;

    bool Has(TDialogButtonKind k) const { return Kinds & KindBit(k); }
    // The title the dialog shows.
    std::string ShownTitle() const;
};

// Answers message boxes instead of the user.
class IMessDlgAnswerer {
public:
    virtual ~IMessDlgAnswerer() = default;
    virtual std::uint16_t Answer(const TMessDlgRequest& request) = 0;
};

// nullptr restores the real dialog; the answerer is not owned.
void SetMessDlgAnswerer(IMessDlgAnswerer* answerer);
IMessDlgAnswerer* MessDlgAnswerer();

// Answers from a queue of prepared results and keeps every request it saw.
// With an empty queue it presses the dialog's default button (the last kind
// with the default flag), else its Esc button, else closes the box (2).
class TScriptedMessDlg : public IMessDlgAnswerer {
public:
    TScriptedMessDlg();    // installs itself
    ~TScriptedMessDlg() override;   // restores the previous answerer
    TScriptedMessDlg(const TScriptedMessDlg&) = delete;
    TScriptedMessDlg& operator=(const TScriptedMessDlg&) = delete;

    void SetNextAnswer(std::uint16_t modalResult) { answers_.push_back(modalResult); }
    const std::vector<TMessDlgRequest>& Requests() const { return requests_; }
    std::uint16_t Answer(const TMessDlgRequest& request) override;
    static std::uint16_t DefaultAnswer(const TMessDlgRequest& request);

private:
    IMessDlgAnswerer* previous_;
    std::deque<std::uint16_t> answers_;
    std::vector<TMessDlgRequest> requests_;
};

// The conversions of the caller's values.
TMessageType MessageTypeOfDlgType(int dlgType);
TDialogButtonKind KindOfButton(int button);
TDialogButtonKinds KindsOfButtons(TMsgDlgButtons buttons);
