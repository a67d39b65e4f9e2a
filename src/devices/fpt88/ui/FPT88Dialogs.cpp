/*
 * Builds the pages of the FPT88 device dialog, shows an instance in them and writes edits back to
 * the edit copy. The constructor fills the choice lists, creates the controls and connects them;
 * FillControls loads an instance without the load counting as an edit, and AfterChange brings the
 * VAT rate column in line with the chosen kinds. The handlers ask EditCopyFPT88 for the copy each
 * time and write nothing when there is none. Buttons lead on to the folder choice, the device
 * reset and the payments form.
 */
#include "devices/fpt88/ui/FPT88Dialogs.h"

#include "deviceedge/FileExchange.h"
#include "devices/fpt88/LumoFPT88SupportedHw.h"
#include "devices/fpt88/POSSFPT88Request.h"
#include "framework/LumoCfg.h"
#include "framework/ui/LumoDeviceFields.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoFormFactories.h"
#include "framework/ui/LumoListTexts.h"
#include "framework/ui/LumoNumEdit.h"
#include "library/ui/Edit.h"
#include "library/ui/GMessDlg.h"
#include "platform/Guid.h"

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
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>
#include <vector>

namespace {
// The key under which the instance keeps a level's stored kind.
std::string VatLevelFlagKey(int id) { return "vatSetup/level" + std::to_string(id) + "/flag"; }

// The object name is what findChild and style sheets go by, so renaming a field can break code
// that looks it up.
TEdNum* DecimalEdit(const QString& name, int decimals)
{
    auto* edit = NewDecimalEdit(decimals, true);
    edit->setObjectName(name);
    return edit;
}

// The default is set before the constructor connects the change handlers, so it does not reach the
// edit copy; FillControls later replaces it with the instance's value.
TEdNum* WaitEdit(const char* name)
{
    auto* edit = NewWaitEdit();
    edit->setObjectName(name);
    edit->SetAsInteger(fpt88::DefaultWaitMs);
    return edit;
}

// The signals stay blocked during the load, so showing a value is not taken for an edit by the
// user.
void ShowValue(TEdNum& edit, long double value)
{
    const QSignalBlocker block(&edit);
    edit.LoadValue(value);
}

using filedeviceui::Button;
using filedeviceui::ShowAmount;
using filedeviceui::ShowInteger;

}  // namespace

void RegisterFPT88Dialogs()
{
    // A factory is registered, not a form: each call of it makes a new dialog.
    RegisterInstanceForm(LumoHw::FPT88, [] { return std::make_unique<TFPT88InstanceForm>(); });
}

// --- the device dialog ---

TFPT88InstanceForm::TFPT88InstanceForm() : TFileDeviceInstanceForm("FPT88InstanceForm")
{
    // Both lists must be filled before ShowTextList puts them into the combo boxes. The handlers
    // later turn a combo index back into a value through the same lists, so their order must not
    // change while the form lives.
    FillFPT88VatGroupKinds(flags_);
    FillFPT88Drawers(drawers_);

    // Připojení
    auto* connection = new QWidget;
    connection->setObjectName("tsConnection");
    auto* grid = new QGridLayout(connection);
    enResponseWait = WaitEdit("enResponseWait");
    enTestWait = WaitEdit("enTestWait");
    bbTest = Button("bbTest", QStringLiteral("Identifikace HW"));
    filedeviceui::AddPathRow(*grid, 0, QStringLiteral("Cesta fpc_req.txt"), ebFpcReqTxt, "ebFpcReqTxt", btnFpcReqTxt,
                             "btnFpcReqTxt");
    filedeviceui::AddPathRow(*grid, 1, QStringLiteral("Cesta fpc_resp.txt"), ebFpcRespTxt, "ebFpcRespTxt",
                             btnFpcRespTxt, "btnFpcRespTxt");
    filedeviceui::AddWaitRow(*grid, 2, QStringLiteral("Na odpověď čekat max."), enResponseWait);
    filedeviceui::AddWaitRow(*grid, 3, QStringLiteral("Na test spojení čekat max."), enTestWait);
    grid->addWidget(bbTest, 4, 1);
    // Row 5 is empty and takes the spare height, which keeps the rows above it together at the
    // top.
    grid->setRowStretch(5, 1);
    PageControlMain()->addTab(connection, QStringLiteral("Připojení"));

    // DPH
    auto* vat = new QWidget;
    vat->setObjectName("tsVat");
    auto* vatGrid = new QGridLayout(vat);
    auto* codeHeading = new QLabel(QStringLiteral("Kód hladiny"));
    vatGrid->addWidget(codeHeading, 0, 0);
    vatGrid->addWidget(new QLabel(QStringLiteral("Sazba hladiny v %")), 0, 1);
    vatGrid->addWidget(new QLabel(QStringLiteral("Příznak")), 0, 2);
    // Controls are indexed from 0, level ids and grid rows from 1, since row 0 holds the headings:
    // i = 0 makes "enVatLevel1Rate" in row 1 for level 1.
    for (int i = 0; i < 5; ++i) {
        auto* code = filedeviceui::VatLevelCode(i, *codeHeading);
        enVatLevelRate[i] = DecimalEdit(QString("enVatLevel%1Rate").arg(i + 1), 2);
        // The shown "=" or "-" is never typed either.
        ebVatLevelRateText[i] = new QLineEdit;
        SetEditReadOnly(*ebVatLevelRateText[i], true);
        ebVatLevelRateText[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ebVatLevelRateText[i]->setObjectName(QString("ebVatLevel%1RateText").arg(i + 1));
        // The number field and the text field share one grid cell; AfterChange decides which of
        // them is on top.
        stVatLevelRate[i] = new QStackedWidget;
        stVatLevelRate[i]->addWidget(enVatLevelRate[i]);
        stVatLevelRate[i]->addWidget(ebVatLevelRateText[i]);
        cbVatLevelFlag[i] = new QComboBox;
        cbVatLevelFlag[i]->setObjectName(QString("cbVatLevel%1Flag").arg(i + 1));
        ShowTextList(*cbVatLevelFlag[i], flags_);
        vatGrid->addWidget(code, i + 1, 0);
        vatGrid->addWidget(stVatLevelRate[i], i + 1, 1);
        vatGrid->addWidget(cbVatLevelFlag[i], i + 1, 2);
        // A local of its own, captured by value like i: the handler runs long after the loop has
        // ended.
        const int id = i + 1;
        BindVatRate(id);
        connect(cbVatLevelFlag[i], qOverload<int>(&QComboBox::activated), this, [this, id, i] {
            auto* copy = EditCopyFPT88();
            // TakeStoredChoice is asked first; when it returns true, the flag is not set from the
            // list index, which may not stand for the stored kind.
            if (copy && !TakeStoredChoice(*cbVatLevelFlag[i], copy->storedChoices(), VatLevelFlagKey(id),
                                          copy->vatSetup.Level(id).flag))
                copy->vatSetup.Level(id).flag = ListFPT88VatGroupKindAt(cbVatLevelFlag[i]->currentIndex(), flags_);
            // Runs even without an edit copy, so that the rate cell follows the combo box.
            AfterChange();
        });
    }
    vatGrid->setRowStretch(6, 1);
    // The columns keep their own width; the room left stays right of them.
    vatGrid->setColumnStretch(3, 1);
    PageControlMain()->addTab(vat, QStringLiteral("DPH"));

    PageControlMain()->addTab(filedeviceui::NewPaymentsPage(btnPayments), QStringLiteral("Platidla"));

    // Zaokrouhlování
    auto* rounding = new QWidget;
    rounding->setObjectName("tsRounding");
    auto* roundLayout = new QVBoxLayout(rounding);
    // The member pointer names a setting without tying it to an instance. The handlers apply it to
    // whatever edit copy exists when they run, so no pointer into an older copy is kept.
    struct TGroup {
        const char* caption;
        const char* prefix;
        int minimalDecimals;
        int borderDecimals;
        TRoundEdits* edits;
        TLumoFPT88RoundCfg TLumoFPT88HwInstance::*setting;
    };
    // The border field has one decimal more than the smallest value, so half a step can be
    // entered: 0.00005 for a step of 0.0001, and 0.005 for a step of 0.01.
    const TGroup groups[] = {
        {"Jednotková cena položky", "enItemUnitPriceRound", 4, 5, &unitPriceRound, &TLumoFPT88HwInstance::itemUnitPriceRound},
        {"Množství položky", "enItemQuantityRound", 4, 5, &quantityRound, &TLumoFPT88HwInstance::itemQuantityRound},
        {"Cena celkem prodeje", "enTotalRound", 2, 3, &totalRound, &TLumoFPT88HwInstance::totalRound},
    };
    for (const auto& g : groups) {
        auto* box = new QGroupBox(QString::fromUtf8(g.caption));
        auto* form = new QFormLayout(box);
        g.edits->minimal = DecimalEdit(QString(g.prefix) + "Minimal", g.minimalDecimals);
        g.edits->upBorder = DecimalEdit(QString(g.prefix) + "UpBorder", g.borderDecimals);
        g.edits->include = new QCheckBox(QStringLiteral("včetně"));
        g.edits->include->setObjectName(QString(g.prefix) + "UpBorderInclude");
        form->addRow(QStringLiteral("minimalní nenulová hodnota"), g.edits->minimal);
        form->addRow(QStringLiteral("hranice zaokrouhlení nahoru"), g.edits->upBorder);
        form->addRow(QString(), g.edits->include);
        roundLayout->addWidget(box);
        // The groups array ends with the constructor, so the handlers capture copies of its two
        // pointers and not g. The edits pointer leads to a member of the form and stays valid as
        // long as the form does.
        auto* edits = g.edits;
        auto setting = g.setting;
        // The smallest value is stored as a Currency through its raw integer. The border can have
        // five decimals and is taken over as a plain value; FillControls shows each in the same
        // way.
        OnNumEditChange(*edits->minimal, this, [this, edits, setting] {
            if (auto* copy = EditCopyFPT88())
                (copy->*setting).minimal = Currency::fromRaw(ScaledValue(*edits->minimal));
        });
        OnNumEditChange(*edits->upBorder, this, [this, edits, setting] {
            if (auto* copy = EditCopyFPT88())
                (copy->*setting).upBorder = edits->upBorder->GetValue();
        });
        // clicked comes from the user and not from setChecked, so FillControls can set the box
        // without writing back.
        connect(edits->include, &QCheckBox::clicked, this, [this, edits, setting] {
            if (auto* copy = EditCopyFPT88())
                (copy->*setting).upBorderIncl = edits->include->isChecked();
        });
    }
    roundLayout->addStretch();
    PageControlMain()->addTab(rounding, QStringLiteral("Zaokrouhlování"));

    // Jiné
    auto* other = new QWidget;
    other->setObjectName("tsOther");
    auto* otherForm = new QFormLayout(other);
    cbADrO = new QComboBox;
    cbADrO->setObjectName("cbADrO");
    ShowTextList(*cbADrO, drawers_);
    chbAutoDrawerOpening = new QCheckBox(QStringLiteral("otevírat automaticky"));
    chbAutoDrawerOpening->setObjectName("chbAutoDrawerOpening");
    chbSingleCommandInvoicePayment = new QCheckBox(QStringLiteral("firmware 2.02.4614 alebo nižší"));
    chbSingleCommandInvoicePayment->setObjectName("chbSingleCommandInvoicePayment");
    bbReset = Button("bbReset", QStringLiteral("Reset zařízení"));
    auto* drawerRow = new QHBoxLayout;
    drawerRow->addWidget(cbADrO);
    drawerRow->addWidget(chbAutoDrawerOpening);
    otherForm->addRow(QStringLiteral("Zásuvka"), drawerRow);
    otherForm->addRow(QString(), chbSingleCommandInvoicePayment);
    otherForm->addRow(QString(), bbReset);
    PageControlMain()->addTab(other, QStringLiteral("Jiné"));

    // Every change reaches the edit copy at once.
    connect(ebFpcReqTxt, &QLineEdit::textChanged, this, [this] {
        if (auto* copy = EditCopyFPT88())
            copy->FPConnectorInputFileName = ebFpcReqTxt->text().toStdString();
    });
    connect(ebFpcRespTxt, &QLineEdit::textChanged, this, [this] {
        if (auto* copy = EditCopyFPT88())
            copy->FPConnectorOutputFileName = ebFpcRespTxt->text().toStdString();
    });
    OnNumEditChange(*enResponseWait, this, [this] {
        if (auto* copy = EditCopyFPT88())
            copy->responseWaitTime = NumEditValue(*enResponseWait);
    });
    OnNumEditChange(*enTestWait, this, [this] {
        if (auto* copy = EditCopyFPT88())
            copy->checkReadyWaitTime = NumEditValue(*enTestWait);
    });
    connect(cbADrO, qOverload<int>(&QComboBox::activated), this, [this] {
        auto* copy = EditCopyFPT88();
        // As with the VAT kinds, the list index is used only when TakeStoredChoice has not settled
        // the choice.
        if (copy && !TakeStoredChoice(*cbADrO, copy->storedChoices(), "defaultDrawer", copy->defaultDrawer))
            copy->defaultDrawer = ListFPT88DrawerAt(cbADrO->currentIndex(), drawers_);
    });
    connect(chbAutoDrawerOpening, &QCheckBox::clicked, this, [this] {
        if (auto* copy = EditCopyFPT88())
            copy->autoDrawerOpening = chbAutoDrawerOpening->isChecked();
    });
    connect(chbSingleCommandInvoicePayment, &QCheckBox::clicked, this, [this] {
        if (auto* copy = EditCopyFPT88())
            copy->singleCommandInvoicePayment = chbSingleCommandInvoicePayment->isChecked();
    });
    connect(btnFpcReqTxt, &QPushButton::clicked, this,
            [this] { ChooseFileFor(ebFpcReqTxt, "Cesta fpc_req.txt", "fpc_req.txt"); });
    connect(btnFpcRespTxt, &QPushButton::clicked, this,
            [this] { ChooseFileFor(ebFpcRespTxt, "Cesta fpc_resp.txt", "fpc_resp.txt"); });
    // A double click in the path field does the same as the button beside it.
    OnDoubleClick(*ebFpcReqTxt, [this] { ChooseFileFor(ebFpcReqTxt, "Cesta fpc_req.txt", "fpc_req.txt"); });
    OnDoubleClick(*ebFpcRespTxt, [this] { ChooseFileFor(ebFpcRespTxt, "Cesta fpc_resp.txt", "fpc_resp.txt"); });
    connect(bbTest, &QPushButton::clicked, this, [this] { bbTestClick(); });
    connect(bbReset, &QPushButton::clicked, this, [this] { bbResetClick(); });
    connect(btnPayments, &QPushButton::clicked, this, [this] { btnPaymentsClick(); });
}

// Loads the controls only; the rate cells are switched between number and text by AfterChange.
void TFPT88InstanceForm::FillControls(const TLumoFPT88HwInstance& instance)
{
    {
        // textChanged also fires on setText. Without the blockers, loading the paths would run the
        // handlers and write into the edit copy.
        const QSignalBlocker a(ebFpcReqTxt), b(ebFpcRespTxt);
        ebFpcReqTxt->setText(QString::fromStdString(instance.FPConnectorInputFileName));
        ebFpcRespTxt->setText(QString::fromStdString(instance.FPConnectorOutputFileName));
    }
    ShowInteger(*enResponseWait, instance.responseWaitTime);
    ShowInteger(*enTestWait, instance.checkReadyWaitTime);
    for (int i = 0; i < 5; ++i) {
        const auto& level = instance.vatSetup.Level(i + 1);
        // The rate is handed over as its raw integer, so no floating-point step can alter it on
        // the way to the field.
        ShowAmount(*enVatLevelRate[i], level.rate.raw());
        const QSignalBlocker block(cbVatLevelFlag[i]);
        cbVatLevelFlag[i]->setCurrentIndex(ListIndexOfFPT88VatGroupKind(level.flag, flags_));
        // Comes after the index is set, so that setting the index cannot undo what is shown for a
        // stored choice.
        ShowStoredChoice(*cbVatLevelFlag[i], instance.storedChoices(), VatLevelFlagKey(i + 1));
    }
    // Pairs each group of fields with its setting. The order does not matter, but a wrong pairing
    // would show one setting under another's caption.
    const std::pair<TRoundEdits*, const TLumoFPT88RoundCfg*> rounds[] = {
        {&unitPriceRound, &instance.itemUnitPriceRound},
        {&quantityRound, &instance.itemQuantityRound},
        {&totalRound, &instance.totalRound}};
    for (const auto& [edits, round] : rounds) {
        ShowAmount(*edits->minimal, round->minimal.raw());
        ShowValue(*edits->upBorder, round->upBorder);
        edits->include->setChecked(round->upBorderIncl);
    }
    {
        const QSignalBlocker block(cbADrO);
        cbADrO->setCurrentIndex(ListIndexOfFPT88Drawer(instance.defaultDrawer, drawers_));
    }
    ShowStoredChoice(*cbADrO, instance.storedChoices(), "defaultDrawer");
    // No blocker is needed here, because the check box handlers listen to clicked, which
    // setChecked does not send.
    chbAutoDrawerOpening->setChecked(instance.autoDrawerOpening);
    chbSingleCommandInvoicePayment->setChecked(instance.singleCommandInvoicePayment);
}

// Normal shows the rate field, NonTaxable shows "=", and any other kind shows "-". The number in
// the hidden rate field is left alone, so it is there again when the kind goes back to Normal.
void TFPT88InstanceForm::AfterChange()
{
    for (int i = 0; i < 5; ++i) {
        // A stored kind the list lacks runs as the kind the instance holds.
        const auto* copy = EditCopyFPT88();
        // The edit copy takes precedence over the combo box; the list index is used only when
        // there is no copy.
        const auto kind = copy ? copy->vatSetup.Level(i + 1).flag
                               : ListFPT88VatGroupKindAt(cbVatLevelFlag[i]->currentIndex(), flags_);
        if (kind == FPT88VatFlag::Normal) {
            stVatLevelRate[i]->setCurrentWidget(enVatLevelRate[i]);
        } else {
            ebVatLevelRateText[i]->setText(kind == FPT88VatFlag::NonTaxable ? "=" : "-");
            stVatLevelRate[i]->setCurrentWidget(ebVatLevelRateText[i]);
        }
    }
}

void TFPT88InstanceForm::ChooseFileFor(QLineEdit* edit, const std::string& caption, const std::string& fileName)
{
    // The browser opens on the folder the field names, or on the folder of
    // the file path it holds.
    const std::string text = edit->text().toStdString();
    // With the error code, a path that does not exist or cannot be read makes is_directory return
    // false instead of throwing, and the text is then treated as a file path.
    std::error_code ec;
    const std::string start = !text.empty() && std::filesystem::is_directory(text, ec) ? text : devcommon::FolderOf(text);
    // Without a ChooseFolder function the result is empty, just as when no folder comes back, and
    // the field keeps its text.
    std::string folder = ChooseFolder ? ChooseFolder(caption, start) : std::string();
    if (folder.empty())
        return;
    // Either kind of separator at the end is accepted: "C:/fpc" gets a "/" and becomes
    // "C:/fpc/fpc_req.txt", while "C:\" is left as it is.
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '/';
    // setText fires textChanged, and that handler stores the path in the edit copy, so nothing
    // more is written here.
    edit->setText(QString::fromStdString(folder + fileName));
}

void TFPT88InstanceForm::bbResetClick()
{
    // The connector echoes the request's id in its answer.
    const std::string requestId = platform::NewGuidText();
    // Both functions refer to the local requestId, which the answer is checked against, so they
    // may be called only until this method returns.
    RunReset<TPOSSFPT88Request, TPOSSFPT88Response>(
        [&](const std::string& fileName) { TLumoFPT88SupportedHw::WriteResetRequest(fileName, requestId); },
        [&](const std::string& answerFile) {
            // Starts as an error: an answer file that cannot be read leaves the flag untouched,
            // and the reset then counts as failed.
            bool error = true;
            TLumoFPT88SupportedHw::CheckResetAnswer(answerFile, requestId, error);
            return error;
        });
}

void TFPT88InstanceForm::btnPaymentsClick()
{
    TFPT88PaymentsForm form;
    // Init must come before ExecModal. The payments form gets the pointer to this dialog's edit
    // copy, which may be null, and not a second copy.
    form.Init(SettingsStore(), ReadOnly(), Cfg(), EditCopyFPT88());
    form.ExecModal();
}
