#pragma once
// Dialog of one visual style of a hardware instance: its name. A family
// whose styles hold more (the FM4000 total line) derives from it, adds its
// fields to FieldsLayout and registers its dialog by hardware type.
#include <memory>

#include "framework/ui/FormBase.h"

class QFormLayout;
class QLineEdit;
class QPushButton;
class TLumoVisualStyle;
namespace Ui {
class BaseVisualStyleForm;
}

class TBaseVisualStyleForm : public TBaseForm {
public:
    explicit TBaseVisualStyleForm(const QString& componentName = "BaseVisualStyleForm", QWidget* parent = nullptr);
    ~TBaseVisualStyleForm() override;

    // Base Init; OK only when not read-only.
    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    virtual void Load(const TLumoVisualStyle& style);
    virtual void Store(TLumoVisualStyle& style);

    QLineEdit* ebId() const;
    QFormLayout* FieldsLayout() const;
    QPushButton* bbOK() const;
    QPushButton* bbCancel() const;

private:
    std::unique_ptr<Ui::BaseVisualStyleForm> ui_;
};
