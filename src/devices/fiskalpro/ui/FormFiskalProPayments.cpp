#include "devices/fiskalpro/ui/FormFiskalProPayments.h"

#include "devices/fiskalpro/LumoFiskalProHwInstance.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoListTexts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

void FillFiskalProTenders(const TLumoFiskalProPaymentsSetup& tenders, TLumoTextList& list)
{
    std::vector<const TLumoFiskalProPaymentsSetupItem*> items;
    for (int i = 0; i < tenders.Count(); ++i)
        items.push_back(&tenders.Items(i));
    FillObjects(items, list, [](const TLumoFiskalProPaymentsSetupItem& tender) {
        return FiskalProTenderCaption(tender.Code, tender.Name);
    });
}

TLumoFiskalProPaymentsSetupItem* ListFiskalProTenderAt(int index, const TLumoTextList& list)
{
    return ListObjectAt<TLumoFiskalProPaymentsSetupItem>(index, list);
}

TFiskalProPaymentForm::TFiskalProPaymentForm() : TBaseForm(QStringLiteral("FiskalProPaymentForm"))
{
    setWindowTitle(QStringLiteral("Platidlo"));
    setMinimumSize(370, 220);
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget;
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    cbID = new QComboBox;
    cbID->setObjectName("cbID");
    for (int i = 1; i <= 10; ++i)
        cbID->addItem(QString::number(i));
    cbID->setEnabled(false);
    ebSymbol = new QLineEdit;
    ebSymbol->setObjectName("ebSymbol");
    ebSymbol->setReadOnly(true);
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
}

void TFiskalProPaymentForm::Init(QSettings* settingsStore, bool readOnly, TLumoCfg* cfg)
{
    TBaseForm::Init(settingsStore, readOnly, cfg);
    bbOK->setEnabled(!readOnly);
}

void TFiskalProPaymentForm::Load(const TLumoFiskalProPaymentsSetupItem& tender)
{
    cbID->setCurrentIndex(static_cast<int>(tender.Code) - 1);
    ebSymbol->setText(QString::fromStdString(tender.Name));
    QStringList lines;
    for (const auto& symbol : tender.Symbols)
        lines << QString::fromStdString(symbol);
    mePOSASymbols->setPlainText(lines.join('\n'));
}

void TFiskalProPaymentForm::Store(TLumoFiskalProPaymentsSetupItem& tender) const
{
    tender.Symbols.clear();
    const QString text = mePOSASymbols->toPlainText();
    if (text.isEmpty())
        return;
    for (const QString& line : text.split('\n'))
        tender.Symbols.push_back(line.toStdString());
}

TFiskalProPaymentsForm::TFiskalProPaymentsForm() : TBaseForm(QStringLiteral("FiskalProPaymentsForm"))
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
    connect(bbClose, &QPushButton::clicked, this, [this] { reject(); });
}

void TFiskalProPaymentsForm::Init(QSettings* settingsStore, bool readOnly, TLumoCfg* cfg,
                                  TLumoFiskalProHwInstance* instance)
{
    TBaseForm::Init(settingsStore, readOnly, cfg);
    instance_ = instance;
    Refresh();
}

void TFiskalProPaymentsForm::Refresh()
{
    const int remembered = gridPayments->currentRow();
    tenders_.clear();
    if (instance_)
        FillFiskalProTenders(instance_->paymentsSetup, tenders_);
    ShowTextList(*gridPayments, tenders_);
    gridPayments->setCurrentRow(SelectListIndex(remembered, static_cast<int>(tenders_.size())));
    bbEdit->setEnabled(!tenders_.empty());
}

void TFiskalProPaymentsForm::bbEditClick()
{
    const int row = gridPayments->currentRow();
    auto* tender = ListFiskalProTenderAt(row, tenders_);
    if (!instance_ || !tender)
        return;
    TFiskalProPaymentForm form;
    form.Init(SettingsStore(), ReadOnly(), Cfg());
    form.Load(*tender);
    if (form.ExecModal() != QDialog::Accepted)
        return;
    form.Store(*tender);
    // A tender without a number leads the list.
    if (tender->Code == 0 && row > 0) {
        auto& list = instance_->paymentsSetup;
        auto moved = list.Extract(row);
        std::vector<std::unique_ptr<TLumoFiskalProPaymentsSetupItem>> rest;
        while (list.Count() > 0)
            rest.push_back(list.Extract(0));
        list.Add(std::move(moved));
        for (auto& item : rest)
            list.Add(std::move(item));
    }
    Refresh();
}
