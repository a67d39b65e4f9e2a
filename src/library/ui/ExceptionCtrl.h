#pragma once
// Exceptions of the dialog library that carry a code and two further texts.
#include <cstdint>
#include <stdexcept>
#include <string>

class ExceptionEx : public std::runtime_error {
public:
    ExceptionEx(const std::string& message, const std::string& text2, std::int32_t code, const std::string& text1)
        : std::runtime_error(message), Code(code), Text1(text1), Text2(text2)
    {
    }
    ExceptionEx(const std::string& message, std::int32_t code, const std::string& text1)
        : ExceptionEx(message, std::string(), code, text1)
    {
    }

    std::int32_t Code;
    std::string Text1;
    std::string Text2;
};

// Raised by the message log for a message whose type is in its exception mask.
class ExceptionMessageLog : public ExceptionEx {
public:
    ExceptionMessageLog(const std::string& message, std::int32_t code, std::int32_t recordIndex)
        : ExceptionEx(message, code, std::string()), RecordIndex(recordIndex)
    {
    }
    std::int32_t RecordIndex;   // -1 when the message was not recorded
};
