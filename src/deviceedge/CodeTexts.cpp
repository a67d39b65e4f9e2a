/*
 * Looks up device codes by linear search, so tables need no sorting and the first of duplicate
 * codes wins. Every lookup by code goes through IndexOfCode.
 */
#include "deviceedge/CodeTexts.h"

namespace devcommon {

int IndexOfCode(std::span<const TCodeText> table, int code)
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].code == code)
            return static_cast<int>(i);
    return -1;
}

int IndexOfCodeOr(std::span<const TCodeText> table, int code, int fallback)
{
    const int index = IndexOfCode(table, code);
    return index >= 0 ? index : fallback;
}

std::string TextAt(std::span<const TCodeText> table, int index)
{
    // The sign is tested before the cast, since -1 would turn into a huge index. An entry's text
    // must not be null, as a std::string is built from it.
    return index >= 0 && static_cast<std::size_t>(index) < table.size() ? table[static_cast<std::size_t>(index)].text
                                                                        : std::string();
}

std::string CodeText(std::span<const TCodeText> table, int code, const std::string& fallback)
{
    const int index = IndexOfCode(table, code);
    return index >= 0 ? TextAt(table, index) : fallback;
}

}  // namespace devcommon
