#pragma once
// The PegasFM06 device dialog (PegasServer's folders, device number and
// waits, VAT levels, tenders, rounding, display type, print options,
// identification and reset), its tender list and the dialog of one tender.
#include "devices/common/ui/FileDeviceForm.h"
#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"
#include "framework/ui/FormBase.h"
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
    void Open(platform::TIniFile* settingsStore, bool readOnly, TLumoPegasFM06HwInstance* instance, TLumoCfg* cfg)
    {
        Init(settingsStore, readOnly, cfg, instance);
    }
};

class TPegasFM06InstanceForm : public TFileDeviceInstanceForm<TLumoPegasFM06HwInstance> {
public:
    TPegasFM06InstanceForm();

    void AfterChange() override;

    TLumoPegasFM06HwInstance* EditCopyPegas() const { return EditCopyOf(); }

    void bbResetClick();
    void btnPaymentsClick();
    void ChooseFolderFor(QLineEdit* edit);

    // --- controls ---
    TEdNum* enDeviceNo = nullptr;
    QLineEdit* ebPgSrvReqTxt = nullptr;
    QPushButton* btnPgSrvReqTxt = nullptr;
    QLineEdit* ebPgSrvRespTxt = nullptr;
    QPushButton* btnPgSrvRespTxt = nullptr;
    std::array<QCheckBox*, 5> chbVatLevelActive{};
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
    TEdNum* EdnNonFiscalLineLength = nullptr;
    QComboBox* CbNotePrintMode = nullptr;
    QComboBox* CbItemNotePrintMode = nullptr;

protected:
    void FillControls(const TLumoPegasFM06HwInstance& instance) override;

private:
    TLumoTextList zxTypes_;
    TLumoTextList displayTypes_;
    TLumoTextList drawers_;
    TLumoTextList graphics_;
    TLumoTextList noteModes_;
    TLumoTextList itemNoteModes_;
};
