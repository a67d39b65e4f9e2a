/*
 * Gives the POSA tests their fixture bytes, parsed documents, path lookups and temporary folders.
 * Problems are reported with EXPECT, so a helper still returns a value and the calling test runs
 * on, marked as failed.
 */
#include "PosaTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace posatest {

std::string FixturePath(const std::string& name) { return std::string(LUMO_TEST_DATA_DIR) + "/" + name; }

std::string ReadFixture(const std::string& name)
{
    // Binary mode keeps the windows-1250 bytes and line ends unchanged.
    std::ifstream in(FixturePath(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

platform::XmlDocument Parse(const std::string& text)
{
    platform::XmlDocument document;
    std::string error;
    EXPECT_TRUE(document.loadFromBytes(text, &error)) << error << "\n" << text;
    return document;
}

platform::XmlNode At(const platform::XmlDocument& document, const std::string& path)
{
    // The first path part names a child of the root, not the root itself. A missing step makes
    // node null, which ends the loop and is returned.
    platform::XmlNode node = document.root();
    std::stringstream parts(path);
    std::string part;
    while (node && std::getline(parts, part, '/')) node = node.firstChild(part);
    return node;
}

std::string Cp1250(const std::string& utf8) { return platform::Utf8ToCp1250(utf8); }

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "posa_test_XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in pattern, so pattern holds the real
    // path afterwards.
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload reports file errors without throwing, which matters in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::path(const std::string& name) const { return path_ + "/" + name; }

}  // namespace posatest
