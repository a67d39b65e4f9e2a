#pragma once
// Cutting and filling of texts.
//
// StrLeft, StrRight, PadLeftChr and PadRightChr count bytes: they lay out
// the fixed-width fields of device commands, whose texts are single-byte
// code-page strings by then, and fixed-width numbers and dates. Program texts
// (UTF-8) are cut to a number of characters with Utf8Left / ShortString.
#include <cstddef>
#include <string>

// The first n bytes; the whole text when n >= its length; empty when n <= 0.
std::string StrLeft(const std::string& text, int n);
// The last n bytes; the whole text when n >= its length; empty when n <= 0.
std::string StrRight(const std::string& text, int n);
// The fill byte put in front until the text is `length` long; never cuts.
std::string PadLeftChr(const std::string& text, char fill, int length);
// The fill byte appended until the text is `length` long; never cuts.
std::string PadRightChr(const std::string& text, char fill, int length);

// The number of characters of a UTF-8 text (a byte that starts no valid
// sequence counts as one character).
std::size_t Utf8Length(const std::string& text);
// The first n characters of a UTF-8 text, never cut inside a sequence.
std::string Utf8Left(const std::string& text, std::size_t n);

// Most text fields of documents and settings hold at most 255 characters.
inline constexpr std::size_t ShortStringLength = 255;
// The text cut to its first 255 characters (UTF-8 aware). Not for file paths.
inline std::string ShortString(const std::string& text) { return Utf8Left(text, ShortStringLength); }
