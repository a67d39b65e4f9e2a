// The two fiscal receipts of the EFox printers: a sale (or its refund) and
// an invoice payment, as a ProFis talk or a FisRetail document.
#include "deviceedge/DeviceText.h"
#include "deviceedge/RoundCfg.h"
#include "devices/efox/FisRetail.h"
#include "devices/efox/LumoEFoxSupportedHw.h"
#include "framework/LumoAppServices.h"
#include "library/GlStrProc.h"

namespace {

Currency Round(Currency amount, const TLumoEFoxRoundCfg& round)
{
    return devcfg::RoundAmount(amount, round.minimal, static_cast<double>(round.upBorder.raw()) / Currency::Scale,
                       round.upBorderIncl);
}

std::string FirstOf(const std::vector<std::string>& lines)
{
    return lines.empty() ? std::string() : lines.front();
}

// One printed line of a receipt, whatever document it came from.
struct TReceiptLine {
    TEFoxRecLineKind kind = 0;
    std::string description;
    Currency price;     // the line amount that enters the total
    Currency quantity;
    std::int32_t vatId = 0;
    Currency unitPrice;
    std::string unitName;
    std::string preLine;
    std::string postLine;
    const std::vector<std::string>* notes = nullptr;
};

// What both receipts share: their kind, texts and lines.
struct TReceipt {
    const char* talkName;
    std::int32_t fiscalReceiptType;
    const char* fisRetailType;
    std::string title;
    const TPOSOSaleDescription* description;
    const TPOSOSalePayments* payments;
    std::vector<TReceiptLine> lines;
    const std::vector<std::string>* notes = nullptr;  // document notes (sale only)
};

Currency ReceiptTotal(const TReceipt& receipt, const TLumoEFoxHwInstance& instance)
{
    Currency total;
    for (const auto& line : receipt.lines) {
        if (line.kind == 0)
            total += line.price;
        else
            total -= line.price;
    }
    if (const auto* primary = instance.PrimaryTender())
        total = Round(total, primary->Round);
    return total;
}

std::vector<std::string> TitleLines(const std::string& title, int width, TLumoCodePage codePage)
{
    std::vector<std::string> lines;
    if (!title.empty())
        devcommon::WrapLetters({title}, width, codePage, lines);
    return lines;
}

std::unique_ptr<TPfCommand> Message(const std::string& text)
{
    return MakePfCommand<TPfPrintRecMessageCommand>([&](auto& f) {
        f.MessageType = PfMessageTypeNote;
        f.Message = text;
    });
}

void BuildTalk(TPOSSEFoxRequest& request, const TReceipt& receipt, const TLumoEFoxHwInstance& instance)
{
    auto talk = TLumoEFoxSupportedHw::NewTalk(receipt.talkName);
    TLumoEFoxSupportedHw::AddDrawerCheck(*talk, instance);
    talk->Add(MakePfCommand<TPfBeginFiscalReceiptCommand>(
        [&](auto& f) { f.FiscalReceiptType = receipt.fiscalReceiptType; }));
    for (const auto& line : TitleLines(receipt.title, instance.nonFiscalLineLength, instance.codePage()))
        talk->Add(Message(line));
    for (const auto& line : receipt.description->headerLines)
        talk->Add(Message(line));
    for (const auto& line : receipt.lines) {
        const auto fillItem = [&](TPfPrintRecItemRqData& f) {
            f.Description = line.description;
            f.Price = line.price;
            f.Quantity = line.quantity;
            f.VatID = line.vatId;
            f.UnitPrice = line.unitPrice;
            f.UnitName = line.unitName;
            f.PreLine = line.preLine;
            f.PostLine = line.postLine;
            f.CodePage = instance.codePage();
        };
        if (line.kind == 0)
            talk->Add(MakePfCommand<TPfPrintRecItemCommand>(fillItem));
        else if (line.kind == 4)
            talk->Add(MakePfCommand<TPfPrintRecItemRefundCommand>(fillItem));
        else if (line.kind == 2)
            talk->Add(MakePfCommand<TPfPrintRecItemAdjustmentCommand>([&](auto& f) {
                f.AdjustmentType = PfAdjustmentTypeDiscount;
                f.Description = line.description;
                // A discount goes out as its unit price to whole cents.
                f.Amount = devcfg::RoundAmount(line.unitPrice, Currency::fromRaw(100), 0.005, true);
                f.VatID = line.vatId;
                f.PreLine = line.preLine;
                f.PostLine = line.postLine;
            }));
        if (line.notes)
            TLumoEFoxSupportedHw::AddNoteLines(*line.notes, instance.itemNotePrintMode, *talk,
                                               instance.nonFiscalLineLength, instance.codePage());
    }
    const Currency total = ReceiptTotal(receipt, instance);
    TLumoEFoxPaymentValues values;
    instance.Calculator().Calculate(*receipt.payments, values, total);
    for (const auto& value : values)
        talk->Add(MakePfCommand<TPfPrintRecTotalCommand>([&](auto& f) {
            f.Total = total;
            f.Payment = value.Amount;
            f.Description = value.PaymentText;
        }));
    for (const auto& line : receipt.description->footerLines)
        talk->Add(Message(line));
    if (receipt.notes)
        TLumoEFoxSupportedHw::AddNoteLines(*receipt.notes, instance.notePrintMode, *talk, instance.nonFiscalLineLength,
                                           instance.codePage());
    talk->Add(MakePfCommand<TPfEndFiscalReceiptCommand>([](auto& f) { f.Separation = true; }));
    auto& reportZ =
        talk->Add(MakePfCommand<TPfGetDataCommand>([](auto& f) { f.DataItem = PfDataItem::ReportZNumber; }));
    talk->SetResultCommandTalk(&reportZ);
    talk->Add(MakePfCommand<TPfGetDataCommand>([](auto& f) { f.DataItem = PfDataItem::ReceiptNumber; }));
    if (instance.autoDrawerOpening)
        talk->Add(MakePfCommand<TPfOpenDrawerCommand>([&](auto& f) { f.Drawer = instance.DrawerNumber(); }));
    TLumoEFoxSupportedHw::SetTalk(request, std::move(talk));
}

void AddRecItemElement(platform::XmlNode parent, const TReceiptLine& line, TLumoCodePage codePage)
{
    const char* name = line.kind == 0 ? "PrintRecItemReq"
                       : line.kind == 4 ? "PrintRecItemRefundReq"
                       : line.kind == 2 ? "PrintRecItemAdjustmentReq"
                                        : nullptr;
    if (!name)
        return;
    auto element = parent.appendElement(name);
    const auto text = [&](const std::string& value) { return FisRetailText(value, codePage); };
    if (line.kind == 2) {
        element.appendElement("Type", "FP_AT_AMOUNT_DISCOUNT");
        element.appendElement("Description", text(line.description));
        element.appendElement("Amount", FisRetailAmount(line.price));
        element.appendElement("VatId", std::to_string(line.vatId));
    } else {
        element.appendElement("Description", text(line.description));
        element.appendElement("Price", FisRetailAmount(line.price));
        element.appendElement("Quantity", FisRetailAmount(line.quantity));
        element.appendElement("VatId", std::to_string(line.vatId));
        element.appendElement("UnitPrice", FisRetailAmount(line.unitPrice));
        element.appendElement("UnitName", Utf8Left(text(line.unitName), 3));
    }
    if (!line.preLine.empty())
        element.appendElement("PreLine", text(line.preLine));
    if (!line.postLine.empty())
        element.appendElement("PostLine", text(line.postLine));
}

void BuildDocument(TPOSSEFoxRequest& request, const TReceipt& receipt, const TLumoEFoxHwInstance& instance)
{
    TLumoEFoxSupportedHw::AddDrawerAppendices(request, instance);
    const TLumoCodePage codePage = instance.codePage();
    TFisRetailRequest document("FS_CMND_PRINT_FISCAL_RECEIPT", FisRetailDevice::FiscalPrinter);
    auto body = document.AddBody("PrintFiscalReceiptReq");
    auto begin = body.appendElement("BeginFiscalReceiptReq");
    begin.setAttribute("TransactionId", TLumoEFoxSupportedHw::NewTransactionId());
    begin.appendElement("Type", receipt.fisRetailType);
    const auto message = [&](const std::string& line) {
        auto element = body.appendElement("PrintRecMessageReq");
        element.appendElement("Type", "FP_MT_FREE_TEXT2");
        element.appendElement("Text", FisRetailText(line, codePage));
    };
    for (const auto& line : TitleLines(receipt.title, instance.nonFiscalLineLength, codePage))
        message(line);
    for (const auto& line : receipt.description->headerLines)
        message(line);
    for (const auto& line : receipt.lines)
        AddRecItemElement(body, line, codePage);
    const Currency total = ReceiptTotal(receipt, instance);
    TLumoEFoxPaymentValues values;
    instance.Calculator().Calculate(*receipt.payments, values, total);
    for (const auto& value : values) {
        auto element = body.appendElement("PrintRecTotalReq");
        element.appendElement("Total", FisRetailAmount(total));
        element.appendElement("Payment", FisRetailAmount(value.Amount));
        element.appendElement("Description", FisRetailText(value.PaymentText, codePage));
    }
    for (const auto& line : receipt.description->footerLines)
        message(line);
    body.appendElement("EndFiscalReceiptReq").appendElement("DocSeparation", "1");
    document.SaveToFile(request.fileName());
}

}  // namespace

void TLumoEFoxSupportedHw::AddNoteLines(const std::vector<std::string>& notes, TLumoItemTextPrintMode printMode,
                                        TPfTalk& talk, int lineLength, TLumoCodePage codePage)
{
    std::vector<std::string> native;
    for (const auto& note : notes)
        native.push_back(devcommon::NativeText(note, codePage));
    std::vector<std::string> lines;
    if (printMode == 1)
        lines = native;
    else if (printMode == 2)
        devcommon::WrapLetters(native, lineLength, codePage, lines);
    else
        return;
    for (auto& line : lines) {
        if (lineLength > 0)
            line = devcommon::FirstChars(line, static_cast<std::size_t>(lineLength), codePage);
        talk.Add(Message(line));
    }
}

void TLumoEFoxSupportedHw::BuildSaleRequest(TPOSSEFoxRequest& request, const TPOSOSale& sale,
                                            const TLumoEFoxHwInstance& instance) const
{
    TReceipt receipt{"POSSSale", PfFiscalReceiptType::Sale, "FP_RT_SALES", sale.title, &sale.description,
                     &sale.payments, {}, &sale.notes};
    for (int i = 0; i < sale.items.Count(); ++i) {
        const auto& item = *sale.items.Items(i);
        if (item.price == Currency())
            continue;
        TReceiptLine line;
        line.kind = GetRecLineKind(item.kind);
        line.description = item.description.mainLine;
        line.price = Round(item.price, instance.itemRound);
        line.quantity = instance.itemQuantityRoundActive ? Round(item.quantity, instance.itemQuantityRound) : item.quantity;
        line.vatId = item.vatLevel;
        line.unitPrice = item.unitPrice;
        line.unitName = item.unitName;
        line.preLine = FirstOf(item.description.preLines);
        line.postLine = FirstOf(item.description.postLines);
        line.notes = &item.notes;
        receipt.lines.push_back(std::move(line));
    }
    if (request.commMode() == EFoxCommMode::ProFis)
        BuildTalk(request, receipt, instance);
    else
        BuildDocument(request, receipt, instance);
}

void TLumoEFoxSupportedHw::BuildPaymentRequest(TPOSSEFoxRequest& request, const TPOSOPayment& payment,
                                               const TLumoEFoxHwInstance& instance) const
{
    const bool proFis = request.commMode() == EFoxCommMode::ProFis;
    TReceipt receipt{"POSSPayment", PfFiscalReceiptType::InvoicePayment, "FP_RT_SIMPLE_INVOICE", payment.title,
                     &payment.description, &payment.payments, {}, nullptr};
    const TLumoEFoxVatLevel* level = nullptr;
    instance.FindInvoicePaymentVatLevel(level);
    for (int i = 0; i < payment.items.Count(); ++i) {
        const auto& item = *payment.items.Items(i);
        if (proFis && item.amount == Currency())
            continue;
        TReceiptLine line;
        line.kind = item.isRefund ? 4 : 0;
        line.description = item.description.mainLine.empty()
                               ? devcommon::ToDeviceCodePage(SEFoxInvoicePayment, instance.codePage())
                               : item.description.mainLine;
        line.price = item.amount;
        line.quantity = Currency::fromInt(1);
        line.vatId = level ? level->id : 0;
        line.unitPrice = item.amount;
        line.preLine = FirstOf(item.description.preLines);
        line.postLine = FirstOf(item.description.postLines);
        receipt.lines.push_back(std::move(line));
    }
    if (proFis)
        BuildTalk(request, receipt, instance);
    else
        BuildDocument(request, receipt, instance);
}
