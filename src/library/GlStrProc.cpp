#include "library/GlStrProc.h"

std::string StrLeft(const std::string& text, int n)
{
    if (n <= 0)
        return {};
    return text.substr(0, static_cast<std::size_t>(n));
}

std::string StrRight(const std::string& text, int n)
{
    if (n <= 0)
        return {};
    const auto count = static_cast<std::size_t>(n);
    return count >= text.size() ? text : text.substr(text.size() - count);
}

std::string PadLeftChr(const std::string& text, char fill, int length)
{
    if (length <= 0 || text.size() >= static_cast<std::size_t>(length))
        return text;
    return std::string(static_cast<std::size_t>(length) - text.size(), fill) + text;
}

std::string PadRightChr(const std::string& text, char fill, int length)
{
    if (length <= 0 || text.size() >= static_cast<std::size_t>(length))
        return text;
    return text + std::string(static_cast<std::size_t>(length) - text.size(), fill);
}

namespace {

// Length of the valid UTF-8 sequence at `i`, or 1 for a stray byte.
std::size_t SequenceLength(const std::string& text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if ((c & 0xE0) == 0xC0 && c >= 0xC2)
        length = 2;
    else if ((c & 0xF0) == 0xE0)
        length = 3;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
        length = 4;
    if (i + length > text.size())
        return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 1;
    return length;
}

}  // namespace

std::size_t Utf8Length(const std::string& text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += SequenceLength(text, i))
        ++count;
    return count;
}

std::string Utf8Left(const std::string& text, std::size_t n)
{
    std::size_t i = 0;
    for (std::size_t count = 0; i < text.size() && count < n; ++count)
        i += SequenceLength(text, i);
    return text.substr(0, i);
}
