/*
 * Turns a device-neutral operation into a FiP talk, a list of register commands, and turns the
 * finished talk back into a device-neutral result. BuildRequest finds the register's instance,
 * BuildFor looks the operation type up in a table, and the builder found there appends the
 * commands and gives the talk to the request. Fiscal documents share an opening and a closing
 * half, whose callback holders live in the talk and change it while it runs. BuildResponse lets
 * FillResult judge the talk by its first failed command, and adds the bill identifier or the
 * serial number when nothing failed.
 */
#include "devices/fiskalpro/LumoFiskalProSupportedHw.h"

#include "deviceedge/DeviceText.h"
#include "deviceedge/StackTypes.h"
#include "devices/fiskalpro/LumoFiskalProHwInstance.h"
#include "devices/fiskalpro/LumoFiskalProTalkCallbacks.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoRequestTarget.h"
#include "framework/POSOResponse.h"
#include "platform/ConvertError.h"
#include "platform/StringResources.h"

#include <cstdio>
#include <map>
#include <stdexcept>

namespace {

constexpr int CommandNotSupportedText = 65248;

constexpr platform::ResString Texts[] = {
    {CommandNotSupportedText, "Zařízení příkaz nepodporuje."},
};

// Texts the convertor hands on as the request had them (notes, identifiers,
// the program's own fixed texts) reach the register in its code page.
std::string Native(const std::string& utf8)
{
    return devcommon::NativeText(utf8, TLumoFiskalProHwInstance::RegisterCodePage);
}

// A text the register sent back, read in its code page.
std::string FromRegister(const std::string& bytes)
{
    return devcommon::DeviceTextToUtf8(bytes, TLumoFiskalProHwInstance::RegisterCodePage);
}

// The raw value counts ten-thousandths: 12.50 is held as 125000 and comes out as 12.5.
long double AsFloat(Currency value)
{
    return static_cast<long double>(value.raw()) / 10000.0L;
}

struct TItemKindRow {
    int sign;
    int itemType;  // FITEMH index
};

// Sign and item type of each sale item kind (discounts go by their own step).
TItemKindRow ItemKindRow(TPOSOItemKind kind)
{
    switch (kind) {
    case TPOSOItemKind::Sale: return {+1, 0};
    case TPOSOItemKind::Refund: return {-1, 2};
    case TPOSOItemKind::EmptyPackagesRefund: return {-1, 1};
    case TPOSOItemKind::Discount: return {+1, 4};
    case TPOSOItemKind::Correction: return {+1, 3};
    case TPOSOItemKind::AdvanceDeduction: return {-1, 5};
    }
    throw std::runtime_error("unexpected POSOItem type");
}

// The request and the register number the reasons differently: 1 becomes 2 and 2 becomes 1, the
// other five keep their number. A reason of 7 or more throws.
int SpecialRegulationOf(std::uint8_t nullVatRateReason)
{
    static constexpr int indexes[] = {0, 2, 1, 3, 4, 5, 6};
    if (nullVatRateReason >= std::size(indexes))
        throw std::runtime_error("unexpected POSOItem NullVatRateReason type");
    return indexes[nullVatRateReason];
}

// The table position is the request's type, the value the register's: 0 gives 3, 1 gives 0, 2
// stays 2 and 3 gives 1. A type of 4 or more throws.
int CustomerIdTypeOf(std::uint8_t registrationIdType)
{
    static constexpr int indexes[] = {3, 0, 2, 1};
    if (registrationIdType >= std::size(indexes))
        throw std::runtime_error("unexpected POSORequest registration type");
    return indexes[registrationIdType];
}

// A paragon number as the register takes it: an unsigned 32-bit number;
// anything else is refused naming the request's element.
std::uint32_t ParagonNumber(const std::string& text)
{
    // Text that does not convert leaves -1 here, so it meets the same refusal as a negative number
    // or one above 4294967295.
    std::int64_t value = -1;
    try {
        value = TFiPUtils::ParseInt(text);
    } catch (const platform::EConvertError&) {
    }
    if (value < 0 || value > 0xFFFFFFFFLL)
        devcommon::NamingElement("paragon/number", [&] { platform::RaiseInvalidInteger(text); });
    return static_cast<std::uint32_t>(value);
}

// Gives the request an empty talk for the caller to fill. Moving the pointer does not move the
// talk itself, so the reference stays good as long as the request keeps the talk.
TFiPTalk& NewTalk(TPOSSFiskalProRequest& request, const std::string& name)
{
    auto talk = std::make_unique<TFiPTalk>();
    talk->SetName(name);
    TFiPTalk& ref = *talk;
    request.SetTalk(std::move(talk));
    return ref;
}

// The builder of one operation kind; the talk goes into the request.
struct TBuildContext {
    TPOSSFiskalProRequest& request;
    const TPOSORequest& operation;
    TLumoFiskalProHwInstance& instance;
};

// The eKasa frame of a fiscal document: the state check and the UID first ...
void OpenDocument(TFiPTalk& talk, const std::string& documentId)
{
    // The event is bound to the checker object, so the talk takes ownership of it; a local object
    // would be gone by the time the answer arrives.
    auto& checker = talk.AddHolder(std::make_unique<TLumoFiskalProFTEKASASTATECommandTalkResultChecker>(talk));
    TFiPCommandAssembler::AppendEKasaState(talk, checker.CheckEvent());
    // The checker finds this document's identifier through UidTalk. Without the link, a document
    // the register is waiting for would count as a foreign one.
    talk.SetUidTalk(TFiPCommandAssembler::AppendUid(talk, Native(documentId)));
}

// ... then the register's VAT sums, the total, the payments, the close and the document's data.
void CloseDocument(TFiPTalk& talk, TLumoFiskalProHwInstance& instance, Currency total,
                   const TPOSOSalePayments& payments, bool refund)
{
    auto& vat = talk.AddHolder(std::make_unique<TLumoFiskalProFTVATINFOCommandTalkResultProcessor>(talk));
    vat.SetRefund(refund);
    TFiPCommandAssembler::AppendVatInfo(talk)->SetOnAfterExchange(vat.ProcessEvent());
    auto& pay =
        talk.AddHolder(std::make_unique<TLumoFiskalProFTOTACommandTalkPaymentsProcessor>(talk, instance, payments));
    // The value given here is a start value: the VAT processor replaces it with the register's own
    // sum, and it stands when that answer cannot be used. The payments processor then reads the
    // total to work out what remains for the primary tender.
    auto* totalTalk = TFiPCommandAssembler::AppendTotal(talk, total);
    totalTalk->SetOnAfterExchange(pay.ProcessEvent());
    talk.SetTotalTalk(totalTalk);
    auto& close = talk.AddHolder(std::make_unique<TLumoFiskalProFTCLOSECommandTalkResultChecker>(talk));
    // Payment groups are inserted in front of the close while the talk runs, so the talk must know
    // which command that is.
    talk.SetCloseTalk(TFiPCommandAssembler::AppendClose(talk, close.CheckEvent()));
    talk.SetDocInfoTalk(TFiPCommandAssembler::AppendDocInfo(talk));
}

void AppendEmail(TFiPTalk& talk, std::uint8_t receiptRequestType, const std::string& receiptRequest)
{
    if (receiptRequestType == 1)
        TFiPCommandAssembler::AppendEmail(talk, Native(receiptRequest));
}

void AppendParagonAndCustomer(TFiPTalk& talk, const TPOSOParagon& paragon, const std::string& registrationId,
                              std::uint8_t registrationIdType)
{
    // The number decides whether there is a paragon at all: without it the issue date and time are
    // ignored. A number out of range throws from here, while the talk is being built.
    if (!paragon.number.empty())
        TFiPCommandAssembler::AppendParagon(talk, ParagonNumber(paragon.number), paragon.issueDate, paragon.issueTime);
    if (!registrationId.empty())
        TFiPCommandAssembler::AppendCustomer(talk, Native(registrationId), CustomerIdTypeOf(registrationIdType));
}

// Note lines as the print mode says: none, each cut to the width, or wrapped.
// Cut and wrap work on the windows-1250 bytes, one byte a letter.
void AppendNotes(TFiPTalk& talk, const TPOSOStrings& notes, TLumoItemTextPrintMode mode)
{
    TPOSOStrings native;
    for (const auto& note : notes)
        native.push_back(Native(note));
    std::vector<std::string> lines;
    // A note of 50 letters prints as one line of 41 letters in mode 1 and as several lines in mode
    // 2. Any other mode, 0 included, prints none.
    if (mode == 1)
        lines = native;
    else if (mode == 2)
        devcommon::WrapLetters(native, TLumoFiskalProSupportedHw::NoteLineWidth,
                               TLumoFiskalProHwInstance::RegisterCodePage, lines);
    else
        return;
    for (const auto& line : lines)
        TFiPCommandAssembler::AppendText(
            talk, devcommon::FirstChars(line, TLumoFiskalProSupportedHw::NoteLineWidth,
                                        TLumoFiskalProHwInstance::RegisterCodePage));
}

void BuildSale(TBuildContext& c)
{
    const auto& sale = static_cast<const TPOSOSale&>(c.operation);
    // Everything that can refuse the sale is checked before the talk exists.
    for (int i = 0; i < sale.items.Count(); ++i) {
        // The results are dropped; the two calls are made for the exceptions they throw on an
        // unknown kind or reason.
        ItemKindRow(sale.items.Items(i)->kind);
        SpecialRegulationOf(sale.items.Items(i)->nullVatRateReason);
    }
    // The talk stays local until it is complete: if a later step throws, such as the paragon
    // number, the half-built talk is destroyed and does not reach the request.
    auto talk = std::make_unique<TFiPTalk>();
    talk->SetName("POSSSale");
    OpenDocument(*talk, sale.documentId);
    AppendEmail(*talk, sale.receiptRequestType, sale.receiptRequest);
    TFiPCommandAssembler::AppendOpen(*talk, 0);
    AppendParagonAndCustomer(*talk, sale.paragon, sale.registrationId, sale.registrationIdType);
    for (int i = 0; i < sale.items.Count(); ++i) {
        const auto& item = *sale.items.Items(i);
        // Description lines, the unit name and the title are passed on without Native, so they
        // must already be in the register's code page; notes and identifiers are converted here.
        for (const auto& line : item.description.preLines)
            TFiPCommandAssembler::AppendText(*talk, line);
        const auto row = ItemKindRow(item.kind);
        // A discount has its own command with just text, amount and VAT level. Its sign is +1, so
        // the amount goes out with the sign the request gave it.
        if (item.kind == TPOSOItemKind::Discount) {
            TFiPCommandAssembler::AppendDiscount(*talk, item.description.mainLine, item.price * row.sign,
                                                 item.vatLevel);
        } else {
            TFiPCommandAssembler::AppendItem(*talk, row.itemType, Native(item.referenceReceiptId),
                                             AsFloat(item.price * row.sign), item.description.mainLine,
                                             item.quantity * row.sign, item.unitPrice * row.sign, item.unitName,
                                             item.vatLevel, SpecialRegulationOf(item.nullVatRateReason));
        }
        for (const auto& line : item.description.postLines)
            TFiPCommandAssembler::AppendText(*talk, line);
        AppendNotes(*talk, item.notes, c.instance.itemNotePrintMode);
    }
    if (!sale.title.empty())
        TFiPCommandAssembler::AppendText(*talk, sale.title);
    AppendNotes(*talk, sale.notes, c.instance.notePrintMode);
    CloseDocument(*talk, c.instance, sale.total, sale.payments, false);
    c.request.SetTalk(std::move(talk));
}

void BuildPayment(TBuildContext& c)
{
    const auto& payment = static_cast<const TPOSOPayment&>(c.operation);
    // Without an item the request gets no talk and no error text. With several items the first one
    // is used.
    if (payment.items.Count() == 0)
        return;
    const auto& item = *payment.items.Items(0);
    const bool refund = item.isRefund;
    auto talk = std::make_unique<TFiPTalk>();
    talk->SetName(refund ? "POSSPaymentRefund" : "POSSPayment");
    OpenDocument(*talk, payment.documentId);
    AppendEmail(*talk, payment.receiptRequestType, payment.receiptRequest);
    TFiPCommandAssembler::AppendReferenceNumber(*talk, Native(payment.number));
    TFiPCommandAssembler::AppendOpen(*talk, refund ? 3 : 2);
    AppendParagonAndCustomer(*talk, payment.paragon, payment.registrationId, payment.registrationIdType);
    TFiPCommandAssembler::AppendPaymentItem(*talk, item.description.mainLine, AsFloat(item.amount));
    TFiPCommandAssembler::AppendText(
        *talk, Native(TFiPUtils::Text(refund ? FiPText::InvoicePaymentRefundText : FiPText::InvoicePaymentText)));
    if (!payment.title.empty())
        TFiPCommandAssembler::AppendText(*talk, payment.title);
    CloseDocument(*talk, c.instance, item.amount, payment.payments, refund);
    c.request.SetTalk(std::move(talk));
}

template <TPOSOOperationType Kind>
void BuildCash(TBuildContext& c)
{
    const auto& cash = static_cast<const TPOSOCashRequest<Kind>&>(c.operation);
    const bool in = Kind == TPOSOOperationType::CashIn;
    // The total is the sum of the payments: 20.00 and 5.00 give 25.00, and an empty list gives
    // zero.
    Currency total;
    for (int i = 0; i < cash.payments.Count(); ++i)
        total += cash.payments.Items(i)->amount;
    auto& talk = NewTalk(c.request, "POSSCash");
    OpenDocument(talk, cash.documentId);
    TFiPCommandAssembler::AppendOpen(talk, in ? 4 : 5);
    TFiPCommandAssembler::AppendText(talk, Native(TFiPUtils::Text(in ? FiPText::CashInText : FiPText::CashOutText)));
    CloseDocument(talk, c.instance, total, cash.payments, false);
}

void BuildPing(TBuildContext& c)
{
    TFiPCommandAssembler::AppendDkpRead(NewTalk(c.request, "POSSPing"));
}

void BuildInfo(TBuildContext& c)
{
    TLumoFiskalProSupportedHw::BuildGetInfo(c.request);
}

void BuildReportX(TBuildContext& c)
{
    TFiPCommandAssembler::AppendXReport(NewTalk(c.request, "POSSReportX"));
}

void BuildReportZ(TBuildContext& c)
{
    TFiPCommandAssembler::AppendZReport(NewTalk(c.request, "POSSReportZ"));
}

void BuildReportIDate(TBuildContext& c)
{
    const auto& report = static_cast<const TPOSOReportIDate&>(c.operation);
    TFiPCommandAssembler::AppendDateRangeReport(NewTalk(c.request, "POSSReportIDate"), report.dateFrom, report.dateTo);
}

void BuildReportINumber(TBuildContext& c)
{
    const auto& report = static_cast<const TPOSOReportINumber&>(c.operation);
    TFiPCommandAssembler::AppendNumberRangeReport(NewTalk(c.request, "POSSReportINumber"), report.numberFrom,
                                                  report.numberTo);
}

void BuildDisplayText(TBuildContext& c)
{
    const auto& display = static_cast<const TPOSODisplayText&>(c.operation);
    auto& talk = NewTalk(c.request, "POSSDisplayText");
    // The smallest of three limits wins: 8 lines on a display set up with 4 rows give 4 commands.
    // A row count of zero or less gives a talk without commands, which FillResult counts as Ok.
    int rows = static_cast<int>(display.lines.size());
    rows = std::min(rows, std::max(0, c.instance.displayLinesCount()));
    rows = std::min(rows, TLumoFiskalProSupportedHw::MaxDisplayRows);
    // A negative width must become 0 before the cast, since as an unsigned size it would turn into
    // a huge number and cut nothing.
    const auto width = static_cast<std::size_t>(std::max(0, c.instance.displayLineCharsCount()));
    // A display in UTF-8 counts whole characters, never half of one.
    for (int row = 1; row <= rows; ++row) {
        // Rows are numbered from 1 for the register, lines from 0 in the request.
        const std::string line =
            devcommon::FirstChars(display.lines[static_cast<std::size_t>(row - 1)], width, c.instance.dspCodePage());
        TFiPCommandAssembler::AppendDisplayLine(talk, static_cast<std::uint8_t>(row), line);
    }
}

void BuildOpenDrawer(TBuildContext& c)
{
    TFiPCommandAssembler::AppendSignal(NewTalk(c.request, "POSSOpenDrawer"),
                                       c.instance.ftsignalType <= 3 ? c.instance.ftsignalType : 3);
}

void BuildLastBillCopy(TBuildContext& c)
{
    TFiPCommandAssembler::AppendLastDocumentCopy(NewTalk(c.request, "POSSLastBillCopy"));
}

void BuildRegisterLocation(TBuildContext& c)
{
    const auto& location = static_cast<const TPOSORegisterLocation&>(c.operation);
    const auto& address = location.address;
    auto& talk = NewTalk(c.request, "POSSRegisterLocation");
    // No UID command belongs to this talk, so the checker has nothing to match a blocking document
    // with and ends the talk as blocked by another document.
    auto& checker = talk.AddHolder(std::make_unique<TLumoFiskalProFTEKASASTATECommandTalkResultChecker>(talk));
    TFiPCommandAssembler::AppendEKasaState(talk, checker.CheckEvent());
    // The first form that is filled wins: GPS before address, and an address needs just one of its
    // five parts. The free text is the last resort and is sent even when empty.
    if (address.gps.present) {
        TFiPCommandAssembler::AppendGpsLocation(talk, address.gps.latitude, address.gps.longitude);
    } else if (!address.street.name.empty() || !address.street.localNum.empty() ||
               !address.street.globalNum.empty() || !address.city.empty() || !address.postalCode.empty()) {
        TFiPCommandAssembler::AppendAddressLocation(talk, Native(address.street.name), Native(address.street.globalNum),
                                                    Native(address.postalCode), Native(address.city),
                                                    Native(address.street.localNum));
    } else {
        TFiPCommandAssembler::AppendTextLocation(talk, Native(location.misc));
    }
}

using TBuilder = void (*)(TBuildContext&);

// A type missing from this table is refused by BuildFor. The builders cast without checking, so
// each type must be paired with the builder that expects its class.
const std::map<TPOSOOperationType, TBuilder>& Builders()
{
    using K = TPOSOOperationType;
    static const std::map<TPOSOOperationType, TBuilder> builders = {
        {K::Ping, &BuildPing},
        {K::GetInfo, &BuildInfo},
        {K::Sale, &BuildSale},
        {K::Payment, &BuildPayment},
        {K::CashIn, &BuildCash<K::CashIn>},
        {K::CashOut, &BuildCash<K::CashOut>},
        {K::ReportX, &BuildReportX},
        {K::ReportZ, &BuildReportZ},
        {K::ReportIDate, &BuildReportIDate},
        {K::ReportINumber, &BuildReportINumber},
        {K::DisplayText, &BuildDisplayText},
        {K::OpenDrawer, &BuildOpenDrawer},
        {K::LastBillCopy, &BuildLastBillCopy},
        {K::RegisterLocation, &BuildRegisterLocation},
    };
    return builders;
}

bool IsFiscalDocument(TPOSOOperationType kind)
{
    using K = TPOSOOperationType;
    return kind == K::Sale || kind == K::Payment || kind == K::CashIn || kind == K::CashOut;
}

}  // namespace

void TLumoFiskalProSupportedHw::BuildRequest(const TPOSARequest& request, const TPOSORequest& operation,
                                             TPOSSRequest& deviceRequest, std::string& error)
{
    error.clear();
    auto* own = dynamic_cast<TPOSSFiskalProRequest*>(&deviceRequest);
    const auto target = FindRequestTarget<TLumoFiskalProHwInstance>(owner(), request);
    // A request of another driver, or one whose caller or instance is not found, ends here with no
    // talk and an empty error.
    if (!own || !target.caller || !target.instance)
        return;
    BuildFor(*own, operation, *target.instance, error);
}

void TLumoFiskalProSupportedHw::BuildFor(TPOSSFiskalProRequest& request, const TPOSORequest& operation,
                                         TLumoFiskalProHwInstance& instance, std::string& error)
{
    const auto& builders = Builders();
    const auto it = builders.find(operation.GetOperationType());
    // The error is set here but not cleared on success; BuildRequest empties it beforehand, and a
    // direct caller must do the same.
    if (it == builders.end()) {
        error = platform::LoadResString(Texts, CommandNotSupportedText);
        return;
    }
    TBuildContext context{request, operation, instance};
    it->second(context);
}

void TLumoFiskalProSupportedHw::BuildGetInfo(TPOSSFiskalProRequest& request)
{
    TFiPCommandAssembler::AppendInfo(NewTalk(request, "POSSGetInfo"));
}

void TLumoFiskalProSupportedHw::BuildReset(TPOSSFiskalProRequest& request)
{
    TFiPCommandAssembler::AppendReset(NewTalk(request, "POSSReset"));
}

void TLumoFiskalProSupportedHw::BuildReadSettings(TPOSSFiskalProRequest& request)
{
    auto& talk = NewTalk(request, "POSSReadSettings");
    TFiPCommandAssembler::AppendInfo(talk);
    // The order is a contract with ParseReadSettings: the register's info at position 0, then
    // tender n at position n, eleven commands in all.
    for (std::uint8_t tender = 1; tender <= 10; ++tender)
        TFiPCommandAssembler::AppendPaymentInfo(talk, tender);
}

void TLumoFiskalProSupportedHw::BuildErrUid(TPOSSFiskalProRequest& request)
{
    TFiPCommandAssembler::AppendErrUid(NewTalk(request, "FTERRUID"), {});
}

TFiPFRINFOCommand* TLumoFiskalProSupportedHw::GetInfoCommand(const TPOSSResponse* response)
{
    // Another driver's response, a missing talk and an empty one give null. The pointer leads into
    // the response's talk and must not outlive it.
    const auto* own = dynamic_cast<const TPOSSFiskalProResponse*>(response);
    if (!own || !own->Talk || own->Talk->Count() == 0)
        return nullptr;
    return own->Talk->Items(0).CommandAs<TFiPFRINFOCommand>();
}

bool TLumoFiskalProSupportedHw::ParseReadSettings(const TPOSSResponse* response, TFiPFRINFOCommand*& info,
                                                  std::array<TFiPFRPAYINFOCommand*, 10>& paymentInfos)
{
    // The outputs are emptied first, so after a false result the caller finds nulls and no
    // leftovers from an earlier call.
    info = nullptr;
    paymentInfos.fill(nullptr);
    const auto* own = dynamic_cast<const TPOSSFiskalProResponse*>(response);
    if (!own || !own->Talk || own->Talk->Count() != 11)
        return false;
    info = own->Talk->Items(0).CommandAs<TFiPFRINFOCommand>();
    for (std::size_t k = 0; k < paymentInfos.size(); ++k)
        paymentInfos[k] = own->Talk->Items(static_cast<int>(k) + 1).CommandAs<TFiPFRPAYINFOCommand>();
    return true;
}

bool TLumoFiskalProSupportedHw::ReadDocInfo(const TFiPCommandTalk* docInfoTalk, std::string& billId)
{
    if (!docInfoTalk || !docInfoTalk->Command)
        return false;
    const auto* answer = dynamic_cast<const TFiPFTDOCINFOCommandRsData*>(&docInfoTalk->Command->RsData());
    if (!answer)
        return false;
    // When the UID is empty, the OKP stands in as the bill identifier. If both are empty, the
    // result is still true.
    billId = FromRegister(answer->uid.empty() ? answer->okp : answer->uid);
    return true;
}

void TLumoFiskalProSupportedHw::FillResult(const TFiPTalk& talk, TPOSOResponse& result)
{
    result.blockingDocumentBillId.clear();
    // The first command in an error or missing-response state decides; later ones are not looked
    // at. A command in any other state does not count as failed, so a talk with no failure or no
    // commands is Ok.
    int failed = -1;
    for (int i = 0; i < talk.Count(); ++i) {
        const auto state = talk.Items(i).State;
        if (state == TFiPTalkState::error || state == TFiPTalkState::missingResponse) {
            failed = i;
            break;
        }
    }
    if (failed < 0) {
        result.result = TPOSOResult::Ok;
        return;
    }
    const TFiPCommandTalk& commandTalk = talk.Items(failed);
    const TFiPCommandRsData* answer = commandTalk.Command ? &commandTalk.Command->RsData() : nullptr;
    const int code = answer ? answer->Code : 0;
    std::string message;
    if (commandTalk.State == TFiPTalkState::missingResponse)
        message = TFiPUtils::Text(FiPText::MissingResponse);
    else if (answer && !answer->IsEmpty() && (answer->Code != TFiPUtils::OkResultCode || !answer->Message.empty()))
        message = answer->GetResultCodeText();
    else
        // No answer was taken (a damaged frame, a failed port), or one was
        // taken whose fields did not convert (an FRINFO without its VAT
        // values): the reason recorded in the command talk, never "OK".
        message = !commandTalk.Message.empty() ? commandTalk.Message : TFiPUtils::UnknownResultText;
    // The buffer takes just the two counters; names and messages of unknown length are joined as
    // strings. With the second of nine commands failing, the text reads Talk(1/1):POSSSale=state;
    // Command(2/9):name=code (message).
    char buf[64];
    std::string device = "Talk(1/1):" + talk.Name + "=" +
                         TFiPUtils::GetTalkStateName(talk.State) + "; ";
    std::snprintf(buf, sizeof buf, "Command(%d/%d):", failed + 1, talk.Count());
    device += buf + commandTalk.GetTalkName() + "=" + std::to_string(code) + " (" + message + ")";
    result.deviceMessage = device;
    result.detailMessage = message;
    // Both blocking codes give Blocked instead of DeviceError. The blocking document's identifier
    // is filled only when the failed command is the FTERRUID itself; otherwise it stays empty.
    if (code == TFiPUtils::BlockedByThisDocumentCode || code == TFiPUtils::BlockedByOtherDocumentCode) {
        result.result = TPOSOResult::Blocked;
        if (const auto* errUid = commandTalk.CommandAs<TFiPFTERRUIDCommand>())
            result.blockingDocumentId = FromRegister(errUid->Response().uidChybnehoDokladu);
    } else {
        result.result = TPOSOResult::DeviceError;
    }
}

std::unique_ptr<TPOSOResponse> TLumoFiskalProSupportedHw::BuildResponse(const TPOSARequest&,
                                                                        TPOSSResponse& deviceResponse,
                                                                        TPOSOOperationType kind, const std::string&)
{
    if (kind == TPOSOOperationType::BillCopy || kind == TPOSOOperationType::ReportZCopy)
        return nullptr;
    const auto* own = dynamic_cast<const TPOSSFiskalProResponse*>(&deviceResponse);
    if (!own || !own->Talk)
        return nullptr;
    auto result = CreatePOSOResponse(kind);
    if (!result)
        return nullptr;
    const TFiPTalk& talk = *own->Talk;
    result->id = talk.Id;
    FillResult(talk, *result);
    const bool ok = result->result == TPOSOResult::Ok;
    if (IsFiscalDocument(kind)) {
        std::string billId;
        // The bill identifier needs both a talk without failure and an answer to the document data
        // command; otherwise the result goes back without it.
        if (ok && ReadDocInfo(talk.DocInfoTalk, billId))
            SetResultBillId(*result, billId);
    } else if (kind == TPOSOOperationType::GetInfo) {
        auto& info = static_cast<TPOSORsGetInfo&>(*result);
        if (ok)
            if (const auto* frinfo = GetInfoCommand(own))
                info.serialNumber = FromRegister(frinfo->Response().serioveCisloTerminalu);
        info.ready = ok;
    }
    return result;
}
