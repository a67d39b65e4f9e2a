#include "devices/efox/profis/PfCommunicator.h"

#include "devices/common/CfgXml.h"

TPfCommunicator::TPfCommunicator(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::int32_t rsWait)
    : line_(std::make_unique<devstack::TSerialLine>(portNumber, baudOrdinal, PfLineSettings)), rsWait_(rsWait)
{
}

TPfCommunicator::~TPfCommunicator() = default;

TTalkResult TPfCommunicator::GetTalkResult(const TPfTalk& talk)
{
    if (talk.Count() == 0)
        return TTalkResult::notSent;
    for (int i = 0; i < talk.Count(); ++i)
        if (talk.Items(i).Result() == TTalkResult::error)
            return TTalkResult::error;
    return TTalkResult::ok;
}

void TPfCommunicator::Execute(TPfTalk& talk)
{
    line_->Reopen();
    struct Closer {
        devstack::TSerialLine& line;
        ~Closer() { line.Close(); }
    } closer{*line_};
    struct ResultSetter {
        TPfTalk& talk;
        ~ResultSetter() { talk.SetResult(GetTalkResult(talk)); }
    } setter{talk};

    if (talk.Count() == 0)
        return;
    ExecuteCommandTalk(talk.ConnectTalk());
    try {
        // Count is read again after every command talk: the drawer check
        // inserts a command behind the running one.
        for (int i = 0; i < talk.Count(); ++i)
            ExecuteCommandTalk(talk.Items(i));
    } catch (...) {
        try {
            ExecuteCommandTalk(talk.DisconnectTalk());
        } catch (const std::exception&) {
            // The first failure is the one to report.
        }
        throw;
    }
    ExecuteCommandTalk(talk.DisconnectTalk());
}

std::string TPfCommunicator::Exchange(const std::string& request)
{
    // A late answer to an earlier command must not be read as this one's.
    line_->DiscardInput();
    line_->WriteRequest(request);
    return line_->ReadResponse(devcfg::WaitMs(rsWait_));
}

void TPfCommunicator::ExecuteCommandTalk(TPfCommandTalk& commandTalk)
{
    if (const auto& before = commandTalk.OnBeforeExchange())
        before(commandTalk);
    try {
        commandTalk.SetRqAt(platform::Clock::localNow());
        const std::string answer = Exchange(commandTalk.GetRequestText());
        if (commandTalk.Command()) {
            commandTalk.SetRsAt(platform::Clock::localNow());
            commandTalk.SetReceived(answer);
        }
    } catch (const TPfException&) {
        throw;
    } catch (const std::exception& e) {
        commandTalk.SetResult(TTalkResult::error);
        commandTalk.SetReport(e.what());
        throw TPfException(e.what());
    }
    if (const auto& after = commandTalk.OnAfterExchange())
        after(commandTalk);
}
