/*
 * Builds the PegasFM06 settings dialog in code and keeps it in step with an edit copy of the
 * device instance. The constructor fills the option lists, creates the pages from them and finally
 * connects the signals. Data moves two ways: FillControls writes an instance into the controls,
 * and a control's handler writes its one field back to the copy as soon as the user changes it.
 * The combo boxes work with list positions while the copy holds the entries' codes, so each
 * passage between the two goes through the list that filled the box.
 */
#include "devices/pegasfm06/ui/PegasFM06Dialogs.h"

#include "deviceedge/FileExchange.h"
#include "devices/pegasfm06/LumoPegasFM06SupportedHw.h"
#include "devices/pegasfm06/LumoPegasFM06Utils.h"
#include "devices/pegasfm06/POSSPegasFM06Request.h"
#include "framework/LumoCfg.h"
#include "framework/ui/LumoDeviceFields.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoFormFactories.h"
#include "framework/ui/LumoListTexts.h"
#include "framework/ui/LumoNumEdit.h"
#include "library/ui/Edit.h"
#include "library/ui/GMessDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

namespace {

using U = TLumoPegasFM06Utils;

TEdNum* DecimalEdit(const QString& name, int decimals, bool nonNegative)
{
    auto* edit = NewDecimalEdit(decimals, nonNegative);
    edit->setObjectName(name);
    // Only an edit that accepts negative numbers gets this wide symmetric range; for the others
    // the range stays as NewDecimalEdit set it up.
    if (!nonNegative) {
        edit->SetxMinRangeStr("-999999999999999999");
        edit->SetxMaxRangeStr("999999999999999999");
    }
    return edit;
}

// The shown number is only a start value, such as 40 for the line length; FillControls later
// replaces it with the instance's own.
TEdNum* IntegerEdit(const char* name, std::int32_t minimum, std::int32_t maximum, std::int32_t shown)
{
    auto* edit = NewIntegerEdit(minimum);
    edit->setObjectName(name);
    edit->SetAsInteger(shown);
    SetNumEditRange(*edit, minimum, maximum);
    return edit;
}

// The blocker keeps the box from announcing a change while a stored value is being shown. An index
// of -1 is Qt's way of selecting nothing.
void Select(QComboBox& box, int index)
{
    const QSignalBlocker block(&box);
    box.setCurrentIndex(index);
}

using filedeviceui::Button;
using filedeviceui::ShowAmount;
using filedeviceui::ShowInteger;

// The box is returned without a parent. It gets one, and with it an owner, when it is added to the
// layout of a page.
QComboBox* Combo(const char* name, const TLumoTextList& list)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    ShowTextList(*box, list);
    return box;
}

}  // namespace

void RegisterPegasFM06Dialogs()
{
    // The factory creates a new form on each call, so this registration has to run before a dialog
    // for this hardware is requested.
    RegisterInstanceForm(LumoHw::PegasFM06, [] { return std::make_unique<TPegasFM06InstanceForm>(); });
}

// --- one tender ---

namespace {

// Position 0 is the primary tender 16, then the tenders 1 to 15.
std::vector<QString> PegasTenderIdCaptions()
{
    std::vector<QString> captions = {QStringLiteral("16 (primární)")};
    // From 1 on the position equals the tender number, so the caption at position 7 reads "7".
    for (int i = 1; i <= 15; ++i)
        captions.push_back(QString::number(i));
    return captions;
}

}  // namespace

TPegasFM06PaymentForm::TPegasFM06PaymentForm()
    : TTenderForm("PegasFM06PaymentForm", PegasTenderIdCaptions(), false, QStringLiteral("ItemRound"))
{
    setMinimumSize(380, 220);
}

// --- the device dialog ---

TPegasFM06InstanceForm::TPegasFM06InstanceForm() : TFileDeviceInstanceForm("PegasFM06InstanceForm")
{
    // The lists have to be filled before the Combo calls below, which show their content at that
    // moment. They are members because the handlers and FillControls still look up codes and
    // positions in them later.
    U::FillZXReportSubTypes(zxTypes_);
    U::FillDisplayTypes(displayTypes_);
    U::FillDrawers(drawers_);
    U::FillGraphicTypes(graphics_);
    // The document note has no wrapped mode.
    FillItemTextPrintModes(noteModes_);
    // Runs from the end so that an erase does not shift entries still to be visited: with codes 0,
    // 1 and 2, the entry at position 2 goes and the first two stay where they are. The counter is
    // a signed int because the loop ends when it drops below 0.
    for (int i = static_cast<int>(noteModes_.size()) - 1; i >= 0; --i)
        if (noteModes_[static_cast<std::size_t>(i)].code != 0 && noteModes_[static_cast<std::size_t>(i)].code != 1)
            noteModes_.erase(noteModes_.begin() + i);
    FillItemTextPrintModes(itemNoteModes_);

    // Připojení
    auto* connection = new QWidget;
    connection->setObjectName("tsConnection");
    auto* grid = new QGridLayout(connection);
    enDeviceNo = IntegerEdit("enDeviceNo", 1, 99, 1);
    enTestWait = IntegerEdit("enTestWait", 0, MaxWaitMs, pegasfm06::DefaultWaitMs);
    enResponseWait = IntegerEdit("enResponseWait", 0, MaxWaitMs, pegasfm06::DefaultWaitMs);
    bbTest = Button("bbTest", QStringLiteral("Identifikace HW"));
    grid->addWidget(new QLabel(QStringLiteral("Id zařízení")), 0, 0);
    grid->addWidget(enDeviceNo, 0, 1);
    // The row helper fills in the edit and button members passed to it. The connections further
    // down use them, so the rows must be added first.
    filedeviceui::AddPathRow(*grid, 1, QStringLiteral("Vstupní adresář"), ebPgSrvReqTxt, "ebPgSrvReqTxt",
                             btnPgSrvReqTxt, "btnPgSrvReqTxt");
    filedeviceui::AddPathRow(*grid, 2, QStringLiteral("Výstupní adresář"), ebPgSrvRespTxt, "ebPgSrvRespTxt",
                             btnPgSrvRespTxt, "btnPgSrvRespTxt");
    filedeviceui::AddWaitRow(*grid, 3, QStringLiteral("Na test spojení čekat max."), enTestWait);
    filedeviceui::AddWaitRow(*grid, 4, QStringLiteral("Na odpověď čekat max."), enResponseWait);
    grid->addWidget(bbTest, 5, 1);
    // Row 6 lies just past the last used row and takes the spare height, which keeps the rows
    // above together at the top.
    grid->setRowStretch(6, 1);

    // DPH
    auto* vat = new QWidget;
    vat->setObjectName("tsVat");
    auto* vatGrid = new QGridLayout(vat);
    auto* codeHeading = new QLabel(QStringLiteral("Kód hladiny"));
    vatGrid->addWidget(codeHeading, 0, 0);
    vatGrid->addWidget(new QLabel(QStringLiteral("Sazba hladiny v %")), 0, 1);
    // The arrays count from 0, while object names, VAT level ids and grid rows count from 1, with
    // row 0 holding the headings. So i = 0 is enVatLevel1Rate, level 1 in the copy and row 1.
    for (int i = 0; i < 5; ++i) {
        auto* code = filedeviceui::VatLevelCode(i, *codeHeading);
        enVatLevelRate[i] = DecimalEdit(QString("enVatLevel%1Rate").arg(i + 1), 2, false);
        chbVatLevelActive[i] = new QCheckBox;
        chbVatLevelActive[i]->setObjectName(QString("chbVatLevel%1Active").arg(i + 1));
        vatGrid->addWidget(code, i + 1, 0);
        vatGrid->addWidget(enVatLevelRate[i], i + 1, 1);
        vatGrid->addWidget(chbVatLevelActive[i], i + 1, 2);
        const int id = i + 1;
        BindVatRate(id);
        // Both numbers are captured by value because the loop has long ended when a click arrives.
        // The clicked signal comes from the user only, so setChecked in FillControls does not run
        // this handler.
        connect(chbVatLevelActive[i], &QCheckBox::clicked, this, [this, id, i] {
            // There may be no edit copy. The flag is then not stored, but AfterChange still runs
            // and matches the rate edit to the box.
            if (auto* copy = EditCopyPegas())
                copy->vatSetup.Level(id).flag =
                    chbVatLevelActive[i]->isChecked() ? PegasFM06VatFlag::Active : PegasFM06VatFlag::Inactive;
            AfterChange();
        });
    }
    vatGrid->setRowStretch(6, 1);
    // The columns keep their own width; the room left stays right of them.
    vatGrid->setColumnStretch(3, 1);

    // Platidla
    auto* payments = filedeviceui::NewPaymentsPage(btnPayments);

    // Zaokrouhlování
    auto* rounding = new QWidget;
    rounding->setObjectName("tsRounding");
    auto* roundLayout = new QVBoxLayout(rounding);
    auto* box = new QGroupBox(QStringLiteral("Cena celkem položky prodeje"));
    auto* roundForm = new QFormLayout(box);
    enItemTotalPriceRoundMinimal = DecimalEdit("enItemTotalPriceRoundMinimal", 2, true);
    // Takes three decimals, one more than the minimal value above, so a border such as 0.005 can
    // be entered.
    enItemTotalPriceRoundUpBorder = DecimalEdit("enItemTotalPriceRoundUpBorder", 3, true);
    chbItemTotalPriceRoundUpBorderInclude = new QCheckBox(QStringLiteral("včetně"));
    chbItemTotalPriceRoundUpBorderInclude->setObjectName("chbItemTotalPriceRoundUpBorderInclude");
    roundForm->addRow(QStringLiteral("minimalní nenulová hodnota"), enItemTotalPriceRoundMinimal);
    roundForm->addRow(QStringLiteral("hranice zaokrouhlení nahoru"), enItemTotalPriceRoundUpBorder);
    roundForm->addRow(QString(), chbItemTotalPriceRoundUpBorderInclude);
    roundLayout->addWidget(box);
    roundLayout->addStretch();

    // Display: the base's page gets the display type.
    cbDisplayType = Combo("cbDisplayType", displayTypes_);
    // The row is added only when the base's page really uses a form layout, so a change of that
    // layout in the base has to be followed here.
    if (auto* form = qobject_cast<QFormLayout*>(tsDisplay()->layout()))
        form->addRow(QStringLiteral("Typ"), cbDisplayType);

    // Jiné
    auto* other = new QWidget;
    other->setObjectName("tsOther");
    auto* otherForm = new QFormLayout(other);
    edPaymentItemPrefix = new QLineEdit;
    edPaymentItemPrefix->setObjectName("edPaymentItemPrefix");
    cbZXReportSubType = Combo("cbZXReportSubType", zxTypes_);
    ChBSaleTrainingModeActive = new QCheckBox(QStringLiteral("tréningový režim predaja"));
    ChBSaleTrainingModeActive->setObjectName("ChBSaleTrainingModeActive");
    cbADrO = Combo("cbADrO", drawers_);
    chbAutoDrawerOpening = new QCheckBox(QStringLiteral("otevírat automaticky"));
    chbAutoDrawerOpening->setObjectName("chbAutoDrawerOpening");
    // The header and footer boxes share one list, so a code means the same graphic in both.
    cbGrafickaHlavicka = Combo("cbGrafickaHlavicka", graphics_);
    cbGrafickaPaticka = Combo("cbGrafickaPaticka", graphics_);
    bbReset = Button("bbReset", QStringLiteral("Reset zařízení"));
    EdnNonFiscalLineLength = IntegerEdit("EdnNonFiscalLineLength", 0, INT32_MAX, 40);
    CbNotePrintMode = Combo("CbNotePrintMode", noteModes_);
    CbItemNotePrintMode = Combo("CbItemNotePrintMode", itemNoteModes_);
    otherForm->addRow(QStringLiteral("Označení položky úhrady"), edPaymentItemPrefix);
    otherForm->addRow(QStringLiteral("Uzávěrka"), cbZXReportSubType);
    otherForm->addRow(QString(), ChBSaleTrainingModeActive);
    auto* drawerRow = new QHBoxLayout;
    drawerRow->addWidget(cbADrO);
    drawerRow->addWidget(chbAutoDrawerOpening);
    otherForm->addRow(QStringLiteral("Zásuvka"), drawerRow);
    otherForm->addRow(QStringLiteral("Grafická hlavička"), cbGrafickaHlavicka);
    otherForm->addRow(QStringLiteral("Grafická patička"), cbGrafickaPaticka);
    otherForm->addRow(QStringLiteral("Počet znaků nefiskálního řádku"), EdnNonFiscalLineLength);
    otherForm->addRow(QStringLiteral("Režim tisku poznámky"), CbNotePrintMode);
    otherForm->addRow(QStringLiteral("Režim tisku poznámky položky"), CbItemNotePrintMode);
    otherForm->addRow(QString(), bbReset);

    // Pages in order: Obecné, Připojení, DPH, Platidla, Zaokrouhlování, Display, Jiné.
    auto* pages = PageControlMain();
    // The position is read once, before the inserts move the Display page. The growing offsets
    // then keep the new pages in order in front of it: if Display was at 1, the four pages take 1
    // to 4 and Display ends at 5.
    const int display = pages->indexOf(tsDisplay());
    pages->insertTab(display, connection, QStringLiteral("Připojení"));
    pages->insertTab(display + 1, vat, QStringLiteral("DPH"));
    pages->insertTab(display + 2, payments, QStringLiteral("Platidla"));
    pages->insertTab(display + 3, rounding, QStringLiteral("Zaokrouhlování"));
    pages->addTab(other, QStringLiteral("Jiné"));
    // Inserting tabs in front of the current one moves the current index along, so the first page
    // is selected explicitly.
    pages->setCurrentIndex(0);

    // Every change reaches the edit copy at once.
    auto onCopy = [this](auto apply) {
        // Turns a setter for one field into a handler without arguments. Qt drops signal arguments
        // a handler does not take, so the same wrapper serves textChanged, clicked and activated.
        // The copy is fetched anew on each call and not captured, since it can be absent; the
        // change is then dropped.
        return [this, apply] {
            if (auto* copy = EditCopyPegas())
                apply(*copy);
        };
    };
    OnNumEditChange(*enDeviceNo, this, onCopy([this](auto& c) { c.deviceNo = NumEditValue(*enDeviceNo); }));
    OnNumEditChange(*enTestWait, this, onCopy([this](auto& c) { c.checkReadyWaitTime = NumEditValue(*enTestWait); }));
    OnNumEditChange(*enResponseWait, this,
                    onCopy([this](auto& c) { c.responseWaitTime = NumEditValue(*enResponseWait); }));
    OnNumEditChange(*EdnNonFiscalLineLength, this,
                    onCopy([this](auto& c) { c.nonFiscalLineLength = NumEditValue(*EdnNonFiscalLineLength); }));
    connect(ebPgSrvReqTxt, &QLineEdit::textChanged, this,
            onCopy([this](auto& c) { c.PegasServerInputFileDir = ebPgSrvReqTxt->text().toStdString(); }));
    connect(ebPgSrvRespTxt, &QLineEdit::textChanged, this,
            onCopy([this](auto& c) { c.PegasServerOutputFileDir = ebPgSrvRespTxt->text().toStdString(); }));
    connect(edPaymentItemPrefix, &QLineEdit::textChanged, this,
            onCopy([this](auto& c) { c.paymentItemPrefix = edPaymentItemPrefix->text().toStdString(); }));
    OnNumEditChange(*enItemTotalPriceRoundMinimal, this, onCopy([this](auto& c) {
        // The amount is taken over as a raw scaled integer, whereas the border below is stored
        // just as GetValue returns it. FillControls mirrors this with ShowAmount for the one and
        // LoadValue for the other, so each pair has to be changed together.
        c.itemTotalRound.minimal = Currency::fromRaw(ScaledValue(*enItemTotalPriceRoundMinimal));
    }));
    OnNumEditChange(*enItemTotalPriceRoundUpBorder, this, onCopy([this](auto& c) {
        c.itemTotalRound.upBorder = enItemTotalPriceRoundUpBorder->GetValue();
    }));
    connect(chbItemTotalPriceRoundUpBorderInclude, &QCheckBox::clicked, this, onCopy([this](auto& c) {
        c.itemTotalRound.upBorderIncl = chbItemTotalPriceRoundUpBorderInclude->isChecked();
    }));
    connect(ChBSaleTrainingModeActive, &QCheckBox::clicked, this,
            onCopy([this](auto& c) { c.saleTrainingModeActive = ChBSaleTrainingModeActive->isChecked(); }));
    connect(chbAutoDrawerOpening, &QCheckBox::clicked, this,
            onCopy([this](auto& c) { c.autoDrawerOpening = chbAutoDrawerOpening->isChecked(); }));
    // The activated signal is sent for a user's choice and not for setCurrentIndex, so showing an
    // instance does not write back to the copy. The overload is named because some Qt versions
    // also have one that passes the text.
    const auto activated = qOverload<int>(&QComboBox::activated);
    connect(cbZXReportSubType, activated, this, onCopy([this](auto& c) {
        // TakeStoredChoice is asked first, and only when it returns false is the box's position
        // translated into a code. The key must be spelled exactly as in the table at the end of
        // FillControls; the other boxes follow the same pattern.
        if (!TakeStoredChoice(*cbZXReportSubType, c.storedChoices(), "zxReportSubType", c.zxReportSubType))
            c.zxReportSubType = U::ListZXReportSubTypeAt(cbZXReportSubType->currentIndex(), zxTypes_);
    }));
    connect(cbDisplayType, activated, this, onCopy([this](auto& c) {
        if (!TakeStoredChoice(*cbDisplayType, c.storedChoices(), "displayType", c.displayType))
            c.displayType = U::ListDisplayTypeAt(cbDisplayType->currentIndex(), displayTypes_);
    }));
    connect(cbADrO, activated, this,
            onCopy([this](auto& c) {
                if (!TakeStoredChoice(*cbADrO, c.storedChoices(), "defaultDrawer", c.defaultDrawer))
                    c.defaultDrawer = U::ListDrawerAt(cbADrO->currentIndex(), drawers_);
            }));
    connect(cbGrafickaHlavicka, activated, this, onCopy([this](auto& c) {
        if (!TakeStoredChoice(*cbGrafickaHlavicka, c.storedChoices(), "grafickaHlavickaType", c.grafickaHlavickaType))
            c.grafickaHlavickaType = U::ListGraphicTypeAt(cbGrafickaHlavicka->currentIndex(), graphics_);
    }));
    connect(cbGrafickaPaticka, activated, this, onCopy([this](auto& c) {
        if (!TakeStoredChoice(*cbGrafickaPaticka, c.storedChoices(), "grafickaPatickaType", c.grafickaPatickaType))
            c.grafickaPatickaType = U::ListGraphicTypeAt(cbGrafickaPaticka->currentIndex(), graphics_);
    }));
    connect(CbNotePrintMode, activated, this, onCopy([this](auto& c) {
        // The modes are enum values, so the list's code is cast back. Going by code and not by
        // position matters here because entries were removed from noteModes_.
        if (!TakeStoredChoice(*CbNotePrintMode, c.storedChoices(), "notePrintMode", c.notePrintMode))
            c.notePrintMode =
                static_cast<TLumoItemTextPrintMode>(ListCodeAt(CbNotePrintMode->currentIndex(), noteModes_));
    }));
    connect(CbItemNotePrintMode, activated, this, onCopy([this](auto& c) {
        if (!TakeStoredChoice(*CbItemNotePrintMode, c.storedChoices(), "itemNotePrintMode", c.itemNotePrintMode))
            c.itemNotePrintMode =
                static_cast<TLumoItemTextPrintMode>(ListCodeAt(CbItemNotePrintMode->currentIndex(), itemNoteModes_));
    }));
    connect(btnPgSrvReqTxt, &QPushButton::clicked, this, [this] { ChooseFolderFor(ebPgSrvReqTxt); });
    connect(btnPgSrvRespTxt, &QPushButton::clicked, this, [this] { ChooseFolderFor(ebPgSrvRespTxt); });
    OnDoubleClick(*ebPgSrvReqTxt, [this] { ChooseFolderFor(ebPgSrvReqTxt); });
    OnDoubleClick(*ebPgSrvRespTxt, [this] { ChooseFolderFor(ebPgSrvRespTxt); });
    connect(bbTest, &QPushButton::clicked, this, [this] { bbTestClick(); });
    connect(bbReset, &QPushButton::clicked, this, [this] { bbResetClick(); });
    connect(btnPayments, &QPushButton::clicked, this, [this] { btnPaymentsClick(); });
}

// The controls show the copy's values; a value a list has no entry for (a
// note mode the list does not offer) selects nothing and stays in the copy.
void TPegasFM06InstanceForm::FillControls(const TLumoPegasFM06HwInstance& instance)
{
    ShowInteger(*enDeviceNo, instance.deviceNo);
    {
        // Unlike clicked, textChanged is also sent for setText, so without the blockers the
        // handlers would write to the edit copy while the values are only being shown. The braces
        // end the blocking as soon as the three texts are set.
        const QSignalBlocker a(ebPgSrvReqTxt), b(ebPgSrvRespTxt), c(edPaymentItemPrefix);
        ebPgSrvReqTxt->setText(QString::fromStdString(instance.PegasServerInputFileDir));
        ebPgSrvRespTxt->setText(QString::fromStdString(instance.PegasServerOutputFileDir));
        edPaymentItemPrefix->setText(QString::fromStdString(instance.paymentItemPrefix));
    }
    ShowInteger(*enTestWait, instance.checkReadyWaitTime);
    ShowInteger(*enResponseWait, instance.responseWaitTime);
    for (int i = 0; i < 5; ++i) {
        // Level counts from 1 while the control arrays count from 0. Whether a rate can be edited
        // is not decided here but in AfterChange.
        const auto& level = instance.vatSetup.Level(i + 1);
        chbVatLevelActive[i]->setChecked(level.flag == PegasFM06VatFlag::Active);
        ShowAmount(*enVatLevelRate[i], level.rate.raw());
    }
    ShowAmount(*enItemTotalPriceRoundMinimal, instance.itemTotalRound.minimal.raw());
    {
        // Blocked so that loading the stored border is not taken for input by the user.
        const QSignalBlocker block(enItemTotalPriceRoundUpBorder);
        enItemTotalPriceRoundUpBorder->LoadValue(instance.itemTotalRound.upBorder);
    }
    chbItemTotalPriceRoundUpBorderInclude->setChecked(instance.itemTotalRound.upBorderIncl);
    // The instance holds the option's code, which has to be looked up in the same list that filled
    // the box to get a position. Select then sets it without a signal.
    Select(*cbZXReportSubType, U::ListIndexOfZXReportSubType(instance.zxReportSubType, zxTypes_));
    Select(*cbDisplayType, U::ListIndexOfDisplayType(instance.displayType, displayTypes_));
    ChBSaleTrainingModeActive->setChecked(instance.saleTrainingModeActive);
    Select(*cbADrO, U::ListIndexOfDrawer(instance.defaultDrawer, drawers_));
    chbAutoDrawerOpening->setChecked(instance.autoDrawerOpening);
    Select(*cbGrafickaHlavicka, U::ListIndexOfGraphicType(instance.grafickaHlavickaType, graphics_));
    Select(*cbGrafickaPaticka, U::ListIndexOfGraphicType(instance.grafickaPatickaType, graphics_));
    ShowInteger(*EdnNonFiscalLineLength, instance.nonFiscalLineLength);
    Select(*CbNotePrintMode, ListIndexOfCode(instance.notePrintMode, noteModes_));
    Select(*CbItemNotePrintMode, ListIndexOfCode(instance.itemNotePrintMode, itemNoteModes_));
    // Pairs each box with the key its activated handler passes to TakeStoredChoice. A new box of
    // this kind needs both an entry here and a handler with the same key.
    const std::pair<QComboBox*, const char*> kept[] = {
        {cbZXReportSubType, "zxReportSubType"},      {cbDisplayType, "displayType"},
        {cbADrO, "defaultDrawer"},                   {cbGrafickaHlavicka, "grafickaHlavickaType"},
        {cbGrafickaPaticka, "grafickaPatickaType"},  {CbNotePrintMode, "notePrintMode"},
        {CbItemNotePrintMode, "itemNotePrintMode"}};
    // Comes after the Select calls, so ShowStoredChoice meets boxes that already have their
    // selection.
    for (const auto& [box, key] : kept)
        ShowStoredChoice(*box, instance.storedChoices(), key);
}

void TPegasFM06InstanceForm::AfterChange()
{
    // The base's step runs first, so the loop below has the last word on the rate edits: a rate is
    // enabled exactly when the box of its level is checked.
    TBaseInstanceForm::AfterChange();
    for (int i = 0; i < 5; ++i)
        enVatLevelRate[i]->setEnabled(chbVatLevelActive[i]->isChecked());
}

void TPegasFM06InstanceForm::ChooseFolderFor(QLineEdit* edit)
{
    ChooseFolderInto(*edit, ChooseFolder);
}

void TPegasFM06InstanceForm::bbResetClick()
{
    // RunReset gets the request and response types and two callbacks. The first writes the reset
    // script under the file name it is given, and the second judges the answer file, where true
    // means that the reset failed.
    RunReset<TPOSSPegasFM06Request, TPOSSPegasFM06Response>(
        [](const std::string& fileName) { TLumoPegasFM06SupportedHw::WriteResetScript(fileName); },
        [](const std::string& answerFile) { return TLumoPegasFM06SupportedHw::ResultFailed(answerFile); });
}

void TPegasFM06InstanceForm::btnPaymentsClick()
{
    TPegasFM06PaymentsForm form;
    // Open has to come before ExecModal, as it hands over the settings store, the read-only state,
    // this dialog's edit copy and the configuration. The copy is passed as a pointer, so the
    // payments form works on the same instance as this dialog.
    form.Open(SettingsStore(), ReadOnly(), EditCopyPegas(), Cfg());
    form.ExecModal();
}
