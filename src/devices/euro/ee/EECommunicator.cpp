#include "devices/euro/ee/EECommunicator.h"

TEECommunicator::TEECommunicator(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::uint32_t rsWait)
    : line_(portNumber, baudOrdinal, EELine::Settings), rsWait_(rsWait),
      runner_(line_, [this] {
          devstack::TTalkRunOptions<TEETalk> options;
          // The closing eoc of a read sequence gets no answer: it stays notSent.
          options.unanswered = devstack::TUnansweredRule::notSent;
          options.stopsAfter = [](const TEEPacketTalk& packetTalk) {
              return packetTalk.CommandTalk() && packetTalk.CommandTalk()->stop();
          };
          options.beforeRequest = [this](TEEPacketTalk& packetTalk) {
              const TEECommandTalk* command = packetTalk.CommandTalk();
              if (command && command->IsFirstPacketTalk(packetTalk) && TEEUtils::SendsBreak(command->eeModel()))
                  line_.SendBreak(EELine::Break);
          };
          return options;
      }())
{
}

void TEECommunicator::Execute(TEETalk& talk)
{
    runner_.Execute(talk, rsWait_);
}
