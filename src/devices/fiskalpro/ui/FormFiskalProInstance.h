#pragma once
// The device dialog of a FiskalPro register: the serial line, the VAT rates
// and tender names read from the register, the tenders' Ledra symbols, the
// display size, how notes are printed and which signal opens the drawer. It
// edits a copy of the instance; "Identifikace HW" tests the line and then
// reads the register's VAT rates and tender names into the copy.
#include "devices/fiskalpro/LumoFiskalProHwInstance.h"
#include "framework/ui/FormBaseInstance.h"

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TEdNum;

class TFiskalProInstanceForm : public TBaseInstanceForm {
public:
    TFiskalProInstanceForm();

    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg) override;
    void Load(TLumoHwInstance* edited, const TLumoHwInstance& source) override;
    void Store(TLumoHwInstance& target) override;

    void bbTestClick();
    void bbResetClick();
    void bbGetFTERRUIDClick();
    void btnPaymentsClick();
    // Reads the register's VAT rates and tender names into the copy.
    void ReadSettings();

    TLumoFiskalProHwInstance* Copy() const;

    QWidget* tsConnectivity = nullptr;
    QComboBox* cbComPort = nullptr;
    QComboBox* cbCPSpeed = nullptr;
    QPushButton* bbTest = nullptr;
    TEdNum* enRsWait = nullptr;
    QWidget* tsVats = nullptr;
    QLineEdit* ebVatLevelId[5] = {};
    TEdNum* enVatLevelRate[5] = {};
    QWidget* tsPayments = nullptr;
    QPushButton* btnPayments = nullptr;
    QWidget* tsOther = nullptr;
    QComboBox* CbNotePrintMode = nullptr;
    QComboBox* CbItemNotePrintMode = nullptr;
    QComboBox* cbFTSIGNALType = nullptr;
    QPushButton* bbReset = nullptr;
    QPushButton* bbGetFTERRUID = nullptr;

protected:
    std::unique_ptr<TLumoHwInstance> CreateEditCopy() override;
    void AssignModelFields(const TLumoHwInstance&, TLumoHwInstance&) override {}
    void AfterChange() override;
    void FormShow() override;

private:
    void FormCreate();
    void FillPorts(const std::string& current);
    void BuildConnectivityPage();
    void BuildVatPage();
    void BuildPaymentsPage();
    void BuildOtherPage();
    void cbComPortChange();
    void cbCPSpeedChange();
    void PrintModeChange(QComboBox* box, TLumoItemTextPrintMode TLumoFiskalProHwInstance::*mode, const std::string& key);
    static void CopyModelValues(const TLumoFiskalProHwInstance& from, TLumoFiskalProHwInstance& to);

    std::vector<std::string> ports_;
    TLumoTextList speeds_;
    TLumoTextList signals_;
    TLumoTextList printModes_;
};
