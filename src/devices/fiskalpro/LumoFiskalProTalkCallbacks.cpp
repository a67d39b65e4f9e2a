/*
 * Steers the talk of a document while it runs: judges answers, rewrites the total and inserts
 * commands that could not be known beforehand. The VAT answer sets the total, then the total's
 * answer triggers the payment groups, which are put in front of the close, so these exchanges must
 * come in that order. When the register reports that it is blocked, at the state check or at the
 * close, a command is inserted to ask for the blocking document, and the check of its answer
 * decides how the talk goes on or ends.
 */
#include "devices/fiskalpro/LumoFiskalProTalkCallbacks.h"

#include "deviceedge/DeviceText.h"
#include "devices/fiskalpro/LumoFiskalProHwInstance.h"

#include <cstdio>

namespace {

using namespace std::placeholders;

// These are positions in the tables of TFiPUtils, not codes. The first three go through CodeAt to
// become result codes; the state position is compared with what FindEKasaState finds.
constexpr int OkIndex = 5;
constexpr int BlockedIndex = 22;       // 0x25: blocked by this very document
constexpr int BlockedOtherIndex = 23;  // 0x2A: blocked by another erroneous document
constexpr int BlockedStateIndex = 6;   // eKasa state 6

int CodeAt(int index)
{
    return TFiPUtils::GetResultCode(index);
}

// Where a talk's close stands now; the end when it has none.
int ClosePosition(const TFiPTalk& talk)
{
    // Looked up anew for each insertion, because every command inserted before the close moves it
    // further back.
    const int at = talk.CloseTalk ? talk.IndexOf(talk.CloseTalk) : -1;
    return at >= 0 ? at : talk.Count();
}

}  // namespace

void TLumoFiskalProCommandTalkHolder::BeginCheck(TFiPCommand& command, bool& success, int& code, bool& stop,
                                                 std::string& message)
{
    message.clear();
    code = command.RsData().Code;
    success = code == CodeAt(OkIndex);
    stop = !success;
}

std::string TLumoFiskalProCommandTalkHolder::BlockingMessage(const TFiPCommand& errUid)
{
    const auto* answer = dynamic_cast<const TFiPFTERRUIDCommandRsData*>(&errUid.RsData());
    const std::string uid =
        answer ? devcommon::DeviceTextToUtf8(answer->uidChybnehoDokladu, TLumoFiskalProHwInstance::RegisterCodePage)
               : std::string();
    const auto error = answer ? answer->cisloChybyEKasa : 0;
    const std::string pattern = TFiPUtils::Text(FiPText::BlockingDocument);
    const std::string errorText = TFiPUtils::GetEKasaErrorTextOfCode(static_cast<int>(error));
    std::string out;
    // The pattern comes from the resources: fill it by hand, never through printf.
    std::size_t at = 0;
    // Placeholders are filled by position, whichever of the two letters they carry: identifier,
    // error number, then error text. With identifier A1 and error 7, "%s (%d)" becomes "A1 (7)"; a
    // percent sign before any other character is copied.
    int arg = 0;
    while (at < pattern.size()) {
        if (pattern[at] == '%' && at + 1 < pattern.size() && (pattern[at + 1] == 's' || pattern[at + 1] == 'd')) {
            out += arg == 0 ? uid : arg == 1 ? std::to_string(error) : errorText;
            ++arg;
            at += 2;
        } else {
            out += pattern[at++];
        }
    }
    return out;
}

TFiPCommandTalk::TCheckEvent TLumoFiskalProFTEKASASTATECommandTalkResultChecker::CheckEvent()
{
    // The event holds a plain pointer to this object, so the holder must live as long as the talk
    // can call it.
    return std::bind(&TLumoFiskalProFTEKASASTATECommandTalkResultChecker::Check, this, _1, _2, _3, _4, _5, _6);
}

void TLumoFiskalProFTEKASASTATECommandTalkResultChecker::Check(TFiPCommandTalk& sender, TFiPCommand& command,
                                                               bool& success, int& code, bool& stop,
                                                               std::string& message)
{
    BeginCheck(command, success, code, stop, message);
    if (!success)
        return;
    const int at = talk_.IndexOf(&sender);
    const auto* state = dynamic_cast<const TFiPFTEKASASTATECommandRsData*>(&command.RsData());
    int index = 0;
    if (!state || !TFiPUtils::FindEKasaState(static_cast<int>(state->statusEKasy), index) ||
        index != BlockedStateIndex)
        return;
    // Placed directly behind the state command, so the question is answered before any command of
    // the document itself is sent.
    TFiPCommandAssembler::InsertErrUid(
        talk_, at + 1,
        std::bind(&TLumoFiskalProFTEKASASTATECommandTalkResultChecker::CheckErrUid, this, _1, _2, _3, _4, _5, _6));
}

void TLumoFiskalProFTEKASASTATECommandTalkResultChecker::CheckErrUid(TFiPCommandTalk&, TFiPCommand& command,
                                                                     bool& success, int& code, bool& stop,
                                                                     std::string& message)
{
    BeginCheck(command, success, code, stop, message);
    if (code != CodeAt(OkIndex))
        return;
    const auto* answer = dynamic_cast<const TFiPFTERRUIDCommandRsData*>(&command.RsData());
    if (answer && talk_.UidTalk && talk_.UidTalk->Command) {
        // Both sides are bytes in the register's code page, as the identifier was converted when
        // the command was built, so they compare without conversion.
        const auto* uid = dynamic_cast<const TFiPFTUIDCommandRqData*>(&talk_.UidTalk->Command->RqData());
        // The register waits for this very document: send it.
        if (uid && uid->Value == answer->uidChybnehoDokladu)
            return;
    }
    // Reading the identifier worked, but it names another document or there is none to compare
    // with, so the good answer is turned into a failure.
    success = false;
    code = CodeAt(BlockedOtherIndex);
    stop = true;
    message = BlockingMessage(command);
}

TFiPCommandTalk::TExchangeEvent TLumoFiskalProFTVATINFOCommandTalkResultProcessor::ProcessEvent()
{
    return std::bind(&TLumoFiskalProFTVATINFOCommandTalkResultProcessor::Process, this, _1);
}

void TLumoFiskalProFTVATINFOCommandTalkResultProcessor::Process(TFiPCommandTalk& commandTalk)
{
    if (!talk_.TotalTalk || !commandTalk.Command)
        return;
    const auto* vat = dynamic_cast<const TFiPFTVATINFOCommandRsData*>(&commandTalk.Command->RsData());
    auto* total = talk_.TotalTalk->CommandAs<TFiPFTOTACommand>();
    // Each early return leaves the total from the request in place.
    if (!vat || !total || vat->Code != CodeAt(OkIndex))
        return;
    Currency sum;
    for (const auto& amount : vat->cenaSDphProIndex)
        sum += amount;
    // Amounts of 10.00 and 2.00 set the total to 12.00, or to -12.00 for a refund.
    total->Request().SetValue(refund_ ? -sum : sum);
}

TLumoFiskalProFTOTACommandTalkPaymentsProcessor::TLumoFiskalProFTOTACommandTalkPaymentsProcessor(
    TFiPTalk& talk, const TLumoFiskalProHwInstance& instance, const TPOSOSalePayments& payments)
    : TLumoFiskalProCommandTalkHolder(talk), instance_(instance)
{
    // Copies are kept, so the run does not depend on the request's payment list still existing.
    for (int i = 0; i < payments.Count(); ++i)
        payments_.push_back(*payments.Items(i));
}

TFiPCommandTalk::TExchangeEvent TLumoFiskalProFTOTACommandTalkPaymentsProcessor::ProcessEvent()
{
    return std::bind(&TLumoFiskalProFTOTACommandTalkPaymentsProcessor::Process, this, _1);
}

void TLumoFiskalProFTOTACommandTalkPaymentsProcessor::Process(TFiPCommandTalk& commandTalk)
{
    // Tender 1 is the primary tender; a setup without it still books change
    // and unknown tenders to number 1, with an empty reference.
    const auto* primary = instance_.paymentsSetup.FindById(TLumoFiskalProPaymentsSetup::PrimaryId);
    const std::uint8_t primaryId = TLumoFiskalProPaymentsSetup::PrimaryId;
    // The symbols of the configuration go out in windows-1250 like every
    // text the register is handed unconverted.
    const std::string primarySymbol =
        primary ? devcommon::NativeText(primary->Name, TLumoFiskalProHwInstance::RegisterCodePage) : std::string();
    Currency paid;
    Currency cash;
    for (const auto& payment : payments_) {
        paid += payment.amount;
        const auto* tender = instance_.paymentsSetup.FindById(payment.paymentId);
        if (!tender || tender->Code == primaryId) {
            cash += payment.amount;
            continue;
        }
        TFiPCommandAssembler::InsertPaymentGroup(talk_, ClosePosition(talk_), devcommon::NativeText(tender->Name, TLumoFiskalProHwInstance::RegisterCodePage),
                                                 payment.amount, payment.paymentId);
    }
    const auto* totalCommand = commandTalk.CommandAs<TFiPFTOTACommand>();
    const Currency total = totalCommand ? totalCommand->Request().Value : Currency();
    // What the payments leave open goes to the primary tender: a total of 10.00 with 4.00 paid by
    // tender 3 leaves 6.00. An overpaid total leaves nothing, while for a negative total the
    // signed difference is taken, -12.00 with -10.00 paid leaving -2.00.
    Currency rest;
    if (total >= Currency())
        rest = total > paid ? total - paid : Currency();
    else
        rest = total - paid;
    cash += rest;
    if (cash != Currency())
        TFiPCommandAssembler::InsertPaymentGroup(talk_, ClosePosition(talk_), primarySymbol, cash, primaryId);
    // Inserted even when there is no payment group, and last, so it stands right before the close.
    TFiPCommandAssembler::InsertPaymentEnd(talk_, ClosePosition(talk_));
}

TFiPCommandTalk::TCheckEvent TLumoFiskalProFTCLOSECommandTalkResultChecker::CheckEvent()
{
    return std::bind(&TLumoFiskalProFTCLOSECommandTalkResultChecker::Check, this, _1, _2, _3, _4, _5, _6);
}

void TLumoFiskalProFTCLOSECommandTalkResultChecker::Check(TFiPCommandTalk& sender, TFiPCommand& command,
                                                          bool& success, int& code, bool& stop, std::string& message)
{
    BeginCheck(command, success, code, stop, message);
    if (code != CodeAt(BlockedIndex))
        return;
    // Blocked is made a success for the moment, since stopping here would skip the two inserted
    // commands that find out why.
    success = true;
    stop = false;
    message.clear();
    const int at = talk_.IndexOf(&sender);
    TFiPCommandAssembler::InsertEKasaState(talk_, at + 1, {});
    TFiPCommandAssembler::InsertErrUid(
        talk_, at + 2,
        std::bind(&TLumoFiskalProFTCLOSECommandTalkResultChecker::CheckErrUid, this, _1, _2, _3, _4, _5, _6));
}

void TLumoFiskalProFTCLOSECommandTalkResultChecker::CheckErrUid(TFiPCommandTalk&, TFiPCommand& command,
                                                                bool& success, int& code, bool& stop,
                                                                std::string& message)
{
    BeginCheck(command, success, code, stop, message);
    if (code != CodeAt(OkIndex))
        return;
    // The failure is reported here instead of at the close, on the command whose answer holds the
    // blocking document's identifier, where FillResult reads it.
    success = false;
    code = CodeAt(BlockedIndex);
    stop = true;
    message = BlockingMessage(command);
}
