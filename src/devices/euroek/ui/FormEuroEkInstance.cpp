/*
 * Shows a EuroEk register's settings on tabs and keeps an edit copy of the instance in step with
 * them. FormCreate builds the controls and then connects them; Load fills each control from the
 * source and calls its handler, which writes the value into the copy; Store moves the copy's
 * values to the target. The drop-down boxes and the lists behind them share positions, so a box
 * and its list must be filled together. The device buttons go through Service, which runs one talk
 * with the register and hands on only a good answer; values read that way pass through the same
 * handlers into the copy.
 */
#include "devices/euroek/ui/FormEuroEkInstance.h"

#include "devices/euroek/LumoEuroEkSupportedHw.h"
#include "devices/euroek/POSSEuroEkETRequest.h"
#include "devices/euroek/eket/EkETCommunicator.h"
#include "devices/euroek/ui/FormEuroEkPayments.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCfg.h"
#include "framework/ui/LumoDeviceFields.h"
#include "framework/ui/LumoDialogSupport.h"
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
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

using U = TEkETUtils;

// Goes with both the rounding talk and the VAT talk; the other caption serves reading as well as
// writing the tax print.
const char* SettingsCaption = "načítávání nastavení hladin dph";
const char* TaxPrintCaption = "načítávání nastavení tisku dph";

// Items go in list order, because the change handlers turn the box position back into a value with
// ModelAt, RoundTypeAt or VatTypeAt on the same list. Sorting or filtering the box alone would
// store a wrong choice.
void Fill(QComboBox& box, const TEkETList& list)
{
    box.clear();
    for (const auto& item : list)
        box.addItem(QString::fromStdString(item.text), item.value);
}

// Builds a whole-number edit and limits it to the given range, both ends included in the call, as
// in 0 to 3 for the unit price scale.
TEdNum* NewRangeEdit(std::int32_t minimum, std::int32_t maximum)
{
    TEdNum* edit = NewIntegerEdit(minimum);
    SetNumEditRange(*edit, minimum, maximum);
    return edit;
}

}  // namespace

TEuroEkInstanceForm::TEuroEkInstanceForm() : TBaseInstanceForm(QStringLiteral("EuroEkInstanceForm"))
{
    FormCreate();
}

// Null when there is no edit copy or it is of another type. Handlers can be reached in that state,
// so each caller has to test the result before writing.
TLumoEuroEkHwInstance* TEuroEkInstanceForm::Copy() const
{
    return dynamic_cast<TLumoEuroEkHwInstance*>(EditCopy());
}

// The copy is built on the form's own configuration and starts without the source's values; Load
// brings those in.
std::unique_ptr<TLumoHwInstance> TEuroEkInstanceForm::CreateEditCopy()
{
    return std::make_unique<TLumoEuroEkHwInstance>(Cfg());
}

// Left empty because Load and Store carry the register's own fields themselves.
void TEuroEkInstanceForm::AssignModelFields(const TLumoHwInstance&, TLumoHwInstance&) {}

void TEuroEkInstanceForm::FillPorts(const std::string& current)
{
    // Clearing the box and adding the first item both change the current index. Without the
    // blocker cbComPortChange would put a passing port name into the edit copy while the list is
    // being rebuilt.
    const QSignalBlocker blocked(cbComPort);
    cbComPort->clear();
    for (const auto& port : ComPortNames(current))
        cbComPort->addItem(QString::fromStdString(port));
}

void TEuroEkInstanceForm::FormCreate()
{
    setMinimumSize(650, 390);
    lblVisualStyles()->hide();
    btnVisualStyles()->hide();
    // The lists come before the boxes, since Fill and ShowTextList below copy them as they are at
    // that moment.
    U::FillModels(models_);
    U::FillRoundTypes(roundTypes_);
    U::FillVatTypes(vatTypes_);
    FillComPortSpeeds(speeds_, EkETOfferedSpeeds);
    FillItemTextPrintModes(printModes_);

    // Connection.
    auto* connection = new QWidget;
    connection->setObjectName("tsConnection");
    auto* connectionLayout = new QVBoxLayout(connection);
    auto* basic = new QGroupBox(QStringLiteral("Základní"));
    auto* basicForm = new QFormLayout(basic);
    cbEkETType = new QComboBox;
    cbEkETType->setObjectName("cbEkETType");
    Fill(*cbEkETType, models_);
    cbComPort = new QComboBox;
    cbComPort->setObjectName("cbComPort");
    // No stored port is known yet; Load fills the box again with the port of the instance.
    FillPorts({});
    cbCPSpeed = new QComboBox;
    cbCPSpeed->setObjectName("cbCPSpeed");
    ShowTextList(*cbCPSpeed, speeds_);
    bbTest = new QPushButton(QStringLiteral("Identifikace HW"));
    bbTest->setObjectName("bbTest");
    basicForm->addRow(QStringLiteral("Typ"), cbEkETType);
    basicForm->addRow(QStringLiteral("Port"), cbComPort);
    basicForm->addRow(QStringLiteral("Rychlost"), cbCPSpeed);
    basicForm->addRow(QString(), bbTest);
    connectionLayout->addWidget(basic);
    auto* operating = new QGroupBox(QStringLiteral("Provozní"));
    auto* operatingRow = new QHBoxLayout(operating);
    enRsWait = NewRangeEdit(0, MaxWaitMs);
    enRsWait->setObjectName("enRsWait");
    operatingRow->addWidget(new QLabel(QStringLiteral("Na odezvu čekat max.")));
    operatingRow->addWidget(enRsWait);
    operatingRow->addWidget(new QLabel(QStringLiteral("ms")));
    connectionLayout->addWidget(operating);
    connectionLayout->addStretch();
    PageControlMain()->addTab(connection, QStringLiteral("Připojení"));

    // Sale: the register's price rounding, shown only.
    auto* sale = new QWidget;
    sale->setObjectName("tsSale");
    auto* saleForm = new QFormLayout(sale);
    enETRoundUnitPriceScale = NewRangeEdit(0, 3);
    enETRoundUnitPriceScale->setObjectName("enETRoundUnitPriceScale");
    // Disabled for the user only. Load and ReadSettings still set the value from code, and its
    // handler still carries it into the edit copy.
    enETRoundUnitPriceScale->setEnabled(false);
    cbETRoundRoundType = new QComboBox;
    cbETRoundRoundType->setObjectName("cbETRoundRoundType");
    Fill(*cbETRoundRoundType, roundTypes_);
    cbETRoundRoundType->setEnabled(false);
    enETRoundRoundPlace = NewRangeEdit(0, 2);
    enETRoundRoundPlace->setObjectName("enETRoundRoundPlace");
    enETRoundRoundPlace->setEnabled(false);
    btnReadSettings = new QPushButton(QStringLiteral("read"));
    btnReadSettings->setObjectName("btnReadSettings");
    btnReadSettings->hide();
    saleForm->addRow(QStringLiteral("Počet desetinných míst jednotkové ceny"), enETRoundUnitPriceScale);
    saleForm->addRow(QStringLiteral("Způsob zaokrouhlování"), cbETRoundRoundType);
    saleForm->addRow(QStringLiteral("Pozice zaokrouhlování"), enETRoundRoundPlace);
    saleForm->addRow(QString(), btnReadSettings);
    PageControlMain()->addTab(sale, QStringLiteral("Prodej"));

    // VAT: the register's four levels, shown only.
    auto* vat = new QWidget;
    vat->setObjectName("tsVat");
    auto* grid = new QGridLayout(vat);
    grid->addWidget(new QLabel(QStringLiteral("Hladina")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Sazba hladiny v %")), 0, 1);
    lblVatLevelType = new QLabel(QStringLiteral("Typ hladiny"));
    grid->addWidget(lblVatLevelType, 0, 2);
    // Arrays count from 0 and VAT levels from 1: i = 0 is level 1, has the object names with "1"
    // and sits in grid row 1, under the headings in row 0.
    for (int i = 0; i < 4; ++i) {
        const int level = i + 1;
        ebVatLevelId[i] = new QLineEdit(QString::number(level));
        ebVatLevelId[i]->setObjectName(QStringLiteral("ebVatLevel%1Id").arg(level));
        ebVatLevelId[i]->setReadOnly(true);
        // The tab key goes from rate to rate, past the level numbers.
        ebVatLevelId[i]->setFocusPolicy(Qt::ClickFocus);
        enVatLevelRate[i] = NewDecimalEdit(2, false);
        enVatLevelRate[i]->setObjectName(QStringLiteral("enVatLevel%1Rate").arg(level));
        SetNumEditReadOnly(*enVatLevelRate[i], true);
        lblVatLevelInvoice[i] = new QLabel(QStringLiteral("FA"));
        // Page 0 holds the rate and page 1 the "FA" label. AfterChange picks the page by this
        // number, so the order of the two addWidget calls matters.
        vatLevelRatePages[i] = new QStackedWidget;
        vatLevelRatePages[i]->addWidget(enVatLevelRate[i]);
        vatLevelRatePages[i]->addWidget(lblVatLevelInvoice[i]);
        cbVatLevelETType[i] = new QComboBox;
        cbVatLevelETType[i]->setObjectName(QStringLiteral("cbVatLevel%1ETType").arg(level));
        Fill(*cbVatLevelETType[i], vatTypes_);
        cbVatLevelETType[i]->setEnabled(false);
        grid->addWidget(ebVatLevelId[i], level, 0);
        grid->addWidget(vatLevelRatePages[i], level, 1);
        grid->addWidget(cbVatLevelETType[i], level, 2);
    }
    btnReadVatSettings = new QPushButton(QStringLiteral("read"));
    btnReadVatSettings->setObjectName("btnReadVatSettings");
    btnReadVatSettings->hide();
    grid->addWidget(btnReadVatSettings, 5, 2);
    grid->setRowStretch(6, 1);
    PageControlMain()->addTab(vat, QStringLiteral("DPH"));

    // Tenders.
    auto* payments = new QWidget;
    payments->setObjectName("tsPayments");
    // The row at the top of the page, like the rows of the other pages.
    auto* paymentsPage = new QVBoxLayout(payments);
    auto* paymentsRow = new QHBoxLayout;
    btnPayments = new QPushButton(QStringLiteral("···"));
    btnPayments->setObjectName("btnPayments");
    paymentsRow->addWidget(new QLabel(QStringLiteral("Platidla")));
    paymentsRow->addWidget(btnPayments);
    paymentsRow->addStretch();
    paymentsPage->addLayout(paymentsRow);
    paymentsPage->addStretch();
    PageControlMain()->addTab(payments, QStringLiteral("Platidla"));

    // Other.
    auto* other = new QWidget;
    other->setObjectName("tsOther");
    auto* otherLayout = new QVBoxLayout(other);
    gbShowVatOnSale = new QGroupBox(QStringLiteral("Tisk daňových údajů"));
    auto* radios = new QHBoxLayout(gbShowVatOnSale);
    rbShowVatOnSaleYes = new QRadioButton(QStringLiteral("ano"));
    rbShowVatOnSaleYes->setObjectName("rbShowVatOnSaleYes");
    rbShowVatOnSaleNo = new QRadioButton(QStringLiteral("ne"));
    rbShowVatOnSaleNo->setObjectName("rbShowVatOnSaleNo");
    radios->addWidget(rbShowVatOnSaleYes);
    radios->addWidget(rbShowVatOnSaleNo);
    // Hidden, yet the radio buttons stay in use: Load sets them and Store reads showVatOnSale from
    // them.
    gbShowVatOnSale->hide();
    otherLayout->addWidget(gbShowVatOnSale);
    auto* taxRow = new QHBoxLayout;
    lblTaxPrintMode = new QLabel(QStringLiteral("Tisk daňových údajů"));
    cbTaxPrintMode = new QComboBox;
    cbTaxPrintMode->setObjectName("cbTaxPrintMode");
    // Position 0 is "ano" and 1 is "ne"; the read and write handlers translate them to and from
    // the register's "1" and "0" by position.
    cbTaxPrintMode->addItems({QStringLiteral("ano"), QStringLiteral("ne")});
    // Adding items to an empty box selects the first one. Taking the selection back to -1 keeps
    // "no value known" apart from "ano", and the write button depends on that difference.
    cbTaxPrintMode->setCurrentIndex(-1);
    bbReadTaxPrintMode = new QPushButton(QStringLiteral("Načíst"));
    bbReadTaxPrintMode->setObjectName("bbReadTaxPrintMode");
    bbReadTaxPrintMode->setToolTip(QStringLiteral("Načíst ze zařízení"));
    bbWriteTaxPrintMode = new QPushButton(QStringLiteral("Zapsat"));
    bbWriteTaxPrintMode->setObjectName("bbWriteTaxPrintMode");
    bbWriteTaxPrintMode->setToolTip(QStringLiteral("Zapsat do zařízení"));
    taxRow->addWidget(lblTaxPrintMode);
    taxRow->addWidget(cbTaxPrintMode);
    taxRow->addWidget(bbReadTaxPrintMode);
    taxRow->addWidget(bbWriteTaxPrintMode);
    otherLayout->addLayout(taxRow);
    auto* otherForm = new QFormLayout;
    chbTrainingMode = new QCheckBox(QStringLiteral("Tréningový režim"));
    chbTrainingMode->setObjectName("chbTrainingMode");
    chbNonVatPayer = new QCheckBox(QStringLiteral("Neplátce DPH"));
    chbNonVatPayer->setObjectName("chbNonVatPayer");
    CbItemNotePrintMode = new QComboBox;
    CbItemNotePrintMode->setObjectName("CbItemNotePrintMode");
    // Both print mode boxes show the same list, so one printModes_ serves to decode either
    // position.
    ShowTextList(*CbItemNotePrintMode, printModes_);
    CbNotePrintMode = new QComboBox;
    CbNotePrintMode->setObjectName("CbNotePrintMode");
    ShowTextList(*CbNotePrintMode, printModes_);
    otherForm->addRow(QString(), chbTrainingMode);
    otherForm->addRow(QString(), chbNonVatPayer);
    otherForm->addRow(QStringLiteral("Režim tisku poznámky položky"), CbItemNotePrintMode);
    otherForm->addRow(QStringLiteral("Režim tisku poznámky"), CbNotePrintMode);
    otherLayout->addLayout(otherForm);
    otherLayout->addStretch();
    PageControlMain()->addTab(other, QStringLiteral("Jiné"));

    // Every user change reaches the edit copy at once.
    connect(cbEkETType, &QComboBox::currentIndexChanged, this, [this] { cbEkETTypeChange(); });
    connect(cbComPort, &QComboBox::currentIndexChanged, this, [this] { cbComPortChange(); });
    connect(cbCPSpeed, &QComboBox::currentIndexChanged, this, [this] { cbCPSpeedChange(); });
    OnNumEditChange(*enRsWait, this, [this] { enRsWaitChange(); });
    OnNumEditChange(*enETRoundUnitPriceScale, this, [this] { enETRoundUnitPriceScaleChange(); });
    connect(cbETRoundRoundType, &QComboBox::currentIndexChanged, this, [this] { cbETRoundRoundTypeChange(); });
    OnNumEditChange(*enETRoundRoundPlace, this, [this] { enETRoundRoundPlaceChange(); });
    // The index is captured by value, as the loop variable is gone when a signal arrives; the
    // handlers take the level, hence i + 1.
    for (int i = 0; i < 4; ++i) {
        OnNumEditChange(*enVatLevelRate[i], this, [this, i] { enVatLevelRateChange(i + 1); });
        connect(cbVatLevelETType[i], &QComboBox::currentIndexChanged, this, [this, i] { cbVatLevelETTypeChange(i + 1); });
    }
    connect(CbNotePrintMode, &QComboBox::currentIndexChanged, this, [this] { CbNotePrintModeChange(); });
    connect(CbItemNotePrintMode, &QComboBox::currentIndexChanged, this, [this] { CbItemNotePrintModeChange(); });
    // The clicked signal comes only from the user, not from setChecked, which is why Load calls
    // the click handler of each check box itself.
    connect(chbTrainingMode, &QCheckBox::clicked, this, [this] { chbTrainingModeClick(); });
    // One connection is enough: the two buttons share a parent and exclude each other, so choosing
    // "ne" also toggles "ano" off.
    connect(rbShowVatOnSaleYes, &QRadioButton::toggled, this, [this] { rbShowVatOnSaleClick(); });
    connect(chbNonVatPayer, &QCheckBox::clicked, this, [this] { chbNonVatPayerClick(); });
    // This box has no field in the edit copy. Its value exists only between the form and the
    // register, and a change merely decides whether writing is possible.
    connect(cbTaxPrintMode, &QComboBox::currentIndexChanged, this, [this] { UpdateTaxPrintWrite(); });
    connect(bbTest, &QPushButton::clicked, this, [this] { bbTestClick(); });
    connect(btnReadSettings, &QPushButton::clicked, this, [this] { ReadSettings(); });
    connect(btnReadVatSettings, &QPushButton::clicked, this, [this] { ReadVatSettings(); });
    connect(bbReadTaxPrintMode, &QPushButton::clicked, this, [this] { bbReadTaxPrintModeClick(); });
    connect(bbWriteTaxPrintMode, &QPushButton::clicked, this, [this] { bbWriteTaxPrintModeClick(); });
    connect(btnPayments, &QPushButton::clicked, this, [this] { btnPaymentsClick(); });
    // The box was emptied before its signal was connected, so the write button must be brought to
    // its disabled state by hand.
    UpdateTaxPrintWrite();
}

// May follow the constructor at once: it touches only the controls that FormCreate has made.
void TEuroEkInstanceForm::Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg)
{
    TBaseInstanceForm::Init(settingsStore, readOnly, cfg);
    // Must be set before UpdateTaxPrintWrite below, which combines it with the tax print
    // selection.
    readOnly_ = readOnly;
    // In read-only mode the identification is off too, because a successful one goes on to
    // overwrite the shown rounding and VAT values.
    bbTest->setEnabled(!readOnly);
    bbReadTaxPrintMode->setEnabled(!readOnly);
    cbTaxPrintMode->setEnabled(!readOnly);
    UpdateTaxPrintWrite();
}

// The write waits for a value: writing before any choice would switch the
// register's tax print off unasked.
void TEuroEkInstanceForm::UpdateTaxPrintWrite()
{
    bbWriteTaxPrintMode->setEnabled(!readOnly_ && cbTaxPrintMode->currentIndex() >= 0);
}

// AfterChange runs after the base has shown the form, so the tabs and controls this device does
// not use end up hidden.
void TEuroEkInstanceForm::FormShow()
{
    TBaseInstanceForm::FormShow();
    AfterChange();
}

// Control by control, the source value is shown and the matching handler is called directly. The
// direct call is needed because a control that already shows the value sends no change signal, and
// the edit copy would then miss it.
void TEuroEkInstanceForm::Load(TLumoHwInstance* edited, const TLumoHwInstance& source)
{
    // Stays false while the handlers below run with half-filled controls, and is set again on
    // every normal way out.
    loaded_ = false;
    TBaseInstanceForm::Load(edited, source);
    const auto* from = dynamic_cast<const TLumoEuroEkHwInstance*>(&source);
    TLumoEuroEkHwInstance* copy = Copy();
    // With a source or copy of another type only the base part is loaded, and the register's
    // controls keep what they showed.
    if (!from || !copy) {
        loaded_ = true;
        return;
    }
    // A list item is chosen without its handler, the stored text the family
    // does not know is added, and then the handler takes what the box shows.
    const auto choose = [&copy](QComboBox& box, int index, const std::string& key) {
        {
            const QSignalBlocker block(&box);
            box.setCurrentIndex(index);
        }
        ShowStoredChoice(box, copy->storedChoices(), key);
    };
    choose(*cbEkETType, U::IndexOfModel(from->eketType, models_), "eketType");
    cbEkETTypeChange();
    FillPorts(from->comPort);
    // Starts from the first port and moves on only when the stored name is found with the same
    // letter case. Otherwise the first port remains, and cbComPortChange takes it into the copy.
    cbComPort->setCurrentIndex(0);
    const int port = cbComPort->findText(QString::fromStdString(from->comPort), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (port >= 0)
        cbComPort->setCurrentIndex(port);
    cbComPortChange();
    // The list is built anew with the stored speed as an extra argument and the box is refilled
    // from it. cbCPSpeedChange decodes by position in speeds_, so it has to come after both.
    FillComPortSpeeds(speeds_, EkETOfferedSpeeds, from->comPortSpeed);
    ShowListChoosing(*cbCPSpeed, speeds_, from->comPortSpeed);
    cbCPSpeedChange();
    SetNumEditValue(*enRsWait, from->rsWait);
    enRsWaitChange();
    SetNumEditValue(*enETRoundUnitPriceScale, from->eketRoundCfg.unitPriceScale);
    enETRoundUnitPriceScaleChange();
    choose(*cbETRoundRoundType, U::IndexOfRoundType(from->eketRoundCfg.priceRoundType, roundTypes_),
           "eketRoundCfg/priceRoundType");
    cbETRoundRoundTypeChange();
    SetNumEditValue(*enETRoundRoundPlace, from->eketRoundCfg.priceRoundPlace);
    enETRoundRoundPlaceChange();
    for (int level = 1; level <= 4; ++level) {
        const auto& source = from->vatSetup.Level(level);
        // The rate travels as the raw scaled integer of Currency, here and back in
        // enVatLevelRateChange, so no floating-point step can alter it.
        ShowScaled(*enVatLevelRate[level - 1], source.rate.raw());
        enVatLevelRateChange(level);
        choose(*cbVatLevelETType[level - 1], U::IndexOfVatType(source.eketType, vatTypes_), TLumoEuroEkHwInstance::VatTypeKey(level));
        cbVatLevelETTypeChange(level);
    }
    // Tenders have no controls on this form, only a button to their own dialog, so they go from
    // source to copy directly.
    TLumoEuroEkHwInstance::CopyPayments(from->paymentsSetup, copy->paymentsSetup);
    copy->showVatOnSale = from->showVatOnSale;
    copy->allowSaleOnReservedVatLevel = from->allowSaleOnReservedVatLevel;
    copy->trainingMode = from->trainingMode;
    (from->showVatOnSale ? rbShowVatOnSaleYes : rbShowVatOnSaleNo)->setChecked(true);
    // When neither button was checked before, checking "ne" does not toggle "ano" and no signal
    // comes; this call writes the false value all the same.
    rbShowVatOnSaleClick();
    chbNonVatPayer->setChecked(from->allowSaleOnReservedVatLevel);
    chbNonVatPayerClick();
    chbTrainingMode->setChecked(from->trainingMode);
    chbTrainingModeClick();
    choose(*CbNotePrintMode, ListIndexOfCode(from->notePrintMode, printModes_), "notePrintMode");
    CbNotePrintModeChange();
    choose(*CbItemNotePrintMode, ListIndexOfCode(from->itemNotePrintMode, printModes_), "itemNotePrintMode");
    CbItemNotePrintModeChange();
    copy->writeSystemFlagsRecoveryInterval = from->writeSystemFlagsRecoveryInterval;
    loaded_ = true;
    // Repeated once loaded_ is true, so that the final state of the controls, not a half-loaded
    // one, decides what is visible.
    AfterChange();
}

// Runs the base part first and then copies field by field from the edit copy. A target or copy of
// another type ends it after the base part.
void TEuroEkInstanceForm::Store(TLumoHwInstance& target)
{
    TBaseInstanceForm::Store(target);
    auto* to = dynamic_cast<TLumoEuroEkHwInstance*>(&target);
    const TLumoEuroEkHwInstance* from = Copy();
    if (!to || !from)
        return;
    to->eketType = from->eketType;
    to->comPort = from->comPort;
    to->comPortSpeed = from->comPortSpeed;
    to->rsWait = from->rsWait;
    // Rounding and VAT values go through their setters, the same ones the change handlers use on
    // the copy.
    to->eketRoundCfg.SetUnitPriceScale(from->eketRoundCfg.unitPriceScale);
    to->eketRoundCfg.SetPriceRoundType(from->eketRoundCfg.priceRoundType);
    to->eketRoundCfg.SetPriceRoundPlace(from->eketRoundCfg.priceRoundPlace);
    for (int level = 1; level <= 4; ++level) {
        to->vatSetup.Level(level).SetRate(from->vatSetup.Level(level).rate);
        to->vatSetup.Level(level).SetEketType(from->vatSetup.Level(level).eketType);
    }
    TLumoEuroEkHwInstance::CopyPayments(from->paymentsSetup, to->paymentsSetup);
    // These three flags are read from the controls themselves; their handlers keep the copy equal
    // to them.
    to->showVatOnSale = rbShowVatOnSaleYes->isChecked();
    to->allowSaleOnReservedVatLevel = chbNonVatPayer->isChecked();
    to->trainingMode = chbTrainingMode->isChecked();
    to->notePrintMode = from->notePrintMode;
    to->itemNotePrintMode = from->itemNotePrintMode;
}

// Sets what is visible after each change. The base runs first and the hiding follows, so the
// choices made here win over those of the base.
void TEuroEkInstanceForm::AfterChange()
{
    TBaseInstanceForm::AfterChange();
    cbCodePage()->hide();
    cbDspCodePage()->hide();
    lblVisualStyles()->hide();
    btnVisualStyles()->hide();
    // These labels are looked up by object name, and one that is not found is passed over.
    for (const char* name : {"lblCodePage", "lblDspCodePage"})
        if (auto* label = findChild<QLabel*>(name))
            label->hide();
    const int display = PageControlMain()->indexOf(tsDisplay());
    if (display >= 0)
        PageControlMain()->setTabVisible(display, false);
    // A rate above 100 stands for no percentage and shows "FA" instead: 20 and 100 stay on page 0
    // as numbers, 100.01 goes to page 1.
    for (int i = 0; i < 4; ++i)
        vatLevelRatePages[i]->setCurrentIndex(enVatLevelRate[i]->GetValue() > 100 ? 1 : 0);
    lblVatLevelType->show();
    for (QComboBox* box : cbVatLevelETType)
        box->show();
    chbNonVatPayer->hide();
    lblTaxPrintMode->show();
    bbReadTaxPrintMode->show();
    bbWriteTaxPrintMode->show();
    cbTaxPrintMode->show();
}

// --- handlers ---

void TEuroEkInstanceForm::cbEkETTypeChange()
{
    // TakeStoredChoice is asked first, with the field itself, for a stored text outside the list.
    // Only when it returns false does the position in models_ decide. The key must be the one Load
    // passes to choose for the same box.
    auto* copy = Copy();
    if (copy && !TakeStoredChoice(*cbEkETType, copy->storedChoices(), "eketType", copy->eketType))
        copy->eketType = static_cast<std::uint8_t>(U::ModelAt(models_, cbEkETType->currentIndex()));
}

void TEuroEkInstanceForm::cbComPortChange()
{
    // The port is kept as the shown text, not as a position, since the list of ports can differ
    // each time it is filled.
    if (auto* copy = Copy())
        copy->comPort = cbComPort->currentText().toStdString();
}

void TEuroEkInstanceForm::cbCPSpeedChange()
{
    if (auto* copy = Copy())
        copy->comPortSpeed = static_cast<std::uint8_t>(ListCodeAt(cbCPSpeed->currentIndex(), speeds_));
}

void TEuroEkInstanceForm::enRsWaitChange()
{
    if (auto* copy = Copy())
        copy->rsWait = NumEditValue(*enRsWait);
}

void TEuroEkInstanceForm::enVatLevelRateChange(int level)
{
    if (auto* copy = Copy())
        copy->vatSetup.Level(level).SetRate(Currency::fromRaw(ScaledValue(*enVatLevelRate[level - 1])));
    // The new rate may cross 100 and need the other page of the stack, so visibility is worked out
    // again, even without an edit copy.
    AfterChange();
}

void TEuroEkInstanceForm::cbVatLevelETTypeChange(int level)
{
    auto* copy = Copy();
    // Each level has its own key from VatTypeKey, so a stored text of one level is not taken for
    // another.
    if (copy && !TakeStoredChoice(*cbVatLevelETType[level - 1], copy->storedChoices(), TLumoEuroEkHwInstance::VatTypeKey(level),
                                  copy->vatSetup.Level(level).eketType))
        copy->vatSetup.Level(level).SetEketType(
            static_cast<std::uint8_t>(U::VatTypeAt(vatTypes_, cbVatLevelETType[level - 1]->currentIndex())));
}

void TEuroEkInstanceForm::enETRoundUnitPriceScaleChange()
{
    if (auto* copy = Copy())
        copy->eketRoundCfg.SetUnitPriceScale(static_cast<std::uint8_t>(NumEditValue(*enETRoundUnitPriceScale)));
}

void TEuroEkInstanceForm::cbETRoundRoundTypeChange()
{
    auto* copy = Copy();
    if (copy && !TakeStoredChoice(*cbETRoundRoundType, copy->storedChoices(), "eketRoundCfg/priceRoundType",
                                  copy->eketRoundCfg.priceRoundType))
        copy->eketRoundCfg.SetPriceRoundType(
            static_cast<std::uint8_t>(U::RoundTypeAt(roundTypes_, cbETRoundRoundType->currentIndex())));
}

void TEuroEkInstanceForm::enETRoundRoundPlaceChange()
{
    if (auto* copy = Copy())
        copy->eketRoundCfg.SetPriceRoundPlace(static_cast<std::uint8_t>(NumEditValue(*enETRoundRoundPlace)));
}

void TEuroEkInstanceForm::CbNotePrintModeChange()
{
    auto* copy = Copy();
    // Shares printModes_ with the item note handler below; only the key and the field tell the two
    // settings apart.
    if (copy && !TakeStoredChoice(*CbNotePrintMode, copy->storedChoices(), "notePrintMode", copy->notePrintMode))
        copy->notePrintMode = static_cast<TLumoItemTextPrintMode>(ListCodeAt(CbNotePrintMode->currentIndex(), printModes_));
}

void TEuroEkInstanceForm::CbItemNotePrintModeChange()
{
    auto* copy = Copy();
    if (copy && !TakeStoredChoice(*CbItemNotePrintMode, copy->storedChoices(), "itemNotePrintMode", copy->itemNotePrintMode))
        copy->itemNotePrintMode =
            static_cast<TLumoItemTextPrintMode>(ListCodeAt(CbItemNotePrintMode->currentIndex(), printModes_));
}

void TEuroEkInstanceForm::chbTrainingModeClick()
{
    if (auto* copy = Copy())
        copy->trainingMode = chbTrainingMode->isChecked();
}

void TEuroEkInstanceForm::rbShowVatOnSaleClick()
{
    if (auto* copy = Copy())
        copy->showVatOnSale = rbShowVatOnSaleYes->isChecked();
}

void TEuroEkInstanceForm::chbNonVatPayerClick()
{
    if (auto* copy = Copy())
        copy->allowSaleOnReservedVatLevel = chbNonVatPayer->isChecked();
}

// --- device services ---

template <class Build, class Use>
void TEuroEkInstanceForm::Service(const char* caption, Build build, Use use)
{
    // One exchange with the register: build fills the request, Communicate sends it, and use sees
    // the response only if every check passes. All of it happens before the return, so the
    // callables may capture the caller's locals by reference.
    TLumoEuroEkHwInstance* copy = Copy();
    const TLumoCfg* cfg = AsCfg(copy);
    if (!copy || !cfg)
        return;
    TPOSSEuroEkETRequest request(copy->MachineTmpDir());
    build(request);
    // Nothing escapes a button: a port that cannot be opened or an answer
    // that does not read is shown, and the controls stay as they were.
    try {
        bool ok = false;
        auto response = Communicate(&request, ok, caption, false);
        const auto* own = dynamic_cast<const TPOSSEuroEkETResponse*>(response.get());
        // Two results have to agree: the ok of the exchange and the result of the talk inside the
        // response. A response of another type or without a talk ends here as well, with no
        // control touched.
        if (!ok || !own || !own->Talk || own->Talk->Result != TEkETTalkResult::ok)
            return;
        // Called inside the try on purpose: RecordValue and the number conversions throw on a bad
        // answer, and the message then reaches the user through ShowError.
        use(*response);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TEuroEkInstanceForm::bbTestClick()
{
    // Settings are read only from a device that has identified itself. The two reads are separate
    // talks, so a failure in the first does not stop the second.
    if (!IdentifyDevice(true))
        return;
    ReadSettings();
    ReadVatSettings();
}

namespace {

// Names the record's table, so that the user can tell which of several records was incomplete.
std::string NoValueText(const TEkETGetRecordCommand& record)
{
    return "Odpověď zařízení neobsahuje všechny hodnoty záznamu " + record.Request().tableName + ".";
}

// The value at the position of a record the register sent; an answer
// without it does not read.
const std::string& RecordValue(const TEkETGetRecordCommand& record, int position)
{
    // The result refers into the record's own values and is good only as long as the response
    // lives, which covers the use callback. With two values sent, positions 0 and 1 can be read
    // and position 2 throws.
    const auto& values = record.Response().Values;
    if (position < 0 || position >= static_cast<int>(values.size()))
        throw TEkETException(NoValueText(record));
    return values[static_cast<std::size_t>(position)];
}

// A number of a record: a member the register left empty holds no number
// either, and is said as a missing value rather than as a conversion error.
const std::string& RecordNumberText(const TEkETGetRecordCommand& record, int position)
{
    const std::string& value = RecordValue(record, position);
    if (value.empty())
        throw TEkETException(NoValueText(record));
    return value;
}

// Text that is present but not a whole number raises the conversion error of TextToInt64; a
// missing or empty one has already thrown above.
std::int32_t RecordInteger(const TEkETGetRecordCommand& record, int position)
{
    return static_cast<std::int32_t>(TEkETUtils::TextToInt64(RecordNumberText(record, position)));
}

}  // namespace

// Takes the rounding from one record: position 0 is the unit price scale, 1 the code of the round
// type, 2 the round place. Values "2" and "1" at positions 0 and 2 give scale 2 and place 1. The
// results land in the edit copy and reach the instance with Store.
void TEuroEkInstanceForm::ReadSettings()
{
    Service(
        SettingsCaption, [](TPOSSEuroEkETRequest& request) { TLumoEuroEkSupportedHw::BuildReadSettingsTalk(request); },
        [this](const TPOSSResponse& response) {
            TEkETGetRecordCommand* record = nullptr;
            if (!TLumoEuroEkSupportedHw::ReadSettingsResult(&response, record) || !record)
                return;
            // Every value is read before any control changes.
            const std::int32_t scale = RecordInteger(*record, 0);
            int roundType = 0;
            U::FindRoundType(RecordValue(*record, 1), roundType);
            const std::int32_t place = RecordInteger(*record, 2);
            SetNumEditValue(*enETRoundUnitPriceScale, scale);
            enETRoundUnitPriceScaleChange();
            cbETRoundRoundType->setCurrentIndex(U::IndexOfRoundType(roundType, roundTypes_));
            // Called even though the box has a signal: if the index did not change, no signal
            // comes and the copy would not be written.
            cbETRoundRoundTypeChange();
            SetNumEditValue(*enETRoundRoundPlace, place);
            enETRoundRoundPlaceChange();
        });
}

// Expects four records, one per VAT level, with the rate at position 0 and the type code at
// position 1.
void TEuroEkInstanceForm::ReadVatSettings()
{
    Service(
        SettingsCaption,
        [](TPOSSEuroEkETRequest& request) { TLumoEuroEkSupportedHw::BuildReadVatSettingsTalk(request); },
        [this](const TPOSSResponse& response) {
            std::array<TEkETGetRecordCommand*, 4> records{};
            if (!TLumoEuroEkSupportedHw::ReadVatSettingsResult(&response, records))
                return;
            std::array<Currency, 4> rates{};
            std::array<int, 4> types{};
            // This loop only reads and the next only shows. If the third record lacks its rate,
            // the exception leaves before any level has changed, so the form does not mix old and
            // new levels.
            for (int i = 0; i < 4; ++i) {
                if (!records[i])
                    return;
                rates[i] = U::TextToCurrency(RecordNumberText(*records[i], 0));
                U::FindVatType(RecordValue(*records[i], 1), types[i]);
            }
            for (int i = 0; i < 4; ++i) {
                ShowScaled(*enVatLevelRate[i], rates[i].raw());
                enVatLevelRateChange(i + 1);
                cbVatLevelETType[i]->setCurrentIndex(U::IndexOfVatType(types[i], vatTypes_));
                cbVatLevelETTypeChange(i + 1);
            }
        });
}

void TEuroEkInstanceForm::bbReadTaxPrintModeClick()
{
    Service(
        TaxPrintCaption,
        [](TPOSSEuroEkETRequest& request) { TLumoEuroEkSupportedHw::BuildGetTaxPrintModeTalk(request); },
        [this](const TPOSSResponse& response) {
            TEkETGetRecordCommand* record = nullptr;
            if (!TLumoEuroEkSupportedHw::GetTaxPrintModeResult(&response, record) || !record)
                return;
            // Only the exact text "1" means "ano"; every other value, an empty one included, shows
            // "ne". Choosing an item also enables the write button through UpdateTaxPrintWrite.
            cbTaxPrintMode->setCurrentIndex(RecordValue(*record, 0) == "1" ? 0 : 1);
        });
}

void TEuroEkInstanceForm::bbWriteTaxPrintModeClick()
{
    // Without a selection the line below would yield "0", so the handler checks for itself and
    // does not rely on the disabled button.
    if (cbTaxPrintMode->currentIndex() < 0)
        return;
    const std::string value = cbTaxPrintMode->currentIndex() == 0 ? "1" : "0";
    Service(
        TaxPrintCaption,
        [&value](TPOSSEuroEkETRequest& request) {
            // The builder returns the command it added, and the value is appended to that
            // command's request before Service sends it. On success nothing is left to do, hence
            // the empty callback.
            TLumoEuroEkSupportedHw::BuildSetTaxPrintModeTalk(request).Request().Values.push_back(value);
        },
        [](const TPOSSResponse&) {});
}

void TEuroEkInstanceForm::btnPaymentsClick()
{
    TEuroEkPaymentsForm payments;
    // The dialog gets the edit copy and not the stored instance; what the copy's paymentsSetup
    // holds afterwards goes to the target in Store.
    payments.Init(SettingsStore(), ReadOnly(), Cfg(), Copy());
    payments.ExecModal();
}
