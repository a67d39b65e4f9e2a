#pragma once
// Profile strings with the rules of the Windows profile API: section and key
// names match without regard to case and surrounding blanks, values lose
// their surrounding blanks and one pair of matching quotes, missing files and
// keys give the default. Names and values are byte strings; the file keeps
// whatever code page the script writes.
#include <string>
#include <vector>

namespace installer {

class TIniFile {
public:
    explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

    // At most 2047 bytes, as the API's buffer holds.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // A new file, section or key is added; an existing key line is replaced in
    // place. The file is rewritten through a temporary file.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) const;

private:
    bool LoadLines(std::vector<std::string>& lines) const;
    std::string FFileName;
};

} // namespace installer
