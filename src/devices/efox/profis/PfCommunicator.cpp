#include "devices/efox/profis/PfCommunicator.h"

#include "devices/common/CfgXml.h"
#include "devices/common/StackTypes.h"

TPfCommunicator::TPfCommunicator(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::int32_t rsWait)
    : line_(std::make_unique<devstack::TSerialLine>(portNumber, baudOrdinal, PfLineSettings)), rsWait_(rsWait),
      runner_(*line_)
{
}

TPfCommunicator::~TPfCommunicator() = default;

TTalkResult TPfCommunicator::GetTalkResult(const TPfTalk& talk)
{
    return devstack::ResultOfItems(talk);
}

void TPfCommunicator::Execute(TPfTalk& talk)
{
    // An empty answer is read like any other and fails as a garbled line;
    // a command that was sent and got no byte back is then named as silent.
    const std::uint32_t waitMs = devcfg::WaitMs(rsWait_);
    try {
        runner_.Execute(talk, waitMs);
    } catch (const TPfException&) {
        for (int i = 0; i < talk.Count(); ++i) {
            auto& item = talk.Items(i);
            if (item.result() != TTalkResult::error)
                continue;
            // Stamped as answered but nothing came: not a port failure.
            if (item.GetReceived().empty() && item.rsAt().year != 0) {
                item.SetFailed(devstack::SilenceText(item.GetTalkName(), waitMs));
                throw TPfException(item.report());
            }
            break;
        }
        throw;
    }
}
