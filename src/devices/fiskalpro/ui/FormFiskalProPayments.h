#pragma once
// The tenders of a FiskalPro register: the list of the ten tenders, and the
// dialog of one tender in which only the Ledra payment symbols change (the
// number and the name come from the register).
#include "devices/fiskalpro/LumoFiskalProSettings.h"
#include "framework/LumoHwTypes.h"
#include "framework/ui/FormBase.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TLumoFiskalProHwInstance;

class TFiskalProPaymentForm : public TBaseForm {
public:
    TFiskalProPaymentForm();

    void Init(QSettings* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    void Load(const TLumoFiskalProPaymentsSetupItem& tender);
    void Store(TLumoFiskalProPaymentsSetupItem& tender) const;

    QComboBox* cbID = nullptr;
    QLineEdit* ebSymbol = nullptr;
    QPlainTextEdit* mePOSASymbols = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
};

class TFiskalProPaymentsForm : public TBaseForm {
public:
    TFiskalProPaymentsForm();

    void Init(QSettings* settingsStore, bool readOnly, TLumoCfg* cfg, TLumoFiskalProHwInstance* instance);
    void Refresh();
    void bbEditClick();

    QListWidget* gridPayments = nullptr;
    QPushButton* bbEdit = nullptr;
    QPushButton* bbClose = nullptr;

private:
    TLumoFiskalProHwInstance* instance_ = nullptr;
    TLumoTextList tenders_;
};

// "%d: %s" lines of the tenders, each carrying its tender.
void FillFiskalProTenders(const TLumoFiskalProPaymentsSetup& tenders, TLumoTextList& list);
TLumoFiskalProPaymentsSetupItem* ListFiskalProTenderAt(int index, const TLumoTextList& list);
