/*
 * Converts configuration values between XML text and integers, flags, amounts and waits. Integers
 * and flags share one strict parser, while amounts go through the dot-decimal library routines in
 * both directions, so the process locale plays no part in the number format. The level functions
 * apply these conversions to lists of rates and leave storage to the caller's callbacks.
 */
#include "deviceedge/CfgXml.h"

#include "library/POSAGlProcs.h"
#include "platform/ConvertError.h"

#include <QString>

#include <charconv>

namespace devcfg {

std::int32_t TextToInt(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    const std::string trimmed = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    std::string_view digits = trimmed;
    // std::from_chars takes a minus but no plus, so a leading plus is removed first.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole trimmed text must be consumed: " 12 " gives 12, while "12a", an empty text or a
    // value beyond 32 bits raises. The error gets the untrimmed text.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        platform::RaiseInvalidInteger(text);
    return value;
}

std::uint32_t WaitMs(std::int64_t configured)
{
    if (configured <= 0)
        return 0;
    // Clamping avoids wraparound: 4294967296 would otherwise become 0, no wait at all.
    return configured > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(configured);
}

bool TextToBool(const std::string& text)
{
    return TextToInt(text) != 0;
}

Currency TextToCurr(const std::string& text)
{
    return StrDotToCurr(text);
}

void AppendInt(platform::XmlNode parent, const std::string& name, std::int64_t value)
{
    parent.appendElement(name, std::to_string(value));
}

void AppendBool(platform::XmlNode parent, const std::string& name, bool value)
{
    parent.appendElement(name, value ? "1" : "0");
}

void AppendText(platform::XmlNode parent, const std::string& name, const std::string& value)
{
    parent.appendElement(name, value);
}

void AppendCurr(platform::XmlNode parent, const std::string& name, Currency value)
{
    parent.appendElement(name, CurrToStrDot(value));
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
    // Decoding to QString first lets letters beyond ASCII match too, which a bytewise comparison
    // would miss.
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

void LoadLevelRates(const platform::XmlNode& element, const std::function<void(std::uint8_t id, Currency rate)>& setRate)
{
    for (const auto& level : element.children("level")) {
        if (!level.hasAttribute("id") || !level.hasAttribute("rate"))
            continue;
        const std::int32_t id = TextToInt(level.attribute("id"));
        const Currency rate = StrDotToCurr(level.attribute("rate"));
        // Both attributes are converted before this test, so a malformed rate raises even when the
        // id is out of range. Levels before it have already reached setRate by then.
        if (id < 0 || id > 0xFF)
            continue;
        setRate(static_cast<std::uint8_t>(id), rate);
    }
}

void SaveLevelRates(platform::XmlNode element, std::span<const std::uint8_t> codes,
                    const std::function<Currency(std::uint8_t code)>& rate)
{
    for (std::uint8_t code : codes) {
        auto level = element.appendElement("level");
        level.setAttribute("id", std::to_string(code));
        level.setAttribute("rate", CurrToStrDot(rate(code)));
    }
}

}  // namespace devcfg
