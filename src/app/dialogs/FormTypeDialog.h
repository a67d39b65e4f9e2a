#pragma once
// Chooser of the hardware type of a device being added.
#include <memory>

#include "framework/LumoHwTypes.h"
#include "framework/ui/FormBase.h"

class QComboBox;
class QPushButton;
class TLumoSupportedHw;
namespace Ui {
class TypeDialogForm;
}

class TTypeDialogForm : public TBaseForm {
public:
    explicit TTypeDialogForm(QWidget* parent = nullptr);
    ~TTypeDialogForm() override;

    // The supported types that have a device dialog; the first is selected.
    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    // The type behind the selected entry, nothing when none is selected.
    TLumoSupportedHw* SelectedSupportedHw() const;

    QComboBox* cbType() const;
    QPushButton* bbOK() const;
    QPushButton* bbCancel() const;

private:
    std::unique_ptr<Ui::TypeDialogForm> ui_;
    TLumoTextList types_;
};
