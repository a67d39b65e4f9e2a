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

}  // namespace testfiles
