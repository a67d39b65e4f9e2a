#include "app/dialogs/FormType.h"

#include <QLineEdit>
#include <QPushButton>

#include "app/dialogs/ReadOnlyField.h"
#include "framework/LumoSupportedHw.h"
#include "framework/ui/LumoNumEdit.h"
#include "ui_FormType.h"

TTypeForm::TTypeForm(QWidget* parent) : TBaseForm("TypeForm", parent), ui_(std::make_unique<Ui::TypeForm>())
{
    ui_->setupUi(this);
    SetNumEditReadOnly(*ui_->enCode, true);
    ShowAsFixedText(*ui_->ebName);
    ShowAsFixedText(*ui_->ebManufacturer);
    connect(ui_->bbTypeClose, &QPushButton::clicked, this, [this] { reject(); });
}

TTypeForm::~TTypeForm() = default;

void TTypeForm::Load(const TLumoSupportedHw* supportedHw)
{
    supportedHw_ = supportedHw;
    ui_->ebName->clear();
    ui_->ebManufacturer->clear();
    SetNumEditValue(*ui_->enCode, 0);
    if (!supportedHw)
        return;
    ui_->ebName->setText(QString::fromStdString(supportedHw->GetTypeName()));
    ui_->ebManufacturer->setText(QString::fromStdString(supportedHw->GetManufacturer()));
    SetNumEditValue(*ui_->enCode, supportedHw->GetHwTypeCode());
}

QLineEdit* TTypeForm::ebName() const { return ui_->ebName; }
QLineEdit* TTypeForm::ebManufacturer() const { return ui_->ebManufacturer; }
TEdNum* TTypeForm::enCode() const { return ui_->enCode; }
QPushButton* TTypeForm::bbTypeClose() const { return ui_->bbTypeClose; }
