/*
 * Shows one caller in a dialog and writes the result to a caller object that the opener supplies.
 * The opener calls Init, then Load, runs the dialog, and calls Store once it was accepted. Load
 * keeps a snapshot of the source in loaded_; Store takes a widget's content where the user edited
 * it and the snapshot elsewhere. instances_ and styles_ run parallel to the rows of the two combo
 * boxes, so a row number leads back to the device or style behind it. A change of device rebuilds
 * the styles and may also replace the default scripts.
 */
#include "app/dialogs/FormCaller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/dialogs/LumoDialogTexts.h"
#include "framework/LumoCfg.h"
#include "framework/LumoDefaultTransformation.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoListTexts.h"
#include "framework/ui/LumoUiTexts.h"
#include "library/ui/GMessDlg.h"
#include "ui_FormCaller.h"

namespace {

// The result is UTF-8, the encoding that QString::fromStdString expects on the way back.
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

// Store asks WasEdited about each of the nine fields tracked here; a new field needs an entry here
// as well as a line in Load and Store.
TCallerForm::TCallerForm(QWidget* parent) : TBaseForm("CallerForm", parent), ui_(std::make_unique<Ui::CallerForm>())
{
    ui_->setupUi(this);
    ui_->chbActive->setChecked(true);
    for (QWidget* field : std::initializer_list<QWidget*>{ui_->ebId, ui_->chbActive, ui_->cbInstance, ui_->ebHeader,
                                                          ui_->ebItemPre, ui_->ebItem, ui_->ebItemPost, ui_->ebFooter,
                                                          ui_->cbVisualStyle})
        TrackEdits(field);
    // QComboBox::activated comes from a choice by the user and not from setCurrentIndex, so Load
    // can select a row without running cbInstanceChange.
    connect(ui_->cbInstance, &QComboBox::activated, this, [this] { cbInstanceChange(); });
    connect(ui_->bbAutoconfig, &QPushButton::clicked, this, [this] { bbAutoconfigClick(); });
    connect(ui_->bbOK, &QPushButton::clicked, this, [this] { bbOKClick(); });
    connect(ui_->bbCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Defined here because the unique_ptr can delete Ui::CallerForm only where that type is complete;
// the header just forward-declares it.
TCallerForm::~TCallerForm() = default;

void TCallerForm::Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg)
{
    TBaseForm::Init(settingsStore, readOnly, cfg);
    ui_->bbOK->setEnabled(!readOnly);
    // Cleared first so that without a configuration the box ends up empty.
    instances_.clear();
    if (cfg)
        FillHwInstances(cfg->hwInstances(), instances_);
    ShowTextList(*ui_->cbInstance, instances_);
}

void TCallerForm::Load(const TLumoCaller* edited, const TLumoCaller& source)
{
    // Validate compares this pointer with the configured callers to leave out the one being
    // edited.
    edited_ = edited;
    const TLumoTransformation& templates = source.transformation();
    // The values are assigned by position, so their order must match the member order of TLoaded.
    loaded_ = {source.id(),        source.active(),        source.hwInstance(),
               templates.header,   templates.item.preLines, templates.item.mainLine,
               templates.item.postLines, templates.footer, templates.hwInstanceVisualStyle};
    ClearEdits();

    // A caller whose device is inactive keeps showing that device: choosing
    // another one is the user's decision, never the dialog's.
    const TLumoHwInstance* own = Cfg() ? Cfg()->hwInstances().Find(source.hwInstance(), false) : nullptr;
    if (Cfg())
        FillHwInstances(Cfg()->hwInstances(), instances_, own);
    ShowTextList(*ui_->cbInstance, instances_);

    // From here to the end of Load the two boxes emit no signals, so selecting rows is not
    // reported as a change.
    const QSignalBlocker blockInstance(ui_->cbInstance);
    const QSignalBlocker blockStyle(ui_->cbVisualStyle);
    ui_->ebId->setText(QString::fromStdString(source.id()));
    ui_->chbActive->setChecked(source.active());
    // If the device is not in the list, the first one is shown while loaded_ keeps the old id.
    // With "A" stored and "B", "C" listed, "B" is shown, and Store writes "B" even when the user
    // touches nothing.
    int index = ListIndexOfHwInstance(source.hwInstance(), instances_);
    if (index < 0 && !instances_.empty())
        index = 0;
    ui_->cbInstance->setCurrentIndex(index);
    // Must come after the device row is set, because it reads that row, and before the style is
    // looked up in styles_ below.
    FillStyles();
    ui_->ebHeader->setText(QString::fromStdString(templates.header));
    ui_->ebItemPre->setText(QString::fromStdString(templates.item.preLines));
    ui_->ebItem->setText(QString::fromStdString(templates.item.mainLine));
    ui_->ebItemPost->setText(QString::fromStdString(templates.item.postLines));
    ui_->ebFooter->setText(QString::fromStdString(templates.footer));
    ui_->cbVisualStyle->setCurrentIndex(ListIndexOfVisualStyle(templates.hwInstanceVisualStyle, styles_));

    // A new caller without scripts would print items without their names:
    // it starts with the scripts of its device, as "Autokonfiguruj" gives them.
    defaultsShown_ = false;
    // The visual style does not count as a script: a source with a style but five empty texts
    // still gets the defaults.
    const bool noScripts = loaded_.header.empty() && loaded_.preLines.empty() && loaded_.mainLine.empty() &&
                           loaded_.postLines.empty() && loaded_.footer.empty();
    if (!edited && noScripts)
        ShowDefaultScripts();
}

// Other code pairs these fields by index with shownDefaults_ and with the default templates, so
// the order is part of the contract: index 1 is the pre-lines in each of them.
std::array<QLineEdit*, 5> TCallerForm::ScriptFields() const
{
    return {ui_->ebHeader, ui_->ebItemPre, ui_->ebItem, ui_->ebItemPost, ui_->ebFooter};
}

void TCallerForm::ShowDefaultScripts()
{
    // Without a chosen device the fields and the remembered defaults stay as they are.
    const TLumoHwInstance* instance = ListHwInstanceAt(ui_->cbInstance->currentIndex(), instances_);
    if (!instance)
        return;
    TLumoDefaultTemplates templates;
    DefaultTransformation(*instance, templates);
    shownDefaults_ = {templates.header, templates.preLines, templates.mainLine, templates.postLines,
                      templates.footer};
    const auto fields = ScriptFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i]->setText(QString::fromStdString(shownDefaults_[i]));
        // Without this mark Store would write the empty loaded texts instead of the defaults on
        // screen.
        MarkEdited(fields[i]);
    }
    defaultsShown_ = true;
}

// Rebuilds styles_ for the device chosen now and selects row 0; Load then moves to the stored
// style, while cbInstanceChange leaves row 0.
void TCallerForm::FillStyles()
{
    const TLumoHwInstance* instance = ListHwInstanceAt(ui_->cbInstance->currentIndex(), instances_);
    styles_.clear();
    if (instance)
        FillVisualStyles(instance->visualStyles(), styles_, true);
    else
        styles_.push_back({VisualStyleCaption(nullptr), 0, nullptr});
    ShowTextList(*ui_->cbVisualStyle, styles_);
    ui_->cbVisualStyle->setCurrentIndex(0);
    // A single row offers no choice, so the box and its label are hidden; from two rows on they
    // appear.
    const bool shown = styles_.size() > 1;
    ui_->cbVisualStyle->setVisible(shown);
    ui_->lblVisualStyle->setVisible(shown);
}

void TCallerForm::cbInstanceChange()
{
    FillStyles();
    if (defaultsShown_) {
        const auto fields = ScriptFields();
        // The five texts count as one unit: a single changed character in the footer keeps all
        // five when the device changes.
        bool untouched = true;
        for (std::size_t i = 0; i < fields.size(); ++i)
            untouched = untouched && Text(fields[i]) == shownDefaults_[i];
        if (untouched)
            ShowDefaultScripts();
    }
    // The styles belong to the device: another device starts without one.
    MarkEdited(ui_->cbVisualStyle);
}

// An unedited value comes from the snapshot and not from the widget, so the trip through the line
// edit cannot alter it.
std::string TCallerForm::Edited(const QLineEdit* edit, const std::string& loaded) const
{
    return WasEdited(edit) ? Text(edit) : loaded;
}

void TCallerForm::Store(TLumoCaller& caller) const
{
    caller.SetId(Edited(ui_->ebId, loaded_.id));
    caller.SetActive(WasEdited(ui_->chbActive) ? ui_->chbActive->isChecked() : loaded_.active);
    // Null when the list is empty; an empty device id is then stored.
    const TLumoHwInstance* instance = ListHwInstanceAt(ui_->cbInstance->currentIndex(), instances_);
    // A device that no longer exists would drop the caller at the next
    // start; then the shown (first) device is stored.
    if (WasEdited(ui_->cbInstance) || ListIndexOfHwInstance(loaded_.hwInstance, instances_) < 0)
        caller.SetHwInstance(instance ? instance->id() : std::string());
    else
        caller.SetHwInstance(loaded_.hwInstance);
    TLumoTransformation& templates = caller.transformation();
    templates.SetHeader(Edited(ui_->ebHeader, loaded_.header));
    templates.item.SetPreLines(Edited(ui_->ebItemPre, loaded_.preLines));
    templates.item.SetMainLine(Edited(ui_->ebItem, loaded_.mainLine));
    templates.item.SetPostLines(Edited(ui_->ebItemPost, loaded_.postLines));
    templates.SetFooter(Edited(ui_->ebFooter, loaded_.footer));
    // cbInstanceChange marks this box as edited, so after a change of device the loaded style
    // name, which belonged to the old device, is not written back.
    if (WasEdited(ui_->cbVisualStyle)) {
        const TLumoVisualStyle* style = ListVisualStyleAt(ui_->cbVisualStyle->currentIndex(), styles_);
        templates.SetHwInstanceVisualStyle(style ? style->name() : std::string());
    } else {
        templates.SetHwInstanceVisualStyle(loaded_.visualStyle);
    }
}

bool TCallerForm::Validate() const
{
    if (!Cfg())
        return true;
    // Tests the same id that Store would write. For an added or copied caller edited_ is null and
    // no configured caller is skipped: a copy of "A1" is refused as "A1" and also as "a1".
    const QString id = QString::fromStdString(Edited(ui_->ebId, loaded_.id));
    for (const auto& caller : Cfg()->callers())
        if (caller.get() != edited_ && QString::fromStdString(caller->id()).compare(id, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

// A refused id leaves the dialog open with its input, so the user can correct it.
void TCallerForm::bbOKClick()
{
    if (Validate()) {
        accept();
        return;
    }
    using namespace LumoDialogTextId;
    MessDlgEx("", LumoUiText(LumoUiTextId::CannotStore),
              LumoDialogText(CallerMustHave) + "\r\n" + LumoDialogText(CallerMustHaveUniqueId), mtError,
              MsgDlgButtons({mbCancel}), 0, 0, mbOK);
}

void TCallerForm::bbAutoconfigClick()
{
    const TLumoHwInstance* instance = ListHwInstanceAt(ui_->cbInstance->currentIndex(), instances_);
    if (!instance)
        return;
    const auto fields = ScriptFields();
    // The question appears only if some script field holds text; five empty fields are filled at
    // once.
    bool anyFilled = false;
    for (const QLineEdit* field : fields)
        anyFilled = anyFilled || !field->text().isEmpty();
    if (anyFilled && MessDlg(LumoDialogText(LumoDialogTextId::ChangeScripts), mtConfirmation,
                             MsgDlgButtons({mbYes, mbNo}), 0) != mrYes)
        return;
    // These values are not remembered in shownDefaults_. For an existing caller defaultsShown_
    // therefore stays false, and a later change of device leaves the scripts alone.
    TLumoDefaultTemplates templates;
    DefaultTransformation(*instance, templates);
    // Same order as ScriptFields, since the loop below pairs the two by index.
    const std::string* values[] = {&templates.header, &templates.preLines, &templates.mainLine, &templates.postLines,
                                   &templates.footer};
    for (int i = 0; i < 5; ++i) {
        fields[i]->setText(QString::fromStdString(*values[i]));
        MarkEdited(fields[i]);
    }
}

// The accessors hand out widgets that belong to the form; the pointers are valid only while it
// exists.
QLineEdit* TCallerForm::ebId() const { return ui_->ebId; }
QCheckBox* TCallerForm::chbActive() const { return ui_->chbActive; }
QComboBox* TCallerForm::cbInstance() const { return ui_->cbInstance; }
QLineEdit* TCallerForm::ebHeader() const { return ui_->ebHeader; }
QLineEdit* TCallerForm::ebItemPre() const { return ui_->ebItemPre; }
QLineEdit* TCallerForm::ebItem() const { return ui_->ebItem; }
QLineEdit* TCallerForm::ebItemPost() const { return ui_->ebItemPost; }
QLineEdit* TCallerForm::ebFooter() const { return ui_->ebFooter; }
QComboBox* TCallerForm::cbVisualStyle() const { return ui_->cbVisualStyle; }
QLabel* TCallerForm::lblVisualStyle() const { return ui_->lblVisualStyle; }
QPushButton* TCallerForm::bbOK() const { return ui_->bbOK; }
QPushButton* TCallerForm::bbCancel() const { return ui_->bbCancel; }
QPushButton* TCallerForm::bbAutoconfig() const { return ui_->bbAutoconfig; }
