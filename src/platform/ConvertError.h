#pragma once
// Exceptions of the run time that the number and date conversions raise.
// Callers that read documents let them travel: a document with a bad amount
// or date is refused as a whole, never half read.
#include <stdexcept>
#include <string>

namespace platform {

// A text does not convert into a number or a date.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

// A floating-point value does not fit the target (an amount outside the
// currency range, a rounding whose result overflows).
class EInvalidOp : public std::runtime_error {
public:
    explicit EInvalidOp(const std::string& message) : std::runtime_error(message) {}
};

// The run time's own message texts, kept word for word because they reach
// the answers of failed requests.
inline constexpr const char* SInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr const char* SInvalidInteger = "'%s' is not a valid integer value";
inline constexpr const char* SDateEncodeError = "Invalid argument to date encode";
inline constexpr const char* SInvalidOp = "Invalid floating point operation";

// The message with the offending text put in place of %s.
std::string FormatConvertMessage(const char* pattern, const std::string& text);

[[noreturn]] void RaiseInvalidFloat(const std::string& text);
[[noreturn]] void RaiseInvalidInteger(const std::string& text);
[[noreturn]] void RaiseDateEncodeError();
[[noreturn]] void RaiseInvalidOp();

}  // namespace platform
