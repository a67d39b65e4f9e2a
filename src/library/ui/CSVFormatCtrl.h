#pragma once
// Splits one delimited line (of a log export) into its fields.
#include <string>
#include <vector>

struct TDelimitedField {
    std::string Text;
    bool Quoted = false;
    bool operator==(const TDelimitedField&) const = default;
};

void SplitDelimited(const std::string& line, std::vector<TDelimitedField>& fields, const std::string& delimiters);
