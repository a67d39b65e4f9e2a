#pragma once
// Whole files of a test: read as they stand, written in one go.
#include <fstream>
#include <sstream>
#include <string>

namespace testfiles {

// The file's bytes; empty when it is missing.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the file with the bytes.
inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A path of a test case with "{dir}" standing for the test's own folder.
inline std::string InDir(std::string text, const std::string& dir)
{
    if (const auto at = text.find("{dir}"); at != std::string::npos)
        text.replace(at, 5, dir);
    return text;
}

}  // namespace testfiles
