// The letters Slovak and Czech shops write, as the program holds them and as
// the devices take them, and the check that an answer delivered to Ledra is
// a whole windows-1250 document carrying them.
#pragma once

#include "platform/XmlDom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace letters {

// Every Czech and Slovak letter with a diacritic, in lower and upper case;
// with the euro sign and an en dash.
inline const std::string Lower = "áčďéěíľňóôřšťúůýž";
inline const std::string Upper = "ÁČĎÉĚÍĽŇÓÔŘŠŤÚŮÝŽ";
inline const std::string Utf8 = Lower + " " + Upper + " € –";
// The same in windows-1250.
inline const std::string Lower1250 = "\xE1\xE8\xEF\xE9\xEC\xED\xBE\xF2\xF3\xF4\xF8\x9A\x9D\xFA\xF9\xFD\x9E";
inline const std::string Upper1250 = "\xC1\xC8\xCF\xC9\xCC\xCD\xBC\xD2\xD3\xD4\xD8\x8A\x8D\xDA\xD9\xDD\x8E";
inline const std::string Cp1250 = Lower1250 + " " + Upper1250 + " \x80 \x96";
// The same in code page 852, where the euro sign and the dash have no place:
// a converted text carries plain stand-ins for them.
inline const std::string Lower852 = "\xA0\x9F\xD4\x82\xD8\xA1\x96\xE5\xA2\x93\xFD\xE7\x9C\xA3\x85\xEC\xA7";
inline const std::string Upper852 = "\xB5\xAC\xD2\x90\xB7\xD6\x95\xD5\xE0\xE2\xFC\xE6\x9B\xE9\xDE\xED\xA6";
inline const std::string Cp852 = Lower852 + " " + Upper852 + " EUR -";
// A Chinese letter and an emoji: no code page of a device holds them.
inline const std::string NoCodePage = "中😀";
// A Chinese letter and an emoji, as character references of a request: no
// code page of a device holds them.
inline const std::string ForeignRefs = "&#20013;&#128512;";
// What a single-byte device gets for them.
inline const std::string ForeignOnDevice = "??";

// A request text written by the program as UTF-8, in the windows-1250 bytes
// Ledra writes its request files in.
inline std::string RequestBytes(const std::string& utf8) { return platform::Utf8ToCp1250(utf8); }

// The answer is a non-empty, well-formed windows-1250 document holding every
// text of `expected` (UTF-8) with its letters.
inline testing::AssertionResult IsCp1250AnswerWith(const std::string& answer,
                                                   const std::vector<std::string>& expected)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>";
    if (answer.compare(0, declaration.size(), declaration) != 0)
        return testing::AssertionFailure() << "not a windows-1250 document:\n" << answer;
    platform::XmlDocument document;
    std::string error;
    if (!document.loadFromBytes(answer, &error))
        return testing::AssertionFailure() << "not well-formed: " << error << "\n" << answer;
    const std::string text = platform::Cp1250ToUtf8(answer);
    for (const auto& wanted : expected)
        if (text.find(wanted) == std::string::npos)
            return testing::AssertionFailure() << "'" << wanted << "' missing in\n" << text;
    return testing::AssertionSuccess();
}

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

}  // namespace letters
