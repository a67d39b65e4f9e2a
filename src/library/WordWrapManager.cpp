/*
 * Breaks text into lines of at most LineWidth bytes. WrapLine does the work: SplitWords cuts the
 * line at blanks, words gather in a current line while they fit, and Joined puts the blanks back.
 * WrapText and WrapLines store the results in Lines.
 */
#include "library/WordWrapManager.h"

namespace {

std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += words[i];
    }
    return text;
}

// Length of the current line's words joined, followed by `next`.
std::size_t JoinedLength(const std::vector<std::string>& words, const std::string& next)
{
    std::size_t length = next.size();
    for (const std::string& word : words)
        length += word.size() + 1;
    return length;
}

}  // namespace

void TWordWrapManager::SplitWords(const std::string& line, std::vector<std::string>& words)
{
    words.clear();
    std::size_t from = 0;
    while (from < line.size()) {
        const auto blank = line.find(' ', from);
        if (blank == std::string::npos) {
            words.push_back(line.substr(from));
            break;
        }
        // Two blanks in a row give an empty word, so "a  b" becomes "a", "", "b", and joining
        // restores both blanks.
        words.push_back(line.substr(from, blank - from));
        from = blank + 1;
    }
}

void TWordWrapManager::WrapLine(const std::string& line, std::vector<std::string>& output) const
{
    output.clear();
    if (LineWidth < 1) {
        // Wrapping to nothing would never end; the line goes out as it is.
        if (!line.empty())
            output.push_back(line);
        return;
    }
    const auto width = static_cast<std::size_t>(LineWidth);
    std::vector<std::string> words;
    SplitWords(line, words);
    std::vector<std::string> current;
    std::size_t next = 0;
    while (next < words.size()) {
        // A reference, because an overlong word is shortened in place and its rest is tried again.
        std::string& word = words[next];
        const std::size_t length = JoinedLength(current, word);
        if (length < width) {
            current.push_back(word);
            // Nothing follows the loop, so the last word must flush the unfinished line itself.
            if (++next == words.size())
                output.push_back(Joined(current));
        } else if (length == width) {
            current.push_back(word);
            output.push_back(Joined(current));
            ++next;
            current.clear();
        } else if (current.empty()) {
            // With width 5, "ab cdefghij" first flushes "ab" without advancing, then cuts "cdefg"
            // here and ends with "hij".
            output.push_back(word.substr(0, width));
            word.erase(0, width);
        } else {
            output.push_back(Joined(current));
            current.clear();
        }
    }
}

void TWordWrapManager::WrapText(const std::string& text)
{
    // WrapLine clears its output before it reads the line, so `text` must not be an element of
    // Lines.
    WrapLine(text, Lines);
}

void TWordWrapManager::WrapLines(const std::vector<std::string>& source)
{
    Lines.clear();
    std::vector<std::string> wrapped;
    for (const std::string& line : source) {
        WrapLine(line, wrapped);
        Lines.insert(Lines.end(), wrapped.begin(), wrapped.end());
    }
}
