#include "devices/euroek/ui/FormEuroEkPayments.h"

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

// --- one tender ---

TEuroEkPaymentForm::TEuroEkPaymentForm() : TBaseForm(QStringLiteral("EuroEkPaymentForm"))
{
    setWindowTitle(QStringLiteral("Platidlo"));
    setMinimumSize(380, 220);
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget;
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    cbID = new QComboBox;
    cbID->setObjectName("cbID");
    cbID->addItems({QStringLiteral("0 (primární)"), QStringLiteral("1"), QStringLiteral("2")});
    cbID->setEnabled(false);
    ebSymbol = new QLineEdit;
    ebSymbol->setObjectName("ebSymbol");
    SetEditReadOnly(*ebSymbol, true);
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

void TEuroEkPaymentForm::Init(QSettings* settingsStore, bool readOnly, TLumoCfg* cfg)
{
    TBaseForm::Init(settingsStore, readOnly, cfg);
    bbOK->setEnabled(!readOnly);
}

void TEuroEkPaymentForm::LoadTender(const TLumoEuroEkPaymentsSetupItem& tender)
{
    // A hand-edited ID outside 0 to 2 shows no item; the tender keeps it.
    cbID->setCurrentIndex(tender.ID() <= 2 ? tender.ID() : -1);
    ebSymbol->setText(QString::fromStdString(tender.Symbol()));
    QStringList lines;
    for (const auto& symbol : tender.PosaSymbols())
        lines << QString::fromStdString(symbol);
    mePOSASymbols->setPlainText(lines.join('\n'));
}

void TEuroEkPaymentForm::StoreTender(TLumoEuroEkPaymentsSetupItem& tender) const
{
    if (cbID->currentIndex() >= 0)
        tender.SetID(static_cast<std::uint8_t>(cbID->currentIndex()));
    tender.SetSymbol(ebSymbol->text().toStdString());
    std::vector<std::string> symbols;
    const QString text = mePOSASymbols->toPlainText();
    if (!text.isEmpty())
        for (const QString& line : text.split('\n'))
            symbols.push_back(line.toStdString());
    tender.SetPosaSymbols(symbols);
}

// --- the list ---

TEuroEkPaymentsForm::TEuroEkPaymentsForm() : TBaseForm(QStringLiteral("EuroEkPaymentsForm"))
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

void TEuroEkPaymentsForm::Init(QSettings* settingsStore, bool readOnly, TLumoCfg* cfg, TLumoEuroEkHwInstance* instance)
{
    TBaseForm::Init(settingsStore, readOnly, cfg);
    instance_ = instance;
    RefreshTenders();
}

void TEuroEkPaymentsForm::RefreshTenders()
{
    const int remembered = gridPayments->currentRow();
    tenders_.clear();
    if (instance_)
        FillObjects(instance_->paymentsSetup, tenders_, [](const TLumoEuroEkPaymentsSetupItem& tender) {
            return TenderCaption(tender.Symbol(), tender.ID() == 0);
        });
    ShowTextList(*gridPayments, tenders_);
    gridPayments->setCurrentRow(SelectListIndex(remembered, static_cast<int>(tenders_.size())));
    bbEdit->setEnabled(!tenders_.empty());
}

void TEuroEkPaymentsForm::bbEditClick()
{
    auto* tender = ListObjectAt<TLumoEuroEkPaymentsSetupItem>(gridPayments->currentRow(), tenders_);
    if (!instance_ || !tender)
        return;
    TEuroEkPaymentForm form;
    form.Init(SettingsStore(), ReadOnly(), Cfg());
    form.LoadTender(*tender);
    if (form.ExecModal() != QDialog::Accepted)
        return;
    form.StoreTender(*tender);
    // The primary tender leads the list.
    auto& list = instance_->paymentsSetup;
    const int at = list.IndexOf(tender);
    if (tender->ID() == 0 && at > 0)
        list.Insert(0, list.Extract(at));
    RefreshTenders();
}
