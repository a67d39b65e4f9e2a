#include "app/dialogs/FormTypeDialog.h"

#include <QComboBox>
#include <QPushButton>
#include <algorithm>

#include "framework/LumoCfg.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoFormFactories.h"
#include "framework/ui/LumoListTexts.h"
#include "ui_FormTypeDialog.h"

TTypeDialogForm::TTypeDialogForm(QWidget* parent)
    : TBaseForm("TypeDialogForm", parent), ui_(std::make_unique<Ui::TypeDialogForm>())
{
    ui_->setupUi(this);
    connect(ui_->bbOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(ui_->bbCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TTypeDialogForm::~TTypeDialogForm() = default;

void TTypeDialogForm::Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg)
{
    TBaseForm::Init(settingsStore, readOnly, cfg);
    types_.clear();
    if (cfg)
        FillSupportedHws(cfg->supportedHws(), types_, false);
    // A type can be added only once its family brought its device dialog.
    std::erase_if(types_, [](const TLumoListEntry& entry) {
        const auto* driver = static_cast<const TLumoSupportedHw*>(entry.object);
        return !HasInstanceForm(driver->GetHwType());
    });
    ShowTextList(*ui_->cbType, types_);
    ui_->cbType->setCurrentIndex(types_.empty() ? -1 : 0);
}

TLumoSupportedHw* TTypeDialogForm::SelectedSupportedHw() const
{
    return ListSupportedHwAt(ui_->cbType->currentIndex(), types_);
}

QComboBox* TTypeDialogForm::cbType() const { return ui_->cbType; }
QPushButton* TTypeDialogForm::bbOK() const { return ui_->bbOK; }
QPushButton* TTypeDialogForm::bbCancel() const { return ui_->bbCancel; }
