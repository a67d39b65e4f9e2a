#pragma once
// The device dialog of a Euro register, the list of its tenders and the
// dialog of one tender. The chosen model decides the protocol (EE or ET)
// and with it which controls are shown; the identification reads the
// register's decimals (EE) or price rounding (ET) and its VAT levels, and on
// ET the tax print setting can be read and written.
#include "devices/euro/LumoEuroHwInstance.h"
#include "devices/euro/ui/FormEuroTenders.h"
#include "framework/ui/FormBaseInstance.h"

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TEdNum;

class TEuroPaymentForm : public TEuroTenderForm {
public:
    TEuroPaymentForm() : TEuroTenderForm(QStringLiteral("EuroPaymentForm")) {}
};

class TEuroPaymentsForm : public TEuroTenderListFormOf<TLumoEuroHwInstance, TEuroPaymentForm> {
public:
    TEuroPaymentsForm() : TEuroTenderListFormOf(QStringLiteral("EuroPaymentsForm")) {}
};

class TEuroInstanceForm : public TBaseInstanceForm {
public:
    TEuroInstanceForm();

    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    void Load(TLumoHwInstance* edited, const TLumoHwInstance& source) override;
    void Store(TLumoHwInstance& target) override;
    void AfterChange() override;

    // Identification, then the settings read and the VAT read.
    void bbTestClick();
    void btnReadSettingsClick();
    void btnReadVatSettingsClick();
    void bbReadTaxPrintModeClick();
    void bbWriteTaxPrintModeClick();
    void btnPaymentsClick();

    TLumoEuroHwInstance* Copy() const { return dynamic_cast<TLumoEuroHwInstance*>(EditCopy()); }

    // --- controls ---
    QWidget* tsConnection = nullptr;
    QComboBox* cbEEType = nullptr;
    QLabel* lblEENumber = nullptr;
    TEdNum* enEENumber = nullptr;
    QComboBox* cbComPort = nullptr;
    QComboBox* cbCPSpeed = nullptr;
    QPushButton* bbTest = nullptr;
    TEdNum* enRsWait = nullptr;
    QWidget* tsSale = nullptr;
    QStackedWidget* salePages = nullptr;
    QWidget* eeSalePage = nullptr;
    QWidget* etSalePage = nullptr;
    TEdNum* enCenaDecimals = nullptr;
    TEdNum* enJednCenaDecimals = nullptr;
    TEdNum* enMnozstvoDecimals = nullptr;
    TEdNum* enDPTNumber = nullptr;
    TEdNum* enETRoundUnitPriceScale = nullptr;
    QComboBox* cbETRoundRoundType = nullptr;
    TEdNum* enETRoundRoundPlace = nullptr;
    QCheckBox* chbAcceptZeroPricedItem = nullptr;
    QWidget* tsInvoicePayment = nullptr;
    QCheckBox* chbPaymentAsSale = nullptr;
    QWidget* tsVat = nullptr;
    std::array<QStackedWidget*, 4> vatRatePages{};
    std::array<TEdNum*, 4> enVatLevelRate{};
    std::array<QLabel*, 4> lblVatLevelFA{};
    QLabel* lblVatLevelETType = nullptr;
    std::array<QComboBox*, 4> cbVatLevelETType{};
    QCheckBox* chbNonVatPayer = nullptr;
    QGroupBox* gbShowVatOnSale = nullptr;
    QRadioButton* rbShowVatOnSaleNo = nullptr;
    QRadioButton* rbShowVatOnSaleYes = nullptr;
    QWidget* tsPayments = nullptr;
    QPushButton* btnPayments = nullptr;
    QWidget* tsOther = nullptr;
    QLabel* lblTaxPrintMode = nullptr;
    QComboBox* cbTaxPrintMode = nullptr;
    QPushButton* bbReadTaxPrintMode = nullptr;
    QPushButton* bbWriteTaxPrintMode = nullptr;
    QComboBox* CbNotePrintMode = nullptr;
    QComboBox* CbItemNotePrintMode = nullptr;

    static constexpr const char* FlagsCaption = "načítávání systémových příznaků";
    static constexpr const char* VatCaption = "načítávání nastavení hladin dph";
    static constexpr const char* TaxPrintCaption = "načítávání nastavení tisku dph";

protected:
    std::unique_ptr<TLumoHwInstance> CreateEditCopy() override;
    void FormShow() override;
    void AssignModelFields(const TLumoHwInstance&, TLumoHwInstance&) override {}

private:
    void FormCreate();
    void BuildConnectionPage();
    void BuildSalePage();
    void BuildInvoicePaymentPage();
    void BuildVatPage();
    void BuildPaymentsPage();
    void BuildOtherPage();
    void cbEETypeChange();
    void chbNonVatPayerClick();
    void SetTabShown(QWidget* page, bool shown);
    // A request and its answer; the answer refers to the request's talk, so both go together.
    struct TExchange {
        std::unique_ptr<TPOSSRequest> request;
        std::unique_ptr<TPOSSResponse> response;
    };
    // Runs a request of the family built by `build`; the answer is there only
    // when the talk went through.
    TExchange Run(const std::function<void(TPOSSRequest&)>& build, const char* caption);

    bool loading_ = false;
    std::string modelKey_ = "eeType";  // the setting whose stored text the model box may show
    TLumoTextList models_;
    TLumoTextList ports_;
    TLumoTextList speeds_;
    TLumoTextList roundTypes_;
    TLumoTextList taxGroupTypes_;
    TLumoTextList printModes_;
};
