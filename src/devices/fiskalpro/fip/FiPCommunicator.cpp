#include "devices/fiskalpro/fip/FiPCommunicator.h"

#include "devices/common/CfgXml.h"

TFiPCommunicator::TFiPCommunicator(const std::string& portName, std::uint8_t baudOrdinal, std::int32_t rsWait)
    : RsWait(rsWait), line_(portName, devstack::BaudRateOfOrdinal(baudOrdinal), LineSettings)
{
}

TFiPCommunicator::~TFiPCommunicator()
{
    line_.Close();
}

void TFiPCommunicator::Execute(TFiPTalk& talk)
{
    line_.Reopen();
    try {
        int index = -1;
        while (index < talk.Count() - 1) {
            ++index;
            TFiPCommandTalk& commandTalk = talk.Items(index);
            ExecuteCommandTalk(commandTalk);
            if (commandTalk.Stop)
                break;
        }
    } catch (...) {
        talk.SetState(GetFiPTalkResult(talk));
        line_.Close();
        throw;
    }
    talk.SetState(GetFiPTalkResult(talk));
    line_.Close();
}

void TFiPCommunicator::ExecuteCommandTalk(TFiPCommandTalk& commandTalk)
{
    if (commandTalk.OnBeforeExchange)
        commandTalk.OnBeforeExchange(commandTalk);
    bool missing = true;
    try {
        commandTalk.SetRqAt(platform::Clock::localNow());
        std::string received;
        if (commandTalk.Command)
            Exchange(*commandTalk.Command, missing, received);
        if (!missing) {
            commandTalk.SetRsAt(platform::Clock::localNow());
            commandTalk.SetReceived(received);
        }
    } catch (const TFiPException&) {
        throw;
    } catch (const std::exception& e) {
        commandTalk.SetState(TFiPTalkState::error);
        commandTalk.SetMessage(e.what());
        throw TFiPException(e.what());
    }
    if (missing) {
        const std::string text = TFiPUtils::Text(FiPText::MissingResponse);
        commandTalk.SetState(TFiPTalkState::missingResponse);
        commandTalk.SetMessage(text);
        throw TFiPException(text);
    }
    if (commandTalk.OnAfterExchange)
        commandTalk.OnAfterExchange(commandTalk);
}

void TFiPCommunicator::Exchange(TFiPCommand& command, bool& missing, std::string& received)
{
    WriteRequest(command.GetRequestText());
    ReadResponse(received, missing);
}

void TFiPCommunicator::WriteRequest(const std::string& text)
{
    // A late answer of an earlier command must never be taken for this one.
    line_.DiscardInput();
    line_.WriteRequest(text);
}

void TFiPCommunicator::ReadResponse(std::string& text, bool& missing)
{
    text = line_.ReadResponse(devcfg::WaitMs(RsWait));
    missing = text.empty();
}
