#pragma once
// The FPT88 device dialog (FPConnector's files and waits, VAT levels,
// tenders, rounding, drawer and invoice payment options, identification
// and reset), its tender list and the dialog of one tender.
#include "devices/fpt88/LumoFPT88HwInstance.h"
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
class QStackedWidget;
class TEdNum;

// Registers the FPT88 device dialog for hardware type 6.
void RegisterFPT88Dialogs();

class TFPT88PaymentForm : public TBaseForm {
public:
    TFPT88PaymentForm();
    void Init(QSettings* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    void Load(const TLumoFPT88PaymentsSetupItem& tender);
    void Store(TLumoFPT88PaymentsSetupItem& tender) const;

    QComboBox* cbID = nullptr;
    QLineEdit* ebSymbol = nullptr;
    QPlainTextEdit* mePOSASymbols = nullptr;
    TEdNum* enRoundMinimal = nullptr;
    TEdNum* enRoundUpBorder = nullptr;
    QCheckBox* chbRoundUpBorderInclude = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
};

class TFPT88PaymentsForm : public TBaseForm {
public:
    TFPT88PaymentsForm();
    void Init(QSettings* settingsStore, bool readOnly, TLumoCfg* cfg, TLumoFPT88HwInstance* instance);
    void RefreshList();
    void bbEditClick();

    QListWidget* gridPayments = nullptr;
    QPushButton* bbEdit = nullptr;
    QPushButton* bbClose = nullptr;

private:
    TLumoFPT88HwInstance* instance_ = nullptr;
    TLumoTextList tenders_;
};

class TFPT88InstanceForm : public TBaseInstanceForm {
public:
    TFPT88InstanceForm();

    void Init(QSettings* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    void Load(TLumoHwInstance* edited, const TLumoHwInstance& source) override;
    std::vector<std::string> ValidateModelLines() const override;
    void AfterChange() override;

    TLumoFPT88HwInstance* EditCopyFPT88() const;

    void bbTestClick();
    void bbResetClick();
    void btnPaymentsClick();
    void ChooseFileFor(QLineEdit* edit, const std::string& caption, const std::string& fileName);
    // The system's folder browser; tests answer it. Empty when cancelled.
    std::function<std::string(const std::string& caption)> ChooseFolder;

    // --- controls ---
    QLineEdit* ebFpcReqTxt = nullptr;
    QPushButton* btnFpcReqTxt = nullptr;
    QLineEdit* ebFpcRespTxt = nullptr;
    QPushButton* btnFpcRespTxt = nullptr;
    TEdNum* enResponseWait = nullptr;
    TEdNum* enTestWait = nullptr;
    QPushButton* bbTest = nullptr;
    std::array<TEdNum*, 5> enVatLevelRate{};
    std::array<QLineEdit*, 5> ebVatLevelRateText{};
    std::array<QStackedWidget*, 5> stVatLevelRate{};
    std::array<QComboBox*, 5> cbVatLevelFlag{};
    QPushButton* btnPayments = nullptr;
    struct TRoundEdits {
        TEdNum* minimal = nullptr;
        TEdNum* upBorder = nullptr;
        QCheckBox* include = nullptr;
    };
    TRoundEdits unitPriceRound;
    TRoundEdits quantityRound;
    TRoundEdits totalRound;
    QComboBox* cbADrO = nullptr;
    QCheckBox* chbAutoDrawerOpening = nullptr;
    QCheckBox* chbSingleCommandInvoicePayment = nullptr;
    QPushButton* bbReset = nullptr;

protected:
    std::unique_ptr<TLumoHwInstance> CreateEditCopy() override;
    void AssignModelFields(const TLumoHwInstance& source, TLumoHwInstance& target) override;

private:
    void FillControls(const TLumoFPT88HwInstance& instance);
    TLumoTextList flags_;
    TLumoTextList drawers_;
};
