#pragma once
// The tender list of a Euro or EuroEk device dialog and the dialog of one
// tender; both register families keep the same three tenders. The tenders of
// the register stay; the user maps Ledra's payment symbols to them. The
// tender's ID is shown but never changed.
#include "devices/euro/LumoEuroPaymentsSetup.h"
#include "framework/ui/FormBase.h"

#include <QString>

#include <memory>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TEuroTenderForm : public TBaseForm {
public:
    explicit TEuroTenderForm(const QString& name);

    // OK only when not read-only.
    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    void LoadTender(const TLumoEuroTenderItem& tender);
    // The id cannot change; the symbol is shown only; the Ledra symbols are the memo's lines.
    void StoreTender(TLumoEuroTenderItem& tender) const;

    QComboBox* cbID = nullptr;
    QLineEdit* ebSymbol = nullptr;
    QPlainTextEdit* mePOSASymbols = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
};

class TEuroTenderListForm : public TBaseForm {
public:
    // Refills the lines; the same line stays selected, else the one before it.
    void RefreshTenders();
    // Edits the selected tender; the tender of id 0 moves to the front.
    void bbEditClick();

    QListWidget* gridPayments = nullptr;
    QPushButton* bbEdit = nullptr;
    QPushButton* bbClose = nullptr;

protected:
    explicit TEuroTenderListForm(const QString& name);

    // The tenders of the edited instance; none without one.
    virtual int TenderCount() const = 0;
    virtual TLumoEuroTenderItem* TenderAt(int row) = 0;
    virtual void MoveToFront(int row) = 0;
    virtual std::unique_ptr<TEuroTenderForm> NewTenderForm() const = 0;
};

// The list over the tenders of one family's instance; TenderForm is that
// family's dialog of one tender.
template <class Instance, class TenderForm>
class TEuroTenderListFormOf : public TEuroTenderListForm {
public:
    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg, Instance* instance)
    {
        TBaseForm::Init(settingsStore, readOnly, cfg);
        instance_ = instance;
        RefreshTenders();
    }

protected:
    using TEuroTenderListForm::TEuroTenderListForm;

    int TenderCount() const override { return instance_ ? instance_->paymentsSetup.Count() : 0; }
    TLumoEuroTenderItem* TenderAt(int row) override { return instance_->paymentsSetup.Items(row); }
    void MoveToFront(int row) override
    {
        instance_->paymentsSetup.Insert(0, instance_->paymentsSetup.Extract(row));
    }
    std::unique_ptr<TEuroTenderForm> NewTenderForm() const override { return std::make_unique<TenderForm>(); }

private:
    Instance* instance_ = nullptr;
};
