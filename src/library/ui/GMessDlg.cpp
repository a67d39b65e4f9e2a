/*
 * Turns a message-box call in the caller's type and button values into a request in the message
 * log's terms and gets a modal result for it. An installed answerer gets the request first;
 * otherwise the default button answers when no widget application exists, and the real dialog runs
 * when one does. The current answerer is one static pointer that SetMessDlgAnswerer and
 * TScriptedMessDlg both write, without a lock.
 */
#include "library/ui/GMessDlg.h"

#include "library/ui/LibUiTexts.h"
#include "library/ui/MessageLogCtrl.h"
#include <QApplication>
#include <QCursor>

namespace {

IMessDlgAnswerer*& CurrentAnswerer()
{
    static IMessDlgAnswerer* answerer = nullptr;
    return answerer;
}

// Indexed by the caller's button value, so the order must follow TMsgDlgBtn and the table must
// reach mbContinue, the bound its users check.
constexpr TDialogButtonKind KindOfCallerButton[] = {dbkYes,    dbkNo,  dbkOK,    dbkCancel, dbkAbort, dbkRetry,
                                                      dbkIgnore, dbkAll, dbkClose, dbkHelp,   dbkContinue};

constexpr int DefaultTitleIds[] = {LibUiTextId::ErrorTitle, LibUiTextId::WarningTitle,
                                   LibUiTextId::InformationTitle, LibUiTextId::ConfirmationTitle};

// Sets the arrow cursor while the box is up and restores the caller's cursor,
// also when the dialog throws.
class ArrowCursor {
public:
    ArrowCursor()
    {
        if (qApp)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowCursor()
    {
        if (qApp)
            QApplication::restoreOverrideCursor();
    }
};

} // namespace

TMessageType MessageTypeOfDlgType(int dlgType)
{
    switch (dlgType) {
    case mtWarning: return mltWarning;
    case mtError: return mltError;
    case mtConfirmation: return mltConfirmation;
    default: return mltInformation;
    }
}

TDialogButtonKind KindOfButton(int button)
{
    if (button < 0 || button > mbContinue)
        return dbkOK;
    return KindOfCallerButton[button];
}

TDialogButtonKinds KindsOfButtons(TMsgDlgButtons buttons)
{
    TDialogButtonKinds kinds = 0;
    // Bits above mbContinue are ignored. For Yes and No the set is 3, bits 0 and 1, which become
    // the dbkYes and dbkNo bits.
    for (int b = 0; b <= mbContinue; ++b)
        if (buttons & (1u << b))
            kinds = TDialogButtonKinds(kinds | KindBit(KindOfCallerButton[b]));
    return kinds;
}

std::string TMessDlgRequest::ShownTitle() const
{
    return Title.empty() ? LibUiText(DefaultTitleIds[Type]) : Title;
}

void SetMessDlgAnswerer(IMessDlgAnswerer* answerer)
{
    CurrentAnswerer() = answerer;
}

IMessDlgAnswerer* MessDlgAnswerer()
{
    return CurrentAnswerer();
}

std::uint16_t MessDlg(const std::string& msg, int dlgType, TMsgDlgButtons buttons, std::int32_t helpCtx,
                      std::int32_t countDown, int defaultButton)
{
    return MessDlgEx(std::string(), msg, std::string(), dlgType, buttons, helpCtx, countDown, defaultButton);
}

std::uint16_t MessDlgEx(const std::string& title, const std::string& msg, const std::string& detailMsg,
                        int dlgType, TMsgDlgButtons buttons, std::int32_t helpCtx, std::int32_t countDown,
                        int defaultButton)
{
    // An empty set would leave a box without a button to answer with, so it gets Close.
    if (buttons == 0)
        buttons = MsgDlgButtons({mbClose});
    TMessDlgRequest request;
    request.Title = title;
    request.Msg = msg;
    request.DetailMsg = detailMsg;
    request.Type = MessageTypeOfDlgType(dlgType);
    request.Kinds = KindsOfButtons(buttons);
    request.HelpContext = helpCtx;
    request.CountDown = countDown;
    request.DefaultKind = KindOfButton(defaultButton);
    if (IMessDlgAnswerer* answerer = CurrentAnswerer())
        return answerer->Answer(request);
    // Without a widget application (a run without a screen that installed no
    // answerer) a dialog cannot exist: the default button answers.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return TScriptedMessDlg::DefaultAnswer(request);

    TMessageLog log;
    TDialogRec rec;
    rec.ShowDialog = true;
    rec.Buttons = request.Kinds;
    rec.HelpContext = helpCtx;
    rec.CountDown = countDown;
    rec.DefaultKind = request.DefaultKind;
    rec.DefaultIndex = -1;
    ArrowCursor cursor;
    return log.ShowDialogMessage(request.Type, 0, title, msg, detailMsg, rec);
}

// Remembers the answerer it displaces, so nested scripts must be destroyed in reverse order of
// creation for each to put back the right one.
TScriptedMessDlg::TScriptedMessDlg() : previous_(CurrentAnswerer())
{
    CurrentAnswerer() = this;
}

TScriptedMessDlg::~TScriptedMessDlg()
{
    CurrentAnswerer() = previous_;
}

std::uint16_t TScriptedMessDlg::DefaultAnswer(const TMessDlgRequest& request)
{
    int chosen = -1;
    // Without a break the last default kind wins, whereas the Esc search below stops at its first
    // hit; the dialog's CreateBarButton picks its buttons the same way.
    for (int k = 0; k < DialogButtonKindCount; ++k)
        if (request.Has(TDialogButtonKind(k)) && DialogButtonKinds[k].Default)
            chosen = k;
    if (chosen < 0)
        for (int k = 0; k < DialogButtonKindCount && chosen < 0; ++k)
            if (request.Has(TDialogButtonKind(k)) && DialogButtonKinds[k].Cancel)
                chosen = k;
    return chosen < 0 ? mrCancel : DialogButtonKinds[chosen].ModalResult;
}

std::uint16_t TScriptedMessDlg::Answer(const TMessDlgRequest& request)
{
    // Recorded before it is answered, so a request served by the default also shows up in
    // Requests(). A queued result is returned as it is, even if the box has no such button.
    requests_.push_back(request);
    if (answers_.empty())
        return DefaultAnswer(request);
    const std::uint16_t a = answers_.front();
    answers_.pop_front();
    return a;
}
