/*
 * Edits one Euro device on a tabbed form that serves two register families, EE and ET. Load fills
 * the controls from a device and brings the edit copy in line with them, the change handlers keep
 * that copy current, and Store writes it to the target. AfterChange shows the controls that fit
 * the family in isEEType. The buttons that talk to the register go through Run, which hands back a
 * response only if the talk succeeded. The flag loading_ separates the filling in Load from later
 * changes, and it is true after Load, not during it.
 */
#include "devices/euro/ui/FormEuroInstance.h"

#include "devices/euro/LumoEuroSupportedHw.h"
#include "framework/LumoCfg.h"
#include "framework/ui/LumoDeviceFields.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoListTexts.h"
#include "framework/ui/LumoNumEdit.h"
#include "library/ui/Edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSizePolicy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <functional>

namespace {

// Item names of the tax print setting on the register.
const char* const TaxPrintYes = "ano";
const char* const TaxPrintNo = "ne";
// A rate above this is the invoice level "FA" of the register.
constexpr std::int64_t HighestShownRate = 100 * 10000;

// Makes a whole-number field that starts at its minimum. The value is set before any handler is
// connected, so building the form stores nothing.
TEdNum* IntegerEdit(const char* name, std::int32_t minimum, std::int32_t maximum)
{
    auto* edit = new TEdNum;
    edit->setObjectName(name);
    edit->SetAsInteger(minimum);
    SetNumEditRange(*edit, minimum, maximum);
    return edit;
}

// The box shows the list row by row, and handlers later turn its index back into a code through
// the same list. A list that is refilled must therefore be shown again in its box.
QComboBox* Combo(const char* name, const TLumoTextList& list)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    ShowTextList(*box, list);
    return box;
}

// A whole decimal number of the register's answer; false for anything else.
bool ReadInteger(const std::string& text, int& value)
{
    // from_chars ignores the locale and skips no blanks. It stops at the first foreign character,
    // so "12x" is refused because the end is not reached, though value has then already become 12;
    // callers must not use value after false.
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && !text.empty();
}

// A decimal text with "." as the register writes rates, whatever the program's locale.
bool ReadRate(const std::string& text, double& value)
{
    try {
        // ParseAmount returns the rate times 10000, so "20" comes back as 200000 and is divided to
        // 20.0. On an exception value is left untouched.
        value = static_cast<double>(TETUtils::ParseAmount(text)) / 10000.0;
        return true;
    } catch (const TEEException&) {
        return false;
    }
}

}  // namespace

// --- the instance ---

TEuroInstanceForm::TEuroInstanceForm() : TBaseInstanceForm("EuroInstanceForm")
{
    FormCreate();
}

std::unique_ptr<TLumoHwInstance> TEuroInstanceForm::CreateEditCopy()
{
    // Only the configuration is handed over. The settings of the edited device arrive later, in
    // Load.
    return std::make_unique<TLumoEuroHwInstance>(Cfg());
}

void TEuroInstanceForm::FormShow()
{
    TBaseInstanceForm::FormShow();
    // Runs after the base class so that the visibility chosen for the model has the last word.
    AfterChange();
}

// Fills the choice lists first, because the page builders put them into their boxes. The pages are
// then added in the order in which their tabs appear.
void TEuroInstanceForm::FormCreate()
{
    setMinimumSize(570, 300);
    lblVisualStyles()->hide();
    btnVisualStyles()->hide();
    FillDeviceTypes(models_);
    FillComPorts(ports_);
    FillComPortSpeeds(speeds_, TLumoEuroHwInstance::OfferedSpeeds);
    TEuroETCodes::FillPriceRoundTypes(roundTypes_);
    TEuroETCodes::FillTaxGroupTypes(taxGroupTypes_);
    FillItemTextPrintModes(printModes_);
    BuildConnectionPage();
    BuildSalePage();
    BuildInvoicePaymentPage();
    BuildVatPage();
    BuildPaymentsPage();
    BuildOtherPage();
    // Only the group is hidden. Its radio buttons stay in use as the holder of the setting: Load
    // sets them, chbNonVatPayerClick switches them and Store reads them.
    gbShowVatOnSale->hide();
}

// Builds the page with model, port, speed and waiting time. The handlers are connected last, after
// the boxes have their rows, so that filling them does not reach a handler.
void TEuroInstanceForm::BuildConnectionPage()
{
    tsConnection = new QWidget;
    tsConnection->setObjectName("tsConnection");
    auto* layout = new QVBoxLayout(tsConnection);
    auto* basic = new QGroupBox(QStringLiteral("Základní"));
    auto* form = new QFormLayout(basic);
    cbEEType = Combo("cbEEType", models_);
    form->addRow(QStringLiteral("Typ"), cbEEType);
    lblEENumber = new QLabel(QStringLiteral("Číslo"));
    enEENumber = IntegerEdit("enEENumber", 1, 99);
    form->addRow(lblEENumber, enEENumber);
    cbComPort = Combo("cbComPort", ports_);
    form->addRow(QStringLiteral("Port"), cbComPort);
    cbCPSpeed = Combo("cbCPSpeed", speeds_);
    form->addRow(QStringLiteral("Rychlost"), cbCPSpeed);
    bbTest = new QPushButton(QStringLiteral("Identifikace HW"));
    bbTest->setObjectName("bbTest");
    form->addRow(QString(), bbTest);
    layout->addWidget(basic);
    auto* running = new QGroupBox(QStringLiteral("Provozní"));
    auto* runningForm = new QFormLayout(running);
    enRsWait = IntegerEdit("enRsWait", 0, MaxWaitMs);
    auto* waitRow = new QHBoxLayout;
    waitRow->addWidget(enRsWait);
    waitRow->addWidget(new QLabel(QStringLiteral("ms")));
    runningForm->addRow(QStringLiteral("Na odezvu čekat max."), waitRow);
    layout->addWidget(running);
    layout->addStretch();
    PageControlMain()->addTab(tsConnection, QStringLiteral("Připojení"));

    connect(cbEEType, &QComboBox::currentIndexChanged, this, [this] { cbEETypeChange(); });
    // The handlers test Copy() because a control can change while there is no edit copy. The range
    // 1 to 99 fits the byte it is cast to.
    OnNumEditChange(*enEENumber, this, [this] {
        if (Copy())
            Copy()->SetEENumber(static_cast<std::uint8_t>(NumEditValue(*enEENumber)));
    });
    // The index is translated through ports_ at the time of the change. Load refills that list, so
    // a code must not be remembered from the time of building.
    connect(cbComPort, &QComboBox::currentIndexChanged, this, [this] {
        if (Copy())
            Copy()->SetComPort(static_cast<std::uint8_t>(ListCodeAt(cbComPort->currentIndex(), ports_)));
    });
    connect(cbCPSpeed, &QComboBox::currentIndexChanged, this, [this] {
        if (Copy())
            Copy()->SetComPortSpeed(static_cast<std::uint8_t>(ListCodeAt(cbCPSpeed->currentIndex(), speeds_)));
    });
    OnNumEditChange(*enRsWait, this, [this] {
        if (Copy())
            Copy()->SetRsWait(NumEditValue(*enRsWait));
    });
    connect(bbTest, &QPushButton::clicked, this, [this] { bbTestClick(); });
}

// Both families have their own set of fields in one stack, and AfterChange picks the page. The box
// for items with a zero price stands below the stack and so applies to both.
void TEuroInstanceForm::BuildSalePage()
{
    tsSale = new QWidget;
    tsSale->setObjectName("tsSale");
    auto* layout = new QVBoxLayout(tsSale);
    salePages = new QStackedWidget;
    eeSalePage = new QWidget;
    auto* ee = new QFormLayout(eeSalePage);
    enCenaDecimals = IntegerEdit("enCenaDecimals", 0, 8);
    enJednCenaDecimals = IntegerEdit("enJednCenaDecimals", 0, 8);
    enMnozstvoDecimals = IntegerEdit("enMnozstvoDecimals", 0, 8);
    // The three decimal counts are shown but not typed in: they come from Load or from the
    // register's flags in btnReadSettingsClick.
    for (TEdNum* edit : {enCenaDecimals, enJednCenaDecimals, enMnozstvoDecimals})
        SetNumEditReadOnly(*edit, true);
    // 30 is only the starting limit; AfterChange and Load set the range again from the model.
    enDPTNumber = IntegerEdit("enDPTNumber", 1, 30);
    ee->addRow(QStringLiteral("Počet des. míst zobrazení ceny"), enCenaDecimals);
    ee->addRow(QStringLiteral("Počet des. míst zobrazení jedn. ceny"), enJednCenaDecimals);
    ee->addRow(QStringLiteral("Počet des. míst množstva"), enMnozstvoDecimals);
    ee->addRow(QStringLiteral("Zařadit do tovarové skupiny"), enDPTNumber);
    etSalePage = new QWidget;
    auto* et = new QFormLayout(etSalePage);
    enETRoundUnitPriceScale = IntegerEdit("enETRoundUnitPriceScale", 0, 3);
    cbETRoundRoundType = Combo("cbETRoundRoundType", roundTypes_);
    enETRoundRoundPlace = IntegerEdit("enETRoundRoundPlace", 0, 2);
    // The ET rounding fields are disabled for the user too; their values come from the device or
    // from the register's price record.
    enETRoundUnitPriceScale->setEnabled(false);
    cbETRoundRoundType->setEnabled(false);
    enETRoundRoundPlace->setEnabled(false);
    et->addRow(QStringLiteral("Počet desetinných míst jednotkové ceny"), enETRoundUnitPriceScale);
    et->addRow(QStringLiteral("Způsob zaokrouhlování"), cbETRoundRoundType);
    et->addRow(QStringLiteral("Pozice zaokrouhlování"), enETRoundRoundPlace);
    salePages->addWidget(eeSalePage);
    salePages->addWidget(etSalePage);
    salePages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(salePages);
    chbAcceptZeroPricedItem = new QCheckBox(QStringLiteral("Odesílat položku s nulovou cenou"));
    chbAcceptZeroPricedItem->setObjectName("chbAcceptZeroPricedItem");
    layout->addWidget(chbAcceptZeroPricedItem);
    layout->addStretch();
    PageControlMain()->addTab(tsSale, QStringLiteral("Prodej"));

    // Connects a field to a setter of the edit copy. The inner handler captures edit and store by
    // value, because it runs long after this method and its locals are gone.
    const auto onInteger = [this](TEdNum* edit, std::function<void(TLumoEuroHwInstance&, std::uint8_t)> store) {
        OnNumEditChange(*edit, this, [this, edit, store] {
            if (Copy())
                store(*Copy(), static_cast<std::uint8_t>(NumEditValue(*edit)));
        });
    };
    onInteger(enCenaDecimals, [](auto& i, std::uint8_t v) { i.SetZobrazovanieCenyADaneDecimals(v); });
    onInteger(enJednCenaDecimals, [](auto& i, std::uint8_t v) { i.SetZobrazovanieJednCenyDecimals(v); });
    onInteger(enMnozstvoDecimals, [](auto& i, std::uint8_t v) { i.SetMnozstvoDecimals(v); });
    onInteger(enDPTNumber, [](auto& i, std::uint8_t v) { i.SetDptNumber(v); });
    onInteger(enETRoundUnitPriceScale, [](auto& i, std::uint8_t v) { i.etRoundCfg.SetUnitPriceScale(v); });
    onInteger(enETRoundRoundPlace, [](auto& i, std::uint8_t v) { i.etRoundCfg.SetPriceRoundPlace(v); });
    // An index of -1 means that no row is selected, and then the stored rounding type stays as it
    // is.
    connect(cbETRoundRoundType, &QComboBox::currentIndexChanged, this, [this] {
        if (Copy() && cbETRoundRoundType->currentIndex() >= 0)
            Copy()->etRoundCfg.SetPriceRoundType(
                TEuroETCodes::PriceRoundTypeAt(roundTypes_, cbETRoundRoundType->currentIndex()));
    });
    connect(chbAcceptZeroPricedItem, &QCheckBox::toggled, this, [this](bool on) {
        if (Copy())
            Copy()->SetAcceptZeroPricedItem(on);
    });
}

void TEuroInstanceForm::BuildInvoicePaymentPage()
{
    tsInvoicePayment = new QWidget;
    tsInvoicePayment->setObjectName("tsInvoicePayment");
    auto* layout = new QVBoxLayout(tsInvoicePayment);
    chbPaymentAsSale = new QCheckBox(QStringLiteral("Zaevidovat jako prodej"));
    chbPaymentAsSale->setObjectName("chbPaymentAsSale");
    layout->addWidget(chbPaymentAsSale);
    layout->addStretch();
    PageControlMain()->addTab(tsInvoicePayment, QStringLiteral("Úhrada faktury"));
    // The box asks the opposite of the stored flag: ticked means that the payment is recorded as a
    // sale, so paymentAsInvoicePayment becomes false. Load and Store invert it in the same way.
    connect(chbPaymentAsSale, &QCheckBox::toggled, this, [this](bool on) {
        if (Copy())
            Copy()->SetPaymentAsInvoicePayment(!on);
    });
}

// Builds four rows, one for each tax level. The arrays of controls count from 0 and the levels in
// vatSetup from 1, hence id = i + 1; in the grid, row 0 holds the headings.
void TEuroInstanceForm::BuildVatPage()
{
    tsVat = new QWidget;
    tsVat->setObjectName("tsVat");
    auto* layout = new QVBoxLayout(tsVat);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Hladina")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Sazba hladiny v %")), 0, 1);
    lblVatLevelETType = new QLabel(QStringLiteral("Typ hladiny"));
    grid->addWidget(lblVatLevelETType, 0, 2);
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t id = static_cast<std::uint8_t>(i + 1);
        auto* level = new QLineEdit(QString::number(id));
        level->setReadOnly(true);
        // The tab key goes from rate to rate, past the level numbers.
        level->setFocusPolicy(Qt::ClickFocus);
        grid->addWidget(level, i + 1, 0);
        auto* rate = new TEdNum;
        rate->setObjectName(QStringLiteral("enVatLevel%1Rate").arg(id));
        rate->SetxEditMode(enExtended);
        rate->SetxSizeDecimal(2);
        rate->SetxPerzistentDecimal(true);
        SetNumEditReadOnly(*rate, true);
        enVatLevelRate[static_cast<std::size_t>(i)] = rate;
        auto* fa = new QLabel(QStringLiteral("FA"));
        fa->setObjectName(QStringLiteral("lblVatLevel%1FA").arg(id));
        lblVatLevelFA[static_cast<std::size_t>(i)] = fa;
        // The order of the two pages is fixed: AfterChange selects 0 for the rate field and 1 for
        // the "FA" label.
        auto* pages = new QStackedWidget;
        pages->addWidget(rate);
        pages->addWidget(fa);
        // Only as tall as the field: a taller dialog leaves the room below the rows.
        pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        vatRatePages[static_cast<std::size_t>(i)] = pages;
        grid->addWidget(pages, i + 1, 1);
        // The bytes behind constData live until the end of this statement, which is enough because
        // Combo uses the name only during the call.
        auto* type = Combo(QStringLiteral("cbVatLevel%1ETType").arg(id).toUtf8().constData(), taxGroupTypes_);
        type->setEnabled(false);
        cbVatLevelETType[static_cast<std::size_t>(i)] = type;
        grid->addWidget(type, i + 1, 2);
        // Rates are stored times 10000, so 19.6 becomes 196000. Rounding instead of cutting off
        // keeps a binary value a little under 19.6 from losing its last unit.
        OnNumEditChange(*rate, this, [this, id, rate] {
            if (!Copy())
                return;
            Copy()->vatSetup.Level(id)->SetRate(
                Currency::fromRaw(static_cast<std::int64_t>(std::llround(rate->GetValue() * 10000.0L))));
            // The new rate may cross the limit of 100 %, which changes the page shown for this
            // level.
            AfterChange();
        });
        connect(type, &QComboBox::currentIndexChanged, this, [this, id, type] {
            if (!Copy() || type->currentIndex() < 0)
                return;
            TETTaxGroupType kind = 0;
            // A stored choice comes first, looked up under the key of this level. Only if
            // TakeStoredChoice returns false is the selected row translated through the list.
            if (!TakeStoredChoice(*type, Copy()->storedChoices(), TLumoEuroVatSetup::EtTypeKey(id), kind))
                kind = TEuroETCodes::TaxGroupTypeAt(taxGroupTypes_, type->currentIndex());
            Copy()->vatSetup.Level(id)->SetEtType(kind);
        });
    }
    layout->addLayout(grid);
    chbNonVatPayer = new QCheckBox(QStringLiteral("Neplátce DPH"));
    chbNonVatPayer->setObjectName("chbNonVatPayer");
    layout->addWidget(chbNonVatPayer);
    gbShowVatOnSale = new QGroupBox(QStringLiteral("Tisk daňových údajů"));
    auto* radios = new QVBoxLayout(gbShowVatOnSale);
    rbShowVatOnSaleNo = new QRadioButton(QStringLiteral("netisknout na účtenku"));
    rbShowVatOnSaleNo->setObjectName("rbShowVatOnSaleNo");
    rbShowVatOnSaleYes = new QRadioButton(QStringLiteral("tisknout na účtenku"));
    rbShowVatOnSaleYes->setObjectName("rbShowVatOnSaleYes");
    radios->addWidget(rbShowVatOnSaleNo);
    radios->addWidget(rbShowVatOnSaleYes);
    layout->addWidget(gbShowVatOnSale);
    layout->addStretch();
    PageControlMain()->addTab(tsVat, QStringLiteral("DPH"));
    connect(chbNonVatPayer, &QCheckBox::toggled, this, [this] { chbNonVatPayerClick(); });
    // Switching between the two radio buttons fires the handler of both. Each reads the "yes"
    // button, so both calls store the same value.
    for (QRadioButton* radio : {rbShowVatOnSaleNo, rbShowVatOnSaleYes})
        connect(radio, &QRadioButton::toggled, this, [this] {
            if (Copy())
                Copy()->SetShowVatOnSale(rbShowVatOnSaleYes->isChecked());
        });
}

void TEuroInstanceForm::BuildPaymentsPage()
{
    tsPayments = new QWidget;
    tsPayments->setObjectName("tsPayments");
    // The row at the top of the page, like the rows of the other pages.
    auto* page = new QVBoxLayout(tsPayments);
    auto* layout = new QHBoxLayout;
    layout->addWidget(new QLabel(QStringLiteral("Platidla")));
    btnPayments = new QPushButton(QStringLiteral("···"));
    btnPayments->setObjectName("btnPayments");
    layout->addWidget(btnPayments);
    layout->addStretch();
    page->addLayout(layout);
    page->addStretch();
    PageControlMain()->addTab(tsPayments, QStringLiteral("Platidla"));
    // The payments are not edited on this page; the button opens a form of its own.
    connect(btnPayments, &QPushButton::clicked, this, [this] { btnPaymentsClick(); });
}

void TEuroInstanceForm::BuildOtherPage()
{
    tsOther = new QWidget;
    tsOther->setObjectName("tsOther");
    auto* form = new QFormLayout(tsOther);
    lblTaxPrintMode = new QLabel(QStringLiteral("Tisk daňových údajů"));
    cbTaxPrintMode = new QComboBox;
    cbTaxPrintMode->setObjectName("cbTaxPrintMode");
    // The order of the items is used as the value: index 0 is yes and index 1 is no in both the
    // read and the write handler.
    cbTaxPrintMode->addItems({QString::fromUtf8(TaxPrintYes), QString::fromUtf8(TaxPrintNo)});
    bbReadTaxPrintMode = new QPushButton(QStringLiteral("Načíst"));
    bbReadTaxPrintMode->setObjectName("bbReadTaxPrintMode");
    bbReadTaxPrintMode->setToolTip(QStringLiteral("Načíst ze zařízení"));
    bbWriteTaxPrintMode = new QPushButton(QStringLiteral("Zapsat"));
    bbWriteTaxPrintMode->setObjectName("bbWriteTaxPrintMode");
    bbWriteTaxPrintMode->setToolTip(QStringLiteral("Zapsat do zařízení"));
    auto* taxRow = new QHBoxLayout;
    // This setting lives in the register alone. The box has no change handler and Store ignores
    // it; the two buttons beside it fetch and send the value.
    taxRow->addWidget(cbTaxPrintMode);
    taxRow->addWidget(bbReadTaxPrintMode);
    taxRow->addWidget(bbWriteTaxPrintMode);
    form->addRow(lblTaxPrintMode, taxRow);
    CbNotePrintMode = Combo("CbNotePrintMode", printModes_);
    CbItemNotePrintMode = Combo("CbItemNotePrintMode", printModes_);
    form->addRow(QStringLiteral("Režim tisku poznámky"), CbNotePrintMode);
    form->addRow(QStringLiteral("Režim tisku poznámky položky"), CbItemNotePrintMode);
    PageControlMain()->addTab(tsOther, QStringLiteral("Jiné"));
    connect(bbReadTaxPrintMode, &QPushButton::clicked, this, [this] { bbReadTaxPrintModeClick(); });
    connect(bbWriteTaxPrintMode, &QPushButton::clicked, this, [this] { bbWriteTaxPrintModeClick(); });
    connect(CbNotePrintMode, &QComboBox::currentIndexChanged, this, [this] {
        // If TakeStoredChoice returns true, it has dealt with notePrintMode itself, which is
        // passed as its last argument. Otherwise the row is translated to a code and goes through
        // the setter.
        if (Copy() && !TakeStoredChoice(*CbNotePrintMode, Copy()->storedChoices(), "notePrintMode", Copy()->notePrintMode))
            Copy()->SetNotePrintMode(static_cast<TLumoItemTextPrintMode>(ListCodeAt(CbNotePrintMode->currentIndex(), printModes_)));
    });
    // Works like the handler above, with the key and the field of the item note.
    connect(CbItemNotePrintMode, &QComboBox::currentIndexChanged, this, [this] {
        if (Copy() &&
            !TakeStoredChoice(*CbItemNotePrintMode, Copy()->storedChoices(), "itemNotePrintMode", Copy()->itemNotePrintMode))
            Copy()->SetItemNotePrintMode(
                static_cast<TLumoItemTextPrintMode>(ListCodeAt(CbItemNotePrintMode->currentIndex(), printModes_)));
    });
}

// Locks the controls that work with the register itself when the form is read-only. AfterChange
// changes their visibility but never their enabled state, so this setting lasts.
void TEuroInstanceForm::Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg)
{
    TBaseInstanceForm::Init(settingsStore, readOnly, cfg);
    for (QWidget* control : std::initializer_list<QWidget*>{bbTest, bbReadTaxPrintMode, bbWriteTaxPrintMode, cbTaxPrintMode})
        control->setEnabled(!readOnly);
}

// Takes the selected model into the edit copy and adapts the form to it. It runs from the box's
// signal and also directly from Load, which blocks that signal. The list holds the models of both
// families, so the selected code decides the family as well.
void TEuroInstanceForm::cbEETypeChange()
{
    TLumoEuroHwInstance* copy = Copy();
    const int index = cbEEType->currentIndex();
    if (!copy || index < 0)
        return;
    // A stored choice has no usable code in models_, so its number is taken from storedChoices.
    // The family then follows from the key: "eeType" means EE, the other key means ET.
    if (IsStoredChoice(*cbEEType, copy->storedChoices(), modelKey_)) {
        const int stored = copy->storedChoices().Find(modelKey_)->value;
        copy->SetIsEEType(modelKey_ == "eeType");
        if (copy->isEEType)
            copy->SetEEType(static_cast<TEEModel>(stored));
        else
            copy->SetEtExtendedType(static_cast<TETModel>(stored));
    } else if (const int value = ListCodeAt(index, models_); value < EuroETModelBase) {
        // Codes below EuroETModelBase are EE models and are used as they are.
        copy->SetIsEEType(true);
        copy->SetEEType(static_cast<TEEModel>(value));
    } else {
        // ET models are listed with EuroETModelBase added, so the base is taken off again: the
        // code EuroETModelBase + 2 is stored as model 2.
        copy->SetIsEEType(false);
        copy->SetEtExtendedType(static_cast<TETModel>(value - EuroETModelBase));
    }
    AfterChange();
    // A model the user chose that has fewer goods groups takes group 1; a
    // stored group is shown and kept as it is until the user changes it.
    if (loading_) {
        // Reached only when loading_ is true, that is after Load has finished. For a model with 10
        // groups, a field showing 12 would go to 1.
        const int goodsGroup = NumEditValue(*enDPTNumber);
        if (goodsGroup < 1 || goodsGroup > TEEUtils::GetMaxGoodsGroup(copy->eeType))
            SetNumEditValue(*enDPTNumber, 1);
    }
}

// Stores the non-payer choice and, for a change made after Load, moves the receipt setting with
// it: ticking selects "no" and unticking selects "yes".
void TEuroInstanceForm::chbNonVatPayerClick()
{
    if (Copy())
        Copy()->SetAllowSaleOnReservedVatLevel(chbNonVatPayer->isChecked());
    // A non-payer prints no tax data on the receipt.
    if (loading_) {
        // While Load runs, loading_ is false and this part is skipped. Otherwise ticking the box
        // there would overwrite the receipt setting that Load has just put into the radio buttons.
        if (chbNonVatPayer->isChecked())
            rbShowVatOnSaleNo->setChecked(true);
        else
            rbShowVatOnSaleYes->setChecked(true);
    }
}

void TEuroInstanceForm::SetTabShown(QWidget* page, bool shown)
{
    // indexOf gives -1 for a widget that is not a tab of this control, and the call then does
    // nothing. A hidden tab keeps its place, so the indexes of the others do not move.
    const int index = PageControlMain()->indexOf(page);
    if (index >= 0)
        PageControlMain()->setTabVisible(index, shown);
}

// Brings visibility, the goods group range and the rate pages in line with the edit copy. It can
// be called at any time and repeatedly, which is why the handlers, FormShow and Load simply call
// it again. Without an edit copy only the part common to all models is done.
void TEuroInstanceForm::AfterChange()
{
    TLumoEuroHwInstance* copy = Copy();
    cbCodePage()->hide();
    cbDspCodePage()->hide();
    // These labels are looked up by object name, and a name that is not found is passed over.
    for (const char* name : {"lblCodePage", "lblDspCodePage"})
        if (auto* label = findChild<QLabel*>(name))
            label->hide();
    lblVisualStyles()->hide();
    btnVisualStyles()->hide();
    SetTabShown(tsDisplay(), false);
    if (!copy)
        return;
    const bool ee = copy->isEEType;
    lblEENumber->setVisible(ee);
    enEENumber->setVisible(ee);

    // The limit is taken from eeType for both families, although the field itself is on the EE
    // page.
    SetNumEditRange(*enDPTNumber, 1, TEEUtils::GetMaxGoodsGroup(copy->eeType));

    for (std::size_t i = 0; i < 4; ++i) {
        // Rates are compared in their scaled form, where 100 % is 1000000. Exactly 100 % still
        // shows the number, and 1000001 already shows "FA".
        const auto rate = copy->vatSetup.Level(static_cast<std::uint8_t>(i + 1))->rate().raw();
        vatRatePages[i]->setCurrentIndex(rate > HighestShownRate ? 1 : 0);
    }

    // Registering an invoice payment is offered for EE models only. The widgets below follow the
    // same split: tax level types and tax printing for ET, the non-payer box for EE.
    SetTabShown(tsInvoicePayment, ee);
    chbPaymentAsSale->setVisible(ee);
    salePages->setCurrentWidget(ee ? eeSalePage : etSalePage);
    chbNonVatPayer->setVisible(ee);
    lblVatLevelETType->setVisible(!ee);
    for (QComboBox* type : cbVatLevelETType)
        type->setVisible(!ee);
    for (QWidget* control : std::initializer_list<QWidget*>{lblTaxPrintMode, cbTaxPrintMode, bbReadTaxPrintMode,
                                                            bbWriteTaxPrintMode})
        control->setVisible(!ee);
}

// Fills the form from source in a fixed order: the model first, because ranges and visible pages
// depend on it, then the single fields, and AfterChange at the end. After each field the edit copy
// is set explicitly, since most signals are blocked and a control set to the value it already has
// sends none.
void TEuroInstanceForm::Load(TLumoHwInstance* edited, const TLumoHwInstance& source)
{
    // False marks the filling phase for cbEETypeChange and chbNonVatPayerClick. It has to be
    // cleared before the first control is touched.
    loading_ = false;
    TBaseInstanceForm::Load(edited, source);
    // A source of another type, or a missing edit copy, ends the method here; loading_ then stays
    // false.
    const auto* from = dynamic_cast<const TLumoEuroHwInstance*>(&source);
    TLumoEuroHwInstance* copy = Copy();
    if (!from || !copy)
        return;
    // Each control is filled and its handler run, so the edit copy holds
    // what the controls show.
    copy->SetIsEEType(from->isEEType);
    copy->SetEEType(from->eeType);
    copy->SetEtExtendedType(from->etExtendedType);
    {
        // Blocked because modelKey_ still belongs to the device loaded before, and the handler
        // would use it to look up the stored choice.
        const QSignalBlocker block(cbEEType);
        cbEEType->setCurrentIndex(from->isEEType ? IndexOfEEModel(from->eeType, models_)
                                                 : IndexOfETModel(from->etExtendedType, models_));
    }
    // Must be set before the next two calls, since both depend on the key: one to show a stored
    // model, the other to recognise it.
    modelKey_ = from->isEEType ? "eeType" : "etExtendedType";
    ShowStoredChoice(*cbEEType, copy->storedChoices(), modelKey_);
    // Called by hand in place of the blocked signal. As loading_ is false, it leaves the goods
    // group alone.
    cbEETypeChange();
    // Sets a control with its signals blocked for the length of the call. The blocker is released
    // when the lambda returns, so the line after each fill has to update the edit copy itself.
    const auto fill = [](QObject* control, const std::function<void()>& set) {
        const QSignalBlocker block(control);
        set();
    };
    fill(enEENumber, [&] { SetNumEditValue(*enEENumber, from->eeNumber); });
    copy->SetEENumber(static_cast<std::uint8_t>(NumEditValue(*enEENumber)));
    // The list is rebuilt with the port of this device before it is shown, so the index must be
    // read back through the new rows. The speeds below are handled in the same way.
    FillComPorts(ports_, from->comPort, OfferedComPortCount);
    ShowListChoosing(*cbComPort, ports_, from->comPort);
    copy->SetComPort(static_cast<std::uint8_t>(ListCodeAt(cbComPort->currentIndex(), ports_)));
    FillComPortSpeeds(speeds_, TLumoEuroHwInstance::OfferedSpeeds, from->comPortSpeed);
    ShowListChoosing(*cbCPSpeed, speeds_, from->comPortSpeed);
    copy->SetComPortSpeed(static_cast<std::uint8_t>(ListCodeAt(cbCPSpeed->currentIndex(), speeds_)));
    fill(enCenaDecimals, [&] { SetNumEditValue(*enCenaDecimals, from->zobrazovanieCenyADaneDecimals); });
    fill(enJednCenaDecimals, [&] { SetNumEditValue(*enJednCenaDecimals, from->zobrazovanieJednCenyDecimals); });
    fill(enMnozstvoDecimals, [&] { SetNumEditValue(*enMnozstvoDecimals, from->mnozstvoDecimals); });
    copy->SetZobrazovanieCenyADaneDecimals(static_cast<std::uint8_t>(NumEditValue(*enCenaDecimals)));
    copy->SetZobrazovanieJednCenyDecimals(static_cast<std::uint8_t>(NumEditValue(*enJednCenaDecimals)));
    copy->SetMnozstvoDecimals(static_cast<std::uint8_t>(NumEditValue(*enMnozstvoDecimals)));
    fill(enDPTNumber, [&] {
        // The edit copy already has the loaded model, so this range belongs to the new device and
        // not to the one shown before.
        SetNumEditRange(*enDPTNumber, 1, TEEUtils::GetMaxGoodsGroup(copy->eeType));
        SetNumEditValue(*enDPTNumber, from->dptNumber);
    });
    copy->SetDptNumber(static_cast<std::uint8_t>(NumEditValue(*enDPTNumber)));
    fill(enRsWait, [&] { SetNumEditValue(*enRsWait, from->rsWait); });
    copy->SetRsWait(NumEditValue(*enRsWait));
    // No field shows it: the edit copy carries it as stored, so that a copy
    // of the device ("Kopírovat") stores it too.
    copy->writeSystemFlagsRecoveryInterval = from->writeSystemFlagsRecoveryInterval;
    fill(enETRoundUnitPriceScale, [&] { SetNumEditValue(*enETRoundUnitPriceScale, from->etRoundCfg.unitPriceScale()); });
    fill(cbETRoundRoundType, [&] {
        cbETRoundRoundType->setCurrentIndex(TEuroETCodes::IndexOfPriceRoundType(from->etRoundCfg.priceRoundType(), roundTypes_));
    });
    fill(enETRoundRoundPlace, [&] { SetNumEditValue(*enETRoundRoundPlace, from->etRoundCfg.priceRoundPlace()); });
    copy->etRoundCfg.SetUnitPriceScale(static_cast<std::uint8_t>(NumEditValue(*enETRoundUnitPriceScale)));
    // With no row selected there is nothing to translate, and the setter is skipped.
    if (cbETRoundRoundType->currentIndex() >= 0)
        copy->etRoundCfg.SetPriceRoundType(TEuroETCodes::PriceRoundTypeAt(roundTypes_, cbETRoundRoundType->currentIndex()));
    copy->etRoundCfg.SetPriceRoundPlace(static_cast<std::uint8_t>(NumEditValue(*enETRoundRoundPlace)));
    for (std::size_t i = 0; i < 4; ++i) {
        const auto id = static_cast<std::uint8_t>(i + 1);
        const auto& level = *from->vatSetup.Level(id);
        fill(enVatLevelRate[i], [&] { ShowScaled(*enVatLevelRate[i], level.rate().raw()); });
        // Reads the rate back from the field and scales it exactly as the change handler does, so
        // loading and typing give the same stored number.
        copy->vatSetup.Level(id)->SetRate(
            Currency::fromRaw(static_cast<std::int64_t>(std::llround(enVatLevelRate[i]->GetValue() * 10000.0L))));
        fill(cbVatLevelETType[i], [&] {
            cbVatLevelETType[i]->setCurrentIndex(TEuroETCodes::IndexOfTaxGroupType(level.etType(), taxGroupTypes_));
        });
        if (cbVatLevelETType[i]->currentIndex() >= 0)
            copy->vatSetup.Level(id)->SetEtType(TEuroETCodes::TaxGroupTypeAt(taxGroupTypes_, cbVatLevelETType[i]->currentIndex()));
        // Comes after the listed type has been set, so that a stored choice is the last thing
        // shown in the box. No blocker is active here, so a change of the box runs its normal
        // handler.
        ShowStoredChoice(*cbVatLevelETType[i], copy->storedChoices(), TLumoEuroVatSetup::EtTypeKey(id));
    }
    // The payments have no controls on this form, so they are copied as a whole for the payments
    // form to work on.
    copy->paymentsSetup.Assign(from->paymentsSetup);
    (from->showVatOnSale ? rbShowVatOnSaleYes : rbShowVatOnSaleNo)->setChecked(true);
    copy->SetShowVatOnSale(rbShowVatOnSaleYes->isChecked());
    chbNonVatPayer->setChecked(from->allowSaleOnReservedVatLevel);
    copy->SetAllowSaleOnReservedVatLevel(chbNonVatPayer->isChecked());
    chbPaymentAsSale->setChecked(!from->paymentAsInvoicePayment);
    copy->SetPaymentAsInvoicePayment(!chbPaymentAsSale->isChecked());
    fill(CbNotePrintMode, [&] { CbNotePrintMode->setCurrentIndex(ListIndexOfCode(from->notePrintMode, printModes_)); });
    fill(CbItemNotePrintMode, [&] {
        CbItemNotePrintMode->setCurrentIndex(ListIndexOfCode(from->itemNotePrintMode, printModes_));
    });
    copy->SetNotePrintMode(static_cast<TLumoItemTextPrintMode>(ListCodeAt(CbNotePrintMode->currentIndex(), printModes_)));
    copy->SetItemNotePrintMode(
        static_cast<TLumoItemTextPrintMode>(ListCodeAt(CbItemNotePrintMode->currentIndex(), printModes_)));
    // Shown only after the listed modes were taken over, as with the tax level types, so that a
    // stored mode is not replaced by a row of the list.
    ShowStoredChoice(*CbNotePrintMode, copy->storedChoices(), "notePrintMode");
    ShowStoredChoice(*CbItemNotePrintMode, copy->storedChoices(), "itemNotePrintMode");
    chbAcceptZeroPricedItem->setChecked(from->acceptZeroPricedItem);
    copy->SetAcceptZeroPricedItem(chbAcceptZeroPricedItem->isChecked());
    // Needed again although cbEETypeChange has already called it: the rates were loaded later with
    // their signals blocked, and they decide between the number and "FA".
    AfterChange();
    // From here on a change counts as made by the user, and the follow-up rules for goods group
    // and receipt printing apply.
    loading_ = true;
}

// Writes the edit copy into target, after the base class has stored its part. A target of another
// type gets only that base part.
void TEuroInstanceForm::Store(TLumoHwInstance& target)
{
    TBaseInstanceForm::Store(target);
    auto* to = dynamic_cast<TLumoEuroHwInstance*>(&target);
    const TLumoEuroHwInstance* from = Copy();
    if (!to || !from)
        return;
    to->SetIsEEType(from->isEEType);
    to->SetEEType(from->eeType);
    to->SetEtExtendedType(from->etExtendedType);
    to->SetEENumber(from->eeNumber);
    to->SetComPort(from->comPort);
    to->SetComPortSpeed(from->comPortSpeed);
    to->SetZobrazovanieCenyADaneDecimals(from->zobrazovanieCenyADaneDecimals);
    to->SetZobrazovanieJednCenyDecimals(from->zobrazovanieJednCenyDecimals);
    to->SetMnozstvoDecimals(from->mnozstvoDecimals);
    to->SetDptNumber(from->dptNumber);
    to->SetRsWait(from->rsWait);
    to->etRoundCfg.SetUnitPriceScale(from->etRoundCfg.unitPriceScale());
    to->etRoundCfg.SetPriceRoundType(from->etRoundCfg.priceRoundType());
    to->etRoundCfg.SetPriceRoundPlace(from->etRoundCfg.priceRoundPlace());
    // The levels are addressed by their number, 1 to 4, and not by the index of the control
    // arrays.
    for (std::uint8_t id = 1; id <= 4; ++id) {
        to->vatSetup.Level(id)->SetRate(from->vatSetup.Level(id)->rate());
        to->vatSetup.Level(id)->SetEtType(from->vatSetup.Level(id)->etType());
    }
    // The target may be the edit copy itself; the payments are then already in place and must not
    // be assigned to themselves.
    if (to != from)
        to->paymentsSetup.Assign(from->paymentsSetup);
    to->SetAcceptZeroPricedItem(from->acceptZeroPricedItem);
    to->SetNotePrintMode(from->notePrintMode);
    to->SetItemNotePrintMode(from->itemNotePrintMode);
    // The last three settings are read from the controls, not from the edit copy. For the hidden
    // radio buttons this means that their checked state is what gets stored.
    to->SetShowVatOnSale(rbShowVatOnSaleYes->isChecked());
    to->SetAllowSaleOnReservedVatLevel(chbNonVatPayer->isChecked());
    to->SetPaymentAsInvoicePayment(!chbPaymentAsSale->isChecked());
}

// Carries out one talk with the register: creates the request for the family, lets build fill it,
// sends it and checks the result. The caller recognises failure by an empty response, whether the
// edit copy, the configuration, the connection or the talk was the cause.
TEuroInstanceForm::TExchange TEuroInstanceForm::Run(const std::function<void(TPOSSRequest&)>& build,
                                                    const char* caption)
{
    TExchange exchange;
    TLumoEuroHwInstance* copy = Copy();
    if (!copy || !Cfg())
        return exchange;
    const std::string tmpDir = copy->MachineTmpDir();
    // The family chosen here decides the concrete request type that the build functions find when
    // they cast it.
    if (copy->isEEType)
        exchange.request = std::make_unique<TPOSSEuroEERequest>(tmpDir);
    else
        exchange.request = std::make_unique<TPOSSEuroETRequest>(tmpDir);
    // The callback runs at once, before anything is sent, so it may safely refer to locals of the
    // caller.
    build(*exchange.request);
    bool ok = false;
    auto response = Communicate(exchange.request.get(), ok, caption, false);
    if (!ok || !response)
        return exchange;
    // Only an answer of a talk that went through counts.
    bool passed = false;
    // Each family has its own response class with its own Talk. A response of a third type, or one
    // without a Talk, leaves passed false.
    if (auto* ee = dynamic_cast<TPOSSEuroEEResponse*>(response.get()))
        passed = ee->Talk && ee->Talk->result() == TTalkResult::ok;
    else if (auto* et = dynamic_cast<TPOSSEuroETResponse*>(response.get()))
        passed = et->Talk && et->Talk->result() == TTalkResult::ok;
    // Only now does the response move into the exchange; otherwise it is destroyed at the end of
    // this method.
    if (passed)
        exchange.response = std::move(response);
    return exchange;
}

void TEuroInstanceForm::bbTestClick()
{
    // Without an identified device neither of the two reads is started.
    if (!IdentifyDevice(true))
        return;
    // The two reads are separate talks: if this one fails, the tax levels are still asked for.
    btnReadSettingsClick();
    btnReadVatSettingsClick();
}

// Reads the settings of the sale page from the register into the fields and the edit copy. EE
// models deliver them in the system flags, ET models in a price record with three values: scale,
// rounding type and rounding place.
void TEuroInstanceForm::btnReadSettingsClick()
{
    TLumoEuroHwInstance* copy = Copy();
    if (!copy)
        return;
    const bool ee = copy->isEEType;
    const auto exchange = Run(
        [copy](TPOSSRequest& request) { TLumoEuroSupportedHw::BuildReadSettingsTalk(*copy, request); },
        ee ? FlagsCaption : VatCaption);
    // Borrowed from exchange, which owns the response until the method ends; the commands and
    // records taken from it must not be kept longer.
    const TPOSSResponse* response = exchange.response.get();
    if (!response)
        return;
    if (ee) {
        const TEESystemFlagsCommand* flags = TLumoEuroSupportedHw::GetSystemFlagsCommand(response);
        if (!flags)
            return;
        // The fields are set first and then read back, so the edit copy receives what the fields
        // hold and not the raw answer.
        SetNumEditValue(*enCenaDecimals, flags->desMiestaZobrazovanieCenyADane);
        SetNumEditValue(*enJednCenaDecimals, flags->UnitPriceDecimals());
        SetNumEditValue(*enMnozstvoDecimals, flags->desMiestMnozstva);
        copy->SetZobrazovanieCenyADaneDecimals(static_cast<std::uint8_t>(NumEditValue(*enCenaDecimals)));
        copy->SetZobrazovanieJednCenyDecimals(static_cast<std::uint8_t>(NumEditValue(*enJednCenaDecimals)));
        copy->SetMnozstvoDecimals(static_cast<std::uint8_t>(NumEditValue(*enMnozstvoDecimals)));
        return;
    }
    TETGetRecordCommandRsData* record = nullptr;
    int scale = 0, place = 0;
    // An answer of another shape leaves the fields as they are.
    if (!TLumoEuroSupportedHw::GetPriceConfigRecord(response, record) || !record ||
        record->GetValueCount() < 3 || !ReadInteger(record->GetValue(0), scale) ||
        !ReadInteger(record->GetValue(2), place))
        return;
    // Starts as 0, the value that stands if FindPriceRoundType does not set another for the text
    // received.
    TETPriceRoundType type = 0;
    TEuroETCodes::FindPriceRoundType(record->GetValue(1), type);
    SetNumEditValue(*enETRoundUnitPriceScale, scale);
    cbETRoundRoundType->setCurrentIndex(TEuroETCodes::IndexOfPriceRoundType(type, roundTypes_));
    SetNumEditValue(*enETRoundRoundPlace, place);
    // The count and both numbers were checked before the first field was touched, so the three
    // settings are taken over together or not at all.
    copy->etRoundCfg.SetUnitPriceScale(static_cast<std::uint8_t>(NumEditValue(*enETRoundUnitPriceScale)));
    copy->etRoundCfg.SetPriceRoundType(type);
    copy->etRoundCfg.SetPriceRoundPlace(static_cast<std::uint8_t>(NumEditValue(*enETRoundRoundPlace)));
}

// Reads the four tax levels into their fields. It does not write to the edit copy itself; that is
// left to the change handlers connected in BuildVatPage.
void TEuroInstanceForm::btnReadVatSettingsClick()
{
    TLumoEuroHwInstance* copy = Copy();
    if (!copy)
        return;
    const bool ee = copy->isEEType;
    const auto exchange = Run(
        [copy](TPOSSRequest& request) { TLumoEuroSupportedHw::BuildReadVatSettingsTalk(*copy, request); }, VatCaption);
    const TPOSSResponse* response = exchange.response.get();
    if (!response)
        return;
    if (ee) {
        const TEEReadVATSettingsCommand* vat = TLumoEuroSupportedHw::GetVatSettingsCommand(response);
        if (!vat)
            return;
        // The command delivers rates times 10000, so a raw 200000 is shown as 20.
        for (int i = 0; i < 4; ++i)
            enVatLevelRate[static_cast<std::size_t>(i)]->SetValue(static_cast<long double>(vat->Level(i).sadzba.raw()) /
                                                                  10000.0L);
        return;
    }
    std::array<TETGetRecordCommandRsData*, 4> records{};
    if (!TLumoEuroSupportedHw::GetTaxGroupRecords(response, records))
        return;
    // Each level stands alone: a record that is missing, too short or without a readable rate
    // leaves its row as it was, and the loop goes on with the next level.
    for (std::size_t i = 0; i < 4; ++i) {
        double rate = 0;
        const TETGetRecordCommandRsData* record = records[i];
        if (!record || record->GetValueCount() < 2 || !ReadRate(record->GetValue(0), rate))
            continue;
        TETTaxGroupType type = 0;
        TEuroETCodes::FindTaxGroupType(record->GetValue(1), type);
        enVatLevelRate[i]->SetValue(static_cast<long double>(rate));
        // The type is set together with the rate, so a row never takes the type of a record whose
        // rate was refused.
        cbVatLevelETType[i]->setCurrentIndex(TEuroETCodes::IndexOfTaxGroupType(type, taxGroupTypes_));
    }
}

void TEuroInstanceForm::bbReadTaxPrintModeClick()
{
    TLumoEuroHwInstance* copy = Copy();
    // The tax print setting is offered for ET models only, where the button is also visible.
    if (!copy || copy->isEEType)
        return;
    const auto exchange = Run(
        [](TPOSSRequest& request) {
            // Run passes the request by its base type. For an ET model it has created a
            // TPOSSEuroETRequest, so the cast succeeds.
            if (auto* et = dynamic_cast<TPOSSEuroETRequest*>(&request))
                TLumoEuroSupportedHw::BuildGetTaxPrintModeTalk(*et);
        },
        TaxPrintCaption);
    const TPOSSResponse* response = exchange.response.get();
    TETGetRecordCommandRsData* record = nullptr;
    if (!response || !TLumoEuroSupportedHw::GetTaxPrintModeRecord(response, record) || !record ||
        record->GetValueCount() < 1)
        return;
    // "1" selects item 0, yes; every other value is shown as no. A failed talk has already
    // returned, so the box then keeps its former choice.
    cbTaxPrintMode->setCurrentIndex(record->GetValue(0) == "1" ? 0 : 1);
}

void TEuroInstanceForm::bbWriteTaxPrintModeClick()
{
    TLumoEuroHwInstance* copy = Copy();
    if (!copy || copy->isEEType)
        return;
    // Read before the talk and captured by value, so the request carries the choice made at the
    // time of the click.
    const bool print = cbTaxPrintMode->currentIndex() == 0;
    Run(
        [print](TPOSSRequest& request) {
            // Adds the new value to the prepared command, "1" for yes and "0" for no, the same
            // coding that bbReadTaxPrintModeClick expects.
            if (auto* et = dynamic_cast<TPOSSEuroETRequest*>(&request))
                TLumoEuroSupportedHw::BuildSetTaxPrintModeTalk(*et).Request().Values.push_back(print ? "1" : "0");
        },
        TaxPrintCaption);
}

void TEuroInstanceForm::btnPaymentsClick()
{
    TEuroPaymentsForm payments;
    // The payments form is given the edit copy, not the device itself. What it leaves in
    // paymentsSetup reaches the device only when Store assigns it.
    payments.Init(SettingsStore(), ReadOnly(), Cfg(), Copy());
    payments.ExecModal();
}
