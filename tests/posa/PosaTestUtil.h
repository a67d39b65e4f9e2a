#pragma once
// Helpers of the POSA document tests: fixture files, parsing written texts,
// and the fixed author stamp of the fixtures.
#include <string>

#include "platform/XmlDom.h"

namespace posatest {

// Bytes of a file under the test data folder.
std::string ReadFixture(const std::string& name);
std::string FixturePath(const std::string& name);

// Parses a written document text; fails the test when it does not parse.
platform::XmlDocument Parse(const std::string& text);
// Element at a path of child names below the root ("response/data/billId").
platform::XmlNode At(const platform::XmlDocument& document, const std::string& path);

// Text in windows-1250 bytes, for comparing written documents byte by byte.
std::string Cp1250(const std::string& utf8);

// A temporary folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path(const std::string& name) const;

private:
    std::string path_;
};

}  // namespace posatest
