// The ET talks of the Euro model driver: state and device information,
// receipts of sales and invoice payments with their payments fitted to the
// receipt's total, the Z report, the copy of the last receipt, and the
// register's tables that the Euro dialog reads and writes.
#include "devices/euro/LumoEuroSupportedHw.h"

namespace {

std::unique_ptr<TETTalk> NewTalk(const char* name)
{
    auto talk = std::make_unique<TETTalk>();
    talk->SetName(name);
    return talk;
}

// Tender 0 is cash "C", tender 1 goes as "E", tender 2 as "R".
TETTenderType TenderType(std::uint8_t tender)
{
    // Indexed by tender, so the order is 0, 2, 1: the protocol code for "E" is 2 and the one for
    // "R" is 1.
    static const TETTenderType types[3] = {0, 2, 1};
    return tender < 3 ? types[tender] : 0;
}

// Payments fitted to the total (or the closing PAYMENT of a refund), then the fiscal numbers.
void AddPaymentsAndFiscalInfo(TETTalk& talk, const TLumoEuroHwInstance& instance, const TPOSOSalePayments& payments,
                              Currency total)
{
    // Records whether a tender was really sent, since a total of 0 passes the test below and still
    // yields no payment.
    bool paid = false;
    if (total >= Currency()) {
        auto amounts = SplitPaymentsByTender(payments, instance.paymentsSetup);
        FitPaymentsToTotal(amounts, total);
        // Cash goes last, after the tenders that take precedence. For a total of 100.00 with 40.00
        // on tender 1 and 50.00 in cash, fitting raises cash to 60.00, and the talk carries 40.00
        // and then 60.00.
        for (std::uint8_t tender : {1, 2, 0}) {
            if (amounts[tender] <= Currency())
                continue;
            auto& payment = talk.AddCommand<TETPaymentAlt1Command>().Request();
            payment.amount = amounts[tender].raw();
            payment.tenderType = TenderType(tender);
            payment.currency = 0;
            paid = true;
        }
    }
    // A refund, or a receipt of total 0 that no tender pays: it is closed
    // without a tender, never left open for the next one.
    if (!paid)
        talk.AddCommand<TETPaymentAlt2Command>();
    // Must follow the payment, because the numbers asked for belong to the receipt that the
    // payment closes.
    talk.AddCommand<TETGetFiscalInfoCommand>();
}

// Fills sale and return items alike, as both commands share this request type. Amounts go out as
// raw ten-thousandths, so a quantity of 2 is sent as 20000.
void FillItem(TETItemCommandRqData& rq, const TPOSOSaleItem& item, TETItemType type)
{
    rq.description = item.description.mainLine;
    rq.unitPrice = item.unitPrice.raw();
    rq.vatID = item.vatLevel;
    rq.itemType = type;
    rq.quantity = item.quantity.raw();
    rq.qOperator = 0;
    // The second quantity is fixed at one, 10000 in raw form, so the first alone carries the
    // item's amount.
    rq.quantity2 = Currency::fromInt(1).raw();
    rq.unitName = item.unitName;
}

// Only the Refund kind counts as a refund; returned packaging and discounts count as other. A
// refund together with a discount is therefore mixed, and an empty list is not.
bool IsMixed(const TPOSOSaleItems& items)
{
    bool refund = false, other = false;
    for (const auto& item : items) {
        refund = refund || item->kind == TPOSOItemKind::Refund;
        other = other || item->kind != TPOSOItemKind::Refund;
    }
    return refund && other;
}

// Adds a command per item and keeps its own running total, from which the payments are derived
// before anything is sent. That total must follow the register's arithmetic line by line, so a
// change to a command needs the matching change to the sum. For the cash model it returns without
// a talk and without an error.
void BuildSale(TPOSSEuroETRequest& request, const TPOSOSale& sale, TLumoEuroHwInstance& instance, std::string& error)
{
    // The cash model takes no receipts from the system.
    if (GetETDeviceType(instance.etExtendedType) == ETDeviceE50TE)
        return;
    // Tested before the talk is created, so a rejected receipt leaves the request without new
    // commands.
    if (IsMixed(sale.items)) {
        error = TLumoEuroSupportedHw::MixedSaleText;
        return;
    }
    auto talk = NewTalk("POSSSale");
    Currency total;
    const auto& round = instance.etRoundCfg;
    for (const auto& item : sale.items) {
        // A skipped item adds neither a command nor anything to the total; the test looks at the
        // line price, not the unit price.
        if (item->price == Currency() && !instance.acceptZeroPricedItem)
            continue;
        switch (item->kind) {
        case TPOSOItemKind::Sale:
            FillItem(talk->AddCommand<TETSaleItemCommand>().Request(), *item, 0);
            total += TLumoEuroSupportedHw::ETLineAmount(instance, item->unitPrice, item->quantity);
            break;
        case TPOSOItemKind::Refund:
        case TPOSOItemKind::EmptyPackagesRefund:
            // Returned packaging uses the same command as a refund and is marked by item type 1.
            FillItem(talk->AddCommand<TETReturnItemCommand>().Request(), *item,
                     item->kind == TPOSOItemKind::Refund ? 0 : 1);
            total -= TLumoEuroSupportedHw::ETLineAmount(instance, item->unitPrice, item->quantity);
            break;
        case TPOSOItemKind::Discount: {
            auto& adjust = talk->AddCommand<TETPriceAdjustCommand>().Request();
            adjust.adjustType = 0;
            adjust.adjustStyle = 1;
            // The discount is sent unrounded, while the total below takes the rounded value, as
            // with the item lines.
            adjust.amount = item->price.raw();
            total -= RoundETPrice(round.priceRoundType(), round.priceRoundPlace(), item->price);
            break;
        }
        default:
            break;
        }
    }
    // The sign of the total decides how the receipt closes: from 0 upward with fitted tenders,
    // below 0 without one.
    AddPaymentsAndFiscalInfo(*talk, instance, sale.payments, total);
    request.SetTalk(std::move(talk));
}

// Works like BuildSale, with invoice commands in place of items: each line adds one command and
// its rounded amount to the total.
void BuildPayment(TPOSSEuroETRequest& request, const TPOSOPayment& payment, TLumoEuroHwInstance& instance)
{
    auto talk = NewTalk("POSSPayment");
    Currency total;
    const auto& round = instance.etRoundCfg;
    for (const auto& item : payment.items) {
        // Only the chosen branch runs, so exactly one command is added per invoice. The reference
        // points into the command held by the talk.
        auto& rq = item->isRefund ? talk->AddCommand<TETReturnInvoiceCommand>().Request()
                                  : talk->AddCommand<TETRegisterInvoiceCommand>().Request();
        rq.invoiceNum = item->description.mainLine;
        rq.invoicePrice = item->amount.raw();
        const Currency line = RoundETPrice(round.priceRoundType(), round.priceRoundPlace(), item->amount);
        // Rounded first and negated afterwards, so a refund cancels a payment of the same amount
        // exactly, whatever the rounding type.
        total += item->isRefund ? -line : line;
    }
    AddPaymentsAndFiscalInfo(*talk, instance, payment.payments, total);
    request.SetTalk(std::move(talk));
}

// For operations that consist of one command with nothing to fill in.
template <class Command>
void BuildSingle(TPOSSEuroETRequest& request, const char* name)
{
    auto talk = NewTalk(name);
    talk->AddCommand<Command>();
    request.SetTalk(std::move(talk));
}

void BuildReportZ(TPOSSEuroETRequest& request)
{
    auto talk = NewTalk("POSSReportZ");
    talk->AddCommand<TETMakeReportCommand>();
    // Asked for after the report, so the numbers reflect the state once it has been made.
    talk->AddCommand<TETGetFiscalInfoCommand>();
    request.SetTalk(std::move(talk));
}

// SETHEAD with the members, then GETREC of each record.
std::unique_ptr<TETTalk> RecordTalk(const char* name, const char* table, std::vector<std::string> members,
                                    std::initializer_list<const char*> records)
{
    auto talk = NewTalk(name);
    // The header names the table and the columns and has to precede the record commands that work
    // on them.
    auto& head = talk->AddCommand<TETSetHeaderCommand>().Request();
    head.tableName = table;
    head.Members = std::move(members);
    // An empty record list leaves just the header, which is how the tax print mode writer uses it
    // before adding its own record.
    for (const char* id : records) {
        auto& get = talk->AddCommand<TETGetRecordCommand>().Request();
        get.tableName = table;
        get.recordID = id;
    }
    return talk;
}

}  // namespace

Currency TLumoEuroSupportedHw::ETLineAmount(const TLumoEuroHwInstance& instance, Currency unitPrice, Currency quantity)
{
    // unit price x quantity to the nearest ten-thousandth, half away from zero
    const __int128 product = static_cast<__int128>(unitPrice.raw()) * quantity.raw();
    // The product of two scaled values carries the scale twice, so one factor is divided out. For
    // 1.9999 times 0.5 that gives 9999 with a rest of 5000, which rounds up to 1.0000.
    __int128 amount = product / Currency::Scale;
    const __int128 rest = product % Currency::Scale;
    if (2 * (rest < 0 ? -rest : rest) >= Currency::Scale)
        amount += product < 0 ? -1 : 1;
    // The configured rounding type and place are applied to the already rounded ten-thousandths,
    // so there are two rounding steps in this order.
    const auto& round = instance.etRoundCfg;
    return RoundETPrice(round.priceRoundType(), round.priceRoundPlace(),
                        Currency::fromRaw(static_cast<std::int64_t>(amount)));
}

// Chooses the talk by operation type; only a sale can report an error from its builder. As in
// BuildEE, the casts rely on the type matching the object.
void TLumoEuroSupportedHw::BuildET(TPOSSEuroETRequest& request, const TPOSORequest& operation,
                                   TLumoEuroHwInstance& instance, std::string& error)
{
    using K = TPOSOOperationType;
    switch (operation.GetOperationType()) {
    case K::Ping: BuildSingle<TETGetDeviceStateCommand>(request, "POSSPing"); break;
    case K::GetInfo: BuildSingle<TETGetDeviceInfoCommand>(request, "POSSGetInfo"); break;
    case K::Sale: BuildSale(request, static_cast<const TPOSOSale&>(operation), instance, error); break;
    case K::Payment: BuildPayment(request, static_cast<const TPOSOPayment&>(operation), instance); break;
    case K::ReportZ: BuildReportZ(request); break;
    case K::LastBillCopy: BuildSingle<TETDuplicateCommand>(request, "POSSLastBillCopy"); break;
    case K::CashIn:
    case K::CashOut:
    case K::ReportX:
    case K::ReportIDate:
    case K::ReportINumber:
    case K::OpenDrawer:
        request.SetTalk(nullptr);  // the register does these on its own keyboard
        break;
    // Leaves the request's talk alone, unlike the cases above, which clear it.
    case K::ReportZCopy: error = UnsupportedText; break;
    default: break;
    }
}

// Reads one column of record 1; the setter below addresses the same table, column and record, so
// the two must stay in step.
void TLumoEuroSupportedHw::BuildGetTaxPrintModeTalk(TPOSSEuroETRequest& request)
{
    request.SetTalk(RecordTalk("POSSGetTaxPrintMode", "TAXSETTING", {"TAX_PRINT"}, {"1"}));
}

// Returns the record command so that the caller can put in the value for TAX_PRINT before the
// request is sent.
TETSetRecordCommand& TLumoEuroSupportedHw::BuildSetTaxPrintModeTalk(TPOSSEuroETRequest& request)
{
    auto talk = RecordTalk("POSSSetTaxPrintMode", "TAXSETTING", {"TAX_PRINT"}, {});
    auto& set = talk->AddCommand<TETSetRecordCommand>();
    set.Request().tableName = "TAXSETTING";
    set.Request().recordID = "1";
    // Moving the pointer does not move the command, so the returned reference stays valid until
    // the request's talk is replaced or destroyed.
    request.SetTalk(std::move(talk));
    return set;
}

// The request's class selects the protocol: ET reads three columns of the price configuration, EE
// reads the system flags. A request of neither class is left as it is.
void TLumoEuroSupportedHw::BuildReadSettingsTalk(TLumoEuroHwInstance& instance, TPOSSRequest& request)
{
    if (auto* et = dynamic_cast<TPOSSEuroETRequest*>(&request)) {
        et->SetTalk(RecordTalk("POSSReadSettings", "PRICECONFIG",
                               {"UNITPRICE_SCALE", "PRICE_ROUNDTYPE", "PRICE_ROUNDPLACE"}, {"1"}));
    } else if (auto* ee = dynamic_cast<TPOSSEuroEERequest*>(&request)) {
        auto talk = std::make_unique<TEETalk>();
        talk->SetName("POSSReadSettings");
        talk->Add(std::make_unique<TEEReadCommandTalk>(instance.eeType, instance.eeNumber,
                                                       euro_finishers::NewReadFlags(instance.eeType)));
        ee->SetTalk(std::move(talk));
    }
}

// ET needs one record per tax group, 1 to 4, each with rate and type, whereas EE gets its VAT
// settings with a single command.
void TLumoEuroSupportedHw::BuildReadVatSettingsTalk(TLumoEuroHwInstance& instance, TPOSSRequest& request)
{
    if (auto* et = dynamic_cast<TPOSSEuroETRequest*>(&request)) {
        et->SetTalk(RecordTalk("POSSReadVatSettings", "TAXGROUP", {"TAXGROUP_RATE", "TAXGROUP_TYPE"},
                               {"1", "2", "3", "4"}));
    } else if (auto* ee = dynamic_cast<TPOSSEuroEERequest*>(&request)) {
        auto talk = std::make_unique<TEETalk>();
        talk->SetName("POSSReadVatSettings");
        talk->Add(std::make_unique<TEEReadCommandTalk>(
            instance.eeType, instance.eeNumber,
            std::make_unique<TEEReadVATSettingsCommand>(instance.zobrazovanieCenyADaneDecimals)));
        ee->SetTalk(std::move(talk));
    }
}
