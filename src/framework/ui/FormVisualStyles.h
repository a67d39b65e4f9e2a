#pragma once
// The visual styles of the instance that a device dialog edits.
#include <memory>

#include "framework/LumoHwTypes.h"
#include "framework/ui/FormBase.h"

class QListWidget;
class QPushButton;
class TLumoHwInstance;
class TLumoVisualStyle;
namespace Ui {
class VisualStylesForm;
}

class TVisualStylesForm : public TBaseForm {
public:
    explicit TVisualStylesForm(QWidget* parent = nullptr);
    ~TVisualStylesForm() override;

    using TBaseForm::Init;
    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg, TLumoHwInstance* instance);
    void Refresh();

    // Only a family with a style dialog can add and edit styles; the styles
    // of the others are shown as read from the file and can be removed.
    void bbAddClick();
    void bbEditClick();
    void bbRemoveClick();

    QListWidget* gridStyles() const;
    QPushButton* bbAdd() const;
    QPushButton* bbEdit() const;
    QPushButton* bbRemove() const;
    QPushButton* bbClose() const;

private:
    // Shows the family's style dialog for the style; true when it was stored.
    bool EditInStyleForm(TLumoVisualStyle& style);

    std::unique_ptr<Ui::VisualStylesForm> ui_;
    TLumoHwInstance* instance_ = nullptr;
    TLumoTextList styles_;
};
