#include "devices/euro/ee/EECommunicator.h"

namespace {

TTalkResult ResultOf(const std::vector<TTalkResult>& results)
{
    bool anyOk = false;
    for (auto r : results) {
        if (r == TTalkResult::error || r == TTalkResult::missingResponse)
            return TTalkResult::error;
        anyOk = anyOk || r == TTalkResult::ok;
    }
    return anyOk ? TTalkResult::ok : TTalkResult::notSent;
}

}  // namespace

TEECommunicator::TEECommunicator(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::uint32_t rsWait)
    : line_(portNumber, baudOrdinal, EELine::Settings), rsWait_(rsWait)
{
}

void TEECommunicator::Execute(TEETalk& talk)
{
    line_.Reopen();
    const auto finish = [&] {
        std::vector<TTalkResult> results;
        for (int i = 0; i < talk.Count(); ++i)
            results.push_back(talk.Items(i).result());
        talk.SetResult(talk.Count() == 0                        ? TTalkResult::notSent
                       : ResultOf(results) == TTalkResult::error ? TTalkResult::error
                                                                 : TTalkResult::ok);
        line_.Close();
    };
    try {
        for (int i = 0; i < talk.Count(); ++i)
            ExecuteCommandTalk(talk.Items(i));
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TEECommunicator::ExecuteCommandTalk(TEECommandTalk& commandTalk)
{
    const auto finish = [&] {
        std::vector<TTalkResult> results;
        for (int i = 0; i < commandTalk.GetPacketTalkCount(); ++i)
            results.push_back(commandTalk.GetPacketTalk(i).result());
        commandTalk.SetResult(ResultOf(results));
    };
    try {
        const int count = commandTalk.GetPacketTalkCount();
        for (int i = 0; i < count; ++i) {
            auto& packetTalk = commandTalk.GetPacketTalk(i);
            try {
                if (i == 0 && TEEUtils::SendsBreak(commandTalk.eeModel()))
                    line_.SendBreak(EELine::Break);
                ExecutePacketTalk(packetTalk);
            } catch (const TEEException&) {
                throw;
            } catch (const std::exception& e) {
                packetTalk.SetResult(TTalkResult::error);
                packetTalk.SetReport(e.what());
                throw TEEException(e.what());
            }
            if (commandTalk.stop())
                break;
        }
        if (commandTalk.OnAfterExchange())
            commandTalk.OnAfterExchange()(commandTalk);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TEECommunicator::ExecutePacketTalk(TEEPacketTalk& packetTalk)
{
    packetTalk.SetRqAt(platform::Clock::localNow());
    line_.DiscardInput();
    line_.WriteRequest(packetTalk.GetSentFrame());
    if (!packetTalk.response())
        return;
    const std::string answer = line_.ReadResponse(rsWait_);
    packetTalk.SetRsAt(platform::Clock::localNow());
    packetTalk.SetReceived(answer);
}
