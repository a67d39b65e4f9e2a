#pragma once
// Read-only view of a supported hardware type.
#include <memory>

#include "framework/ui/FormBase.h"

class QLineEdit;
class QPushButton;
class TEdNum;
class TLumoSupportedHw;
namespace Ui {
class TypeForm;
}

class TTypeForm : public TBaseForm {
public:
    explicit TTypeForm(QWidget* parent = nullptr);
    ~TTypeForm() override;

    void Load(const TLumoSupportedHw* supportedHw);
    const TLumoSupportedHw* SupportedHw() const { return supportedHw_; }

    QLineEdit* ebName() const;
    QLineEdit* ebManufacturer() const;
    TEdNum* enCode() const;
    QPushButton* bbTypeClose() const;

private:
    std::unique_ptr<Ui::TypeForm> ui_;
    const TLumoSupportedHw* supportedHw_ = nullptr;
};
