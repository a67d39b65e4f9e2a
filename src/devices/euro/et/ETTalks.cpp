#include "devices/euro/et/ETTalks.h"

void TETCommandTalk::SetReceived(const std::string& text)
{
    try {
        TCommandTalkOf::SetReceived(text);
    } catch (const std::exception&) {
        // The talk goes on; the result and report tell the failure.
    }
}

TETTalk::TETTalk()
{
    SetFraming(std::make_unique<TETCommandTalk>(std::make_unique<TETConnectCommand>()),
               std::make_unique<TETCommandTalk>(std::make_unique<TETDisconnectCommand>()));
}
