/*
 * Converts ET bytes into log text and gives each new talk its own CONNECT and DISCONNECT command
 * talks, handing their ownership to SetFraming.
 */
#include "devices/euro/et/ETTalks.h"

#include "deviceedge/DeviceText.h"

std::string TETLog::BytesText(const std::string& bytes)
{
    // An ET register writes windows-1250 only.
    return devstack::DeviceBytesToUtf8(TETUtils::EscapeForLog(bytes));
}

TETTalk::TETTalk()
{
    SetFraming(std::make_unique<TETCommandTalk>(std::make_unique<TETConnectCommand>()),
               std::make_unique<TETCommandTalk>(std::make_unique<TETDisconnectCommand>()));
}
