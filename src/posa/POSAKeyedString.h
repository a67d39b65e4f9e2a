#pragma once
// One keyed text of a message's detail (for example the blocking document of
// an eKasa register).
#include <string>

class TPOSAKeyedString {
public:
    std::string Value;  // text of the `item`
    std::string Key;    // attribute `key`

    void SetKey(const std::string& key) { Key = key; }
    void SetValue(const std::string& value) { Value = value; }
};
