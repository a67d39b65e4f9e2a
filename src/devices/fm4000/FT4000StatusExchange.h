#pragma once
// The status exchange of the FM4000 and eFT4000 printers, as the readiness
// test and the ping and getInfo requests use it: the status command on the
// serial line, or ESC "!I" in the request file whose answer is fm_sts.bin.
#include "deviceedge/CommandStack.h"
#include "deviceedge/FileExchange.h"
#include "devices/fm4000/FT4000CommMode.h"
#include "devices/fm4000/FT4000DeviceRequestBase.h"

#include <fstream>
#include <memory>
#include <string>

namespace ft4000dev {

inline const std::string StatusFileRequestText = "\x1B!I\r\n";

// The one status request of both printers, for ping, getInfo and the
// readiness test. StatusCommand: the family's StavovaInfoI command class. In
// file mode a status request file the system refuses raises
// devcommon::TRequestFileError naming the file and the cause.
template <class StatusCommand, class Request>
void BuildStatusRequest(Request& request, const char* talkName)
{
    using F = typename Request::TFamily;
    request.SetStatusFileAnswer(true);
    if (request.CommMode == FT4000CommMode::comPort) {
        auto talk = std::make_unique<devstack::TTalk<F>>();
        talk->SetName(talkName);
        auto* status =
            talk->Add(std::make_unique<devstack::TCommandTalk<F>>(std::make_unique<StatusCommand>()));
        talk->SetPostCheckCommandTalk(status);
        request.SetTalk(std::move(talk));
        return;
    }
    devcommon::WriteRequiredRequestFile(request.FileName, StatusFileRequestText);
}

// failed, the fiscal memory's serial and ready, from a status exchange.
template <class StatusRsData, class Response>
void ReadStatus(const Response& response, bool& failed, std::string& serial, bool& ready)
{
    failed = true;
    ready = false;
    serial.clear();
    if (response.CommMode != FT4000CommMode::comPort) {
        // fm_sts.bin as the vendor's program wrote it: a link is no status.
        std::string bytes;
        if (!devcommon::ReadVendorFile(response.AnswerFileName, bytes))
            return;
        failed = false;
        ready = true;
        if (bytes.size() >= 4)
            serial = devstack::SerialFromBytes(bytes.substr(0, 4));
        return;
    }
    if (response.IsEmpty())
        return;
    const auto& talk = *response.Talk;
    for (int i = 0; i < talk.Count(); ++i)
        if (talk.Items(i).Result == devstack::TTalkResult::error)
            return;
    failed = false;
    ready = true;
    if (talk.PostCheckCommandTalk && talk.PostCheckCommandTalk->Command())
        if (auto* status = dynamic_cast<StatusRsData*>(&talk.PostCheckCommandTalk->Command()->RsData()))
            serial = status->FiskalMemorySerial;
}

}  // namespace ft4000dev
