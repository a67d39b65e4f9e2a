#pragma once
// windows-1250, the code page of the shop's Windows files (XML documents,
// ini files), to and from the UTF-8 the program holds.
#include <string>

namespace platform {

std::string Utf8ToCp1250(const std::string& utf8);   // unmappable -> '?'
std::string Cp1250ToUtf8(const std::string& bytes);

}  // namespace platform
