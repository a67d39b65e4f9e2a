#pragma once
#include <string>

namespace platform {

// A new random GUID in its registry text form: 38 characters, braces,
// upper-case hexadecimal ("{0F8FAD5B-D9CB-469F-A165-70867728950E}").
// Temporary and archive file names and the ids of documents use it.
std::string NewGuidText();

}  // namespace platform
