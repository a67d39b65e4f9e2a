/*
 * Lists the visual styles of one hardware instance and adds, edits or removes them directly in
 * that instance. Init sets the instance and calls Refresh, which rebuilds styles_ and the grid
 * from it; a grid row is an index into styles_, so a change made here ends with another Refresh.
 * Adding and editing both go through EditInStyleForm, which opens the style dialog of the
 * instance's family.
 */
#include "framework/ui/FormVisualStyles.h"

#include <QListWidget>
#include <QPushButton>

#include "framework/LumoFactories.h"
#include "framework/LumoHwInstance.h"
#include "framework/LumoVisualStyle.h"
#include "framework/ui/FormBaseVisualStyle.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoFormFactories.h"
#include "framework/ui/LumoListTexts.h"
#include "framework/ui/LumoUiTexts.h"
#include "library/ui/GMessDlg.h"
#include "ui_FormVisualStyles.h"

TVisualStylesForm::TVisualStylesForm(QWidget* parent)
    : TBaseForm("VisualStylesForm", parent), ui_(std::make_unique<Ui::VisualStylesForm>())
{
    ui_->setupUi(this);
    connect(ui_->gridStyles, &QListWidget::itemDoubleClicked, this, [this] { bbEditClick(); });
    connect(ui_->bbAdd, &QPushButton::clicked, this, [this] { bbAddClick(); });
    connect(ui_->bbEdit, &QPushButton::clicked, this, [this] { bbEditClick(); });
    connect(ui_->bbRemove, &QPushButton::clicked, this, [this] { bbRemoveClick(); });
    // Closing as rejected undoes nothing: each confirmed step has already changed the instance.
    connect(ui_->bbClose, &QPushButton::clicked, this, [this] { reject(); });
}

TVisualStylesForm::~TVisualStylesForm() = default;

void TVisualStylesForm::Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg, TLumoHwInstance* instance)
{
    TBaseForm::Init(settingsStore, readOnly, cfg);
    instance_ = instance;
    Refresh();
}

void TVisualStylesForm::Refresh()
{
    // Read before the grid is refilled, because ShowTextList clears it and the current row with
    // it.
    const int remembered = ui_->gridStyles->currentRow();
    styles_.clear();
    if (instance_)
        FillVisualStyles(instance_->visualStyles(), styles_, false);
    ShowTextList(*ui_->gridStyles, styles_);
    // Like a grid, a list with rows always has one selected.
    const int count = static_cast<int>(styles_.size());
    // With row 2 of three removed, count is 2 and SelectListIndex steps back to row 1; when it
    // finds no row, as on the first showing, row 0 is taken.
    const int selected = SelectListIndex(remembered, count);
    ui_->gridStyles->setCurrentRow(selected < 0 && count > 0 ? 0 : selected);
    const bool empty = styles_.empty();
    ui_->bbAdd->setEnabled(!ReadOnly());
    ui_->bbEdit->setEnabled(!empty);
    ui_->bbRemove->setEnabled(!empty && !ReadOnly());
}

void TVisualStylesForm::bbAddClick()
{
    if (!instance_)
        return;
    std::unique_ptr<TLumoVisualStyle> style = CreateVisualStyleForInstance(*instance_);
    if (!style)
        return;
    // The new style joins the instance only after OK; on cancel it is freed with its unique_ptr.
    if (!EditInStyleForm(*style))
        return;
    instance_->visualStyles().Add(std::move(style));
    Refresh();
}

void TVisualStylesForm::bbEditClick()
{
    TLumoVisualStyle* style = ListVisualStyleAt(ui_->gridStyles->currentRow(), styles_);
    if (!instance_ || !style)
        return;
    if (EditInStyleForm(*style))
        Refresh();
}

bool TVisualStylesForm::EditInStyleForm(TLumoVisualStyle& style)
{
    // instance_ is dereferenced unchecked here, so the callers test it first.
    std::unique_ptr<TBaseVisualStyleForm> form = CreateVisualStyleForm(*instance_);
    if (!form)
        return false;
    // The read-only flag goes along, so a style can be opened for viewing while the style dialog
    // keeps its OK disabled.
    form->Init(SettingsStore(), ReadOnly(), Cfg());
    form->Load(style);
    if (form->ExecModal() != QDialog::Accepted)
        return false;
    form->Store(style);
    return true;
}

void TVisualStylesForm::bbRemoveClick()
{
    TLumoVisualStyle* style = ListVisualStyleAt(ui_->gridStyles->currentRow(), styles_);
    if (!instance_ || !style || ReadOnly())
        return;
    if (MessDlg(LumoUiText(LumoUiTextId::ConfirmRemove), mtConfirmation, MsgDlgButtons({mbYes, mbNo}), 0) != mrYes)
        return;
    // The position is looked up from the style itself. styles_ still holds the removed entry
    // afterwards, so Refresh must follow at once.
    instance_->visualStyles().Delete(instance_->visualStyles().IndexOf(style));
    Refresh();
}

QListWidget* TVisualStylesForm::gridStyles() const { return ui_->gridStyles; }
QPushButton* TVisualStylesForm::bbAdd() const { return ui_->bbAdd; }
QPushButton* TVisualStylesForm::bbEdit() const { return ui_->bbEdit; }
QPushButton* TVisualStylesForm::bbRemove() const { return ui_->bbRemove; }
QPushButton* TVisualStylesForm::bbClose() const { return ui_->bbClose; }
