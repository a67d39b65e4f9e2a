#pragma once
// Runs a talk of a command stack on one serial line: writes each command,
// reads the answer when the command gets one, and lets the command check it.
// The first failed command talk ends the run; the talk keeps what was done
// so that its communication log shows it.
#include "devices/common/CommandStack.h"
#include "devices/common/SerialLine.h"

#include <QDateTime>
#include <cstdint>

namespace devstack {

// Family traits F add: static constexpr TSerialTimeouts Timeouts.
template <class F>
class TSerialCommunicator {
public:
    TSerialCommunicator(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::uint32_t rsWait)
        : RsWait(rsWait), line_(portNumber, baudOrdinal, F::Timeouts)
    {
    }
    virtual ~TSerialCommunicator() = default;

    // Raises TSerialPortError when the port cannot be opened (the talk stays
    // notSent) and the family's exception when a command talk fails.
    void Execute(TTalk<F>& talk)
    {
        if (!line_.IsOpen())
            line_.Open();
        try {
            for (int i = 0; i < talk.Count(); ++i)
                ExecuteCommandTalk(talk.Items(i));
        } catch (...) {
            talk.SetResult(GetTalkResult(talk));
            throw;
        }
        talk.SetResult(GetTalkResult(talk));
    }

    void ExecuteCommandTalk(TCommandTalk<F>& commandTalk)
    {
        try {
            commandTalk.SetRqAt(QDateTime::currentDateTime());
            TCommand<F>* command = commandTalk.Command();
            const bool readAnswer =
                command && dynamic_cast<TNoneCommandRsData<F>*>(&command->RsData()) == nullptr;
            std::string answer;
            if (command)
                answer = Exchange(*command, readAnswer);
            if (command) {
                commandTalk.SetRsAt(QDateTime::currentDateTime());
                commandTalk.SetReceived(answer);
            }
        } catch (const TStackException<F>&) {
            throw;
        } catch (const std::exception& e) {
            commandTalk.SetResult(TTalkResult::error);
            commandTalk.SetReport(e.what());
            throw TStackException<F>(e.what());
        }
        if (commandTalk.OnAfterExchange())
            commandTalk.OnAfterExchange()(commandTalk);
    }

    std::string Exchange(TCommand<F>& command, bool readAnswer)
    {
        const std::string request = command.GetRequestText();
        line_.DiscardInput();
        line_.WriteRequest(request);
        return readAnswer ? line_.ReadResponse(static_cast<std::uint16_t>(RsWait & 0xFFFF)) : std::string();
    }

    TSerialLine& Line() { return line_; }

    std::uint32_t RsWait;

private:
    TSerialLine line_;
};

// The talk a hardware instance passes through its communicator holder.
template <class F>
class TCommunicatorUseTicketData {
public:
    void SetTalk(TTalk<F>* talk) { Talk = talk; }
    TTalk<F>* Talk = nullptr;
};

}  // namespace devstack
