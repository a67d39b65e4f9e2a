/*
 * Turns operations into work for an EFox printer and turns what came back into a response.
 * BuildRequest picks a builder by operation type, and that builder prepares either a talk of
 * commands (ProFis) or a FisRetail file, with further documents before and after it where needed
 * (VeriFi). BuildResponse later reads the talk or the answer file, so it and the builders must
 * agree on which command is marked as the result command and what follows it. A builder that
 * refuses returns false, and BuildRequest then discards whatever was prepared.
 */
#include "devices/efox/LumoEFoxSupportedHw.h"

#include "deviceedge/CfgXml.h"
#include "platform/SpecialFolders.h"
#include "deviceedge/DeviceText.h"
#include "deviceedge/FileExchange.h"
#include "deviceedge/RoundCfg.h"
#include "devices/efox/FisRetail.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoRequestTarget.h"
#include "library/PREVDtTm.h"
#include "platform/Guid.h"
#include "posa/POSARequest.h"


#include <algorithm>
#include <cstdio>

namespace {

// An answer of a shape the program does not know is a device error.
constexpr const char* SUnexpectedAnswer = "Neočakávaná odpoveď tlačiarne.";

}  // namespace

// Code 0 alone means success, and a description that comes with it is still passed on. A failure
// without a description gets a text made from its code, so code 7 reads "VeriFi: chyba 7".
TEFoxResultTexts EFoxAnswerTexts(int code, const std::string& description)
{
    TEFoxResultTexts texts;
    texts.failed = code != 0;
    texts.deviceText = description;
    if (texts.failed && description.empty())
        texts.deviceText = "VeriFi: chyba " + std::to_string(code);
    texts.detailText = GetResponseErrorText(code);
    return texts;
}

// ---------------------------------------------------------------- shared operations

TEFoxResultTexts TLumoEFoxSupportedHw::GetTalkErrorText(const TPfTalk& talk)
{
    TEFoxResultTexts texts;
    const int count = talk.Count();
    for (int i = 0; i < count; ++i) {
        const auto& commandTalk = talk.Items(i);
        if (commandTalk.result() != TTalkResult::error)
            continue;
        texts.failed = true;
        // A refused command tells the printer's message for its code; an
        // answer that never parsed tells why, as the talk recorded it.
        const auto* command = commandTalk.Command();
        // Either number being nonzero shows that the printer did answer and turned the command
        // down.
        const bool refused = command && (command->RsData().ErrorIndex != 0 || command->RsData().ResultCode != 0);
        texts.detailText = refused ? command->RsData().ErrorMessage() : commandTalk.report();
        texts.deviceText = "PfTalk(1/1):" + talk.Name + "=" + devstack::GetTalkResultName(talk.result()) +
                           "; PfCommand(" + std::to_string(i + 1) + "/" + std::to_string(count) +
                           "):" + commandTalk.GetTalkName() + "=" + devstack::GetTalkResultName(commandTalk.result()) +
                           "(" + texts.detailText + ")";
        break;
    }
    return texts;
}

// Returns a text only when the failed command is the drawer opening and the receipt was already
// ended successfully. The receipt then stands, and BuildResponse reports the failure as a notice
// instead of an error. An empty string means that this case does not apply.
std::string TLumoEFoxSupportedHw::DrawerAfterReceiptFailure(const TPfTalk& talk)
{
    // A talk stops at its first failed command: every one before it ran.
    bool closed = false;
    for (int i = 0; i < talk.Count(); ++i) {
        const auto& commandTalk = talk.Items(i);
        if (commandTalk.result() != TTalkResult::error) {
            // Once set, the flag stays set through the later commands, so number queries between
            // the end of the receipt and the drawer command do not matter.
            closed = closed || (commandTalk.CommandAs<TPfEndFiscalReceiptCommand>() &&
                                commandTalk.result() == TTalkResult::ok);
            continue;
        }
        // A failure before the receipt was closed, or of another command after it, is left to
        // GetTalkErrorText.
        if (!closed || !commandTalk.CommandAs<TPfOpenDrawerCommand>())
            return {};
        const auto& answer = commandTalk.Command()->RsData();
        std::string why;
        // Three causes are told apart: the printer refused with a code, nothing was received at
        // all, or something was received that the talk could not use.
        if (answer.ErrorIndex != 0 || answer.ResultCode != 0)
            why = answer.ErrorMessage() + " (kód " + std::to_string(answer.ResultCode) + ")";
        else if (commandTalk.GetReceived().empty())
            why = std::string(SEFoxPrinterSilent) + " (" + commandTalk.report() + ")";
        else
            why = commandTalk.report();
        return "Príkaz " + commandTalk.GetTalkName() + " po doklade zlyhal: " + why;
    }
    return {};
}

void TLumoEFoxSupportedHw::SetResultTexts(const TEFoxResultTexts& texts, TPOSOResponse& result)
{
    result.result = texts.failed ? TPOSOResult::DeviceError : TPOSOResult::Ok;
    result.deviceMessage = texts.deviceText;
    result.detailMessage = texts.detailText;
}

// Prepares the VeriFi documents around a receipt. The printer's own drawer opening is switched off
// first in every case, so the drawer opens after the receipt only if the instance asks for it
// through the separate document.
void TLumoEFoxSupportedHw::AddDrawerAppendices(TPOSSEFoxRequest& request, const TLumoEFoxHwInstance& instance)
{
    auto& before = request.beforeAppendices();
    before.Clear();
    auto off = before.NewAppendix();
    // The file is written while off still owns the appendix; after the move below the pointer is
    // empty.
    WriteAutomaticDrawerOpening(off->GetFileName(), false);
    before.Add(std::move(off));
    if (instance.autoDrawerOpening) {
        auto& after = request.afterAppendices();
        after.Clear();
        auto open = after.NewAppendix();
        WriteOpenDrawer(open->GetFileName(), instance.DrawerNumber());
        after.Add(std::move(open));
    }
}

// The ProFis counterpart of the document that switches automatic opening off. It queries the
// property, and CheckAutomaticDrawerOpening decides from the answer whether a command to change it
// is needed. Call it before adding the receipt commands, because the change is inserted directly
// behind the query.
void TLumoEFoxSupportedHw::AddDrawerCheck(TPfTalk& talk, const TLumoEFoxHwInstance& instance)
{
    auto& check = talk.Add(MakePfCommand<TPfGetPropertyCommand>(
        [](auto& f) { f.propertyID = PfProperty::AutomaticDrawerOpening; }));
    // The checker is given the address of the talk and uses it only after the exchange, so the
    // talk must live at the same address until then. BuildCash ensures this by holding it in a
    // shared pointer that is moved to the request.
    check.SetData(std::make_unique<TLumoEFoxAutomaticDrawerOpeningChecker>(&talk, &instance));
    check.SetOnAfterExchange(&TLumoEFoxSupportedHw::CheckAutomaticDrawerOpening);
}

// Runs after the exchange of the query added by AddDrawerCheck. It extends the running talk only
// when the answer equals the text for true; with another answer the talk goes on unchanged.
void TLumoEFoxSupportedHw::CheckAutomaticDrawerOpening(TPfCommandTalk& commandTalk)
{
    const auto* checker = dynamic_cast<TLumoEFoxAutomaticDrawerOpeningChecker*>(commandTalk.data());
    const auto* query = commandTalk.CommandAs<TPfGetPropertyCommand>();
    if (checker && checker->Talk && query && query->Fields().propertyID == PfProperty::AutomaticDrawerOpening &&
        query->Answer().data == PfBoolTexts[1]) {
        // The position is looked up now instead of being remembered, and index + 1 puts the new
        // command before the receipt begins. With the query at 0, the change goes to 1 and the
        // former command 1 moves to 2.
        const int index = checker->Talk->IndexOf(&commandTalk);
        if (index >= 0)
            checker->Talk->Insert(index + 1,
                                  std::make_unique<TPfCommandTalk>(MakePfCommand<TPfSetPropertyCommand>([](auto& f) {
                                      f.propertyID = PfProperty::AutomaticDrawerOpening;
                                      f.data = PfBoolTexts[0];
                                  })));
    }
    // Releases the checker, which is not needed after this single use. The local pointer checker
    // must not be used past this line.
    commandTalk.SetData(nullptr);
}

TEFoxRecLineKind TLumoEFoxSupportedHw::GetRecLineKind(TPOSOItemKind kind)
{
    // Both kinds of refund share one line kind, and a kind without its own case is treated as an
    // ordinary line with 0.
    switch (kind) {
    case TPOSOItemKind::Refund:
    case TPOSOItemKind::EmptyPackagesRefund:
        return 4;
    case TPOSOItemKind::Discount:
        return 2;
    default:
        return 0;
    }
}

std::string TLumoEFoxSupportedHw::NewTransactionId()
{
    return DayNumberToStrFmt(TodayDayNumber(), 1) + TimeValueToStrFmt(CurrentTimeValue(tuSeconds), 0);
}

std::string TLumoEFoxSupportedHw::FormatReportDate(std::uint16_t dayNumber)
{
    std::uint16_t day = 0, month = 0, year = 0;
    DecodeDayNumber(dayNumber, day, month, year);
    char text[32];
    // Day, month and four-digit year are followed by four fixed zeros: 5 March 2024 becomes
    // "050320240000".
    std::snprintf(text, sizeof text, "%02u%02u%04u0000", day, month, year);
    return text;
}

// Journal 1 selects the second journal type and any other number the first. AddClearJournalCommand
// selects in the same way, so equal numbers export and clear the same journal.
TPfCommandTalk& TLumoEFoxSupportedHw::AddExportJournalCommand(TPfTalk& talk, int journal)
{
    return talk.Add(MakePfCommand<TPfExportJournalCommand>([journal](auto& f) {
        f.JournalType = PfJournalTypes[journal == 1 ? 1 : 0];
        f.ExportType = PfExportTypes[0];
    }));
}

TPfCommandTalk& TLumoEFoxSupportedHw::AddClearJournalCommand(TPfTalk& talk, int journal)
{
    return talk.Add(
        MakePfCommand<TPfClearJournalCommand>([journal](auto& f) { f.JournalType = PfJournalTypes[journal == 1 ? 1 : 0]; }));
}

std::shared_ptr<TPfTalk> TLumoEFoxSupportedHw::NewTalk(const std::string& name)
{
    auto talk = std::make_shared<TPfTalk>();
    talk->SetName(name);
    return talk;
}

void TLumoEFoxSupportedHw::SetTalk(TPOSSEFoxRequest& request, std::shared_ptr<TPfTalk> talk)
{
    request.SetTalk(std::move(talk));
}

// Lengths are counted in letters of the code page, not in bytes. A shorter text is padded to 29
// letters and closed with a dot, giving 30: "ABC" gets 26 letters of padding and the dot. A text
// of 30 letters or more is returned uncut.
std::string TLumoEFoxSupportedHw::PadDisplayLine(const std::string& text, TLumoCodePage codePage)
{
    if (devcommon::LetterCount(text, codePage) >= 30)
        return text;
    return devcommon::PadRight(text, 29, codePage) + '.';
}

// ---------------------------------------------------------------- requests

void TLumoEFoxSupportedHw::BuildRequest(const TPOSARequest& request, const TPOSORequest& operation,
                                        TPOSSRequest& deviceRequest, std::string& error)
{
    error.clear();
    auto* own = dynamic_cast<TPOSSEFoxRequest*>(&deviceRequest);
    const auto* instance = FindRequestTarget<TLumoEFoxHwInstance>(AsCfg(this), request).instance;
    if (!own || !instance)
        return;
    // The name has to be set before a builder runs, because the VeriFi branches write straight to
    // it. The GUID keeps requests in the same directory apart.
    own->SetFileName(platform::IncludeTrailingPathDelimiter(own->tmpDir()) + platform::NewGuidText() + ".tmp");

    // The position in this table is the numeric operation type, so the order must follow the
    // enumeration. Cash in and cash out share a builder, as do the two interval reports; these
    // builders look at the operation type again.
    static constexpr Builder Builders[] = {
        &TLumoEFoxSupportedHw::BuildPing,        &TLumoEFoxSupportedHw::BuildGetInfo,
        &TLumoEFoxSupportedHw::BuildSale,        &TLumoEFoxSupportedHw::BuildPayment,
        &TLumoEFoxSupportedHw::BuildCash,        &TLumoEFoxSupportedHw::BuildCash,
        &TLumoEFoxSupportedHw::BuildReportX,     &TLumoEFoxSupportedHw::BuildReportZ,
        &TLumoEFoxSupportedHw::BuildReportI,     &TLumoEFoxSupportedHw::BuildReportI,
        &TLumoEFoxSupportedHw::BuildDisplayText, &TLumoEFoxSupportedHw::BuildOpenDrawer,
        &TLumoEFoxSupportedHw::BuildLastBillCopy, &TLumoEFoxSupportedHw::BuildNotSupported,
        &TLumoEFoxSupportedHw::BuildNotSupported,
    };
    // The top bit is masked off before the lookup, so 0x02 and 0x82 both reach entry 2, BuildSale.
    const auto kind = static_cast<std::size_t>(static_cast<std::uint8_t>(operation.GetOperationType()) & 0x7F);
    if (kind >= std::size(Builders))
        return;
    if (!(this->*Builders[kind])(*own, operation, *instance, error)) {
        // Nothing of a refused request may reach the printer.
        own->SetTalk(nullptr);
        own->beforeAppendices().Clear();
        own->afterAppendices().Clear();
        devcommon::DeleteTempFile(own->fileName());
    }
}

// The answer is collected by ReadSerialNumberResult: in ProFis mode from the command marked here
// as the result command, in VeriFi mode from the answer file.
void TLumoEFoxSupportedHw::BuildSerialNumberRequest(TPOSSEFoxRequest& request, const std::string& talkName) const
{
    if (request.commMode() == EFoxCommMode::ProFis) {
        auto talk = NewTalk(talkName);
        auto& query = talk->Add(
            MakePfCommand<TPfGetPropertyCommand>([](auto& f) { f.propertyID = PfProperty::SerialNumber; }));
        talk->SetResultCommandTalk(&query);
        SetTalk(request, std::move(talk));
        return;
    }
    WriteSerialNumberQuery(request.fileName());
}

bool TLumoEFoxSupportedHw::BuildPing(TPOSSEFoxRequest& r, const TPOSORequest&, const TLumoEFoxHwInstance&,
                                     std::string&) const
{
    BuildPingRequest(r);
    return true;
}

bool TLumoEFoxSupportedHw::BuildGetInfo(TPOSSEFoxRequest& r, const TPOSORequest&, const TLumoEFoxHwInstance&,
                                        std::string&) const
{
    BuildGetInfoRequest(r);
    return true;
}

bool TLumoEFoxSupportedHw::BuildSale(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i,
                                     std::string&) const
{
    BuildSaleRequest(r, static_cast<const TPOSOSale&>(o), i);
    return true;
}

bool TLumoEFoxSupportedHw::BuildPayment(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i,
                                        std::string& e) const
{
    // The level serves only as a check here, and BuildPaymentRequest receives the whole instance.
    // Refusing first means that no talk or file exists yet for an invoice payment without a usable
    // VAT level.
    const TLumoEFoxVatLevel* level = nullptr;
    if (!i.FindInvoicePaymentVatLevel(level) || !level) {
        e = "Zařízení nemá právě jednu DPH hladinu pro úhradu faktury.";
        return false;
    }
    BuildPaymentRequest(r, static_cast<const TPOSOPayment&>(o), i);
    return true;
}

bool TLumoEFoxSupportedHw::BuildCash(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i,
                                     std::string& e) const
{
    // The operation type decides which class o is cast to, so the type and the actual object must
    // agree.
    const bool cashIn = o.GetOperationType() == TPOSOOperationType::CashIn;
    const TPOSOSalePayments& payments =
        cashIn ? static_cast<const TPOSOCashIn&>(o).payments : static_cast<const TPOSOCashOut&>(o).payments;
    const auto& tenders = i.ActivePayments();
    // A payment no tender takes would vanish from the receipt: refuse it.
    std::vector<std::pair<const TLumoEFoxPaymentsSetupItem*, Currency>> lines;
    // All payments are matched to tenders before the first command or file is made, so a refusal
    // at the last payment leaves nothing half built.
    for (int n = 0; n < payments.Count(); ++n) {
        const auto& payment = *payments.Items(n);
        const auto* tender = tenders.FindById(payment.paymentId);
        if (!tender) {
            e = "Platba s platidlem " + std::to_string(payment.paymentId) +
                " nemá v nastavení zařízení žádné platidlo.";
            return false;
        }
        // Each amount is rounded by the rule of its own tender. The border is kept as a scaled
        // integer, and dividing raw() by Scale turns it into the plain number that RoundAmount
        // takes.
        lines.emplace_back(tender, devcfg::RoundAmount(payment.amount, tender->Round.minimal,
                                               static_cast<double>(tender->Round.upBorder.raw()) / Currency::Scale,
                                               tender->Round.upBorderIncl));
    }
    if (r.commMode() == EFoxCommMode::ProFis) {
        auto talk = NewTalk(cashIn ? "POSSCashIn" : "POSSCashOut");
        // Must come before the begin command, so that a change of the property is inserted ahead
        // of the receipt and not inside it.
        AddDrawerCheck(*talk, i);
        talk->Add(MakePfCommand<TPfBeginFiscalReceiptCommand>([cashIn](auto& f) {
            f.FiscalReceiptType = cashIn ? PfFiscalReceiptType::CashIn : PfFiscalReceiptType::CashOut;
        }));
        for (const auto& line : lines)
            talk->Add(MakePfCommand<TPfPrintRecCashCommand>([&line](auto& f) {
                f.Amount = line.second;
                f.PaymentID = line.first->Code;
            }));
        talk->Add(MakePfCommand<TPfEndFiscalReceiptCommand>([](auto& f) { f.Separation = true; }));
        // Placed after the end of the receipt on purpose: DrawerAfterReceiptFailure treats a
        // failed drawer command as harmless to the receipt only in this order.
        if (i.autoDrawerOpening)
            talk->Add(MakePfCommand<TPfOpenDrawerCommand>([&](auto& f) { f.Drawer = i.DrawerNumber(); }));
        SetTalk(r, std::move(talk));
        return true;
    }
    AddDrawerAppendices(r, i);
    // The VeriFi document takes one sum instead of a line for each tender. The parts are already
    // rounded, so 10.00 and 5.50 are written as 15.50.
    Currency total;
    for (const auto& line : lines)
        total += line.second;
    WriteCashReceipt(r.fileName(), cashIn, total);
    return true;
}

bool TLumoEFoxSupportedHw::BuildReportX(TPOSSEFoxRequest& r, const TPOSORequest&, const TLumoEFoxHwInstance&,
                                        std::string&) const
{
    if (r.commMode() == EFoxCommMode::ProFis) {
        auto talk = NewTalk("POSSReportX");
        talk->Add(std::make_unique<TPfPrintReportXCommand>());
        SetTalk(r, std::move(talk));
        return true;
    }
    WritePrintXReport(r.fileName());
    return true;
}

bool TLumoEFoxSupportedHw::BuildReportZ(TPOSSEFoxRequest& r, const TPOSORequest&, const TLumoEFoxHwInstance& i,
                                        std::string&) const
{
    if (r.commMode() == EFoxCommMode::ProFis) {
        auto talk = NewTalk("POSSReportZ");
        talk->Add(std::make_unique<TPfPrintReportZCommand>());
        // The number is asked for directly after the report, so it belongs to the report just
        // printed. BuildResponse finds it through the result command, which stays this one
        // although journal commands may follow.
        auto& number = talk->Add(
            MakePfCommand<TPfGetDataCommand>([](auto& f) { f.DataItem = PfDataItem::ReportZNumber; }));
        talk->SetResultCommandTalk(&number);
        if (i.ExportClearEJAfterZReport) {
            // A failed export stops the talk, so a journal is never cleared unexported.
            AddExportJournalCommand(*talk, 0);
            AddClearJournalCommand(*talk, 0);
            AddExportJournalCommand(*talk, 1);
            AddClearJournalCommand(*talk, 1);
        }
        SetTalk(r, std::move(talk));
        return true;
    }
    WritePrintZReport(r.fileName());
    if (i.ExportClearEJAfterZReport) {
        auto& after = r.afterAppendices();
        after.Clear();
        // onlyAfter is the position, in this same list, of the document that must succeed first;
        // -1 sets no condition. The file is written before the appendix is moved into the list.
        const auto add = [&](auto write, bool binary, int onlyAfter) {
            auto appendix = after.NewAppendix();
            write(appendix->GetFileName(), binary);
            appendix->RunOnlyAfterSuccessOf = onlyAfter;
            after.Add(std::move(appendix));
        };
        // The two exports take positions 0 and 1, to which the clearing documents below refer by
        // number. Adding or moving a document here means adjusting those numbers.
        add(WriteExportJournal, false, -1);
        add(WriteExportJournal, true, -1);
        // Each journal is cleared only when its export answered success.
        add(WriteClearJournal, false, 0);
        add(WriteClearJournal, true, 1);
    }
    return true;
}

bool TLumoEFoxSupportedHw::BuildReportI(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance&,
                                        std::string&) const
{
    // Serves both interval reports. The operation type selects the derived class for the casts
    // below, while the report type is read through the common base.
    const bool byDate = o.GetOperationType() == TPOSOOperationType::ReportIDate;
    const auto& report = static_cast<const TPOSOReportI&>(o);
    const bool detailed = report.reportType == 1;
    if (r.commMode() == EFoxCommMode::ProFis) {
        auto talk = NewTalk(byDate ? "POSSReportIDate" : "POSSReportINumber");
        talk->Add(MakePfCommand<TPfPrintReportCommand>([&](auto& f) {
            f.PrintoutType = GetPrintoutType(detailed);
            if (byDate) {
                const auto& dates = static_cast<const TPOSOReportIDate&>(o);
                f.ReportType = PfReportRanges[1];
                f.StartPoint = FormatReportDate(dates.dateFrom);
                f.EndPoint = FormatReportDate(dates.dateTo);
            } else {
                const auto& numbers = static_cast<const TPOSOReportINumber&>(o);
                f.ReportType = PfReportRanges[0];
                f.StartPoint = std::to_string(numbers.numberFrom);
                f.EndPoint = std::to_string(numbers.numberTo);
            }
        }));
        SetTalk(r, std::move(talk));
        return true;
    }
    if (byDate) {
        const auto& dates = static_cast<const TPOSOReportIDate&>(o);
        WritePrintReportByDate(r.fileName(), detailed, dates.dateFrom, dates.dateTo);
    } else {
        const auto& numbers = static_cast<const TPOSOReportINumber&>(o);
        WritePrintReportByNumber(r.fileName(), detailed, numbers.numberFrom, numbers.numberTo);
    }
    return true;
}

bool TLumoEFoxSupportedHw::BuildDisplayText(TPOSSEFoxRequest& r, const TPOSORequest& o, const TLumoEFoxHwInstance& i,
                                            std::string&) const
{
    // A missing line is treated as empty and still padded, so both rows are always sent and old
    // text does not stay on the display. Lines after the second are ignored.
    const auto& lines = static_cast<const TPOSODisplayText&>(o).lines;
    const std::string line1 = PadDisplayLine(lines.size() > 0 ? lines[0] : std::string(), i.dspCodePage());
    const std::string line2 = PadDisplayLine(lines.size() > 1 ? lines[1] : std::string(), i.dspCodePage());
    if (r.commMode() == EFoxCommMode::ProFis) {
        auto talk = NewTalk("POSSDisplayText");
        // The counter advances inside the lambda, which gives row 1 to line1 and row 2 to line2.
        int row = 1;
        for (const auto* line : {&line1, &line2})
            talk->Add(MakePfCommand<TPfDisplayTextAtCommand>([&](auto& f) {
                f.Row = row++;
                f.Column = 1;
                f.Data = *line;
            }));
        SetTalk(r, std::move(talk));
        return true;
    }
    // Conversion comes after padding, so the length is counted on the text in its original form.
    WriteDisplayText(r.fileName(), FisRetailText(line1, i.dspCodePage()), FisRetailText(line2, i.dspCodePage()));
    return true;
}

bool TLumoEFoxSupportedHw::BuildOpenDrawer(TPOSSEFoxRequest& r, const TPOSORequest&, const TLumoEFoxHwInstance& i,
                                           std::string&) const
{
    if (r.commMode() == EFoxCommMode::ProFis) {
        auto talk = NewTalk("POSSOpenDrawer");
        talk->Add(MakePfCommand<TPfOpenDrawerCommand>([&](auto& f) { f.Drawer = i.DrawerNumber(); }));
        SetTalk(r, std::move(talk));
        return true;
    }
    WriteOpenDrawer(r.fileName(), i.DrawerNumber());
    return true;
}

bool TLumoEFoxSupportedHw::BuildLastBillCopy(TPOSSEFoxRequest& r, const TPOSORequest&, const TLumoEFoxHwInstance&,
                                             std::string&) const
{
    if (r.commMode() == EFoxCommMode::ProFis) {
        auto talk = NewTalk("POSSLastBillCopy");
        talk->Add(std::make_unique<TPfPrintDuplicateReceiptCommand>());
        SetTalk(r, std::move(talk));
        return true;
    }
    WritePrintDuplicateReceipt(r.fileName());
    return true;
}

// Fills the table entries of operations this printer does not offer. Returning false makes
// BuildRequest clean up as for any refusal.
bool TLumoEFoxSupportedHw::BuildNotSupported(TPOSSEFoxRequest&, const TPOSORequest&, const TLumoEFoxHwInstance&,
                                             std::string& e) const
{
    e = SEFoxNotSupported;
    return false;
}

// ---------------------------------------------------------------- responses

TEFoxSerialNumberResult TLumoEFoxSupportedHw::ReadSerialNumberResult(const TPOSSEFoxResponse& response) const
{
    TEFoxSerialNumberResult result;
    if (response.commMode() == EFoxCommMode::ProFis) {
        const TPfTalk* talk = response.talk();
        if (!talk)
            return result;
        // Assigns only the base part with the texts; ready and serialNumber are left alone and are
        // filled in below once an answer is found.
        static_cast<TEFoxResultTexts&>(result) = GetTalkErrorText(*talk);
        if (result.failed)
            return result;
        const auto* query = talk->ResultCommandTalk() ? talk->ResultCommandTalk()->CommandAs<TPfGetPropertyCommand>()
                                                      : nullptr;
        // The talk ran without an error, but its result command is absent or of another type, so
        // there is no serial number to read.
        if (!query) {
            result.failed = true;
            result.deviceText = SUnexpectedAnswer;
            return result;
        }
        result.ready = true;
        result.serialNumber = devcommon::DeviceTextToUtf8(query->Answer().data, talk->DeviceCodePage());
        return result;
    }
    // Starting from a nonzero code means that an answer which leaves it unset counts as a failure
    // in EFoxAnswerTexts.
    int code = -1;
    std::string description, detail;
    ReadSerialNumberAnswer(response.fileName(), code, description, detail, result.ready, result.serialNumber);
    static_cast<TEFoxResultTexts&>(result) = EFoxAnswerTexts(code, description);
    // A failure recorded by the response replaces the texts derived from the answer file, whatever
    // code was read there.
    if (!response.failure().empty())
        static_cast<TEFoxResultTexts&>(result) = {true, response.failure(), {}};
    return result;
}

namespace {

// The data of a "gD" command talk, or false when the talk holds no such answer.
bool DataOf(const TPfCommandTalk* commandTalk, std::string& data)
{
    const auto* command = commandTalk ? commandTalk->CommandAs<TPfGetDataCommand>() : nullptr;
    // Stricter than the search for errors in GetTalkErrorText: the command must have ended ok, so
    // one that did not run is rejected too. On false, data keeps its former value.
    if (!command || commandTalk->result() != TTalkResult::ok)
        return false;
    data = devcommon::DeviceTextToUtf8(command->Answer().data, commandTalk->DeviceCodePage());
    return true;
}

}  // namespace

// Settles success or failure first, then the notice, and finally, for ProFis only, the numbers the
// printer returned. Returns nullptr for a foreign response type, for a kind beyond LastBillCopy,
// and for a ProFis document without a talk.
std::unique_ptr<TPOSOResponse> TLumoEFoxSupportedHw::BuildResponse(const TPOSARequest& request,
                                                                   TPOSSResponse& deviceResponse,
                                                                   TPOSOOperationType kind,
                                                                   const std::string& requestId)
{
    (void)request;
    (void)requestId;
    const auto* response = dynamic_cast<const TPOSSEFoxResponse*>(&deviceResponse);
    if (!response || static_cast<std::uint8_t>(kind) > static_cast<std::uint8_t>(TPOSOOperationType::LastBillCopy))
        return nullptr;

    // Both operations are answered from the serial number query. Only the GetInfo response has
    // fields for the readiness and the number, hence the cast that may yield nothing.
    if (kind == TPOSOOperationType::Ping || kind == TPOSOOperationType::GetInfo) {
        const auto read = ReadSerialNumberResult(*response);
        auto result = CreatePOSOResponse(kind);
        SetResultTexts(read, *result);
        if (auto* info = dynamic_cast<TPOSORsGetInfo*>(result.get())) {
            info->ready = read.ready;
            info->serialNumber = read.serialNumber;
        }
        return result;
    }

    TEFoxResultTexts texts;
    // What failed beside the receipt without undoing it: said beside the
    // answer, which the receipt's own commands decide.
    std::string notice;
    if (response->commMode() == EFoxCommMode::ProFis) {
        if (!response->talk())
            return nullptr;
        texts = GetTalkErrorText(*response->talk());
        // A notice means that the receipt was completed and only the drawer failed. The error
        // found just before is therefore cleared, and the receipt's numbers are still read below.
        notice = DrawerAfterReceiptFailure(*response->talk());
        if (!notice.empty())
            texts = {};
        // The failure of the response is used only when the talk names none, since the text from
        // the talk tells which command failed.
        if (!response->failure().empty() && !texts.failed)
            texts = {true, response->failure(), {}};
    } else {
        // Three sources are applied in rising priority: the code in the answer, the absence of an
        // answer, and a failure recorded by the response. Changing the order would let a weaker
        // source hide a stronger one.
        const auto answer = ReadFisRetailResponse(response->fileName());
        texts = EFoxAnswerTexts(answer.code, answer.description);
        if (!answer.HasResponse()) {
            texts.failed = true;
            texts.deviceText = SEFoxNoVeriFiAnswer;
        }
        if (!response->failure().empty())
            texts = {true, response->failure(), response->failureDetail()};
    }
    auto result = CreatePOSOResponse(kind);
    SetResultTexts(texts, *result);
    // A document before or after the main one that failed is told beside
    // the main answer; where the main one itself did not run, that failure
    // alone is the answer.
    if (response->commMode() != EFoxCommMode::ProFis && response->failure().empty())
        notice = response->besideFailure();
    result->noticeMessage = notice;
    // Past this point the talk is known to exist and to have no failure that counts against the
    // document.
    if (texts.failed || response->commMode() != EFoxCommMode::ProFis)
        return result;

    // Numbers the printer answered after the document.
    const TPfTalk& talk = *response->talk();
    std::string reportZ, bill;
    if (kind == TPOSOOperationType::ReportZ) {
        if (!DataOf(talk.ResultCommandTalk(), reportZ)) {
            SetResultTexts({true, SUnexpectedAnswer, {}}, *result);
            return result;
        }
        SetResultReportZId(*result, reportZ);
    } else if (kind == TPOSOOperationType::Sale || kind == TPOSOOperationType::Payment) {
        // The bill number is expected in the command directly after the result command. The bounds
        // are tested before Items(next) is called: next > 0 rejects a negative index from IndexOf,
        // and next < Count() a result command that is the last one.
        const int next = talk.IndexOf(talk.ResultCommandTalk()) + 1;
        std::int32_t number = 0;
        bool ok = DataOf(talk.ResultCommandTalk(), reportZ) && next > 0 && next < talk.Count() &&
                  DataOf(&talk.Items(next), bill);
        if (ok) {
            // The answer is text from the printer, so a parse error is turned into a device error
            // instead of leaving this method as an exception.
            try {
                number = TPfUtils::ParseInt(reportZ);
            } catch (const TPfException&) {
                ok = false;
            }
        }
        if (!ok) {
            // Overwrites the success set earlier in the same response; the notice stays as it was.
            SetResultTexts({true, SUnexpectedAnswer, {}}, *result);
            return result;
        }
        // The printer gives the number of the last closed report, and the receipt belongs to the
        // next one: "41" yields "42". Widening to 64 bits first keeps the addition from
        // overflowing at 2147483647.
        const std::string reportZId = std::to_string(static_cast<std::int64_t>(number) + 1);
        SetResultIds(*result, &bill, &reportZId);
    }
    return result;
}
