#pragma once
// Reading and writing the plain values of a model's configuration elements.
// A value that does not convert raises platform::EConvertError, which the
// configuration reader reports for the whole file.
#include "deviceedge/DeviceText.h"
#include "platform/Currency.h"
#include "platform/XmlDom.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace devcfg {

std::int32_t TextToInt(const std::string& text);

// A wait in milliseconds read from the configuration, as a line or a poll
// takes it: a negative one (a hand-edited lumo.cfg) is no wait at all,
// never a wait of weeks.
std::uint32_t WaitMs(std::int64_t configured);
// True for any integer but 0.
bool TextToBool(const std::string& text);
Currency TextToCurr(const std::string& text);

void AppendInt(platform::XmlNode parent, const std::string& name, std::int64_t value);
void AppendBool(platform::XmlNode parent, const std::string& name, bool value);
void AppendText(platform::XmlNode parent, const std::string& name, const std::string& value);
void AppendCurr(platform::XmlNode parent, const std::string& name, Currency value);

// Calls read(text) when the parent has a child of that name; otherwise the
// value stays. A value that does not convert names the child.
template <class Read>
void IfChild(const platform::XmlNode& parent, const std::string& name, Read read)
{
    if (const auto child = parent.firstChild(name))
        devcommon::NamingElement(name, [&] { read(child.text()); });
}

// The VAT rates of a printer as `level` children with `id` and `rate` (in
// percent, dot decimal). Reading skips a level without both attributes or
// with an id outside a byte and hands the rest to setRate, which ignores an
// id the printer does not have; writing follows the order of codes.
void LoadLevelRates(const platform::XmlNode& element, const std::function<void(std::uint8_t id, Currency rate)>& setRate);
void SaveLevelRates(platform::XmlNode element, std::span<const std::uint8_t> codes,
                    const std::function<Currency(std::uint8_t code)>& rate);

// Compares two texts without regard to letter case (as the system's locale does).
bool SameTextIgnoringCase(const std::string& a, const std::string& b);

}  // namespace devcfg
