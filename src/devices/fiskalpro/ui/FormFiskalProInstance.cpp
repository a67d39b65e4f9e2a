/*
 * Edits the configuration of one FiskalPro register in a tabbed dialog. The constructor builds the
 * pages and choice lists, Load copies a source instance into the edit copy and shows it, widget
 * handlers write changes into that copy, and Store carries it to the target. Copy() links these
 * steps, and the handlers do nothing while it returns null. While values are shown, signal
 * blockers keep many of them from being taken for user edits. The device buttons send requests to
 * the register, and a successful identification also brings in its VAT rates and tender names.
 */
#include "devices/fiskalpro/ui/FormFiskalProInstance.h"

#include "devices/fiskalpro/LumoFiskalProSupportedHw.h"
#include "devices/fiskalpro/POSSFiskalProRequest.h"
#include "deviceedge/DeviceText.h"
#include "deviceedge/StackTypes.h"
#include "devices/fiskalpro/ui/FormFiskalProPayments.h"
#include "framework/LumoCfg.h"
#include "framework/ui/LumoDeviceFields.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoNumEdit.h"
#include "library/ui/GMessDlg.h"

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


namespace {

// The speed the dialog offers.
constexpr std::uint8_t DialogSpeeds[] = {devstack::SerialSpeed::B115200};

constexpr int MaxDisplayLines = 6;

void Name(QWidget* widget, const char* name)
{
    widget->setObjectName(name);
}

// Rates pass to and from the edit as the raw Currency integer. RateOf is the reverse, so both must
// keep the same scale.
void ShowRate(TEdNum& edit, Currency rate)
{
    ShowScaled(edit, rate.raw());
}

Currency RateOf(const TEdNum& edit)
{
    return Currency::fromRaw(ScaledValue(edit));
}

}  // namespace

TFiskalProInstanceForm::TFiskalProInstanceForm() : TBaseInstanceForm(QStringLiteral("FiskalProInstanceForm"))
{
    FormCreate();
}

// The order matters. The speed, signal and print mode lists are filled first because the page
// builders show them in their combo boxes, and FillPorts comes after the connectivity page because
// it writes to that page's port box.
void TFiskalProInstanceForm::FormCreate()
{
    setMinimumSize(520, 260);
    lblVisualStyles()->hide();
    btnVisualStyles()->hide();
    FillComPortSpeeds(speeds_, DialogSpeeds);
    // Position and code are the same number in this list. The bound matches the signal name table;
    // a fifth pass would make GetSignalName throw.
    for (int i = 0; i < 4; ++i)
        signals_.push_back({TFiPUtils::GetSignalName(i), i, nullptr});
    FillItemTextPrintModes(printModes_);
    BuildConnectivityPage();
    BuildVatPage();
    BuildPaymentsPage();
    BuildOtherPage();
    SetNumEditRange(*enDisplayLines(), 0, MaxDisplayLines);
    FillPorts({});
}

void TFiskalProInstanceForm::FormShow()
{
    TBaseInstanceForm::FormShow();
    // Applies the form's own visibility rules once at showing, before any edit has triggered them.
    AfterChange();
}

void TFiskalProInstanceForm::AfterChange()
{
    TBaseInstanceForm::AfterChange();
    // Repeated after the base has run, so the style controls end up hidden whatever the base did
    // with them.
    lblVisualStyles()->hide();
    btnVisualStyles()->hide();
}

// The edit copy has to be of the FiskalPro type. With another type Copy() would return null and
// the edits would go nowhere.
std::unique_ptr<TLumoHwInstance> TFiskalProInstanceForm::CreateEditCopy()
{
    return std::make_unique<TLumoFiskalProHwInstance>(Cfg());
}

// Null both when the base holds no edit copy and when it holds one of another type, so callers
// test the result before use.
TLumoFiskalProHwInstance* TFiskalProInstanceForm::Copy() const
{
    return dynamic_cast<TLumoFiskalProHwInstance*>(EditCopy());
}

void TFiskalProInstanceForm::Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg)
{
    TBaseInstanceForm::Init(settingsStore, readOnly, cfg);
    // Identification goes on to read settings and changes the edited values, so the button is off
    // in a read-only dialog.
    bbTest->setEnabled(!readOnly);
}

// The ports every dialog offers; a configured port that is not among them comes first.
void TFiskalProInstanceForm::FillPorts(const std::string& current)
{
    // The box and ports_ are filled in step, since cbComPortChange uses the box index to look up
    // the port name.
    ports_ = ComPortNames(current);
    // Clearing and filling a combo box moves its current index. Unblocked, the first port added
    // would be written to the edit copy as the user's choice.
    const QSignalBlocker blocked(cbComPort);
    cbComPort->clear();
    for (const auto& port : ports_)
        cbComPort->addItem(QString::fromStdString(port));
}

void TFiskalProInstanceForm::BuildConnectivityPage()
{
    tsConnectivity = new QWidget;
    Name(tsConnectivity, "tsConnectivity");
    auto* layout = new QVBoxLayout(tsConnectivity);
    auto* basic = new QGroupBox(QStringLiteral("Základní"));
    auto* basicForm = new QFormLayout(basic);
    cbComPort = new QComboBox;
    Name(cbComPort, "cbComPort");
    basicForm->addRow(QStringLiteral("Port"), cbComPort);
    cbCPSpeed = new QComboBox;
    Name(cbCPSpeed, "cbCPSpeed");
    ShowTextList(*cbCPSpeed, speeds_);
    basicForm->addRow(QStringLiteral("Rychlost"), cbCPSpeed);
    bbTest = new QPushButton(QStringLiteral("Identifikace HW"));
    Name(bbTest, "bbTest");
    basicForm->addRow(bbTest);
    layout->addWidget(basic);
    auto* running = new QGroupBox(QStringLiteral("Provozní"));
    auto* runningForm = new QFormLayout(running);
    enRsWait = NewWaitEdit();
    Name(enRsWait, "enRsWait");
    auto* row = new QHBoxLayout;
    row->addWidget(enRsWait);
    row->addWidget(new QLabel(QStringLiteral("ms")));
    runningForm->addRow(QStringLiteral("Na odezvu čekat max."), row);
    layout->addWidget(running);
    layout->addStretch();
    PageControlMain()->addTab(tsConnectivity, QStringLiteral("Připojení"));

    // Connected after the lists have been filled, so building the page does not run the handlers.
    connect(cbComPort, &QComboBox::currentIndexChanged, this, [this] { cbComPortChange(); });
    connect(cbCPSpeed, &QComboBox::currentIndexChanged, this, [this] { cbCPSpeedChange(); });
    OnNumEditChange(*enRsWait, this, [this] {
        if (Copy())
            Copy()->SetRsWait(NumEditValue(*enRsWait));
    });
    connect(bbTest, &QPushButton::clicked, this, [this] { bbTestClick(); });
}

void TFiskalProInstanceForm::BuildVatPage()
{
    tsVats = new QWidget;
    Name(tsVats, "tsVats");
    auto* grid = new QGridLayout(tsVats);
    grid->addWidget(new QLabel(QStringLiteral("Hladina")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Sazba hladiny v %")), 0, 1);
    // Rows count from 0 and VAT levels from 1, so row 0 shows level 1; grid row 0 holds the
    // headings.
    for (int row = 0; row < 5; ++row) {
        ebVatLevelId[row] = new QLineEdit(QString::number(row + 1));
        ebVatLevelId[row]->setObjectName(QStringLiteral("ebVatLevel%1Id").arg(row + 1));
        ebVatLevelId[row]->setReadOnly(true);
        // The tab key goes from rate to rate, past the level numbers.
        ebVatLevelId[row]->setFocusPolicy(Qt::ClickFocus);
        grid->addWidget(ebVatLevelId[row], row + 1, 0);
        auto* rate = NewDecimalEdit(2, false);
        rate->setObjectName(QStringLiteral("enVatLevel%1Rate").arg(row + 1));
        // The user cannot type a rate; the values come from Load and from the register.
        SetNumEditReadOnly(*rate, true);
        enVatLevelRate[row] = rate;
        grid->addWidget(rate, row + 1, 1);
        // ReadSettings shows new rates without a blocker and leaves it to this handler to write
        // them to the edit copy. The row is captured by value because the loop variable is gone by
        // the time the handler runs.
        OnNumEditChange(*rate, this, [this, row] {
            if (auto* copy = Copy())
                copy->vatSetup.Level(row + 1)->SetRate(RateOf(*enVatLevelRate[row]));
            AfterChange();
        });
    }
    // The headings and five levels take grid rows 0 to 5; the empty row 6 absorbs the spare height
    // and keeps them at the top.
    grid->setRowStretch(6, 1);
    PageControlMain()->addTab(tsVats, QStringLiteral("DPH"));
}

void TFiskalProInstanceForm::BuildPaymentsPage()
{
    tsPayments = new QWidget;
    Name(tsPayments, "tsPayments");
    auto* form = new QFormLayout(tsPayments);
    btnPayments = new QPushButton(QStringLiteral("···"));
    Name(btnPayments, "btnPayments");
    form->addRow(QStringLiteral("Platidla"), btnPayments);
    connect(btnPayments, &QPushButton::clicked, this, [this] { btnPaymentsClick(); });
    PageControlMain()->addTab(tsPayments, QStringLiteral("Platidla"));
    // The display page of the base comes after the tenders.
    const int display = PageControlMain()->indexOf(tsDisplay());
    // indexOf gives -1 when the base has not added its display page, and then nothing is moved.
    if (display >= 0) {
        // The caption is read first because it goes with the tab. removeTab detaches the page
        // without deleting it, so the same widget can be added again at the end. The last page,
        // built after this one, then follows it.
        const QString caption = PageControlMain()->tabText(display);
        PageControlMain()->removeTab(display);
        PageControlMain()->addTab(tsDisplay(), caption);
    }
}

void TFiskalProInstanceForm::BuildOtherPage()
{
    tsOther = new QWidget;
    Name(tsOther, "tsOther");
    auto* form = new QFormLayout(tsOther);
    CbNotePrintMode = new QComboBox;
    Name(CbNotePrintMode, "CbNotePrintMode");
    ShowTextList(*CbNotePrintMode, printModes_);
    form->addRow(QStringLiteral("Režim tisku poznámky"), CbNotePrintMode);
    CbItemNotePrintMode = new QComboBox;
    Name(CbItemNotePrintMode, "CbItemNotePrintMode");
    ShowTextList(*CbItemNotePrintMode, printModes_);
    form->addRow(QStringLiteral("Režim tisku poznámky položky"), CbItemNotePrintMode);
    cbFTSIGNALType = new QComboBox;
    Name(cbFTSIGNALType, "cbFTSIGNALType");
    ShowTextList(*cbFTSIGNALType, signals_);
    form->addRow(QStringLiteral("Signál otevření pokladního šuplíku"), cbFTSIGNALType);
    bbReset = new QPushButton(QStringLiteral("Reset zařízení"));
    Name(bbReset, "bbReset");
    bbReset->hide();
    form->addRow(bbReset);
    bbGetFTERRUID = new QPushButton(QStringLiteral("GetFTERRUID"));
    Name(bbGetFTERRUID, "bbGetFTERRUID");
    bbGetFTERRUID->hide();
    form->addRow(bbGetFTERRUID);
    PageControlMain()->addTab(tsOther, QStringLiteral("Jiné"));

    connect(CbNotePrintMode, &QComboBox::currentIndexChanged, this,
            [this] { PrintModeChange(CbNotePrintMode, &TLumoFiskalProHwInstance::notePrintMode, "notePrintMode"); });
    connect(CbItemNotePrintMode, &QComboBox::currentIndexChanged, this,
            [this] { PrintModeChange(CbItemNotePrintMode, &TLumoFiskalProHwInstance::itemNotePrintMode,
                                    "itemNotePrintMode"); });
    connect(cbFTSIGNALType, &QComboBox::currentIndexChanged, this, [this] {
        // An index of -1 means no selection and is ignored. When TakeStoredChoice returns true,
        // the plain index must not be written over the value.
        if (!Copy() || cbFTSIGNALType->currentIndex() < 0 ||
            TakeStoredChoice(*cbFTSIGNALType, Copy()->storedChoices(), "ftsignalType", Copy()->ftsignalType))
            return;
        // The index can serve as the signal type because FormCreate gave each entry its own
        // position as code.
        Copy()->SetFtsignalType(static_cast<std::uint8_t>(cbFTSIGNALType->currentIndex()));
    });
    connect(bbReset, &QPushButton::clicked, this, [this] { bbResetClick(); });
    connect(bbGetFTERRUID, &QPushButton::clicked, this, [this] { bbGetFTERRUIDClick(); });
}

void TFiskalProInstanceForm::cbComPortChange()
{
    const int index = cbComPort->currentIndex();
    // The index is -1 while the box has no selection, and the upper bound guards the lookup in
    // ports_.
    if (Copy() && index >= 0 && index < static_cast<int>(ports_.size()))
        Copy()->SetComPort(ports_[static_cast<std::size_t>(index)]);
}

void TFiskalProInstanceForm::cbCPSpeedChange()
{
    // The index has to be translated into a speed code, since Load may put a stored speed ahead of
    // the offered one and shift the positions.
    if (Copy() && cbCPSpeed->currentIndex() >= 0)
        Copy()->SetComPortSpeed(static_cast<std::uint8_t>(ListCodeAt(cbCPSpeed->currentIndex(), speeds_)));
}

// Serves both print mode boxes: the member pointer selects the field to write and the key names
// its stored choice. With nothing selected, the field gets mode 0.
void TFiskalProInstanceForm::PrintModeChange(QComboBox* box, TLumoItemTextPrintMode TLumoFiskalProHwInstance::*mode,
                                             const std::string& key)
{
    if (Copy() && !TakeStoredChoice(*box, Copy()->storedChoices(), key, Copy()->*mode))
        Copy()->*mode =
            static_cast<TLumoItemTextPrintMode>(box->currentIndex() >= 0 ? ListCodeAt(box->currentIndex(), printModes_) : 0);
}

// Used in both directions, from the source to the edit copy in Load and from the edit copy to the
// target in Store. A further setting edited in this dialog therefore needs a line here.
void TFiskalProInstanceForm::CopyModelValues(const TLumoFiskalProHwInstance& from, TLumoFiskalProHwInstance& to)
{
    to.comPort = from.comPort;
    to.comPortSpeed = from.comPortSpeed;
    to.rsWait = from.rsWait;
    for (int id = 1; id <= TLumoFiskalProVatSetup::LevelCount; ++id)
        to.vatSetup.Level(id)->SetRate(from.vatSetup.Level(id)->rate);
    // Clearing the target's tenders would empty the source too if both were the same object. The
    // plain assignments above are harmless in that case.
    if (&from != &to) {
        to.paymentsSetup.Clear();
        for (int i = 0; i < from.paymentsSetup.Count(); ++i) {
            const auto& tender = from.paymentsSetup.Items(i);
            // Builds new items from code, name and symbols, so the two instances never share a
            // tender and can be changed or destroyed independently.
            to.paymentsSetup.Add(
                std::make_unique<TLumoFiskalProPaymentsSetupItem>(tender.Code, tender.Name, tender.Symbols));
        }
    }
    to.notePrintMode = from.notePrintMode;
    to.itemNotePrintMode = from.itemNotePrintMode;
    to.ftsignalType = from.ftsignalType;
}

void TFiskalProInstanceForm::Load(TLumoHwInstance* edited, const TLumoHwInstance& source)
{
    TBaseInstanceForm::Load(edited, source);
    const auto* from = dynamic_cast<const TLumoFiskalProHwInstance*>(&source);
    auto* copy = Copy();
    // With a source of another type or without an edit copy, only the base part has been loaded
    // and the fields here keep their state.
    if (!from || !copy)
        return;
    CopyModelValues(*from, *copy);
    FillPorts(from->comPort);
    {
        const auto at = std::find(ports_.begin(), ports_.end(), from->comPort);
        const QSignalBlocker blocked(cbComPort);
        // A port missing from the list falls back to the first entry.
        cbComPort->setCurrentIndex(at == ports_.end() ? 0 : static_cast<int>(at - ports_.begin()));
    }
    // The selection was made with signals blocked, so the handler is called by hand. It writes the
    // port actually shown, which keeps the edit copy and the box in agreement even after the
    // fallback.
    cbComPortChange();
    // The list offers the register's one speed, after a stored one it lacks
    // (the instance also runs at 9600), kept until the user chooses another.
    FillComPortSpeeds(speeds_, DialogSpeeds, from->comPortSpeed);
    ShowListChoosing(*cbCPSpeed, speeds_, from->comPortSpeed);
    cbCPSpeedChange();
    {
        // The edit copy already holds this value from CopyModelValues, so showing it need not
        // trigger another write.
        const QSignalBlocker blocked(enRsWait);
        SetNumEditValue(*enRsWait, from->rsWait);
    }
    for (int row = 0; row < 5; ++row) {
        const QSignalBlocker blocked(enVatLevelRate[row]);
        ShowRate(*enVatLevelRate[row], from->vatSetup.Level(row + 1)->rate);
    }
    {
        const QSignalBlocker blockedNote(CbNotePrintMode);
        const QSignalBlocker blockedItem(CbItemNotePrintMode);
        CbNotePrintMode->setCurrentIndex(ListIndexOfCode(from->notePrintMode, printModes_));
        CbItemNotePrintMode->setCurrentIndex(ListIndexOfCode(from->itemNotePrintMode, printModes_));
    }
    {
        const int signal = ListIndexOfCode(from->ftsignalType, signals_);
        const QSignalBlocker blocked(cbFTSIGNALType);
        // A stored signal outside the list is shown as the first entry.
        cbFTSIGNALType->setCurrentIndex(signal >= 0 ? signal : 0);
    }
    // Writes the shown entry back, as the handler was blocked. A stored code 7, for instance, is
    // shown as entry 0 and becomes 0 in the edit copy.
    copy->SetFtsignalType(static_cast<std::uint8_t>(cbFTSIGNALType->currentIndex()));
    ShowStoredChoice(*CbNotePrintMode, copy->storedChoices(), "notePrintMode");
    ShowStoredChoice(*CbItemNotePrintMode, copy->storedChoices(), "itemNotePrintMode");
    ShowStoredChoice(*cbFTSIGNALType, copy->storedChoices(), "ftsignalType");
}

void TFiskalProInstanceForm::Store(TLumoHwInstance& target)
{
    TBaseInstanceForm::Store(target);
    auto* to = dynamic_cast<TLumoFiskalProHwInstance*>(&target);
    // Needs both a FiskalPro target and an edit copy; otherwise only the base part is stored.
    if (const auto* from = Copy(); to && from)
        CopyModelValues(*from, *to);
}

void TFiskalProInstanceForm::bbTestClick()
{
    // Settings are read only from a device that has been identified; a failed identification
    // leaves all shown values as they were.
    if (!IdentifyDevice(true))
        return;
    ReadSettings();
}

// Asks the register for its settings and takes over VAT rates and tender names. They reach the
// edit copy only, so they become part of the target instance when Store runs.
void TFiskalProInstanceForm::ReadSettings()
{
    auto* copy = Copy();
    if (!copy || !Cfg())
        return;
    TPOSSFiskalProRequest request(copy->MachineTmpDir());
    TLumoFiskalProSupportedHw::BuildReadSettings(request);
    bool ok = false;
    const auto response = Communicate(&request, ok, TFiPUtils::Text(FiPText::ReadingSettings), false);
    // A cast of a null pointer gives null, so the test below covers a missing response as well as
    // one of another type.
    const auto* own = dynamic_cast<const TPOSSFiskalProResponse*>(response.get());
    if (!ok || !own || !own->Talk || own->Talk->State != TFiPTalkState::ok)
        return;
    // Filled by ParseReadSettings. This method does not own these pointers: it deletes none of
    // them and uses them only while request and response still exist. Any of them may be null and
    // is tested before use.
    TFiPFRINFOCommand* info = nullptr;
    std::array<TFiPFRPAYINFOCommand*, 10> payments{};
    if (!TLumoFiskalProSupportedHw::ParseReadSettings(own, info, payments))
        return;
    if (info)
        for (int row = 0; row < 5; ++row)
            ShowRate(*enVatLevelRate[row], info->Response().hodnotaDPHProIndex[static_cast<std::size_t>(row)]);
    for (std::size_t k = 0; k < payments.size(); ++k) {
        // Slot k belongs to the tender with id k + 1, so the first answer renames tender 1. Slots
        // without an answer and ids the configuration lacks are skipped.
        auto* tender = copy->paymentsSetup.FindById(static_cast<std::uint8_t>(k + 1));
        // The register sends the name in its own code page, so it is converted to UTF-8 first.
        // Code and symbols of the tender stay as configured.
        if (payments[k] && tender)
            tender->Name = devcommon::DeviceTextToUtf8(payments[k]->Response().textProTiskuNaBoduJmenoPlatidla,
                                                     copy->codePage());
    }
}

void TFiskalProInstanceForm::btnPaymentsClick()
{
    TFiskalProPaymentsForm payments;
    // The tender dialog receives this form's edit copy, not the instance being configured.
    payments.Init(SettingsStore(), ReadOnly(), Cfg(), Copy());
    payments.ExecModal();
}

void TFiskalProInstanceForm::bbResetClick()
{
    // Nothing is sent unless the user answers yes; closing the question counts as a refusal.
    if (MessDlg(TFiPUtils::Text(FiPText::ResetQuestion), mtConfirmation, MsgDlgButtons({mbYes, mbNo}), 0) != mrYes)
        return;
    auto* copy = Copy();
    if (!copy || !Cfg())
        return;
    TPOSSFiskalProRequest request(copy->MachineTmpDir());
    TLumoFiskalProSupportedHw::BuildReset(request);
    bool ok = false;
    const auto response = Communicate(&request, ok, {}, true);
    // Without a completed exchange the method ends with no message of its own. The result messages
    // below are for a response that did arrive.
    if (!ok || !response)
        return;
    const auto* own = dynamic_cast<const TPOSSFiskalProResponse*>(response.get());
    // Only the ok state counts as a reset. A response of another type, one without a talk, or any
    // other state shows the failure message.
    if (own && own->Talk && own->Talk->State == TFiPTalkState::ok)
        MessDlg(TFiPUtils::Text(FiPText::ResetDone), mtInformation, MsgDlgButtons({mbOK}), 0);
    else
        MessDlg(TFiPUtils::Text(FiPText::ResetFailed), mtError, MsgDlgButtons({mbOK}), 0);
}

void TFiskalProInstanceForm::bbGetFTERRUIDClick()
{
    auto* copy = Copy();
    // The request needs the temporary directory of the edit copy, and nothing is sent without a
    // configuration.
    if (!copy || !Cfg())
        return;
    TPOSSFiskalProRequest request(copy->MachineTmpDir());
    TLumoFiskalProSupportedHw::BuildErrUid(request);
    bool ok = false;
    const auto response = Communicate(&request, ok, {}, true);
}
