#pragma once
// Runs a talk of a command stack on one serial line: writes each command,
// reads the answer when the command gets one, and lets the command check it.
// The first failed command talk ends the run; the talk keeps what was done
// so that its communication log shows it.
#include "devices/common/CommandStack.h"
#include "devices/common/SerialLine.h"

#include <cstdint>
#include <memory>
#include <string>

namespace devstack {

// Family traits F add:
//   static constexpr TSerialLineSettings LineSettings;
// and may add:
//   static constexpr bool ReopenPerTalk = true;  (the port is opened at the
//     start of every talk and closed at its end; else it stays open for the
//     next talk, as long as the communicator lives)
//   static std::string MissingResponseText();  (an answer of which no byte
//     came makes the command talk missingResponse with this report, and the
//     run fails with it; else the empty answer is parsed and fails there)
template <class F>
class TSerialCommunicator {
public:
    TSerialCommunicator(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::uint32_t rsWait)
        : RsWait(rsWait), line_(portNumber, baudOrdinal, F::LineSettings)
    {
    }
    TSerialCommunicator(const std::string& portName, std::uint8_t baudOrdinal, std::uint32_t rsWait)
        : RsWait(rsWait), line_(portName, BaudRateOfOrdinal(baudOrdinal), F::LineSettings)
    {
    }
    virtual ~TSerialCommunicator() = default;

    // Raises TSerialPortError when the port cannot be opened (the talk stays
    // notSent) and the family's exception when a command talk fails.
    void Execute(TTalk<F>& talk)
    {
        if (ReopenPerTalk())
            line_.Reopen();
        else if (!line_.IsOpen())
            line_.Open();
        try {
            RunCommandTalks(talk);
        } catch (...) {
            talk.SetResult(ResultOf(talk));
            if (ReopenPerTalk())
                line_.Close();
            throw;
        }
        talk.SetResult(ResultOf(talk));
        if (ReopenPerTalk())
            line_.Close();
    }

    // The command talks of the list in order; Count is read again after every
    // command talk, since one may have been added behind it. A family whose
    // talk frames the list (a connect before, a disconnect after) overrides it.
    virtual void RunCommandTalks(TTalk<F>& talk)
    {
        for (int i = 0; i < talk.Count(); ++i)
            ExecuteCommandTalk(talk.Items(i));
    }
    // The talk's result after a run (also after a failure).
    virtual TTalkResult ResultOf(const TTalk<F>& talk) const { return GetTalkResult(talk); }

    void ExecuteCommandTalk(TCommandTalk<F>& commandTalk)
    {
        if (commandTalk.OnBeforeExchange)
            commandTalk.OnBeforeExchange(commandTalk);
        bool missing = false;
        try {
            commandTalk.SetRqAt(platform::Clock::localNow());
            TCommand<F>* command = commandTalk.Command();
            const bool readAnswer = command && command->RsData().ExpectsAnswer();
            std::string answer;
            if (command)
                answer = Exchange(*command, readAnswer);
            if constexpr (requires { F::MissingResponseText(); })
                missing = readAnswer && answer.empty();
            if (command && !missing) {
                commandTalk.SetRsAt(platform::Clock::localNow());
                commandTalk.SetReceived(answer);
            }
        } catch (const TStackException<F>&) {
            throw;
        } catch (const std::exception& e) {
            commandTalk.SetResult(TTalkResult::error);
            commandTalk.SetReport(e.what());
            throw TStackException<F>(e.what());
        }
        if constexpr (requires { F::MissingResponseText(); }) {
            if (missing) {
                commandTalk.SetMissing(F::MissingResponseText());
                throw TStackException<F>(F::MissingResponseText());
            }
        }
        if (commandTalk.OnAfterExchange)
            commandTalk.OnAfterExchange(commandTalk);
    }

    std::string Exchange(TCommand<F>& command, bool readAnswer)
    {
        const std::string request = command.GetRequestText();
        line_.DiscardInput();
        line_.WriteRequest(request);
        // The configured wait is used in full, also above 65535 ms.
        return readAnswer ? line_.ReadResponse(RsWait) : std::string();
    }

    TSerialLine& Line() { return line_; }

    static constexpr bool ReopenPerTalk()
    {
        if constexpr (requires { F::ReopenPerTalk; })
            return F::ReopenPerTalk;
        else
            return false;
    }

    std::uint32_t RsWait;

private:
    TSerialLine line_;
};

// The talk a hardware instance passes through its communicator holder.
template <class F>
using TCommunicatorUseTicketData = TTalkUseTicket<TTalk<F>>;

}  // namespace devstack
