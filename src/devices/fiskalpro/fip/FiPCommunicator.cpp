#include "devices/fiskalpro/fip/FiPCommunicator.h"

#include <cctype>

namespace {

// The number of a configured port name ("COM3" or "3"); 0 for any other text,
// which no port answers to.
std::uint8_t PortNumberOf(const std::string& portName)
{
    std::string digits = portName;
    if (digits.size() > 3 && (digits.compare(0, 3, "COM") == 0 || digits.compare(0, 3, "com") == 0))
        digits = digits.substr(3);
    if (digits.empty() || digits.size() > 3)
        return 0;
    int number = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return 0;
        number = number * 10 + (c - '0');
    }
    return number <= 255 ? static_cast<std::uint8_t>(number) : 0;
}

}  // namespace

TFiPCommunicator::TFiPCommunicator(const std::string& portName, std::uint8_t baudOrdinal, std::int32_t rsWait)
    : RsWait(rsWait), line_(PortNumberOf(portName), baudOrdinal, Timeouts)
{
}

TFiPCommunicator::~TFiPCommunicator()
{
    line_.Close();
}

void TFiPCommunicator::Execute(TFiPTalk& talk)
{
    line_.Close();
    line_.Open();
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
    text.clear();
    missing = true;
    const int wait = RsWait > 0 ? RsWait : 0;
    if (wait <= 0xFFFF) {
        text = line_.ReadResponse(static_cast<std::uint16_t>(wait));
    } else {
        // The whole wait counts, also beyond 65535 ms: wait for the first
        // byte here, then let the line take the answer up to its quiet gap.
        if (line_.WaitForData(wait, Timeouts.QuietMs) <= 0)
            return;
        text = line_.ReadResponse(0);
    }
    missing = text.empty();
}
