#include "framework/ui/FormBase.h"

#include "platform/WaitCancel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QLineEdit>
#include <QShowEvent>
#include <exception>
#include <iostream>

#include "framework/LumoAppServices.h"
#include "framework/LumoCfg.h"
#include "framework/LumoHwInstance.h"
#include "framework/POSSRequest.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoUiTexts.h"
#include "library/ui/Edit.h"
#include "library/ui/GMessDlg.h"
#include "library/ui/MessWait.h"
#include "platform/DateTime.h"
#include "platform/Guid.h"
#include "platform/IniFile.h"

namespace {

using namespace LumoUiTextId;

// Closes the wait window also when the device throws.
class TWaitGuard {
public:
    // A cancellable wait enables "Přerušit", which ends the device waits of
    // the WaitCancelScope open meanwhile.
    TWaitGuard(bool show, const std::string& text, bool cancellable = false) : cursor_(show)
    {
        if (!show)
            return;
        // The device wait blocks: the cursor says so over every window too.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (cancellable)
            StartWait(wait_, text, 0, true, true, [] { platform::RequestWaitCancel(); });
        else
            StartWait(wait_, text);
    }
    ~TWaitGuard()
    {
        StopWait(wait_);
        if (cursor_)
            QApplication::restoreOverrideCursor();
    }
    TWaitGuard(const TWaitGuard&) = delete;
    TWaitGuard& operator=(const TWaitGuard&) = delete;

private:
    bool cursor_;
    TWaitHandle wait_;
};

std::string CommunicatingText(const std::string& caption)
{
    if (caption.empty())
        return LumoUiText(Communicating);
    std::string text = LumoUiText(CommunicatingWith);
    const std::size_t at = text.find("%s");
    const std::string shortCaption = QString::fromStdString(caption).left(255).toStdString();
    if (at != std::string::npos)
        text.replace(at, 2, shortCaption);
    return text;
}

// The exchange of a dialog goes to the archive's month folder like that of
// a request, under a name that tells it came from a dialog.
void ArchiveExchange(const TLumoCfg& cfg, const TPOSSRequest& request, const TPOSSResponse* response)
{
    const platform::TDateTime now = platform::Now();
    const std::string name = "Lumo_" + StampText17(now).substr(0, 14) + "_" + platform::NewGuidText() + ".srx";
    SaveExchangeLog(ArchiveMonthFolder(cfg, now), name, &request, platform::NewGuidText(), now, response);
}

}  // namespace

TBaseForm::TBaseForm(const QString& componentName, QWidget* parent) : QDialog(parent)
{
    setObjectName(componentName);
}

TBaseForm::~TBaseForm() = default;

void TBaseForm::Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg)
{
    settingsStore_ = settingsStore;
    readOnly_ = readOnly;
    cfg_ = cfg;
}

int TBaseForm::ExecModal() { return ::ExecModal(*this); }

void TBaseForm::ShowError(const std::string& detail)
{
    const std::string message = LumoUiText(CommunicationFailed);
    if (detail.empty())
        MessDlg(message, mtInformation, MsgDlgButtons({mbOK}), 0);
    else
        // The reason in view, under a warning: the shop acts on it.
        MessDlg(message + "\n" + detail, mtWarning, MsgDlgButtons({mbOK}), 0);
}

void TBaseForm::ShowSuccess()
{
    MessDlg(LumoUiText(CommunicationSucceeded), mtInformation, MsgDlgButtons({mbOK}), 0);
}

bool TBaseForm::TestDevice(TLumoHwInstance& instance, bool identifyMode, bool showFailure, bool showSuccess,
                           bool showWait)
{
    const int running = identifyMode ? IdentifyRunning : TestRunning;
    const int succeeded = identifyMode ? IdentifySucceeded : TestSucceeded;
    const int failed = identifyMode ? IdentifyFailed : TestFailed;
    bool ready = false;
    std::string reason;
    {
        // "Přerušit" ends the test's waits (a silent device, a vendor
        // program that does not run).
        // The scope is open before the window shows: a click while the
        // window appears already counts.
        const platform::WaitCancelScope cancellable;
        const TWaitGuard wait(showWait, LumoUiText(running), true);
        try {
            ready = instance.Identify();
            // A family may record the interrupted wait as its own failure
            // (or a CONNECT that failed on it as no failure at all): once
            // "Přerušit" was pressed, the test failed because of that.
            platform::ThrowIfWaitCancelled();
        } catch (const std::exception& e) {
            ready = false;
            reason = e.what();
        } catch (...) {
            ready = false;
        }
    }
    if (!ready && reason.empty())
        reason = instance.IdentifyFailureText();
    if (ready && showSuccess)
        MessDlg(LumoUiText(succeeded), mtInformation, MsgDlgButtons({mbOK}), 0);
    if (!ready && showFailure) {
        // Which port (or folders) and why: the shop can act on that.
        std::string text = LumoUiText(failed);
        for (const std::string& line : {instance.ConnectionText(), reason})
            if (!line.empty())
                text += "\n" + line;
        MessDlg(text, mtWarning, MsgDlgButtons({mbOK}), 0);
    }
    return ready;
}

bool TBaseForm::IdentifyWithMessages(TLumoHwInstance& instance, bool showSuccess)
{
    return TestDevice(instance, true, true, showSuccess, true);
}

std::unique_ptr<TPOSSResponse> TBaseForm::Communicate(TLumoHwInstance& instance, TPOSSRequest* request,
                                                      const std::string& caption, bool testFirst, bool& ok)
{
    ok = false;
    if (!request)
        return nullptr;
    ok = testFirst ? TestDevice(instance, false, true, false, true) : true;
    if (!ok)
        return nullptr;
    const TWaitGuard wait(true, CommunicatingText(caption));
    std::unique_ptr<TPOSSResponse> response = instance.Execute(*request, true);
    const TLumoCfg* cfg = AsCfg(&instance);
    if (cfg && cfg->machine().archive())
        ArchiveExchange(*cfg, *request, response.get());
    return response;
}

void TBaseForm::TrackEdits(QWidget* widget)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        connect(edit, &QLineEdit::textEdited, this, [this, widget] { MarkEdited(widget); });
    else if (auto* box = qobject_cast<QComboBox*>(widget))
        connect(box, &QComboBox::activated, this, [this, widget] { MarkEdited(widget); });
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        connect(button, &QAbstractButton::clicked, this, [this, widget] { MarkEdited(widget); });
    else if (auto* number = qobject_cast<TMorilEdit*>(widget))
        connect(number, &TMorilEdit::OnChange, this, [this, widget] { MarkEdited(widget); });
    else
        for (QLineEdit* inner : widget->findChildren<QLineEdit*>())
            connect(inner, &QLineEdit::textEdited, this, [this, widget] { MarkEdited(widget); });
}

void TBaseForm::MarkEdited(const QWidget* widget) { edited_.insert(widget); }

bool TBaseForm::WasEdited(const QWidget* widget) const { return edited_.count(widget) > 0; }

void TBaseForm::ClearEdits() { edited_.clear(); }

void TBaseForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TBaseForm::done(int result)
{
    if (result == QDialog::Accepted && !NumbersInRange())
        return;
    FormClose();
    QDialog::done(result);
}

namespace {

// The caption the dialog shows for a field: a label that names it as its
// buddy, else the label of its row in a form layout.
QString FieldCaption(QWidget& field)
{
    for (QWidget* at = &field; at && !at->isWindow(); at = at->parentWidget()) {
        QWidget* parent = at->parentWidget();
        if (!parent)
            break;
        for (QLabel* label : parent->findChildren<QLabel*>())
            if (label->buddy() == &field)
                return label->text().remove('&');
        for (QFormLayout* form : parent->findChildren<QFormLayout*>()) {
            for (int row = 0; row < form->rowCount(); ++row) {
                QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
                QLayoutItem* labelItem = form->itemAt(row, QFormLayout::LabelRole);
                if (!item || !labelItem)
                    continue;
                const bool holds = item->widget() == &field ||
                                   (item->layout() && item->layout()->indexOf(&field) >= 0);
                auto* label = qobject_cast<QLabel*>(labelItem->widget());
                if (holds && label)
                    return label->text().remove('&');
            }
        }
    }
    return {};
}

// Brings every page on the way to the field to the front.
void ShowPageOf(QWidget& field)
{
    for (QWidget* at = &field; at && !at->isWindow(); at = at->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(at->parentWidget())) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(at);
            else
                stack->setCurrentWidget(at);
        }
}

}  // namespace

bool TBaseForm::NumbersInRange()
{
    for (TEdNum* edit : findChildren<TEdNum*>()) {
        if (!edit->TypedOutOfRange() || edit->isHidden() || !edit->isEnabled())
            continue;
        ShowPageOf(*edit);
        edit->setFocus(Qt::OtherFocusReason);
        const QString caption = FieldCaption(*edit);
        const QString number = caption.isEmpty() ? edit->Text() : caption + QStringLiteral(": ") + edit->Text();
        MessDlgEx("", LumoUiText(CannotStore), (number + QStringLiteral("\r\n") + edit->RangeRefusal()).toStdString(),
                  mtError, MsgDlgButtons({mbOK}), 0, 0, mbOK);
        return false;
    }
    return true;
}

void TBaseForm::FormShow() { RestorePosition(); }

void TBaseForm::FormClose() { KeepPosition(); }

void TBaseForm::RestorePosition()
{
    if (!settingsStore_)
        return;
    const std::string section = objectName().toStdString();
    // The window's inside, as kept: a frame the window manager adds around
    // it must not shift the dialog a little further each time it opens.
    const QRect inside = geometry();
    const int left = settingsStore_->ReadInteger(section, "left", inside.x());
    const int top = settingsStore_->ReadInteger(section, "top", inside.y());
    const int width = settingsStore_->ReadInteger(section, "width", inside.width());
    const int height = settingsStore_->ReadInteger(section, "height", inside.height());
    setGeometry(left, top, width, height);
    openedAt_ = geometry();
}

void TBaseForm::GrewToItsLayout(const QRect& before)
{
    if (before == openedAt_)
        openedAt_ = geometry();
}

void TBaseForm::KeepPosition()
{
    if (!settingsStore_)
        return;
    // Not moved, not resized: the file (lumo.ini, which the tills may share)
    // is left as it is.
    if (geometry() == openedAt_)
        return;
    // Each value replaces its own line at once: the rest of the file (the
    // CfgFileName the shop wrote) stays as it is, also when Lumo is killed later.
    // A file this user may not write (root's lumo.ini) stays as it is: said
    // once for the dialog, and the dialog closes all the same.
    const std::string section = objectName().toStdString();
    std::string error;
    if (!settingsStore_->WriteInteger(section, "left", geometry().x(), &error) ||
        !settingsStore_->WriteInteger(section, "top", geometry().y(), &error) ||
        !settingsStore_->WriteInteger(section, "width", width(), &error) ||
        !settingsStore_->WriteInteger(section, "height", height(), &error))
        std::cerr << "lumo: místo okna " << section << " nelze zapsat: " << error << '\n';
}
