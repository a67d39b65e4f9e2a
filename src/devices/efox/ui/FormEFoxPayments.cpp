/*
 * Edits the tenders directly in the lists held by an EFox instance, so closing the list form has
 * nothing left to save or undo. The list form picks the ordinary or the registered list by the
 * instance's registration mode, shows it through a text list that refers to the tender objects,
 * and rebuilds that text list after each change. Adding and editing pass one tender to the
 * single-tender form, which copies it into controls and writes it back only when the caller calls
 * SaveTender after OK. Printer services work on the controls of that form, not on the stored
 * tender.
 */
#include "devices/efox/ui/FormEFoxPayments.h"

#include "devices/efox/ui/EFoxDialogSupport.h"
#include "framework/ui/LumoDeviceFields.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoListTexts.h"
#include "framework/ui/LumoNumEdit.h"
#include "framework/ui/LumoUiTexts.h"
#include "library/ui/GMessDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QSizePolicy>
#include <QVBoxLayout>

#include <algorithm>

using namespace efoxui;

void FillEFoxTenders(const TLumoEFoxPaymentsSetup& tenders, int limit, int primaryId, TLumoTextList& list)
{
    FillObjects(
        tenders, list,
        [primaryId](const TLumoEFoxPaymentsSetupItem& tender) {
            // The primary tender is recognised by its number alone: with primaryId 1, the tender
            // with code 1 gets the mark wherever it stands in the list.
            return EFoxTenderCaption(tender.Code, tender.Name, tender.Code == primaryId);
        },
        limit);
}

// Returns the stored tender itself, not a copy, so changes made through the pointer reach the
// instance. The callers check for null, which covers a list without a selected row.
TLumoEFoxPaymentsSetupItem* ListEFoxTenderAt(int index, const TLumoTextList& list)
{
    return ListObjectAt<TLumoEFoxPaymentsSetupItem>(index, list);
}

// ---------------------------------------------------------------- one tender

TEFoxPaymentForm::TEFoxPaymentForm(QWidget* parent) : TBaseForm(QStringLiteral("EFoxPaymentForm"), parent)
{
    setWindowTitle(QStringLiteral("Platidlo"));
    setMinimumSize(380, 220);
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget;
    auto* symbols = new QWidget;
    auto* form = new QFormLayout(symbols);
    enId = NewIntegerEdit(0);
    // The upper limit of 99 also keeps the number within the single byte that SaveTender casts it
    // to.
    SetNumEditRange(*enId, 0, 99);
    enId->setObjectName("enId");
    chbPrimary = new QCheckBox(QStringLiteral("primární"));
    chbPrimary->setObjectName("chbPrimary");
    // Only an indicator: enIdChange derives it from the number, so the user must not set it by
    // hand.
    chbPrimary->setEnabled(false);
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(enId);
    idRow->addWidget(chbPrimary);
    form->addRow(QStringLiteral("Platidlo"), idRow);
    ebSymbol = new QLineEdit;
    ebSymbol->setObjectName("ebSymbol");
    pnlDevice = new QWidget;
    pnlDevice->setObjectName("pnlDevice");
    auto* deviceButtons = new QHBoxLayout(pnlDevice);
    deviceButtons->setContentsMargins(0, 0, 0, 0);
    btnPaymentTypeRead = new QPushButton(QStringLiteral("↓"));
    btnPaymentTypeRead->setObjectName("btnPaymentTypeRead");
    btnPaymentTypeRead->setToolTip(QStringLiteral("Načíst ze zařízení"));
    btnPaymentTypeWrite = new QPushButton(QStringLiteral("↑"));
    btnPaymentTypeWrite->setObjectName("btnPaymentTypeWrite");
    btnPaymentTypeWrite->setToolTip(QStringLiteral("Zapsat do zařízení"));
    // The arrows keep their width and never answer the Enter key: that is OK's.
    for (QPushButton* button : {btnPaymentTypeRead, btnPaymentTypeWrite}) {
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        deviceButtons->addWidget(button);
    }
    auto* symbolRow = new QHBoxLayout;
    symbolRow->addWidget(ebSymbol);
    symbolRow->addWidget(pnlDevice);
    form->addRow(QStringLiteral("Symbol"), symbolRow);
    mePOSASymbols = new QPlainTextEdit;
    mePOSASymbols->setObjectName("mePOSASymbols");
    form->addRow(QStringLiteral("Symboly (v Ledra)"), mePOSASymbols);
    pages->addTab(symbols, QStringLiteral("Symboly"));

    auto* rounding = new QWidget;
    const TRoundEdits round = AddRoundFields(*rounding, QStringLiteral("ItemRound"));
    enItemRoundMinimal = round.minimal;
    enItemRoundUpBorder = round.upBorder;
    chbItemRoundUpBorderInclude = round.include;
    pages->addTab(rounding, QStringLiteral("Zaokrouhlování"));
    layout->addWidget(pages);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    bbOK = new QPushButton(QStringLiteral("OK"));
    bbOK->setObjectName("bbOK");
    bbOK->setDefault(true);
    bbCancel = new QPushButton(QStringLiteral("Zpět"));
    bbCancel->setObjectName("bbCancel");
    buttons->addWidget(bbOK);
    buttons->addWidget(bbCancel);
    layout->addLayout(buttons);

    // Start values only; LoadTender replaces both with the amounts of the tender.
    ShowScaled(*enItemRoundMinimal, 100);
    ShowScaled(*enItemRoundUpBorder, 50);
    connect(bbOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(bbCancel, &QPushButton::clicked, this, [this] { reject(); });
    OnNumEditChange(*enId, this, [this] { enIdChange(); });
    connect(btnPaymentTypeRead, &QPushButton::clicked, this, [this] { btnPaymentTypeReadClick(); });
    connect(btnPaymentTypeWrite, &QPushButton::clicked, this, [this] { btnPaymentTypeWriteClick(); });
}

void TEFoxPaymentForm::Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg)
{
    TBaseForm::Init(settingsStore, readOnly, cfg);
    // Without OK the form can only be left by rejecting it, so the callers never reach SaveTender
    // in read-only mode. The device buttons are blocked as well, and the tender can still be
    // viewed.
    bbOK->setEnabled(!readOnly);
    btnPaymentTypeRead->setEnabled(!readOnly);
    btnPaymentTypeWrite->setEnabled(!readOnly);
}

bool TEFoxPaymentForm::RegMode() const
{
    // Without an instance the answer is false, so the form behaves as in the ordinary mode until
    // LoadTender has run.
    return instance_ && instance_->paymentsRegMode == EFoxPaymentsRegMode::Reg;
}

void TEFoxPaymentForm::enIdChange()
{
    // The primary number depends on the mode: 1 among registered tenders, 0 otherwise. Number 1 is
    // therefore marked in registration mode and unmarked outside it.
    chbPrimary->setChecked(NumEditValue(*enId) == (RegMode() ? 1 : 0));
}

void TEFoxPaymentForm::FormShow()
{
    TBaseForm::FormShow();
    // Reading and writing a tender name in the printer is offered only for registered tenders.
    pnlDevice->setVisible(RegMode());
}

void TEFoxPaymentForm::LoadTender(const TLumoEFoxPaymentsSetupItem& tender, TLumoEFoxHwInstance* instance)
{
    // Set first, because the primary mark and the device panel below depend on the instance's
    // mode. The form keeps the bare pointer without owning it, so the instance must outlive the
    // form's use.
    instance_ = instance;
    SetNumEditValue(*enId, tender.Code);
    ebSymbol->setText(QString::fromStdString(tender.Name));
    QStringList lines;
    for (const auto& symbol : tender.Symbols)
        lines << QString::fromStdString(symbol);
    mePOSASymbols->setPlainText(lines.join('\n'));
    ShowAmount(*enItemRoundMinimal, tender.Round.minimal);
    ShowAmount(*enItemRoundUpBorder, tender.Round.upBorder);
    chbItemRoundUpBorderInclude->setChecked(tender.Round.upBorderIncl);
    // Called directly because the mark depends on the mode as well as the number, and must be
    // right even if setting the number changed nothing.
    enIdChange();
    pnlDevice->setVisible(RegMode());
}

void TEFoxPaymentForm::SaveTender(TLumoEFoxPaymentsSetupItem& tender) const
{
    tender.Code = static_cast<std::uint8_t>(NumEditValue(*enId));
    tender.Name = ebSymbol->text().toStdString();
    // The list is rebuilt from the text, so the old symbols must go first or they would be
    // doubled.
    tender.Symbols.clear();
    const QString text = mePOSASymbols->toPlainText();
    // Splitting an empty text would give one empty line, and a tender without symbols would be
    // stored with one blank symbol.
    if (!text.isEmpty())
        for (const QString& line : text.split('\n'))
            tender.Symbols.push_back(line.toStdString());
    tender.Round.minimal = AmountOf(*enItemRoundMinimal);
    tender.Round.upBorder = AmountOf(*enItemRoundUpBorder);
    tender.Round.upBorderIncl = chbItemRoundUpBorderInclude->isChecked();
}

void TEFoxPaymentForm::btnPaymentTypeReadClick()
{
    if (!instance_)
        return;
    const std::string number = std::to_string(NumEditValue(*enId));
    TLumoEFoxHwPaymentsSetup tenders;
    // The first lambda builds the request for the one number shown, the second parses the answer
    // into the local tenders. Nothing reaches the instance's lists here; the name lands only in
    // the edit field and is stored with OK.
    const auto outcome = RunService(
        *this, *instance_, "načtení nastavení platidla",
        [&](const auto& d, const auto& i, auto& r) { d.BuildGetPaymentTypesRequest(i, r, {number}); },
        [&](const auto& d, const auto& r) { return d.ReadGetPaymentTypesResponse(r, tenders); });
    // A service that did not run leaves the name as it was, with no further message from here.
    if (!outcome.ran)
        return;
    if (outcome.failed) {
        ShowError();
        return;
    }
    const auto* tender = tenders.FindById(static_cast<std::uint8_t>(NumEditValue(*enId)));
    // An answer without this number clears the name, so the field does not keep a text the printer
    // did not report.
    ebSymbol->setText(tender ? QString::fromStdString(tender->Name) : QString());
}

void TEFoxPaymentForm::btnPaymentTypeWriteClick()
{
    if (!instance_)
        return;
    const std::string number = std::to_string(NumEditValue(*enId));
    const std::string name = ebSymbol->text().toStdString();
    // Sends the name and number as they stand in the controls, even if not yet stored. Leaving the
    // form with Zpět afterwards discards them in the instance but does not take them back from the
    // printer.
    const auto outcome = RunService(
        *this, *instance_, "zápis nastavení platidla",
        [&](const auto& d, const auto& i, auto& r) { d.BuildSetPaymentTypeRequest(i, r, name, number); },
        [](const auto& d, const auto& r) { return d.ReadSimpleResponse(r); });
    if (outcome.ran && outcome.failed)
        ShowError();
}

// ---------------------------------------------------------------- the list

TEFoxPaymentsForm::TEFoxPaymentsForm(QWidget* parent) : TBaseForm(QStringLiteral("EFoxPaymentsForm"), parent)
{
    setWindowTitle(QStringLiteral("Platidla"));
    auto* layout = new QHBoxLayout(this);
    gridPayments = new QListWidget;
    gridPayments->setObjectName("gridPayments");
    layout->addWidget(gridPayments);
    auto* buttons = new QVBoxLayout;
    btnClose = new QPushButton(QStringLiteral("Zavřít"));
    btnClose->setObjectName("btnClose");
    btnAdd = new QPushButton(QStringLiteral("Přidat"));
    btnAdd->setObjectName("btnAdd");
    btnEdit = new QPushButton(QStringLiteral("Opravit"));
    btnEdit->setObjectName("btnEdit");
    btnDelete = new QPushButton(QStringLiteral("Odebrat"));
    btnDelete->setObjectName("btnDelete");
    for (auto* button : {btnClose, btnAdd, btnEdit, btnDelete})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Closing rejects the form, yet additions, edits and removals remain, since they were made in
    // the instance's own list.
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    // A double click bypasses the enabled state of the edit button, so btnEditClick checks for a
    // tender itself.
    connect(gridPayments, &QListWidget::itemDoubleClicked, this, [this] { btnEditClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
}

void TEFoxPaymentsForm::Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg,
                             TLumoEFoxHwInstance* instance)
{
    // The base has to know the read-only flag before RefreshList uses it to enable the buttons.
    TBaseForm::Init(settingsStore, readOnly, cfg);
    instance_ = instance;
    RefreshList();
}

bool TEFoxPaymentsForm::RegMode() const
{
    return instance_ && instance_->paymentsRegMode == EFoxPaymentsRegMode::Reg;
}

TLumoEFoxPaymentsSetup* TEFoxPaymentsForm::List() const
{
    if (!instance_)
        return nullptr;
    // Points into the instance, so callers change its list in place. The choice is made anew on
    // each call and follows a change of mode.
    return RegMode() ? &instance_->paymentsRegSetup : &instance_->paymentsSetup;
}

void TEFoxPaymentsForm::RefreshList()
{
    // Read before the grid is refilled, as refilling can lose the current row.
    const int remembered = gridPayments->currentRow();
    tenders_.clear();
    // A negative limit means all tenders, which is what the ordinary mode wants. In registration
    // mode a negative count is raised to 0 so that it shows none: -1 becomes 0, while 5 shows at
    // most five.
    if (auto* list = List())
        FillEFoxTenders(*list, RegMode() ? std::max(instance_->regPaymentsMaxCount, 0) : -1, RegMode() ? 1 : 0, tenders_);
    ShowTextList(*gridPayments, tenders_);
    gridPayments->setCurrentRow(SelectListIndex(remembered, static_cast<int>(tenders_.size())));
    const bool any = !tenders_.empty();
    btnAdd->setEnabled(!ReadOnly() && !RegMode());
    // Stays enabled in read-only mode, where the tender form opens for viewing with its OK
    // disabled.
    btnEdit->setEnabled(any);
    btnDelete->setEnabled(any && !ReadOnly() && !RegMode());
}

void TEFoxPaymentsForm::btnAddClick()
{
    auto* list = List();
    // Repeats the condition of the button because the method is public and can be called without
    // it.
    if (!list || RegMode() || ReadOnly())
        return;
    auto tender = std::make_unique<TLumoEFoxPaymentsSetupItem>();
    int next = 0;
    for (const auto& item : *list)
        next = std::max(next, item->Code + 1);
    // Proposes one more than the highest number in use: 0 and 3 give 4, and the gap at 1 is not
    // filled. An empty list starts with 0, the primary tender.
    tender->Code = static_cast<std::uint8_t>(list->Empty() ? 0 : next);
    TEFoxPaymentForm form;
    form.Init(SettingsStore(), ReadOnly(), Cfg());
    form.LoadTender(*tender, instance_);
    // The new tender belongs to the list only after OK; on cancel the unique_ptr destroys it.
    if (form.ExecModal() == QDialog::Accepted) {
        form.SaveTender(*tender);
        // The user may have changed the number in the form, so it is tested only after saving.
        // Number 0, the primary one of the ordinary list, goes to the front and the others to the
        // end.
        if (tender->Code == 0)
            list->Insert(0, std::move(tender));
        else
            list->Add(std::move(tender));
    }
    RefreshList();
}

void TEFoxPaymentsForm::btnEditClick()
{
    auto* list = List();
    auto* tender = ListEFoxTenderAt(gridPayments->currentRow(), tenders_);
    if (!list || !tender)
        return;
    TEFoxPaymentForm form;
    form.Init(SettingsStore(), ReadOnly(), Cfg());
    form.LoadTender(*tender, instance_);
    if (form.ExecModal() == QDialog::Accepted) {
        form.SaveTender(*tender);
        const int index = list->IndexOf(tender);
        // A tender renumbered to 0 moves to the front: numbers 1, 2, 0 become 0, 1, 2. Extract
        // hands over ownership, so the object is moved and not recreated. Index 0 needs no move,
        // and a negative index means it was not found.
        if (tender->Code == 0 && index > 0)
            list->Insert(0, list->Extract(index));
    }
    RefreshList();
}

void TEFoxPaymentsForm::btnDeleteClick()
{
    auto* list = List();
    auto* tender = ListEFoxTenderAt(gridPayments->currentRow(), tenders_);
    if (!list || !tender || ReadOnly() || RegMode())
        return;
    // Any answer other than Yes, closing the question included, leaves the list unchanged.
    if (MessDlg(LumoUiText(LumoUiTextId::ConfirmRemove), mtConfirmation, MsgDlgButtons({mbYes, mbNo}), 0, 0, mbYes) !=
        mrYes)
        return;
    list->Delete(list->IndexOf(tender));
    // Has to follow the deletion at once, because tenders_ still refers to the removed object
    // until it is rebuilt.
    RefreshList();
}
