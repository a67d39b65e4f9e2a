#pragma once
// The tender list of a device dialog and the dialog of one tender, for every
// family. A tender has an id (Code), a name (the symbol the dialogs show) and
// the Ledra payment symbols it takes; a tender with a rounding of its own
// (a member Round with minimal, upBorder and upBorderIncl) gets a second
// page with the rounding fields. The list always holds the tenders the
// device knows, so it offers editing only.
#include "framework/ui/FormBase.h"
#include "framework/ui/LumoDeviceFields.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoListTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The captions of the id list: position n shows the tender with id n.
// "1 (primární)", "2" ... "<count>": the device numbers its tenders from 1.
std::vector<QString> NumberedTenderIdCaptions(int count);

template <class Tender>
concept TenderWithRound = requires(Tender t) {
    t.Round.minimal;
    t.Round.upBorder;
    t.Round.upBorderIncl;
};

template <class Tender>
class TTenderForm : public TBaseForm {
public:
    // idEditable: the id list is enabled and its position becomes the tender's id.
    // roundPrefix names the rounding controls (en<prefix>Minimal, en<prefix>UpBorder,
    // chb<prefix>UpBorderInclude) as the family's dialog names them.
    TTenderForm(const QString& componentName, const std::vector<QString>& idCaptions, bool idEditable = false,
                const QString& roundPrefix = QStringLiteral("Round"))
        : TBaseForm(componentName), idEditable_(idEditable)
    {
        setWindowTitle(QStringLiteral("Platidlo"));
        setMinimumSize(370, 220);
        auto* layout = new QVBoxLayout(this);
        auto* pages = new QTabWidget;
        auto* page = new QWidget;
        auto* form = new QFormLayout(page);
        cbID = new QComboBox;
        cbID->setObjectName("cbID");
        for (const QString& caption : idCaptions)
            cbID->addItem(caption);
        cbID->setEnabled(idEditable);
        ebSymbol = new QLineEdit;
        ebSymbol->setObjectName("ebSymbol");
        mePOSASymbols = new QPlainTextEdit;
        mePOSASymbols->setObjectName("mePOSASymbols");
        form->addRow(QStringLiteral("Platidlo"), cbID);
        form->addRow(QStringLiteral("Symbol"), ebSymbol);
        form->addRow(QStringLiteral("Symboly (v Ledra)"), mePOSASymbols);
        pages->addTab(page, QStringLiteral("Symboly"));
        if constexpr (TenderWithRound<Tender>) {
            auto* roundPage = new QWidget;
            roundEdits = AddRoundFields(*roundPage, roundPrefix);
            ShowScaled(*roundEdits.minimal, 100);
            ShowScaled(*roundEdits.upBorder, 50);
            pages->addTab(roundPage, QStringLiteral("Zaokrouhlování"));
            connect(roundEdits.minimal, &TEdNum::OnChange, this, [this] { MarkEdited(roundEdits.minimal); });
            connect(roundEdits.upBorder, &TEdNum::OnChange, this, [this] { MarkEdited(roundEdits.upBorder); });
            connect(roundEdits.include, &QCheckBox::toggled, this, [this] { MarkEdited(roundEdits.include); });
        }
        layout->addWidget(pages);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        bbOK = new QPushButton(QStringLiteral("OK"));
        bbOK->setObjectName("bbOK");
        bbCancel = new QPushButton(QStringLiteral("Zpět"));
        bbCancel->setObjectName("bbCancel");
        buttons->addWidget(bbOK);
        buttons->addWidget(bbCancel);
        layout->addLayout(buttons);
        connect(bbOK, &QPushButton::clicked, this, [this] { accept(); });
        connect(bbCancel, &QPushButton::clicked, this, [this] { reject(); });
        connect(ebSymbol, &QLineEdit::textChanged, this, [this] { MarkEdited(ebSymbol); });
        connect(mePOSASymbols, &QPlainTextEdit::textChanged, this, [this] { MarkEdited(mePOSASymbols); });
        connect(cbID, &QComboBox::currentIndexChanged, this, [this] { MarkEdited(cbID); });
    }

    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg) override
    {
        TBaseForm::Init(settingsStore, readOnly, cfg);
        bbOK->setEnabled(!readOnly);
    }
    // The fields are filled without their change signals, so that only what
    // the user changes is stored: a symbol list the text box cannot show as
    // it is (a single empty symbol) stays as configured.
    void LoadTender(const Tender& tender)
    {
        {
            std::vector<QObject*> controls = {cbID, ebSymbol, mePOSASymbols};
            if constexpr (TenderWithRound<Tender>)
                for (QObject* control : roundEdits.Controls())
                    controls.push_back(control);
            const TSignalsBlocked blocked(controls);
            // An id the list does not show leaves it without a selection.
            cbID->setCurrentIndex(static_cast<int>(tender.Code) - firstListedId_);
            ebSymbol->setText(QString::fromStdString(tender.Name));
            QStringList lines;
            for (const auto& symbol : tender.Symbols)
                lines << QString::fromStdString(symbol);
            mePOSASymbols->setPlainText(lines.join('\n'));
            if constexpr (TenderWithRound<Tender>)
                ShowRound(roundEdits, tender.Round);
        }
        ClearEdits();
    }
    // Only what the user changed; the id only when the dialog lets it change.
    void StoreTender(Tender& tender) const
    {
        if (idEditable_ && WasEdited(cbID) && cbID->currentIndex() >= 0)
            tender.Code = static_cast<decltype(tender.Code)>(cbID->currentIndex() + firstListedId_);
        if (WasEdited(ebSymbol))
            tender.Name = ebSymbol->text().toStdString();
        if constexpr (TenderWithRound<Tender>) {
            if (WasEdited(roundEdits.minimal))
                tender.Round.minimal = Currency::fromRaw(ScaledValue(*roundEdits.minimal));
            if (WasEdited(roundEdits.upBorder))
                tender.Round.upBorder = Currency::fromRaw(ScaledValue(*roundEdits.upBorder));
            if (WasEdited(roundEdits.include))
                tender.Round.upBorderIncl = roundEdits.include->isChecked();
        }
        if (!WasEdited(mePOSASymbols))
            return;
        tender.Symbols.clear();
        const QString text = mePOSASymbols->toPlainText();
        if (text.isEmpty())
            return;
        for (const QString& line : text.split('\n'))
            tender.Symbols.push_back(line.toStdString());
    }

    QComboBox* cbID = nullptr;
    QLineEdit* ebSymbol = nullptr;
    QPlainTextEdit* mePOSASymbols = nullptr;
    TRoundEdits roundEdits;  // only for tenders with a rounding
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;

protected:
    // The id the first entry of the id list stands for (0 unless the list starts later).
    void SetFirstListedId(int id) { firstListedId_ = id; }

private:
    bool idEditable_;
    int firstListedId_ = 0;
};

// TenderList: a devcfg::TTenderList of the tenders; Form: its TTenderForm.
template <class TenderList, class Form>
class TTenderListForm : public TBaseForm {
public:
    using TTender = std::remove_cvref_t<decltype(std::declval<TenderList&>().Items(0))>;
    // The line of a tender in the list.
    using TCaption = std::function<std::string(const TTender& tender, bool primary)>;

    // primaryId: the tender that leads the list (the cash tender).
    explicit TTenderListForm(const QString& componentName, int primaryId = 0, TCaption caption = {})
        : TBaseForm(componentName), primaryId_(primaryId), caption_(std::move(caption))
    {
        if (!caption_)
            caption_ = [](const TTender& tender, bool primary) { return TenderCaption(tender.Name, primary); };
        setWindowTitle(QStringLiteral("Platidla"));
        auto* layout = new QVBoxLayout(this);
        gridPayments = new QListWidget;
        gridPayments->setObjectName("gridPayments");
        layout->addWidget(gridPayments);
        auto* buttons = new QHBoxLayout;
        bbEdit = new QPushButton(QStringLiteral("Opravit"));
        bbEdit->setObjectName("bbEdit");
        bbClose = new QPushButton(QStringLiteral("Zavřít"));
        bbClose->setObjectName("bbClose");
        buttons->addWidget(bbEdit);
        buttons->addStretch();
        buttons->addWidget(bbClose);
        layout->addLayout(buttons);
        connect(bbEdit, &QPushButton::clicked, this, [this] { bbEditClick(); });
        connect(gridPayments, &QListWidget::itemDoubleClicked, this, [this] { bbEditClick(); });
        connect(bbClose, &QPushButton::clicked, this, [this] { reject(); });
    }

    using TBaseForm::Init;
    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg, TenderList* tenders)
    {
        TBaseForm::Init(settingsStore, readOnly, cfg);
        tenders_ = tenders;
        RefreshTenders();
    }
    // The tenders of a hardware instance (its paymentsSetup).
    template <class Owner>
        requires requires(Owner* owner) { owner->paymentsSetup; }
    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg, Owner* owner)
    {
        Init(settingsStore, readOnly, cfg, owner ? &owner->paymentsSetup : static_cast<TenderList*>(nullptr));
    }

    void RefreshTenders()
    {
        const int remembered = gridPayments->currentRow();
        lines_.clear();
        if (tenders_) {
            std::vector<const TTender*> items;
            for (int i = 0; i < tenders_->Count(); ++i)
                items.push_back(&tenders_->Items(i));
            FillObjects(items, lines_,
                        [this](const TTender& tender) { return caption_(tender, tender.Code == primaryId_); });
        }
        ShowTextList(*gridPayments, lines_);
        gridPayments->setCurrentRow(SelectListIndex(remembered, static_cast<int>(lines_.size())));
        bbEdit->setEnabled(!lines_.empty());
    }

    void bbEditClick()
    {
        const int row = gridPayments->currentRow();
        if (!tenders_ || row < 0 || row >= tenders_->Count())
            return;
        auto& tender = tenders_->Items(row);
        Form form;
        form.Init(SettingsStore(), ReadOnly(), Cfg());
        form.LoadTender(tender);
        if (form.ExecModal() == QDialog::Accepted) {
            form.StoreTender(tender);
            // The primary tender leads the list.
            if (tender.Code == primaryId_ && row != 0) {
                auto first = tenders_->Extract(row);
                std::vector<decltype(first)> rest;
                while (tenders_->Count() > 0)
                    rest.push_back(tenders_->Extract(0));
                tenders_->Add(std::move(first));
                for (auto& item : rest)
                    tenders_->Add(std::move(item));
            }
            RefreshTenders();
        }
    }

    TenderList* tenders() const { return tenders_; }

    QListWidget* gridPayments = nullptr;
    QPushButton* bbEdit = nullptr;
    QPushButton* bbClose = nullptr;

private:
    int primaryId_;
    TCaption caption_;
    TenderList* tenders_ = nullptr;
    TLumoTextList lines_;
};
