/*
 * Runs an EkET talk over a serial line by handing it to a generic runner that two hooks adapt to
 * the register. The constructor turns the speed code into a baud rate and builds the line before
 * the runner that receives it. Execute reads RsWait at the call, so a changed wait applies from
 * the next talk on.
 */
#include "devices/euroek/eket/EkETCommunicator.h"

#include "devices/euroek/eket/EkETCommands.h"


std::int32_t EkETBaudRate(std::uint8_t speedCode)
{
    // A configuration without a speed keeps the code 0: the register's usual 9600.
    return devstack::OfferedBaudRate(speedCode, EkETOfferedSpeeds);
}

std::uint8_t EkETSpeedOfBaudRate(std::int32_t baud)
{
    return devstack::OfferedOrdinal(baud, EkETOfferedSpeeds);
}

// --- communicator ---

namespace {

devstack::TTalkRunOptions<TEkETTalk> RunOptions()
{
    devstack::TTalkRunOptions<TEkETTalk> options;
    options.missingResponseText = TEkETUtils::Text(EkETText::NoResponse);
    options.connectCounts = true;
    // The list runs only while the register holds no other receipt open.
    options.beforeItems = [](TEkETTalk& talk, const auto& run) {
        if (!talk.LeadingFiscalInfoTalk)
            return true;
        if (!run(*talk.LeadingFiscalInfoTalk))
            return false;
        auto* info = dynamic_cast<TEkETGetFiscalInfoCommand*>(talk.LeadingFiscalInfoTalk->Command());
        // A command of another type in this slot makes the cast null and lets the list run; a
        // fiscal info answer must report eketRsRegistered.
        return !info || info->Response().receiptStatus == eketRsRegistered;
    };
    options.afterItems = [](TEkETTalk& talk, const auto& run) {
        if (talk.TrailingFiscalInfoTalk)
            run(*talk.TrailingFiscalInfoTalk);
    };
    return options;
}

}  // namespace

TEkETCommunicator::TEkETCommunicator(const std::string& portName, std::uint8_t speedCode, std::uint32_t rsWait)
    : RsWait(rsWait), line_(portName, EkETBaudRate(speedCode), EkETLineSettings), runner_(line_, RunOptions())
{
}

void TEkETCommunicator::Execute(TEkETTalk& talk)
{
    runner_.Execute(talk, RsWait);
}
