#include "library/ui/MessWait.h"

#include "library/ui/LibUiTexts.h"

void StartWait(TWaitHandle& wait, const std::string& msg, int count, bool, bool cancelEnabled)
{
    StopWait(wait);
    wait = std::make_unique<TProgressCtrl>();
    wait->SetDialogCaption(std::string());
    wait->SetTitleMessage(LibUiText(LibUiTextId::Working));
    wait->SetMessageText(msg.size() > 255 ? QString::fromStdString(msg).left(255).toStdString() : msg);
    wait->SetDetailMessage(std::string());
    wait->SetCountProgress(count);
    wait->SetCancelEnabled(cancelEnabled);
    wait->ShowProgress();
}

void StopWait(TWaitHandle& wait)
{
    if (!wait)
        return;
    wait->CloseProgress();
    wait.reset();
}
