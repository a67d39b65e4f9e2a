/*
 * Edits an instance through a working copy. Load fills the copy from the configured instance and
 * then shows its values with the change signals blocked; after that each control writes its own
 * change into the copy, and Store carries the copy's values to the target. The constructor builds
 * the pages before anything is loaded, so handlers must cope with there being no copy yet. The
 * traits T supply what differs between the printer families, and the test button works with the
 * copy, that is, with settings not stored yet.
 */
#pragma once
// The device dialogs of the FM4000 and eFT4000 printers share their layout:
// the connection page (vendor folders and waits, or the serial port), the
// VAT rates, the tenders, the rounding and the print options. Each family
// instantiates it with its instance, driver and texts.
//
// Traits T provide: Instance, Driver, Request, Payments (the tender list
// dialog), static void FillCommModeCaptions(TLumoTextList&), static int
// VatCode(int row), static TEdNumRate accessors GetRate/SetRate, static
// constexpr bool HasUnitPriceRound, static constexpr int LineLengthMinimum,
// static constexpr const char* RateCaption, static constexpr const char*
// LineLengthCaption, static std::vector<std::string> VatMeanings().
#include "deviceedge/RoundCfg.h"
#include "devices/fm4000/FT4000CommMode.h"
#include "devices/fm4000/FT4000DriverBase.h"
#include "framework/LumoCfg.h"
#include "framework/ui/FormBaseInstance.h"
#include "framework/ui/LumoDeviceFields.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoNumEdit.h"
#include "library/ui/Edit.h"
#include "platform/Currency.h"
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

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ft4000ui {

inline const char* ReadLastDocumentsCaption = "načtení informací o posledních prodejech";

// The three speeds the printers take, after a configured one they do not.
inline void FillComPortSpeeds(TLumoTextList& list, std::uint8_t current = ft4000dev::OfferedSpeeds.front())
{
    ::FillComPortSpeeds(list, ft4000dev::OfferedSpeeds, current);
}

// Besides the members listed at the top, T has to provide Style, CopyRates, LineLength,
// SetLineLength and LineLengthName, which the code below uses.
template <class T>
class TInstanceForm : public TBaseInstanceForm {
public:
    using TInstance = typename T::Instance;

    // All controls are created here, so Init and Load can use the pointers without testing them.
    explicit TInstanceForm(const QString& componentName) : TBaseInstanceForm(componentName) { FormCreate(); }

    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg) override
    {
        TBaseInstanceForm::Init(settingsStore, readOnly, cfg);
        // A form opened for reading only cannot start the device test.
        bbTest->setEnabled(!readOnly);
        ShowCommModePage();
    }

    void Load(TLumoHwInstance* edited, const TLumoHwInstance& source) override
    {
        TBaseInstanceForm::Load(edited, source);
        const auto* from = dynamic_cast<const TInstance*>(&source);
        TInstance* copy = Copy();
        // A source of another model, or no edit copy of this type, ends the loading after the base
        // part and leaves this form's own controls as they are.
        if (!from || !copy)
            return;
        // The copy takes the configured values as they are and the controls
        // only show them: a rate with more decimals than its field, a port or
        // a speed the lists do not hold stays as configured unless the user
        // changes that very field. The controls are filled without their
        // change signals, which are the user's edits reaching the copy.
        CopyModelValues(*from, *copy);
        // What no field shows: the edit copy carries it as stored, so that
        // a copy of the device ("Kopírovat") stores it too.
        copy->comPortLifetimeLogActive = from->comPortLifetimeLogActive;
        // These fields have no control and are not part of CopyModelValues, so they are taken over
        // one by one.
        copy->fmCommDir = from->fmCommDir;
        copy->tmInputFileName = from->tmInputFileName;
        copy->tmOutputFileName = from->tmOutputFileName;
        copy->tmRsDataFileBeforePostCheckTimeout = from->tmRsDataFileBeforePostCheckTimeout;
        {
            // Signals stay blocked until this object goes at the end of the block. Without it,
            // filling a list or a field would count as a user's edit and write the shown value
            // over the configured one.
            TSignalsBlocked blocked(FilledControls());
            CbCommMode->setCurrentIndex(IndexOfCommMode(from->commMode, commModes_));
            // The configured port is passed along with the offer so that it can be shown even when
            // it lies outside the offered range; the speed list below works alike.
            FillComPorts(ports_, from->comPort, OfferedComPortCount);
            ShowListChoosing(*cbComPort, ports_, from->comPort);
            FillComPortSpeeds(speeds_, from->comPortSpeed);
            ShowListChoosing(*cbCPSpeed, speeds_, from->comPortSpeed);
            SetNumEditValue(*enRsWait, from->comPortRsWait);
            SetNumEditValue(*enComPortLifetime, from->comPortLifetime);
            ebCommRqDir->setText(QString::fromStdString(from->fmCommRqDir));
            ebCommRsDir->setText(QString::fromStdString(from->fmCommRsDir));
            SetNumEditValue(*enQuickTestWait, from->quickCheckReadyWaitTime);
            SetNumEditValue(*enTestWait, from->checkReadyWaitTime);
            SetNumEditValue(*enResponseWait, from->responseWaitTime);
            SetNumEditValue(*enRecoveryWait, from->checkReadyRecoveryTimeout);
            for (int row = 0; row < 5; ++row)
                ShowScaled(*rates[row], T::GetRate(*from, row).raw());
            // Rounds() and roundEdits have the same order: item, total and, where the family has
            // it, unit price. The index links a setting to its group of fields.
            const auto rounds = Rounds(*from);
            for (std::size_t i = 0; i < rounds.size(); ++i)
                ShowRound(roundEdits[i], *rounds[i]);
            ChBSystemTimeToInternalClockAfterReceipt->setChecked(from->SystemTimeToInternalClockAfterReceipt);
            ChBOpenDrawerAfterReceipt->setChecked(from->openDrawerAfterReceipt);
            SetNumEditValue(*EdnLineLength, T::LineLength(*from));
            // The keys given to ShowStoredChoice are the ones PrintModeChange hands to
            // TakeStoredChoice; a key changed in one place has to change in the other.
            CbNotePrintMode->setCurrentIndex(ListIndexOfCode(from->notePrintMode, printModes_));
            CbItemNotePrintMode->setCurrentIndex(ListIndexOfCode(from->itemNotePrintMode, printModes_));
            ShowStoredChoice(*CbNotePrintMode, from->storedChoices(), "notePrintMode");
            ShowStoredChoice(*CbItemNotePrintMode, from->storedChoices(), "itemNotePrintMode");
        }
        // The mode was set with its signal blocked, so CbCommModeChange did not run and the
        // matching page has to be chosen here.
        ShowCommModePage();
    }

    void Store(TLumoHwInstance& target) override
    {
        TBaseInstanceForm::Store(target);
        // Values are carried over only when both the target and the edit copy are of this family's
        // type; otherwise just the base part is stored.
        auto* to = dynamic_cast<TInstance*>(&target);
        if (const TInstance* from = Copy(); to && from)
            CopyModelValues(*from, *to);
    }

    // Gives only the wording of the conditions; nothing is checked in this method.
    std::vector<std::string> ValidateModelLines() const override
    {
        return {"- korektně zadefinovány cesty ke komunikačním souborům", "- zadefinováno primární platidlo."};
    }

    // Identification, then the reading of the last documents.
    void bbTestClick()
    {
        // A failed identification ends the test, so the last documents are not asked for from a
        // printer that did not answer.
        if (!IdentifyDevice(true))
            return;
        ReadLastDocuments();
    }

    void ReadLastDocuments()
    {
        // The request is built from the edit copy, so the communication mode tried out is the one
        // now chosen in the dialog, stored or not.
        TInstance* copy = Copy();
        if (!copy || !Cfg())
            return;
        const std::string tmpDir = copy->MachineTmpDir();
        typename T::Request request(tmpDir);
        request.SetCommMode(copy->commMode);
        // The request file gets its name in the same temporary folder the request was created
        // with.
        request.SetFileName(ft4000drv::NewRequestFileName(tmpDir));
        typename T::Driver driver(Cfg());
        // What goes into the request is the driver's choice: the FM4000 driver fills it in file
        // mode and leaves a serial request as it is.
        driver.BuildInfoFileRequest(request);
        bool ok = false;
        // The answer's content is not used here. Releasing the response at once matters because
        // the destructor of the FM4000 response deletes its info.ful copies.
        auto response = Communicate(&request, ok, ReadLastDocumentsCaption, true);
        response.reset();
    }

    void btnPaymentsClick()
    {
        typename T::Payments payments;
        // The tender dialog gets the edit copy, not the configured instance, so its changes take
        // the same way through Store as those of the other pages.
        payments.Init(SettingsStore(), ReadOnly(), Cfg(), Copy());
        payments.ExecModal();
    }

    // The folder choice of the platform; tests replace it.
    TFolderChooser ChooseFolder = SystemFolderChooser(this);
    // Text put into one of the folder fields reaches the copy through that field's textChanged
    // handler, so nothing is written to the copy here.
    void ChooseFolderFor(QLineEdit* field) { ChooseFolderInto(*field, ChooseFolder); }

    // Null when there is no edit copy or when it belongs to another model. That is why each
    // handler tests it before writing.
    TInstance* Copy() const { return dynamic_cast<TInstance*>(EditCopy()); }

    // --- controls ---
    QWidget* tsConnectivity = nullptr;
    // The position in this box is a position in commModes_; GetCommModeAt turns it into the mode.
    QComboBox* CbCommMode = nullptr;
    // Holds two pages, filePage and comPage, of which ShowCommModePage shows the one that fits the
    // chosen mode.
    QStackedWidget* NtbCommSetup = nullptr;
    QWidget* filePage = nullptr;
    QWidget* comPage = nullptr;
    QLineEdit* ebCommRqDir = nullptr;
    QPushButton* btnCommRqDir = nullptr;
    QLineEdit* ebCommRsDir = nullptr;
    QPushButton* btnCommRsDir = nullptr;
    TEdNum* enQuickTestWait = nullptr;
    TEdNum* enTestWait = nullptr;
    TEdNum* enResponseWait = nullptr;
    TEdNum* enRecoveryWait = nullptr;
    QComboBox* cbComPort = nullptr;
    QComboBox* cbCPSpeed = nullptr;
    TEdNum* enRsWait = nullptr;
    TEdNum* enComPortLifetime = nullptr;
    QPushButton* bbTest = nullptr;
    QWidget* tsVats = nullptr;
    // Row 0 to 4 is the number that T::GetRate and T::SetRate take; the device's VAT code for a
    // row is left to the traits.
    TEdNum* rates[5] = {};
    QWidget* tsPayments = nullptr;
    QPushButton* btnPayments = nullptr;
    QWidget* tsRounding = nullptr;
    // Filled once by BuildRoundingPage, in the order of Rounds().
    std::vector<TRoundEdits> roundEdits;
    QWidget* tsIne = nullptr;
    QCheckBox* ChBSystemTimeToInternalClockAfterReceipt = nullptr;
    QCheckBox* ChBOpenDrawerAfterReceipt = nullptr;
    TEdNum* EdnLineLength = nullptr;
    QComboBox* CbNotePrintMode = nullptr;
    QComboBox* CbItemNotePrintMode = nullptr;

protected:
    void AssignModelFields(const TLumoHwInstance& source, TLumoHwInstance& target) override
    {
        const auto* from = dynamic_cast<const TInstance*>(&source);
        auto* to = dynamic_cast<TInstance*>(&target);
        if (!from || !to)
            return;
        // The target's styles are replaced as a whole. Source and target must be two instances,
        // since this would empty the list that the loop is about to read.
        to->visualStyles().Clear();
        for (const auto& style : from->visualStyles()) {
            // Each style becomes a new object owned by the target, so later edits do not reach the
            // source. The name is taken from any style, the total line only from one of this
            // family's type.
            auto copy = std::make_unique<typename T::Style>();
            copy->SetName(style->name());
            if (const auto* own = dynamic_cast<const typename T::Style*>(style.get()))
                copy->SetTotalLine(own->totalLine);
            to->visualStyles().Add(std::move(copy));
        }
    }

private:
    static std::vector<devcfg::TRoundCfg*> Rounds(const TInstance& instance)
    {
        // Dropping const lets one function serve for reading and for writing; a caller that passed
        // a constant instance must only read through the pointers. They point into the instance
        // and are good no longer than it lives.
        auto& i = const_cast<TInstance&>(instance);
        std::vector<devcfg::TRoundCfg*> rounds = {&i.itemRound, &i.totalRound};
        // Decided at compile time, so a family without a unit price rounding need not have that
        // member at all.
        if constexpr (T::HasUnitPriceRound)
            rounds.push_back(&i.itemUnitPriceRound);
        return rounds;
    }

    // What the model keeps beside the common fields, as it is.
    static void CopyModelValues(const TInstance& from, TInstance& to)
    {
        // Load uses this from the configured instance to the copy, Store from the copy to the
        // target. A field that gets a control needs its line here too, or its edits would be lost
        // on storing.
        to.commMode = from.commMode;
        to.comPort = from.comPort;
        to.comPortSpeed = from.comPortSpeed;
        to.comPortRsWait = from.comPortRsWait;
        to.comPortLifetime = from.comPortLifetime;
        to.fmCommRqDir = from.fmCommRqDir;
        to.fmCommRsDir = from.fmCommRsDir;
        to.quickCheckReadyWaitTime = from.quickCheckReadyWaitTime;
        to.checkReadyWaitTime = from.checkReadyWaitTime;
        to.responseWaitTime = from.responseWaitTime;
        to.checkReadyRecoveryTimeout = from.checkReadyRecoveryTimeout;
        T::CopyRates(from, to);
        CopyTenders(from, to);
        const auto source = Rounds(from);
        const auto target = Rounds(to);
        // Both lists come from the same function and so have the same length and order. Only these
        // three values of a rounding are copied.
        for (std::size_t i = 0; i < source.size(); ++i) {
            target[i]->minimal = source[i]->minimal;
            target[i]->upBorder = source[i]->upBorder;
            target[i]->upBorderIncl = source[i]->upBorderIncl;
        }
        to.SystemTimeToInternalClockAfterReceipt = from.SystemTimeToInternalClockAfterReceipt;
        to.openDrawerAfterReceipt = from.openDrawerAfterReceipt;
        T::SetLineLength(to, T::LineLength(from));
        to.notePrintMode = from.notePrintMode;
        to.itemNotePrintMode = from.itemNotePrintMode;
    }

    static void CopyTenders(const TInstance& from, TInstance& to)
    {
        // Copying an instance onto itself would clear the tenders before they could be read.
        if (&from == &to)
            return;
        to.paymentsSetup.Clear();
        for (int i = 0; i < from.paymentsSetup.Count(); ++i) {
            const auto& tender = from.paymentsSetup.Items(i);
            // Makes a separate object for each tender, so the two instances share none. The type
            // is taken from the list's own items, stripped of const and reference, which lets both
            // families use this code.
            to.paymentsSetup.Add(std::make_unique<std::remove_cvref_t<decltype(tender)>>(tender.Code, tender.Name,
                                                                                         tender.Symbols));
        }
    }

    void FormCreate()
    {
        setMinimumSize(570, 260);
        lblVisualStyles()->hide();
        btnVisualStyles()->hide();
        // The text lists come first because the page builders show them in their boxes; built the
        // other way round, the boxes would start empty.
        T::FillCommModeCaptions(commModes_);
        FillComPorts(ports_);
        FillComPortSpeeds(speeds_);
        FillItemTextPrintModes(printModes_);
        BuildConnectivityPage();
        BuildVatPage();
        BuildPaymentsPage();
        BuildRoundingPage();
        BuildOtherPage();
    }

    void Name(QWidget* widget, const char* name) { widget->setObjectName(name); }

    // Builds the mode box, the stack with a file page and a serial page, and the test button, and
    // connects them last, after the boxes have been filled.
    void BuildConnectivityPage()
    {
        tsConnectivity = new QWidget;
        Name(tsConnectivity, "tsConnectivity");
        auto* layout = new QVBoxLayout(tsConnectivity);
        auto* top = new QFormLayout;
        CbCommMode = new QComboBox;
        Name(CbCommMode, "CbCommMode");
        ShowTextList(*CbCommMode, commModes_);
        top->addRow(QStringLiteral("Typ komunikace"), CbCommMode);
        layout->addLayout(top);
        NtbCommSetup = new QStackedWidget;
        Name(NtbCommSetup, "NtbCommSetup");

        filePage = new QWidget;
        auto* file = new QFormLayout(filePage);
        // Takes the member pointers by reference and sets them, so ebCommRqDir and the others are
        // valid after the call. Field and button share one row of the file page.
        auto folderRow = [&](QLineEdit*& field, QPushButton*& button, const char* fieldName, const char* buttonName,
                             const QString& caption) {
            field = new QLineEdit;
            Name(field, fieldName);
            button = new QPushButton(QStringLiteral("···"));
            Name(button, buttonName);
            auto* row = new QHBoxLayout;
            row->addWidget(field);
            row->addWidget(button);
            file->addRow(caption, row);
        };
        folderRow(ebCommRqDir, btnCommRqDir, "ebCommRqDir", "btnCommRqDir", QStringLiteral("Cesta blocek.txt"));
        folderRow(ebCommRsDir, btnCommRsDir, "ebCommRsDir", "btnCommRsDir", QStringLiteral("Cesta info adresář"));
        // Used for both pages, hence the form as a parameter; each row is a wait in milliseconds
        // with its unit behind the field.
        auto waitRow = [&](QFormLayout* form, TEdNum*& edit, const char* name, const QString& caption) {
            edit = NewWaitEdit();
            Name(edit, name);
            auto* row = new QHBoxLayout;
            row->addWidget(edit);
            row->addWidget(new QLabel(QStringLiteral("ms")));
            form->addRow(caption, row);
        };
        waitRow(file, enQuickTestWait, "enQuickTestWait", QStringLiteral("Na rychlý test spojení čekat max."));
        waitRow(file, enTestWait, "enTestWait", QStringLiteral("Na test spojení čekat max."));
        waitRow(file, enResponseWait, "enResponseWait", QStringLiteral("Na odpověď čekat max."));
        waitRow(file, enRecoveryWait, "enRecoveryWait", QStringLiteral("Interval oddělení požadavek"));
        NtbCommSetup->addWidget(filePage);

        comPage = new QWidget;
        auto* com = new QFormLayout(comPage);
        cbComPort = new QComboBox;
        Name(cbComPort, "cbComPort");
        ShowTextList(*cbComPort, ports_);
        com->addRow(QStringLiteral("Port"), cbComPort);
        cbCPSpeed = new QComboBox;
        Name(cbCPSpeed, "cbCPSpeed");
        ShowTextList(*cbCPSpeed, speeds_);
        com->addRow(QStringLiteral("Rychlost"), cbCPSpeed);
        waitRow(com, enRsWait, "enRsWait", QStringLiteral("Na odezvu čekat max."));
        waitRow(com, enComPortLifetime, "enComPortLifetime", QStringLiteral("Port zavřít po době nečinnosti"));
        NtbCommSetup->addWidget(comPage);
        layout->addWidget(NtbCommSetup);

        bbTest = new QPushButton(QStringLiteral("Identifikace HW"));
        Name(bbTest, "bbTest");
        layout->addWidget(bbTest, 0, Qt::AlignLeft);
        PageControlMain()->addTab(tsConnectivity, QStringLiteral("Připojení"));

        // Connected after the lists were shown, so filling the boxes above does not run these
        // handlers.
        connect(CbCommMode, &QComboBox::currentIndexChanged, this, [this] { CbCommModeChange(); });
        connect(cbComPort, &QComboBox::currentIndexChanged, this, [this] { cbComPortChange(); });
        connect(cbCPSpeed, &QComboBox::currentIndexChanged, this, [this] { cbCPSpeedChange(); });
        // Runs at every change of the text, typed or set by the program; Load therefore blocks
        // this signal while it shows the configured folder.
        connect(ebCommRqDir, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (Copy())
                Copy()->fmCommRqDir = text.toStdString();
        });
        connect(ebCommRsDir, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (Copy())
                Copy()->fmCommRsDir = text.toStdString();
        });
        connect(btnCommRqDir, &QPushButton::clicked, this, [this] { ChooseFolderFor(ebCommRqDir); });
        connect(btnCommRsDir, &QPushButton::clicked, this, [this] { ChooseFolderFor(ebCommRsDir); });
        // Each small function names the one field its edit writes to; OnInteger adds the test for
        // a copy and reads the number.
        OnInteger(enQuickTestWait, [](TInstance& i, std::int32_t v) { i.quickCheckReadyWaitTime = v; });
        OnInteger(enTestWait, [](TInstance& i, std::int32_t v) { i.checkReadyWaitTime = v; });
        OnInteger(enResponseWait, [](TInstance& i, std::int32_t v) { i.responseWaitTime = v; });
        OnInteger(enRecoveryWait, [](TInstance& i, std::int32_t v) { i.checkReadyRecoveryTimeout = v; });
        OnInteger(enRsWait, [](TInstance& i, std::int32_t v) { i.comPortRsWait = v; });
        OnInteger(enComPortLifetime, [](TInstance& i, std::int32_t v) { i.comPortLifetime = v; });
        connect(bbTest, &QPushButton::clicked, this, [this] { bbTestClick(); });
    }

    void BuildVatPage()
    {
        tsVats = new QWidget;
        Name(tsVats, "tsVats");
        auto* grid = new QGridLayout(tsVats);
        grid->addWidget(new QLabel(QStringLiteral("Číslo hladiny")), 0, 0);
        grid->addWidget(new QLabel(QString::fromUtf8(T::RateCaption)), 0, 1);
        // An empty list leaves out the third column. A list that is not empty needs a text for
        // each of the five rows, since it is indexed by row without a check.
        const auto meanings = T::VatMeanings();
        if (!meanings.empty())
            grid->addWidget(new QLabel(QStringLiteral("Význam")), 0, 2);
        // Grid row 0 holds the captions, so rate row 0 stands in grid row 1 and is named DPH1, up
        // to row 4 in grid row 5 as DPH5.
        for (int row = 0; row < 5; ++row) {
            auto* label = new QLineEdit(QStringLiteral("DPH%1").arg(row + 1));
            label->setReadOnly(true);
            // The tab key goes from rate to rate, past the level names.
            label->setFocusPolicy(Qt::ClickFocus);
            grid->addWidget(label, row + 1, 0);
            // Two decimals and no lower limit set. The field can thus show less than the copy
            // holds: a raw 195050 is 19.505 percent.
            rates[row] = NewDecimalEdit(2, false);
            rates[row]->setObjectName(QStringLiteral("enVatRate%1").arg(row + 1));
            grid->addWidget(rates[row], row + 1, 1);
            if (!meanings.empty())
                grid->addWidget(new QLabel(QString::fromStdString(meanings[static_cast<std::size_t>(row)])), row + 1, 2);
            // The row is captured by value because the loop variable is gone when the user edits.
            // Entering 20 gives the raw value 200000.
            OnNumEditChange(*rates[row], this, [this, row] {
                if (Copy())
                    T::SetRate(*Copy(), row, Currency::fromRaw(ScaledValue(*rates[row])));
            });
        }
        // The first row below the five rates takes the spare height, which keeps the rates
        // together at the top.
        grid->setRowStretch(6, 1);
        PageControlMain()->addTab(tsVats, QStringLiteral("DPH"));
    }

    void BuildPaymentsPage()
    {
        tsPayments = new QWidget;
        Name(tsPayments, "tsPayments");
        auto* form = new QFormLayout(tsPayments);
        btnPayments = new QPushButton(QStringLiteral("···"));
        Name(btnPayments, "btnPayments");
        form->addRow(QStringLiteral("Platidla"), btnPayments);
        // The page has no fields of its own; the tenders are edited in a separate dialog opened by
        // this button.
        connect(btnPayments, &QPushButton::clicked, this, [this] { btnPaymentsClick(); });
        PageControlMain()->addTab(tsPayments, QStringLiteral("Platidla"));
    }

    void BuildRoundingPage()
    {
        tsRounding = new QWidget;
        Name(tsRounding, "tsRounding");
        auto* layout = new QVBoxLayout(tsRounding);
        struct Group {
            const char* caption;
            const char* prefix;
        };
        // The order of the groups must be that of Rounds(), because index i picks the rounding for
        // the fields of group i. A new rounding has to be added at the same place in both.
        std::vector<Group> groups = {{"Cena celkem položky", "ItemRound"}, {"Cena celkem prodeje", "TotalRound"}};
        if constexpr (T::HasUnitPriceRound)
            groups.push_back({"Jednotková cena položky", "ItemUnitPriceRound"});
        for (std::size_t i = 0; i < groups.size(); ++i) {
            roundEdits.push_back(AddRoundGroup(*layout, QString::fromUtf8(groups[i].caption), groups[i].prefix));
            // The setting is looked up through the current copy when asked for, rather than kept
            // as a pointer that a later Load could leave behind. Without a copy the function
            // returns null.
            BindRound<devcfg::TRoundCfg>(roundEdits[i], this, [this, i]() -> devcfg::TRoundCfg* {
                return Copy() ? Rounds(*Copy())[i] : nullptr;
            });
        }
        layout->addStretch();
        PageControlMain()->addTab(tsRounding, QStringLiteral("Zaokrouhlovaní"));
    }

    void BuildOtherPage()
    {
        tsIne = new QWidget;
        Name(tsIne, "tsIne");
        auto* form = new QFormLayout(tsIne);
        ChBSystemTimeToInternalClockAfterReceipt = new QCheckBox(
            QStringLiteral("po tisku bločku aktualizovat interní časovač zařízení systémovým časem počítače"));
        Name(ChBSystemTimeToInternalClockAfterReceipt, "ChBSystemTimeToInternalClockAfterReceipt");
        ChBOpenDrawerAfterReceipt = new QCheckBox(QStringLiteral("po tisku bločku otevřít peněžnou zásuvku"));
        Name(ChBOpenDrawerAfterReceipt, "ChBOpenDrawerAfterReceipt");
        form->addRow(ChBSystemTimeToInternalClockAfterReceipt);
        form->addRow(ChBOpenDrawerAfterReceipt);
        // The family's least line length is both the starting value and the lower limit of the
        // field.
        EdnLineLength = NewIntegerEdit(T::LineLengthMinimum);
        EdnLineLength->setObjectName(T::LineLengthName);
        form->addRow(QString::fromUtf8(T::LineLengthCaption), EdnLineLength);
        CbNotePrintMode = new QComboBox;
        Name(CbNotePrintMode, "CbNotePrintMode");
        ShowTextList(*CbNotePrintMode, printModes_);
        form->addRow(QStringLiteral("Režim tisku poznámky"), CbNotePrintMode);
        CbItemNotePrintMode = new QComboBox;
        Name(CbItemNotePrintMode, "CbItemNotePrintMode");
        ShowTextList(*CbItemNotePrintMode, printModes_);
        form->addRow(QStringLiteral("Režim tisku poznámky položky"), CbItemNotePrintMode);
        PageControlMain()->addTab(tsIne, QStringLiteral("Jiné"));

        // Only the user's click or an unblocked change gets here; Load sets the box with its
        // signals blocked.
        connect(ChBSystemTimeToInternalClockAfterReceipt, &QCheckBox::toggled, this, [this](bool on) {
            if (Copy())
                Copy()->SystemTimeToInternalClockAfterReceipt = on;
        });
        connect(ChBOpenDrawerAfterReceipt, &QCheckBox::toggled, this, [this](bool on) {
            if (Copy())
                Copy()->openDrawerAfterReceipt = on;
        });
        OnInteger(EdnLineLength, [](TInstance& i, std::int32_t v) { T::SetLineLength(i, v); });
        // Both boxes share one handler, which is told the member to write and the key of the
        // stored choice.
        connect(CbNotePrintMode, &QComboBox::currentIndexChanged, this,
                [this] { PrintModeChange(CbNotePrintMode, &TInstance::notePrintMode, "notePrintMode"); });
        connect(CbItemNotePrintMode, &QComboBox::currentIndexChanged, this,
                [this] { PrintModeChange(CbItemNotePrintMode, &TInstance::itemNotePrintMode, "itemNotePrintMode"); });
    }

    // Connects an integer field with one member of the instance. The setter is kept by value and
    // gets the copy that is current at the time of the change, so the connection made in the
    // constructor stays right after each Load.
    template <class Setter>
    void OnInteger(TEdNum* edit, Setter setter)
    {
        OnNumEditChange(*edit, this, [this, edit, setter] {
            if (Copy())
                setter(*Copy(), NumEditValue(*edit));
        });
    }

    void ShowCommModePage()
    {
        // The mode decides, not the position in the list, so the order of the captions is free.
        // Every mode other than comPort shows the file page.
        const bool com = GetCommModeAt(CbCommMode->currentIndex(), commModes_) == FT4000CommMode::comPort;
        NtbCommSetup->setCurrentWidget(com ? comPage : filePage);
    }
    void CbCommModeChange()
    {
        // The copy is updated only if there is one, but the page follows the box in either case.
        if (Copy())
            Copy()->commMode = GetCommModeAt(CbCommMode->currentIndex(), commModes_);
        ShowCommModePage();
    }
    void cbComPortChange()
    {
        // A box without a selection has index -1, which is no place in the list; the copy then
        // keeps its port.
        if (Copy() && cbComPort->currentIndex() >= 0)
            Copy()->comPort = static_cast<std::uint8_t>(ListCodeAt(cbComPort->currentIndex(), ports_));
    }
    void cbCPSpeedChange()
    {
        // Stores the list's code for the speed, not the number shown, under the same guard as the
        // port.
        if (Copy() && cbCPSpeed->currentIndex() >= 0)
            Copy()->comPortSpeed = static_cast<std::uint8_t>(ListCodeAt(cbCPSpeed->currentIndex(), speeds_));
    }
    void PrintModeChange(QComboBox* box, TLumoItemTextPrintMode TInstance::*mode, const std::string& key)
    {
        // TakeStoredChoice is asked first. Only when it returns false is the mode read from the
        // list, so a choice it has dealt with is not overwritten by the code at that position.
        if (Copy() && !TakeStoredChoice(*box, Copy()->storedChoices(), key, Copy()->*mode))
            Copy()->*mode = static_cast<TLumoItemTextPrintMode>(ListCodeAt(box->currentIndex(), printModes_));
    }

    // Every control whose change reaches the copy.
    std::vector<QObject*> FilledControls() const
    {
        // Load blocks the signals of exactly these objects. A new control with a handler that
        // writes to the copy must be added here, or showing its value would count as an edit.
        std::vector<QObject*> controls = {CbCommMode,      cbComPort,       cbCPSpeed,     enRsWait,
                                          enComPortLifetime, ebCommRqDir,   ebCommRsDir,   enQuickTestWait,
                                          enTestWait,      enResponseWait,  enRecoveryWait,
                                          ChBSystemTimeToInternalClockAfterReceipt, ChBOpenDrawerAfterReceipt,
                                          EdnLineLength,   CbNotePrintMode, CbItemNotePrintMode};
        for (TEdNum* rate : rates)
            controls.push_back(rate);
        // A rounding group consists of several controls, each of which has to be blocked by
        // itself.
        for (const TRoundEdits& edits : roundEdits)
            for (QObject* control : edits.Controls())
                controls.push_back(control);
        return controls;
    }

    // Each list stands behind one or two boxes, and a box's index is an index into its list.
    // Refilling a list therefore means showing it again, as Load does for ports and speeds.
    TLumoTextList commModes_;
    TLumoTextList ports_;
    TLumoTextList speeds_;
    TLumoTextList printModes_;
};

}  // namespace ft4000ui
