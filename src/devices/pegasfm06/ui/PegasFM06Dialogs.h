#pragma once
// The PegasFM06 device dialog (PegasServer's folders, device number and
// waits, VAT levels, tenders, rounding, display type, print options,
// identification and reset), its tender list and the dialog of one tender.
#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"
#include "framework/ui/FormBase.h"
#include "framework/ui/FormBaseInstance.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TEdNum;

// Registers the PegasFM06 device dialog for hardware type 8.
void RegisterPegasFM06Dialogs();

class TPegasFM06PaymentForm : public TBaseForm {
public:
    TPegasFM06PaymentForm();
    void Init(QSettings* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    void LoadTender(const TLumoPegasFM06PaymentsSetupItem& tender);
    void StoreTender(TLumoPegasFM06PaymentsSetupItem& tender) const;

    QComboBox* cbID = nullptr;
    QLineEdit* ebSymbol = nullptr;
    QPlainTextEdit* mePOSASymbols = nullptr;
    TEdNum* enItemRoundMinimal = nullptr;
    TEdNum* enItemRoundUpBorder = nullptr;
    QCheckBox* chbItemRoundUpBorderInclude = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
};

class TPegasFM06PaymentsForm : public TBaseForm {
public:
    TPegasFM06PaymentsForm();
    void Open(QSettings* settingsStore, bool readOnly, TLumoPegasFM06HwInstance* instance, TLumoCfg* cfg);
    void RefreshList();
    void bbEditClick();

    QListWidget* gridPayments = nullptr;
    QPushButton* bbEdit = nullptr;
    QPushButton* bbClose = nullptr;

private:
    TLumoPegasFM06HwInstance* instance_ = nullptr;
    TLumoTextList tenders_;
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
    std::function<std::string(const std::string& caption)> ChooseFolder;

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
