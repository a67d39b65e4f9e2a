/*
 * Translates point-of-sale operations into command talks for a EuroEk register and turns a
 * finished talk back into a response. BuildRequest looks up the configured register and passes the
 * operation to a builder; a refused operation leaves its message in error and adds no talk to the
 * request. Sales and payments compute a total with the register's own rounding settings and fit
 * the tenders to it before the payment commands are added. The settings talks are built and read
 * back by command position, so each builder and its reader must change together. BuildResponse
 * judges the talk through GetTalkErrorText and GetFiscalInfoText, which stop at the first failure
 * they find.
 */
#include "devices/euroek/LumoEuroEkSupportedHw.h"

#include "deviceedge/DeviceText.h"
#include "devices/euroek/LumoEuroEkHwInstance.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoRequestTarget.h"
#include "framework/POSOResponse.h"
#include "platform/StringResources.h"

#include <cstdio>
#include <stdexcept>

namespace {

using U = TEkETUtils;

// AmountOutOfRange carries a %s that TAmountCheck replaces with the refused amount. If a new
// wording drops it, the message still appears, but without the amount.
constexpr platform::ResString Texts[] = {
    {EuroEkText::AmountOutOfRange, "Suma %s je mimo rozsahu pokladnice."},
    {EuroEkText::CashInNonCash, "vklad nehotovostného platidla nie je podporovaný"},
    {EuroEkText::CashOutSeveral, "výber viacerých platidiel nie je podporovaný"},
    {EuroEkText::SaleAndRefund,
     "Zariadenie nepodporuje registráciu predaja obsahujúceho položky predaja a položky vrátenia."},
    {EuroEkText::SaleAndCorrection,
     "Zariadenie nepodporuje registráciu predaja obsahujúceho položky predaja a položky opravy."},
    {EuroEkText::RefundAndCorrection,
     "Zariadenie nepodporuje registráciu predaja obsahujúceho položky vrátenia predaja a položky opravy."},
    {EuroEkText::SeveralReferences,
     "Zariadenie nepodporuje registráciu predaja obsahujúceho viac ako jednu referenciu."},
    {EuroEkText::AdvanceDeduction, "Zariadenie nepodporuje registráciu predaja obsahujúceho prijaté preddavky."},
    {EuroEkText::Email, "Zariadenie nepodporuje odosielanie bločkov na email."},
    {EuroEkText::Gps, "Zariadenie neummožňuje zaregistrovať GPS polohu."},
    {EuroEkText::NotSupported, "Zařízení příkaz nepodporuje."},
};

// The register reads at most 15 significant digits: with four decimals the
// whole part must stay below 10^11.
constexpr std::int64_t AmountLimitRaw = 100000000000LL * Currency::Scale;

// Tender types by index of the tender type table: 0 "C", 1 "R", 2 "E".
constexpr int TenderCash = 0;

std::string Safe(const std::string& text)
{
    return U::BlankControlBytes(text);
}

// Identifiers and location texts go out as the request carried them, in
// windows-1250 (the register's own page), never as UTF-8.
std::string SafeNative(const std::string& text)
{
    return Safe(devcommon::NativeText(text, TLumoEuroEkHwInstance::RegisterCodePage));
}

// A text the register sent back, read in its code page.
std::string FromRegister(const std::string& bytes)
{
    return devcommon::DeviceTextToUtf8(bytes, TLumoEuroEkHwInstance::RegisterCodePage);
}

// The request takes ownership of the talk, and the returned reference lives as long as the request
// keeps it. Callers run their checks first, because a talk made here is already part of the
// request. trailingFiscalInfo is true for cash in and cash out, whose bill ID comes from the
// trailing fiscal info.
TEkETTalk& NewTalk(TPOSSEuroEkETRequest& request, const char* name, bool trailingFiscalInfo)
{
    auto& talk = request.Adopt(std::make_unique<TEkETTalk>(false, trailingFiscalInfo));
    talk.SetName(name);
    return talk;
}

// Checks every amount of a document before anything is built.
class TAmountCheck {
public:
    // Holds a reference to the caller's error text, so that string must outlive the check.
    explicit TAmountCheck(std::string& error) : error_(error) {}
    bool operator()(Currency value)
    {
        // A text already in error makes the check refuse whatever follows, so the message names
        // the first amount that failed and is not overwritten by a later one.
        if (!error_.empty())
            return false;
        // The limit itself is refused, on both sides of zero: 99999999999.9999 passes,
        // 100000000000.0000 does not.
        if (value.raw() >= AmountLimitRaw || value.raw() <= -AmountLimitRaw) {
            std::string text = TLumoEuroEkSupportedHw::Text(EuroEkText::AmountOutOfRange);
            const auto at = text.find("%s");
            if (at != std::string::npos)
                text.replace(at, 2, U::CurrencyToText(value));
            error_ = text;
            return false;
        }
        return true;
    }

private:
    std::string& error_;
};

// unitPrice × quantity in ten-thousandths, held at the limit when it goes
// beyond, so that a check of it never sees a wrapped value.
Currency ProductForCheck(Currency unitPrice, Currency quantity)
{
    // Two raw values just under 10^15 multiply to nearly 10^30, far beyond 64 bits, hence the
    // 128-bit product. 2.5 × 3 is 25000 × 30000 / 10000 = 75000, that is 7.5000. The division cuts
    // toward zero; only LineAmount rounds.
    const __int128 product = static_cast<__int128>(unitPrice.raw()) * quantity.raw() / Currency::Scale;
    if (product >= AmountLimitRaw)
        return Currency::fromRaw(AmountLimitRaw);
    if (product <= -AmountLimitRaw)
        return Currency::fromRaw(-AmountLimitRaw);
    return Currency::fromRaw(static_cast<std::int64_t>(product));
}

// The registration kinds of the request as customer id types of the line.
int CustomerIdType(std::uint8_t registrationIdType)
{
    switch (registrationIdType) {
    case 0: return 3;  // I
    case 1: return 0;  // C
    case 2: return 2;  // P
    case 3: return 1;  // D
    default: throw std::runtime_error("unexpected POSORequest registration type");
    }
}

// The reasons of a zero VAT rate as special regulations of the line.
std::uint8_t SpecialRegulation(std::uint8_t nullVatRateReason)
{
    // The index is the request's reason and the value is the register's regulation. Reasons 1 and
    // 2 change places, the others keep their number, and a reason of 7 or more throws.
    static constexpr std::uint8_t map[] = {0, 2, 1, 3, 4, 5, 6};
    if (nullVatRateReason >= std::size(map))
        throw std::runtime_error("unexpected POSOItem NullVatRateReason type");
    return map[nullVatRateReason];
}

// Adds up to two commands, the paragon before the customer. The paragon's date and time go out
// only together with a number. CustomerIdType runs only for a non-empty ID, so an unknown ID type
// without an ID does not throw.
void AddParagonAndCustomer(TEkETTalk& talk, const TPOSOParagon& paragon, const std::string& registrationId,
                           std::uint8_t registrationIdType)
{
    if (!paragon.number.empty()) {
        auto& command = talk.AddCommand(std::make_unique<TEkETSetParagonCommand>());
        command.Request().SetParagonNumber(SafeNative(paragon.number));
        command.Request().SetParagonDate(paragon.issueDate);
        command.Request().SetParagonTime(paragon.issueTime);
    }
    if (!registrationId.empty()) {
        auto& command = talk.AddCommand(std::make_unique<TEkETSetCustomerCommand>());
        command.Request().SetCustomerIdType(CustomerIdType(registrationIdType));
        command.Request().SetCustomerId(SafeNative(registrationId));
    }
}

// The sign of the total picks the form of payment. A negative total, as for a refund, gets one
// command without an amount, and the request's payments are not consulted. A zero total gets no
// payment command, because AllocatePayments clears the tenders. A positive total gets one command
// per tender left above zero, in the order 2, 1, 0, so cash comes last.
void AddPayments(TEkETTalk& talk, const TPOSOSalePayments& payments, Currency total,
                 const TLumoEuroEkHwInstance& instance)
{
    if (total < Currency()) {
        talk.AddCommand(std::make_unique<TEkETPaymentAlt2Command>());
        return;
    }
    auto totals = TLumoEuroEkSupportedHw::SumPaymentsByTender(payments, instance);
    TLumoEuroEkSupportedHw::AllocatePayments(totals, total);
    for (int tender : {2, 1, 0})
        if (totals[static_cast<std::size_t>(tender)] > Currency())
            talk.Add(TLumoEuroEkSupportedHw::NewPaymentCommandTalk(tender, totals[static_cast<std::size_t>(tender)]));
}

// Yields null for a null response and for a response of another device type, so callers need just
// one test.
const TEkETTalk* TalkOf(const TPOSSResponse* response)
{
    const auto* own = dynamic_cast<const TPOSSEuroEkETResponse*>(response);
    return own ? own->Talk : nullptr;
}

// Null when the command at this position is not a record read. The position must lie within the
// talk, and the command stays owned by it.
TEkETGetRecordCommand* RecordAt(const TEkETTalk& talk, int position)
{
    return dynamic_cast<TEkETGetRecordCommand*>(talk.Items(position).Command());
}

// A talk that is absent counts as not failed, which lets callers pass the optional connect and
// fiscal info talks without a test of their own. Of the results, only error and missingResponse
// count as failures.
bool Failed(const TEkETCommandTalk* commandTalk)
{
    return commandTalk && (commandTalk->Result == TEkETTalkResult::error ||
                           commandTalk->Result == TEkETTalkResult::missingResponse);
}

// The pointer leads into the command's own response and is valid only while the talk lives. It is
// null for an absent talk or one that carries another command, but it says nothing about whether
// the answer arrived; callers check Result for that.
TEkETGetFiscalInfoCommandRsData* FiscalInfoOf(const TEkETCommandTalk* commandTalk)
{
    if (!commandTalk)
        return nullptr;
    auto* command = dynamic_cast<TEkETGetFiscalInfoCommand*>(commandTalk->Command());
    return command ? &command->Response() : nullptr;
}

// The register's own strings are converted from its code page here, so the line can be joined with
// the other UTF-8 texts.
std::string StatusText(const TEkETGetFiscalInfoCommandRsData& info)
{
    return "status: " + U::ReceiptStatusText(info.receiptStatus) + "; číslo: " + FromRegister(info.receiptNumber) +
           "; ID: " + FromRegister(info.receiptID) + "; chyba: " + FromRegister(info.errorCode) + " " +
           FromRegister(info.errorDescription);
}

// A command talk that failed: its return code and the text that explains it.
void FailureOf(const TEkETCommandTalk& commandTalk, std::int64_t& returnCode, std::string& text)
{
    const TEkETCommand* command = commandTalk.Command();
    // A command talk without a command reports code 0.
    returnCode = command ? command->RsData().ReturnCode : 0;
    // A missing answer is tested first: there is then no response whose code could explain the
    // failure.
    if (commandTalk.Result == TEkETTalkResult::missingResponse) {
        text = U::Text(EkETText::NoResponse);
    } else if (command && !command->RsData().IsEmpty()) {
        text = command->RsData().ReturnCodeText();
        int row = 0;
        if (!U::FindReturnCode(returnCode, row))
            text += " (" + std::to_string(returnCode) + ")";  // a code the table lacks keeps its number
        // Code 0 explains nothing about a talk that failed, so the report of the talk replaces the
        // text of the code when there is one.
        if (command->RsData().ReturnCode == 0 && !commandTalk.Report.empty())
            text = commandTalk.Report;
    } else {
        // The answer could not be read at all: what went wrong with it.
        text = commandTalk.Report;
    }
}

// Positions count from 0 inside and from 1 in the text: position 2 of 6 prints as (3/6). The -1 of
// a talk without failure prints as 0, with an empty command name. The code is narrowed to 32 bits,
// so 4294967295 prints as -1.
std::string FormatDeviceText(const std::string& talkName, TEkETTalkResult result, int position, int count,
                             const std::string& commandName, std::int64_t returnCode, const std::string& text)
{
    return "EkETTalk(1/1):" + talkName + "=" + U::TalkResultName(result) + "; EkETCommand(" +
           std::to_string(position + 1) + "/" + std::to_string(count) + "):" + commandName + "=" +
           std::to_string(static_cast<std::int32_t>(returnCode)) + " (" + text + ")";
}

}  // namespace

std::string TLumoEuroEkSupportedHw::Text(int resourceId)
{
    return platform::LoadResString(Texts, resourceId);
}

TLumoHwType TLumoEuroEkSupportedHw::GetHwType() const
{
    return LumoHw::EuroEk;
}

// --- dispatch ---

void TLumoEuroEkSupportedHw::BuildRequest(const TPOSARequest& request, const TPOSORequest& operation,
                                          TPOSSRequest& deviceRequest, std::string& error)
{
    // An error from an earlier call must not survive, since the checks in the builders treat a
    // non-empty text as a refusal.
    error.clear();
    auto* own = dynamic_cast<TPOSSEuroEkETRequest*>(&deviceRequest);
    const auto* instance = FindRequestTarget<TLumoEuroEkHwInstance>(AsCfg(this), request).instance;
    // With another device's request or no matching register there is nothing to build: the request
    // stays without a talk and error stays empty.
    if (!own || !instance)
        return;
    // The casts below rely on the operation type matching the object's class; a new type needs its
    // case and its class to agree.
    switch (operation.GetOperationType()) {
    case TPOSOOperationType::Ping:
        BuildPingTalk(*own);
        break;
    case TPOSOOperationType::GetInfo:
        BuildGetInfoTalk(*own);
        break;
    case TPOSOOperationType::Sale:
        BuildSaleTalk(*own, static_cast<const TPOSOSale&>(operation), error, *instance);
        break;
    case TPOSOOperationType::Payment:
        BuildPaymentTalk(*own, static_cast<const TPOSOPayment&>(operation), error, *instance);
        break;
    case TPOSOOperationType::CashIn:
        BuildCashInTalk(*own, static_cast<const TPOSOCashIn&>(operation).payments, error, *instance);
        break;
    case TPOSOOperationType::CashOut:
        BuildCashOutTalk(*own, static_cast<const TPOSOCashOut&>(operation).payments, error, *instance);
        break;
    case TPOSOOperationType::ReportZ:
        BuildReportZTalk(*own);
        break;
    case TPOSOOperationType::LastBillCopy:
        BuildLastBillCopyTalk(*own);
        break;
    case TPOSOOperationType::RegisterLocation:
        BuildRegisterLocationTalk(*own, static_cast<const TPOSORegisterLocation&>(operation), error);
        break;
    case TPOSOOperationType::ReportZCopy:
        error = Text(EuroEkText::NotSupported);
        break;
    default:
        break;
    }
}

// --- documents ---

Currency TLumoEuroEkSupportedHw::LineAmount(Currency unitPrice, Currency quantity,
                                            const TLumoEuroEkHwInstance& instance)
{
    // The raw product has eight decimals and is brought back to four. The 128-bit product cannot
    // wrap, and the cast to 64 bits further down holds because BuildSaleTalk has checked the
    // product against the amount limit beforehand.
    const __int128 product = static_cast<__int128>(unitPrice.raw()) * quantity.raw();
    __int128 raw = product / Currency::Scale;
    const __int128 rest = product % Currency::Scale;
    const __int128 twice = (rest < 0 ? -rest : rest) * 2;
    // Exact halves go to the even neighbour. 1.2345 × 0.5 gives 6172 with rest 5000 and stays
    // 0.6172; 1.2347 × 0.5 gives 6173 with rest 5000 and becomes 0.6174. A negative product moves
    // away from zero in the same way.
    if (twice > Currency::Scale || (twice == Currency::Scale && (raw % 2) != 0))
        raw += product < 0 ? -1 : 1;
    // The second rounding follows the instance's settings, which mirror the register's. If they
    // differ from the register, the total computed here and the payments fitted to it no longer
    // match the register's sum.
    return U::RoundPrice(instance.eketRoundCfg.priceRoundType, instance.eketRoundCfg.priceRoundPlace,
                         Currency::fromRaw(static_cast<std::int64_t>(raw)));
}

// Adds the payments up in three slots indexed by tender type. A payment whose ID has no configured
// tender, or whose tender is not type 1 or 2, counts as cash. With 10 under an unknown ID and 5 on
// tender 2 the result is {10, 0, 5}.
TEuroEkTenderTotals TLumoEuroEkSupportedHw::SumPaymentsByTender(const TPOSOSalePayments& payments,
                                                                const TLumoEuroEkHwInstance& instance)
{
    TEuroEkTenderTotals totals{};
    for (int i = 0; i < payments.Count(); ++i) {
        const TPOSOSalePayment* payment = payments.Items(i);
        const auto* tender = instance.paymentsSetup.FindById(payment->paymentId);
        int slot = TenderCash;
        int index = 0;
        if (tender && U::FindTenderId(tender->ID(), index) && (index == 1 || index == 2))
            slot = index;
        totals[static_cast<std::size_t>(slot)] += payment->amount;
    }
    return totals;
}

// Fits the tender totals in t to the amount due s, changing t in place. Afterwards the tenders
// cover s, or are all zero when s is zero or negative. Tenders 2 and 1 are kept in preference to
// cash, and cash takes up whatever is still missing.
void TLumoEuroEkSupportedHw::AllocatePayments(TEuroEkTenderTotals& t, Currency s)
{
    const Currency zero;
    if (s <= zero) {
        t = {};
        return;
    }
    int nonZero = 0;
    for (const auto& amount : t)
        if (amount != zero)
            ++nonZero;
    if (nonZero == 0) {
        // No payment given means the whole amount is paid in cash.
        t[0] = s;
    } else if (nonZero == 1) {
        // A single tender is raised to the amount due but not lowered: for 12.50, a payment of 10
        // becomes 12.50 and a payment of 20 stays 20.
        for (auto& amount : t)
            if (amount != zero && amount < s)
                amount = s;
    } else if (t[2] >= s) {
        // Tender 2 alone covers the amount, so the other two would only add to the overpayment.
        t[0] = zero;
        t[1] = zero;
    } else if (t[2] + t[1] >= s) {
        // Tenders 2 and 1 cover it together, so cash drops out: for 100, {10, 40, 70} becomes {0,
        // 40, 70}.
        t[0] = zero;
    } else if (t[0] + t[1] + t[2] < s) {
        // Cash fills the gap: for 100, {10, 20, 30} becomes {50, 20, 30}. When the sum already
        // reaches the amount only with the help of cash, nothing changes: for 80, {50, 20, 30}
        // stays as it is.
        t[0] = s - t[1] - t[2];
    }
}

// The command talk belongs to the caller until it is added to a talk. tenderType is the index into
// the tender type table, not the payment ID of the request.
std::unique_ptr<TEkETCommandTalk> TLumoEuroEkSupportedHw::NewPaymentCommandTalk(int tenderType, Currency amount)
{
    auto command = std::make_unique<TEkETPaymentAlt1Command>();
    command->Request().SetAmount(amount);
    command->Request().SetTenderType(tenderType);
    command->Request().SetCurrency(0);
    return std::make_unique<TEkETCommandTalk>(std::move(command));
}

// Works in passes over the items: the first classifies them and refuses combinations, the second
// checks the amounts, the third builds commands and sums the total. Only a talk that got through
// everything is handed to the request.
void TLumoEuroEkSupportedHw::BuildSaleTalk(TPOSSEuroEkETRequest& request, const TPOSOSale& sale, std::string& error,
                                           const TLumoEuroEkHwInstance& instance)
{
    // For this model a sale yields neither a talk nor an error text.
    if (instance.eketType == eketEuro50Cash)
        return;
    bool hasSale = false, hasRefund = false, hasCorrection = false, hasAdvance = false;
    bool multipleReferences = false;
    bool referenceHeld = false;
    std::string reference;
    TPOSOItemKind receiptKind = TPOSOItemKind::Sale;
    for (int i = 0; i < sale.items.Count(); ++i) {
        const TPOSOSaleItem& item = *sale.items.Items(i);
        // Only a non-empty reference that differs from the held one counts as a second reference;
        // items without one, or repeating the same one, pass.
        if (!multipleReferences && referenceHeld && !item.referenceReceiptId.empty() &&
            item.referenceReceiptId != reference)
            multipleReferences = true;
        switch (item.kind) {
        case TPOSOItemKind::Refund:
        case TPOSOItemKind::Correction:
        case TPOSOItemKind::AdvanceDeduction:
            hasRefund = hasRefund || item.kind == TPOSOItemKind::Refund;
            hasCorrection = hasCorrection || item.kind == TPOSOItemKind::Correction;
            hasAdvance = hasAdvance || item.kind == TPOSOItemKind::AdvanceDeduction;
            // The receipt's kind follows the last item, but mixes of sale with refund or
            // correction, or of refund with correction, are refused below. A receipt that gets
            // through is therefore of one kind.
            receiptKind = item.kind;
            // An empty reference holds nothing yet: a later item may still set it.
            if (!referenceHeld) {
                reference = item.referenceReceiptId;
                referenceHeld = !reference.empty();
            }
            break;
        default:
            // Discounts and returned empty packages land here too and count as sale items. They
            // may stand beside sales, but next to a refund they cause the same refusal as a sale
            // item.
            hasSale = true;
            if (!referenceHeld)
                receiptKind = TPOSOItemKind::Sale;
            break;
        }
    }
    // One message is reported, so the order of the tests is the order of precedence: a sale that
    // asks for email and also mixes kinds is refused for the email.
    if (sale.receiptRequestType == 1)
        error = Text(EuroEkText::Email);
    else if (hasRefund && hasSale)
        error = Text(EuroEkText::SaleAndRefund);
    else if (hasSale && hasCorrection)
        error = Text(EuroEkText::SaleAndCorrection);
    else if (hasRefund && hasCorrection)
        error = Text(EuroEkText::RefundAndCorrection);
    else if (hasAdvance)
        error = Text(EuroEkText::AdvanceDeduction);
    else if (multipleReferences)
        error = Text(EuroEkText::SeveralReferences);
    if (!error.empty())
        return;

    // Every amount must fit the line before anything is built.
    TAmountCheck fits(error);
    // The products are checked along with their factors: 1000000 × 1000000 passes factor by
    // factor, but the product 10^12 is beyond the limit. This pass also gives LineAmount its
    // guarantee that the result fits 64 bits.
    for (int i = 0; i < sale.items.Count(); ++i) {
        const TPOSOSaleItem& item = *sale.items.Items(i);
        if (!fits(item.unitPrice) || !fits(item.quantity) || !fits(item.price) ||
            !fits(ProductForCheck(item.unitPrice, item.quantity)) || !fits(ProductForCheck(item.price, item.quantity)))
            return;
    }
    for (int i = 0; i < sale.payments.Count(); ++i)
        if (!fits(sale.payments.Items(i)->amount))
            return;

    // The talk is held locally until the end. If the total is refused below, or a mapping throws,
    // it is dropped and the request never holds half a receipt.
    auto talk = std::make_unique<TEkETTalk>(false, true);
    talk->SetName("POSSSale");
    auto& begin = talk->AddCommand(std::make_unique<TEkETBeginReceiptCommand>());
    begin.Request().SetEcrMode(instance.trainingMode ? 1 : 0);
    begin.Request().SetReceiptType(receiptKind == TPOSOItemKind::Refund       ? 1
                                   : receiptKind == TPOSOItemKind::Correction ? 2
                                                                              : 0);
    begin.Request().SetOriginalRefID(SafeNative(reference));
    AddParagonAndCustomer(*talk, sale.paragon, sale.registrationId, sale.registrationIdType);

    // The total is not sent to the register; it only decides the form and the amounts of the
    // payment commands. Sales add to it and returns subtract, so a pure refund ends negative.
    Currency total;
    for (int i = 0; i < sale.items.Count(); ++i) {
        const TPOSOSaleItem& item = *sale.items.Items(i);
        // Sales and returns share the same item fields. Amounts keep the sign the request gave
        // them; the direction comes from the command, not from a minus sign.
        const auto fill = [&](TEkETItemCommandRqData& rq, int itemType) {
            rq.SetDescription(Safe(item.description.mainLine));
            rq.SetUnitPrice(item.unitPrice);
            rq.SetVatID(item.vatLevel);
            rq.SetSpecialRegulation(SpecialRegulation(item.nullVatRateReason));
            rq.SetItemType(itemType);
            rq.SetQuantity(item.quantity);
            rq.SetQOperator(0);
            rq.SetQuantity2(Currency::fromInt(1));
            rq.SetUnitName(Safe(item.unitName));
        };
        switch (item.kind) {
        case TPOSOItemKind::Sale:
            fill(talk->AddCommand(std::make_unique<TEkETSaleItemCommand>()).Request(), 0);
            total += LineAmount(item.unitPrice, item.quantity, instance);
            break;
        case TPOSOItemKind::Refund:
        case TPOSOItemKind::EmptyPackagesRefund:
        case TPOSOItemKind::Correction:
            // Item type 1 marks returned empty packages. On a sale receipt they lower the amount
            // due: a sale line of 3.00 and packages of 0.50 leave 2.50 to pay.
            fill(talk->AddCommand(std::make_unique<TEkETReturnItemCommand>()).Request(),
                 item.kind == TPOSOItemKind::EmptyPackagesRefund ? 1 : 0);
            total -= LineAmount(item.unitPrice, item.quantity, instance);
            break;
        case TPOSOItemKind::Discount: {
            auto& adjust = talk->AddCommand(std::make_unique<TEkETPriceAdjustCommand>());
            adjust.Request().SetAdjustType(0);
            adjust.Request().SetAdjustStyle(1);
            adjust.Request().SetAmount(item.price);
            total -= LineAmount(item.price, item.quantity, instance);
            break;
        }
        default:
            break;
        }
    }
    // Lines that fit one by one can still add up past the limit, so the sum is checked before any
    // payment is derived from it.
    if (!fits(total))
        return;
    AddPayments(*talk, sale.payments, total, instance);
    request.Adopt(std::move(talk));
}

// Registers the payment of an invoice, or its return when the item is a refund. Only the first
// item is used, and an empty item list ends without a talk or an error. Unlike in a sale, the
// paragon and customer commands follow the invoice command.
void TLumoEuroEkSupportedHw::BuildPaymentTalk(TPOSSEuroEkETRequest& request, const TPOSOPayment& payment,
                                              std::string& error, const TLumoEuroEkHwInstance& instance)
{
    if (payment.receiptRequestType == 1) {
        error = Text(EuroEkText::Email);
        return;
    }
    const TPOSOPaymentItem* item = payment.items.Items(0);
    if (!item)
        return;
    TAmountCheck fits(error);
    if (!fits(item->amount))
        return;
    for (int i = 0; i < payment.payments.Count(); ++i)
        if (!fits(payment.payments.Items(i)->amount))
            return;
    auto talk = std::make_unique<TEkETTalk>(false, true);
    talk->SetName("POSSPayment");
    // The register receives the amount as requested, while the payments are fitted to the amount
    // rounded by the instance's settings, as for the lines of a sale. With rounding down to two
    // decimals, 10.009 is sent unchanged and 10.00 is to be paid.
    const Currency rounded =
        U::RoundPrice(instance.eketRoundCfg.priceRoundType, instance.eketRoundCfg.priceRoundPlace, item->amount);
    Currency total;
    if (!item->isRefund) {
        auto& invoice = talk->AddCommand(std::make_unique<TEkETRegisterInvoiceCommand>());
        invoice.Request().SetInvoiceNum(Safe(item->description.mainLine));
        invoice.Request().SetInvoicePrice(item->amount);
        total = rounded;
    } else {
        auto& invoice = talk->AddCommand(std::make_unique<TEkETReturnInvoiceCommand>());
        invoice.Request().SetInvoiceNum(Safe(item->description.mainLine));
        invoice.Request().SetInvoicePrice(item->amount);
        // The negative total makes AddPayments choose the payment command without an amount.
        total = -rounded;
    }
    AddParagonAndCustomer(*talk, payment.paragon, payment.registrationId, payment.registrationIdType);
    AddPayments(*talk, payment.payments, total, instance);
    request.Adopt(std::move(talk));
}

void TLumoEuroEkSupportedHw::BuildCashInTalk(TPOSSEuroEkETRequest& request, const TPOSOSalePayments& payments,
                                             std::string& error, const TLumoEuroEkHwInstance& instance)
{
    // Payments are judged after summing by tender, so several cash payments become one deposit: 20
    // and 30 go out as 50. Because payments with an unknown ID count as cash, they are accepted
    // here too.
    const auto totals = SumPaymentsByTender(payments, instance);
    if (totals[1] != Currency() || totals[2] != Currency()) {
        error = Text(EuroEkText::CashInNonCash);
        return;
    }
    TAmountCheck fits(error);
    if (!fits(totals[0]))
        return;
    auto& talk = NewTalk(request, "POSSCashIn", true);
    talk.AddCommand(std::make_unique<TEkETMediumInCommand>()).Request().SetValue(totals[0]);
}

void TLumoEuroEkSupportedHw::BuildCashOutTalk(TPOSSEuroEkETRequest& request, const TPOSOSalePayments& payments,
                                              std::string& error, const TLumoEuroEkHwInstance& instance)
{
    // The register pays out one tender per command, so just one slot may differ from zero: {50, 0,
    // 0} passes and {50, 20, 0} is refused. Several payments on the same tender are merged by the
    // summing and cause no refusal.
    const auto t = SumPaymentsByTender(payments, instance);
    const Currency zero;
    int tender = 0;
    Currency amount;
    bool refused = false;
    if (t[0] != zero) {
        amount = t[0];
        refused = t[2] != zero || t[1] != zero;
    } else if (t[2] != zero) {
        tender = 2;
        amount = t[2];
        refused = t[1] != zero;
    } else if (t[1] != zero) {
        // Slots 0 and 2 are known to be zero here, so there is nothing left to refuse.
        tender = 1;
        amount = t[1];
    }
    if (refused) {
        error = Text(EuroEkText::CashOutSeveral);
        return;
    }
    TAmountCheck fits(error);
    if (!fits(amount))
        return;
    auto& talk = NewTalk(request, "POSSCashOut", true);
    auto& command = talk.AddCommand(std::make_unique<TEkETMediumOutCommand>());
    command.Request().SetTenderType(tender);
    command.Request().SetCurrency(0);
    command.Request().SetValue(amount);
}

// --- other operations ---

void TLumoEuroEkSupportedHw::BuildPingTalk(TPOSSEuroEkETRequest& request)
{
    NewTalk(request, "POSSPing", false).AddCommand(std::make_unique<TEkETGetDeviceStateCommand>());
}

void TLumoEuroEkSupportedHw::BuildGetInfoTalk(TPOSSEuroEkETRequest& request)
{
    NewTalk(request, "POSSGetInfo", false).AddCommand(std::make_unique<TEkETGetDeviceInfoCommand>());
}

void TLumoEuroEkSupportedHw::BuildReportZTalk(TPOSSEuroEkETRequest& request)
{
    NewTalk(request, "POSSReportZ", false).AddCommand(std::make_unique<TEkETMakeReportCommand>());
}

void TLumoEuroEkSupportedHw::BuildLastBillCopyTalk(TPOSSEuroEkETRequest& request)
{
    NewTalk(request, "POSSLastBillCopy", false).AddCommand(std::make_unique<TEkETDuplicateCommand>());
}

// Writes record 1 of the table ECRLOC, either as an address or as a free description. A GPS
// position is refused even if an address comes with it.
void TLumoEuroEkSupportedHw::BuildRegisterLocationTalk(TPOSSEuroEkETRequest& request,
                                                       const TPOSORegisterLocation& location, std::string& error)
{
    const auto& address = location.address;
    if (address.gps.present) {
        error = Text(EuroEkText::Gps);
        return;
    }
    // The address name is left out of this test on purpose of form: a name without street, city or
    // postal code is not an address, and location.misc is sent instead.
    const bool hasAddress = !address.street.name.empty() || !address.street.localNum.empty() ||
                            !address.street.globalNum.empty() || !address.city.empty() ||
                            !address.postalCode.empty();
    auto& talk = NewTalk(request, "POSSRegisterLocation", false);
    auto& head = talk.AddCommand(std::make_unique<TEkETSetHeaderCommand>());
    head.Request().SetTableName("ECRLOC");
    auto& record = talk.AddCommand(std::make_unique<TEkETSetRecordCommand>());
    record.Request().SetTableName("ECRLOC");
    record.Request().SetRecordID("1");
    auto& members = head.Request().Members;
    auto& values = record.Request().Values;
    // Member names go to the header and values to the record, matched purely by order. Pushing
    // both in one step keeps the lists equally long; a push to only one would shift every later
    // value to the wrong member.
    const auto add = [&](const char* member, const std::string& value) {
        members.push_back(member);
        values.push_back(SafeNative(value));
    };
    if (hasAddress) {
        add("ECRLOC_LOCTYPE", std::to_string(U::LocationTypeValue(0)));
        add("ECRLOC_LOCDESC", address.name);
        add("ECRLOC_MUNICIPALITY", address.city);
        add("ECRLOC_STREETNAME", address.street.name);
        add("ECRLOC_BUILDINGNUMBER", address.street.localNum);
        add("ECRLOC_PROPERTYREGNUMBER", address.street.globalNum);
        add("ECRLOC_POSTALCODE", address.postalCode);
    } else {
        add("ECRLOC_LOCTYPE", std::to_string(U::LocationTypeValue(1)));
        add("ECRLOC_LOCDESC", location.misc);
    }
}

// ReadSettingsResult expects exactly this shape, the header first and one record read after it. A
// further command here would make it return false.
void TLumoEuroEkSupportedHw::BuildReadSettingsTalk(TPOSSEuroEkETRequest& request)
{
    auto& talk = NewTalk(request, "POSSReadSettings", false);
    auto& head = talk.AddCommand(std::make_unique<TEkETSetHeaderCommand>());
    head.Request().SetTableName("PRICECONFIG");
    head.Request().Members = {"UNITPRICE_SCALE", "PRICE_ROUNDTYPE", "PRICE_ROUNDPLACE"};
    auto& record = talk.AddCommand(std::make_unique<TEkETGetRecordCommand>());
    record.Request().SetTableName("PRICECONFIG");
    record.Request().SetRecordID("1");
}

// The header is followed by one read per tax group, IDs 1 to 4 in order. ReadVatSettingsResult
// relies on that order to put group n at index n - 1.
void TLumoEuroEkSupportedHw::BuildReadVatSettingsTalk(TPOSSEuroEkETRequest& request)
{
    auto& talk = NewTalk(request, "POSSReadVatSettings", false);
    auto& head = talk.AddCommand(std::make_unique<TEkETSetHeaderCommand>());
    head.Request().SetTableName("TAXGROUP");
    head.Request().Members = {"TAXGROUP_RATE", "TAXGROUP_TYPE"};
    for (const char* id : {"1", "2", "3", "4"}) {
        auto& record = talk.AddCommand(std::make_unique<TEkETGetRecordCommand>());
        record.Request().SetTableName("TAXGROUP");
        record.Request().SetRecordID(id);
    }
}

void TLumoEuroEkSupportedHw::BuildGetTaxPrintModeTalk(TPOSSEuroEkETRequest& request)
{
    auto& talk = NewTalk(request, "POSSGetTaxPrintMode", false);
    auto& head = talk.AddCommand(std::make_unique<TEkETSetHeaderCommand>());
    head.Request().SetTableName("TAXSETTING");
    head.Request().Members = {"TAX_PRINT"};
    auto& record = talk.AddCommand(std::make_unique<TEkETGetRecordCommand>());
    record.Request().SetTableName("TAXSETTING");
    record.Request().SetRecordID("1");
}

// The returned record belongs to the talk in the request and still has no value. The caller has to
// add one for TAX_PRINT, the only member the header names, before the request runs.
TEkETSetRecordCommand& TLumoEuroEkSupportedHw::BuildSetTaxPrintModeTalk(TPOSSEuroEkETRequest& request)
{
    auto& talk = NewTalk(request, "POSSSetTaxPrintMode", false);
    auto& head = talk.AddCommand(std::make_unique<TEkETSetHeaderCommand>());
    head.Request().SetTableName("TAXSETTING");
    head.Request().Members = {"TAX_PRINT"};
    auto& record = talk.AddCommand(std::make_unique<TEkETSetRecordCommand>());
    record.Request().SetTableName("TAXSETTING");
    record.Request().SetRecordID("1");
    return record;
}

// True means only that the talk has the expected two commands. The record can still be null when
// the second is not a record read, and whether the register answered has to be checked separately.
// The pointer is valid as long as the response's talk.
bool TLumoEuroEkSupportedHw::ReadSettingsResult(const TPOSSResponse* response, TEkETGetRecordCommand*& record)
{
    record = nullptr;
    const TEkETTalk* talk = TalkOf(response);
    if (!talk || talk->Count() != 2)
        return false;
    record = RecordAt(*talk, 1);
    return true;
}

// Expects the header and four reads, five commands in all; records[0] is tax group 1. As with
// ReadSettingsResult, true does not promise that each entry is non-null or was answered.
bool TLumoEuroEkSupportedHw::ReadVatSettingsResult(const TPOSSResponse* response,
                                                   std::array<TEkETGetRecordCommand*, 4>& records)
{
    records = {};
    const TEkETTalk* talk = TalkOf(response);
    if (!talk || talk->Count() != 5)
        return false;
    for (int i = 0; i < 4; ++i)
        records[static_cast<std::size_t>(i)] = RecordAt(*talk, i + 1);
    return true;
}

// The tax print talk has the same shape as the price settings talk, a header and one record, so
// the same reader serves both.
bool TLumoEuroEkSupportedHw::GetTaxPrintModeResult(const TPOSSResponse* response, TEkETGetRecordCommand*& record)
{
    return ReadSettingsResult(response, record);
}

// --- evaluation ---

bool TLumoEuroEkSupportedHw::FindFailedCommandTalk(const TEkETTalk& talk, int& position, int& listIndex)
{
    // listIndex addresses the talk's own list, while position counts the whole exchange with the
    // connect talk at 0. Item 0 is therefore at position 1, or at 2 when a leading fiscal info
    // talk comes before it.
    for (int i = 0; i < talk.Count(); ++i)
        if (Failed(&talk.Items(i))) {
            listIndex = i;
            position = i + 1 + (talk.LeadingFiscalInfoTalk ? 1 : 0);
            return true;
        }
    return false;
}

// Returns true when nothing failed, leaving position at -1 and the name and text empty. Otherwise
// the outputs describe the first problem, searched in the order of the exchange: the connect talk,
// the leading fiscal info, the commands, the trailing fiscal info. An earlier failure thus hides
// its consequences.
bool TLumoEuroEkSupportedHw::GetFiscalInfoText(const TEkETTalk& talk, int& position, std::string& commandName,
                                               std::int64_t& returnCode, int& commandCount, std::string& text)
{
    position = -1;
    commandName.clear();
    returnCode = U::ReturnCodeValue(0);
    text.clear();
    const int lead = talk.LeadingFiscalInfoTalk ? 1 : 0;
    const int trail = talk.TrailingFiscalInfoTalk ? 1 : 0;
    // Two places are counted on top of the commands and the optional fiscal info talks. A sale of
    // three commands with only a trailing fiscal info gives 2 + 0 + 3 + 1 = 6.
    commandCount = 2 + lead + talk.Count() + trail;

    if (Failed(talk.ConnectTalk)) {
        position = 0;
        commandName = talk.ConnectTalk->GetTalkName();
        FailureOf(*talk.ConnectTalk, returnCode, text);
        return false;
    }
    // A leading status that was read correctly but is neither registered nor offline is reported
    // as the problem, even though its own return code is 0.
    if (const auto* info = FiscalInfoOf(talk.LeadingFiscalInfoTalk);
        info && talk.LeadingFiscalInfoTalk->Result == TEkETTalkResult::ok && info->ReturnCode == 0 &&
        info->receiptStatus != eketRsRegistered && info->receiptStatus != eketRsOffline) {
        position = 1;
        commandName = talk.LeadingFiscalInfoTalk->GetTalkName();
        returnCode = info->ReturnCode;
        text = StatusText(*info);
        return false;
    }
    int listIndex = 0;
    if (FindFailedCommandTalk(talk, position, listIndex)) {
        const TEkETCommandTalk& failed = talk.Items(listIndex);
        commandName = failed.GetTalkName();
        FailureOf(failed, returnCode, text);
        const auto* trailing = FiscalInfoOf(talk.TrailingFiscalInfoTalk);
        // For this one return code the trailing status is appended in brackets, provided it was
        // read, since it says more than the code alone. The reported code and position remain
        // those of the failed command.
        if (failed.Result != TEkETTalkResult::missingResponse && returnCode == U::ReturnCodeValue(43) && trailing &&
            talk.TrailingFiscalInfoTalk->Result == TEkETTalkResult::ok)
            text = text + " (" + StatusText(*trailing) + ")";
        return false;
    }
    // The document ran through: its state on the eKasa server decides.
    if (talk.TrailingFiscalInfoTalk && talk.Count() > 0) {
        // The trailing talk follows the last command: with three commands and no leading talk the
        // commands hold positions 1 to 3 and this is 4.
        const int trailingPosition = 1 + lead + talk.Count();
        if (Failed(talk.TrailingFiscalInfoTalk)) {
            position = trailingPosition;
            commandName = talk.TrailingFiscalInfoTalk->GetTalkName();
            FailureOf(*talk.TrailingFiscalInfoTalk, returnCode, text);
            return false;
        }
        const auto* info = FiscalInfoOf(talk.TrailingFiscalInfoTalk);
        // Only the rejected and the two void states turn a completed document into a failure;
        // other states fall through to success, and GetTalkErrorText then decides whether there is
        // a bill ID.
        if (info && talk.TrailingFiscalInfoTalk->Result == TEkETTalkResult::ok &&
            (info->receiptStatus == eketRsRejected || info->receiptStatus == eketRsVoidError ||
             info->receiptStatus == eketRsVoidUser)) {
            position = trailingPosition;
            commandName = talk.TrailingFiscalInfoTalk->GetTalkName();
            returnCode = info->ReturnCode;
            text = StatusText(*info);
            return false;
        }
    }
    return true;
}

// Wraps GetFiscalInfoText for the response: deviceText is the technical line with talk, command
// and code, detailText just the explanation. Both are filled on success too, detailText then being
// empty.
void TLumoEuroEkSupportedHw::GetTalkErrorText(const TEkETTalk& talk, bool& failed, std::string& billId,
                                              std::string& deviceText, std::string& detailText)
{
    int position = -1;
    std::string commandName;
    std::int64_t returnCode = 0;
    int count = 0;
    std::string text;
    failed = !GetFiscalInfoText(talk, position, commandName, returnCode, count, text);
    billId.clear();
    // A bill ID is given only for a talk without failure whose receipt is registered or offline.
    // In other cases billId stays empty, also for talks that ask for no trailing fiscal info.
    if (const auto* info = FiscalInfoOf(talk.TrailingFiscalInfoTalk);
        !failed && info && talk.TrailingFiscalInfoTalk->Result == TEkETTalkResult::ok &&
        (info->receiptStatus == eketRsRegistered || info->receiptStatus == eketRsOffline))
        billId = FromRegister(info->receiptID);
    deviceText = FormatDeviceText(talk.Name, talk.Result, position, count, commandName, returnCode, text);
    detailText = text;
}

// --- results ---

std::unique_ptr<TPOSOResponse> TLumoEuroEkSupportedHw::BuildResponse(const TPOSARequest&, TPOSSResponse& deviceResponse,
                                                                     TPOSOOperationType kind, const std::string&)
{
    // Only kinds that BuildRequest can turn into a talk get a response; for others, such as
    // ReportZCopy, the result is null.
    switch (kind) {
    case TPOSOOperationType::Ping:
    case TPOSOOperationType::GetInfo:
    case TPOSOOperationType::Sale:
    case TPOSOOperationType::Payment:
    case TPOSOOperationType::CashIn:
    case TPOSOOperationType::CashOut:
    case TPOSOOperationType::ReportZ:
    case TPOSOOperationType::LastBillCopy:
    case TPOSOOperationType::RegisterLocation:
        break;
    default:
        return nullptr;
    }
    const TEkETTalk* talk = TalkOf(&deviceResponse);
    if (!talk)
        return nullptr;
    auto result = CreatePOSOResponse(kind);
    if (!result)
        return nullptr;
    result->id = talk->Id;
    bool failed = false;
    std::string billId, deviceText, detailText;
    GetTalkErrorText(*talk, failed, billId, deviceText, detailText);
    result->result = failed ? TPOSOResult::DeviceError : TPOSOResult::Ok;
    result->detailMessage = detailText;
    result->deviceMessage = deviceText;
    switch (kind) {
    case TPOSOOperationType::Sale:
    case TPOSOOperationType::Payment:
    case TPOSOOperationType::CashIn:
    case TPOSOOperationType::CashOut:
        SetResultBillId(*result, billId);
        break;
    case TPOSOOperationType::ReportZ:
        SetResultReportZId(*result, std::string());
        break;
    case TPOSOOperationType::GetInfo: {
        // The cast relies on CreatePOSOResponse making the class that belongs to the kind.
        auto& info = static_cast<TPOSORsGetInfo&>(*result);
        // The device info command is the first and only one of the talk made by BuildGetInfoTalk.
        // After a failure the serial number is left unset, as the response may hold no answer.
        if (!failed && talk->Count() > 0)
            if (auto* command = dynamic_cast<TEkETGetDeviceInfoCommand*>(talk->Items(0).Command()))
                info.serialNumber = FromRegister(command->Response().serialNum);
        info.ready = !failed;
        break;
    }
    default:
        break;
    }
    return result;
}
