/*
 * Builds and runs the message box: icon, title and text, task links, a button bar, a detail area
 * that folds, and a tree of items. Changes of text, buttons or items end in Restack, which places
 * the areas and sizes the window. Registry key, width and SetButtsSameWidth belong before
 * SetDialogRec and SetItems, since those read the results. An answering button, a task link, the
 * close box and the end of the countdown go through done(), which saves the settings and ends the
 * exec() started by ShowDialog.
 */
#include "library/ui/MessageDialogForm.h"

#include "library/ui/ColorManager.h"
#include "library/ui/DialogPanels.h"
#include "library/ui/LabelLinkCtrl.h"
#include "library/ui/LibUiBitmaps.h"
#include "library/ui/LibUiTexts.h"
#include "platform/UserSettings.h"
#include "library/ui/vuFltBtn.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cmath>

namespace {

constexpr int MinButtonWidth = 76;
constexpr int ButtonHeight = 25;
constexpr int TopBand = 41;
constexpr int BottomBand = 15;
constexpr int MinMessageHeight = 71;
constexpr int BarHeight = 45;
constexpr int MinDetailHeight = 37;
constexpr int MinTreeHeight = 70;
constexpr int TreeTopBand = 7;
constexpr int TreeBottomBand = 6;
constexpr int CountdownPeriodMs = 100;

// The title's blue and the task links' colour of the designed look.
constexpr TColorValue TaskLinkColor = 0xE54A07;

struct TypeInfo {
    QStyle::StandardPixmap Icon;
    int TitleId;
    int TreeCaptionId;
};

// Indexed by TMessageType, so the order must match that enum; InfoOf sends values past
// mltConfirmation to the information entry.
constexpr TypeInfo TypeInfos[] = {
    {QStyle::SP_MessageBoxCritical, LibUiTextId::ErrorTitle, LibUiTextId::ErrorTree},
    {QStyle::SP_MessageBoxWarning, LibUiTextId::WarningTitle, LibUiTextId::WarningTree},
    {QStyle::SP_MessageBoxInformation, LibUiTextId::InformationTitle, LibUiTextId::InformationTree},
    {QStyle::SP_MessageBoxQuestion, LibUiTextId::ConfirmationTitle, LibUiTextId::ConfirmationTree},
};

const TypeInfo& InfoOf(TMessageType t)
{
    return TypeInfos[t <= mltConfirmation ? t : mltInformation];
}

// Standard icons that a dialog record may name instead of the type's icon.
struct NamedIcon {
    const char* Name;
    QStyle::StandardPixmap Icon;
};
constexpr NamedIcon NamedIcons[] = {
    {"IDI_APPLICATION", QStyle::SP_DesktopIcon}, {"IDI_HAND", QStyle::SP_MessageBoxCritical},
    {"IDI_ERROR", QStyle::SP_MessageBoxCritical}, {"IDI_QUESTION", QStyle::SP_MessageBoxQuestion},
    {"IDI_EXCLAMATION", QStyle::SP_MessageBoxWarning}, {"IDI_WARNING", QStyle::SP_MessageBoxWarning},
    {"IDI_ASTERISK", QStyle::SP_MessageBoxInformation}, {"IDI_INFORMATION", QStyle::SP_MessageBoxInformation},
};

TMessDlgForm::TTickSource& TickSource()
{
    static TMessDlgForm::TTickSource source;
    return source;
}

// Milliseconds for the countdown, from the installed source or else from a timer that starts at
// the first call. The start value is arbitrary, so start and tick must read the same source.
std::int64_t Now()
{
    if (TickSource())
        return TickSource()();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

TMessDlgForm::THelpHandler& HelpHandler()
{
    static TMessDlgForm::THelpHandler handler;
    return handler;
}

QWidget* Line(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    return w;
}

QString CountdownText(const QString& caption, std::int64_t seconds)
{
    return caption + " [" + QString::number(seconds) + " s]";
}

} // namespace

void TMessDlgForm::SetTickSource(TTickSource source)
{
    TickSource() = std::move(source);
}

void TMessDlgForm::SetHelpHandler(THelpHandler handler)
{
    HelpHandler() = std::move(handler);
}

// Creates the areas once; later calls fill them and switch them on or off. Restack works on these
// pointers, so SetDialogWidth, the first call here that reaches it, has to come after they exist.
TMessDlgForm::TMessDlgForm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    QFont f("Tahoma");
    f.setPointSize(8);
    setFont(f);
    colorManager_ = new TColorManager(this);
    connect(colorManager_, &TColorManager::OnThemeChange, this, [this] { ColorManagerThemeChange(); });

    messageArea_ = libui::WhitePanel(this);
    iconPanel_ = libui::WhitePanel(messageArea_);
    iconLbl_ = new QLabel(iconPanel_);
    iconLbl_->setGeometry(9, 18, 32, 32);
    indentPanel_ = libui::WhitePanel(messageArea_);
    indentPanel_->hide();
    textPanel_ = libui::WhitePanel(messageArea_);
    titleLbl_ = libui::CreateDialogTitleLabel(textPanel_);
    messageLbl_ = new QLabel(textPanel_);
    messageLbl_->setWordWrap(true);
    messageLbl_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    messageLbl_->setTextFormat(Qt::PlainText);

    taskArea_ = libui::WhitePanel(this);
    taskArea_->hide();

    buttonBar_ = new QWidget(this);
    barLine_ = Line(buttonBar_);
    rightPanel_ = new QWidget(buttonBar_);
    switchPanel_ = new QWidget(buttonBar_);
    switchPanel_->hide();
    detailsBut_ = new TvuFlatBtn(switchPanel_);
    detailsBut_->setGeometry(8, 11, 25, 24);
    detailsBut_->setCursor(Qt::PointingHandCursor);
    detailsBut_->SetElliptic(false);
    detailsBut_->SetAnimateDownButton(false);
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

    detailArea_ = new QWidget(this);
    detailArea_->hide();
    detailLine_ = Line(detailArea_);
    detailLbl_ = new QLabel(detailArea_);
    detailLbl_->setWordWrap(true);
    detailLbl_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    detailLbl_->setTextFormat(Qt::PlainText);
    detailLbl_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    treeArea_ = new QWidget(this);
    treeArea_->hide();
    treeLine_ = Line(treeArea_);
    itemTree_ = new QTreeWidget(treeArea_);
    itemTree_->setHeaderHidden(true);
    itemTree_->setIndentation(19);
    itemTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(itemTree_, &QTreeWidget::currentItemChanged, this, [this] { UpdateDetail(); });

    // A press that a child accepts does not reach the form's mousePressEvent, so these are watched
    // through the filter to stop the countdown as well.
    for (QWidget* w : {static_cast<QWidget*>(iconLbl_), static_cast<QWidget*>(messageLbl_), buttonBar_,
                       rightPanel_, switchPanel_, static_cast<QWidget*>(detailsBut_), treeArea_,
                       static_cast<QWidget*>(itemTree_->viewport())})
        WatchForMouse(w);

    countdownTimer_.setInterval(CountdownPeriodMs);
    connect(&countdownTimer_, &QTimer::timeout, this, [this] { CountdownTimerTimer(); });

    colorManager_->Loaded();
    SetDialogWidth(440);
    SetMessageType(mltInformation);
    ApplyLineColor();
}

TMessDlgForm::~TMessDlgForm() = default;

// Scales a length designed at 96 dpi to the screen: at 144 dpi S(19) is 28.5 and rounds to 29.
int TMessDlgForm::S(int n) const
{
    return int(std::lround(n * logicalDpiX() / 96.0));
}

void TMessDlgForm::WatchForMouse(QWidget* w)
{
    w->installEventFilter(this);
}

// Stops the countdown on a press over a watched child, then acts on two kinds of them: the detail
// caption toggles the detail, and a task arrow ends the dialog as its link would. The press on an
// arrow is swallowed because done() has already run; other presses go on to their widget, so a
// button still gets its click.
bool TMessDlgForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        StopCountdown();
        if (watched == detailsLbl_)
            DetailsButClick();
        const QVariant task = watched->property("taskIndex");
        if (task.isValid() && task.toInt() < int(rec_.TaskButtons.size())) {
            const TMessageDlgButton& t = rec_.TaskButtons[std::size_t(task.toInt())];
            answerClass_ = t.AnswerClass;
            done(t.ModalResult);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TMessDlgForm::mousePressEvent(QMouseEvent* e)
{
    StopCountdown();
    QDialog::mousePressEvent(e);
}

// An empty key turns reading and writing off. The stored fold state shows at the next
// UpdateDetail, so give the key before the detail text and the items.
void TMessDlgForm::SetRegistryKey(const std::string& key)
{
    registryKey_ = key;
    ReadSettings();
}

void TMessDlgForm::ReadSettings()
{
    if (registryKey_.empty())
        return;
    const platform::UserSettingsKey s(registryKey_);
    detailVisible_ = s.readBool("DetailMessageVisible", false);
    itemTreeHeight_ = s.readInteger("ItemTreePanelHeight", MinTreeHeight);
}

void TMessDlgForm::WriteSettings()
{
    if (registryKey_.empty())
        return;
    platform::UserSettingsKey s(registryKey_);
    s.writeBool("DetailMessageVisible", detailVisible_);
    s.writeInteger("ItemTreePanelHeight", itemTreeHeight_);
    std::string error;
    s.flush(error);   // a settings file that cannot be written keeps nothing; no message
}

// Icon, tree caption and default title follow the type. A name in the record overrides the icon,
// and a name that is not in the table clears it rather than falling back to the type's.
void TMessDlgForm::SetMessageType(TMessageType type)
{
    type_ = type;
    QStyle::StandardPixmap icon = InfoOf(type).Icon;
    bool haveIcon = true;
    if (!rec_.IconName.empty()) {
        haveIcon = false;
        for (const NamedIcon& n : NamedIcons)
            if (rec_.IconName == n.Name) {
                icon = n.Icon;
                haveIcon = true;
            }
    }
    iconLbl_->setPixmap(haveIcon ? style()->standardIcon(icon, nullptr, this).pixmap(32, 32) : QPixmap());
    if (itemTree_->topLevelItemCount() > 0)
        itemTree_->topLevelItem(0)->setText(0, LibUiQText(InfoOf(type).TreeCaptionId));
    // Sets the same text again, because an empty title_ is shown as the type's default title,
    // which may just have changed.
    SetTitle(title_.toStdString());
}

void TMessDlgForm::SetTitle(const std::string& title)
{
    title_ = QString::fromStdString(title);
    titleLbl_->setText(Title());
}

QString TMessDlgForm::Title() const
{
    return title_.isEmpty() ? LibUiQText(InfoOf(type_).TitleId) : title_;
}

int TMessDlgForm::LabelHeight(QLabel* label, int width) const
{
    if (label->text().isEmpty())
        return label->fontMetrics().height();
    return label->fontMetrics()
        .boundingRect(QRect(0, 0, qMax(1, width), 100000), Qt::TextWordWrap | Qt::AlignLeft, label->text())
        .height();
}

// Changes the text at the label's present width, then lets the matching resize method work out its
// area and restack. layoutActive_ is off meanwhile so that resizeEvent does not take a height
// caused by this for one the user dragged; the old value returns at the end.
void TMessDlgForm::SetLabelText(QLabel* label, const QString& text)
{
    const int width = label->width();
    label->setText(text);
    label->resize(width, LabelHeight(label, width));
    const bool wasActive = layoutActive_;
    layoutActive_ = false;
    if (label == messageLbl_)
        MessageLblResize();
    else if (label == detailLbl_)
        DetailMessageLblResize();
    layoutActive_ = wasActive;
}

// The two bands take 41 + 15 = 56 px: a 13 px label gives 69 and is raised to 71, a 39 px label
// gives 95.
void TMessDlgForm::MessageLblResize()
{
    messageHeight_ = qMax(MinMessageHeight, TopBand + BottomBand + messageLbl_->height());
    Restack();
}

// The area grows but does not shrink, so stepping through items with details of different length
// does not make the window jump back and forth.
void TMessDlgForm::DetailMessageLblResize()
{
    const int needed = qMax(MinDetailHeight, 6 + 6 + detailLbl_->height());
    if (needed > detailHeight_)
        detailHeight_ = needed;
    Restack();
}

void TMessDlgForm::SetMessage(const std::string& text)
{
    message_ = QString::fromStdString(text);
    SetLabelText(messageLbl_, message_);
}

void TMessDlgForm::SetDetailMessage(const std::string& text)
{
    detailMessage_ = QString::fromStdString(text);
    hasDetailMessage_ = !detailMessage_.isEmpty();
    UpdateDetail();
}

// Widths are measured in CreateBarButton under the value the flag has then, so set it before
// SetDialogRec.
void TMessDlgForm::SetButtsSameWidth(bool value)
{
    buttsSameWidth_ = value;
    LayoutBar();
}

void TMessDlgForm::SetDialogWidth(int width)
{
    formWidth_ = int(std::lround(width * logicalDpiX() / 96.0));
    Restack();
}

// Adds one button to the bar. A later default replaces an earlier one, while the first cancel
// button stays the one for Esc. A click stores the answer class before done() ends the dialog; a
// help button calls the handler, if there is one and a help context, and leaves the box open.
void TMessDlgForm::CreateBarButton(const QString& caption, std::uint16_t modalResult, std::uint16_t answerClass,
                                   bool isDefault, bool isCancel, bool isHelp, std::uint8_t kind)
{
    auto* b = new QPushButton(caption, rightPanel_);
    // With autoDefault on, Qt would let a focused button take over as the default for Enter.
    b->setAutoDefault(false);
    b->move(b->x(), 10);
    // Position in the bar, counted over standard and custom buttons together; DefaultIndex refers
    // to it.
    const int counter = int(buttons_.size());
    if (isDefault) {
        if (defaultButton_)
            defaultButton_->setDefault(false);
        b->setDefault(true);
        defaultButton_ = b;
    }
    if (isCancel && !cancelButton_)
        cancelButton_ = b;
    connect(b, &QPushButton::clicked, this, [this, modalResult, answerClass, isHelp] {
        if (isHelp) {
            if (rec_.HelpContext > 0 && HelpHandler())
                HelpHandler()(rec_.HelpContext);
            return;
        }
        answerClass_ = answerClass;
        done(modalResult);
    });
    WatchForMouse(b);
    if (rec_.CountDown > 0) {
        // A DefaultIndex of 0 or more picks by position and the kind is not looked at. With -1 the
        // kind decides, and dbkContinue then means that no button shows the time.
        const bool chosen = rec_.DefaultIndex >= 0 ? counter == rec_.DefaultIndex
                                                   : (rec_.DefaultKind != dbkContinue && kind == rec_.DefaultKind);
        if (chosen) {
            countdownButton_ = b;
            countdownCaption_ = caption;
            b->setText(CountdownText(caption, rec_.CountDown / 1000));
        }
    }
    // Measured with the starting countdown text already in place, so that it fits; the ampersand
    // is not drawn and does not count.
    const int width = b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&')) + 14;
    int own = width;
    if (buttsSameWidth_)
        widest_ = qMax(widest_, width);
    else
        own = qMax(MinButtonWidth, width);
    buttons_.push_back(b);
    barButtons_.push_back({b, own});
}

// Two buttons of 76 px sit at x = 5 and 86; x ends at 167 and the panel is 182 wide, which leaves
// 20 px to the right of the last button.
void TMessDlgForm::LayoutBar()
{
    int x = 5;
    for (const BarButton& bb : barButtons_) {
        const int w = buttsSameWidth_ ? widest_ : bb.OwnWidth;
        bb.Button->setGeometry(x, 10, w, ButtonHeight);
        x += w + 5;
    }
    rightPanel_->resize(x + 15, BarHeight);
    Restack();
}

void TMessDlgForm::SetDialogRec(const TDialogRec& rec)
{
    rec_ = rec;
    SetMessageType(type_);
    // These point at buttons deleted just below and must not outlive them.
    defaultButton_ = nullptr;
    cancelButton_ = nullptr;
    countdownButton_ = nullptr;
    for (QPushButton* b : buttons_)
        delete b;
    buttons_.clear();
    barButtons_.clear();
    widest_ = MinButtonWidth;
    // Bit k of Buttons stands for entry k of DialogButtonKinds, so the bar follows that table's
    // order, with the custom buttons after it.
    for (int k = 0; k < DialogButtonKindCount; ++k) {
        if (!(rec_.Buttons & (1u << k)))
            continue;
        const TDialogButtonKindInfo& info = DialogButtonKinds[k];
        CreateBarButton(LibUiQText(info.CaptionId), info.ModalResult, info.AnswerClass, info.Default, info.Cancel,
                        info.Help, std::uint8_t(k));
    }
    for (const TMessageDlgButton& cb : rec_.CustomButtons)
        CreateBarButton(QString::fromStdString(cb.Caption), cb.ModalResult, cb.AnswerClass, cb.Default, cb.Cancel,
                        cb.Help, CustomButtonsKind);
    LayoutBar();
    CreateTasks();
    setWindowTitle(rec_.Caption.empty() ? QApplication::applicationDisplayName()
                                        : QString::fromStdString(rec_.Caption));
    Restack();
}

// Rebuilds the task area from the record: an arrow, a link and a description for each task,
// stacked by y. With a link 20 px high and a 16 px description the next task starts at 20 + 3 + 16
// = 39. Having tasks also swaps the icon for the narrow indent.
void TMessDlgForm::CreateTasks()
{
    for (QWidget* w : taskArea_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete w;
    taskLinks_.clear();
    const bool haveTasks = !rec_.TaskButtons.empty();
    int y = 0;
    const int width = formWidth_ - S(96);
    for (const TMessageDlgButton& task : rec_.TaskButtons) {
        const std::uint16_t result = task.ModalResult;
        const std::uint16_t answer = task.AnswerClass;
        auto* arrow = new QLabel(taskArea_);
        arrow->setPixmap(TaskArrowBitmap());
        arrow->setGeometry(50, y + 4, 16, 16);
        arrow->setCursor(Qt::PointingHandCursor);
        auto* link = new TLabelLink(taskArea_);
        link->setText(QString::fromStdString(task.Caption));
        link->setGeometry(80, y, width, S(19));
        link->setCursor(Qt::PointingHandCursor);
        TUiFont normal;
        normal.Font = QFont("Trebuchet MS");
        normal.Font.setPointSize(12);
        normal.Font.setBold(task.Default);
        normal.Color = ColorFromValue(TaskLinkColor);
        TUiFont hot = normal;
        hot.Font.setUnderline(true);
        link->SetNormalFont(normal);
        link->SetHotTrackFont(hot);
        link->SetCurrentFont(normal);
        // Last of the link's settings, because it refits the size for the final font and width,
        // and the link's height places the description.
        link->SetMaxWidth(width);
        auto choose = [this, result, answer] {
            answerClass_ = answer;
            done(result);
        };
        connect(link, &TLabelLink::OnLinkLabelExecute, this, choose);
        arrow->installEventFilter(this);
        // Read before push_back, so the first arrow gets 0, the index of its task in the record.
        arrow->setProperty("taskIndex", int(taskLinks_.size()));
        taskLinks_.push_back(link);
        auto* desc = new QLabel(taskArea_);
        desc->setWordWrap(true);
        desc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QPalette dp = desc->palette();
        const QColor c = dp.color(QPalette::Text);
        // Moves each channel a fifth of the way to white: 0 becomes 51, 100 becomes 131, 255 stays
        // 255.
        const QColor lighter(int(std::lround(0.8 * c.red())) + 51, int(std::lround(0.8 * c.green())) + 51,
                             int(std::lround(0.8 * c.blue())) + 51);
        dp.setColor(QPalette::WindowText, lighter);
        dp.setColor(QPalette::Text, lighter);
        desc->setPalette(dp);
        desc->setText(QString::fromStdString(task.Description));
        const int descHeight = task.Description.empty() ? S(16) : LabelHeight(desc, width);
        desc->setGeometry(80, y + link->height() + 3, width, descHeight);
        y += link->height() + 3 + descHeight;
    }
    taskHeight_ = y + 16;
    taskArea_->setVisible(haveTasks);
    indentPanel_->setVisible(haveTasks);
    iconPanel_->setVisible(!haveTasks);
}

// Fills the tree with items first to last; a negative first or a last below first hides it. The
// item source must be set before. A non-empty detail met while filling goes into the detail label,
// which lets detailHeight_ grow to fit it, and turns the detail switch on.
void TMessDlgForm::SetItems(int first, int last)
{
    itemTreeVisible_ = first >= 0 && last >= first;
    treeArea_->setVisible(itemTreeVisible_);
    itemTree_->clear();
    if (itemTreeVisible_) {
        FillItemTree(first, last, itemTree_, itemSource_, false, true, 1, 0,
                     [this](QTreeWidgetItem*, const std::string&, const std::string& detail) {
                         if (detail.empty())
                             return;
                         hasItemDetail_ = true;
                         SetLabelText(detailLbl_, QString::fromStdString(detail));
                     });
        // Image 0 marks a group, 1 an item.
        for (QTreeWidgetItemIterator it(itemTree_); *it; ++it)
            (*it)->setIcon(0, style()->standardIcon((*it)->data(0, ItemImageRole).toInt() == 0 ? QStyle::SP_DirIcon
                                                                                                : QStyle::SP_FileIcon));
        itemTree_->expandAll();
        if (QTreeWidgetItem* top = itemTree_->topLevelItem(0)) {
            itemTree_->setCurrentItem(top);
            top->setText(0, LibUiQText(InfoOf(type_).TreeCaptionId));
        }
    }
    UpdateDetail();
}

bool TMessDlgForm::DetailSwitchVisible() const
{
    return hasDetailMessage_ || hasItemDetail_;
}

bool TMessDlgForm::DetailAreaVisible() const
{
    return DetailSwitchVisible() && detailVisible_;
}

QString TMessDlgForm::DetailText() const
{
    return detailLbl_->text();
}

// Sets visibility first, as Restack asks for it and gives the detail label the width that
// SetLabelText then measures with. A current node with an item number of 0 or more shows that
// item's detail from the source, even an empty one; otherwise the general detail message is shown.
void TMessDlgForm::UpdateDetail()
{
    switchPanel_->setVisible(DetailSwitchVisible());
    detailArea_->setVisible(DetailAreaVisible());
    Restack();
    if (DetailSwitchVisible()) {
        detailsBut_->SetGlyph(DetailButtonGlyph(detailVisible_));
        detailsBut_->SetNumGlyphs(4);
    }
    if (DetailAreaVisible()) {
        QString text = detailMessage_;
        QTreeWidgetItem* node = itemTree_->currentItem();
        if (itemTree_->topLevelItemCount() > 0 && node && node->data(0, ItemNumberRole).toInt() >= 0 &&
            itemSource_) {
            std::int32_t level = 0;
            std::string msg, detail;
            itemSource_(node->data(0, ItemNumberRole).toInt(), false, level, msg, detail);
            text = QString::fromStdString(detail);
        }
        SetLabelText(detailLbl_, text);
    }
}

void TMessDlgForm::DetailsButClick()
{
    detailVisible_ = !detailVisible_;
    UpdateDetail();
}

// Places the areas from top to bottom at the width formWidth_ and then sizes the window. Sizing
// can call resizeEvent at once, and restacking_ keeps that, or a nested call, from working on a
// half-done layout.
void TMessDlgForm::Restack()
{
    if (restacking_)
        return;
    restacking_ = true;
    // isVisibleTo tells whether the area would show along with the form; isVisible would be false
    // for as long as the form itself is hidden.
    const bool tasks = taskArea_->isVisibleTo(this);
    const bool detail = detailArea_->isVisibleTo(this);
    if (itemTreeHeight_ < MinTreeHeight)
        itemTreeHeight_ = MinTreeHeight;
    const int treeHeight = itemTreeVisible_ ? itemTreeHeight_ : 0;
    const int fixedHeight = messageHeight_ + BarHeight + (tasks ? taskHeight_ : 0) + (detail ? detailHeight_ : 0);

    // message area
    const bool icon = iconPanel_->isVisibleTo(this);
    const int textLeft = icon ? 50 : 20;
    messageArea_->setGeometry(0, 0, formWidth_, messageHeight_);
    iconPanel_->setGeometry(0, 0, 50, messageHeight_);
    indentPanel_->setGeometry(0, 0, 20, messageHeight_);
    textPanel_->setGeometry(textLeft, 0, formWidth_ - textLeft, messageHeight_);
    const int labelWidth = formWidth_ - textLeft - 16;
    titleLbl_->setGeometry(0, 15, labelWidth, 21);
    // Wrapping depends on the width, so the text is measured anew when it changes: in a form 440
    // px wide the label has 440 - 50 - 16 = 374 px beside the icon and 440 - 20 - 16 = 404 px
    // beside the indent.
    if (messageLbl_->width() != labelWidth) {
        messageLbl_->setGeometry(0, TopBand, labelWidth, LabelHeight(messageLbl_, labelWidth));
        messageHeight_ = qMax(MinMessageHeight, TopBand + BottomBand + messageLbl_->height());
        messageArea_->resize(formWidth_, messageHeight_);
        iconPanel_->resize(50, messageHeight_);
        textPanel_->resize(formWidth_ - textLeft, messageHeight_);
    } else {
        messageLbl_->move(0, TopBand);
    }
    int y = messageHeight_;
    if (tasks) {
        taskArea_->setGeometry(0, y, formWidth_, taskHeight_);
        y += taskHeight_;
    }
    buttonBar_->setGeometry(0, y, formWidth_, BarHeight);
    barLine_->setGeometry(0, 0, formWidth_, 1);
    rightPanel_->move(formWidth_ - rightPanel_->width(), 0);
    switchPanel_->setGeometry(0, 0, switchWidth_, BarHeight);
    y += BarHeight;
    if (detail) {
        detailArea_->setGeometry(0, y, formWidth_, detailHeight_);
        detailLine_->setGeometry(0, 0, formWidth_, 1);
        const int w = formWidth_ - 16;
        detailLbl_->setGeometry(8, 6, w, LabelHeight(detailLbl_, w));
        y += detailHeight_;
    }
    const int clientHeight = fixedHeight + treeHeight;
    if (itemTreeVisible_) {
        // Equal minimum and maximum widths let the user drag the height alone, down to a tree of
        // 70 px.
        setMinimumSize(formWidth_, fixedHeight + MinTreeHeight);
        setMaximumSize(formWidth_, QWIDGETSIZE_MAX);
        setSizeGripEnabled(true);
        resize(formWidth_, clientHeight);
        treeArea_->setGeometry(0, y, formWidth_, height() - y);
        treeLine_->setGeometry(0, 0, formWidth_, 1);
        itemTree_->setGeometry(6, TreeTopBand, formWidth_ - 12, treeArea_->height() - TreeTopBand - TreeBottomBand);
    } else {
        setSizeGripEnabled(false);
        setFixedSize(formWidth_, clientHeight);
    }
    restacking_ = false;
}

// Gives a changed height to the tree. It is kept for WriteSettings just when the user could have
// caused it: box on screen, layout active and no Restack running.
void TMessDlgForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (!itemTreeVisible_ || restacking_)
        return;
    const int y = treeArea_->y();
    treeArea_->setGeometry(0, y, formWidth_, height() - y);
    itemTree_->setGeometry(6, TreeTopBand, formWidth_ - 12, treeArea_->height() - TreeTopBand - TreeBottomBand);
    if (layoutActive_ && isVisible())
        itemTreeHeight_ = treeArea_->height();
}

void TMessDlgForm::ApplyLineColor()
{
    const QColor c = colorManager_->LineQColor();
    for (QWidget* line : {barLine_, detailLine_, treeLine_}) {
        QPalette p = line->palette();
        p.setColor(QPalette::Window, c);
        line->setPalette(p);
    }
}

void TMessDlgForm::ColorManagerThemeChange()
{
    ApplyLineColor();
    if (DetailSwitchVisible())
        detailsBut_->SetGlyph(DetailButtonGlyph(detailVisible_));
}

// Starts the countdown at the moment of showing, so time spent preparing the box does not count.
// layoutActive_ goes on here, after the sizing done before the first show.
void TMessDlgForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (rec_.CountDown > 0) {
        countdownStart_ = Now();
        countdownTimer_.start();
    }
    ApplyLineColor();
    layoutActive_ = true;
    if (defaultButton_) {
        defaultButton_->setFocus();
    } else if (!rec_.TaskButtons.empty()) {
        // Without a default button the form takes the focus, so that Enter reaches keyPressEvent
        // and its default task.
        setFocus();
    }
}

void TMessDlgForm::CountdownTimerTimer()
{
    const std::int64_t now = Now();
    const std::int64_t end = countdownStart_ + rec_.CountDown;
    // With 9900 ms left the caption shows 9 + 1 = 10 s, with 900 ms left 1 s. At the end the plain
    // caption returns and click() takes the same path as the user's click.
    if (countdownButton_)
        countdownButton_->setText(CountdownText(countdownCaption_, (end - now) / 1000 + 1));
    if (now >= end) {
        countdownTimer_.stop();
        if (countdownButton_) {
            countdownButton_->setText(countdownCaption_);
            countdownButton_->click();
        }
    }
}

void TMessDlgForm::StopCountdown()
{
    if (!countdownTimer_.isActive() && !countdownButton_)
        return;
    countdownTimer_.stop();
    if (countdownButton_)
        countdownButton_->setText(countdownCaption_);
    countdownButton_ = nullptr;
}

// Esc without a cancel button does nothing and must not reach QDialog, which would close the box
// by reject(). Enter picks the default task, the last one if several are marked; without one it
// goes on to QDialog and its default button.
void TMessDlgForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        if (cancelButton_)
            cancelButton_->click();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !rec_.TaskButtons.empty()) {
        bool any = false;
        int result = 0;
        for (const TMessageDlgButton& task : rec_.TaskButtons)
            if (task.Default) {
                any = true;
                result = task.ModalResult;
                answerClass_ = task.AnswerClass;
            }
        if (any) {
            done(result);
            return;
        }
    }
    QDialog::keyPressEvent(e);
}

// Overridden because the base class would end with 0, which is mrNone.
void TMessDlgForm::reject()
{
    // The close box and Alt+F4 end the dialog as cancelled.
    done(DialogButtonKinds[dbkCancel].ModalResult);
}

// The timer stops first so that no tick can click a button of a closed box, and the settings are
// written whichever way the box ends.
void TMessDlgForm::done(int result)
{
    countdownTimer_.stop();
    WriteSettings();
    QDialog::done(result);
}

int TMessDlgForm::ShowDialog()
{
    CentreOnScreen(this);
    return exec();
}
