/*
 * Completes EE receipts from inside their own running talk. Events attached to command talks cast
 * the sender's data object and command back to concrete types, read what the register answered,
 * and insert or append further command talks to the same TEETalk. Payments can only be built once
 * the register's total is known, so they are appended here and not when the receipt is composed.
 * The data objects hold plain pointers to the talk and the instance, which must therefore outlive
 * the exchange. Each event drops its sender's data when done.
 */
#include "devices/euro/LumoEuroFinishers.h"

#include "deviceedge/SerialLine.h"
#include "devices/euro/LumoEuroHwInstance.h"
#include "devices/euro/ee/EEInfoCommands.h"
#include "devices/euro/ee/EEOnlineCommands.h"

#include <cmath>

namespace euro_finishers {

namespace {

// Acknowledgement results of the probe.
constexpr TEEAckResult AckOk = 0;
constexpr TEEAckResult AckNoSaleStarted = 16;
constexpr std::size_t AckFrameLength = 7;

// Finds the exchange by the address of its response object, not by content, so the packet must be
// the very one the talk holds; -1 means it belongs to none of them.
int ExchangeOf(const TEECommandTalk& talk, const TEEPacket& packet)
{
    for (int i = 0; i < talk.GetPacketTalkCount(); ++i)
        if (talk.GetPacketTalk(i).response() == &packet)
            return i;
    return -1;
}

// Payments fitted to the register's total, or the end of sale, appended.
void AppendPayments(TEETalk& talk, const TLumoEuroHwInstance& instance, TEuroTenderAmounts amounts,
                    const TEEPCOnlineCurrentSaleInfoCommand& totals)
{
    // The raw value counts ten-thousandths: 12.34 becomes 123400. Rounding matters because the
    // product of a double can land just under the whole number, and truncation would lose a unit.
    const Currency total = Currency::fromRaw(static_cast<std::int64_t>(std::llround(totals.celkovaSumaPredaja * 10000.0)));
    // The amounts came in by value, so fitting them leaves the finisher's own figures as they
    // were.
    FitPaymentsToTotal(amounts, total);
    const Currency zero;
    // Tender 0 goes last. With 5.00 in tender 1, nothing in 2 and 3.00 in 0, two talks are added:
    // tender 1, then tender 0.
    for (std::uint8_t tender : {1, 2, 0})
        if (amounts[tender] > zero)
            talk.Add(MakePlatbaTalk(tender, instance, amounts[tender]));
    // With nothing to pay the loop added no payment, so an explicit end of sale takes its place.
    if (amounts[0] == zero && amounts[1] == zero && amounts[2] == zero) {
        auto end = OnlineTalk(instance, std::make_unique<TEEUkonceniePredajaOnlSubCommand>(instance.eeType));
        end->GetPacketTalk(0).SetOnReceived(TrimDoubleAck);
        talk.Add(std::move(end));
    }
}

std::unique_ptr<TEECommandTalk> FiscalDataTalk(const TLumoEuroHwInstance& instance)
{
    return std::make_unique<TEEReadCommandTalk>(instance.eeType, instance.eeNumber,
                                                std::make_unique<TEEReadFiscalSaleDataCommand>());
}

}  // namespace

// Chooses the layout by the same test as NewReadFlags, which is what lets the data of a flags read
// be handed to a flags write of the same model. Change both tests together.
std::unique_ptr<TEESystemFlagsCommand> NewWriteFlags(TEEModel model)
{
    if (TEEUtils::UsesFlagsLayoutA(model))
        return std::make_unique<TEEWriteSystemFlagsAltACommand>(model);
    return std::make_unique<TEEWriteSystemFlagsAltBCommand>(model);
}

std::unique_ptr<TEESystemFlagsCommand> NewReadFlags(TEEModel model)
{
    if (TEEUtils::UsesFlagsLayoutA(model))
        return std::make_unique<TEEReadSystemFlagsAltACommand>(model);
    return std::make_unique<TEEReadSystemFlagsAltBCommand>(model);
}

std::unique_ptr<TEECommandTalk> OnlineTalk(const TLumoEuroHwInstance& instance,
                                           std::unique_ptr<TEEOnlineSubCommand> subCommand)
{
    return std::make_unique<TEEWriteCommandTalk>(
        instance.eeType, instance.eeNumber, std::make_unique<TEEOnlineCommCommand>(false, std::move(subCommand)));
}

void CheckNoOpenSale(TEECommandTalk& talk, TEEAckPacket& packet, TEEAckPacketData& payload, bool& ok, bool& stop)
{
    // Preset to failure, so a packet that matches neither of the two expected exchanges refuses
    // the receipt and ends the probe.
    ok = false;
    stop = true;
    switch (ExchangeOf(talk, packet)) {
    case 0:
        ok = payload.result() == AckOk;
        // Cleared whatever the result was; a refused register number is carried by ok alone.
        stop = false;
        break;
    case 1:
        // Success is inverted here: 16 passes, while a plain 0 means the announcement was accepted
        // and counts as failed.
        ok = payload.result() == AckNoSaleStarted;
        stop = true;
        break;
    default:
        break;
    }
}

void CheckShowVat(TEECommandTalk& sender)
{
    auto* checker = dynamic_cast<TLumoEuroShowVatChecker*>(sender.data());
    auto* flags = dynamic_cast<TEESystemFlagsCommand*>(&sender.command());
    // The kind is tested as well because write commands share this base class and would pass the
    // cast.
    if (checker && flags && checker->talk && checker->hwInstance &&
        flags->GetCommandKind() == EECmd::SystemFlagsRead && flags->tlacDanovychUdajov != checker->showVat) {
        const TLumoEuroHwInstance& instance = *checker->hwInstance;
        auto write = NewWriteFlags(instance.eeType);
        // The register's own flags are taken over first and the one flag set afterwards, so the
        // rest go back as they were read.
        write->SetData(flags->GetData());
        write->SetTlacDanovychUdajov(checker->showVat);
        auto writeTalk = std::make_unique<TEEWriteCommandTalk>(instance.eeType, instance.eeNumber, std::move(write));
        writeTalk->SetData(std::make_unique<TLumoEuroVatShowSetter>(checker->hwInstance));
        writeTalk->SetOnAfterExchange(WaitAfterFlagsWrite);
        // Placed directly behind the read, ahead of the command talks already queued, so that
        // those run with the flag written.
        checker->talk->Insert(checker->talk->IndexOf(&sender) + 1, std::move(writeTalk));
    }
    // Must stay last: checker points into the data that is dropped here.
    sender.SetData(nullptr);
}

void WaitAfterFlagsWrite(TEECommandTalk& sender)
{
    if (auto* setter = dynamic_cast<TLumoEuroVatShowSetter*>(sender.data()); setter && setter->hwInstance)
        devstack::SleepMs(setter->hwInstance->writeSystemFlagsRecoveryInterval);
    sender.SetData(nullptr);
}

void FinishSale(TEECommandTalk& sender)
{
    auto* finisher = dynamic_cast<TLumoEuroSaleFinisher*>(sender.data());
    auto* totals = dynamic_cast<TEEPCOnlineCurrentSaleInfoCommand*>(&sender.command());
    if (finisher && totals && finisher->talk && finisher->hwInstance) {
        AppendPayments(*finisher->talk, *finisher->hwInstance, finisher->amounts, *totals);
        // Queued behind the payments or the end of sale, so the fiscal data is read after them.
        finisher->talk->Add(FiscalDataTalk(*finisher->hwInstance));
    }
    sender.SetData(nullptr);
}

void FinishPayment(TEECommandTalk& sender)
{
    auto* finisher = dynamic_cast<TLumoEuroPaymentFinisher*>(sender.data());
    if (finisher && finisher->talk && finisher->hwInstance) {
        const TLumoEuroHwInstance& instance = *finisher->hwInstance;
        // Only the payments depend on the totals; unlike in FinishSale, the steps below are added
        // even when the sender carried another command.
        if (auto* totals = dynamic_cast<TEEPCOnlineCurrentSaleInfoCommand*>(&sender.command()))
            AppendPayments(*finisher->talk, instance, finisher->amounts, *totals);
        // Null when no flags were read before the receipt, and then nothing is written back. The
        // pointer is not owned here, so that read command must still exist at this point.
        if (finisher->flagsCommand) {
            auto write = NewWriteFlags(instance.eeType);
            write->SetData(finisher->flagsCommand->GetData());
            write->SetTlacDanovychUdajov(true);
            finisher->talk->Add(std::make_unique<TEEWriteCommandTalk>(instance.eeType, instance.eeNumber, std::move(write)));
        }
        finisher->talk->Add(FiscalDataTalk(instance));
    }
    sender.SetData(nullptr);
}

void TrimDoubleAck(std::string& received)
{
    // Two frames of 7 bytes make 14, of which bytes 7 to 13 stay. Any other length passes
    // unchanged, so a single or partial answer is kept whole.
    if (received.size() == 2 * AckFrameLength)
        received = received.substr(AckFrameLength);
}

std::unique_ptr<TEECommandTalk> MakePlatbaTalk(std::uint8_t tender, const TLumoEuroHwInstance& instance, Currency amount)
{
    auto payment = std::make_unique<TEEPlatbaOnlSubCommand>(instance.eeType, instance.zobrazovanieCenyADaneDecimals);
    payment->SetSuma(amount);
    payment->SetSposobPlatby(tender);
    payment->SetTypMeny(0);
    auto talk = OnlineTalk(instance, std::move(payment));
    talk->GetPacketTalk(0).SetOnReceived(TrimDoubleAck);
    return talk;
}

}  // namespace euro_finishers
