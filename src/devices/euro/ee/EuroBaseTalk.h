#pragma once
// The node of every level of a Euro register's talk, for both of its
// protocols (EE packets and ET lines): an id, a result, a report, what the
// model driver hangs on it, and its place in the communication log. A
// protocol names its log elements and its result names in a small traits
// struct Log:
//   static constexpr const char* TalkElement, RootElement;
//   static std::string ResultName(TTalkResult);
//   static std::string ReportText(const std::string& report);  // as the log shows it
#include "devices/euro/ee/EEConsts.h"
#include "platform/Guid.h"
#include "platform/XmlDom.h"

#include <memory>
#include <string>

template <class Data, class Log>
class TEuroBaseTalk {
public:
    TEuroBaseTalk() : id_(platform::NewGuidText()) {}
    TEuroBaseTalk(const TEuroBaseTalk&) = delete;
    TEuroBaseTalk& operator=(const TEuroBaseTalk&) = delete;
    virtual ~TEuroBaseTalk() = default;

    const std::string& id() const { return id_; }
    const std::string& report() const { return report_; }
    TTalkResult result() const { return result_; }
    Data* data() const { return data_.get(); }
    void SetReport(const std::string& value) { report_ = value; }
    void SetResult(TTalkResult value) { result_ = value; }
    void SetData(std::unique_ptr<Data> value) { data_ = std::move(value); }

    virtual std::string GetTalkType() const = 0;
    virtual std::string GetTalkName() const = 0;
    virtual platform::XmlNode WriteXml(platform::XmlDocument& document) const = 0;

    // The log document with this node and everything below it.
    bool SaveToFile(const std::string& fileName) const
    {
        platform::XmlDocument document;
        FillLog(document);
        return document.saveToFile(fileName);
    }
    // The same document as bytes.
    std::string SaveToBytes() const
    {
        platform::XmlDocument document;
        FillLog(document);
        return document.saveToBytes();
    }

protected:
    // The talk element with id, type, name, result and, when there is one, the report.
    platform::XmlNode WriteTalkElement(platform::XmlDocument& document) const
    {
        auto element = document.createElement(Log::TalkElement);
        element.setAttribute("id", id_);
        element.setAttribute("type", GetTalkType());
        element.setAttribute("name", GetTalkName());
        element.setAttribute("result", Log::ResultName(result_));
        if (!report_.empty())
            element.setAttribute("report", Log::ReportText(report_));
        return element;
    }

private:
    void FillLog(platform::XmlDocument& document) const
    {
        auto root = document.createRoot(Log::RootElement);
        root.appendChild(WriteXml(document));
    }

    std::string id_;
    std::string report_;
    TTalkResult result_ = TTalkResult::notSent;
    std::unique_ptr<Data> data_;
};
