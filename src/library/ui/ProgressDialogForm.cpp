/*
 * Runs a progress window that reports cancel requests but closes only when its owner calls
 * CloseForm. Setters that change a height or the text indent end in Restack, which recomputes all
 * positions and the fixed window size. ShowForm moves the state from psIdle to psShown, a cancel
 * request moves it to psCancelRequested, and CloseForm brings it back to psIdle. The cancel
 * button, the close box and the keyboard meet in RequestCancel, which they reach only from
 * psShown, so one showing gives at most one request.
 */
#include "library/ui/ProgressDialogForm.h"

#include "library/ui/ColorManager.h"
#include "library/ui/DialogPanels.h"
#include "library/ui/LibUiBitmaps.h"
#include "library/ui/LibUiTexts.h"
#include "platform/UserSettings.h"
#include "library/ui/WaitAnimation.h"
#include "library/ui/vuFltBtn.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr int ClientWidth = 415;
constexpr int TopBand = 51;
constexpr int BottomBand = 15;
constexpr int BarHeight = 45;
constexpr int ProgressPanelHeight = 36;
constexpr int RightMargin = 16;

// An empty label still counts as one line, so the layout keeps its place for a message that comes
// later. The 100000 only leaves the wrapped text room to grow downwards, and qMax keeps the width
// positive.
int WrappedHeight(const QLabel* label, int width)
{
    if (label->text().isEmpty())
        return label->fontMetrics().height();
    return label->fontMetrics()
        .boundingRect(QRect(0, 0, qMax(1, width), 100000), Qt::TextWordWrap | Qt::AlignLeft, label->text())
        .height();
}

} // namespace

// All widgets must exist before the calls at the end, because SetCancelEnabled, SetCountProgress
// and UpdateDetail use them and the last two run Restack over the whole layout. Each widget has a
// Qt parent that deletes it, so the destructor frees none.
TProgressDlgForm::TProgressDlgForm(QWidget* parent) : QDialog(parent)
{
    QFont f("Tahoma");
    f.setPointSize(8);
    setFont(f);
    colorManager_ = new TColorManager(this);
    connect(colorManager_, &TColorManager::OnThemeChange, this, [this] { ApplyLineColor(); });

    messageArea_ = libui::WhitePanel(this);
    iconPanel_ = libui::WhitePanel(messageArea_);
    animation_ = new TWaitAnimation(iconPanel_);
    animation_->move(9, 18);
    indentPanel_ = libui::WhitePanel(messageArea_);
    textPanel_ = libui::WhitePanel(messageArea_);
    titleLbl_ = libui::CreateDialogTitleLabel(textPanel_);
    messageLbl_ = new QLabel(textPanel_);
    messageLbl_->setWordWrap(true);
    // Plain text stops Qt from reading markup in the message, so a "<" appears as written.
    messageLbl_->setTextFormat(Qt::PlainText);
    messageLbl_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    detailPanel_ = libui::WhitePanel(textPanel_);
    detailLbl_ = new QLabel(detailPanel_);
    detailLbl_->setWordWrap(true);
    detailLbl_->setTextFormat(Qt::PlainText);
    detailLbl_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    progressPanel_ = libui::WhitePanel(textPanel_);
    progressBar_ = new QProgressBar(progressPanel_);
    progressBar_->setTextVisible(false);
    progressBar_->setMinimum(0);

    buttonBar_ = new QWidget(this);
    barLine_ = new QWidget(buttonBar_);
    barLine_->setAutoFillBackground(true);
    cancelBut_ = new QPushButton(QString::fromUtf8(ProgressCancelCaption), buttonBar_);
    // Without this, Enter could press the button and cancel the work by accident.
    cancelBut_->setAutoDefault(false);
    connect(cancelBut_, &QPushButton::clicked, this, [this] { CancelButClick(); });
    switchPanel_ = new QWidget(buttonBar_);
    detailsBut_ = new TvuFlatBtn(switchPanel_);
    detailsBut_->setGeometry(8, 11, 25, 24);
    detailsBut_->setCursor(Qt::PointingHandCursor);
    detailsBut_->SetElliptic(false);
    // Both edge colours equal the face colour, so the button shows no light and dark bevel under
    // the mouse; only its glyph changes.
    detailsBut_->SetA3DTopCl(palette().color(QPalette::Button));
    detailsBut_->SetA3DBotCl(palette().color(QPalette::Button));
    connect(detailsBut_, &TvuFlatBtn::clicked, this, [this] { DetailsButClick(); });
    detailsLbl_ = new QLabel(QString::fromUtf8(MoreInformationCaption), switchPanel_);
    detailsLbl_->move(34, 15);
    detailsLbl_->adjustSize();
    // The panel takes the label whole where the font runs wider than the designed one.
    switchWidth_ = qMax(116, detailsLbl_->x() + detailsLbl_->width() + 4);
    detailsLbl_->setCursor(Qt::PointingHandCursor);
    detailsLbl_->installEventFilter(this);

    colorManager_->Loaded();
    SetCancelEnabled(true);
    SetCountProgress(0);
    UpdateDetail();
}

TProgressDlgForm::~TProgressDlgForm()
{
    // A window destroyed while still shown must undo ShowProgressForm with the same two members
    // that call received. After CloseForm the state is psIdle and this is skipped.
    if (state_ != psIdle)
        HideProgressForm(this, activeWindow_, disabledWindows_);
}

void TProgressDlgForm::SetRegistryKey(const std::string& key)
{
    registryKey_ = key;
    // The saved choice replaces the current one, and details stay folded when nothing is stored.
    // closeEvent writes the value back under the same key.
    detailVisible_ = platform::UserSettingsKey(key).readBool("DetailMessageVisible", false);
    UpdateDetail();
}

void TProgressDlgForm::SetCancelEnabled(bool enabled)
{
    cancelEnabled_ = enabled;
    cancelBut_->setEnabled(enabled);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (enabled)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // setWindowFlags hides a visible window, so the earlier visibility is read first and the
    // window is shown again afterwards.
    const bool visible = isVisible();
    setWindowFlags(flags);
    if (visible)
        show();
}

// A positive count selects the bar and the narrow indent; zero or less selects the turning wheel.
// countProgress_ is stored first because Restack and TextLeft read it.
void TProgressDlgForm::SetCountProgress(int count)
{
    countProgress_ = count;
    const bool bar = count > 0;
    progressPanel_->setVisible(bar);
    indentPanel_->setVisible(bar);
    iconPanel_->setVisible(!bar);
    if (bar) {
        animation_->Stop();
        // Steps count from 0, so a count of 100 gives the range 0 to 99.
        progressBar_->setMaximum(count - 1);
    } else {
        animation_->Play();
    }
    Restack();
}

void TProgressDlgForm::SetDialogCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void TProgressDlgForm::SetTitle(const std::string& title)
{
    // An empty title leaves the previous text standing. No Restack is needed, as the title has a
    // fixed height of 21.
    if (!title.empty())
        titleLbl_->setText(QString::fromStdString(title));
}

void TProgressDlgForm::SetMessage(const std::string& text)
{
    SetLabelText(messageLbl_, QString::fromStdString(text));
}

void TProgressDlgForm::SetDetailMessage(const std::string& text)
{
    hasDetailMessage_ = !text.empty();
    detailLbl_->setText(QString::fromStdString(text));
    UpdateDetail();
}

void TProgressDlgForm::SetLabelText(QLabel* label, const QString& text)
{
    label->setText(text);
    Restack();
}

bool TProgressDlgForm::DetailSwitchVisible() const
{
    return hasDetailMessage_;
}

// Without a detail text both the switch and the panel are hidden, but detailVisible_ keeps the
// user's choice for the next text.
void TProgressDlgForm::UpdateDetail()
{
    switchPanel_->setVisible(hasDetailMessage_);
    detailPanel_->setVisible(hasDetailMessage_ && detailVisible_);
    if (hasDetailMessage_) {
        detailsBut_->SetGlyph(DetailButtonGlyph(detailVisible_));
        // This must follow SetGlyph, which works out a glyph count of its own from the picture's
        // proportions.
        detailsBut_->SetNumGlyphs(4);
    }
    Restack();
}

void TProgressDlgForm::DetailsButClick()
{
    detailVisible_ = !detailVisible_;
    UpdateDetail();
}

void TProgressDlgForm::CancelButClick()
{
    // A second click after the request finds psCancelRequested and does nothing.
    if (state_ == psShown)
        RequestCancel();
}

int TProgressDlgForm::TextLeft() const
{
    return countProgress_ > 0 ? 20 : 50;
}

// Stacks title, message, details and bar from top to bottom. With the wheel, left is 50, so
// panelWidth is 415 - 50 - 16 = 349 and labelWidth 334. A message 13 high without details then
// gives areaHeight 51 + 13 + 15 = 79 and clientHeight 79 + 45 = 124. A new row must be added to
// both y and clientHeight, or the button bar no longer ends at the window's edge.
void TProgressDlgForm::Restack()
{
    const int left = TextLeft();
    const int panelWidth = ClientWidth - left - RightMargin;
    const int labelWidth = panelWidth - 15;
    titleLbl_->setGeometry(0, 15, labelWidth, 21);
    const int messageHeight = WrappedHeight(messageLbl_, labelWidth);
    messageLbl_->setGeometry(0, TopBand, labelWidth, messageHeight);
    int y = TopBand + messageHeight;
    int detailHeight = 0;
    // isVisibleTo tells whether the panel would show once the window does. isVisible would be
    // false before the first show and leave the details out of the height.
    if (detailPanel_->isVisibleTo(this)) {
        const int h = WrappedHeight(detailLbl_, labelWidth);
        detailLbl_->setGeometry(0, 10, labelWidth, h);
        detailHeight = h + 20;
        detailPanel_->setGeometry(0, y, panelWidth, detailHeight);
        y += detailHeight;
    }
    const int progressHeight = countProgress_ > 0 ? ProgressPanelHeight : 0;
    if (progressHeight) {
        progressPanel_->setGeometry(0, y, panelWidth, ProgressPanelHeight);
        progressBar_->setGeometry(0, 15, panelWidth, 16);
        y += ProgressPanelHeight;
    }
    const int areaHeight = y + BottomBand;
    const int clientHeight = BarHeight + TopBand + BottomBand + messageHeight + detailHeight + progressHeight;
    messageArea_->setGeometry(0, 0, ClientWidth, areaHeight);
    iconPanel_->setGeometry(0, 0, 50, areaHeight);
    indentPanel_->setGeometry(0, 0, 20, areaHeight);
    textPanel_->setGeometry(left, 0, ClientWidth - left, areaHeight);
    buttonBar_->setGeometry(0, areaHeight, ClientWidth, BarHeight);
    barLine_->setGeometry(0, 0, ClientWidth, 1);
    cancelBut_->setGeometry(ClientWidth - 20 - 76, 10, 76, 25);
    switchPanel_->setGeometry(0, 0, switchWidth_, BarHeight);
    setFixedSize(ClientWidth, clientHeight);
}

void TProgressDlgForm::ApplyLineColor()
{
    QPalette p = barLine_->palette();
    p.setColor(QPalette::Window, colorManager_->LineQColor());
    barLine_->setPalette(p);
}

void TProgressDlgForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    ApplyLineColor();
    Restack();
}

void TProgressDlgForm::ShowForm()
{
    progressBar_->setValue(0);
    // Shown from the first moment it can be seen: a click on "Přerušit"
    // while the window is still appearing counts.
    state_ = psShown;
    ShowProgressForm(this, activeWindow_, disabledWindows_, hook_);
    // Lets the window paint before the caller goes on with its work. It also delivers input, so
    // the cancel handler may run before ShowForm returns.
    QCoreApplication::processEvents();
}

void TProgressDlgForm::CloseForm()
{
    if (state_ != psIdle) {
        progressBar_->setValue(progressBar_->maximum());
        HideProgressForm(this, activeWindow_, disabledWindows_);
    }
    // The state is reset before close(), so closing from here cannot count as a cancel request.
    // mayClose_ is what makes closeEvent accept it.
    state_ = psIdle;
    mayClose_ = true;
    close();
}

void TProgressDlgForm::closeEvent(QCloseEvent* e)
{
    // Only CloseForm sets this flag. Clearing it again makes the close box a mere request when the
    // same window is shown once more.
    if (mayClose_) {
        if (!registryKey_.empty()) {
            platform::UserSettingsKey s(registryKey_);
            s.writeBool("DetailMessageVisible", detailVisible_);
            std::string error;
            s.flush(error);
        }
        mayClose_ = false;
        e->accept();
        return;
    }
    // The user's close box asks to cancel; the window stays until its owner closes it.
    if (state_ == psShown)
        RequestCancel();
    e->ignore();
}

void TProgressDlgForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Esc goes through the button, so it obeys the button's enabled state and takes the same
        // path as a click. It is consumed here and does not reach QDialog, which would call
        // reject.
        if (cancelBut_->isEnabled())
            cancelBut_->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TProgressDlgForm::AnimationRunning() const
{
    // The timer alone is not enough: the wheel also has to be on a panel that is not hidden in
    // favour of the bar.
    return animation_->Playing() && iconPanel_->isVisibleTo(this);
}

bool TProgressDlgForm::ProgressBarVisible() const
{
    return progressPanel_->isVisibleTo(this);
}

int TProgressDlgForm::ProgressMinimum() const
{
    return progressBar_->minimum();
}

int TProgressDlgForm::ProgressMaximum() const
{
    return progressBar_->maximum();
}

int TProgressDlgForm::ProgressValue() const
{
    return progressBar_->value();
}

QString TProgressDlgForm::TitleText() const
{
    return titleLbl_->text();
}

QString TProgressDlgForm::MessageText() const
{
    return messageLbl_->text();
}

void TProgressDlgForm::reject()
{
    // Closing by keyboard is a cancel request like the close box.
    if (cancelEnabled_ && state_ == psShown)
        RequestCancel();
}

bool TProgressDlgForm::eventFilter(QObject* watched, QEvent* event)
{
    // The caption beside the switch is a plain label without a click signal, so its mouse presses
    // are caught here and act like the button.
    if (watched == detailsLbl_ && event->type() == QEvent::MouseButtonPress)
        DetailsButClick();
    return QDialog::eventFilter(watched, event);
}
