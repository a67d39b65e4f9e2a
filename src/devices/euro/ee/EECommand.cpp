#include "devices/euro/ee/EECommand.h"

#include "library/POSAGlProcs.h"

void TEECommand::SetData(const std::string& bytes)
{
    if (static_cast<int>(bytes.size()) != GetDataLength())
        throw TEEException::Of(EEMsg::CommandDataLength);
    ReadData(bytes);
}

platform::XmlNode TEECommand::CreateCommandElement(platform::XmlDocument& document) const
{
    auto element = document.createElement("eeCommand");
    element.setAttribute("raw", TEEUtils::TextToLogText(GetData()));
    return element;
}

platform::XmlNode TEECommand::WriteXml(platform::XmlDocument& document) const
{
    auto element = CreateCommandElement(document);
    WriteProperties(document, element);
    return element;
}

platform::XmlNode TEECommand::AddProperty(platform::XmlNode parent, const std::string& name, const std::string& value)
{
    auto property = parent.appendElement("property");
    property.setAttribute("name", name);
    if (!value.empty())
        property.setText(value);
    return property;
}

platform::XmlNode TEECommand::AddProperty(platform::XmlNode parent, const std::string& name, std::int64_t value)
{
    return AddProperty(parent, name, std::to_string(value));
}

platform::XmlNode TEECommand::AddAmountProperty(platform::XmlNode parent, const std::string& name, Currency value)
{
    return AddProperty(parent, name, CurrToStrDot(value));
}
