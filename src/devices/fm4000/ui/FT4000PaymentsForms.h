/*
 * Lets the user edit a printer's tenders through two dialogs, written as templates over the
 * tender, instance and form types. The list dialog keeps a pointer to the instance given to Init
 * and works directly on its paymentsSetup, taking the list row as the index. Editing a row runs
 * Init, LoadTender and the modal dialog in that order; on acceptance StoreTender writes the fields
 * marked as edited into the tender and the list is rebuilt.
 */
#pragma once
// The tender list of an FM4000 or eFT4000 device dialog and the dialog of
// one tender. The list always holds the ten tenders the printer knows, so it
// offers editing only; the tender's code is shown but not changed.
#include "framework/ui/FormBase.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoListTexts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace ft4000ui {

// The tender's code and name and its Ledra payment symbols, one per line.
template <class Tender>
class TPaymentForm : public TBaseForm {
public:
    // The widgets are created without a parent. The layouts and the tab widget attach them to the
    // form, which then deletes them, so the member pointers own nothing.
    explicit TPaymentForm(const QString& componentName) : TBaseForm(componentName)
    {
        setWindowTitle(QStringLiteral("Platidlo"));
        setMinimumSize(370, 220);
        auto* layout = new QVBoxLayout(this);
        auto* pages = new QTabWidget;
        auto* page = new QWidget;
        auto* form = new QFormLayout(page);
        cbID = new QComboBox;
        cbID->setObjectName("cbID");
        // The entry's index is the tender code, so each caption is one higher than its code: code
        // 0 shows as "1 (primární)", code 1 as "2" and code 9 as "10". LoadTender relies on this
        // order.
        cbID->addItem(QStringLiteral("1 (primární)"));
        for (int i = 2; i <= 10; ++i)
            cbID->addItem(QString::number(i));
        cbID->setEnabled(false);
        ebSymbol = new QLineEdit;
        ebSymbol->setObjectName("ebSymbol");
        mePOSASymbols = new QPlainTextEdit;
        mePOSASymbols->setObjectName("mePOSASymbols");
        form->addRow(QStringLiteral("Platidlo"), cbID);
        form->addRow(QStringLiteral("Symbol"), ebSymbol);
        form->addRow(QStringLiteral("Symboly (v Ledra)"), mePOSASymbols);
        pages->addTab(page, QStringLiteral("Symboly"));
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
        // textChanged also fires when the program sets the text, so these marks mean a user's
        // change only because LoadTender blocks the signals.
        connect(ebSymbol, &QLineEdit::textChanged, this, [this] { MarkEdited(ebSymbol); });
        connect(mePOSASymbols, &QPlainTextEdit::textChanged, this, [this] { MarkEdited(mePOSASymbols); });
    }

    void Init(QSettings* settingsStore, bool readOnly, TLumoCfg* cfg) override
    {
        TBaseForm::Init(settingsStore, readOnly, cfg);
        // A read-only tender can still be viewed and left with bbCancel; bbEditClick stores
        // nothing unless the dialog was accepted.
        bbOK->setEnabled(!readOnly);
    }
    // The fields are filled without their change signals, so that only what
    // the user changes is stored: a symbol list the text box cannot show as
    // it is (a single empty symbol) stays as configured.
    void LoadTender(const Tender& tender)
    {
        {
            const QSignalBlocker blockName(ebSymbol);
            const QSignalBlocker blockSymbols(mePOSASymbols);
            cbID->setCurrentIndex(tender.Code);
            ebSymbol->setText(QString::fromStdString(tender.Name));
            QStringList lines;
            for (const auto& symbol : tender.Symbols)
                lines << QString::fromStdString(symbol);
            mePOSASymbols->setPlainText(lines.join('\n'));
        }
        // Drops marks left by an earlier load, which would otherwise make StoreTender write fields
        // the user never touched in this tender.
        ClearEdits();
    }
    // The code is never edited here: the tender keeps it.
    void StoreTender(Tender& tender) const
    {
        if (WasEdited(ebSymbol))
            tender.Name = ebSymbol->text().toStdString();
        // This must return before the clear below, or an untouched symbol list would be lost.
        if (!WasEdited(mePOSASymbols))
            return;
        tender.Symbols.clear();
        const QString text = mePOSASymbols->toPlainText();
        // Splitting an empty text gives one empty line, which would be stored as one empty symbol;
        // returning here leaves the list empty. Otherwise lines are kept as typed: "A", a blank
        // line and "B" give three symbols, the middle one empty.
        if (text.isEmpty())
            return;
        for (const QString& line : text.split('\n'))
            tender.Symbols.push_back(line.toStdString());
    }

    QComboBox* cbID = nullptr;
    QLineEdit* ebSymbol = nullptr;
    QPlainTextEdit* mePOSASymbols = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
};

// Instance: the family's hardware instance; Form: its tender dialog.
template <class Instance, class Form>
class TPaymentsForm : public TBaseForm {
public:
    explicit TPaymentsForm(const QString& componentName) : TBaseForm(componentName)
    {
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
        // Accepted edits are already in the instance by now, so closing with reject does not undo
        // them.
        connect(bbClose, &QPushButton::clicked, this, [this] { reject(); });
    }

    // Calls the three-argument Init of the base and then fills the list. The instance is not owned
    // and must stay alive while the form uses it; null gives an empty list with bbEdit disabled.
    void Init(QSettings* settingsStore, bool readOnly, TLumoCfg* cfg, Instance* instance)
    {
        TBaseForm::Init(settingsStore, readOnly, cfg);
        instance_ = instance;
        RefreshTenders();
    }

    void RefreshTenders()
    {
        // Read before the list is refilled, so that the selection can be set again afterwards; it
        // is -1 when there is no current row.
        const int remembered = gridPayments->currentRow();
        tenders_.clear();
        if (instance_) {
            using TTender = std::remove_reference_t<decltype(instance_->paymentsSetup.Items(0))>;
            // Holds pointers to the tenders inside paymentsSetup, not copies, so that list must
            // not change before FillObjects has run.
            std::vector<const TTender*> items;
            for (int i = 0; i < instance_->paymentsSetup.Count(); ++i)
                items.push_back(&instance_->paymentsSetup.Items(i));
            FillObjects(items, tenders_, [](const TTender& tender) { return TenderCaption(tender.Name, tender.Code == 0); });
        }
        ShowTextList(*gridPayments, tenders_);
        gridPayments->setCurrentRow(SelectListIndex(remembered, static_cast<int>(tenders_.size())));
        // Depends on the tender count and not on read-only mode, so a tender can still be opened
        // for viewing.
        bbEdit->setEnabled(!tenders_.empty());
    }

    void bbEditClick()
    {
        const int row = gridPayments->currentRow();
        // A double click arrives here without passing through bbEdit, so its disabled state is no
        // protection; an empty list or no current row ends here.
        if (!instance_ || row < 0 || row >= instance_->paymentsSetup.Count())
            return;
        // Refers to the tender inside the list, so StoreTender changes the instance itself. It
        // must not be used once Extract has taken the item out.
        auto& tender = instance_->paymentsSetup.Items(row);
        Form form;
        form.Init(SettingsStore(), ReadOnly(), Cfg());
        form.LoadTender(tender);
        if (form.ExecModal() == QDialog::Accepted) {
            form.StoreTender(tender);
            // The cash tender leads the list.
            if (tender.Code == 0 && row != 0) {
                // Moves the tender with code 0 to the front and keeps the others in order: codes
                // 5, 3, 0, 4 with row 2 edited become 0, 5, 3, 4. The list is emptied first and
                // refilled with Add, and the loop ends because Extract shortens the list.
                auto& list = instance_->paymentsSetup;
                auto first = list.Extract(row);
                std::vector<decltype(first)> rest;
                while (list.Count() > 0)
                    rest.push_back(list.Extract(0));
                list.Add(std::move(first));
                for (auto& item : rest)
                    list.Add(std::move(item));
            }
            RefreshTenders();
        }
    }

    Instance* instance() const { return instance_; }

    QListWidget* gridPayments = nullptr;
    QPushButton* bbEdit = nullptr;
    QPushButton* bbClose = nullptr;

private:
    Instance* instance_ = nullptr;
    TLumoTextList tenders_;
};

}  // namespace ft4000ui
