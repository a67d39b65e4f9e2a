/*
 * Writes sales and invoice payments as printer requests and turns the printer's answers into
 * results. Document content goes through a TOut, so the line writers have two branches: commands
 * added to a serial talk, or text with escape codes appended to a file. Success is judged by the
 * printer's counters: the cash document number, or the Z report number, must have moved on by
 * exactly one. Serial mode compares the numbers in a check before and a check after the document,
 * file mode compares two copies of info.ful.
 */
#include "devices/fm4000/LumoFM4000SupportedHw.h"

#include "devices/fm4000/FM4000Consts.h"
#include "platform/StringResources.h"

using namespace ft4000drv;

namespace {

constexpr platform::ResString Texts[] = {
    {TLumoFM4000SupportedHw::InvoicePaymentTextId, "Úhrada faktury"},
};

// Both numbers count only when readable is true; in every other case they are 0, so no half-read
// pair leaves ReadInfoFul.
struct TInfoFulCopy {
    bool readable = false;
    std::int32_t document = 0;
    std::int32_t reportZ = 0;
};

// Line 2 holds the last cash document, line 3 the last Z report.
TInfoFulCopy ReadInfoFul(const std::string& fileName)
{
    TInfoFulCopy copy;
    // A missing file is reported like a damaged one, as a copy that is not readable; the caller
    // turns that into -101 or -102.
    if (!ft4000dev::FileExists(fileName))
        return copy;
    bool opened = false;
    const auto lines = LoadLines(fileName, opened);
    // Lines two and three are indexed below, so fewer than three lines would read past the end.
    // Line one is not looked at.
    if (lines.size() < 3)
        return copy;
    const bool document = DigitsNumber(lines[1], copy.document);
    const bool reportZ = DigitsNumber(lines[2], copy.reportZ);
    copy.readable = document && reportZ;
    // One number may have been parsed although the other failed; both go back to 0 so that the
    // caller sees no mixture.
    if (!copy.readable)
        copy.document = copy.reportZ = 0;
    return copy;
}

}  // namespace

// The kind chosen here decides the letter in the item code, the sign of the printed amount and
// whether the item raises or lowers the total. Kinds not named in the switch count as positive.
TFT4000ItemKind TLumoFM4000SupportedHw::GetItemKind(TPOSOItemKind kind)
{
    switch (kind) {
    case TPOSOItemKind::Refund: return TFT4000ItemKind::refund;
    case TPOSOItemKind::EmptyPackagesRefund: return TFT4000ItemKind::negative;
    case TPOSOItemKind::Discount: return TFT4000ItemKind::adjust;
    default: return TFT4000ItemKind::positive;
    }
}

// The code is ESC, one digit and the kind letter. The remainder keeps the digit to a single
// character: level 7 gives '7', and 12 would give '2'.
std::string TLumoFM4000SupportedHw::GetItemCodeText(std::uint8_t vatCode, TFT4000ItemKind kind)
{
    return ESC + std::string(1, static_cast<char>('0' + vatCode % 10)) + TFT4000Utils::GetItemKindLetter(kind);
}


// --- documents ---

void TLumoFM4000SupportedHw::AddTotalLine(TOut& out, Currency total, std::size_t width,
                                          const std::string& currencySymbol) const
{
    // The width counts the whole amount text: 12.50 takes five characters, so a width of 13 puts
    // eight blanks before it.
    const std::string amount = PadLeft(FormatDocumentAmount(total, 2), width);
    // Only the file line carries the currency symbol; the serial command gets a blank as its
    // closing text instead.
    if (out.Com()) {
        auto& rq = Add<TFT4000KonecnaSumaCommand>(*out.talk);
        rq.PreText = std::string(TextColumn, ' ');
        rq.SumaStr = amount;
        rq.PostText = " ";
    } else {
        out.file += ESC + "k" + std::string(TextColumn, ' ') + amount + " " + currencySymbol + CRLF;
    }
}

void TLumoFM4000SupportedHw::AddSaleItem(TOut& out, const TPOSOSaleItem& item,
                                         const TLumoFM4000HwInstance& instance, const std::string& currencySymbol,
                                         Currency& total) const
{
    AddTextLines(out, item.description.preLines);
    // Each item is rounded before it is added, so the total is the sum of the amounts as printed
    // and not of the unrounded prices.
    const Currency amount = devcfg::RoundBy(item.price, instance.itemRound);
    const TFT4000ItemKind kind = GetItemKind(item.kind);
    // Refunds, returned packages and discounts lower the total: a sale of 10.00 and a discount of
    // 2.00 leave 8.00.
    total += kind == TFT4000ItemKind::positive ? amount : -amount;
    // The item text is the fiscal text of the line: no control bytes inside it.
    const std::string text = CutPad(FT4000Family::RequestText(item.description.mainLine), TextColumn,
                                    instance.codePage());
    // The sign is joined to the digits before the padding, so it stands right beside them: a
    // refund of 5.00 becomes five blanks and "-5.00", ten characters together.
    const std::string amountText = PadLeft(GetAmountSign(kind) + FormatDocumentAmount(amount, 2), 10);
    // The serial talk splits the line into three commands: the text, the amount with its level and
    // kind, and a line end. In file mode one string holds the same parts, with level and kind as
    // an escape code between text and amount.
    if (out.Com()) {
        Add<TFT4000NefiskalnaTlacCommand>(*out.talk).Text = text;
        auto& line = Add<TFT4000SumaPolozkyCommand>(*out.talk);
        line.VatCode = item.vatLevel;
        line.ItemKind = kind;
        line.SumaStr = amountText;
        Add<TFT4000NefiskalnaTlacCommand>(*out.talk).Text = " " + CRLF;
    } else {
        out.file += text + GetItemCodeText(item.vatLevel, kind) + amountText + " " + currencySymbol + CRLF;
    }
    AddTextLines(out, item.description.postLines);
    AddNoteLines(item.notes, instance.itemNotePrintMode, out, instance.nonFiscalLineLength, instance.codePage());
}

void TLumoFM4000SupportedHw::BuildSaleRequest(TPOSSFM4000Request& request, const TPOSOSale& sale,
                                              const TLumoCaller*, TLumoFM4000HwInstance& instance)
{
    // The symbol is worked out once, before the document is built, and the body below captures it
    // by reference.
    const std::string currencySymbol = CurrencySymbolText(request, instance, sale.currencyPaymentId);
    // The command type opens the document in a serial talk, the escape code in a file. The body is
    // the same for both, since each writer looks at the TOut it is given.
    BuildDocument<TFT4000ZaciatokPokladnicnehoDokladuCommand>(
        request, "POSSSale", ESC + "b", true, instance, [&](TOut& out) {
            AddTitleLines(out, sale.title, instance.nonFiscalLineLength, instance.codePage());
            // The total exists only after the items are written, and both the total line and the
            // tender lines need it, which fixes this order.
            const Currency total = AddSaleLines(out, sale, instance, currencySymbol);
            AddTotalLine(out, total, 13, currencySymbol);
            AddTenderLines(out, total, sale.payments, instance);
            AddNoteLines(sale.notes, instance.notePrintMode, out, instance.nonFiscalLineLength, instance.codePage());
        });
}

void TLumoFM4000SupportedHw::BuildPaymentRequest(TPOSSFM4000Request& request, const TPOSOPayment& payment,
                                                 const TLumoCaller*, TLumoFM4000HwInstance& instance)
{
    const std::string currencySymbol = CurrencySymbolText(request, instance, payment.currencyPaymentId);
    BuildDocument<TFT4000ZaciatokUhradyFakturyCommand>(
        request, "POSSPayment", ESC + "B", false, instance, [&](TOut& out) {
            Currency total;
            // Title, header and footer lines belong to the loop: a payment with two items carries
            // them twice, and one without items carries none of them.
            for (int i = 0; i < payment.items.Count(); ++i) {
                const TPOSOPaymentItem& item = *payment.items.Items(i);
                AddTitleLines(out, payment.title, instance.nonFiscalLineLength, instance.codePage());
                AddTextLines(out, payment.description.headerLines);
                AddTextLines(out, item.description.preLines);
                // The paid invoice is one line of the invoice-payment level (0), or of its refund twin (9).
                const std::uint8_t vatCode = item.isRefund ? 9 : 0;
                const TFT4000ItemKind kind = item.isRefund ? TFT4000ItemKind::refund : TFT4000ItemKind::positive;
                // Refunded invoices are subtracted: 100.00 paid and 30.00 refunded give a total of
                // 70.00.
                total += item.isRefund ? -item.amount : item.amount;
                // An item without its own text gets the resource text, converted to the instance's
                // code page; a given text goes through RequestText as in a sale.
                const std::string mainLine =
                    item.description.mainLine.empty()
                        ? devcommon::ToDeviceCodePage(platform::LoadResString(Texts, InvoicePaymentTextId), instance.codePage())
                        : FT4000Family::RequestText(item.description.mainLine);
                const std::string text = CutPad(mainLine, TextColumn, instance.codePage());
                // A blank stands where a sale item has its sign. The refund is told by level 9 and
                // its kind, not by the amount text.
                const std::string amountText = PadLeft(" " + FormatDocumentAmount(item.amount, 2), 10);
                if (out.Com()) {
                    Add<TFT4000NefiskalnaTlacCommand>(*out.talk).Text = text;
                    auto& line = Add<TFT4000SumaPolozkyCommand>(*out.talk);
                    line.VatCode = vatCode;
                    line.ItemKind = kind;
                    line.SumaStr = amountText;
                    Add<TFT4000NefiskalnaTlacCommand>(*out.talk).Text = " " + CRLF;
                } else {
                    out.file += text + GetItemCodeText(vatCode, kind) + amountText + " " + currencySymbol + CRLF;
                }
                AddTextLines(out, item.description.postLines);
                AddTextLines(out, payment.description.footerLines);
            }
            // Rounding comes after the loop and before the first total line, so that the tenders
            // and both total lines work with the same amount.
            total = devcfg::RoundBy(total, instance.totalRound);
            AddTotalLine(out, total, 13, currencySymbol);
            AddTenderLines(out, total, payment.payments, instance);
            // Unlike a sale, a payment repeats its total after the tenders, in a narrower column
            // of 10.
            AddTotalLine(out, total, 10, currencySymbol);
        });
}

// --- state checks ---

namespace {

// This and ReportZNumber pick the counter a check looks at; they are handed to CreatePreCheck and
// CreatePostCheck as functions.
std::int32_t DocumentNumber(const TFT4000InfoFileICommandRsData& rs)
{
    return rs.PoradoveCisloPoklDokl;
}

std::int32_t ReportZNumber(const TFT4000InfoFileICommandRsData& rs)
{
    return rs.PoradoveCisloReportZ;
}

// Only a step of exactly one passes: 41 to 42 does, 41 to 41 or 43 does not. The sum is taken in
// 64 bits because adding one to the largest 32-bit number would overflow.
bool IsNextNumber(std::int32_t before, std::int32_t after)
{
    return static_cast<std::int64_t>(after) == static_cast<std::int64_t>(before) + 1;
}

}  // namespace

std::unique_ptr<TFT4000CommandTalk> TLumoFM4000SupportedHw::DocumentPreCheck(TFT4000Talk& talk) const
{
    return CreatePreCheck(talk, DocumentNumber);
}

// Must look at the same counter as DocumentPreCheck, otherwise the before and after numbers could
// not be compared.
std::unique_ptr<TFT4000CommandTalk> TLumoFM4000SupportedHw::DocumentPostCheck(TFT4000Talk& talk) const
{
    return CreatePostCheck(talk, DocumentNumber, IsNextNumber);
}

std::unique_ptr<TFT4000CommandTalk> TLumoFM4000SupportedHw::ReportZPreCheck(TFT4000Talk& talk) const
{
    return CreatePreCheck(talk, ReportZNumber);
}

// A Z report is judged by the Z counter alone, read by the same function as in ReportZPreCheck.
std::unique_ptr<TFT4000CommandTalk> TLumoFM4000SupportedHw::ReportZPostCheck(TFT4000Talk& talk) const
{
    return CreatePostCheck(talk, ReportZNumber, IsNextNumber);
}

// --- results ---

void TLumoFM4000SupportedHw::SetComDocumentFields(const TFT4000InfoFileICommandRsData& postCheck,
                                                  TPOSOResponse& result, std::uint8_t) const
{
    switch (result.GetOperationType()) {
    case TPOSOOperationType::Sale:
    case TPOSOOperationType::Payment: {
        const std::string billId = std::to_string(postCheck.PoradoveCisloPoklDokl);
        // The printer reports the last closed Z report; its documents belong to the next one.
        const std::string openReportZ =
            std::to_string(static_cast<std::int64_t>(postCheck.PoradoveCisloReportZ) + 1);
        // With 17 as the last closed Z report the document is filed under "18".
        SetResultIds(result, &billId, &openReportZ);
        break;
    }
    // Here the report just closed is itself the result, so its number is used without adding one.
    case TPOSOOperationType::ReportZ:
        SetResultReportZId(result, std::to_string(postCheck.PoradoveCisloReportZ));
        break;
    default:
        // Cash in and cash out: the FM4000 numbers no cash document, Ledra gets no bill id.
        break;
    }
}

int TLumoFM4000SupportedHw::CompareInfoFulFiles(const std::string& before, const std::string& after, bool reportZ,
                                                TInfoFulNumbers& numbers)
{
    const TInfoFulCopy b = ReadInfoFul(before);
    const TInfoFulCopy a = ReadInfoFul(after);
    // The numbers are handed over before any check, so the caller has them for its message even
    // when the comparison fails. A copy that cannot be read contributes zeros.
    numbers = {b.document, a.document, b.reportZ, a.reportZ};
    // The before copy is tested first: when neither can be read, the code is -101.
    if (!b.readable)
        return -101;
    if (!a.readable)
        return -102;
    return reportZ ? (IsNextNumber(b.reportZ, a.reportZ) ? 0 : -103)
                   : (IsNextNumber(b.document, a.document) ? 0 : -103);
}

void TLumoFM4000SupportedHw::ReadFileDocument(TPOSSFM4000Response& response, TPOSOResponse& result) const
{
    const TPOSOOperationType kind = result.GetOperationType();
    const bool reportZ = kind == TPOSOOperationType::ReportZ;
    // Sale and cash documents open the answer; its first word is the printed document's number.
    std::int32_t firstWord = 0;
    if (OpensWithDocumentNumber(kind)) {
        // When the word cannot be read the method ends here, and neither the comparison nor the
        // fields below are reached. An empty word counts as document number 0.
        std::string word;
        if (!ReadDocumentNumberWord(response, result, word))
            return;
        firstWord = word.empty() ? 0 : StrToInt(word);
    }
    TInfoFulNumbers numbers;
    const int code = CompareInfoFulFiles(response.InfoFulBeforeFileName, response.InfoFulAfterFileName, reportZ,
                                         numbers);
    // A failed comparison does not stop the method: the ids and the message below are filled for a
    // device error too.
    result.result = code == 0 ? TPOSOResult::Ok : TPOSOResult::DeviceError;
    const std::string openReportZ = std::to_string(static_cast<std::int64_t>(numbers.afterReportZ) + 1);
    // The casts rely on GetOperationType() matching the concrete type of the result; they are not
    // checked at run time.
    switch (kind) {
    case TPOSOOperationType::Sale: {
        auto& sale = static_cast<TPOSORsSale&>(result);
        // A sale takes its bill id from the first word of the answer, whereas a payment takes it
        // from the after copy of info.ful.
        sale.billId = std::to_string(firstWord);
        sale.reportZId = openReportZ;
        sale.deviceMessage = TFM4000Consts::GetProcessingResultText(code, numbers.beforeDocument,
                                                                    numbers.afterDocument);
        break;
    }
    case TPOSOOperationType::Payment: {
        auto& payment = static_cast<TPOSORsPayment&>(result);
        payment.billId = std::to_string(numbers.afterDocument);
        payment.reportZId = openReportZ;
        break;
    }
    case TPOSOOperationType::ReportZ: {
        auto& z = static_cast<TPOSORsReportZ&>(result);
        z.reportZId = std::to_string(numbers.afterReportZ);
        z.deviceMessage = TFM4000Consts::GetProcessingResultText(code, numbers.beforeReportZ, numbers.afterReportZ);
        break;
    }
    // The other kinds have no ids set here; they get just the message about the document counter.
    default:
        result.deviceMessage = TFM4000Consts::GetProcessingResultText(code, numbers.beforeDocument,
                                                                      numbers.afterDocument);
        break;
    }
}
