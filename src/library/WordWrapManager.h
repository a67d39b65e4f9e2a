#pragma once
// Greedy word wrapping for receipt lines of a fixed width. Only the blank
// separates words; a word longer than the width is cut into pieces of
// exactly the width; runs of blanks inside a line are kept. Widths count
// bytes (device texts are single-byte code-page strings by then). A width
// below 1 leaves every line as it is.
#include <string>
#include <vector>

class TWordWrapManager {
public:
    explicit TWordWrapManager(int lineWidth) : LineWidth(lineWidth) {}

    // Wraps one text as a single line (line breaks inside it stay in their words).
    void WrapText(const std::string& text);
    // Wraps every line of `source` in order; empty lines give no output line.
    void WrapLines(const std::vector<std::string>& source);

    const int LineWidth;
    // The result of the last wrap.
    std::vector<std::string> Lines;

    // Each blank ends a word: k blanks in a row give k - 1 empty words, a
    // single trailing blank is lost, an empty line gives no words.
    static void SplitWords(const std::string& line, std::vector<std::string>& words);
    void WrapLine(const std::string& line, std::vector<std::string>& output) const;
};
