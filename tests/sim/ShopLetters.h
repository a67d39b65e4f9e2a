#pragma once
// The letters shops write on receipts, in tender names and in the texts
// their devices send back: every Czech and Slovak letter with a diacritic,
// upper case too, the euro sign and the en dash, as the program holds them
// (UTF-8) and as the devices' code pages carry them. Plus letters no code
// page of a device holds.
#include "platform/XmlDom.h"

#include <string>

namespace sim {

inline const std::string LettersLower = "áčďéěíľňóôřšťúůýž";
inline const std::string LettersUpper = "ÁČĎÉĚÍĽŇÓÔŘŠŤÚŮÝŽ";
inline const std::string Letters = LettersLower + " " + LettersUpper + " € –";

inline const std::string LettersLower1250 = "\xE1\xE8\xEF\xE9\xEC\xED\xBE\xF2\xF3\xF4\xF8\x9A\x9D\xFA\xF9\xFD\x9E";
inline const std::string LettersUpper1250 = "\xC1\xC8\xCF\xC9\xCC\xCD\xBC\xD2\xD3\xD4\xD8\x8A\x8D\xDA\xD9\xDD\x8E";
inline const std::string Letters1250 = LettersLower1250 + " " + LettersUpper1250 + " \x80 \x96";

// DOS Latin-2 has no euro sign and no en dash: the devices' conversion
// passes those windows-1250 bytes on unchanged.
inline const std::string LettersLower852 = "\xA0\x9F\xD4\x82\xD8\xA1\x96\xE5\xA2\x93\xFD\xE7\x9C\xA3\x85\xEC\xA7";
inline const std::string LettersUpper852 = "\xB5\xAC\xD2\x90\xB7\xD6\x95\xD5\xE0\xE2\xFC\xE6\x9B\xE9\xDE\xED\xA6";
inline const std::string Letters852 = LettersLower852 + " " + LettersUpper852 + " \x80 \x96";

// A Chinese letter and an emoji: no code page here holds them.
inline const std::string NoCodePageLetters = "中😀";

// True when the answer is a whole POSA document in windows-1250 (the
// declaration says so and it reads back); `error` says why not.
inline bool IsWholeAnswer(const std::string& answer, std::string& error)
{
    if (answer.rfind("<?xml version=\"1.0\" encoding=\"windows-1250\"?>", 0) != 0) {
        error = "no windows-1250 declaration";
        return false;
    }
    platform::XmlDocument document;
    return document.loadFromBytes(answer, &error) && document.root().name() == "lumo";
}

}  // namespace sim
