/*
 * Turns a till operation into FPConnector command lines, and the connector's answer file back into
 * an operation result. BuildRequest finds the target printer, lets BuildCommands pick a builder by
 * operation type, writes the lines to a temporary request file and notes on the device request the
 * command count and the position of the closing "E" command. BuildResponse takes the same two
 * numbers from the device response and has JudgedResult weigh the answer against them and the
 * request id. The status and reset functions form separate write-and-check pairs that need no till
 * operation.
 */
#include "devices/fpt88/LumoFPT88SupportedHw.h"

#include "deviceedge/AmountText.h"
#include "deviceedge/DeviceText.h"
#include "deviceedge/FileExchange.h"
#include "deviceedge/RoundCfg.h"
#include "devices/fpt88/LumoFPT88HwInstance.h"
#include "devices/fpt88/POSSFPT88Request.h"
#include "devices/fpt88/connector/FPT88ConnectorFiles.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCfg.h"
#include "framework/LumoRequestTarget.h"
#include "library/PREVDtTm.h"
#include "posa/POSARequest.h"
#include "platform/StringResources.h"

#include <cstdlib>
#include <map>

using namespace fpt88;

namespace {

constexpr int CommandNotSupportedId = 65248;
constexpr int InvoicePaymentTextId = 65279;
constexpr int AmountOutOfRangeId = 64932;
constexpr platform::ResString Texts[] = {
    {CommandNotSupportedId, "Zařízení příkaz nepodporuje."},
    {InvoicePaymentTextId, "Úhrada faktury"},
    {AmountOutOfRangeId, "Částka položky je mimo rozsah tiskárny."},
};

// The answer copy is missing or cannot be read: a device error, never a success.
constexpr const char* UnreadableAnswer = "odpoveď FPConnector chýba alebo sa nedá prečítať";

std::string Text(int id)
{
    return platform::LoadResString(Texts, id);
}

// The request id heads the request file in windows-1250, whatever the
// printer's page, and FPConnector echoes it so in the answer file.
constexpr TLumoCodePage RequestFileIdCodePage = devcommon::CodePage::CP1250;
std::string RequestFileId(const std::string& requestId)
{
    return devcommon::NativeText(requestId, RequestFileIdCodePage);
}

// Every text goes to the printer without control bytes.
std::string Hex(const std::string& text)
{
    return TextToHex(WithoutControlBytes(text));
}

// Amounts that follow a type letter take a dot, while quantities, unit prices and invoice amounts
// are formatted with a comma by their builders.
std::string Amount2(Currency amount)
{
    return TLumoFPT88SupportedHw::FormatAmount('.', 2, amount);
}

// Sends the configuration value and not the one in memory: defaultDrawer 0 goes out as "1", and 1
// as "2".
std::string DrawerLine(const TLumoFPT88HwInstance& instance)
{
    return CommandLine("X00", Hex(std::to_string(FPT88DrawerValue(instance.defaultDrawer))));
}

void AddDrawerWhenAuto(const TLumoFPT88HwInstance& instance, TFPT88Commands& out)
{
    if (instance.autoDrawerOpening)
        out.lines.push_back(DrawerLine(instance));
}

// The name must already be in the printer's code page, because Hex only strips control bytes and
// encodes. The id is the one from the setup; DeviceCodeText shifts it by one for the printer.
std::string TenderLine(std::uint8_t id, const std::string& name, Currency amount)
{
    return CommandLine("R", Hex(TLumoFPT88SupportedHw::DeviceCodeText(id)) + FieldPart + Hex(name),
                       Hex("a" + Amount2(amount)));
}

// Tender lines of a sale or an invoice payment; the number written.
int WritePayments(const TLumoFPT88HwInstance& instance, const TPOSOSalePayments& payments, Currency total,
                  bool refundReceipt, TFPT88Commands& out)
{
    // The sign of the total has to fit the receipt: a negative total gets tender lines only on a
    // refund receipt, a total of zero or more only on the others. Otherwise nothing is written and
    // the caller goes on to its closing command.
    if ((total < Currency() && !refundReceipt) || (total >= Currency() && refundReceipt))
        return 0;
    const auto* primary = instance.paymentsSetup.FindById(0);
    const TPOSOSalePayment* primaryPayment = nullptr;
    Currency rounded;
    for (int i = 0; i < payments.Count(); ++i) {
        const auto& payment = *payments.Items(i);
        const auto* tender = instance.paymentsSetup.FindById(payment.paymentId);
        // A payment whose tender is not in the setup gets no line and does not count as paid, so
        // its amount ends up in the rest that the primary tender takes over.
        if (!tender)
            continue;
        if (tender == primary && !primaryPayment)
            primaryPayment = &payment;
        // Each tender's own rounding serves only to find the uncovered rest; the tender lines
        // below are written from the unrounded payment amounts.
        rounded += devcfg::RoundBy(payment.amount, tender->Round);
    }
    // An overpayment gives no negative rest: with a total of 10.00 and 12.00 paid, the rest is
    // zero.
    const Currency rest = total > rounded ? total - rounded : Currency();
    int written = 0;
    Currency paid;
    for (int i = 0; i < payments.Count(); ++i) {
        const auto& payment = *payments.Items(i);
        const auto* tender = instance.paymentsSetup.FindById(payment.paymentId);
        if (!tender || tender == primary)
            continue;
        Currency amount = payment.amount;
        // The tender that would go beyond the total is cut to what is still open and ends the
        // loop, so payments after it get no line. With a total of 10.00, a card payment of 12.00
        // is written as 10.00.
        const bool last = paid + amount > total;
        if (last)
            amount = total - paid;
        out.lines.push_back(TenderLine(tender->Code, devcommon::ToDeviceCodePage(tender->Name, instance.codePage()), amount));
        ++written;
        paid += amount;
        if (last)
            break;
    }
    // The primary tender comes last and absorbs the rest. For a total of 10.00 with 6.00 by card
    // and 3.00 by the primary tender, the rest is 1.00, so the lines read 6.00 and 4.00. Without
    // any primary payment it would take the 4.00 left after the card alone. A zero amount, or a
    // setup without tender 0, writes no line.
    const Currency primaryAmount = primaryPayment ? primaryPayment->amount + rest : rest;
    if (primaryAmount != Currency() && primary) {
        out.lines.push_back(TenderLine(0, devcommon::ToDeviceCodePage(primary->Name, instance.codePage()), primaryAmount));
        ++written;
    }
    return written;
}

using TBuilder = bool (*)(const TPOSORequest&, const TLumoFPT88HwInstance&, TFPT88Commands&, std::string&);

bool BuildStatus(const TPOSORequest&, const TLumoFPT88HwInstance&, TFPT88Commands& out, std::string&)
{
    out.lines.push_back(CommandLine("LP", ""));
    return true;
}

// Builds the receipt in a fixed order: opening, items, total, title and footer texts, tenders,
// "E", drawer. The item kinds are surveyed first, because the opening command and the form of the
// refund lines depend on the whole receipt.
bool BuildSale(const TPOSORequest& operation, const TLumoFPT88HwInstance& instance, TFPT88Commands& out,
               std::string& error)
{
    const auto& sale = static_cast<const TPOSOSale&>(operation);
    bool hasSale = false, hasRefund = false, hasEmpty = false, hasDiscount = false;
    for (int i = 0; i < sale.items.Count(); ++i) {
        switch (sale.items.Items(i)->kind) {
        case TPOSOItemKind::Sale: hasSale = true; break;
        case TPOSOItemKind::Refund: hasRefund = true; break;
        case TPOSOItemKind::EmptyPackagesRefund: hasEmpty = true; break;
        case TPOSOItemKind::Discount: hasDiscount = true; break;
        default: break;
        }
    }
    // Only a receipt made of refunds alone opens with "Cr". Its lines are then written in the
    // plain "D" form, as the receipt itself already says that they are refunds.
    const bool refundReceipt = hasRefund && !hasSale && !hasDiscount && !hasEmpty;
    const bool mixed = hasRefund && (hasSale || hasDiscount);

    out.lines.push_back(CommandLine(refundReceipt ? "Cr" : "C", ""));
    Currency sum;
    for (int i = 0; i < sale.items.Count(); ++i) {
        const auto& item = *sale.items.Items(i);
        // Items without a price are left out of the printout, yet they did count in the survey of
        // kinds above.
        if (item.price == Currency())
            continue;
        Currency total;
        // An amount that does not fit stops the whole sale with an error text; BuildCommands then
        // drops the lines gathered so far, so no partial receipt goes out.
        if (!TLumoFPT88SupportedHw::ItemTotal(instance.itemUnitPriceRound.Round(item.unitPrice),
                                              instance.itemQuantityRound.Round(item.quantity), total)) {
            error = Text(AmountOutOfRangeId);
            return false;
        }
        // Form 0 is a plain line that adds to the sum, form 1 a deducted line with quantity and
        // price, form 2 a discount with just a name and an amount. On a refund receipt every line
        // keeps form 0.
        int form = 0;
        if (!refundReceipt) {
            switch (item.kind) {
            case TPOSOItemKind::Refund: form = mixed ? 1 : 0; break;
            case TPOSOItemKind::EmptyPackagesRefund: form = 1; break;
            case TPOSOItemKind::Discount: form = 2; break;
            default: form = 0; break;
            }
        }
        // ItemTotal returns a magnitude, so the form alone decides the sign here. A sale line of
        // 3.00 and a refund of 1.00 on the same receipt give 2.00.
        if (form == 0)
            sum += total;
        else
            sum -= total;
        const std::string name = Hex(item.description.mainLine);
        // Quantity and unit price are printed as they came, to four decimals; their rounded values
        // were used just for the line's amount.
        const std::string quantity = Hex(TLumoFPT88SupportedHw::FormatAmount(',', 4, item.quantity));
        const std::string unitPrice = Hex(TLumoFPT88SupportedHw::FormatAmount(',', 4, item.unitPrice));
        // An item without a unit sends a single space, so the field is not left empty.
        const std::string unit = Hex(item.unitName.empty() ? std::string(" ") : item.unitName);
        const std::string vat = Hex(TLumoFPT88SupportedHw::VatLetter(item.vatLevel));
        const std::string amount = Amount2(total);
        switch (form) {
        case 0:
            out.lines.push_back(CommandLine("D", name + FieldPart + quantity + FieldPart + unitPrice + FieldPart + unit,
                                            Hex("a" + amount), vat));
            break;
        case 1:
            out.lines.push_back(CommandLine("d",
                                            name + FieldPart + quantity + FieldPart + unitPrice + FieldPart + unit +
                                                FieldPart + Hex("a"),
                                            Hex("E" + amount), vat));
            break;
        default:
            out.lines.push_back(CommandLine("d", name + FieldPart + Hex("a"), Hex("D" + amount), vat));
            break;
        }
    }
    // The rounded total is both printed by "T" and used to measure the payments, so the two must
    // stay the same value.
    const Currency total = instance.totalRound.Round(sum);
    out.lines.push_back(CommandLine("T", "", Hex("a" + Amount2(total))));
    std::vector<std::string> titleLines;
    if (!sale.title.empty())
        devcommon::WrapLetters({sale.title}, instance.nonFiscalLineLength, instance.codePage(), titleLines);
    for (const auto& line : titleLines)
        out.lines.push_back(CommandLine("S", Hex(line)));
    // Title and footer share 12 text lines, and the title goes first: a title wrapped to 2 lines
    // leaves room for 10 footer lines, one of 12 or more leaves none. The title lines themselves
    // are not limited here.
    const int footerRoom = 12 - static_cast<int>(titleLines.size());
    int footers = 0;
    for (const auto& line : sale.description.footerLines) {
        if (footers >= footerRoom)
            break;
        out.lines.push_back(CommandLine("S", Hex(line)));
        ++footers;
    }
    WritePayments(instance, sale.payments, total, refundReceipt, out);
    // Taken just before "E" is added, so it is both the count of the lines before "E" and its
    // position counted from 0. With 6 lines written, the number is 6. The drawer line must stay
    // behind it, or the position would shift.
    out.number = static_cast<std::int32_t>(out.lines.size());
    out.lines.push_back(CommandLine("E", ""));
    AddDrawerWhenAuto(instance, out);
    return true;
}

// Writes one "V" line for each invoice item and adds up the signed sum for the payment lines.
// Refunded items are marked "c" and subtracted, the others are marked "a" and added.
bool BuildPayment(const TPOSORequest& operation, const TLumoFPT88HwInstance& instance, TFPT88Commands& out,
                  std::string&)
{
    const auto& payment = static_cast<const TPOSOPayment&>(operation);
    Currency sum;
    for (int i = 0; i < payment.items.Count(); ++i) {
        const auto& item = *payment.items.Items(i);
        std::string text = item.description.mainLine;
        // The invoice number goes on as the request had it (in UTF-8 on the UTF-8 page).
        if (!payment.number.empty())
            text += " " + devcommon::NativeText(payment.number, instance.codePage());
        // The default text stands in only when the item has no description and the request no
        // number. It needs converting because it comes from this file's own table and not from the
        // request.
        if (text.empty())
            text = devcommon::ToDeviceCodePage(Text(InvoicePaymentTextId), instance.codePage());
        out.lines.push_back(CommandLine("V", Hex(text) + FieldPart + Hex(TLumoFPT88SupportedHw::FormatAmount(',', 2, item.amount)) +
                                                 FieldPart + Hex(item.isRefund ? "c" : "a")));
        if (item.isRefund)
            sum -= item.amount;
        else
            sum += item.amount;
    }
    const Currency total = instance.totalRound.Round(sum);
    // With the single command setting, the "V" lines stand alone: no tender lines and no "E"
    // follow, and the number keeps the value BuildCommands reset it to.
    if (!instance.singleCommandInvoicePayment) {
        WritePayments(instance, payment.payments, total, false, out);
        out.number = static_cast<std::int32_t>(out.lines.size());
        out.lines.push_back(CommandLine("E", ""));
    }
    AddDrawerWhenAuto(instance, out);
    return true;
}

// Shared by cash in and cash out, which differ in the operation type and the letter in `way`, "I"
// or "O". That letter is joined directly to the tender code within one field. Payments with a
// tender missing from the setup are passed over, and the automatic drawer line is added even if no
// payment was written.
template <class Cash>
bool BuildCash(const TPOSORequest& operation, const TLumoFPT88HwInstance& instance, TFPT88Commands& out, const char* way)
{
    const auto& cash = static_cast<const Cash&>(operation);
    for (int i = 0; i < cash.payments.Count(); ++i) {
        const auto& payment = *cash.payments.Items(i);
        const auto* tender = instance.paymentsSetup.FindById(payment.paymentId);
        if (!tender)
            continue;
        out.lines.push_back(CommandLine(
            "p", Hex(way) + Hex(TLumoFPT88SupportedHw::DeviceCodeText(tender->Code)) + FieldPart + Hex("a" + Amount2(payment.amount)),
            ""));
    }
    AddDrawerWhenAuto(instance, out);
    return true;
}

bool BuildCashIn(const TPOSORequest& operation, const TLumoFPT88HwInstance& instance, TFPT88Commands& out, std::string&)
{
    return BuildCash<TPOSOCashIn>(operation, instance, out, "I");
}

bool BuildCashOut(const TPOSORequest& operation, const TLumoFPT88HwInstance& instance, TFPT88Commands& out, std::string&)
{
    return BuildCash<TPOSOCashOut>(operation, instance, out, "O");
}

bool BuildReportX(const TPOSORequest&, const TLumoFPT88HwInstance&, TFPT88Commands& out, std::string&)
{
    out.lines.push_back(CommandLine("O", ""));
    return true;
}

bool BuildReportZ(const TPOSORequest&, const TLumoFPT88HwInstance&, TFPT88Commands& out, std::string&)
{
    out.lines.push_back(CommandLine("B", ""));
    return true;
}

bool BuildReportIDate(const TPOSORequest& operation, const TLumoFPT88HwInstance&, TFPT88Commands& out, std::string&)
{
    const auto& report = static_cast<const TPOSOReportIDate&>(operation);
    // Report type 1 selects "i" and any other type "k". The letter shares its field with the first
    // date, so a report from 5 March 2024 starts with "i05-03-24" before the hex encoding.
    const std::string letter = report.reportType == 1 ? "i" : "k";
    out.lines.push_back(CommandLine("H", Hex(letter + TLumoFPT88SupportedHw::FormatReportDate(report.dateFrom)),
                                    Hex(TLumoFPT88SupportedHw::FormatReportDate(report.dateTo))));
    return true;
}

bool BuildReportINumber(const TPOSORequest& operation, const TLumoFPT88HwInstance&, TFPT88Commands& out, std::string&)
{
    const auto& report = static_cast<const TPOSOReportINumber&>(operation);
    // As with the date report, the letter heads the first bound: type 1 from 12 to 20 sends "n12"
    // and "20", any other type "j12" and "20".
    const std::string letter = report.reportType == 1 ? "n" : "j";
    out.lines.push_back(CommandLine("H", Hex(letter + std::to_string(report.numberFrom)), Hex(std::to_string(report.numberTo))));
    return true;
}

bool BuildDisplayText(const TPOSORequest& operation, const TLumoFPT88HwInstance&, TFPT88Commands& out, std::string&)
{
    const auto& display = static_cast<const TPOSODisplayText&>(operation);
    // Both display lines are sent each time, headed by their index. A request with the single line
    // "Ahoj" gives "0Ahoj" and "1"; lines past the second are ignored.
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string line = i < display.lines.size() ? display.lines[i] : std::string();
        out.lines.push_back(CommandLine("G", "", Hex(std::to_string(i) + line)));
    }
    return true;
}

bool BuildOpenDrawer(const TPOSORequest&, const TLumoFPT88HwInstance& instance, TFPT88Commands& out, std::string&)
{
    out.lines.push_back(DrawerLine(instance));
    return true;
}

bool BuildLastBillCopy(const TPOSORequest&, const TLumoFPT88HwInstance&, TFPT88Commands& out, std::string&)
{
    out.lines.push_back(CommandLine("C", Hex("R")));
    return true;
}

bool RefuseBillCopy(const TPOSORequest&, const TLumoFPT88HwInstance&, TFPT88Commands&, std::string& error)
{
    error = Text(CommandNotSupportedId);
    return false;
}

// Declines without setting an error text, unlike RefuseBillCopy, so the caller can tell an
// operation with no request from one refused with a message.
bool Nothing(const TPOSORequest&, const TLumoFPT88HwInstance&, TFPT88Commands&, std::string&)
{
    return false;
}

// The map is built on the first call and shared from then on. An operation type that is not listed
// is treated by BuildCommands like one that maps to Nothing.
const std::map<TPOSOOperationType, TBuilder>& Builders()
{
    static const std::map<TPOSOOperationType, TBuilder> builders = {
        {TPOSOOperationType::Ping, BuildStatus},
        {TPOSOOperationType::GetInfo, BuildStatus},
        {TPOSOOperationType::Sale, BuildSale},
        {TPOSOOperationType::Payment, BuildPayment},
        {TPOSOOperationType::CashIn, BuildCashIn},
        {TPOSOOperationType::CashOut, BuildCashOut},
        {TPOSOOperationType::ReportX, BuildReportX},
        {TPOSOOperationType::ReportZ, BuildReportZ},
        {TPOSOOperationType::ReportIDate, BuildReportIDate},
        {TPOSOOperationType::ReportINumber, BuildReportINumber},
        {TPOSOOperationType::DisplayText, BuildDisplayText},
        {TPOSOOperationType::OpenDrawer, BuildOpenDrawer},
        {TPOSOOperationType::LastBillCopy, BuildLastBillCopy},
        {TPOSOOperationType::BillCopy, RefuseBillCopy},
        {TPOSOOperationType::ReportZCopy, Nothing},
        {TPOSOOperationType::RegisterLocation, Nothing},
    };
    return builders;
}

// The result of the kind filled from the answer; an error result when the answer cannot be read.
std::unique_ptr<TPOSOResponse> JudgedResult(TPOSOOperationType kind, const std::string& answerFile,
                                            const std::string& requestId, int number, int written,
                                            TLumoCodePage codePage)
{
    // No result object for this kind means no answer at all, which the caller gets as null and not
    // as a device error.
    auto result = CreatePOSOResponse(kind);
    if (!result)
        return nullptr;
    std::string echoedId;
    std::vector<std::string> lines;
    int connectorResult = -1;
    if (!devcommon::VendorFileExists(answerFile) || !ReadAnswerFile(answerFile, echoedId, lines, connectorResult)) {
        result->result = TPOSOResult::DeviceError;
        result->deviceMessage = UnreadableAnswer;
        return result;
    }
    // FPConnector echoes the id as it was written: in windows-1250.
    if (kind != TPOSOOperationType::OpenDrawer && kind != TPOSOOperationType::LastBillCopy)
        result->id = devcommon::DeviceTextToUtf8(echoedId, RequestFileIdCodePage);
    // The expected id has to be converted in the same way as for the request file, because it is
    // compared with the raw echoed bytes and not with the UTF-8 text stored in the result.
    const auto judgement =
        EvaluateAnswer(RequestFileId(requestId), echoedId, lines, connectorResult, number, written);
    result->result = judgement.error ? TPOSOResult::DeviceError : TPOSOResult::Ok;
    result->detailMessage = judgement.detailMessage;
    result->deviceMessage = judgement.deviceMessage;
    // Ready follows the verdict just made. The serial number is read from the fourth line, and
    // only if the answer has exactly five; with any other count it stays empty without turning the
    // result into an error.
    if (auto* info = dynamic_cast<TPOSORsGetInfo*>(result.get())) {
        info->ready = result->result == TPOSOResult::Ok;
        info->serialNumber = lines.size() == 5 ? devcommon::DeviceTextToUtf8(
                                                     TLumoFPT88SupportedHw::ExtractSerialNumber(lines[3]), codePage)
                                               : std::string();
    }
    return result;
}

}  // namespace

// False with an empty error means that there is nothing to send for this operation; false with a
// text means that it was refused. This holds if the caller clears `error` first, as BuildRequest
// does, since it is not cleared here.
bool TLumoFPT88SupportedHw::BuildCommands(const TPOSORequest& operation, const TLumoFPT88HwInstance& instance,
                                          TFPT88Commands& commands, std::string& error)
{
    commands = {};
    const auto& builders = Builders();
    const auto found = builders.find(operation.GetOperationType());
    if (found == builders.end())
        return false;
    // A builder may fail after adding lines, as BuildSale does on an amount out of range, so the
    // commands are emptied again.
    if (!found->second(operation, instance, commands, error)) {
        commands = {};
        return false;
    }
    return true;
}

// Leaves the device request without a file name when it is of another type, when no FPT88 target
// is found, or when BuildCommands declines. Only the last case can bring an error text.
void TLumoFPT88SupportedHw::BuildRequest(const TPOSARequest& request, const TPOSORequest& operation,
                                         TPOSSRequest& deviceRequest, std::string& error)
{
    error.clear();
    auto* own = dynamic_cast<TPOSSFPT88Request*>(&deviceRequest);
    if (!own)
        return;
    const auto* instance = FindRequestTarget<TLumoFPT88HwInstance>(owner(), request).instance;
    if (!instance)
        return;
    // Reset before anything can fail, so a request that gets no commands does not carry a position
    // from earlier use.
    own->SetNumber(-1);
    TFPT88Commands commands;
    if (!BuildCommands(operation, *instance, commands, error))
        return;
    const std::string fileName = devcommon::NewTempFileName(own->tmpDir());
    own->SetFileName(fileName);
    // A request file the system refuses is a failure with its cause, not a
    // request the printer does not know.
    devcommon::WriteRequiredRequestFile(fileName, RequestFileText(RequestFileId(operation.id), commands.lines));
    // Position and count are set only after the file is written. If writing raises, the number is
    // still -1.
    own->SetNumber(commands.number);
    own->SetCommands(static_cast<std::int32_t>(commands.lines.size()));
}

std::unique_ptr<TPOSOResponse> TLumoFPT88SupportedHw::BuildResponse(const TPOSARequest& request,
                                                                    TPOSSResponse& deviceResponse,
                                                                    TPOSOOperationType kind,
                                                                    const std::string& requestId)
{
    const int k = static_cast<int>(kind);
    // The comparison goes by the order of the enumerators: kinds placed after LastBillCopy get
    // null here. Moving or inserting a kind changes which ones are answered.
    if (k > static_cast<int>(TPOSOOperationType::LastBillCopy))
        return nullptr;
    auto* own = dynamic_cast<TPOSSFPT88Response*>(&deviceResponse);
    const auto* instance = FindRequestTarget<TLumoFPT88HwInstance>(owner(), request).instance;
    const TLumoCodePage codePage = instance ? instance->codePage() : LumoCodePage::CP1250;
    const std::string answer = own ? own->AnswerFileName() : std::string();
    // These kinds have no closing "E" command, so there is no position to judge by, and -1 is
    // passed whatever the response carries.
    const bool everyCommand = kind == TPOSOOperationType::Ping || kind == TPOSOOperationType::GetInfo ||
                              kind == TPOSOOperationType::OpenDrawer || kind == TPOSOOperationType::LastBillCopy;
    const int number = own && !everyCommand ? own->number : -1;
    return JudgedResult(kind, answer, requestId, number, own ? own->commands : 0, codePage);
}

// The id is written exactly as passed in, without the conversion by RequestFileId that
// BuildRequest applies.
bool TLumoFPT88SupportedHw::WriteStatusRequest(const std::string& fileName, const std::string& requestId)
{
    return devcommon::WriteRequestFile(fileName, RequestFileText(requestId, {CommandLine("LP", "")}));
}

// Returns null when there is no readable answer, so that the caller can tell this from a printer
// that answered with an error. JudgedResult would report both as a device error, which is why the
// file is read here first and then once more there.
std::unique_ptr<TPOSORsGetInfo> TLumoFPT88SupportedHw::BuildGetInfoResult(const std::string& answerFile,
                                                                          const std::string& requestId,
                                                                          TLumoCodePage codePage)
{
    if (!devcommon::VendorFileExists(answerFile))
        return nullptr;
    std::string echoedId;
    std::vector<std::string> lines;
    int connectorResult = -1;
    if (!ReadAnswerFile(answerFile, echoedId, lines, connectorResult))
        return nullptr;
    // The 1 is the single "LP" command of WriteStatusRequest; the two have to change together.
    auto result = JudgedResult(TPOSOOperationType::GetInfo, answerFile, requestId, -1, 1, codePage);
    // The cast is not checked: it relies on CreatePOSOResponse giving a TPOSORsGetInfo for
    // GetInfo.
    return std::unique_ptr<TPOSORsGetInfo>(static_cast<TPOSORsGetInfo*>(result.release()));
}

bool TLumoFPT88SupportedHw::WriteResetRequest(const std::string& fileName, const std::string& requestId)
{
    return devcommon::WriteRequestFile(fileName, RequestFileText(requestId, {CommandLine("T", "", Hex("c"))}));
}

void TLumoFPT88SupportedHw::CheckResetAnswer(const std::string& answerFile, const std::string& requestId, bool& error)
{
    // Starts as a failure, so a missing or unreadable answer counts as an error and only a judged
    // answer can clear it.
    error = true;
    std::string echoedId;
    std::vector<std::string> lines;
    int connectorResult = -1;
    if (!devcommon::VendorFileExists(answerFile) || !ReadAnswerFile(answerFile, echoedId, lines, connectorResult))
        return;
    error = EvaluateAnswer(RequestFileId(requestId), echoedId, lines, connectorResult, -1, 1).error;
}

// Tenders count from 0 in the setup and from 1 on the printer: the primary tender 0 becomes "1",
// and tender 14 becomes "15".
std::string TLumoFPT88SupportedHw::DeviceCodeText(int tenderId)
{
    return std::to_string(tenderId + 1);
}

std::string TLumoFPT88SupportedHw::FormatAmount(char separator, int decimals, Currency amount)
{
    return devstack::FormatFixedAmount(decimals, amount, separator);
}

// Level 2 gives "B" and level 5 "E". Level 1 and anything out of range give "A".
std::string TLumoFPT88SupportedHw::VatLetter(std::uint8_t vatLevel)
{
    return vatLevel >= 2 && vatLevel <= 5 ? std::string(1, static_cast<char>('A' + vatLevel - 1)) : std::string("A");
}

std::string TLumoFPT88SupportedHw::FormatReportDate(std::uint16_t dayNumber)
{
    const std::string text = DayNumberToStrFmt(dayNumber, 0);  // ddmmyyyy
    // Guards the fixed positions cut out below; a shorter text gives an empty date. "05032024"
    // becomes "05-03-24".
    if (text.size() < 8)
        return {};
    return text.substr(0, 2) + "-" + text.substr(2, 2) + "-" + text.substr(6, 2);
}

// Expects the bytes 1B, "r" and 00, then one byte that is skipped, then the serial number up to
// the first 0A. "1B72003041420A" gives "AB". Anything that does not fit this pattern gives an
// empty text.
std::string TLumoFPT88SupportedHw::ExtractSerialNumber(const std::string& hexLine)
{
    std::vector<std::string> units;
    // Splits the line into two-digit units; a single digit left at the end is ignored. The
    // comparisons below are made on text, so the hex letters must be capitals.
    for (std::size_t i = 0; i + 1 < hexLine.size(); i += 2)
        units.push_back(hexLine.substr(i, 2));
    if (units.size() < 5 || units[0] != "1B" || units[1] != TextToHex("r") || units[2] != "00")
        return {};
    std::size_t lf = units.size();
    for (std::size_t i = 3; i < units.size(); ++i)
        if (units[i] == "0A") {
            lf = i;
            break;
        }
    // Without an end mark the number could be cut short, so nothing is returned. The same goes for
    // a mark in the place of the skipped byte.
    if (lf == units.size() || lf < 4)
        return {};
    std::string serial;
    for (std::size_t i = 4; i < lf; ++i)
        serial += static_cast<char>(std::strtol(units[i].c_str(), nullptr, 16));
    return serial;
}

bool TLumoFPT88SupportedHw::ItemTotal(Currency unitPrice, Currency quantity, Currency& total)
{
    // Eight decimals, to seven (nearest), cut to three.
    const __int128 product = static_cast<__int128>(unitPrice.raw()) * quantity.raw();
    // Rounding and cutting work on the magnitude, so negative products are treated just like
    // positive ones.
    const __int128 magnitude = product < 0 ? -product : product;
    __int128 seven = (magnitude + 5) / 10;
    __int128 three = seven / 10000;
    // Leaves room for the multiplication by 10 below, which brings three decimals back to the four
    // of a raw amount, so 2985 becomes 29850.
    if (three > static_cast<__int128>(INT64_MAX / 10))
        return false;
    const std::int64_t raw = static_cast<std::int64_t>(three) * 10 * (product < 0 ? -1 : 1);
    const Currency rounded = devcfg::RoundAmount(Currency::fromRaw(raw), Currency::fromRaw(100), 0.005, true);
    // The sign is dropped on purpose of the contract with BuildSale, which adds or subtracts the
    // line by its form.
    total = rounded < Currency() ? -rounded : rounded;
    return true;
}
