#pragma once
// A caller: its id (the author id of its requests), the device that serves
// it and its print templates.
#include <array>
#include <memory>
#include <string>

#include "framework/LumoCaller.h"
#include "framework/LumoHwTypes.h"
#include "framework/ui/FormBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace Ui {
class CallerForm;
}

class TCallerForm : public TBaseForm {
public:
    explicit TCallerForm(QWidget* parent = nullptr);
    ~TCallerForm() override;

    // Base Init; OK only when not read-only; the active devices in cbInstance.
    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    // Shows `source`. `edited` is the configured caller that the dialog
    // changes, nothing when the values go to a new caller (add, copy).
    void Load(const TLumoCaller* edited, const TLumoCaller& source);
    // What the user did not change is stored as it was loaded.
    void Store(TLumoCaller& caller) const;
    // The id is not that of another caller; letters compare without case,
    // as the configuration reader compares when it deactivates duplicates.
    bool Validate() const;

    void cbInstanceChange();
    void bbAutoconfigClick();
    void bbOKClick();

    QLineEdit* ebId() const;
    QCheckBox* chbActive() const;
    QComboBox* cbInstance() const;
    QLineEdit* ebHeader() const;
    QLineEdit* ebItemPre() const;
    QLineEdit* ebItem() const;
    QLineEdit* ebItemPost() const;
    QLineEdit* ebFooter() const;
    QComboBox* cbVisualStyle() const;
    QLabel* lblVisualStyle() const;
    QPushButton* bbOK() const;
    QPushButton* bbCancel() const;
    QPushButton* bbAutoconfig() const;

private:
    struct TLoaded {
        std::string id;
        bool active = true;
        std::string hwInstance;
        std::string header, preLines, mainLine, postLines, footer;
        std::string visualStyle;
    };
    std::string Edited(const QLineEdit* edit, const std::string& loaded) const;
    void FillStyles();
    // The five script fields, header to footer.
    std::array<QLineEdit*, 5> ScriptFields() const;
    // Fills the script fields with the defaults of the chosen device (what
    // "Autokonfiguruj" gives) and remembers them.
    void ShowDefaultScripts();

    std::unique_ptr<Ui::CallerForm> ui_;
    TLumoTextList instances_;
    TLumoTextList styles_;
    const TLumoCaller* edited_ = nullptr;
    TLoaded loaded_;
    // The defaults a new caller was given; while the fields still hold them,
    // another device brings its own.
    std::array<std::string, 5> shownDefaults_;
    bool defaultsShown_ = false;
};
