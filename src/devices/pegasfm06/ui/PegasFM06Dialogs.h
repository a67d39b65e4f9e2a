#pragma once
// The PegasFM06 device dialog (PegasServer's folders, device number and
// waits, VAT levels, tenders, rounding, display type, print options,
// identification and reset), its tender list and the dialog of one tender.
#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"
#include "framework/ui/FormBase.h"
#include "framework/ui/FormBaseInstance.h"
#include "framework/ui/LumoDeviceFields.h"
#include "framework/ui/LumoTenderForms.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TEdNum;

// Registers the PegasFM06 device dialog for hardware type 8.
void RegisterPegasFM06Dialogs();

// One tender: the primary tender 0 is the printer's payment 16, ids 1 to 15 its payments 1 to 15.
class TPegasFM06PaymentForm : public TTenderForm<TLumoPegasFM06PaymentsSetupItem> {
public:
    TPegasFM06PaymentForm();
};

// The tenders of the edited instance; editing only, the primary tender leads.
class TPegasFM06PaymentsForm : public TTenderListForm<TLumoPegasFM06PaymentsSetup, TPegasFM06PaymentForm> {
public:
    TPegasFM06PaymentsForm() : TTenderListForm("PegasFM06PaymentsForm") {}
    void Open(QSettings* settingsStore, bool readOnly, TLumoPegasFM06HwInstance* instance, TLumoCfg* cfg)
    {
        Init(settingsStore, readOnly, cfg, instance);
    }
};

class TPegasFM06InstanceForm : public TBaseInstanceForm {
public:
    TPegasFM06InstanceForm();

    void Init(QSettings* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    void Load(TLumoHwInstance* edited, const TLumoHwInstance& source) override;
    std::vector<std::string> ValidateModelLines() const override;
    void AfterChange() override;

    TLumoPegasFM06HwInstance* EditCopyPegas() const;

    void bbTestClick();
    void bbResetClick();
    void btnPaymentsClick();
    void ChooseFolderFor(QLineEdit* edit);
    // The system's folder browser; tests answer it. Empty when cancelled.
    TFolderChooser ChooseFolder;

    // --- controls ---
    TEdNum* enDeviceNo = nullptr;
    QLineEdit* ebPgSrvReqTxt = nullptr;
    QPushButton* btnPgSrvReqTxt = nullptr;
    QLineEdit* ebPgSrvRespTxt = nullptr;
    QPushButton* btnPgSrvRespTxt = nullptr;
    TEdNum* enTestWait = nullptr;
    TEdNum* enResponseWait = nullptr;
    QPushButton* bbTest = nullptr;
    std::array<TEdNum*, 5> enVatLevelRate{};
    std::array<QCheckBox*, 5> chbVatLevelActive{};
    QPushButton* btnPayments = nullptr;
    TEdNum* enItemTotalPriceRoundMinimal = nullptr;
    TEdNum* enItemTotalPriceRoundUpBorder = nullptr;
    QCheckBox* chbItemTotalPriceRoundUpBorderInclude = nullptr;
    QComboBox* cbDisplayType = nullptr;
    QLineEdit* edPaymentItemPrefix = nullptr;
    QComboBox* cbZXReportSubType = nullptr;
    QCheckBox* ChBSaleTrainingModeActive = nullptr;
    QComboBox* cbADrO = nullptr;
    QCheckBox* chbAutoDrawerOpening = nullptr;
    QComboBox* cbGrafickaHlavicka = nullptr;
    QComboBox* cbGrafickaPaticka = nullptr;
    QPushButton* bbReset = nullptr;
    TEdNum* EdnNonFiscalLineLength = nullptr;
    QComboBox* CbNotePrintMode = nullptr;
    QComboBox* CbItemNotePrintMode = nullptr;

protected:
    std::unique_ptr<TLumoHwInstance> CreateEditCopy() override;
    void AssignModelFields(const TLumoHwInstance& source, TLumoHwInstance& target) override;

private:
    void FillControls(const TLumoPegasFM06HwInstance& instance);
    TLumoTextList zxTypes_;
    TLumoTextList displayTypes_;
    TLumoTextList drawers_;
    TLumoTextList graphics_;
    TLumoTextList noteModes_;
    TLumoTextList itemNoteModes_;
};
