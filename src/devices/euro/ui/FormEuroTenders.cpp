/*
 * Builds the dialog of one tender and the list dialog that opens it. The list reaches its tenders
 * through virtual methods of the derived class, so the same code serves both register families. An
 * edit copies a tender into the dialog's controls and copies them back once the dialog is
 * accepted. The write goes straight into the tender held by the edited instance, and the list is
 * then refilled from there.
 */
#include "devices/euro/ui/FormEuroTenders.h"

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

TEuroTenderForm::TEuroTenderForm(const QString& name) : TBaseForm(name)
{
    setWindowTitle(QStringLiteral("Platidlo"));
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget;
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    cbID = new QComboBox;
    cbID->setObjectName("cbID");
    // The item order matters: LoadTender and StoreTender use the index as the tender's ID, so
    // index 0 must remain the primary tender.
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

void TEuroTenderForm::Init(platform::TIniFile* settingsStore, bool readOnly, TLumoCfg* cfg)
{
    TBaseForm::Init(settingsStore, readOnly, cfg);
    bbOK->setEnabled(!readOnly);
}

void TEuroTenderForm::LoadTender(const TLumoEuroTenderItem& tender)
{
    // A hand-edited ID outside 0 to 2 shows no item; the tender keeps it.
    cbID->setCurrentIndex(tender.ID() <= 2 ? tender.ID() : -1);
    ebSymbol->setText(QString::fromStdString(tender.Symbol()));
    QStringList lines;
    for (const auto& symbol : tender.PosaSymbols())
        lines << QString::fromStdString(symbol);
    mePOSASymbols->setPlainText(lines.join('\n'));
}

void TEuroTenderForm::StoreTender(TLumoEuroTenderItem& tender) const
{
    // For an ID such as 7 the index is -1, and casting that to a byte would store 255.
    if (cbID->currentIndex() >= 0)
        tender.SetID(static_cast<std::uint8_t>(cbID->currentIndex()));
    tender.SetSymbol(ebSymbol->text().toStdString());
    std::vector<std::string> symbols;
    const QString text = mePOSASymbols->toPlainText();
    // Splitting an empty text gives one empty string, so without this test a cleared memo would
    // store one blank symbol instead of none. The text "EUR\nHOTOVOST" gives two symbols.
    if (!text.isEmpty())
        for (const QString& line : text.split('\n'))
            symbols.push_back(line.toStdString());
    tender.SetPosaSymbols(symbols);
}

// --- the tender list ---

TEuroTenderListForm::TEuroTenderListForm(const QString& name) : TBaseForm(name)
{
    // The list stays empty here because the tenders come from pure virtual methods, which cannot
    // be called during base construction. The derived Init sets the instance and then fills the
    // list.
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
    // Closing with reject discards nothing: accepted edits are already in the instance's tenders.
    connect(bbClose, &QPushButton::clicked, this, [this] { reject(); });
}

void TEuroTenderListForm::RefreshTenders()
{
    // Read before the refill, which replaces the lines the selection belongs to.
    const int remembered = gridPayments->currentRow();
    TLumoTextList lines;
    for (int row = 0; row < TenderCount(); ++row) {
        const auto* tender = TenderAt(row);
        lines.push_back({TenderCaption(tender->Symbol(), tender->ID() == 0), tender->ID(), nullptr});
    }
    ShowTextList(*gridPayments, lines);
    gridPayments->setCurrentRow(SelectListIndex(remembered, static_cast<int>(lines.size())));
    bbEdit->setEnabled(!lines.empty());
}

void TEuroTenderListForm::bbEditClick()
{
    const int row = gridPayments->currentRow();
    // The row is -1 when nothing is selected. Without an instance TenderCount is 0, so this also
    // returns before TenderAt would use the missing instance.
    if (row < 0 || row >= TenderCount())
        return;
    auto* tender = TenderAt(row);
    const auto form = NewTenderForm();
    form->Init(SettingsStore(), ReadOnly(), Cfg());
    form->LoadTender(*tender);
    // Until this point only the dialog's own controls have changed, so leaving here keeps the
    // tender as it was.
    if (form->ExecModal() != QDialog::Accepted)
        return;
    form->StoreTender(*tender);
    // The primary tender leads the list.
    if (tender->ID() == 0 && row != 0)
        MoveToFront(row);
    RefreshTenders();
}
