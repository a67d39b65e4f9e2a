#pragma once
// Runs a talk of the FT4000 pair (FM4000 and eFT4000) on the shared runner:
// the talks have no CONNECT or DISCONNECT, the port is opened by the first
// talk and stays open for the next one as long as the communicator lives
// (its holder keeps it for the port's idle time), and an answer is read only
// after a command that gets one; the others take the empty answer.
#include "deviceedge/CommandStack.h"
#include "deviceedge/TalkRunner.h"
#include "devices/fm4000/FT4000Stack.h"

#include <cstdint>

template <class F>
class TFT4000CommunicatorOf {
public:
    using TTalkType = devstack::TTalk<F>;

    // Port "COM" + number, speed as the serial component's ordinal, answer wait in ms (used in full).
    TFT4000CommunicatorOf(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::uint32_t rsWait)
        : RsWait(rsWait), line_(portNumber, baudOrdinal, F::LineSettings), runner_(line_, RunOptions())
    {
    }

    // Raises devstack::TSerialPortError when the port cannot be opened (the
    // talk stays notSent) and the family's exception when a command talk fails.
    void Execute(TTalkType& talk) { runner_.Execute(talk, RsWait); }

    devstack::TSerialLine& Line() { return line_; }

    std::uint32_t RsWait;

private:
    static devstack::TTalkRunOptions<TTalkType> RunOptions()
    {
        devstack::TTalkRunOptions<TTalkType> options;
        options.keepsPortOpen = true;
        options.unanswered = devstack::TUnansweredRule::takeEmpty;
        return options;
    }

    devstack::TSerialLine line_;
    devstack::TTalkRunner<devstack::TStackException<F>, TTalkType> runner_;
};

// The printer answered: the talk ran and its first command talk got an
// answer it accepted. Anything less is no answer of the printer.
template <class F>
bool FirstCommandAnswered(const devstack::TTalk<F>& talk)
{
    using TResult = typename devstack::TTalk<F>::TResult;
    if (talk.Result == TResult::notSent || talk.Count() == 0)
        return false;
    const auto& first = talk.Items(0);
    return first.Result != TResult::notSent && first.Command() && first.Command()->RsData().IsSuccess();
}

using TFT4000Communicator = TFT4000CommunicatorOf<FT4000Family>;
using TFT4000CommunicatorUseTicketData = devstack::TTalkUseTicket<TFT4000Talk>;
