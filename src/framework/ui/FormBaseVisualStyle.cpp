/*
 * Shows the name of one visual style for editing and writes it back on request. The opener calls
 * Init, then Load, runs the dialog and calls Store only after OK, so Cancel leaves the style as it
 * was. Init ties OK to the read-only flag, which lets the dialog also serve for viewing.
 */
#include "framework/ui/FormBaseVisualStyle.h"

#include <QPushButton>

#include "framework/LumoVisualStyle.h"
#include "ui_FormBaseVisualStyle.h"

TBaseVisualStyleForm::TBaseVisualStyleForm(const QString& componentName, QWidget* parent)
    : TBaseForm(componentName, parent), ui_(std::make_unique<Ui::BaseVisualStyleForm>())
{
    ui_->setupUi(this);
    // Both buttons only end the dialog with a result; neither touches the style.
    connect(ui_->bbOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(ui_->bbCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TBaseVisualStyleForm::~TBaseVisualStyleForm() = default;

void TBaseVisualStyleForm::Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg)
{
    TBaseForm::Init(settingsStore, readOnly, cfg);
    ui_->bbOK->setEnabled(!readOnly);
}

void TBaseVisualStyleForm::Load(const TLumoVisualStyle& style)
{
    ui_->ebId->setText(QString::fromStdString(style.name()));
}

void TBaseVisualStyleForm::Store(TLumoVisualStyle& style) { style.SetName(ui_->ebId->text().toStdString()); }

QLineEdit* TBaseVisualStyleForm::ebId() const { return ui_->ebId; }
QFormLayout* TBaseVisualStyleForm::FieldsLayout() const { return ui_->layoutFields; }
QPushButton* TBaseVisualStyleForm::bbOK() const { return ui_->bbOK; }
QPushButton* TBaseVisualStyleForm::bbCancel() const { return ui_->bbCancel; }
