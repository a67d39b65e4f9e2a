#pragma once
// The device dialog of a EuroEk register. It edits a copy of the instance:
// every control writes its value into the copy at once, and Store writes the
// copy into the configured instance after OK. The register's price rounding
// and VAT levels are shown but come from the register itself, read when the
// user identifies the device; the register's tax print setting is read and
// written on the register directly.
#include "devices/euroek/LumoEuroEkHwInstance.h"
#include "devices/euroek/eket/EkETUtils.h"
#include "framework/ui/FormBaseInstance.h"

#include <array>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TEdNum;

class TEuroEkInstanceForm : public TBaseInstanceForm {
public:
    TEuroEkInstanceForm();

    // The identification and the tax print controls only when not read-only.
    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    void Load(TLumoHwInstance* edited, const TLumoHwInstance& source) override;
    void Store(TLumoHwInstance& target) override;

    // --- handlers: each stores its control's value in the edit copy ---
    void cbEkETTypeChange();
    void cbComPortChange();
    void cbCPSpeedChange();
    void enRsWaitChange();
    void enVatLevelRateChange(int level);
    void cbVatLevelETTypeChange(int level);
    void enETRoundUnitPriceScaleChange();
    void cbETRoundRoundTypeChange();
    void enETRoundRoundPlaceChange();
    void CbNotePrintModeChange();
    void CbItemNotePrintModeChange();
    void chbTrainingModeClick();
    void rbShowVatOnSaleClick();
    void chbNonVatPayerClick();

    // --- buttons ---
    void bbTestClick();
    void ReadSettings();
    void ReadVatSettings();
    void bbReadTaxPrintModeClick();
    void bbWriteTaxPrintModeClick();
    void btnPaymentsClick();

    TLumoEuroEkHwInstance* Copy() const;
    // The port list of the dialog (ComPortNames), with a configured port that is not among them first.
    void FillPorts(const std::string& current);
    bool Loading() const { return !loaded_; }

    // --- controls ---
    QComboBox* cbEkETType = nullptr;
    QComboBox* cbComPort = nullptr;
    QComboBox* cbCPSpeed = nullptr;
    QPushButton* bbTest = nullptr;
    TEdNum* enRsWait = nullptr;
    TEdNum* enETRoundUnitPriceScale = nullptr;
    QComboBox* cbETRoundRoundType = nullptr;
    TEdNum* enETRoundRoundPlace = nullptr;
    QPushButton* btnReadSettings = nullptr;
    std::array<QLineEdit*, 4> ebVatLevelId{};
    std::array<QStackedWidget*, 4> vatLevelRatePages{};
    std::array<TEdNum*, 4> enVatLevelRate{};
    std::array<QLabel*, 4> lblVatLevelInvoice{};
    std::array<QComboBox*, 4> cbVatLevelETType{};
    QLabel* lblVatLevelType = nullptr;
    QPushButton* btnReadVatSettings = nullptr;
    QPushButton* btnPayments = nullptr;
    QGroupBox* gbShowVatOnSale = nullptr;
    QRadioButton* rbShowVatOnSaleYes = nullptr;
    QRadioButton* rbShowVatOnSaleNo = nullptr;
    QLabel* lblTaxPrintMode = nullptr;
    QComboBox* cbTaxPrintMode = nullptr;
    QPushButton* bbReadTaxPrintMode = nullptr;
    QPushButton* bbWriteTaxPrintMode = nullptr;
    QCheckBox* chbTrainingMode = nullptr;
    QCheckBox* chbNonVatPayer = nullptr;
    QComboBox* CbItemNotePrintMode = nullptr;
    QComboBox* CbNotePrintMode = nullptr;

protected:
    std::unique_ptr<TLumoHwInstance> CreateEditCopy() override;
    void AssignModelFields(const TLumoHwInstance& source, TLumoHwInstance& target) override;
    void AfterChange() override;
    void FormShow() override;

private:
    void FormCreate();
    void UpdateTaxPrintWrite();
    // Runs one of the dialog's service talks on the edit copy.
    template <class Build, class Use>
    void Service(const char* caption, Build build, Use use);

    bool loaded_ = true;
    bool readOnly_ = false;
    TEkETList models_;
    TEkETList roundTypes_;
    TEkETList vatTypes_;
    TLumoTextList speeds_;
    TLumoTextList printModes_;
};
