/*
 * Edits the settings of one EFox printer on tabs added to the base form, and runs the printer's
 * service operations. The constructor fills the choice lists and then builds the pages, whose
 * change handlers write edits into the working copy returned by Copy(). Load fills that copy and
 * shows it with the controls' signals blocked; Store carries the copy into the target. Service
 * buttons send their requests through RunService with the copy's connection settings, saved or
 * not. Payment registration has its own state: until regModeKnown_ is set, its combo box is hidden
 * and the tenders button is disabled.
 */
#include "devices/efox/ui/FormEFoxInstance.h"

#include "devices/efox/ui/EFoxDialogSupport.h"
#include "devices/efox/ui/FormEFoxPayments.h"
#include "framework/LumoCfg.h"
#include "framework/ui/LumoDeviceFields.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoListTexts.h"
#include "framework/ui/LumoNumEdit.h"
#include "library/ui/GMessDlg.h"

#include <QFileDialog>
#include <QSizePolicy>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>


using namespace efoxui;

namespace {

// The key under which the instance keeps a level's stored kind.
std::string VatFlagKey(int level) { return "vatSetup/level" + std::to_string(level) + "/flag"; }

// Whether the box's item at `index` is one of the list's (not the extra item
// of a stored text).
bool InList(int index, const TLumoTextList& list) { return index >= 0 && index < static_cast<int>(list.size()); }

void Name(QObject* object, const char* name)
{
    object->setObjectName(name);
}

// Builds a separate item field by field, so the two setups do not share a tender. A field added to
// the item type has to be added here too, or it is lost on both Load and Store.
std::unique_ptr<TLumoEFoxPaymentsSetupItem> CopyTender(const TLumoEFoxPaymentsSetupItem& from)
{
    auto tender = std::make_unique<TLumoEFoxPaymentsSetupItem>();
    tender->Code = from.Code;
    tender->Name = from.Name;
    tender->Symbols = from.Symbols;
    tender->Round = from.Round;
    return tender;
}

void CopyTenders(const TLumoEFoxPaymentsSetup& from, TLumoEFoxPaymentsSetup& to)
{
    // Without this test, copying a setup onto itself would clear the list before it is read.
    if (&from == &to)
        return;
    to.Clear();
    for (const auto& tender : from)
        to.Add(CopyTender(*tender));
}

// The caption is decoded as UTF-8 because callers pass Czech text and arrows. The button is
// returned without a parent; the page takes ownership once a layout holding the button belongs to
// it.
QPushButton* Button(const char* caption, const char* name)
{
    auto* button = new QPushButton(QString::fromUtf8(caption));
    button->setObjectName(name);
    return button;
}

// Buttons that keep their own width instead of filling their row; a group of
// them gets the width of the widest.
void KeepWidth(std::initializer_list<QPushButton*> buttons)
{
    // Two passes are needed, since the widest hint must be known before a minimum is set. Buttons
    // with hints of 80 and 120 both end up 120 wide: the minimum lifts the first, and the fixed
    // policy stops both from growing.
    int width = 0;
    for (QPushButton* button : buttons)
        width = std::max(width, button->sizeHint().width());
    for (QPushButton* button : buttons) {
        button->setMinimumWidth(width);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
}

}  // namespace

// Serves both directions, source to copy in Load and copy to target in Store, so a setting left
// out here is lost both ways. comPortLifetimeLogActive is not carried; Load and Store deal with it
// themselves.
void CopyEFoxSettings(const TLumoEFoxHwInstance& from, TLumoEFoxHwInstance& to)
{
    to.commMode = from.commMode;
    to.verifiFileName = from.verifiFileName;
    to.comPort = from.comPort;
    to.comPortSpeed = from.comPortSpeed;
    to.comPortRsWait = from.comPortRsWait;
    to.comPortLifetime = from.comPortLifetime;
    // Level ids run from 1 to LevelCount inclusive, unlike the rows of the VAT page, which start
    // at 0 and add 1. The result of Level(id) is used unchecked, so both setups must hold all
    // these levels.
    for (int id = 1; id <= TLumoEFoxVatSetup::LevelCount; ++id) {
        to.vatSetup.Level(id)->flag = from.vatSetup.Level(id)->flag;
        to.vatSetup.Level(id)->rate = from.vatSetup.Level(id)->rate;
    }
    // Both tender lists are replaced by new items, so do not hold on to a tender of the target
    // across this call.
    CopyTenders(from.paymentsSetup, to.paymentsSetup);
    CopyTenders(from.paymentsRegSetup, to.paymentsRegSetup);
    to.itemRound = from.itemRound;
    to.itemQuantityRoundActive = from.itemQuantityRoundActive;
    to.itemQuantityRound = from.itemQuantityRound;
    to.ExportClearEJAfterZReport = from.ExportClearEJAfterZReport;
    to.defaultDrawer = from.defaultDrawer;
    to.autoDrawerOpening = from.autoDrawerOpening;
    to.paymentsRegMode = from.paymentsRegMode;
    to.regPaymentsMaxCount = from.regPaymentsMaxCount;
    to.nonFiscalLineLength = from.nonFiscalLineLength;
    to.notePrintMode = from.notePrintMode;
    to.itemNotePrintMode = from.itemNotePrintMode;
}

TEFoxInstanceForm::TEFoxInstanceForm(QWidget* parent) : TBaseInstanceForm(QStringLiteral("EFoxInstanceForm"), parent)
{
    setMinimumSize(695, 300);
    lblVisualStyles()->hide();
    btnVisualStyles()->hide();
    // The lists have to be filled before the pages are built, because the builders show them in
    // the combo boxes. Handlers later translate a box's index through the same list, so box and
    // list must keep the same order.
    FillEFoxCommModes(commModes_);
    FillComPorts(ports_);
    FillComPortSpeeds(speeds_, EFoxOfferedSpeeds);
    FillVatGroupKinds(flags_);
    FillEFoxPaymentsRegModes(regModes_);
    FillItemTextPrintModes(printModes_);
    FillEFoxDrawers(drawers_);
    // The lambda reads ebVeriFiExe when it is called, so it may be set before the field exists. A
    // cancelled file dialog gives an empty string, which the button's handler takes as no change.
    ChooseVeriFi = [this] {
        return QFileDialog::getOpenFileName(this, QString(), ebVeriFiExe->text(), QStringLiteral("VeriFi.exe (VeriFi.exe)"))
            .toStdString();
    };
    BuildConnectionPage();
    BuildVatPage();
    BuildPaymentsPage();
    BuildRoundingPage();
    BuildOtherPage();
}

// Places the fields of the two transports on separate pages of a stacked widget, of which
// ShowCommMode raises one. The handlers are connected at the end, after the lists and starting
// values are in, so building the page does not trigger them.
void TEFoxInstanceForm::BuildConnectionPage()
{
    auto* page = new QWidget;
    Name(page, "tsConnection");
    auto* layout = new QVBoxLayout(page);
    auto* top = new QFormLayout;
    CbCommMode = new QComboBox;
    Name(CbCommMode, "CbCommMode");
    ShowTextList(*CbCommMode, commModes_);
    top->addRow(QStringLiteral("Typ komunikace"), CbCommMode);
    layout->addLayout(top);
    NtbCommSetup = new QStackedWidget;
    Name(NtbCommSetup, "NtbCommSetup");
    veriFiPage = new QWidget;
    auto* veriFi = new QFormLayout(veriFiPage);
    ebVeriFiExe = new QLineEdit;
    Name(ebVeriFiExe, "ebVeriFiExe");
    btnVeriFiExe = Button("···", "btnVeriFiExe");
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(ebVeriFiExe);
    pathRow->addWidget(btnVeriFiExe);
    veriFi->addRow(QStringLiteral("Cesta VeriFi.exe"), pathRow);
    NtbCommSetup->addWidget(veriFiPage);
    proFisPage = new QWidget;
    auto* proFis = new QFormLayout(proFisPage);
    cbComPort = new QComboBox;
    Name(cbComPort, "cbComPort");
    ShowTextList(*cbComPort, ports_);
    proFis->addRow(QStringLiteral("Port"), cbComPort);
    cbCPSpeed = new QComboBox;
    Name(cbCPSpeed, "cbCPSpeed");
    ShowTextList(*cbCPSpeed, speeds_);
    proFis->addRow(QStringLiteral("Rychlost"), cbCPSpeed);
    // Takes the member pointer by reference, so the field created here is the one the handlers and
    // Load use later. Both waits start at 5000 ms until Load shows the configured values.
    const auto waitRow = [&](TEdNum*& edit, const char* name, const char* caption) {
        edit = NewWaitEdit();
        Name(edit, name);
        SetNumEditValue(*edit, 5000);
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(new QLabel(QStringLiteral("ms")));
        proFis->addRow(QString::fromUtf8(caption), row);
    };
    waitRow(enRsWait, "enRsWait", "Na odezvu čekat max.");
    waitRow(enComPortLifetime, "enComPortLifetime", "Port zavřít po době nečinnosti");
    NtbCommSetup->addWidget(proFisPage);
    // The identification button stays under the fields when the dialog grows.
    NtbCommSetup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(NtbCommSetup);
    bbTest = Button("Identifikace HW", "bbTest");
    layout->addWidget(bbTest, 0, Qt::AlignLeft);
    layout->addStretch();
    PageControlMain()->addTab(page, QStringLiteral("Připojení"));

    // TakeStoredChoice gets the first say on the selection; the mode is looked up in the list when
    // it returns false. ShowCommMode has to come after the write, because for an index outside the
    // list it reads the mode from the copy.
    connect(CbCommMode, &QComboBox::currentIndexChanged, this, [this] {
        if (Copy() && !TakeStoredChoice(*CbCommMode, Copy()->storedChoices(), "commMode", Copy()->commMode))
            Copy()->commMode = ListEFoxCommModeAt(CbCommMode->currentIndex(), commModes_);
        ShowCommMode();
    });
    // Qt reports index -1 when nothing is selected, for example after a box is cleared; the guard
    // then keeps the copy's port. The code is narrowed to eight bits, so list codes must lie
    // between 0 and 255. The speed handler follows the same rules.
    connect(cbComPort, &QComboBox::currentIndexChanged, this, [this] {
        if (Copy() && cbComPort->currentIndex() >= 0)
            Copy()->comPort = static_cast<std::uint8_t>(ListCodeAt(cbComPort->currentIndex(), ports_));
    });
    connect(cbCPSpeed, &QComboBox::currentIndexChanged, this, [this] {
        if (Copy() && cbCPSpeed->currentIndex() >= 0)
            Copy()->comPortSpeed = static_cast<std::uint8_t>(ListCodeAt(cbCPSpeed->currentIndex(), speeds_));
    });
    OnNumEditChange(*enRsWait, this, [this] {
        if (Copy())
            Copy()->comPortRsWait = NumEditValue(*enRsWait);
    });
    OnNumEditChange(*enComPortLifetime, this, [this] {
        if (Copy())
            Copy()->comPortLifetime = NumEditValue(*enComPortLifetime);
    });
    connect(ebVeriFiExe, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (Copy())
            Copy()->verifiFileName = text.toStdString();
    });
    // Setting the text fires textChanged, so the handler above carries the chosen path into the
    // copy, just as it does for typed text. An unset chooser counts as an empty choice.
    connect(btnVeriFiExe, &QPushButton::clicked, this, [this] {
        const std::string chosen = ChooseVeriFi ? ChooseVeriFi() : std::string();
        if (!chosen.empty())
            ebVeriFiExe->setText(QString::fromStdString(chosen));
    });
    connect(bbTest, &QPushButton::clicked, this, [this] { bbTestClick(); });
}

void TEFoxInstanceForm::BuildVatPage()
{
    auto* page = new QWidget;
    Name(page, "tsVats");
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Číslo hladiny")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Příznak")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Sazba hladiny v %")), 0, 2);
    for (int row = 0; row < 7; ++row) {
        auto* id = new QLineEdit(QString::number(row + 1));
        id->setReadOnly(true);
        // The tab key goes from rate to rate, past the level numbers.
        id->setFocusPolicy(Qt::ClickFocus);
        grid->addWidget(id, row + 1, 0);
        cbVatFlag[row] = new QComboBox;
        cbVatFlag[row]->setObjectName(QStringLiteral("cbVatFlag%1").arg(row + 1));
        ShowTextList(*cbVatFlag[row], flags_);
        grid->addWidget(cbVatFlag[row], row + 1, 1);
        enVatRate[row] = NewDecimalEdit(2, false);
        enVatRate[row]->setObjectName(QStringLiteral("enVatRate%1").arg(row + 1));
        grid->addWidget(enVatRate[row], row + 1, 2);
        // The row is captured by value because the handler runs long after the loop variable is
        // gone. AfterChange follows the write, since the new kind decides whether the rate field
        // of this level is visible.
        connect(cbVatFlag[row], &QComboBox::currentIndexChanged, this, [this, row] {
            if (Copy() && !TakeStoredChoice(*cbVatFlag[row], Copy()->storedChoices(), VatFlagKey(row + 1),
                                            Copy()->vatSetup.Level(row + 1)->flag))
                Copy()->vatSetup.Level(row + 1)->flag =
                    static_cast<std::uint8_t>(ListVatGroupKindAt(cbVatFlag[row]->currentIndex(), flags_));
            AfterChange();
        });
        OnNumEditChange(*enVatRate[row], this, [this, row] {
            if (Copy())
                Copy()->vatSetup.Level(row + 1)->rate = AmountOf(*enVatRate[row]);
        });
    }
    grid->setRowStretch(8, 1);
    PageControlMain()->addTab(page, QStringLiteral("DPH"));
}

void TEFoxInstanceForm::BuildPaymentsPage()
{
    auto* page = new QWidget;
    Name(page, "tsPayments");
    auto* form = new QFormLayout(page);
    btnPayments = Button("···", "btnPayments");
    form->addRow(QStringLiteral("Platidla"), btnPayments);
    cbPaymentsRegistration = new QComboBox;
    Name(cbPaymentsRegistration, "cbPaymentsRegistration");
    ShowTextList(*cbPaymentsRegistration, regModes_);
    btnPaymentsRegistrationRead = Button("↓", "btnPaymentsRegistrationRead");
    btnPaymentsRegistrationRead->setToolTip(QStringLiteral("Načíst ze zařízení"));
    btnPaymentsRegistrationWrite = Button("↑", "btnPaymentsRegistrationWrite");
    btnPaymentsRegistrationWrite->setToolTip(QStringLiteral("Zapsat do zařízení"));
    auto* row = new QHBoxLayout;
    row->addWidget(cbPaymentsRegistration);
    row->addWidget(btnPaymentsRegistrationRead);
    row->addWidget(btnPaymentsRegistrationWrite);
    row->addStretch();
    KeepWidth({btnPaymentsRegistrationRead, btnPaymentsRegistrationWrite});
    form->addRow(QStringLiteral("Typ registrace"), row);
    PageControlMain()->addTab(page, QStringLiteral("Platidla"));
    connect(btnPayments, &QPushButton::clicked, this, [this] { btnPaymentsClick(); });
    // Runs for the user's choice and also when TakeDeviceRegistrationMode moves the box. It
    // changes the copy, not the printer; sending the mode takes the write button. AfterChange then
    // compares the selection with the printer's mode to decide on the tenders button.
    connect(cbPaymentsRegistration, &QComboBox::currentIndexChanged, this, [this] {
        if (Copy() && cbPaymentsRegistration->currentIndex() >= 0 &&
            !TakeStoredChoice(*cbPaymentsRegistration, Copy()->storedChoices(), "paymentsRegMode",
                              Copy()->paymentsRegMode))
            Copy()->paymentsRegMode = SelectedRegistrationMode();
        AfterChange();
    });
    connect(btnPaymentsRegistrationRead, &QPushButton::clicked, this, [this] { btnPaymentsRegistrationReadClick(); });
    connect(btnPaymentsRegistrationWrite, &QPushButton::clicked, this, [this] { btnPaymentsRegistrationWriteClick(); });
}

// Builds one group of fields for the item total and one for the quantity, the latter switched by
// its own check box. The starting values are set before the fields are bound, so they do not pass
// through the bindings.
void TEFoxInstanceForm::BuildRoundingPage()
{
    auto* page = new QWidget;
    Name(page, "tsRounding");
    auto* layout = new QVBoxLayout(page);
    const TRoundEdits item = AddRoundGroup(*layout, QStringLiteral("Cena celkem položky"), QStringLiteral("ItemRound"));
    enItemRoundMinimal = item.minimal;
    enItemRoundUpBorder = item.upBorder;
    chbItemRoundUpBorderInclude = item.include;
    chbQuantityRound = new QCheckBox(QStringLiteral("Počet měrných jednotek"));
    Name(chbQuantityRound, "chbQuantityRound");
    layout->addWidget(chbQuantityRound);
    const TRoundEdits quantity = AddRoundGroup(*layout, QString(), QStringLiteral("QuantityRound"));
    enQuantityRoundMinimal = quantity.minimal;
    enQuantityRoundUpBorder = quantity.upBorder;
    chbQuantityRoundUpBorderInclude = quantity.include;
    // Quantities round to thousandths.
    enQuantityRoundMinimal->SetxSizeDecimal(3);
    // The border has one decimal more than the step so that half a step can be entered: for a step
    // of 0.001 that is 0.0005.
    enQuantityRoundUpBorder->SetxSizeDecimal(4);
    layout->addStretch();
    // These are raw units, the same that ShowAmount passes on. Each border starts at half its
    // step, 50 against 100 and 5 against 10. Load replaces them with the configured values.
    ShowScaled(*enItemRoundMinimal, 100);
    ShowScaled(*enItemRoundUpBorder, 50);
    ShowScaled(*enQuantityRoundMinimal, 10);
    ShowScaled(*enQuantityRoundUpBorder, 5);
    PageControlMain()->addTab(page, QStringLiteral("Zaokrouhlování"));

    // The binding is given a function instead of an address, because there may be no copy yet when
    // the page is built. The function looks the copy up when called and gives null if there is
    // none.
    BindRound<TLumoEFoxRoundCfg>(item, this, [this]() -> TLumoEFoxRoundCfg* { return Copy() ? &Copy()->itemRound : nullptr; });
    BindRound<TLumoEFoxRoundCfg>(quantity, this,
                                 [this]() -> TLumoEFoxRoundCfg* { return Copy() ? &Copy()->itemQuantityRound : nullptr; });
    // AfterChange enables or disables the three quantity fields; their values stay in the copy
    // while the check box is off.
    connect(chbQuantityRound, &QCheckBox::toggled, this, [this](bool on) {
        if (Copy())
            Copy()->itemQuantityRoundActive = on;
        AfterChange();
    });
}

void TEFoxInstanceForm::BuildOtherPage()
{
    auto* page = new QWidget;
    Name(page, "tsOther");
    auto* form = new QFormLayout(page);
    EdnNonFiscalLineLength = NewIntegerEdit(0);
    Name(EdnNonFiscalLineLength, "EdnNonFiscalLineLength");
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(EdnNonFiscalLineLength);
    lengthRow->addWidget(new QLabel(QStringLiteral("(pozn: o 3 znaky méně jako plná šířka řádku)")));
    form->addRow(QStringLiteral("Počet znaků nefiskálního řádku"), lengthRow);
    // This label and the one for the item note are kept as members because ShowCommMode hides them
    // together with their combo boxes.
    lblNotePrintMode = new QLabel(QStringLiteral("Režim tisku poznámky"));
    CbNotePrintMode = new QComboBox;
    Name(CbNotePrintMode, "CbNotePrintMode");
    ShowTextList(*CbNotePrintMode, printModes_);
    form->addRow(lblNotePrintMode, CbNotePrintMode);
    lblItemNotePrintMode = new QLabel(QStringLiteral("Režim tisku poznámky položky"));
    CbItemNotePrintMode = new QComboBox;
    Name(CbItemNotePrintMode, "CbItemNotePrintMode");
    ShowTextList(*CbItemNotePrintMode, printModes_);
    form->addRow(lblItemNotePrintMode, CbItemNotePrintMode);

    bbReadTrainingMode = Button("↓", "bbReadTrainingMode");
    bbReadTrainingMode->setToolTip(QStringLiteral("Načíst ze zařízení"));
    bbWriteTrainingMode = Button("↑", "bbWriteTrainingMode");
    bbWriteTrainingMode->setToolTip(QStringLiteral("Zapsat do zařízení"));
    cbTrainingMode = new QComboBox;
    Name(cbTrainingMode, "cbTrainingMode");
    // The order matters: index 0 is inactive and index 1 active, and both training mode handlers
    // rely on it. The box has no change handler, so selecting an item sends nothing.
    cbTrainingMode->addItems({QStringLiteral("neaktivní"), QStringLiteral("aktivní")});
    auto* trainingRow = new QHBoxLayout;
    trainingRow->addWidget(bbReadTrainingMode);
    trainingRow->addWidget(bbWriteTrainingMode);
    trainingRow->addWidget(cbTrainingMode);
    trainingRow->addStretch();
    KeepWidth({bbReadTrainingMode, bbWriteTrainingMode});
    form->addRow(QStringLiteral("Tréninkový režim"), trainingRow);

    cbADrO = new QComboBox;
    Name(cbADrO, "cbADrO");
    ShowTextList(*cbADrO, drawers_);
    chbAutoDrawerOpening = new QCheckBox(QStringLiteral("otevírat automaticky"));
    Name(chbAutoDrawerOpening, "chbAutoDrawerOpening");
    auto* drawerRow = new QHBoxLayout;
    drawerRow->addWidget(cbADrO);
    drawerRow->addWidget(chbAutoDrawerOpening);
    form->addRow(QStringLiteral("Zásuvka"), drawerRow);

    bbReset = Button("Reset zařízení", "bbReset");
    form->addRow(bbReset);
    bbExportTxt = Button("1. Uložení TXT žurnálu", "bbExportTxt");
    bbExportBin = Button("2. Uložení BIN žurnálu", "bbExportBin");
    bbClearTxt = Button("3. Uvolnění dočasné TXT paměti", "bbClearTxt");
    bbClearBin = Button("4. Uvolnění dočasné BIN paměti", "bbClearBin");
    // The captions number the steps so that both journals are saved before the temporary memories
    // are released. A click sends the request of its own step and no other.
    for (auto* button : {bbExportTxt, bbExportBin, bbClearTxt, bbClearBin})
        form->addRow(button);
    // Separate calls keep the groups apart: the reset button keeps its own width, and the four
    // journal buttons share the widest one's.
    KeepWidth({bbReset});
    KeepWidth({bbExportTxt, bbExportBin, bbClearTxt, bbClearBin});
    chbExportClearEJAfterZReport =
        new QCheckBox(QStringLiteral("po vykonání denní uzávěrky uložit žurnál a uvolnit dočasnou paměť"));
    Name(chbExportClearEJAfterZReport, "chbExportClearEJAfterZReport");
    form->addRow(chbExportClearEJAfterZReport);
    PageControlMain()->addTab(page, QStringLiteral("Jiné"));

    OnNumEditChange(*EdnNonFiscalLineLength, this, [this] {
        if (Copy())
            Copy()->nonFiscalLineLength = NumEditValue(*EdnNonFiscalLineLength);
    });
    connect(CbNotePrintMode, &QComboBox::currentIndexChanged, this, [this] {
        if (Copy() && !TakeStoredChoice(*CbNotePrintMode, Copy()->storedChoices(), "notePrintMode",
                                        Copy()->notePrintMode))
            Copy()->notePrintMode = static_cast<TLumoItemTextPrintMode>(ListCodeAt(CbNotePrintMode->currentIndex(), printModes_));
    });
    connect(CbItemNotePrintMode, &QComboBox::currentIndexChanged, this, [this] {
        if (Copy() && !TakeStoredChoice(*CbItemNotePrintMode, Copy()->storedChoices(), "itemNotePrintMode",
                                        Copy()->itemNotePrintMode))
            Copy()->itemNotePrintMode =
                static_cast<TLumoItemTextPrintMode>(ListCodeAt(CbItemNotePrintMode->currentIndex(), printModes_));
    });
    connect(cbADrO, &QComboBox::currentIndexChanged, this, [this] {
        if (Copy() && !TakeStoredChoice(*cbADrO, Copy()->storedChoices(), "defaultDrawer", Copy()->defaultDrawer))
            Copy()->defaultDrawer = ListEFoxDrawerAt(cbADrO->currentIndex(), drawers_);
    });
    connect(chbAutoDrawerOpening, &QCheckBox::toggled, this, [this](bool on) {
        if (Copy())
            Copy()->autoDrawerOpening = on;
    });
    connect(chbExportClearEJAfterZReport, &QCheckBox::toggled, this, [this](bool on) {
        if (Copy())
            Copy()->ExportClearEJAfterZReport = on;
    });
    connect(bbReadTrainingMode, &QPushButton::clicked, this, [this] { bbReadTrainingModeClick(); });
    connect(bbWriteTrainingMode, &QPushButton::clicked, this, [this] { bbWriteTrainingModeClick(); });
    connect(bbReset, &QPushButton::clicked, this, [this] { bbResetClick(); });
    // The first argument chooses saving over clearing, the second BIN over TXT.
    connect(bbExportTxt, &QPushButton::clicked, this, [this] { JournalClick(true, false); });
    connect(bbExportBin, &QPushButton::clicked, this, [this] { JournalClick(true, true); });
    connect(bbClearTxt, &QPushButton::clicked, this, [this] { JournalClick(false, false); });
    connect(bbClearBin, &QPushButton::clicked, this, [this] { JournalClick(false, true); });
}

// Gives the form an empty EFox instance to work on. It holds none of the edited instance's
// settings until Load copies them in.
std::unique_ptr<TLumoHwInstance> TEFoxInstanceForm::CreateEditCopy()
{
    return std::make_unique<TLumoEFoxHwInstance>(Cfg());
}

// Has nothing to do, because CopyEFoxSettings moves the EFox settings when Load and Store call it.
void TEFoxInstanceForm::AssignModelFields(const TLumoHwInstance&, TLumoHwInstance&) {}

void TEFoxInstanceForm::Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg)
{
    TBaseInstanceForm::Init(settingsStore, readOnly, cfg);
    // Read-only mode disables all buttons that send a request, those that merely read from the
    // printer included. The tenders button is not in the list; AfterChange decides on it.
    for (auto* button : {bbTest, bbReadTrainingMode, bbWriteTrainingMode, bbReset, bbExportTxt, bbExportBin,
                         bbClearTxt, bbClearBin, btnPaymentsRegistrationRead, btnPaymentsRegistrationWrite})
        button->setEnabled(!readOnly);
    cbTrainingMode->setEnabled(!readOnly);
    // The printer's training mode is unknown until it has been read, so the box and its write
    // button stay hidden until bbReadTrainingModeClick succeeds.
    bbWriteTrainingMode->hide();
    cbTrainingMode->hide();
    ShowCommMode();
}

// Names the controls whose signals Load blocks while it fills them. A control that Load fills must
// be listed here, or its handler would write the displayed value, perhaps with fewer decimals,
// back over the exact one in the copy. cbTrainingMode is absent because Load does not touch it.
std::vector<QObject*> TEFoxInstanceForm::FilledControls() const
{
    std::vector<QObject*> controls = {CbCommMode,
                                      cbComPort,
                                      cbCPSpeed,
                                      enRsWait,
                                      enComPortLifetime,
                                      ebVeriFiExe,
                                      cbPaymentsRegistration,
                                      enItemRoundMinimal,
                                      enItemRoundUpBorder,
                                      chbItemRoundUpBorderInclude,
                                      chbQuantityRound,
                                      enQuantityRoundMinimal,
                                      enQuantityRoundUpBorder,
                                      chbQuantityRoundUpBorderInclude,
                                      EdnNonFiscalLineLength,
                                      CbNotePrintMode,
                                      CbItemNotePrintMode,
                                      cbADrO,
                                      chbAutoDrawerOpening,
                                      chbExportClearEJAfterZReport};
    for (int row = 0; row < 7; ++row)
        controls.insert(controls.end(), {cbVatFlag[row], enVatRate[row]});
    return controls;
}

// Works in a fixed order: base part, copy, controls, stored choices, and finally the dependent
// states. The copy comes before the controls because the later steps read from it.
void TEFoxInstanceForm::Load(TLumoHwInstance* edited, const TLumoHwInstance& source)
{
    TBaseInstanceForm::Load(edited, source);
    const auto* from = dynamic_cast<const TLumoEFoxHwInstance*>(&source);
    TLumoEFoxHwInstance* copy = Copy();
    // A source of another type, or a form without a copy, gets the base part and nothing more.
    if (!from || !copy)
        return;
    // The copy takes the configured values as they are; the controls only
    // show them (a rate with more decimals than its field stays as configured).
    CopyEFoxSettings(*from, *copy);
    // CopyEFoxSettings leaves this switch out, so the copy takes it over separately.
    copy->comPortLifetimeLogActive = from->comPortLifetimeLogActive;
    {
        // The blocker lasts as long as this inner block. The ShowStoredChoice calls stand outside
        // it and so run with the handlers connected and live.
        const TSignalsBlocked blocked(FilledControls());
        CbCommMode->setCurrentIndex(ListIndexOfEFoxCommMode(from->commMode, commModes_));
        // The port and speed lists are rebuilt with the configured value passed in, and only then
        // is that value selected. The member lists themselves must be refilled, not just the
        // boxes, because the handlers read codes from them by index.
        FillComPorts(ports_, from->comPort, OfferedComPortCount);
        ShowListChoosing(*cbComPort, ports_, from->comPort);
        FillComPortSpeeds(speeds_, EFoxOfferedSpeeds, from->comPortSpeed);
        ShowListChoosing(*cbCPSpeed, speeds_, from->comPortSpeed);
        SetNumEditValue(*enRsWait, from->comPortRsWait);
        SetNumEditValue(*enComPortLifetime, from->comPortLifetime);
        ebVeriFiExe->setText(QString::fromStdString(from->verifiFileName));
        for (int row = 0; row < 7; ++row) {
            cbVatFlag[row]->setCurrentIndex(ListIndexOfVatGroupKind(from->vatSetup.Level(row + 1)->flag, flags_));
            ShowAmount(*enVatRate[row], from->vatSetup.Level(row + 1)->rate);
        }
        ShowAmount(*enItemRoundMinimal, from->itemRound.minimal);
        ShowAmount(*enItemRoundUpBorder, from->itemRound.upBorder);
        chbItemRoundUpBorderInclude->setChecked(from->itemRound.upBorderIncl);
        chbQuantityRound->setChecked(from->itemQuantityRoundActive);
        ShowAmount(*enQuantityRoundMinimal, from->itemQuantityRound.minimal);
        ShowAmount(*enQuantityRoundUpBorder, from->itemQuantityRound.upBorder);
        chbQuantityRoundUpBorderInclude->setChecked(from->itemQuantityRound.upBorderIncl);
        chbExportClearEJAfterZReport->setChecked(from->ExportClearEJAfterZReport);
        cbADrO->setCurrentIndex(ListIndexOfEFoxDrawer(from->defaultDrawer, drawers_));
        chbAutoDrawerOpening->setChecked(from->autoDrawerOpening);
        cbPaymentsRegistration->setCurrentIndex(ListIndexOfEFoxPaymentsRegMode(from->paymentsRegMode, regModes_));
        SetNumEditValue(*EdnNonFiscalLineLength, from->nonFiscalLineLength);
        CbNotePrintMode->setCurrentIndex(ListIndexOfCode(from->notePrintMode, printModes_));
        CbItemNotePrintMode->setCurrentIndex(ListIndexOfCode(from->itemNotePrintMode, printModes_));
    }
    // The keys have to match those the change handlers pass to TakeStoredChoice, or a stored
    // choice would be shown under one key and taken under another. For the first VAT row the key
    // is vatSetup/level1/flag.
    const TLumoStoredChoices& kept = copy->storedChoices();
    ShowStoredChoice(*CbCommMode, kept, "commMode");
    for (int row = 0; row < 7; ++row)
        ShowStoredChoice(*cbVatFlag[row], kept, VatFlagKey(row + 1));
    ShowStoredChoice(*cbADrO, kept, "defaultDrawer");
    ShowStoredChoice(*cbPaymentsRegistration, kept, "paymentsRegMode");
    ShowStoredChoice(*CbNotePrintMode, kept, "notePrintMode");
    ShowStoredChoice(*CbItemNotePrintMode, kept, "itemNotePrintMode");
    // The handlers were silent while the controls were filled, so the transport page and the
    // dependent fields are brought into line here.
    ShowCommMode();
    AfterChange();
}

// Takes the values from the copy and not from the controls. A rate that was not edited therefore
// keeps decimals its field cannot show.
void TEFoxInstanceForm::Store(TLumoHwInstance& target)
{
    TBaseInstanceForm::Store(target);
    auto* to = dynamic_cast<TLumoEFoxHwInstance*>(&target);
    const TLumoEFoxHwInstance* from = Copy();
    if (!to || !from)
        return;
    // The port log switch is not one of the dialog's settings: it stays.
    const bool log = to->comPortLifetimeLogActive;
    CopyEFoxSettings(*from, *to);
    to->comPortLifetimeLogActive = log;
}

// The line about the VeriFi path is added when the copy uses VeriFi and also when there is no
// copy. Another mode leaves just the line about the primary tender.
std::vector<std::string> TEFoxInstanceForm::ValidateModelLines() const
{
    std::vector<std::string> lines;
    if (const auto* copy = Copy(); !copy || copy->commMode == EFoxCommMode::VeriFi)
        lines.push_back("- korektně zadefinovány cesty ke komunikačnímu programu (VeriFi.exe)");
    lines.push_back("- zadefinováno primárrní platidlo.");
    return lines;
}

// Called by Init, Load and the mode's change handler, so the visible page follows the mode
// whichever of them changed it. Modes other than ProFis raise the VeriFi page and hide both note
// print settings, whose values remain in the copy.
void TEFoxInstanceForm::ShowCommMode()
{
    // A stored mode the list lacks runs as the mode the copy holds.
    const int index = CbCommMode->currentIndex();
    const bool proFis = (Copy() && !InList(index, commModes_) ? Copy()->commMode
                                                               : ListEFoxCommModeAt(index, commModes_)) ==
                        EFoxCommMode::ProFis;
    NtbCommSetup->setCurrentWidget(proFis ? proFisPage : veriFiPage);
    for (QWidget* widget : std::initializer_list<QWidget*>{lblNotePrintMode, CbNotePrintMode, lblItemNotePrintMode,
                                                          CbItemNotePrintMode})
        widget->setVisible(proFis);
}

// AfterChange runs once the base has done its part, so the visibility and enabling it sets are the
// last to be applied here.
void TEFoxInstanceForm::FormShow()
{
    TBaseInstanceForm::FormShow();
    AfterChange();
}

// An index within the list gives the list's mode, and no selection gives NonReg. An index past the
// list is the extra item of a stored text, for which the mode in the copy counts: with two modes
// in the list, index 2 is read from the copy.
TEFoxPaymentsRegMode TEFoxInstanceForm::SelectedRegistrationMode() const
{
    const int index = cbPaymentsRegistration->currentIndex();
    if (Copy() && index >= 0 && !InList(index, regModes_))
        return Copy()->paymentsRegMode;
    return index >= 0 ? ListEFoxPaymentsRegModeAt(index, regModes_) : EFoxPaymentsRegMode::NonReg;
}

// Derives visibility and enabling from the present selections and the registration state. It
// changes no setting, so it can be called repeatedly and from several handlers.
void TEFoxInstanceForm::AfterChange()
{
    for (int row = 0; row < 7; ++row) {
        const int index = cbVatFlag[row]->currentIndex();
        // For an index outside the list, -1 included, the copy's flag decides. A level whose
        // stored kind has no list item is thus treated by the flag it really holds.
        const auto kind = Copy() && !InList(index, flags_) ? Copy()->vatSetup.Level(row + 1)->flag
                                                           : ListVatGroupKindAt(index, flags_);
        // The rate is hidden, not cleared, so it is still there when the level gets another kind.
        enVatRate[row]->setVisible(kind != EFoxVatFlag::ReturnablePackages);
    }
    for (QWidget* widget : std::initializer_list<QWidget*>{enQuantityRoundMinimal, enQuantityRoundUpBorder,
                                                          chbQuantityRoundUpBorderInclude})
        widget->setEnabled(chbQuantityRound->isChecked());
    // Before the printer's mode is known there is nothing to compare a selection with, so the box
    // and its write button stay hidden.
    cbPaymentsRegistration->setVisible(regModeKnown_);
    cbPaymentsRegistration->setEnabled(regModeKnown_ && !ReadOnly());
    btnPaymentsRegistrationWrite->setVisible(regModeKnown_);
    const TEFoxPaymentsRegMode selected = SelectedRegistrationMode();
    // Tenders may be opened for NonReg, or when the selection equals the printer's mode. With a
    // NonReg printer, selecting Reg disables the button until the mode has been written; with a
    // Reg printer, both selections leave it enabled.
    btnPayments->setEnabled(regModeKnown_ &&
                            (selected == EFoxPaymentsRegMode::NonReg || selected == deviceRegMode_));
}

// ---------------------------------------------------------------- device functions

void TEFoxInstanceForm::bbTestClick()
{
    bool identified = false;
    try {
        // This call does not go through RunService, so its exceptions have to be turned into a
        // message here. The return then skips the registration read.
        identified = IdentifyDevice(true);
    } catch (const std::exception& e) {
        ShowError(e.what());
        return;
    }
    // An identified printer is asked for its registration mode at once, which makes the payment
    // controls available without a second click.
    if (identified)
        btnPaymentsRegistrationReadClick();
}

// Both the read and the write of the registration mode end here. The known flag and the printer's
// mode must be set before the combo box moves, because its handler calls AfterChange, which
// compares against them.
void TEFoxInstanceForm::TakeDeviceRegistrationMode(TEFoxPaymentsRegMode mode)
{
    regModeKnown_ = true;
    deviceRegMode_ = mode;
    cbPaymentsRegistration->setCurrentIndex(ListIndexOfEFoxPaymentsRegMode(mode, regModes_));
    // Written directly because the box fires no signal when it already shows this mode. The
    // AfterChange call at the end is needed for the same reason.
    if (Copy())
        Copy()->paymentsRegMode = mode;
    if (mode == EFoxPaymentsRegMode::Reg)
        ReadRegisteredTenders();
    AfterChange();
}

// Asks the printer in two steps, first for the number of registered tenders and then for their
// names, since the second request has to list the tender numbers. A step that fails ends the
// method, and later steps are not tried.
void TEFoxInstanceForm::ReadRegisteredTenders()
{
    TLumoEFoxHwInstance* copy = Copy();
    if (!copy)
        return;
    // RunService calls the build and read functions before it returns, so the lambdas can safely
    // capture locals such as this by reference.
    std::int32_t count = 0;
    const auto counted = RunService(
        *this, *copy, "načtení maximálního počtu registračních platidel",
        [](const auto& d, const auto& i, auto& r) { d.BuildGetRegPaymentsMaxCountRequest(i, r); },
        [&](const auto& d, const auto& r) { return d.ReadGetRegPaymentsMaxCountResponse(r, count); });
    if (!counted.ran)
        return;
    if (counted.failed) {
        // Say why no tenders were read (a count the printer cannot have among them).
        ShowError(counted.texts.deviceText);
        return;
    }
    // The setter can refuse the count by throwing. It runs outside the try block of RunService, so
    // the exception is caught here, and no names are requested with a refused count.
    try {
        copy->SetRegPaymentsMaxCount(count);
    } catch (const std::exception& e) {
        ShowError(e.what());
        return;
    }
    // Tender numbers start at 1 and are sent as text: a count of 3 asks for "1", "2" and "3".
    std::vector<std::string> numbers;
    for (int n = 1; n <= count; ++n)
        numbers.push_back(std::to_string(n));
    TLumoEFoxHwPaymentsSetup tenders;
    const auto named = RunService(
        *this, *copy, "načtení registračních platidel",
        [&](const auto& d, const auto& i, auto& r) { d.BuildGetPaymentTypesRequest(i, r, numbers); },
        [&](const auto& d, const auto& r) { return d.ReadGetPaymentTypesResponse(r, tenders); });
    // The names in the copy stay as they were. The count accepted above is kept.
    if (!named.ran || named.failed)
        return;
    // Takes over just the name, matched by code; symbols and rounding in the copy are left alone.
    // A printer tender with code 2 renames the copy's tender 2, and a code the copy does not have
    // is passed over.
    for (const auto& device : tenders)
        if (auto* tender = copy->paymentsRegSetup.FindById(device->Code))
            tender->Name = device->Name;
}

void TEFoxInstanceForm::btnPaymentsRegistrationReadClick()
{
    TLumoEFoxHwInstance* copy = Copy();
    if (!copy)
        return;
    bool active = false;
    const auto outcome = RunService(
        *this, *copy, "načtení typu registrace platidel",
        [](const auto& d, const auto& i, auto& r) { d.BuildGetPaymentsRegistrationRequest(i, r); },
        [&](const auto& d, const auto& r) { return d.ReadGetPaymentsRegistrationResponse(r, active); });
    // Reg is taken only from a successful answer that says active. A request that did not run, a
    // failed one and an inactive answer all count as NonReg, and in all these cases the mode is
    // known afterwards.
    TakeDeviceRegistrationMode(outcome.ran && !outcome.failed && active ? EFoxPaymentsRegMode::Reg
                                                                        : EFoxPaymentsRegMode::NonReg);
}

void TEFoxInstanceForm::btnPaymentsRegistrationWriteClick()
{
    TLumoEFoxHwInstance* copy = Copy();
    if (!copy)
        return;
    // Read once before the request, so the mode recorded after success is exactly the one that was
    // sent.
    const TEFoxPaymentsRegMode mode = SelectedRegistrationMode();
    const auto outcome = RunService(
        *this, *copy, "zápis typu registrace platidel",
        [mode](const auto& d, const auto& i, auto& r) {
            d.BuildSetPaymentsRegistrationRequest(i, r, mode == EFoxPaymentsRegMode::Reg);
        },
        [](const auto& d, const auto& r) { return d.ReadSimpleResponse(r); });
    if (!outcome.ran)
        return;
    if (outcome.failed) {
        ShowError(outcome.texts.deviceText);
        return;
    }
    // Reached only after the printer has accepted the mode. For Reg this also reads the tender
    // names again.
    TakeDeviceRegistrationMode(mode);
}

void TEFoxInstanceForm::bbReadTrainingModeClick()
{
    TLumoEFoxHwInstance* copy = Copy();
    if (!copy)
        return;
    bool active = false;
    // The caption is empty here, as in the other service calls of this page; the payment calls
    // pass a text of their own.
    const auto outcome = RunService(
        *this, *copy, {}, [](const auto& d, const auto& i, auto& r) { d.BuildGetTrainingModeRequest(i, r); },
        [&](const auto& d, const auto& r) { return d.ReadGetTrainingModeResponse(r, active); });
    if (!outcome.ran)
        return;
    if (outcome.failed) {
        ShowError();
        return;
    }
    // Shows the printer's state through the item order, 1 for active. The first successful read
    // reveals the box and the write button; a failed one leaves them as they were.
    cbTrainingMode->setCurrentIndex(active ? 1 : 0);
    bbWriteTrainingMode->show();
    cbTrainingMode->show();
}

void TEFoxInstanceForm::bbWriteTrainingModeClick()
{
    TLumoEFoxHwInstance* copy = Copy();
    if (!copy)
        return;
    // The selection goes straight to the printer and is not kept in the copy, so neither Store nor
    // closing the dialog matters to it. Switching on and switching off are two different requests,
    // chosen while the request is built.
    const bool begin = cbTrainingMode->currentIndex() == 1;
    const auto outcome = RunService(
        *this, *copy, {},
        [begin](const auto& d, const auto& i, auto& r) {
            if (begin)
                d.BuildBeginTrainingRequest(i, r);
            else
                d.BuildEndTrainingRequest(i, r);
        },
        [](const auto& d, const auto& r) { return d.ReadSimpleResponse(r); });
    if (!outcome.ran)
        return;
    if (outcome.failed)
        ShowError();
    else
        ShowSuccess();
}

void TEFoxInstanceForm::bbResetClick()
{
    TLumoEFoxHwInstance* copy = Copy();
    if (!copy)
        return;
    // A result other than mrYes ends here, before a request is built.
    if (MessDlgEx("", "Skutečne si přejete vykonat RESET zařízení?", "Reset zařízení odblokuje zablokovaný prodej.",
                  mtConfirmation, MsgDlgButtons({mbYes, mbNo}), 0, 0, mbNo) != mrYes)
        return;
    const auto outcome = RunService(
        *this, *copy, {}, [](const auto& d, const auto& i, auto& r) { d.BuildResetRequest(i, r); },
        [](const auto& d, const auto& r) { return d.ReadSimpleResponse(r); });
    // Without a run there is no message here, which keeps the advice to call a technician for an
    // operation that failed.
    if (!outcome.ran)
        return;
    if (outcome.failed)
        MessDlg("Zařízení nebylo resetováno. Volejte servisního technika.", mtError, MsgDlgButtons({mbOK}), 0);
    else
        MessDlg("Zařízení bylo resetováno.", mtInformation, MsgDlgButtons({mbOK}), 0);
}

// Serves the four journal buttons. Called with true and true it sends the export request for the
// binary journal and, on success, reports "BIN žurnál byl uložený."; with false and false it
// clears the TXT memory.
void TEFoxInstanceForm::JournalClick(bool exportJournal, bool binary)
{
    TLumoEFoxHwInstance* copy = Copy();
    if (!copy)
        return;
    const auto outcome = RunService(
        *this, *copy, {},
        [exportJournal, binary](const auto& d, const auto& i, auto& r) {
            if (exportJournal)
                d.BuildExportJournalRequest(i, r, binary);
            else
                d.BuildClearJournalRequest(i, r, binary);
        },
        [](const auto& d, const auto& r) { return d.ReadSimpleResponse(r); });
    if (!outcome.ran)
        return;
    // The text depends on three values, the operation, the journal and the outcome, while the icon
    // depends on the outcome alone.
    const std::string kind = binary ? "BIN" : "TXT";
    std::string text;
    if (exportJournal)
        text = outcome.failed ? kind + " žurnál nebyl uložený. Volejte servisního technika." : kind + " žurnál byl uložený.";
    else
        text = outcome.failed ? kind + " paměť nebyla uvolněna. Volejte servisního technika."
                              : kind + " paměť byla uvolněna.";
    MessDlg(text, outcome.failed ? mtError : mtInformation, MsgDlgButtons({mbOK}), 0);
}

void TEFoxInstanceForm::btnPaymentsClick()
{
    TEFoxPaymentsForm form;
    // The tenders form is given this dialog's working copy, so tender changes made in that copy
    // reach the configured instance through Store, together with the other settings. ReadOnly() is
    // passed on so that the form follows the same mode.
    form.Init(SettingsStore(), ReadOnly(), Cfg(), Copy());
    form.ExecModal();
}
