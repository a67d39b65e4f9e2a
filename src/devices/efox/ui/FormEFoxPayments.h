#pragma once
// The tender list of the EFox device dialog and the dialog of one tender.
// In registration mode the list shows the tenders registered in the
// printer, which are neither added nor removed here; the tender dialog can
// read a tender's name from the printer and write it there.
#include "devices/efox/LumoEFoxHwInstance.h"
#include "framework/ui/FormBase.h"
#include "library/ui/Edit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

class TEFoxPaymentForm : public TBaseForm {
public:
    explicit TEFoxPaymentForm(QWidget* parent = nullptr);

    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    void LoadTender(const TLumoEFoxPaymentsSetupItem& tender, TLumoEFoxHwInstance* instance);
    void SaveTender(TLumoEFoxPaymentsSetupItem& tender) const;

    void btnPaymentTypeReadClick();
    void btnPaymentTypeWriteClick();

    TEdNum* enId = nullptr;
    QCheckBox* chbPrimary = nullptr;
    QLineEdit* ebSymbol = nullptr;
    QWidget* pnlDevice = nullptr;
    QPushButton* btnPaymentTypeRead = nullptr;
    QPushButton* btnPaymentTypeWrite = nullptr;
    QPlainTextEdit* mePOSASymbols = nullptr;
    TEdNum* enItemRoundMinimal = nullptr;
    TEdNum* enItemRoundUpBorder = nullptr;
    QCheckBox* chbItemRoundUpBorderInclude = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;

protected:
    void FormShow() override;

private:
    void enIdChange();
    bool RegMode() const;
    TLumoEFoxHwInstance* instance_ = nullptr;
};

class TEFoxPaymentsForm : public TBaseForm {
public:
    explicit TEFoxPaymentsForm(QWidget* parent = nullptr);

    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg, TLumoEFoxHwInstance* instance);
    void RefreshList();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();

    QListWidget* gridPayments = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;

private:
    bool RegMode() const;
    TLumoEFoxPaymentsSetup* List() const;
    TLumoEFoxHwInstance* instance_ = nullptr;
    TLumoTextList tenders_;
};

// The tenders of the list, at most `limit` of them (all for a negative
// limit), as "id name", the primary one with " (primární)".
void FillEFoxTenders(const TLumoEFoxPaymentsSetup& tenders, int limit, int primaryId, TLumoTextList& list);
TLumoEFoxPaymentsSetupItem* ListEFoxTenderAt(int index, const TLumoTextList& list);
