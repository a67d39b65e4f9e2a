/*
 * Controls one progress window, normal or small, and stacks it with the windows of other
 * controllers. Setters store their value and pass it to a window that already exists; ShowProgress
 * creates the window on first use and gives it all the stored values that its type takes. Before a
 * window is shown its hook calls Place, which positions it by the newest entry in the shared slot
 * list and records where it went. The list is guarded by a mutex, and an entry stays until its
 * controller is shown again or destroyed.
 */
#include "library/ui/ProgressCtrl.h"

#include "library/ui/ProgressDialogForm.h"
#include "library/ui/ProgressSmallDialogForm.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <mutex>

namespace {

std::mutex ProgressWindowLock;
std::vector<TProgressWindowSlot> Slots;
QRect ScreenAreaOverride;

QRect ScreenArea(QWidget* form)
{
    // An override set through SetScreenArea wins over the real screen. An invalid rectangle, such
    // as a default QRect, turns it off again.
    if (ScreenAreaOverride.isValid())
        return ScreenAreaOverride;
    const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

std::vector<TProgressWindowSlot> ProgressWindowSlots()
{
    // Returns a copy made under the lock, so the caller can go through it while windows come and
    // go.
    std::lock_guard lock(ProgressWindowLock);
    return Slots;
}

void TProgressCtrl::SetScreenArea(const QRect& area)
{
    ScreenAreaOverride = area;
}

TProgressCtrl::TProgressCtrl(QObject* owner) : QObject(owner) {}

TProgressCtrl::~TProgressCtrl()
{
    // The slot holds a pointer to this controller, so it has to leave the shared list before the
    // object is gone.
    RemoveSlot();
    normal_.reset();
    small_.reset();
}

void TProgressCtrl::RemoveSlot()
{
    // By identity: entries of windows closed earlier may have gone, so a
    // remembered index would point at another window's entry.
    std::lock_guard lock(ProgressWindowLock);
    Slots.erase(std::remove_if(Slots.begin(), Slots.end(),
                               [this](const TProgressWindowSlot& s) { return s.Owner == this; }),
                Slots.end());
}

// Null until ShowProgress has created a window of the current type. The controller keeps
// ownership.
QWidget* TProgressCtrl::Window() const
{
    if (progressType_ == tptNormal)
        return normal_.get();
    return small_.get();
}

void TProgressCtrl::SetDialogCaption(const std::string& v)
{
    // Stored first, so a window created later starts with this caption.
    dialogCaption_ = v;
    if (progressType_ == tptNormal && normal_)
        normal_->SetDialogCaption(v);
    if (progressType_ == tptSmall && small_)
        small_->SetDialogCaption(v);
}

void TProgressCtrl::SetTitleMessage(const std::string& v)
{
    // Title, detail message and progress count go only to the normal window; for the small type
    // they are just remembered in case the type changes.
    titleMessage_ = v;
    if (progressType_ == tptNormal && normal_)
        normal_->SetTitle(v);
}

void TProgressCtrl::SetMessageText(const std::string& v)
{
    messageText_ = v;
    if (progressType_ == tptNormal && normal_)
        normal_->SetMessage(v);
    if (progressType_ == tptSmall && small_)
        small_->SetMessage(v);
}

void TProgressCtrl::SetDetailMessage(const std::string& v)
{
    detailMessage_ = v;
    if (progressType_ == tptNormal && normal_)
        normal_->SetDetailMessage(v);
}

void TProgressCtrl::SetCountProgress(int v)
{
    countProgress_ = v;
    if (progressType_ == tptNormal && normal_)
        normal_->SetCountProgress(v);
}

void TProgressCtrl::SetOnCancel(std::function<void()> handler)
{
    onCancel_ = std::move(handler);
    // Unlike the other setters this does not look at the current type; whichever window exists
    // gets the handler.
    if (normal_)
        normal_->SetOnCancelRequested(onCancel_);
    if (small_)
        small_->SetOnCancelRequested(onCancel_);
}

void TProgressCtrl::SetCancelEnabled(bool v)
{
    cancelEnabled_ = v;
    if (progressType_ == tptNormal && normal_)
        normal_->SetCancelEnabled(v);
    if (progressType_ == tptSmall && small_)
        small_->SetCancelEnabled(v);
}

void TProgressCtrl::SetProgressType(TProgressType v)
{
    progressType_ = v;
    // Deletes the window of the other type. The new one appears only at the next ShowProgress, and
    // setting the current type again keeps its window.
    if (v == tptNormal)
        small_.reset();
    else
        normal_.reset();
}

void TProgressCtrl::CreateNormalForm()
{
    small_.reset();
    normal_ = std::make_unique<TProgressDlgForm>();
    normal_->SetRegistryKey(ProgressDialogSetupKey);
    normal_->SetCancelEnabled(cancelEnabled_);
    normal_->SetOnCancelRequested(onCancel_);
    normal_->SetCountProgress(countProgress_);
    normal_->SetDialogCaption(dialogCaption_);
    normal_->SetTitle(titleMessage_);
    normal_->SetMessage(messageText_);
    normal_->SetDetailMessage(detailMessage_);
    // Capturing this is possible because the controller owns the form, which therefore does not
    // outlive it.
    normal_->SetBeforeShowHook([this](QWidget* form) { Place(form); });
}

void TProgressCtrl::CreateSmallForm()
{
    normal_.reset();
    small_ = std::make_unique<TProgressSmallDlgForm>();
    small_->SetCancelEnabled(cancelEnabled_);
    small_->SetOnCancelRequested(onCancel_);
    small_->SetDialogCaption(dialogCaption_);
    small_->SetMessage(messageText_);
    small_->SetBeforeShowHook([this](QWidget* form) { Place(form); });
}

void TProgressCtrl::ShowProgress()
{
    if (progressType_ == tptNormal) {
        // A window closed earlier is used again, with the values the setters have passed to it
        // since.
        if (!normal_)
            CreateNormalForm();
        normal_->ShowForm();
    } else {
        if (!small_)
            CreateSmallForm();
        small_->ShowForm();
    }
}

void TProgressCtrl::CloseProgress()
{
    // The window is only closed, not deleted, and its slot stays in the list.
    if (progressType_ == tptNormal && normal_)
        normal_->CloseForm();
    if (progressType_ == tptSmall && small_)
        small_->CloseForm();
}

void TProgressCtrl::Place(QWidget* form)
{
    {
        std::lock_guard lock(ProgressWindowLock);
        const QRect screen = ScreenArea(form);
        QRect frame = form->frameGeometry();
        // With no other entry the form keeps the position it already has.
        if (!Slots.empty()) {
            const TProgressWindowSlot last = Slots.back();
            int left = frame.left();
            int top;
            // QRect::bottom() is the last row inside, so + 1 gives the true edge. On a screen 1080
            // high, a last bottom of 400 and a height of 200 end at 600 and fit; a last bottom of
            // 1000 would end at 1200 and does not.
            if (last.Bottom + frame.height() > screen.bottom() + 1) {
                // No room below: the form lines up with the bottom of the last window, here at
                // 1000 - 200 = 800, and shifts 30 to the right so that both stay visible. If that
                // passes the right edge it is put against the edge: on a width of 1920, a last
                // left of 1600 and a width of 400 give 1520.
                top = last.Bottom - frame.height();
                left = last.Left + 30 + frame.width() > screen.right() + 1 ? screen.right() + 1 - frame.width()
                                                                          : last.Left + 30;
            } else {
                top = last.Bottom;
            }
            form->move(left, top);
            // Read again after the move, so the slot holds the new position.
            frame = form->frameGeometry();
        }
        // A window shown again keeps one entry.
        Slots.erase(std::remove_if(Slots.begin(), Slots.end(),
                                   [this](const TProgressWindowSlot& s) { return s.Owner == this; }),
                    Slots.end());
        // Top plus height is the first row below the window, so the next one placed there touches
        // it without overlap.
        Slots.push_back({this, frame.left(), frame.top() + frame.height()});
    }
    // Runs after the lock is released: an event handler may show another progress window, and
    // locking the same mutex twice in one thread would hang.
    QCoreApplication::processEvents();
}
