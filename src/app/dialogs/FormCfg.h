#pragma once
// The configuration dialog: machine settings, supported types, installed
// devices and callers. It works on the live configuration; the main window
// writes the file after it closed while the machine is stopped.
#include <memory>

#include "framework/LumoHwTypes.h"
#include "framework/ui/FormBase.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QLabel;
class TEdNum;
class TLumoCaller;
class TLumoHwInstance;
namespace Ui {
class CfgForm;
}

class TCfgForm : public TBaseForm {
public:
    explicit TCfgForm(QWidget* parent = nullptr);
    ~TCfgForm() override;

    void FillMachinePage();
    void RefreshTypes();
    // Also refreshes the callers, whose captions name the devices.
    void RefreshInstances();
    void RefreshCallers();
    void UpdateButtons();
    // Why the dialog is read-only, shown above its pages; empty hides it.
    void SetReadOnlyReason(const std::string& reason);
    QLabel* lblReadOnly() const { return lblReadOnly_; }

    void bbTypesOpenClick();
    void bbInstancesAddClick();
    void bbInstancesCopyClick();
    void bbInstancesEditClick();
    void bbInstancesRemoveClick();
    void bbCallersAddClick();
    void bbCallersCopyClick();
    void bbCallersEditClick();
    void bbCallersRemoveClick();

    QTabWidget* pgcMain() const;
    QWidget* tsMachine() const;
    QWidget* tsSupportedHws() const;
    QWidget* tsHwInstances() const;
    QWidget* tsCallers() const;
    QLineEdit* ebVersion() const;
    QLineEdit* ebPOSAVersion() const;
    QLineEdit* ebDirArchive() const;
    QLineEdit* ebDirTmp() const;
    QLineEdit* ebDirIn() const;
    QLineEdit* ebDirOut() const;
    QCheckBox* chbArchive() const;
    QCheckBox* chbLaunchOnStartUp() const;
    QComboBox* cbCommMode() const;
    QStackedWidget* nbCommSetup() const;
    TEdNum* enPort() const;
    TEdNum* enReadInterval() const;
    QListWidget* gridTypes() const;
    QListWidget* gridInstances() const;
    QListWidget* gridCallers() const;
    QPushButton* bbTypesOpen() const;
    QPushButton* bbInstancesAdd() const;
    QPushButton* bbInstancesCopy() const;
    QPushButton* bbInstancesEdit() const;
    QPushButton* bbInstancesRemove() const;
    QPushButton* bbCallersAdd() const;
    QPushButton* bbCallersCopy() const;
    QPushButton* bbCallersEdit() const;
    QPushButton* bbCallersRemove() const;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    QLabel* lblReadOnly_ = nullptr;
    // The machine page's handlers write into the configuration only while
    // attached, so that filling the controls writes nothing back.
    enum THandler : unsigned {
        hCommMode = 1,
        hReadInterval = 2,
        hPort = 4,
        hArchive = 8,
        hLaunchOnStartUp = 16,
    };
    void DetachMachineHandlers() { attached_ = 0; }
    bool Attached(THandler handler) const { return (attached_ & handler) != 0; }
    void chbArchiveClick();
    void chbLaunchOnStartUpClick();
    void cbCommModeChange();
    void enPortChange();
    // One label width for the whole "Lumo" page, the mode's rows without a
    // gap, numbers in narrow fields, fixed values shown as such.
    void LayOutMachinePage();
    void enReadIntervalChange();
    void pgcMainChange();
    TLumoHwInstance* SelectedInstance() const;
    TLumoCaller* SelectedCaller() const;

    std::unique_ptr<Ui::CfgForm> ui_;
    TLumoTextList commModes_;
    TLumoTextList types_;
    TLumoTextList instances_;
    TLumoTextList callers_;
    unsigned attached_ = 0;
};
