#pragma once
// Result-code tables of the devices: a code and its text, looked up by code
// with a fallback for a code the table does not hold.
#include <span>
#include <string>

namespace devcommon {

struct TCodeText {
    int code;
    const char* text;
};

// The position of the code in the table; -1 when it is not there.
int IndexOfCode(std::span<const TCodeText> table, int code);
// The position of the code, or `fallback` when it is not there.
int IndexOfCodeOr(std::span<const TCodeText> table, int code, int fallback);
// The text at a position; empty outside the table.
std::string TextAt(std::span<const TCodeText> table, int index);
// The text of the code; `fallback` when the table does not hold it.
std::string CodeText(std::span<const TCodeText> table, int code, const std::string& fallback = {});

}  // namespace devcommon
