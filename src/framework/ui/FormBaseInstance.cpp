/*
 * Runs the settings dialog of one device on a private copy of that device. Init fills the choice
 * lists, then Load creates the copy, fills it from a source and shows it in the controls; from
 * there each change handler writes its control's value straight into the copy. OK checks the copy,
 * not the controls, and device tests and requests run on it too, so they use values not stored
 * yet. The result leaves through Store, which writes the copy into a target, or through
 * TakeEditCopy, which hands the copy itself over. Without a copy, the handlers and device calls do
 * nothing.
 */
#include "framework/ui/FormBaseInstance.h"

#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "framework/LumoCaller.h"
#include "framework/LumoCfg.h"
#include "framework/LumoHwInstance.h"
#include "framework/POSSRequest.h"
#include "framework/ui/FormVisualStyles.h"
#include "framework/ui/LumoDeviceFields.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoListTexts.h"
#include "framework/ui/LumoNumEdit.h"
#include "framework/ui/LumoUiTexts.h"
#include "library/ui/GMessDlg.h"
#include "ui_FormBaseInstance.h"

namespace {

// Compared as QString so that letters outside ASCII also match without regard to case.
bool SameIdIgnoringCase(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

void SetFieldColour(QWidget& field, bool readOnly)
{
    QPalette palette = field.palette();
    palette.setColor(QPalette::Base, ReadOnlyColor(readOnly));
    field.setPalette(palette);
}

}  // namespace

// The starting values are set before the handlers are connected, and no copy exists until Load, so
// nothing set here reaches a device.
TBaseInstanceForm::TBaseInstanceForm(const QString& componentName, QWidget* parent)
    : TBaseForm(componentName, parent), ui_(std::make_unique<Ui::BaseInstanceForm>())
{
    ui_->setupUi(this);
    ui_->PageControlMain->setCurrentWidget(ui_->tsCommon);
    SetNumEditReadOnly(*ui_->enTypeCode, true);
    for (TEdNum* edit : {ui_->enDisplayLines, ui_->enDisplayChars})
        SetNumEditRange(*edit, 0, 2147483647);
    SetNumEditValue(*ui_->enDisplayLines, 1);
    SetNumEditValue(*ui_->enDisplayChars, 16);

    connect(ui_->ebId, &QLineEdit::textChanged, this, [this] { ebIdChange(); });
    connect(ui_->cbCodePage, &QComboBox::currentIndexChanged, this, [this] { cbCodePageChange(); });
    connect(ui_->cbDspCodePage, &QComboBox::currentIndexChanged, this, [this] { cbDspCodePageChange(); });
    OnNumEditChange(*ui_->enDisplayLines, this, [this] { enDisplayLinesChange(); });
    OnNumEditChange(*ui_->enDisplayChars, this, [this] { enDisplayCharsChange(); });
    connect(ui_->btnVisualStyles, &QPushButton::clicked, this, [this] { btnVisualStylesClick(); });
    connect(ui_->bbOK, &QPushButton::clicked, this, [this] { bbOKClick(); });
    connect(ui_->bbCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Defined here, where Ui::BaseInstanceForm is a complete type, as unique_ptr needs it to delete
// the object.
TBaseInstanceForm::~TBaseInstanceForm() = default;

bool TBaseInstanceForm::event(QEvent* event)
{
    // The base goes first: on Show its showEvent restores the position and notes where the dialog
    // opened, and GrewToItsLayout compares with that place.
    const bool handled = TBaseForm::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        KeepLayoutMinimum();
    return handled;
}

// Raises the minimum size to what the layout needs and never lowers it: a minimum of 400x300 with
// a need of 380x350 becomes 400x350.
void TBaseInstanceForm::KeepLayoutMinimum()
{
    if (!layout())
        return;
    const QSize needed = layout()->totalMinimumSize();
    const QSize current = minimumSize();
    if (needed.width() > current.width() || needed.height() > current.height()) {
        // Taken before setMinimumSize, which enlarges a smaller window at once; GrewToItsLayout
        // needs the old rectangle to tell this growth from a resize by the user.
        const QRect before = geometry();
        setMinimumSize(current.expandedTo(needed));
        GrewToItsLayout(before);
    }
}

// Has to run before Load, which turns the type and code pages into positions in the lists filled
// here. Without a configuration the type list stays empty.
void TBaseInstanceForm::Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg)
{
    TBaseForm::Init(settingsStore, readOnly, cfg);
    ui_->bbOK->setEnabled(!readOnly);
    types_.clear();
    if (cfg)
        FillSupportedHws(cfg->supportedHws(), types_, false);
    ShowTextList(*ui_->cbType, types_);
    FillCodePages(codePages_);
    ShowTextList(*ui_->cbCodePage, codePages_);
    FillCodePages(dspCodePages_);
    ShowTextList(*ui_->cbDspCodePage, dspCodePages_);
}

// Callers refer to their device by its id, so the id of a device in use must not change. A new
// device (null) is never locked.
bool TBaseInstanceForm::IdLocked(const TLumoHwInstance* edited) const
{
    if (!edited || !Cfg())
        return false;
    for (const auto& caller : Cfg()->callers())
        if (caller->hwInstance() == edited->id())
            return true;
    return false;
}

// The values come from source; edited only tells which configured device this is, for the id lock
// and for the duplicate check in Validate, and may be null.
void TBaseInstanceForm::Load(TLumoHwInstance* edited, const TLumoHwInstance& source)
{
    edited_ = edited;
    // Until the new copy is assigned the change handlers find none and do nothing.
    editCopy_.reset();
    editCopy_ = CreateEditCopy();
    TLumoHwInstance& copy = *editCopy_;
    copy.SetActive(source.active());

    // The copy takes the source's values as they are; the controls only show
    // them, so a value that the user leaves alone is stored unchanged (a
    // count the numeric field cannot show stays as configured).
    copy.SetId(source.id());
    copy.SetCodePage(source.codePage());
    copy.SetDspCodePage(source.dspCodePage());
    copy.SetDisplayLinesCount(source.displayLinesCount());
    copy.SetDisplayLineCharsCount(source.displayLineCharsCount());
    copy.storedChoices() = source.storedChoices();

    const bool locked = IdLocked(edited);
    {
        // These controls have change handlers that write into the copy. Blocked, filling them
        // cannot replace the values just taken from source with what a control is able to show.
        const QSignalBlocker blockId(ui_->ebId);
        const QSignalBlocker blockCodePage(ui_->cbCodePage);
        const QSignalBlocker blockDspCodePage(ui_->cbDspCodePage);
        const QSignalBlocker blockLines(ui_->enDisplayLines);
        const QSignalBlocker blockChars(ui_->enDisplayChars);
        ui_->ebId->setReadOnly(locked);
        SetFieldColour(*ui_->ebId, locked);
        ui_->ebId->setText(QString::fromStdString(source.id()));
        const int typeIndex = ListIndexOfHwType(source.GetHwType(), types_);
        ui_->cbType->setCurrentIndex(typeIndex);
        const TLumoSupportedHw* driver = ListSupportedHwAt(typeIndex, types_);
        // When the list has no entry for the type, the code comes from the general type table
        // instead.
        SetNumEditValue(*ui_->enTypeCode, driver ? driver->GetHwTypeCode() : HwTypeInfo(source.GetHwType()).typeCode);
        ui_->cbCodePage->setCurrentIndex(ListIndexOfCodePage(source.codePage(), codePages_));
        ui_->cbDspCodePage->setCurrentIndex(ListIndexOfCodePage(source.dspCodePage(), dspCodePages_));
        SetNumEditValue(*ui_->enDisplayLines, source.displayLinesCount());
        SetNumEditValue(*ui_->enDisplayChars, source.displayLineCharsCount());
    }
    ShowStoredChoice(*ui_->cbCodePage, copy.storedChoices(), "codePage");
    ShowStoredChoice(*ui_->cbDspCodePage, copy.storedChoices(), "dspCodePage");
    AssignModelFields(source, copy);
}

// The way back of Load, with the same helper for the model fields and the arguments turned round.
// It has to come before TakeEditCopy, after which there is no copy and the target stays as it is.
void TBaseInstanceForm::Store(TLumoHwInstance& target)
{
    if (!editCopy_)
        return;
    target.SetId(editCopy_->id());
    target.SetCodePage(editCopy_->codePage());
    target.SetDspCodePage(editCopy_->dspCodePage());
    target.SetDisplayLinesCount(editCopy_->displayLinesCount());
    target.SetDisplayLineCharsCount(editCopy_->displayLineCharsCount());
    target.storedChoices() = editCopy_->storedChoices();
    AssignModelFields(*editCopy_, target);
}

// Checks the copy for a non-empty id, an id no other device has, and the model's own IsConfigured.
// Without a configuration the duplicate check is skipped.
bool TBaseInstanceForm::Validate()
{
    if (!editCopy_ || editCopy_->id().empty())
        return false;
    if (Cfg())
        for (const auto& instance : Cfg()->hwInstances())
            if (instance.get() != edited_ && SameIdIgnoringCase(instance->id(), editCopy_->id()))
                return false;
    return editCopy_->IsConfigured();
}

// Validate does not say which rule failed, so the message lists them all, followed by the lines of
// the model.
void TBaseInstanceForm::ShowValidateFailure()
{
    using namespace LumoUiTextId;
    std::string detail = LumoUiText(DeviceMustHave) + "\r\n" + LumoUiText(DeviceMustHaveId) + "\r\n" +
                         LumoUiText(DeviceMustHaveUniqueId);
    for (const std::string& line : ValidateModelLines())
        detail += "\r\n" + line;
    MessDlgEx("", LumoUiText(CannotStore), detail, mtError, MsgDlgButtons({mbCancel}), 0, 0, mbOK);
}

void TBaseInstanceForm::bbOKClick()
{
    if (Validate())
        accept();
    else
        ShowValidateFailure();
}

// Moves the ownership to the caller and leaves the form without a copy: from then on Validate
// fails and the handlers do nothing.
std::unique_ptr<TLumoHwInstance> TBaseInstanceForm::TakeEditCopy() { return std::move(editCopy_); }

// Sends the request with the values now in the dialog, stored or not. Without a copy the result is
// null and ok is false; an exception of the device passes through to the caller.
std::unique_ptr<TPOSSResponse> TBaseInstanceForm::Communicate(TPOSSRequest* request, bool& ok,
                                                              const std::string& caption, bool testFirst)
{
    ok = false;
    if (!editCopy_)
        return nullptr;
    return TBaseForm::Communicate(*editCopy_, request, caption, testFirst, ok);
}

bool TBaseInstanceForm::IdentifyDevice(bool showSuccess)
{
    return editCopy_ && IdentifyWithMessages(*editCopy_, showSuccess);
}

void TBaseInstanceForm::btnVisualStylesClick()
{
    if (!editCopy_)
        return;
    // The styles dialog gets a plain pointer to the copy, which stays owned here; form is gone
    // before this method returns.
    TVisualStylesForm form;
    form.Init(SettingsStore(), ReadOnly(), Cfg(), editCopy_.get());
    form.ExecModal();
}

// textChanged also reports text set by the program, which is why Load blocks it.
void TBaseInstanceForm::ebIdChange()
{
    if (editCopy_)
        editCopy_->SetId(ui_->ebId->text().toStdString());
}

void TBaseInstanceForm::cbCodePageChange()
{
    if (!editCopy_)
        return;
    // A stored choice comes first: when TakeStoredChoice returns true, page is used, otherwise the
    // list entry at the current index. The display code page below works the same way under its
    // own key.
    TLumoCodePage page{};
    editCopy_->SetCodePage(TakeStoredChoice(*ui_->cbCodePage, editCopy_->storedChoices(), "codePage", page)
                               ? page
                               : ListCodePageAt(ui_->cbCodePage->currentIndex(), codePages_));
}

void TBaseInstanceForm::cbDspCodePageChange()
{
    if (!editCopy_)
        return;
    TLumoCodePage page{};
    editCopy_->SetDspCodePage(TakeStoredChoice(*ui_->cbDspCodePage, editCopy_->storedChoices(), "dspCodePage", page)
                                  ? page
                                  : ListCodePageAt(ui_->cbDspCodePage->currentIndex(), dspCodePages_));
}

// Runs on every reported change, so the copy is up to date before OK is pressed.
void TBaseInstanceForm::enDisplayLinesChange()
{
    if (editCopy_)
        editCopy_->SetDisplayLinesCount(NumEditValue(*ui_->enDisplayLines));
}

void TBaseInstanceForm::enDisplayCharsChange()
{
    if (editCopy_)
        editCopy_->SetDisplayLineCharsCount(NumEditValue(*ui_->enDisplayChars));
}

// Access to the controls from outside this class. The form keeps owning them, so the pointers must
// not be deleted or used after it is gone.
QTabWidget* TBaseInstanceForm::PageControlMain() const { return ui_->PageControlMain; }
QWidget* TBaseInstanceForm::tsCommon() const { return ui_->tsCommon; }
QWidget* TBaseInstanceForm::tsDisplay() const { return ui_->tsDisplay; }
QLineEdit* TBaseInstanceForm::ebId() const { return ui_->ebId; }
QComboBox* TBaseInstanceForm::cbType() const { return ui_->cbType; }
TEdNum* TBaseInstanceForm::enTypeCode() const { return ui_->enTypeCode; }
QComboBox* TBaseInstanceForm::cbCodePage() const { return ui_->cbCodePage; }
QComboBox* TBaseInstanceForm::cbDspCodePage() const { return ui_->cbDspCodePage; }
QLabel* TBaseInstanceForm::lblVisualStyles() const { return ui_->lblVisualStyles; }
QPushButton* TBaseInstanceForm::btnVisualStyles() const { return ui_->btnVisualStyles; }
TEdNum* TBaseInstanceForm::enDisplayLines() const { return ui_->enDisplayLines; }
TEdNum* TBaseInstanceForm::enDisplayChars() const { return ui_->enDisplayChars; }
QPushButton* TBaseInstanceForm::bbOK() const { return ui_->bbOK; }
QPushButton* TBaseInstanceForm::bbCancel() const { return ui_->bbCancel; }
