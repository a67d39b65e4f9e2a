#pragma once
// Base of every EE command: its kind (number, direction and name come from
// the command table), the fixed length of its data block, reading the block
// into fields and building it from them, and its log element.
#include "devices/euro/ee/EEUtils.h"
#include "platform/XmlDom.h"

#include <string>

class TEECommand {
public:
    TEECommand() = default;
    TEECommand(const TEECommand&) = delete;
    TEECommand& operator=(const TEECommand&) = delete;
    virtual ~TEECommand() = default;

    virtual TEECommandKind GetCommandKind() const = 0;
    virtual int GetDataLength() const = 0;
    // A block of another length than GetDataLength fails (65241); the
    // command then reads its fields.
    void SetData(const std::string& bytes);
    virtual std::string GetData() const = 0;
    virtual std::string GetName() const { return TEEUtils::GetCommandName(GetCommandKind()); }
    // `eeCommand` with the data as `raw`, one `property` per field.
    platform::XmlNode WriteXml(platform::XmlDocument& document) const;

    // A `property` child with its name and text (UTF-8).
    static platform::XmlNode AddProperty(platform::XmlNode parent, const std::string& name, const std::string& value);
    static platform::XmlNode AddProperty(platform::XmlNode parent, const std::string& name, std::int64_t value);
    // Amounts as decimal text with ".".
    static platform::XmlNode AddAmountProperty(platform::XmlNode parent, const std::string& name, Currency value);

protected:
    platform::XmlNode CreateCommandElement(platform::XmlDocument& document) const;
    virtual void ReadData(const std::string& bytes) = 0;
    virtual void WriteProperties(platform::XmlDocument& document, platform::XmlNode element) const = 0;
};
