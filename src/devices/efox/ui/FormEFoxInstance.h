/*
 * Holds the state and controls with which the user edits one EFox instance. Load takes a const
 * source next to the edited object and Store a separate target, so the dialog works on an edit
 * copy that CreateEditCopy supplies and Copy hands out in its EFox type. Control pointers stay
 * null until the pages are built. What is known of the printer's registration mode is kept apart
 * from the selection in the combo box, as a flag and a value that belong together.
 */
#pragma once
// The device dialog of an EFox printer: connection (VeriFi or ProFis),
// VAT levels, tenders with the printer's registration mode, rounding, and
// the printer's service functions (identification, training mode, reset,
// electronic journals).
#include "devices/efox/LumoEFoxHwInstance.h"
#include "framework/ui/FormBaseInstance.h"
#include "library/ui/Edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <functional>
#include <string>
#include <vector>

class TEFoxInstanceForm : public TBaseInstanceForm {
public:
    explicit TEFoxInstanceForm(QWidget* parent = nullptr);

    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    void Load(TLumoHwInstance* edited, const TLumoHwInstance& source) override;
    void Store(TLumoHwInstance& target) override;
    std::vector<std::string> ValidateModelLines() const override;

    // Yields null when there is no edit copy or when it is not an EFox instance, because the
    // pointer form of dynamic_cast does not throw. Callers have to test the result.
    TLumoEFoxHwInstance* Copy() const { return dynamic_cast<TLumoEFoxHwInstance*>(EditCopy()); }

    // --- device functions ---
    void bbTestClick();
    void btnPaymentsRegistrationReadClick();
    void btnPaymentsRegistrationWriteClick();
    void bbReadTrainingModeClick();
    void bbWriteTrainingModeClick();
    void bbResetClick();
    // One handler for four actions: exportJournal tells export from clearing, binary tells the
    // binary journal from the text one.
    void JournalClick(bool exportJournal, bool binary);
    void btnPaymentsClick();

    // Has to be asked before DeviceRegistrationMode, which returns NonReg both as its start value
    // and as a real mode of the printer.
    bool RegistrationModeKnown() const { return regModeKnown_; }
    TEFoxPaymentsRegMode DeviceRegistrationMode() const { return deviceRegMode_; }

    // The file choice of the platform; tests replace it.
    std::function<std::string()> ChooseVeriFi;

    // --- controls ---
    QComboBox* CbCommMode = nullptr;
    QPushButton* bbTest = nullptr;
    QStackedWidget* NtbCommSetup = nullptr;
    QWidget* veriFiPage = nullptr;
    QWidget* proFisPage = nullptr;
    QLineEdit* ebVeriFiExe = nullptr;
    QPushButton* btnVeriFiExe = nullptr;
    QComboBox* cbComPort = nullptr;
    QComboBox* cbCPSpeed = nullptr;
    TEdNum* enRsWait = nullptr;
    TEdNum* enComPortLifetime = nullptr;
    // Seven flags and seven rates, one pair for each VAT level; the same index in both arrays
    // means the same level.
    QComboBox* cbVatFlag[7] = {};
    TEdNum* enVatRate[7] = {};
    QPushButton* btnPayments = nullptr;
    QComboBox* cbPaymentsRegistration = nullptr;
    QPushButton* btnPaymentsRegistrationRead = nullptr;
    QPushButton* btnPaymentsRegistrationWrite = nullptr;
    TEdNum* enItemRoundMinimal = nullptr;
    TEdNum* enItemRoundUpBorder = nullptr;
    QCheckBox* chbItemRoundUpBorderInclude = nullptr;
    QCheckBox* chbQuantityRound = nullptr;
    TEdNum* enQuantityRoundMinimal = nullptr;
    TEdNum* enQuantityRoundUpBorder = nullptr;
    QCheckBox* chbQuantityRoundUpBorderInclude = nullptr;
    TEdNum* EdnNonFiscalLineLength = nullptr;
    QLabel* lblNotePrintMode = nullptr;
    QComboBox* CbNotePrintMode = nullptr;
    QLabel* lblItemNotePrintMode = nullptr;
    QComboBox* CbItemNotePrintMode = nullptr;
    QPushButton* bbReadTrainingMode = nullptr;
    QPushButton* bbWriteTrainingMode = nullptr;
    QComboBox* cbTrainingMode = nullptr;
    QComboBox* cbADrO = nullptr;
    QCheckBox* chbAutoDrawerOpening = nullptr;
    QPushButton* bbReset = nullptr;
    QPushButton* bbExportTxt = nullptr;
    QPushButton* bbExportBin = nullptr;
    QPushButton* bbClearTxt = nullptr;
    QPushButton* bbClearBin = nullptr;
    QCheckBox* chbExportClearEJAfterZReport = nullptr;

protected:
    // Ownership of the new object passes to the caller through the unique_ptr.
    std::unique_ptr<TLumoHwInstance> CreateEditCopy() override;
    void AssignModelFields(const TLumoHwInstance& source, TLumoHwInstance& target) override;
    void AfterChange() override;
    void FormShow() override;

private:
    void BuildConnectionPage();
    void BuildVatPage();
    void BuildPaymentsPage();
    void BuildRoundingPage();
    void BuildOtherPage();
    void ShowCommMode();
    std::vector<QObject*> FilledControls() const;
    // Registration mode read from or written to the printer; in mode 1 the
    // count and names of the registered tenders follow.
    void TakeDeviceRegistrationMode(TEFoxPaymentsRegMode mode);
    void ReadRegisteredTenders();
    // The mode chosen in the dialog, which can differ from deviceRegMode_ until it is written to
    // the printer.
    TEFoxPaymentsRegMode SelectedRegistrationMode() const;

    TLumoTextList commModes_;
    TLumoTextList ports_;
    TLumoTextList speeds_;
    TLumoTextList flags_;
    TLumoTextList regModes_;
    TLumoTextList printModes_;
    TLumoTextList drawers_;
    // While this is false, deviceRegMode_ holds only its start value and says nothing about the
    // printer.
    bool regModeKnown_ = false;
    TEFoxPaymentsRegMode deviceRegMode_ = EFoxPaymentsRegMode::NonReg;
};

// Copies every setting of the model from one instance to another (the
// tenders as new objects).
void CopyEFoxSettings(const TLumoEFoxHwInstance& from, TLumoEFoxHwInstance& to);
