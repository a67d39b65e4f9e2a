// The EE talks of the Euro model driver: ping and device query, receipts of
// sales and invoice payments (finished while they run), cash movements,
// closings and the drawer.
#include "deviceedge/DeviceText.h"
#include "devices/euro/EuroEEItemList.h"
#include "devices/euro/LumoEuroSupportedHw.h"
#include "devices/euro/ee/EEOnlineCommands.h"
#include "framework/LumoAppServices.h"

using namespace euro_finishers;

namespace {

std::unique_ptr<TEETalk> NewTalk(const char* name)
{
    auto talk = std::make_unique<TEETalk>();
    talk->SetName(name);
    return talk;
}

// Wraps a command for writing to the register that the instance's type and number address; the
// talk takes over the command.
std::unique_ptr<TEECommandTalk> Write(const TLumoEuroHwInstance& instance, std::unique_ptr<TEECommand> command)
{
    return std::make_unique<TEEWriteCommandTalk>(instance.eeType, instance.eeNumber, std::move(command));
}

// The counterpart of Write for queries. The optional check travels with the command; the open-sale
// probe hands one in, the other reads leave it empty.
std::unique_ptr<TEECommandTalk> Read(const TLumoEuroHwInstance& instance, std::unique_ptr<TEECommand> command,
                                     TEECommandTalk::TAckCheck check = {})
{
    return std::make_unique<TEEReadCommandTalk>(instance.eeType, instance.eeNumber, std::move(command),
                                                std::move(check));
}

// The width belongs to the text subcommand of the given model, so a temporary one is built just to
// ask for it.
int TextWidth(const TLumoEuroHwInstance& instance)
{
    return TEETlacNefiskalnehoTextuOnlSubCommand(instance.eeType).TextWidth();
}

// One call makes one printed-text command and does no wrapping, so a line that may exceed
// TextWidth has to come through AddWrapped or mode 2 of AddNotes.
void AddText(TEETalk& talk, const TLumoEuroHwInstance& instance, const std::string& line)
{
    auto text = std::make_unique<TEETlacNefiskalnehoTextuOnlSubCommand>(instance.eeType);
    text->SetNefiskalnyText(line);
    talk.Add(OnlineTalk(instance, std::move(text)));
}

// Splits the text at the model's width and sends each piece as its own command. The text is
// expected in the register's code page already, which is why the payment captions are converted
// before they get here.
void AddWrapped(TEETalk& talk, const TLumoEuroHwInstance& instance, const std::string& text)
{
    std::vector<std::string> lines;
    devcommon::WrapLetters({text}, TextWidth(instance), TLumoEuroHwInstance::RegisterCodePage, lines);
    for (const auto& line : lines)
        AddText(talk, instance, line);
}

// Notes: 1 as they are, 2 word-wrapped to the printed width, anything else not at all.
// They go out as the request carried them, in windows-1250 (one byte a
// letter, so the wrap counts letters); the register's letter code then
// applies to those bytes.
void AddNotes(TEETalk& talk, const TLumoEuroHwInstance& instance, const TPOSOStrings& notes,
              TLumoItemTextPrintMode mode)
{
    // The conversion comes before the wrap because the wrap counts bytes as letters, which holds
    // only in the one-byte code page.
    TPOSOStrings native;
    for (const auto& note : notes)
        native.push_back(devcommon::NativeText(note, TLumoEuroHwInstance::RegisterCodePage));
    // Stays empty for a mode other than 1 or 2, and the loop below then adds nothing.
    std::vector<std::string> lines;
    if (mode == 1)
        lines = native;
    else if (mode == 2)
        devcommon::WrapLetters(native, TextWidth(instance), TLumoEuroHwInstance::RegisterCodePage, lines);
    for (const auto& line : lines)
        AddText(talk, instance, line);
}

// The flags read that makes the register print (or not print) the tax data.
TEESystemFlagsCommand* AddFlagsCheck(TEETalk& talk, TLumoEuroHwInstance& instance, bool showVat)
{
    auto flags = NewReadFlags(instance.eeType);
    // The plain pointer is taken before the command is moved into the talk. The talk owns the
    // command from then on, so the returned pointer is good only as long as the talk exists.
    auto* command = flags.get();
    auto* flagsTalk = talk.Add(Read(instance, std::move(flags)));
    // The checker receives plain pointers to the talk and the instance, so both must still exist
    // when CheckShowVat runs after the exchange.
    flagsTalk->SetData(std::make_unique<TLumoEuroShowVatChecker>(&talk, &instance, showVat));
    flagsTalk->SetOnAfterExchange(CheckShowVat);
    return command;
}

// Reads the current sale and passes the answer to CheckNoOpenSale. It has to stand ahead of the
// first item, since afterwards the receipt being built would itself be the open sale.
void AddOpenSaleProbe(TEETalk& talk, const TLumoEuroHwInstance& instance)
{
    talk.Add(Read(instance,
                  std::make_unique<TEEPCOnlineCurrentSaleInfoCommand>(instance.eeType,
                                                                       instance.zobrazovanieCenyADaneDecimals),
                  CheckNoOpenSale));
}

// The same query as the open-sale probe but without its check, because a sale is expected to be
// open at this point. The caller attaches the finisher's data and callback.
std::unique_ptr<TEECommandTalk> FinishingRead(const TLumoEuroHwInstance& instance)
{
    return Read(instance, std::make_unique<TEEPCOnlineCurrentSaleInfoCommand>(instance.eeType,
                                                                               instance.zobrazovanieCenyADaneDecimals));
}

// Both results share one base type, so the callers fill sales and refunds through the same
// setters. The decimals for unit price and quantity come from the instance.
std::unique_ptr<TEEItemOnlSubCommand> NewItem(const TLumoEuroHwInstance& instance, bool refund)
{
    if (refund)
        return std::make_unique<TEEVratenieOnlSubCommand>(instance.eeType, instance.zobrazovanieJednCenyDecimals,
                                                          instance.mnozstvoDecimals);
    return std::make_unique<TEEPredajOnlSubCommand>(instance.eeType, instance.zobrazovanieJednCenyDecimals,
                                                    instance.mnozstvoDecimals);
}

// Turns one item into at most one command. It expects the list from BuildEuroEEItemList, which has
// already removed the discounts for models without a discount step.
void AddSaleItem(TEETalk& talk, const TLumoEuroHwInstance& instance, const TPOSOSaleItem& item)
{
    switch (item.kind) {
    case TPOSOItemKind::Sale:
    case TPOSOItemKind::Refund:
    case TPOSOItemKind::EmptyPackagesRefund: {
        // Returned packaging also goes out as a refund; the SetVratnyObal flag below is what tells
        // it from an ordinary one.
        auto sub = NewItem(instance, item.kind != TPOSOItemKind::Sale);
        sub->SetNazov(item.description.mainLine);
        sub->SetVratnyObal(item.kind == TPOSOItemKind::EmptyPackagesRefund);
        sub->SetIndexPredajnejJednotky(0);
        sub->SetIndexTovarovejSkupiny(instance.dptNumber);
        sub->SetIndexDanovejHladiny(item.vatLevel);
        // Unit price and quantity are sent, not the line price, so a folded discount reaches the
        // register only through the changed unit price.
        sub->SetCena(item.unitPrice);
        sub->SetMnozstvo(item.quantity);
        talk.Add(OnlineTalk(instance, std::move(sub)));
        break;
    }
    case TPOSOItemKind::Discount: {
        auto sub = std::make_unique<TEEPrirazkaZlavaAltBCommand>(instance.eeType, instance.zobrazovanieCenyADaneDecimals);
        sub->SetAdjustType(1);
        sub->SetAdjustObject(0);
        sub->SetAdjustSource(1);
        // The discount is given as an amount: the value set here stays zero and item.price goes in
        // through SetHodnota.
        sub->SetSadzba(Currency());
        sub->SetHodnota(item.price);
        sub->SetAdjustMode(1);
        talk.Add(OnlineTalk(instance, std::move(sub)));
        break;
    }
    default:
        return;  // corrections and advance deductions send nothing
    }
}

// Sends one command for each tender class with a non-zero sum. With 20.00 on tender 1 and 3.00 on
// an id outside the setup, class 0 sends 3.00 first and class 1 then sends 20.00. When the sums
// are all zero, the request gets a talk without commands.
void BuildCash(TPOSSEuroEERequest& request, const TPOSOSalePayments& payments, TLumoEuroHwInstance& instance,
               bool cashIn)
{
    auto talk = NewTalk("POSSCash");
    const auto amounts = SplitPaymentsByTender(payments, instance.paymentsSetup);
    for (std::uint8_t tender = 0; tender < amounts.size(); ++tender) {
        if (amounts[tender] == Currency())
            continue;
        auto command = std::make_unique<TEEVkladVyberCommand>(instance.zobrazovanieCenyADaneDecimals,
                                                              instance.zobrazovanieCenyADaneDecimals);
        // The direction lies in this code alone, 0 for cash in and 1 for cash out; the sum is
        // passed on with the sign it has.
        command->SetTypOperacie(cashIn ? 0 : 1);
        command->SetTypMeny(0);
        command->SetDruhPlatidla(tender);
        command->SetSuma(amounts[tender]);
        talk->Add(Write(instance, std::move(command)));
    }
    request.SetTalk(std::move(talk));
}

// Queues the whole receipt up to its closing: tax print flag, open-sale probe, items with their
// texts, title, notes, footer, and last a read whose callback finishes the sale. The commands run
// in the order they are added, so a new step belongs before the finishing read.
void BuildSale(TPOSSEuroEERequest& request, const TPOSOSale& sale, TLumoEuroHwInstance& instance)
{
    auto talk = NewTalk("POSSSale");
    // Comes before the items so that the print setting is settled when the receipt starts.
    AddFlagsCheck(*talk, instance, instance.showVatOnSale);
    AddOpenSaleProbe(*talk, instance);
    for (const auto& item : BuildEuroEEItemList(sale.items, instance.eeType, instance.acceptZeroPricedItem)) {
        AddSaleItem(*talk, instance, item);
        // The texts follow their item directly, because the register has no other link between a
        // printed line and an item. Post lines go out unwrapped, the notes by the item's own print
        // mode.
        for (const auto& line : item.description.postLines)
            AddText(*talk, instance, line);
        AddNotes(*talk, instance, item.notes, instance.itemNotePrintMode);
    }
    // The title is printed after the items, wrapped to the width; an empty one adds no command.
    if (!sale.title.empty())
        AddWrapped(*talk, instance, sale.title);
    AddNotes(*talk, instance, sale.notes, instance.notePrintMode);
    for (const auto& line : sale.description.footerLines)
        AddText(*talk, instance, line);
    auto finish = FinishingRead(instance);
    // The finisher gets the address of the talk while it is still local. Moving the unique_ptr
    // into the request later hands over ownership without moving the object, so that address stays
    // valid. The tender sums are passed as paid, not yet fitted to a total.
    finish->SetData(std::make_unique<TLumoEuroSaleFinisher>(
        talk.get(), &instance, SplitPaymentsByTender(sale.payments, instance.paymentsSetup)));
    finish->SetOnAfterExchange(FinishSale);
    talk->Add(std::move(finish));
    request.SetTalk(std::move(talk));
}

// Builds an invoice payment in one of two ways: as the register's own invoice payment, or as
// ordinary items sold on the reserved VAT level. Both end in the same finishing read.
void BuildPayment(TPOSSEuroEERequest& request, const TPOSOPayment& payment, TLumoEuroHwInstance& instance)
{
    auto talk = NewTalk("POSSPayment");
    // The fallback text is converted to the device code page here, whereas the item's own text is
    // used as it came.
    const auto invoiceText = [&](const TPOSOPaymentItem& item) {
        return item.description.mainLine.empty()
                   ? devcommon::ToDeviceCodePage(TLumoEuroSupportedHw::InvoicePaymentText, instance.codePage())
                   : item.description.mainLine;
    };
    // Stays null on the invoice payment path, which reads no flags, so the finisher receives
    // either null or the command that was read.
    TEESystemFlagsCommand* flags = nullptr;
    if (instance.paymentAsInvoicePayment) {
        AddOpenSaleProbe(*talk, instance);
        for (const auto& item : payment.items) {
            auto sub = std::make_unique<TEEUhradaFakturyOnlSubCommand>(instance.eeType,
                                                                       instance.zobrazovanieCenyADaneDecimals);
            // The refund goes out as a flag beside the amount, whose sign is left alone.
            sub->SetVratenie(item->isRefund);
            sub->SetSuma(item->amount);
            sub->SetCisloFa(invoiceText(*item));
            talk->Add(OnlineTalk(instance, std::move(sub)));
        }
    } else {
        // The invoice amount sold as an item on the reserved level, its tax data not printed.
        flags = AddFlagsCheck(*talk, instance, false);
        AddOpenSaleProbe(*talk, instance);
        for (const auto& item : payment.items) {
            auto sub = NewItem(instance, item->isRefund);
            sub->SetNazov(invoiceText(*item));
            sub->SetVratnyObal(false);
            sub->SetIndexPredajnejJednotky(0);
            sub->SetIndexTovarovejSkupiny(instance.dptNumber);
            sub->SetIndexDanovejHladiny(instance.GetReservedVatLevel().id());
            // The full amount serves as unit price with a quantity of 1, so an invoice of 125.50
            // makes a line of 125.50.
            sub->SetCena(item->amount);
            sub->SetMnozstvo(Currency::fromInt(1));
            talk->Add(OnlineTalk(instance, std::move(sub)));
            // On this path the register sees just an item, so a printed line states that it is an
            // invoice payment or the return of one.
            AddWrapped(*talk, instance,
                       devcommon::ToDeviceCodePage(item->isRefund ? "VRÁCENÍ ÚHRADY FAKTURY" : "ÚHRADA FAKTURY",
                                        instance.codePage()));
        }
    }
    auto finish = FinishingRead(instance);
    // The finisher reads flags only after the exchange, when the command lives in the same talk;
    // both pointers therefore end together.
    finish->SetData(std::make_unique<TLumoEuroPaymentFinisher>(
        talk.get(), &instance, SplitPaymentsByTender(payment.payments, instance.paymentsSetup), flags));
    finish->SetOnAfterExchange(FinishPayment);
    talk->Add(std::move(finish));
    request.SetTalk(std::move(talk));
}

// The X and Z reports are one command that differs in the type code, 1 for Z and 0 for X.
void BuildDailyClosing(TPOSSEuroEERequest& request, TLumoEuroHwInstance& instance, bool reportZ)
{
    auto talk = NewTalk(reportZ ? "POSSReportZ" : "POSSReportX");
    auto command = std::make_unique<TEEDennaUzavierkaCommand>();
    command->SetTypUzavierky(reportZ ? 1 : 0);
    talk->Add(Write(instance, std::move(command)));
    request.SetTalk(std::move(talk));
}

// Serves both interval reports: range type 0 takes dates from EEDateText, 1 takes report numbers
// as decimal text. The limits are passed through unchanged, so the caller must format them to suit
// the range type.
void BuildIntervalClosing(TPOSSEuroEERequest& request, TLumoEuroHwInstance& instance, const char* name, bool detailed,
                          std::uint8_t rangeType, const std::string& from, const std::string& to)
{
    auto talk = NewTalk(name);
    auto command = std::make_unique<TEEIntervalovaUzavierkaCommand>();
    command->SetTypUzavierky(TLumoEuroSupportedHw::GetIntervalClosingType(detailed));
    command->SetTypRozsahu(rangeType);
    command->SetDolnaHranica(from);
    command->SetHornaHranica(to);
    talk->Add(Write(instance, std::move(command)));
    request.SetTalk(std::move(talk));
}

void BuildOpenDrawer(TPOSSEuroEERequest& request, TLumoEuroHwInstance& instance)
{
    auto talk = NewTalk("POSSOpenDrawer");
    auto command = std::make_unique<TEEOtvorenieZasuvkyCommand>();
    command->SetDummy1(0);
    command->SetDummy2(0);
    talk->Add(Write(instance, std::move(command)));
    request.SetTalk(std::move(talk));
}

// Ping and device query send the same read; the talk's name is what tells them apart.
void BuildIdentification(TPOSSEuroEERequest& request, TLumoEuroHwInstance& instance, const char* name)
{
    auto talk = NewTalk(name);
    talk->Add(Read(instance, std::make_unique<TEEReadIdentificationDataCommand>()));
    request.SetTalk(std::move(talk));
}

}  // namespace

// Picks the builder by operation type. Each static_cast relies on GetOperationType matching the
// object's real class, so a new case must cast to the class that reports that type.
void TLumoEuroSupportedHw::BuildEE(TPOSSEuroEERequest& request, const TPOSORequest& operation,
                                   TLumoEuroHwInstance& instance, std::string& error)
{
    using K = TPOSOOperationType;
    switch (operation.GetOperationType()) {
    case K::Ping: BuildIdentification(request, instance, "POSSPing"); break;
    case K::GetInfo: BuildIdentification(request, instance, "POSSGetInfo"); break;
    case K::Sale: BuildSale(request, static_cast<const TPOSOSale&>(operation), instance); break;
    case K::Payment: BuildPayment(request, static_cast<const TPOSOPayment&>(operation), instance); break;
    case K::CashIn: BuildCash(request, static_cast<const TPOSOCashIn&>(operation).payments, instance, true); break;
    case K::CashOut: BuildCash(request, static_cast<const TPOSOCashOut&>(operation).payments, instance, false); break;
    case K::ReportX: BuildDailyClosing(request, instance, false); break;
    case K::ReportZ: BuildDailyClosing(request, instance, true); break;
    // Report type 1 means detailed; any other value gives the type for a report that is not.
    case K::ReportIDate: {
        const auto& report = static_cast<const TPOSOReportIDate&>(operation);
        BuildIntervalClosing(request, instance, "POSSReportIDate", report.reportType == 1, 0,
                             EEDateText(report.dateFrom), EEDateText(report.dateTo));
        break;
    }
    case K::ReportINumber: {
        const auto& report = static_cast<const TPOSOReportINumber&>(operation);
        BuildIntervalClosing(request, instance, "POSSReportINumber", report.reportType == 1, 1,
                             std::to_string(report.numberFrom), std::to_string(report.numberTo));
        break;
    }
    case K::OpenDrawer: BuildOpenDrawer(request, instance); break;
    // Sets the error text alone and leaves the request's talk as it was.
    case K::ReportZCopy: error = UnsupportedText; break;
    default: break;  // display text, copies and the location: nothing to send
    }
}

// An EE request gets a single command that cancels the receipt, an ET request has its talk
// cleared, and a request of another type is left untouched.
void TLumoEuroSupportedHw::BuildResetTalk(TLumoEuroHwInstance& instance, TPOSSRequest& request)
{
    auto* ee = dynamic_cast<TPOSSEuroEERequest*>(&request);
    if (!ee) {
        if (auto* et = dynamic_cast<TPOSSEuroETRequest*>(&request))
            et->SetTalk(nullptr);
        return;
    }
    auto talk = NewTalk("POSSReset");
    talk->Add(OnlineTalk(instance, std::make_unique<TEEAnulaciaUctenkyOnlSubCommand>(instance.eeType)));
    ee->SetTalk(std::move(talk));
}

// Reorders yyyymmdd into ddmmyy by taking positions 6, 4 and 2, two digits each; the century is
// lost.
std::string TLumoEuroSupportedHw::EEDateText(TPOSODayNumber day)
{
    const std::string ymd = devstack::FormatDeviceDate(day);  // yyyymmdd
    // A day that does not format to eight digits yields an empty text, which also keeps the substr
    // calls within range.
    if (ymd.size() != 8)
        return {};
    return ymd.substr(6, 2) + ymd.substr(4, 2) + ymd.substr(2, 2);
}
