#pragma once
// What the device dialogs of the families that reach their printer through a
// vendor program's files (FPT88, PegasFM06) have in common: the edit copy as
// the family's instance, the buttons of the connection test, the reset and
// the tender list, the reset's exchange, and the small builders of their
// pages. Each family keeps its own pages and fields.
#include "deviceedge/FileExchange.h"
#include "framework/ui/FormBaseInstance.h"
#include "framework/ui/LumoDeviceFields.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoNumEdit.h"
#include "library/ui/Edit.h"
#include "library/ui/GMessDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace filedeviceui {

// A button that keeps its own width; it does not grow with its column.
inline QPushButton* Button(const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// A stored value shown without the field's change signal.
inline void ShowInteger(TEdNum& edit, std::int32_t value)
{
    const QSignalBlocker block(&edit);
    SetNumEditValue(edit, value);
}
inline void ShowAmount(TEdNum& edit, std::int64_t raw)
{
    const QSignalBlocker block(&edit);
    ShowScaled(edit, raw);
}

// A row of the connection page for a path of the vendor program's files: the
// caption, the field and the "···" button that chooses its folder.
inline void AddPathRow(QGridLayout& grid, int row, const QString& caption, QLineEdit*& edit, const char* editName,
                       QPushButton*& choose, const char* chooseName)
{
    edit = new QLineEdit;
    edit->setObjectName(editName);
    choose = Button(chooseName, QStringLiteral("···"));
    grid.addWidget(new QLabel(caption), row, 0);
    grid.addWidget(edit, row, 1);
    grid.addWidget(choose, row, 2);
}

// A row of the connection page for a wait: the caption, the field and "ms".
inline void AddWaitRow(QGridLayout& grid, int row, const QString& caption, QWidget* edit)
{
    grid.addWidget(new QLabel(caption), row, 0);
    grid.addWidget(edit, row, 1);
    grid.addWidget(new QLabel(QStringLiteral("ms")), row, 2);
}

// The code of VAT level i ("A" ...) in the first column of a VAT page: never
// typed, so it looks read-only, the tab key goes past it, and it needs no
// more room than its heading.
inline QLineEdit* VatLevelCode(int i, const QLabel& heading)
{
    auto* code = new QLineEdit(QString(QChar('A' + i)));
    SetEditReadOnly(*code, true);
    code->setObjectName(QString("ebVatLevel%1Id").arg(i + 1));
    code->setMaximumWidth(heading.sizeHint().width());
    return code;
}

// The "Platidla" page: its caption and the button that opens the tender list.
inline QWidget* NewPaymentsPage(QPushButton*& btnPayments)
{
    auto* payments = new QWidget;
    payments->setObjectName("tsPayments");
    auto* layout = new QHBoxLayout(payments);
    btnPayments = Button("btnPayments", QStringLiteral("···"));
    layout->addWidget(new QLabel(QStringLiteral("Platidla")));
    layout->addWidget(btnPayments);
    layout->addStretch();
    return payments;
}

}  // namespace filedeviceui

// The dialog base over the family's instance class.
template <class Instance>
class TFileDeviceInstanceForm : public TBaseInstanceForm {
public:
    explicit TFileDeviceInstanceForm(const QString& componentName) : TBaseInstanceForm(componentName)
    {
        // All pages' tabs are seen, and a whole path fits its field.
        setMinimumSize(650, 390);
        ChooseFolder = SystemFolderChooser(this);
        lblVisualStyles()->hide();
        btnVisualStyles()->hide();
    }

    void Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg) override
    {
        TBaseInstanceForm::Init(settingsStore, readOnly, cfg);
        bbTest->setEnabled(!readOnly);
        bbReset->setEnabled(!readOnly);
    }
    void Load(TLumoHwInstance* edited, const TLumoHwInstance& source) override
    {
        TBaseInstanceForm::Load(edited, source);
        if (const auto* copy = EditCopyOf())
            FillControls(*copy);
        AfterChange();
    }
    std::vector<std::string> ValidateModelLines() const override
    {
        return {"- korektně zadefinovány cesty ke komunikačním souborům", "- zadefinováno primární platidlo."};
    }

    Instance* EditCopyOf() const { return dynamic_cast<Instance*>(EditCopy()); }
    void bbTestClick() { IdentifyDevice(true); }
    // The system's folder browser; tests answer it. Empty when cancelled.
    TFolderChooser ChooseFolder;

    TEdNum* enResponseWait = nullptr;
    TEdNum* enTestWait = nullptr;
    QPushButton* bbTest = nullptr;
    std::array<TEdNum*, 5> enVatLevelRate{};
    QPushButton* btnPayments = nullptr;
    QPushButton* bbReset = nullptr;

protected:
    std::unique_ptr<TLumoHwInstance> CreateEditCopy() override { return std::make_unique<Instance>(Cfg()); }
    void AssignModelFields(const TLumoHwInstance& source, TLumoHwInstance& target) override
    {
        const auto* from = dynamic_cast<const Instance*>(&source);
        auto* to = dynamic_cast<Instance*>(&target);
        if (from && to)
            to->AssignModel(*from);
    }
    // The controls show the copy's values, without their change signals.
    virtual void FillControls(const Instance& instance) = 0;

    // The rate field of VAT level id (1 to 5) changes the edit copy's rate.
    void BindVatRate(int id)
    {
        TEdNum* edit = enVatLevelRate[static_cast<std::size_t>(id - 1)];
        OnNumEditChange(*edit, this, [this, edit, id] {
            if (auto* copy = EditCopyOf())
                copy->vatSetup.Level(id).rate = Currency::fromRaw(ScaledValue(*edit));
        });
    }

    // The reset after the user confirmed it: `write` writes the reset request
    // into the request's file (a file that cannot be written whole is shown
    // and nothing is sent), `failed` reads the vendor program's answer.
    template <class Request, class Response>
    void RunReset(const std::function<void(const std::string& fileName)>& write,
                  const std::function<bool(const std::string& answerFile)>& failed)
    {
        if (MessDlgEx("", "Skutečne si přejete vykonat RESET zařízení?", "Reset zařízení odblokuje zablokovaný prodej.",
                      mtConfirmation, MsgDlgButtons({mbYes, mbNo}), 0, 0, mbNo) != mrYes)
            return;
        auto* copy = EditCopyOf();
        if (!copy)
            return;
        const std::string tmpDir = copy->MachineTmpDir();
        Request request(tmpDir);
        request.SetFileName(devcommon::NewTempFileName(tmpDir));
        request.SetCommands(1);
        try {
            write(request.FileName());
        } catch (const devcommon::TRequestFileError& e) {
            MessDlg(e.what(), mtError, MsgDlgButtons({mbOK}), 0);
            return;
        }
        bool ok = false;
        auto response = Communicate(&request, ok, "", true);
        auto* own = dynamic_cast<Response*>(response.get());
        if (!ok || !own)
            return;
        if (failed(own->AnswerFileName()))
            MessDlg("Zařízení nebylo resetováno. Volejte servisního technika.", mtError, MsgDlgButtons({mbOK}), 0);
        else
            MessDlg("Zařízení bylo resetováno.", mtInformation, MsgDlgButtons({mbOK}), 0);
    }
};
