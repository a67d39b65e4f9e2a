#pragma once
// The tender list of a EuroEk device dialog and the dialog of one tender.
// The three tenders of the register stay; the user maps Ledra's payment
// symbols to them. The tender's ID is shown but never changed.
#include "devices/euroek/LumoEuroEkHwInstance.h"
#include "framework/ui/FormBase.h"

#include <QString>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TEuroEkPaymentForm : public TBaseForm {
public:
    TEuroEkPaymentForm();

    // OK only when not read-only.
    void Init(QSettings* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    void LoadTender(const TLumoEuroEkPaymentsSetupItem& tender);
    // The symbol and the POSA symbols, one a line.
    void StoreTender(TLumoEuroEkPaymentsSetupItem& tender) const;

    QComboBox* cbID = nullptr;
    QLineEdit* ebSymbol = nullptr;
    QPlainTextEdit* mePOSASymbols = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
};

class TEuroEkPaymentsForm : public TBaseForm {
public:
    TEuroEkPaymentsForm();

    void Init(QSettings* settingsStore, bool readOnly, TLumoCfg* cfg, TLumoEuroEkHwInstance* instance);
    // Refills the lines; the same line stays selected, else the one before it.
    void RefreshTenders();
    void bbEditClick();

    QListWidget* gridPayments = nullptr;
    QPushButton* bbEdit = nullptr;
    QPushButton* bbClose = nullptr;

private:
    TLumoEuroEkHwInstance* instance_ = nullptr;
    TLumoTextList tenders_;
};
