#pragma once
// The FPT88 device dialog (FPConnector's files and waits, VAT levels,
// tenders, rounding, drawer and invoice payment options, identification
// and reset), its tender list and the dialog of one tender.
#include "devices/common/ui/FileDeviceForm.h"
#include "devices/fpt88/LumoFPT88HwInstance.h"
#include "framework/ui/FormBase.h"
#include "framework/ui/LumoDeviceFields.h"
#include "framework/ui/LumoTenderForms.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TEdNum;

// Registers the FPT88 device dialog for hardware type 6.
void RegisterFPT88Dialogs();

// One tender: ids 0 to 14 shown as the printer's payment numbers 1 to 15, with its rounding.
class TFPT88PaymentForm : public TTenderForm<TLumoFPT88PaymentsSetupItem> {
public:
    TFPT88PaymentForm() : TTenderForm("FPT88PaymentForm", NumberedTenderIdCaptions(15)) {}
};

// The tenders of the edited instance; editing only, the primary tender leads.
class TFPT88PaymentsForm : public TTenderListForm<TLumoFPT88PaymentsSetup, TFPT88PaymentForm> {
public:
    TFPT88PaymentsForm() : TTenderListForm("FPT88PaymentsForm") {}
};

class TFPT88InstanceForm : public TFileDeviceInstanceForm<TLumoFPT88HwInstance> {
public:
    TFPT88InstanceForm();

    void AfterChange() override;

    TLumoFPT88HwInstance* EditCopyFPT88() const { return EditCopyOf(); }

    void bbResetClick();
    void btnPaymentsClick();
    void ChooseFileFor(QLineEdit* edit, const std::string& caption, const std::string& fileName);

    // --- controls ---
    QLineEdit* ebFpcReqTxt = nullptr;
    QPushButton* btnFpcReqTxt = nullptr;
    QLineEdit* ebFpcRespTxt = nullptr;
    QPushButton* btnFpcRespTxt = nullptr;
    std::array<QLineEdit*, 5> ebVatLevelRateText{};
    std::array<QStackedWidget*, 5> stVatLevelRate{};
    std::array<QComboBox*, 5> cbVatLevelFlag{};
    TRoundEdits unitPriceRound;
    TRoundEdits quantityRound;
    TRoundEdits totalRound;
    QComboBox* cbADrO = nullptr;
    QCheckBox* chbAutoDrawerOpening = nullptr;
    QCheckBox* chbSingleCommandInvoicePayment = nullptr;

protected:
    void FillControls(const TLumoFPT88HwInstance& instance) override;

private:
    TLumoTextList flags_;
    TLumoTextList drawers_;
};
