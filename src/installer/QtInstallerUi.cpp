/*
 * Turns the installer's dialog templates, message boxes and folder choice into Qt windows.
 * DialogBox builds a TQtDialog from a template, lets the events object initialise and colour it,
 * runs it and then reports its end. Clicks, edits, Escape and the window's close button go back to
 * that same object, and a page closes through End, whose result DialogBox returns. Script text is
 * converted from and to windows-1250, while template text is UTF-8. In headless mode no window is
 * made and the answers are fixed ones.
 */
#include "installer/QtInstallerUi.h"

#include "installer/CodePage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <algorithm>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <array>
#include <iostream>

namespace installer {
namespace {

// Dialog units of an 8-point shell font at 96 dpi.
int DuX(int du) { return du * 3 / 2; }
// Integer division drops the fraction: 15 units are 195 / 8 = 24 pixels high, but 45 / 2 = 22
// pixels wide.
int DuY(int du) { return du * 13 / 8; }

// Goes out as the code of a command when the user edits a field; a button click sends 0, so the
// two can be told apart.
constexpr int kEditChangeCode = 0x0300;
// Remembers on an icon label which handle it shows, because the label itself keeps only the
// pixmap. SetItemIcon reads it back.
constexpr const char* kIconProperty = "ravinstIcon";

// Painted at run time, so no image file has to be found. A QPixmap needs a running
// QGuiApplication, so this must not be called before one exists.
QPixmap InstallerIcon()
{
    QPixmap pixmap(32, 32);
    // A new pixmap has undefined content; without the fill the corners outside the rounded square
    // would show it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1F, 0x4E, 0x8C));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("R"));
    return pixmap;
}

// The gradient covers the whole pixmap, so no fill is needed before it.
QPixmap Banner(int width, int height)
{
    QPixmap pixmap(width, height);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, QColor(0x1F, 0x4E, 0x8C));
    gradient.setColorAt(1, QColor(0xC8, 0xD8, 0xEE));
    painter.fillRect(pixmap.rect(), gradient);
    return pixmap;
}

// The folder a field names, or its nearest parent that exists; "" for none.
// A "\\" in the script's folder is a "/" here.
QString ExistingFolderOf(QString path)
{
    path = path.trimmed().replace('\\', '/');
    if (path.isEmpty())
        return {};
    // Relative text is taken from the current directory, and "." and ".." are folded away so that
    // each step of the climb removes exactly one name.
    QString current = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    for (;;) {
        const QFileInfo info(current);
        if (info.isDir())
            return current;
        // The root is its own parent, which ends the climb. With only /opt present,
        // "/opt/game/data" goes to /opt/game and then to /opt, which is returned.
        const QString parent = info.absolutePath();
        if (parent == current)
            return {};
        current = parent;
    }
}

struct TButtonMap {
    QMessageBox::StandardButton Button;
    int Id;
};
// Has a row for each button that ButtonSet can return. A button added there needs one here too, or
// MessageBox would report it as idCancel.
constexpr std::array<TButtonMap, 7> kButtonIds = {{
    {QMessageBox::Ok, idOk}, {QMessageBox::Cancel, idCancel}, {QMessageBox::Abort, idAbort},
    {QMessageBox::Retry, idRetry}, {QMessageBox::Ignore, idIgnore}, {QMessageBox::Yes, idYes},
    {QMessageBox::No, idNo},
}};

// The button sets of the message box types, in the order they are shown.
std::vector<QMessageBox::StandardButton> ButtonSet(int type)
{
    switch (type & mbButtonMask) {
    case mbOkCancel: return {QMessageBox::Ok, QMessageBox::Cancel};
    case mbAbortRetryIgnore: return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case mbYesNoCancel: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case mbYesNo: return {QMessageBox::Yes, QMessageBox::No};
    case mbRetryCancel: return {QMessageBox::Retry, QMessageBox::Cancel};
    // An unlisted type still gets one button, so the list is never empty; MessageBox relies on
    // that when it falls back to index 0.
    default: return {QMessageBox::Ok};
    }
}

// The answer of a box nobody can see: the one that cancels or declines.
int HeadlessAnswer(int type)
{
    // The cases mirror those of ButtonSet, so the answer is always a button the visible box would
    // have had.
    switch (type & mbButtonMask) {
    case mbOkCancel: return idCancel;
    case mbAbortRetryIgnore: return idAbort;
    case mbYesNoCancel: return idCancel;
    case mbYesNo: return idNo;
    case mbRetryCancel: return idCancel;
    default: return idOk;
    }
}

QMessageBox::Icon BoxIcon(int type)
{
    switch (type & mbIconMask) {
    case mbIconError: return QMessageBox::Critical;
    case mbIconQuestion: return QMessageBox::Question;
    case mbIconWarning: return QMessageBox::Warning;
    case mbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// System colour indexes the scripts use, as roles of the current palette.
struct TSysColour {
    int Index;
    QPalette::ColorRole Role;
};
constexpr std::array<TSysColour, 7> kSysColours = {{
    {4, QPalette::Window},  {5, QPalette::Base},      {8, QPalette::Text},  {13, QPalette::Highlight},
    {14, QPalette::HighlightedText}, {15, QPalette::Button}, {18, QPalette::ButtonText},
}};

// Casts across from the dialog interface to the widget behind it. A null owner, or one that is not
// a TQtDialog, gives null, and the new window then has no parent.
QWidget* ParentOf(TInstallerDialog* owner)
{
    return dynamic_cast<TQtDialog*>(owner);
}

} // namespace

// An unlisted handle gives a null pixmap, so SetItemIcon leaves the label empty for it.
QPixmap IconPixmap(int iconHandle)
{
    QStyle* style = QApplication::style();
    switch (iconHandle) {
    case ihInstaller: return InstallerIcon();
    case ihError: return style->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32);
    case ihQuestion: return style->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32);
    case ihWarning: return style->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32);
    case ihInformation: return style->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32);
    case ihApplication:
    case ihWinLogo: return style->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32);
    default: return {};
    }
}

// The controls are children of the dialog and are deleted with it, so FItems holds plain pointers.
// It keeps the template's order, which decides both the first focus and which control Item finds.
TQtDialog::TQtDialog(const TDialogTemplate& page, QWidget* parent, TDialogEvents& events)
    : QDialog(parent), FEvents(events)
{
    setWindowTitle(QString::fromUtf8(page.Title));
    setWindowIcon(QIcon(InstallerIcon()));
    // Must come before the controls are added, because AddControl reads width() to stretch the
    // banner.
    setFixedSize(DuX(page.Width), DuY(page.Height));
    for (const TDialogControl& control : page.Controls)
        AddControl(control);
    // A page with a field starts in it (the folder page), not on a button.
    for (const auto& [id, widget] : FItems) {
        if (qobject_cast<QLineEdit*>(widget) && widget->isEnabled()) {
            widget->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void TQtDialog::AddControl(const TDialogControl& control)
{
    const QRect rect(DuX(control.X), DuY(control.Y), DuX(control.Width), DuY(control.Height));
    const QString text = QString::fromUtf8(control.Text);
    QWidget* widget = nullptr;
    switch (control.Kind) {
    case TControlKind::Bitmap: {
        // The banner runs across the whole page, up to its right edge.
        auto* label = new QLabel(this);
        // On a page 300 pixels wide, a bitmap at x 15 and 150 wide becomes max(150, 285) = 285
        // pixels wide.
        const QRect across(rect.x(), rect.y(), std::max(rect.width(), width() - rect.x()), rect.height());
        label->setPixmap(Banner(across.width(), across.height()));
        label->setGeometry(across);
        label->setEnabled(!control.Disabled);
        FItems.emplace_back(control.Id, label);
        // Leaves early, since the shared steps at the end would set the geometry back to the
        // template's narrower rectangle.
        return;
    }
    case TControlKind::Icon: {
        auto* label = new QLabel(this);
        label->setPixmap(InstallerIcon());
        label->setProperty(kIconProperty, int(ihInstaller));
        widget = label;
        break;
    }
    case TControlKind::Text: {
        auto* label = new QLabel(text, this);
        // Keeps Qt from reading text with "<" in it as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        break;
    }
    case TControlKind::Button: {
        auto* button = new QPushButton(text, this);
        button->setDefault(control.Default);
        const int id = control.Id;
        // The id is copied into the handler because the control parameter is gone by the time a
        // click arrives.
        connect(button, &QPushButton::clicked, this, [this, id] { FEvents.DialogCommand(*this, id, 0); });
        widget = button;
        break;
    }
    case TControlKind::Edit: {
        auto* edit = new QLineEdit(text, this);
        const int id = control.Id;
        // textEdited fires for the user's typing but not for setText, so SetItemText does not send
        // a command back to the script.
        connect(edit, &QLineEdit::textEdited, this, [this, id] { FEvents.DialogCommand(*this, id, kEditChangeCode); });
        widget = edit;
        break;
    }
    }
    widget->setGeometry(rect);
    widget->setEnabled(!control.Disabled);
    FItems.emplace_back(control.Id, widget);
}

QWidget* TQtDialog::Item(int id) const
{
    // The id -1 is refused even when a control carries it, so such controls cannot be reached
    // through any of the item methods.
    for (const auto& [itemId, widget] : FItems)
        if (itemId == id && id != -1)
            return widget;
    return nullptr;
}

// Stores the result first and leaves the modal loop only if it is running. When End is called
// during DialogInit there is no loop yet, and FEnded tells DialogBox not to start one. done is
// used because reject does nothing in this class.
bool TQtDialog::End(int result)
{
    FResult = result;
    FEnded = true;
    if (FRunning)
        done(result);
    return true;
}

int TQtDialog::RunModal()
{
    FRunning = true;
    exec();
    FRunning = false;
    // The value comes from End through FResult; what exec returns is not used.
    return FResult;
}

void TQtDialog::ApplyColour(int sysColourIndex)
{
    // Takes the role's colour from the application's palette but writes it to this page's Window
    // role, so index 5 paints the background in the Base colour. An index without a row changes
    // nothing.
    for (const TSysColour& c : kSysColours) {
        if (c.Index == sysColourIndex) {
            QPalette p = palette();
            p.setColor(QPalette::Window, QApplication::palette().color(c.Role));
            setPalette(p);
            setAutoFillBackground(true);
            return;
        }
    }
}

// Works for labels, buttons and fields; for anything else, or an unknown id, text is left as it
// was and the result is false.
bool TQtDialog::GetItemText(int id, std::string& text)
{
    QWidget* w = Item(id);
    QString value;
    if (auto* label = qobject_cast<QLabel*>(w))
        value = label->text();
    else if (auto* button = qobject_cast<QPushButton*>(w))
        value = button->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        value = edit->text();
    else
        return false;
    text = QStringToCp1250(value);
    return true;
}

bool TQtDialog::SetItemText(int id, const std::string& text)
{
    QWidget* w = Item(id);
    // CR LF becomes the single LF that Qt uses as a line break.
    const QString value = Cp1250ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(value);
    else if (auto* button = qobject_cast<QPushButton*>(w))
        button->setText(value);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(value);
    else
        return false;
    return true;
}

int TQtDialog::GetItemCheck(int id)
{
    // A missing control and a button that cannot be checked both read as csUnchecked, not as an
    // error.
    auto* button = qobject_cast<QAbstractButton*>(Item(id));
    return button && button->isCheckable() && button->isChecked() ? csChecked : csUnchecked;
}

bool TQtDialog::SetItemCheck(int id, bool checked)
{
    auto* button = qobject_cast<QAbstractButton*>(Item(id));
    if (!button)
        return false;
    // True means only that the id names a button; one that cannot be checked is left unchanged.
    if (button->isCheckable())
        button->setChecked(checked);
    return true;
}

bool TQtDialog::SetItemIcon(int id, int iconHandle)
{
    auto* label = qobject_cast<QLabel*>(Item(id));
    if (!label)
        return false;
    // Has to be read before the new handle is stored. The result tells whether an icon was there
    // before, not whether the change worked.
    const bool hadIcon = label->property(kIconProperty).toInt() != ihNone;
    label->setPixmap(IconPixmap(iconHandle));
    label->setProperty(kIconProperty, iconHandle);
    return hadIcon;
}

bool TQtDialog::EnableItem(int id, bool enable)
{
    QWidget* w = Item(id);
    if (!w)
        return false;
    // The former state is the result, as with EnableWindow on Windows: true means the control was
    // disabled, false that it was enabled or not found.
    const bool wasDisabled = !w->isEnabled();
    w->setEnabled(enable);
    return wasDisabled;
}

bool TQtDialog::ShowItem(int id, bool show)
{
    QWidget* w = Item(id);
    if (!w)
        return false;
    // isHidden looks at the control's own state. isVisible would be false for every control while
    // the page is not yet shown, as during DialogInit.
    const bool wasVisible = !w->isHidden();
    w->setVisible(show);
    return wasVisible;
}

std::int32_t TQtDialog::SendItemMessage(int id, int message, const TMessageParam& wParam, const TMessageParam& lParam)
{
    std::string text;
    switch (message) {
    case cmSetText:
        // A number is accepted as text too: 42 sets "42".
        return SetItemText(id, lParam.IsString ? lParam.Str : std::to_string(lParam.Int)) ? 1 : 0;
    case cmGetTextLength:
        return GetItemText(id, text) ? static_cast<std::int32_t>(text.size()) : 0;
    case cmGetCheck: return GetItemCheck(id);
    // A string in wParam counts as unchecked, and the answer is 0 whether or not the control
    // exists.
    case cmSetCheck: SetItemCheck(id, !wParam.IsString && wParam.Int != 0); return 0;
    default: return 0;
    }
}

void TQtDialog::closeEvent(QCloseEvent* event)
{
    // The event is refused so that Qt does not close the page itself; it stays open until the
    // events object calls End.
    event->ignore();
    FEvents.DialogClose(*this);
}

// Escape reaches the script as the cancel command, as the dialog manager sends it.
void TQtDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        FEvents.DialogCommand(*this, idCancel, 0);
        // A script that answers only its own buttons leaves the page open:
        // then Esc is the page's cancel button, as a click on it.
        if (!FEnded) {
            // Reached only when the command above did not end the page. The click goes through the
            // button's normal handler, so the script gets a second command, this time with the
            // button's own id.
            for (const auto& [id, widget] : FItems) {
                auto* button = qobject_cast<QPushButton*>(widget);
                if (id == kCancelButtonId && button && button->isEnabled() && button->isVisibleTo(this)) {
                    button->click();
                    break;
                }
            }
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

int TQtInstallerUi::MessageBox(TInstallerDialog* owner, const std::string& text, const std::string& caption, int type)
{
    if (FHeadless) {
        std::cerr << "ravinst: " << Cp1250ToUtf8(caption) << ": " << Cp1250ToUtf8(text) << '\n';
        return HeadlessAnswer(type);
    }
    QMessageBox box(ParentOf(owner));
    box.setWindowTitle(Cp1250ToQString(caption));
    box.setText(Cp1250ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box.setIcon(BoxIcon(type));
    const std::vector<QMessageBox::StandardButton> buttons = ButtonSet(type);
    for (QMessageBox::StandardButton b : buttons)
        box.addButton(b);
    // The choice sits above the low eight bits: a masked 0x100 gives index 1, which is No for
    // mbYesNo. With the same two buttons 0x200 gives index 2, past the end, so the first button is
    // used.
    const std::size_t defIndex = static_cast<std::size_t>((type & mbDefButtonMask) >> 8);
    box.setDefaultButton(buttons[defIndex < buttons.size() ? defIndex : 0]);
    if (type & mbSetForeground) {
        box.raise();
        box.activateWindow();
    }
    box.exec();
    // Without a clicked button this is NoButton, which has no row in the table, so the answer is
    // idCancel.
    const QMessageBox::StandardButton chosen = box.standardButton(box.clickedButton());
    for (const TButtonMap& m : kButtonIds)
        if (m.Button == chosen)
            return m.Id;
    return idCancel;
}

int TQtInstallerUi::DialogBox(int templateId, TInstallerDialog* owner, TDialogEvents& events, std::int32_t initParam)
{
    const TDialogTemplate* page = FindDialogTemplate(templateId);
    if (!page)
        return -1;
    if (FHeadless) {
        std::cerr << "ravinst: nie je displej, na ktorom by sa dali zobraziť stránky inštalácie\n";
        return -1;
    }
    TQtDialog dialog(*page, ParentOf(owner), events);
    // Runs before the page is shown, so the user does not see its texts change. It may already
    // call End, in which case the page never appears.
    events.DialogInit(dialog, initParam);
    int colour = 0;
    if (events.DialogColour(colour))
        dialog.ApplyColour(colour);
    const int result = dialog.Ended() ? dialog.EndResult() : dialog.RunModal();
    // Taken off the screen first, while the dialog object still exists for the DialogDestroyed
    // handler; it is deleted on return.
    dialog.hide();
    events.DialogDestroyed(dialog);
    return result;
}

bool TQtInstallerUi::BrowseForFolder(TInstallerDialog* owner, const std::string& title, std::string& folder)
{
    // Cleared at once, so a cancelled choice hands back an empty string and not the caller's old
    // folder.
    folder.clear();
    if (FHeadless)
        return false;
    QWidget* parent = ParentOf(owner);
    QString start;
    if (parent)
        if (auto* field = parent->findChild<QLineEdit*>())
            start = ExistingFolderOf(field->text());
    const QString chosen =
        QFileDialog::getExistingDirectory(parent, Cp1250ToQString(title), start, QFileDialog::ShowDirsOnly);
    // The script works in windows-1250, like the folder field it goes into.
    folder = QStringToCp1250(chosen);
    return !chosen.isEmpty();
}

} // namespace installer
