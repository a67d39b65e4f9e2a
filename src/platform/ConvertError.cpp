/*
 * Throws the conversion exceptions with their fixed message texts, two of them filled in with the
 * offending text first.
 */
#include "platform/ConvertError.h"

namespace platform {

std::string FormatConvertMessage(const char* pattern, const std::string& text)
{
    std::string message(pattern);
    const auto at = message.find("%s");
    // Only the first %s is replaced; a pattern without one comes back as it is.
    if (at != std::string::npos)
        message.replace(at, 2, text);
    return message;
}

void RaiseInvalidFloat(const std::string& text)
{
    throw EConvertError(FormatConvertMessage(SInvalidFloat, text));
}

void RaiseInvalidInteger(const std::string& text)
{
    throw EConvertError(FormatConvertMessage(SInvalidInteger, text));
}

void RaiseDateEncodeError()
{
    throw EConvertError(SDateEncodeError);
}

void RaiseInvalidOp()
{
    throw EInvalidOp(SInvalidOp);
}

}  // namespace platform
