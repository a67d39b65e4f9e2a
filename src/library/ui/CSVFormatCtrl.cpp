/*
 * Cuts a line into trimmed fields at any of the given delimiter characters, honouring double
 * quotes. A blank line gives no fields.
 */
#include "library/ui/CSVFormatCtrl.h"

namespace {

bool IsBlank(char c)
{
    // The zero byte and bytes above 127 are not blanks, whether char is signed or not.
    return c >= 1 && c <= 32;
}

std::string Trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

} // namespace

void SplitDelimited(const std::string& line, std::vector<TDelimitedField>& fields, const std::string& delimiters)
{
    fields.clear();
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto isDelimiter = [&](char c) { return delimiters.find(c) != std::string::npos; };
    while (i < n && IsBlank(line[i]))
        ++i;
    if (i >= n)
        return;
    while (true) {
        TDelimitedField field;
        if (line[i] == '"') {
            field.Quoted = true;
            ++i;
            while (i < n) {
                if (line[i] == '"') {
                    // A doubled quote inside a quoted field stands for one quote: "a""b" in quotes
                    // reads as a"b. A missing closing quote lets the field run to the end of the
                    // line.
                    if (i + 1 < n && line[i + 1] == '"') {
                        field.Text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.Text += line[i++];
            }
            // Text between the closing quote and the next delimiter is dropped.
            while (i < n && !isDelimiter(line[i]))
                ++i;
        } else {
            const std::size_t start = i;
            while (i < n && !isDelimiter(line[i]))
                ++i;
            field.Text = line.substr(start, i - start);
        }
        field.Text = Trim(field.Text);
        fields.push_back(field);
        if (i >= n)
            return;
        ++i;   // the delimiter
        if (i >= n) {
            // A delimiter at the end still opens a field, so "a," gives "a" and an empty one.
            fields.push_back({});
            return;
        }
        while (i < n && IsBlank(line[i]))
            ++i;
        if (i >= n) {
            fields.push_back({});
            return;
        }
    }
}
