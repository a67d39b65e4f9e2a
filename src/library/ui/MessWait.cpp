#include "library/ui/MessWait.h"

#include "library/ui/LibUiTexts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace {

// The caller blocks right after this (a device wait): the window must be on
// the screen and painted by then, not merely asked for. The window system
// maps it after a round trip, so events are let in until it is exposed, for a
// short while at most.
void LetTheWindowAppear(QWidget* window)
{
    constexpr int MaxWaitMs = 500;
    if (!window)
        return;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < MaxWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QWindow* handle = window->windowHandle();
        if (handle && handle->isExposed())
            break;
        QThread::msleep(5);
    }
    window->repaint();
    QCoreApplication::processEvents();
}

}  // namespace

void StartWait(TWaitHandle& wait, const std::string& msg, int count, bool, bool cancelEnabled,
               std::function<void()> onCancel)
{
    StopWait(wait);
    wait = std::make_unique<TProgressCtrl>();
    wait->SetDialogCaption(std::string());
    wait->SetTitleMessage(LibUiText(LibUiTextId::Working));
    wait->SetMessageText(msg.size() > 255 ? QString::fromStdString(msg).left(255).toStdString() : msg);
    wait->SetDetailMessage(std::string());
    wait->SetCountProgress(count);
    wait->SetCancelEnabled(cancelEnabled || onCancel);
    wait->SetOnCancel(std::move(onCancel));
    wait->ShowProgress();
    LetTheWindowAppear(wait->Window());
}

void StopWait(TWaitHandle& wait)
{
    if (!wait)
        return;
    wait->CloseProgress();
    wait.reset();
}
