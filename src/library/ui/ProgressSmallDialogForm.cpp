/*
 * Runs the small window with the same cycle of states as the normal one: ShowForm, perhaps one
 * cancel request, then CloseForm. There is no button here, so requests come from the close box or
 * from Esc, which QDialog turns into reject. The message alone decides the window's height,
 * through Restack.
 */
#include "library/ui/ProgressSmallDialogForm.h"

#include "library/ui/WaitAnimation.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>

namespace {
constexpr int ClientWidth = 306;
constexpr int LabelLeft = 50;
constexpr int LabelWidth = 246;
}

TProgressSmallDlgForm::TProgressSmallDlgForm(QWidget* parent) : QDialog(parent)
{
    QFont f("Tahoma");
    f.setPointSize(8);
    setFont(f);
    animation_ = new TWaitAnimation(this);
    animation_->move(10, 10);
    messageLbl_ = new QLabel(this);
    messageLbl_->setWordWrap(true);
    messageLbl_->setTextFormat(Qt::PlainText);
    messageLbl_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetCancelEnabled(true);
    Restack();
}

TProgressSmallDlgForm::~TProgressSmallDlgForm()
{
    // Undoes ShowProgressForm when the window is destroyed without CloseForm.
    if (state_ != psIdle)
        HideProgressForm(this, activeWindow_, disabledWindows_);
}

void TProgressSmallDlgForm::SetCancelEnabled(bool enabled)
{
    cancelEnabled_ = enabled;
    Qt::WindowFlags flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (enabled)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Changing the flags hides a visible window, so it has to be shown again.
    const bool visible = isVisible();
    setWindowFlags(flags);
    if (visible)
        show();
}

void TProgressSmallDlgForm::SetDialogCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void TProgressSmallDlgForm::SetMessage(const std::string& text)
{
    messageLbl_->setText(QString::fromStdString(text));
    Restack();
}

void TProgressSmallDlgForm::Restack()
{
    const QString text = messageLbl_->text();
    const int h = text.isEmpty()
                      ? messageLbl_->fontMetrics().height()
                      : messageLbl_->fontMetrics()
                            .boundingRect(QRect(0, 0, LabelWidth, 100000), Qt::TextWordWrap | Qt::AlignLeft, text)
                            .height();
    // Up to 32, the height of the wheel, the window stays 52 high and the text is centred on the
    // line at 26: a height of 13 puts its top at 20. Taller text starts at 10 and stretches the
    // window, so 40 gives 60.
    if (h <= 32) {
        messageLbl_->setGeometry(LabelLeft, 26 - h / 2, LabelWidth, h);
        setFixedSize(ClientWidth, 52);
    } else {
        messageLbl_->setGeometry(LabelLeft, 10, LabelWidth, h);
        setFixedSize(ClientWidth, h + 20);
    }
}

void TProgressSmallDlgForm::ShowForm()
{
    // Shown from the first moment it can be seen: a click on "Přerušit"
    // while the window is still appearing counts.
    state_ = psShown;
    ShowProgressForm(this, activeWindow_, disabledWindows_, hook_);
    animation_->Play();
    // Paints the window at once, as the caller may stay busy for long. Pending input is handled
    // too, so a cancel can arrive here.
    QCoreApplication::processEvents();
}

void TProgressSmallDlgForm::CloseForm()
{
    if (state_ != psIdle)
        HideProgressForm(this, activeWindow_, disabledWindows_);
    // Set before close(), so that closeEvent takes this as the owner's close and not as a request.
    state_ = psIdle;
    mayClose_ = true;
    close();
}

bool TProgressSmallDlgForm::AnimationRunning() const
{
    return animation_->Playing();
}

void TProgressSmallDlgForm::reject()
{
    if (cancelEnabled_ && state_ == psShown)
        RequestCancel();
}

void TProgressSmallDlgForm::closeEvent(QCloseEvent* e)
{
    if (mayClose_) {
        mayClose_ = false;
        animation_->Stop();
        e->accept();
        return;
    }
    if (state_ == psShown)
        RequestCancel();
    e->ignore();
}
