#include "devices/euro/et/ETCommunicator.h"

TETCommunicator::TETCommunicator(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::uint32_t rsWait)
    : line_(portNumber, baudOrdinal, ETLine::Settings), rsWait_(rsWait)
{
}

void TETCommunicator::Execute(TETTalk& talk)
{
    line_.Reopen();
    const auto finish = [&] {
        bool failed = false;
        for (int i = 0; i < talk.Count(); ++i)
            failed = failed || talk.Items(i).result() == TTalkResult::error;
        talk.SetResult(talk.Count() == 0 ? TTalkResult::notSent : failed ? TTalkResult::error : TTalkResult::ok);
        line_.Close();
    };
    if (talk.Count() == 0) {
        finish();
        return;
    }
    try {
        try {
            ExecuteCommandTalk(talk.ConnectTalk());
            for (int i = 0; i < talk.Count(); ++i)
                ExecuteCommandTalk(talk.Items(i));
        } catch (...) {
            try {
                ExecuteCommandTalk(talk.DisconnectTalk());
            } catch (const std::exception&) {
                // The first failure is the one that counts.
            }
            throw;
        }
        ExecuteCommandTalk(talk.DisconnectTalk());
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TETCommunicator::ExecuteCommandTalk(TETCommandTalk& commandTalk)
{
    if (commandTalk.OnBeforeExchange())
        commandTalk.OnBeforeExchange()(commandTalk);
    try {
        commandTalk.SetRqAt(platform::Clock::localNow());
        line_.DiscardInput();
        line_.WriteRequest(commandTalk.GetRequestText());
        const std::string answer = line_.ReadResponse(rsWait_);
        commandTalk.SetRsAt(platform::Clock::localNow());
        commandTalk.SetReceived(answer);
    } catch (const TEEException&) {
        throw;
    } catch (const std::exception& e) {
        commandTalk.SetResult(TTalkResult::error);
        commandTalk.SetReport(e.what());
        throw TEEException(e.what());
    }
    if (commandTalk.OnAfterExchange())
        commandTalk.OnAfterExchange()(commandTalk);
}
