#pragma once
// Common part of the device dialogs of all model families. The dialog edits
// a copy of the hardware instance, so that a device can be tried with
// settings that are not stored yet; the configured instance changes only
// when the opener calls Store after OK. A model dialog derives from it,
// adds its own pages to PageControlMain and provides the model hooks.
#include <memory>
#include <string>
#include <vector>

#include "framework/LumoHwTypes.h"
#include "framework/ui/FormBase.h"

class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TEdNum;
class TLumoHwInstance;
namespace Ui {
class BaseInstanceForm;
}

class TBaseInstanceForm : public TBaseForm {
public:
    explicit TBaseInstanceForm(const QString& componentName, QWidget* parent = nullptr);
    ~TBaseInstanceForm() override;

    // Base Init; OK only when not read-only; fills the type and code-page lists.
    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    // Makes a new edit copy from `source`. `edited` is the configured
    // instance that the dialog changes, nothing when it makes a new one
    // (add: a new instance as source; copy: the selected one).
    virtual void Load(TLumoHwInstance* edited, const TLumoHwInstance& source);
    // Copies the common fields of the edit copy and the model's own fields
    // into the target; its active flag and ctrId stay.
    virtual void Store(TLumoHwInstance& target);
    // Id given, no other instance with that id (letter case ignored, as the
    // configuration reader compares), the edit copy configured.
    virtual bool Validate();
    // Lines of the refusal that the model adds to the base's lines.
    virtual std::vector<std::string> ValidateModelLines() const { return {}; }
    // OK: closes with OK when Validate passes, otherwise shows why the
    // record cannot be stored and stays open.
    virtual void bbOKClick();
    // "Záznam nelze uložit." with the base's and the model's lines.
    void ShowValidateFailure();

    TLumoHwInstance* EditedInstance() const { return edited_; }
    TLumoHwInstance* EditCopy() const { return editCopy_.get(); }
    // Hands the edit copy over (a copied instance joins the configuration).
    std::unique_ptr<TLumoHwInstance> TakeEditCopy();

    // The device exchanges of the dialog use the edit copy.
    std::unique_ptr<TPOSSResponse> Communicate(TPOSSRequest* request, bool& ok, const std::string& caption,
                                               bool testFirst);
    bool IdentifyDevice(bool showSuccess);

    void btnVisualStylesClick();

    // The common controls, for the model dialogs and the tests.
    QTabWidget* PageControlMain() const;
    QWidget* tsCommon() const;
    QWidget* tsDisplay() const;
    QLineEdit* ebId() const;
    QComboBox* cbType() const;
    TEdNum* enTypeCode() const;
    QComboBox* cbCodePage() const;
    QComboBox* cbDspCodePage() const;
    QLabel* lblVisualStyles() const;
    QPushButton* btnVisualStyles() const;
    TEdNum* enDisplayLines() const;
    TEdNum* enDisplayChars() const;
    QPushButton* bbOK() const;
    QPushButton* bbCancel() const;

protected:
    // The dialog never gets smaller than its pages need: a model dialog sets
    // the size it opens with as its minimum, and a page taller or wider than
    // that (more rows, a longer caption) raises the minimum, so that no
    // control is squeezed below its own smallest size.
    bool event(QEvent* event) override;
    // A new instance of the dialog's model, owned by the configuration.
    virtual std::unique_ptr<TLumoHwInstance> CreateEditCopy() = 0;
    // Copies what the model keeps beside the common controls.
    virtual void AssignModelFields(const TLumoHwInstance& source, TLumoHwInstance& target) = 0;
    // Hook that model dialogs call after a change.
    virtual void AfterChange() {}

private:
    void ebIdChange();
    void cbCodePageChange();
    void cbDspCodePageChange();
    void enDisplayLinesChange();
    void enDisplayCharsChange();
    bool IdLocked(const TLumoHwInstance* edited) const;
    void KeepLayoutMinimum();

    std::unique_ptr<Ui::BaseInstanceForm> ui_;
    TLumoTextList types_;
    TLumoTextList codePages_;
    TLumoTextList dspCodePages_;
    TLumoHwInstance* edited_ = nullptr;
    std::unique_ptr<TLumoHwInstance> editCopy_;
};
