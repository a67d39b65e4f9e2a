#pragma once
// Conversion of the Czech and Slovak national characters of a device text
// between the single-byte code pages the devices understand. Texts here are
// byte strings in the source code page (at most 255 bytes); every byte that
// is not one of the 47 national characters passes unchanged, except that a
// windows-1250 character the target page has no place for becomes a plain
// stand-in, never another letter: "-" for a dash, "EUR" for the euro sign,
// "?" for anything else.
#include <cstdint>
#include <string>

// Code page codes of the configuration ("none", "MJK", "852", "1250").
enum TCodePage : std::uint8_t { cpNone = 0, cpMJK = 1, cp852 = 2, cp1250 = 3 };

// Converts from `source` (1, 2 or 3) to `target` (0 to 3). Equal codes give
// the text unchanged (windows-1250 to windows-1250 included); a zero byte ends the text; an unsupported pair (source
// 0 or above 3, target above 3) gives the text unchanged.
std::string ConvertCodePage(const std::string& text, std::uint8_t source, std::uint8_t target);
