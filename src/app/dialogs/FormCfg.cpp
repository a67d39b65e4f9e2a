/*
 * Shows the configuration on four tab pages and changes it in memory. The machine page writes each
 * change straight into Cfg(), guarded by the bits in attached_, so that filling the page does not
 * write back. The other three pages list types, devices and callers; each list widget runs
 * parallel to a text list, and the selected row leads to the object behind it. Buttons and double
 * clicks open a modal form for that object. After a device or caller was added, changed or
 * removed, the matching Refresh method must run, because it rebuilds the rows and the state of the
 * buttons.
 */
#include "app/dialogs/FormCfg.h"

#include <algorithm>

#include "app/dialogs/ReadOnlyField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

#include "app/dialogs/FormCaller.h"
#include "app/dialogs/FormType.h"
#include "app/dialogs/FormTypeDialog.h"
#include "app/dialogs/LumoDialogTexts.h"
#include "framework/LumoCfg.h"
#include "framework/LumoFactories.h"
#include "framework/ui/FormBaseInstance.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoFormFactories.h"
#include "framework/ui/LumoListTexts.h"
#include "framework/ui/LumoNumEdit.h"
#include "framework/ui/LumoUiTexts.h"
#include "library/ui/GMessDlg.h"
#include "ui_FormCfg.h"

namespace {

// Page indexes of nbCommSetup; they must match the order of the pages in the form's layout.
constexpr int CommSetupFiles = 0;
constexpr int CommSetupPort = 1;

// Any answer other than Yes counts as a refusal.
bool ConfirmRemove()
{
    return MessDlg(LumoUiText(LumoUiTextId::ConfirmRemove), mtConfirmation, MsgDlgButtons({mbYes, mbNo}), 0) ==
           mrYes;
}

// Refills a list widget and selects the remembered row again (or the one
// before it when the remembered one is gone). Like a grid, a list with rows
// always has one selected, so the first device added can be opened at once.
template <class Fill>
void RefillList(QListWidget& grid, TLumoTextList& list, Fill fill)
{
    // Read before the refill, which replaces the rows and with them the current one.
    const int remembered = grid.currentRow();
    list.clear();
    fill(list);
    ShowTextList(grid, list);
    const int count = static_cast<int>(list.size());
    // With row 2 of three selected and then removed, two rows remain and row 1 is selected. If
    // nothing was remembered, row 0 is used as soon as there are rows; an empty list keeps the
    // negative index, which means no selection.
    const int selected = SelectListIndex(remembered, count);
    grid.setCurrentRow(selected < 0 && count > 0 ? 0 : selected);
}

void SelectFirst(QListWidget& grid)
{
    if (grid.count() > 0)
        grid.setCurrentRow(0);
}

}  // namespace

// Signals are connected once, here. Whether a machine handler acts is decided later by its bit in
// attached_ and not by disconnecting it.
TCfgForm::TCfgForm(QWidget* parent) : TBaseForm("CfgForm", parent), ui_(std::make_unique<Ui::CfgForm>())
{
    ui_->setupUi(this);
    // The form is the parent and deletes the label. It stays hidden until SetReadOnlyReason
    // supplies a text.
    lblReadOnly_ = new QLabel(this);
    lblReadOnly_->setObjectName(QStringLiteral("lblReadOnly"));
    lblReadOnly_->setWordWrap(true);
    lblReadOnly_->setFrameShape(QFrame::StyledPanel);
    lblReadOnly_->setMargin(4);
    lblReadOnly_->hide();
    ui_->layoutMain->insertWidget(0, lblReadOnly_);
    LayOutMachinePage();
    DetachMachineHandlers();
    ui_->nbCommSetup->setCurrentIndex(CommSetupFiles);
    // The modes must be in the list before FillMachinePage looks up the row of the configured one.
    FillCommModes(commModes_);
    ShowTextList(*ui_->cbCommMode, commModes_);
    ui_->pgcMain->setCurrentWidget(ui_->tsMachine);
    // The upper limit is the largest signed 32-bit value.
    for (TEdNum* edit : {ui_->enPort, ui_->enReadInterval})
        SetNumEditRange(*edit, 0, 2147483647);
    // These two numbers stay visible only while there is no configuration; otherwise
    // FillMachinePage replaces them.
    SetNumEditValue(*ui_->enPort, 4044);
    SetNumEditValue(*ui_->enReadInterval, 500);

    connect(ui_->chbArchive, &QCheckBox::clicked, this, [this] { chbArchiveClick(); });
    connect(ui_->chbLaunchOnStartUp, &QCheckBox::clicked, this, [this] { chbLaunchOnStartUpClick(); });
    // Unlike clicked on the check boxes, currentIndexChanged also fires when code selects a row,
    // so this handler depends on the guard in attached_.
    connect(ui_->cbCommMode, &QComboBox::currentIndexChanged, this, [this] { cbCommModeChange(); });
    OnNumEditChange(*ui_->enPort, this, [this] { enPortChange(); });
    OnNumEditChange(*ui_->enReadInterval, this, [this] { enReadIntervalChange(); });
    connect(ui_->pgcMain, &QTabWidget::currentChanged, this, [this] { pgcMainChange(); });

    // A double click works independently of the buttons and their enabled state, so the handlers
    // themselves check that something is selected.
    connect(ui_->gridTypes, &QListWidget::itemDoubleClicked, this, [this] { bbTypesOpenClick(); });
    connect(ui_->gridInstances, &QListWidget::itemDoubleClicked, this, [this] { bbInstancesEditClick(); });
    connect(ui_->gridCallers, &QListWidget::itemDoubleClicked, this, [this] { bbCallersEditClick(); });
    connect(ui_->bbTypesOpen, &QPushButton::clicked, this, [this] { bbTypesOpenClick(); });
    connect(ui_->bbInstancesAdd, &QPushButton::clicked, this, [this] { bbInstancesAddClick(); });
    connect(ui_->bbInstancesCopy, &QPushButton::clicked, this, [this] { bbInstancesCopyClick(); });
    connect(ui_->bbInstancesEdit, &QPushButton::clicked, this, [this] { bbInstancesEditClick(); });
    connect(ui_->bbInstancesRemove, &QPushButton::clicked, this, [this] { bbInstancesRemoveClick(); });
    connect(ui_->bbCallersAdd, &QPushButton::clicked, this, [this] { bbCallersAddClick(); });
    connect(ui_->bbCallersCopy, &QPushButton::clicked, this, [this] { bbCallersCopyClick(); });
    connect(ui_->bbCallersEdit, &QPushButton::clicked, this, [this] { bbCallersEditClick(); });
    connect(ui_->bbCallersRemove, &QPushButton::clicked, this, [this] { bbCallersRemoveClick(); });
}

TCfgForm::~TCfgForm() = default;

// The lists are filled before the first rows are selected. Each showing thus starts at the top and
// not at the row that RefillList remembered from the last time.
void TCfgForm::FormShow()
{
    TBaseForm::FormShow();
    FillMachinePage();
    RefreshTypes();
    RefreshInstances();
    RefreshCallers();
    SelectFirst(*ui_->gridTypes);
    SelectFirst(*ui_->gridInstances);
    SelectFirst(*ui_->gridCallers);
    // Called directly because currentChanged is not emitted when the page stays the same, and the
    // list on it would then not get the focus.
    pgcMainChange();
}

// From here on, a late change of a machine field no longer reaches the configuration.
void TCfgForm::FormClose()
{
    TBaseForm::FormClose();
    DetachMachineHandlers();
}

// The machine page has no branch: the focus stays where it is.
void TCfgForm::pgcMainChange()
{
    QWidget* page = ui_->pgcMain->currentWidget();
    if (page == ui_->tsSupportedHws)
        ui_->gridTypes->setFocus();
    else if (page == ui_->tsHwInstances)
        ui_->gridInstances->setFocus();
    else if (page == ui_->tsCallers)
        ui_->gridCallers->setFocus();
}

// --- machine page ---

void TCfgForm::FillMachinePage()
{
    // The handlers must be off while the widgets are filled. Otherwise setting the mode or a
    // number would run its handler and write to the configuration in the middle of the fill.
    DetachMachineHandlers();
    const bool readOnly = ReadOnly();
    for (TEdNum* edit : {ui_->enReadInterval, ui_->enPort})
        SetNumEditReadOnly(*edit, readOnly);
    ui_->chbArchive->setEnabled(!readOnly);
    ui_->chbLaunchOnStartUp->setEnabled(!readOnly);
    ui_->cbCommMode->setEnabled(!readOnly);

    // Without a configuration the widgets keep what they show.
    if (const TLumoCfg* cfg = Cfg()) {
        const TLumoMachineCfg& machine = cfg->machine();
        ui_->ebVersion->setText(QString::fromStdString(machine.version().ToString()));
        ui_->ebPOSAVersion->setText(QString::fromStdString(machine.POSAIntefaceVersion()));
        ui_->cbCommMode->setCurrentIndex(ListIndexOfCommMode(machine.communicationMode(), commModes_));
        SetNumEditValue(*ui_->enPort, machine.port());
        ui_->ebDirIn->setText(QString::fromStdString(machine.dirIn()));
        ui_->ebDirOut->setText(QString::fromStdString(machine.dirOut()));
        ui_->ebDirArchive->setText(QString::fromStdString(machine.dirArchive()));
        ui_->ebDirTmp->setText(QString::fromStdString(machine.dirTmp()));
        SetNumEditValue(*ui_->enReadInterval, machine.POSAReadInterval());
        ui_->chbArchive->setChecked(machine.archive());
        ui_->chbLaunchOnStartUp->setChecked(machine.launchOnStartUp());
    }

    // Set last, when the widgets hold the configured values. The mode handler is attached even
    // when read-only because it also updates the buttons and the settings page; it checks
    // ReadOnly() itself before writing.
    attached_ = hCommMode;
    if (!readOnly)
        attached_ |= hReadInterval | hPort | hArchive | hLaunchOnStartUp;
}

// The number goes into the configuration on each change; there is no separate step that collects
// the page's values.
void TCfgForm::enReadIntervalChange()
{
    if (Attached(hReadInterval) && Cfg())
        Cfg()->machine().SetPOSAReadInterval(NumEditValue(*ui_->enReadInterval));
}

void TCfgForm::enPortChange()
{
    if (Attached(hPort) && Cfg())
        Cfg()->machine().SetPort(NumEditValue(*ui_->enPort));
}

void TCfgForm::chbArchiveClick()
{
    if (Attached(hArchive) && Cfg())
        Cfg()->machine().SetArchive(ui_->chbArchive->isChecked());
}

void TCfgForm::chbLaunchOnStartUpClick()
{
    // The autostart entry follows when the file is written.
    if (Attached(hLaunchOnStartUp) && Cfg())
        Cfg()->machine().SetLaunchOnStartUp(ui_->chbLaunchOnStartUp->isChecked());
}

// The mode has to be stored before UpdateButtons runs, since that method reads it from the
// configuration and not from the box. When read-only, the settings page therefore stays with the
// configured mode.
void TCfgForm::cbCommModeChange()
{
    if (!Attached(hCommMode))
        return;
    if (!ReadOnly() && Cfg())
        Cfg()->machine().SetCommunicationMode(ListCommModeAt(ui_->cbCommMode->currentIndex(), commModes_));
    UpdateButtons();
}

// --- lists ---

void TCfgForm::RefreshTypes()
{
    // Without a configuration the callback adds nothing and the list ends up empty.
    RefillList(*ui_->gridTypes, types_, [this](TLumoTextList& list) {
        if (Cfg())
            FillSupportedHws(Cfg()->supportedHws(), list, false);
    });
    UpdateButtons();
}

// Rebuilds the callers too, so code that changes the devices needs to call only this method.
// UpdateButtons runs again at the end of RefreshCallers, when both lists are new.
void TCfgForm::RefreshInstances()
{
    RefillList(*ui_->gridInstances, instances_, [this](TLumoTextList& list) {
        if (Cfg())
            FillHwInstances(Cfg()->hwInstances(), list);
    });
    UpdateButtons();
    RefreshCallers();
}

void TCfgForm::RefreshCallers()
{
    RefillList(*ui_->gridCallers, callers_, [this](TLumoTextList& list) {
        if (Cfg())
            FillCallers(Cfg()->callers(), list);
    });
    UpdateButtons();
}

// An empty reason hides the label, so the same call also takes a notice away.
void TCfgForm::SetReadOnlyReason(const std::string& reason)
{
    lblReadOnly_->setText(QString::fromStdString(reason));
    lblReadOnly_->setVisible(!reason.empty());
}

// Derives the button states from the text lists, so it must run after a list was refilled. Open
// and Edit need only a row and stay available when read-only, because the forms they open receive
// ReadOnly() as well. Adding a caller needs at least one device that it can refer to.
void TCfgForm::UpdateButtons()
{
    const bool editable = !ReadOnly();
    const bool anyInstance = !instances_.empty();
    const bool anyCaller = !callers_.empty();
    ui_->bbTypesOpen->setEnabled(!types_.empty());
    ui_->bbInstancesAdd->setEnabled(editable);
    ui_->bbInstancesCopy->setEnabled(anyInstance && editable);
    ui_->bbInstancesRemove->setEnabled(anyInstance && editable);
    ui_->bbInstancesEdit->setEnabled(anyInstance);
    ui_->bbCallersAdd->setEnabled(anyInstance && editable);
    ui_->bbCallersCopy->setEnabled(anyCaller && editable);
    ui_->bbCallersRemove->setEnabled(anyCaller && editable);
    ui_->bbCallersEdit->setEnabled(anyCaller);
    // Without a configuration the page for folders is shown.
    const bool tcpip = Cfg() && Cfg()->machine().communicationMode() == LumoCommMode::TCPIP;
    ui_->nbCommSetup->setCurrentIndex(tcpip ? CommSetupPort : CommSetupFiles);
}

void TCfgForm::LayOutMachinePage()
{
    // The folder and port rows sit in their own form layouts (one shown per
    // communication mode): all labels share one width, so that every field
    // of the page starts at the same place.
    QList<QLabel*> labels;
    // A row may have no label item, or one that is not a QLabel; both are skipped.
    for (int row = 0; row < ui_->layoutMachine->rowCount(); ++row)
        if (QLayoutItem* item = ui_->layoutMachine->itemAt(row, QFormLayout::LabelRole))
            if (auto* label = qobject_cast<QLabel*>(item->widget()))
                labels << label;
    labels << ui_->lblDirIn << ui_->lblDirOut << ui_->lblPort;
    // The widest label sets the width: with hints of 60, 85 and 70 each label gets a minimum of
    // 85.
    int width = 0;
    for (const QLabel* label : labels)
        width = std::max(width, label->sizeHint().width());
    for (QLabel* label : labels)
        label->setMinimumWidth(width);
    // The inner layouts take over the outer spacing and drop their margins; a margin would shift
    // their fields against those of the outer rows.
    for (QFormLayout* inner : {ui_->layoutCommFiles, ui_->layoutCommPort}) {
        inner->setHorizontalSpacing(ui_->layoutMachine->horizontalSpacing());
        inner->setVerticalSpacing(ui_->layoutMachine->verticalSpacing());
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setLabelAlignment(ui_->layoutMachine->labelAlignment());
    }
    // Only the page shown takes room: no gap above "Interval" in TCP/IP mode.
    const auto fitStack = [this] {
        // A stacked widget normally reserves room for its largest page. A page with the Ignored
        // policy does not count towards that size, so the stack shrinks to the current one.
        for (int i = 0; i < ui_->nbCommSetup->count(); ++i) {
            QWidget* page = ui_->nbCommSetup->widget(i);
            const QSizePolicy::Policy policy =
                i == ui_->nbCommSetup->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            page->setSizePolicy(policy, policy);
        }
        ui_->nbCommSetup->adjustSize();
    };
    // With Maximum the size hint is the upper limit of the height, so spare room on the page does
    // not stretch the stack.
    ui_->nbCommSetup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The sizes are set again on each switch. The direct call below covers the page that is
    // current already, for which no signal comes.
    connect(ui_->nbCommSetup, &QStackedWidget::currentChanged, this, fitStack);
    fitStack();
    // Numbers get a field of a number's width.
    const int numberWidth = fontMetrics().horizontalAdvance(QStringLiteral("2147483647")) + 30;
    for (TEdNum* number : {ui_->enPort, ui_->enReadInterval})
        number->setMaximumWidth(numberWidth);
    ui_->layoutCommPort->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // The stretch takes the rest of the row, so the number field keeps its place beside the label.
    ui_->layoutReadInterval->addStretch(1);
    // No handler in this class writes these four fields back.
    for (QLineEdit* fixed : {ui_->ebVersion, ui_->ebPOSAVersion, ui_->ebDirArchive, ui_->ebDirTmp})
        ShowAsFixedText(*fixed);
}

// Row numbers of the grid and of instances_ agree because RefillList fills both together. The
// callers of this method check for null. The device belongs to the configuration, so the pointer
// must not be used after a Delete.
TLumoHwInstance* TCfgForm::SelectedInstance() const
{
    return ListHwInstanceAt(ui_->gridInstances->currentRow(), instances_);
}

TLumoCaller* TCfgForm::SelectedCaller() const { return ListCallerAt(ui_->gridCallers->currentRow(), callers_); }

// --- supported types ---

void TCfgForm::bbTypesOpenClick()
{
    TLumoSupportedHw* supportedHw = ListSupportedHwAt(ui_->gridTypes->currentRow(), types_);
    if (!supportedHw)
        return;
    TTypeForm form;
    // The form gets the read-only state, so this button needs no check of its own.
    form.Init(SettingsStore(), ReadOnly(), Cfg());
    form.Load(supportedHw);
    form.ExecModal();
}

// --- hardware instances ---

void TCfgForm::bbInstancesAddClick()
{
    // The button is disabled in these cases too, but the slot can also be called directly.
    if (!Cfg() || ReadOnly())
        return;
    TTypeDialogForm chooser;
    chooser.Init(SettingsStore(), ReadOnly(), Cfg());
    if (chooser.ExecModal() != QDialog::Accepted)
        return;
    const TLumoSupportedHw* supportedHw = chooser.SelectedSupportedHw();
    if (!supportedHw)
        return;
    const TLumoHwType type = supportedHw->GetHwType();
    // Until Add takes it over, the new device belongs to this method: each early return below
    // discards it and leaves the configuration unchanged.
    std::unique_ptr<TLumoHwInstance> instance = CreateHwInstance(type, Cfg());
    if (!instance)
        return;
    // Defaults come first, so that they cannot undo the active state set next, and both come
    // before Load, which takes its values from this object.
    instance->SetDefaults();
    instance->SetActive(true);
    std::unique_ptr<TBaseInstanceForm> form = CreateInstanceForm(type);
    if (!form)
        return;
    form->Init(SettingsStore(), ReadOnly(), Cfg());
    // Null as the first argument tells the form that the values are for a new device and not for a
    // configured one.
    form->Load(nullptr, *instance);
    if (form->ExecModal() != QDialog::Accepted)
        return;
    // Must precede Add, because the pointer is empty once it has been moved from.
    form->Store(*instance);
    Cfg()->hwInstances().Add(std::move(instance));
    RefreshInstances();
}

void TCfgForm::bbInstancesCopyClick()
{
    // The selected device is only the source of the values; it is const here and stays as it is.
    const TLumoHwInstance* selected = SelectedInstance();
    if (!selected || !Cfg() || ReadOnly())
        return;
    std::unique_ptr<TBaseInstanceForm> form = CreateInstanceForm(selected->GetHwType());
    if (!form)
        return;
    form->Init(SettingsStore(), ReadOnly(), Cfg());
    form->Load(nullptr, *selected);
    if (form->ExecModal() != QDialog::Accepted)
        return;
    // The form hands over the finished copy together with its ownership, so no Store is needed
    // here. If it returns none, nothing is added.
    if (std::unique_ptr<TLumoHwInstance> copy = form->TakeEditCopy())
        Cfg()->hwInstances().Add(std::move(copy));
    RefreshInstances();
}

// There is no check of ReadOnly() here, so a device can be opened for viewing as well; the form is
// told through Init.
void TCfgForm::bbInstancesEditClick()
{
    TLumoHwInstance* selected = SelectedInstance();
    if (!selected)
        return;
    std::unique_ptr<TBaseInstanceForm> form = CreateInstanceForm(selected->GetHwType());
    if (!form)
        return;
    form->Init(SettingsStore(), ReadOnly(), Cfg());
    // The same device is passed twice: as the one being edited and as the source of the values.
    // Store later writes into that object, so it keeps its place in the configuration.
    form->Load(selected, *selected);
    if (form->ExecModal() != QDialog::Accepted)
        return;
    form->Store(*selected);
    RefreshInstances();
}

void TCfgForm::bbInstancesRemoveClick()
{
    TLumoHwInstance* selected = SelectedInstance();
    if (!selected || !Cfg() || ReadOnly())
        return;
    // Callers refer to a device by its id, so a device still in use is refused before the user is
    // asked to confirm. The search stops at the first such caller; if two use the device, the
    // second is named on the next attempt.
    for (const auto& caller : Cfg()->callers()) {
        if (caller->hwInstance() == selected->id()) {
            using namespace LumoDialogTextId;
            // The message itself names the caller to change first.
            std::string text = LumoDialogText(DeviceUsedByNamedCaller);
            // Each pass fills the first "%s" still left: the device id goes into the first one and
            // the caller id into the second. A text with fewer placeholders is accepted, since
            // replace at npos would throw.
            for (const std::string& name : {selected->id(), caller->id()})
                if (const std::size_t at = text.find("%s"); at != std::string::npos)
                    text.replace(at, 2, name);
            MessDlgEx("", text, LumoDialogText(DeviceUsedByCaller), mtError, MsgDlgButtons({mbCancel}), 0);
            return;
        }
    }
    if (!ConfirmRemove())
        return;
    TLumoHwInstances& instances = Cfg()->hwInstances();
    // The list must be refreshed directly afterwards, because instances_ still has a row for the
    // device just removed. The selected pointer is not used again.
    instances.Delete(instances.IndexOf(selected));
    RefreshInstances();
}

// --- callers ---

void TCfgForm::bbCallersAddClick()
{
    if (!Cfg() || ReadOnly())
        return;
    // Built before the dialog, so that Load shows the values of a fresh caller. With its scripts
    // empty, the form starts with the default scripts of the device shown.
    auto caller = std::make_unique<TLumoCaller>(Cfg());
    TCallerForm form;
    form.Init(SettingsStore(), ReadOnly(), Cfg());
    form.Load(nullptr, *caller);
    if (form.ExecModal() != QDialog::Accepted)
        return;
    form.Store(*caller);
    Cfg()->callers().Add(std::move(caller));
    RefreshCallers();
}

// The form shows the selected caller, and a new object is created only after OK. Because Load gets
// null as the edited caller, the id check includes the source, and the copy needs an id of its
// own.
void TCfgForm::bbCallersCopyClick()
{
    const TLumoCaller* selected = SelectedCaller();
    if (!selected || !Cfg() || ReadOnly())
        return;
    TCallerForm form;
    form.Init(SettingsStore(), ReadOnly(), Cfg());
    form.Load(nullptr, *selected);
    if (form.ExecModal() != QDialog::Accepted)
        return;
    auto caller = std::make_unique<TLumoCaller>(Cfg());
    form.Store(*caller);
    Cfg()->callers().Add(std::move(caller));
    RefreshCallers();
}

// When read-only, the form opens with its OK button disabled, so pressing it cannot lead to Store.
void TCfgForm::bbCallersEditClick()
{
    TLumoCaller* selected = SelectedCaller();
    if (!selected)
        return;
    TCallerForm form;
    form.Init(SettingsStore(), ReadOnly(), Cfg());
    form.Load(selected, *selected);
    if (form.ExecModal() != QDialog::Accepted)
        return;
    form.Store(*selected);
    // The id or another displayed value may have changed, so the rows are built anew.
    RefreshCallers();
}

void TCfgForm::bbCallersRemoveClick()
{
    TLumoCaller* selected = SelectedCaller();
    // The question stands last in the condition: it is asked only when there is a caller that may
    // be removed.
    if (!selected || !Cfg() || ReadOnly() || !ConfirmRemove())
        return;
    TLumoCallers& callers = Cfg()->callers();
    callers.Delete(callers.IndexOf(selected));
    RefreshCallers();
}

// The accessors hand out widgets that belong to the form; callers must not delete them or keep
// them longer than the form.
QTabWidget* TCfgForm::pgcMain() const { return ui_->pgcMain; }
QWidget* TCfgForm::tsMachine() const { return ui_->tsMachine; }
QWidget* TCfgForm::tsSupportedHws() const { return ui_->tsSupportedHws; }
QWidget* TCfgForm::tsHwInstances() const { return ui_->tsHwInstances; }
QWidget* TCfgForm::tsCallers() const { return ui_->tsCallers; }
QLineEdit* TCfgForm::ebVersion() const { return ui_->ebVersion; }
QLineEdit* TCfgForm::ebPOSAVersion() const { return ui_->ebPOSAVersion; }
QLineEdit* TCfgForm::ebDirArchive() const { return ui_->ebDirArchive; }
QLineEdit* TCfgForm::ebDirTmp() const { return ui_->ebDirTmp; }
QLineEdit* TCfgForm::ebDirIn() const { return ui_->ebDirIn; }
QLineEdit* TCfgForm::ebDirOut() const { return ui_->ebDirOut; }
QCheckBox* TCfgForm::chbArchive() const { return ui_->chbArchive; }
QCheckBox* TCfgForm::chbLaunchOnStartUp() const { return ui_->chbLaunchOnStartUp; }
QComboBox* TCfgForm::cbCommMode() const { return ui_->cbCommMode; }
QStackedWidget* TCfgForm::nbCommSetup() const { return ui_->nbCommSetup; }
TEdNum* TCfgForm::enPort() const { return ui_->enPort; }
TEdNum* TCfgForm::enReadInterval() const { return ui_->enReadInterval; }
QListWidget* TCfgForm::gridTypes() const { return ui_->gridTypes; }
QListWidget* TCfgForm::gridInstances() const { return ui_->gridInstances; }
QListWidget* TCfgForm::gridCallers() const { return ui_->gridCallers; }
QPushButton* TCfgForm::bbTypesOpen() const { return ui_->bbTypesOpen; }
QPushButton* TCfgForm::bbInstancesAdd() const { return ui_->bbInstancesAdd; }
QPushButton* TCfgForm::bbInstancesCopy() const { return ui_->bbInstancesCopy; }
QPushButton* TCfgForm::bbInstancesEdit() const { return ui_->bbInstancesEdit; }
QPushButton* TCfgForm::bbInstancesRemove() const { return ui_->bbInstancesRemove; }
QPushButton* TCfgForm::bbCallersAdd() const { return ui_->bbCallersAdd; }
QPushButton* TCfgForm::bbCallersCopy() const { return ui_->bbCallersCopy; }
QPushButton* TCfgForm::bbCallersEdit() const { return ui_->bbCallersEdit; }
QPushButton* TCfgForm::bbCallersRemove() const { return ui_->bbCallersRemove; }
