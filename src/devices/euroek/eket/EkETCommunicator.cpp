#include "devices/euroek/eket/EkETCommunicator.h"

#include "devices/euroek/eket/EkETCommands.h"
#include "platform/DateTime.h"

#include <exception>

std::int32_t EkETBaudRate(std::uint8_t speedCode)
{
    // A configuration without a speed keeps the code 0: the register's usual 9600.
    return devstack::OfferedBaudRate(speedCode, {EkETSpeed9600, EkETSpeed38400}, EkETSpeed9600);
}

std::uint8_t EkETSpeedOfBaudRate(std::int32_t baud)
{
    return devstack::OfferedOrdinal(baud, {EkETSpeed9600, EkETSpeed38400}, EkETSpeed9600);
}

// --- communicator ---

TEkETCommunicator::TEkETCommunicator(const std::string& portName, std::uint8_t speedCode, std::uint32_t rsWait)
    : RsWait(rsWait), line_(portName, EkETBaudRate(speedCode), EkETLineSettings)
{
}

TEkETTalkResult TEkETCommunicator::GetTalkResult(const TEkETTalk& talk)
{
    if (talk.Count() == 0)
        return TEkETTalkResult::notSent;
    const auto failed = [](const TEkETCommandTalk* t) {
        return t && (t->Result == TEkETTalkResult::error || t->Result == TEkETTalkResult::missingResponse);
    };
    if (failed(talk.ConnectTalk))
        return TEkETTalkResult::error;
    for (int i = 0; i < talk.Count(); ++i)
        if (failed(&talk.Items(i)))
            return TEkETTalkResult::error;
    return TEkETTalkResult::ok;
}

void TEkETCommunicator::ExecuteCommandTalk(TEkETCommandTalk& commandTalk)
{
    bool arrived = false;
    if (commandTalk.OnBeforeExchange)
        commandTalk.OnBeforeExchange(commandTalk);
    try {
        commandTalk.SetRqAt(platform::Now());
        TEkETCommand* command = commandTalk.Command();
        const std::string request = command ? command->GetRequestText() : std::string();
        line_.DiscardInput();
        line_.WriteRequest(request);
        const std::string answer = line_.ReadResponse(RsWait);
        arrived = !answer.empty();
        if (arrived) {
            commandTalk.SetRsAt(platform::Now());
            commandTalk.SetReceived(answer);
        }
    } catch (const TEkETException&) {
        throw;
    } catch (const std::exception& e) {
        commandTalk.SetResult(TEkETTalkResult::error);
        commandTalk.SetReport(e.what());
        throw TEkETException(e.what());
    }
    if (!arrived) {
        commandTalk.SetResult(TEkETTalkResult::missingResponse);
        commandTalk.SetReport(TEkETUtils::Text(EkETText::NoResponse));
        TEkETUtils::Raise(EkETText::NoResponse);
    }
    if (commandTalk.OnAfterExchange)
        commandTalk.OnAfterExchange(commandTalk);
}

void TEkETCommunicator::Execute(TEkETTalk& talk)
{
    line_.Reopen();

    std::exception_ptr failure;
    const auto run = [&](TEkETCommandTalk* commandTalk) {
        try {
            ExecuteCommandTalk(*commandTalk);
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    };

    if (talk.Count() > 0 && run(talk.ConnectTalk)) {
        bool skipList = false;
        if (talk.LeadingFiscalInfoTalk) {
            if (!run(talk.LeadingFiscalInfoTalk)) {
                skipList = true;
            } else {
                auto* info = dynamic_cast<TEkETGetFiscalInfoCommand*>(talk.LeadingFiscalInfoTalk->Command());
                skipList = info && info->Response().receiptStatus != eketRsRegistered;
            }
        }
        if (!skipList) {
            // The count is read anew: a command talk may add to the list.
            for (int i = 0; i < talk.Count(); ++i)
                if (!run(&talk.Items(i)))
                    break;
            if (talk.TrailingFiscalInfoTalk)
                run(talk.TrailingFiscalInfoTalk);
        }
        run(talk.DisconnectTalk);
    }

    talk.SetResult(GetTalkResult(talk));
    line_.Close();
    if (line_.IsOpen())
        line_.Close();
    if (failure)
        std::rethrow_exception(failure);
}
