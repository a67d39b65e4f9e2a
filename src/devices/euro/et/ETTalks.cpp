#include "devices/euro/et/ETTalks.h"

#include "devices/common/DeviceText.h"
#include "framework/LumoHwTypes.h"

void TETCommandTalk::SetReceived(const std::string& text)
{
    SetResult(TTalkResult::ok);
    received_ = text;
    answered_ = !text.empty();
    if (!command_)
        return;
    try {
        command_->ParseResponse(text);
    } catch (const std::exception& e) {
        SetResult(TTalkResult::error);
        SetReport(e.what());
    }
}

namespace {

std::string LogText(const std::string& deviceBytes)
{
    // An ET register writes windows-1250 only.
    return devcommon::DeviceTextToUtf8(TETUtils::EscapeForLog(deviceBytes), LumoCodePage::CP1250);
}

}  // namespace

platform::XmlNode TETCommandTalk::WriteXml(platform::XmlDocument& document) const
{
    auto element = WriteTalkElement(document);
    if (result() != TTalkResult::notSent) {
        element.setAttribute("sent", LogText(GetRequestText()));
        if (!received_.empty())
            element.setAttribute("received", LogText(received_));
    }
    element.setAttribute("rqAt", TEEUtils::FormatDateTime(rqAt_));
    if (answered_)
        element.setAttribute("rsAt", TEEUtils::FormatDateTime(rsAt_));
    if (command_)
        element.appendChild(command_->WriteXml(document));
    return element;
}

TETTalk::TETTalk()
    : connect_(std::make_unique<TETCommandTalk>(std::make_unique<TETConnectCommand>())),
      disconnect_(std::make_unique<TETCommandTalk>(std::make_unique<TETDisconnectCommand>()))
{
}

TETCommandTalk* TETTalk::Add(std::unique_ptr<TETCommandTalk> item)
{
    items_.push_back(std::move(item));
    return items_.back().get();
}

TETCommandTalk* TETTalk::Insert(int index, std::unique_ptr<TETCommandTalk> item)
{
    if (index < 0 || index > Count())
        index = Count();
    auto at = items_.insert(items_.begin() + index, std::move(item));
    return at->get();
}

int TETTalk::IndexOf(const TETCommandTalk* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)].get() == item)
            return i;
    return -1;
}

platform::XmlNode TETTalk::WriteXml(platform::XmlDocument& document) const
{
    auto element = WriteTalkElement(document);
    element.appendChild(connect_->WriteXml(document));
    for (const auto& item : items_)
        element.appendChild(item->WriteXml(document));
    element.appendChild(disconnect_->WriteXml(document));
    return element;
}
