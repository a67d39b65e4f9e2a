/*
 * Turns a device-neutral operation into script lines for PegasServer and turns the result file
 * back into a device-neutral response. BuildRequest finds the configured printer, lets BuildScript
 * pick a builder by operation type, and stores the script in a temporary file whose name and line
 * count it sets on the request. Scripts that print a document end with variable queries, and
 * ResultOf later reads their answers to number a sale, a payment or a Z report. The status and
 * reset scripts skip the operation and the builders, and their results are read as those of a
 * single command.
 */
#include "devices/pegasfm06/LumoPegasFM06SupportedHw.h"

#include "deviceedge/DeviceText.h"
#include "deviceedge/FileExchange.h"
#include "deviceedge/RoundCfg.h"
#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"
#include "devices/pegasfm06/LumoPegasFM06Utils.h"
#include "devices/pegasfm06/POSSPegasFM06Request.h"
#include "devices/pegasfm06/script/PegasFM06Script.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCfg.h"
#include "framework/LumoRequestTarget.h"
#include "posa/POSARequest.h"
#include "platform/StringResources.h"

#include <cstdio>
#include <map>
#include <stdexcept>

using namespace pegasfm06;

namespace {

constexpr int CommandNotSupportedId = 65248;
constexpr int InvoicePaymentTextId = 65279;
constexpr int CashInTextId = 64962;
constexpr int CashOutTextId = 64963;
constexpr platform::ResString Texts[] = {
    {CommandNotSupportedId, "Zařízení příkaz nepodporuje."},
    {InvoicePaymentTextId, "Úhrada faktury"},
    {CashInTextId, "Vklad %s"},
    {CashOutTextId, "Výběr %s"},
};

// The device message ResultOf gives when the result file does not exist.
constexpr const char* UnreadableResult = "výsledok PegasServer chýba";

std::string Text(int id)
{
    return platform::LoadResString(Texts, id);
}

using U = TLumoPegasFM06Utils;
using TInstance = TLumoPegasFM06HwInstance;

// Texts of the program's own reach the printer in the instance's code page.
std::string Native(const std::string& text, const TInstance& instance)
{
    return devcommon::ToDeviceCodePage(text, instance.codePage());
}

// Notes go on as the request had them (in UTF-8 on the UTF-8 page, else in
// windows-1250): encoded before they are wrapped and cut by letters.
void WriteNoteLines(const TPOSOStrings& notes, TLumoItemTextPrintMode mode, int width, const TInstance& instance,
                    TPOSOStrings& out)
{
    // Callers reuse one list for successive items, so it is emptied first. Any mode other than 1
    // or 2, such as the default 0, then leaves no note lines at all.
    out.clear();
    TPOSOStrings native;
    for (const auto& note : notes)
        native.push_back(devcommon::NativeText(note, instance.codePage()));
    // Mode 1 keeps one line for each note at its full length, so the callers cut it to the width
    // afterwards. Mode 2 wraps a long note over several lines.
    if (mode == 1)
        out = std::move(native);
    else if (mode == 2)
        devcommon::WrapLetters(native, width, instance.codePage(), out);
}

// The text cut to the line width in letters (a negative width cuts nothing).
std::string Cut(const std::string& text, int width, const TInstance& instance)
{
    return width >= 0 ? devcommon::FirstChars(text, static_cast<std::size_t>(width), instance.codePage()) : text;
}

void AddDrawerWhenAuto(const TInstance& instance, TPegasFM06Script& script)
{
    if (instance.autoDrawerOpening)
        script.Add(DrawerLine(instance.defaultDrawer));
}

// Common tail of sale, payment and cash documents. The E21 and E81 queries come after the closing
// line because SetDocumentIds takes the number of the document just printed from the first and the
// last closed Z report from the second. Cash documents ask as well, but no ids are set from their
// answers.
void AddDocumentEnd(const TInstance& instance, TPegasFM06Script& script)
{
    script.Add(ParagonEndLine(script.Next(), U::GetGraphicTypeValue(instance.grafickaPatickaType)));
    AddDrawerWhenAuto(instance, script);
    script.Add(GetVariableLine("E21"));
    script.Add(GetVariableLine("E81"));
}

// Works in two passes: the first sums the payments as their tenders round them, the second writes
// the lines. What rounding or an unknown tender leaves uncovered goes to tender 0, so that the
// lines reach the total. For a total of 10.00 with 4.00 on tender 0 and 5.00 on another tender,
// 1.00 is left and tender 0 gets a line of 5.00.
void WritePaymentLines(const TInstance& instance, Currency total, const TPOSOSalePayments& payments,
                       TPegasFM06Script& script)
{
    const auto* primary = instance.paymentsSetup.FindById(0);
    const std::string primarySymbol = primary ? Native(primary->Name, instance) : std::string();
    // A zero or negative total, as when refunds outweigh sales, gets a single line on tender 0 for
    // the whole total, and the list of payments is not used. A total of -5.00 gives one line of
    // -5.00.
    if (total <= Currency()) {
        script.Add(PaymentLine(script.Next(), 0, total, total, primarySymbol));
        return;
    }
    const TPOSOSalePayment* cash = nullptr;
    Currency rounded;
    for (int i = 0; i < payments.Count(); ++i) {
        const auto& payment = *payments.Items(i);
        const auto* tender = instance.paymentsSetup.FindById(payment.paymentId);
        // Only the first payment on tender 0 takes the remainder; a further one keeps its own
        // amount.
        if (payment.paymentId == 0 && !cash)
            cash = &payment;
        // A payment whose tender is not configured adds nothing here, so its amount turns up in
        // the remainder below.
        if (tender)
            rounded += devcfg::RoundBy(payment.amount, tender->Round);
    }
    // Payments above the total leave no remainder, so it never goes below zero.
    const Currency rest = total > rounded ? total - rounded : Currency();
    // With no payment on tender 0 to carry it, the remainder gets its own line ahead of the
    // others: a total of 10.00 with 9.00 on another tender gives 1.00 on tender 0, then 9.00.
    if (!cash && rest > Currency())
        script.Add(PaymentLine(script.Next(), 0, total, rest, primarySymbol));
    Currency paid;
    for (int i = 0; i < payments.Count(); ++i) {
        const auto& payment = *payments.Items(i);
        const auto* tender = instance.paymentsSetup.FindById(payment.paymentId);
        if (!tender)
            continue;
        Currency amount = devcfg::RoundBy(payment.amount, tender->Round);
        // Compared by address, because another payment may have the same id and amount and must
        // not take the remainder a second time.
        if (&payment == cash)
            amount += rest;
        // A payment that rounds to zero, or is negative, gets no line.
        if (amount > Currency()) {
            paid += amount;
            script.Add(PaymentLine(script.Next(), tender->Code, total, amount, Native(tender->Name, instance)));
        }
        // Once the lines cover the total, the payments after that are left out. The one that
        // crosses the total keeps its full amount: 20.00 given for 10.00 is written as 20.00.
        if (paid >= total)
            break;
    }
}

using TBuilder = bool (*)(const TPOSORequest&, const TInstance&, TPegasFM06Lines&, std::string&);

// Serves both Ping and GetInfo. For GetInfo, ResultOf takes the serial number from the lines this
// query brings back.
bool Status(const TPOSORequest&, const TInstance&, TPegasFM06Lines& out, std::string&)
{
    out.lines = {GetVariableLine("E31")};
    return true;
}

// Writes the opening line, the items, the payments, then the announcements and the common tail.
// The payments can only follow the items, since the total is built up while the item lines are
// written.
bool Sale(const TPOSORequest& operation, const TInstance& instance, TPegasFM06Lines& out, std::string&)
{
    const auto& sale = static_cast<const TPOSOSale&>(operation);
    TPegasFM06Script script;
    script.Add(ParagonBeginLine(script.Next(), instance.saleTrainingModeActive ? 4 : 0,
                                U::GetGraphicTypeValue(instance.grafickaHlavickaType)));
    Currency total;
    TPOSOStrings notes;
    for (int i = 0; i < sale.items.Count(); ++i) {
        const auto& item = *sale.items.Items(i);
        // The total adds up these rounded prices, the same values the item lines carry, so the
        // payment lines are worked out against what is printed.
        const Currency price = instance.itemTotalRound.Round(item.price);
        // An item carries at most one line of each sort, so just the first pre line, note line and
        // post line are taken. They are added ahead of the item's own line.
        if (!item.description.preLines.empty())
            script.Add(SetPrelineLine(item.description.preLines.front()));
        WriteNoteLines(item.notes, instance.itemNotePrintMode, instance.nonFiscalLineLength, instance, notes);
        if (!notes.empty())
            script.Add(SetPostlineLine(Cut(notes.front(), instance.nonFiscalLineLength, instance)));
        if (!item.description.postLines.empty())
            script.Add(SetPostlineLine(item.description.postLines.front()));
        const auto& name = item.description.mainLine;
        // Refunds, returned packages and discounts come with a positive price and are subtracted
        // here: a sale of 10.00 with a discount of 2.00 makes a total of 8.00. A kind not listed
        // adds no item line and leaves the total as it was.
        switch (item.kind) {
        case TPOSOItemKind::Sale:
            total += price;
            script.Add(ItemSaleLine(script.Next(), name, price, item.vatLevel, item.quantity, item.unitPrice, item.unitName,
                                    instance.codePage()));
            break;
        case TPOSOItemKind::Refund:
            total -= price;
            script.Add(ItemReturnLine(script.Next(), name, price, item.vatLevel, item.quantity, item.unitPrice,
                                      item.unitName, instance.codePage()));
            break;
        case TPOSOItemKind::EmptyPackagesRefund:
            total -= price;
            script.Add(
                ItemNegativeLine(script.Next(), name, price, item.vatLevel, item.quantity, item.unitPrice, item.unitName));
            break;
        case TPOSOItemKind::Discount:
            total -= price;
            script.Add(ItemDiscountLine(script.Next(), name, price, item.vatLevel));
            break;
        default:
            break;
        }
    }
    WritePaymentLines(instance, total, sale.payments, script);
    // The title is wrapped to the line width, while footer lines go on as they came. Sale notes
    // are cut, which matters in mode 1, where they have not been wrapped.
    if (!sale.title.empty()) {
        TPOSOStrings title;
        devcommon::WrapLetters({sale.title}, instance.nonFiscalLineLength, instance.codePage(), title);
        for (const auto& line : title)
            script.Add(PrintAnnouncementLine(script.Next(), line));
    }
    for (const auto& line : sale.description.footerLines)
        script.Add(PrintAnnouncementLine(script.Next(), line));
    WriteNoteLines(sale.notes, instance.notePrintMode, instance.nonFiscalLineLength, instance, notes);
    for (const auto& line : notes)
        script.Add(PrintAnnouncementLine(script.Next(), Cut(line, instance.nonFiscalLineLength, instance)));
    AddDocumentEnd(instance, script);
    out.lines = std::move(script.lines);
    return true;
}

// Prints paid invoices as items of quantity 1 on VAT level 1, with the rounded amount as both
// price and unit price. Refunds lower the total, and the payments are then split as for a sale.
bool Payment(const TPOSORequest& operation, const TInstance& instance, TPegasFM06Lines& out, std::string&)
{
    const auto& payment = static_cast<const TPOSOPayment&>(operation);
    TPegasFM06Script script;
    script.Add(ParagonBeginLine(script.Next(), 9, U::GetGraphicTypeValue(instance.grafickaHlavickaType)));
    Currency total;
    for (int i = 0; i < payment.items.Count(); ++i) {
        const auto& item = *payment.items.Items(i);
        const Currency amount = instance.itemTotalRound.Round(item.amount);
        // Only the prefix is converted here; the item's own text is added as it stands. A prefix
        // "FA" and the text "123" give "FA 123".
        std::string text = instance.paymentItemPrefix.empty()
                               ? item.description.mainLine
                               : Native(instance.paymentItemPrefix, instance) + " " + item.description.mainLine;
        // Reached only without a prefix, since a prefix always leaves at least the space after it.
        // The printer then gets the default invoice text.
        if (text.empty())
            text = Native(Text(InvoicePaymentTextId), instance);
        if (item.isRefund) {
            total -= amount;
            script.Add(ItemReturnLine(script.Next(), text, amount, 1, Currency::fromInt(1), amount, "", instance.codePage()));
        } else {
            total += amount;
            script.Add(ItemSaleLine(script.Next(), text, amount, 1, Currency::fromInt(1), amount, "", instance.codePage()));
        }
    }
    WritePaymentLines(instance, total, payment.payments, script);
    AddDocumentEnd(instance, script);
    out.lines = std::move(script.lines);
    return true;
}

// A template because cash in and cash out are separate operation classes that both hold a payments
// list. The direction is 0 for cash in and 1 for cash out.
template <class Cash>
bool CashScript(const TPOSORequest& operation, const TInstance& instance, TPegasFM06Lines& out, int textId,
                int direction)
{
    const auto& cash = static_cast<const Cash&>(operation);
    TPegasFM06Script script;
    script.Add(ParagonBeginLine(script.Next(), 5, U::GetGraphicTypeValue(instance.grafickaHlavickaType)));
    for (int i = 0; i < cash.payments.Count(); ++i) {
        const auto& payment = *cash.payments.Items(i);
        const auto* tender = instance.paymentsSetup.FindById(payment.paymentId);
        // A payment on a tender that is not configured is left out; unlike in a sale, there is no
        // total to make up.
        if (!tender)
            continue;
        std::string text = Text(textId);
        const auto at = text.find("%s");
        // The tender's name is filled in before the conversion, so the whole text changes code
        // page once: "Vklad %s" with the tender "Karta" becomes "Vklad Karta".
        if (at != std::string::npos)
            text.replace(at, 2, tender->Name);
        script.Add(DepositeInDrawerLine(script.Next(), Native(text, instance), direction,
                                        devcfg::RoundBy(payment.amount, tender->Round), tender->Code));
    }
    AddDocumentEnd(instance, script);
    out.lines = std::move(script.lines);
    return true;
}

bool CashIn(const TPOSORequest& operation, const TInstance& instance, TPegasFM06Lines& out, std::string&)
{
    return CashScript<TPOSOCashIn>(operation, instance, out, CashInTextId, 0);
}

bool CashOut(const TPOSORequest& operation, const TInstance& instance, TPegasFM06Lines& out, std::string&)
{
    return CashScript<TPOSOCashOut>(operation, instance, out, CashOutTextId, 1);
}

bool ReportX(const TPOSORequest&, const TInstance& instance, TPegasFM06Lines& out, std::string&)
{
    out.lines = {PrintReportLine("X", U::GetZXReportSubTypeValue(instance.zxReportSubType))};
    return true;
}

bool ReportZ(const TPOSORequest&, const TInstance& instance, TPegasFM06Lines& out, std::string&)
{
    // E81 is asked after the report is printed, so its answer already counts the Z report just
    // closed. The X report closes nothing and needs no such query.
    out.lines = {PrintReportLine("Z", U::GetZXReportSubTypeValue(instance.zxReportSubType)), GetVariableLine("E81")};
    return true;
}

bool ReportIDate(const TPOSORequest& operation, const TInstance&, TPegasFM06Lines& out, std::string&)
{
    const auto& report = static_cast<const TPOSOReportIDate&>(operation);
    out.lines = {PrintIntervalFPDLine(IntervalDetailFlag(report.reportType), report.dateFrom, report.dateTo)};
    return true;
}

bool ReportINumber(const TPOSORequest& operation, const TInstance&, TPegasFM06Lines& out, std::string&)
{
    const auto& report = static_cast<const TPOSOReportINumber&>(operation);
    out.lines = {PrintIntervalFPCLine(IntervalDetailFlag(report.reportType), report.numberFrom, report.numberTo)};
    return true;
}

bool DisplayText(const TPOSORequest& operation, const TInstance& instance, TPegasFM06Lines& out, std::string&)
{
    const auto& display = static_cast<const TPOSODisplayText&>(operation);
    std::string text;
    // Builds one text for the whole display, always with the configured number of rows: missing
    // rows become blank and surplus lines are dropped. On a display of 2 rows by 20 characters,
    // the single line "Spolu" gives 40 characters.
    for (int i = 0; i < instance.displayLinesCount(); ++i) {
        const std::string line = i < static_cast<int>(display.lines.size()) ? display.lines[static_cast<std::size_t>(i)]
                                                                             : std::string();
        // A negative width counts as 0 in the comparison, so the padding length is never worked
        // out from it. A line at or over the width goes on whole.
        text += line.size() >= static_cast<std::size_t>(std::max(0, instance.displayLineCharsCount()))
                    ? line
                    : line + std::string(static_cast<std::size_t>(instance.displayLineCharsCount()) - line.size(), ' ');
    }
    const int type = U::GetDisplayTypeValue(instance.displayType);
    out.lines = {ClearDisplayLine(type), PrintDisplayLine(type, text)};
    out.lastLineEnded = true;
    return true;
}

bool OpenDrawer(const TPOSORequest&, const TInstance& instance, TPegasFM06Lines& out, std::string&)
{
    out.lines = {DrawerLine(instance.defaultDrawer)};
    return true;
}

bool LastBillCopy(const TPOSORequest&, const TInstance&, TPegasFM06Lines& out, std::string&)
{
    out.lines = {RepeatParagonLine()};
    return true;
}

bool BillCopy(const TPOSORequest& operation, const TInstance& instance, TPegasFM06Lines& out, std::string& error)
{
    const auto& copy = static_cast<const TPOSOBillCopy&>(operation);
    // Refused before anything is written: the text travels back through BuildScript to the caller
    // of BuildRequest, and no script file is made.
    if (copy.billType == 2) {
        error = Text(CommandNotSupportedId);
        return false;
    }
    out.lines = {PrintJournalStructULine(devcommon::NativeText(copy.reportZId, instance.codePage()),
                                         devcommon::NativeText(copy.billId, instance.codePage()))};
    return true;
}

bool ReportZCopy(const TPOSORequest& operation, const TInstance& instance, TPegasFM06Lines& out, std::string&)
{
    out.lines = {PrintJournalStructZLine(
        devcommon::NativeText(static_cast<const TPOSOReportZCopy&>(operation).reportZId, instance.codePage()))};
    return true;
}

const std::map<TPOSOOperationType, TBuilder>& Builders()
{
    using K = TPOSOOperationType;
    // Builders that need the operation's data cast it without a check, so each type must stand
    // beside the builder that casts to that type's own class. A type not listed here has no
    // script, and BuildScript returns false for it without setting an error.
    static const std::map<TPOSOOperationType, TBuilder> builders = {
        {K::Ping, Status},           {K::GetInfo, Status},
        {K::Sale, Sale},             {K::Payment, Payment},
        {K::CashIn, CashIn},         {K::CashOut, CashOut},
        {K::ReportX, ReportX},       {K::ReportZ, ReportZ},
        {K::ReportIDate, ReportIDate}, {K::ReportINumber, ReportINumber},
        {K::DisplayText, DisplayText}, {K::OpenDrawer, OpenDrawer},
        {K::LastBillCopy, LastBillCopy}, {K::BillCopy, BillCopy},
        {K::ReportZCopy, ReportZCopy},
    };
    return builders;
}

// The printed document's number ("E21") and its Z report: the next one after the last closed ("E81"),
// or for a Z report the one just closed. A result without a usable answer leaves the number empty.
void SetDocumentIds(TPOSOResponse& result, TPOSOOperationType kind, const std::vector<std::string>& lines)
{
    std::string answer;
    std::int32_t bill = 0;
    std::int32_t reportZ = 0;
    // Both lookups share the answer string, so the bill number must be read out before E81 is
    // looked up. An answer that is missing or does not parse just leaves its flag false.
    const bool hasBill = FindVariableAnswer("E21", lines, answer) && ReadTwoFieldVariable("E21", answer, bill);
    const bool hasReportZ = FindVariableAnswer("E81", lines, answer) && ReadFiveFieldVariable("E81", answer, reportZ);
    // E81 gives the last closed Z report. With an answer of 41, a Z report is numbered 41, while a
    // sale belongs to the report still open and gets 42.
    if (kind == TPOSOOperationType::ReportZ) {
        SetResultReportZId(result, hasReportZ ? std::to_string(reportZ) : std::string());
    } else if (kind == TPOSOOperationType::Sale || kind == TPOSOOperationType::Payment) {
        const std::string billId = hasBill ? std::to_string(bill) : std::string();
        // Widened to 64 bits before adding 1, so the largest 32-bit number does not overflow.
        const std::string reportZId = hasReportZ ? std::to_string(static_cast<std::int64_t>(reportZ) + 1) : std::string();
        SetResultIds(result, &billId, &reportZId);
    }
}

}  // namespace

// The script is emptied on entry and again when a builder refuses, so after false the caller never
// holds part of one. The error text is set only on a refusal.
bool TLumoPegasFM06SupportedHw::BuildScript(const TPOSORequest& operation, const TLumoPegasFM06HwInstance& instance,
                                            TPegasFM06Lines& script, std::string& error)
{
    script = {};
    const auto found = Builders().find(operation.GetOperationType());
    if (found == Builders().end())
        return false;
    if (!found->second(operation, instance, script, error)) {
        script = {};
        return false;
    }
    return true;
}

void TLumoPegasFM06SupportedHw::BuildRequest(const TPOSARequest& request, const TPOSORequest& operation,
                                             TPOSSRequest& deviceRequest, std::string& error)
{
    error.clear();
    // A request of another class, or a target that is not found, ends the call quietly: no file is
    // written and the error stays empty.
    auto* own = dynamic_cast<TPOSSPegasFM06Request*>(&deviceRequest);
    if (!own)
        return;
    const auto* instance = FindRequestTarget<TLumoPegasFM06HwInstance>(owner(), request).instance;
    if (!instance)
        return;
    TPegasFM06Lines script;
    if (!BuildScript(operation, *instance, script, error))
        return;
    own->SetFileName(devcommon::NewTempFileName(own->tmpDir()));
    // A script file the system refuses is a failure with its cause, not a
    // request the printer does not know.
    devcommon::WriteRequiredRequestFile(own->FileName(), ScriptText(script.lines, script.lastLineEnded));
    // The count of script lines goes along with the request. ResultOf wants such a count too, to
    // judge the result against the number of commands.
    own->SetCommands(static_cast<std::int32_t>(script.lines.size()));
}

// Gives null only when the kind has no response class. A missing file becomes a device error,
// whereas a file that exists but cannot be opened throws from LoadResultLines.
std::unique_ptr<TPOSOResponse> TLumoPegasFM06SupportedHw::ResultOf(TPOSOOperationType kind,
                                                                   const std::string& resultFile, int commands,
                                                                   TLumoCodePage codePage)
{
    auto result = CreatePOSOResponse(kind);
    if (!result)
        return nullptr;
    if (!devcommon::VendorFileExists(resultFile)) {
        result->result = TPOSOResult::DeviceError;
        result->deviceMessage = UnreadableResult;
        return result;
    }
    const auto lines = LoadResultLines(resultFile);
    const auto summary = SummarizeResult(lines, commands);
    result->result = summary.error ? TPOSOResult::DeviceError : TPOSOResult::Ok;
    result->detailMessage = summary.detailText;
    result->deviceMessage = summary.deviceText;
    // Device information is filled in after a failure too, with ready set to false. Other
    // responses get their document ids only when the whole result is Ok.
    if (auto* info = dynamic_cast<TPOSORsGetInfo*>(result.get())) {
        info->ready = result->result == TPOSOResult::Ok;
        info->serialNumber = devcommon::DeviceTextToUtf8(SerialNumberOfStatus(lines), codePage);
    } else if (result->result == TPOSOResult::Ok) {
        SetDocumentIds(*result, kind, lines);
    }
    return result;
}

std::unique_ptr<TPOSOResponse> TLumoPegasFM06SupportedHw::BuildResponse(const TPOSARequest& request,
                                                                        TPOSSResponse& deviceResponse,
                                                                        TPOSOOperationType kind, const std::string&)
{
    // The limit of 14 relies on the numeric values of TPOSOOperationType, so a change to the order
    // of that enumeration changes which kinds get a response.
    if (kind == TPOSOOperationType::RegisterLocation || static_cast<int>(kind) > 14)
        return nullptr;
    auto* own = dynamic_cast<TPOSSPegasFM06Response*>(&deviceResponse);
    const auto* instance = FindRequestTarget<TLumoPegasFM06HwInstance>(owner(), request).instance;
    // The code page serves only to convert the serial number, so windows-1250 stands in when the
    // printer is not found. A response of another class passes on an empty file name and no
    // commands.
    return ResultOf(kind, own ? own->AnswerFileName() : std::string(), own ? own->commands : 0,
                    instance ? instance->codePage() : LumoCodePage::CP1250);
}

std::string TLumoPegasFM06SupportedHw::DeviceCodeText(int tenderId)
{
    return std::to_string(TenderNumber(tenderId));
}

// Writes the same E31 query as the Status builder, but needs neither an operation nor a configured
// printer. BuildGetInfoResult reads the result of such a script.
bool TLumoPegasFM06SupportedHw::WriteStatusScript(const std::string& fileName)
{
    return devcommon::WriteRequestFile(fileName, ScriptText({GetVariableLine("E31")}, false));
}

std::unique_ptr<TPOSORsGetInfo> TLumoPegasFM06SupportedHw::BuildGetInfoResult(const std::string& resultFile,
                                                                              TLumoCodePage codePage)
{
    // Null here tells the caller that there is no answer yet, where ResultOf would report a device
    // error.
    if (!devcommon::VendorFileExists(resultFile))
        return nullptr;
    auto result = ResultOf(TPOSOOperationType::GetInfo, resultFile, 1, codePage);
    // The cast relies on CreatePOSOResponse making a TPOSORsGetInfo for the GetInfo kind; release
    // hands the ownership over to the new pointer.
    return std::unique_ptr<TPOSORsGetInfo>(static_cast<TPOSORsGetInfo*>(result.release()));
}

bool TLumoPegasFM06SupportedHw::WriteResetScript(const std::string& fileName)
{
    return devcommon::WriteRequestFile(fileName, ScriptText({DestroyParagonLine()}, false));
}

std::vector<std::string> TLumoPegasFM06SupportedHw::LoadResultLines(const std::string& fileName)
{
    bool opened = false;
    auto lines = devcommon::LoadLines(fileName, opened);
    // Throws so that a file that cannot be opened is not taken for an empty result.
    if (!opened)
        throw std::runtime_error("I/O error reading " + fileName);
    return lines;
}

// Judges the result of a one-command script, such as the reset script. Callers must expect an
// exception as well, when the file exists but cannot be opened.
bool TLumoPegasFM06SupportedHw::ResultFailed(const std::string& resultFile)
{
    if (!devcommon::VendorFileExists(resultFile))
        return true;
    return SummarizeResult(LoadResultLines(resultFile), 1).error;
}
