#pragma once
// A communication log compared byte for byte with the reference stored
// beside the test. The talk ids are fresh GUIDs on every run: they are
// replaced by a mark on both sides, everything else must match exactly.
// LUMO_WRITE_REFERENCE_LOGS=1 in the environment stores the log as the new
// reference instead (to be read and checked in by hand).
#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

namespace testfiles {

// Every id="..." attribute as id="*".
inline std::string WithoutTalkIds(const std::string& log)
{
    static const std::regex id(R"( id="[^"]*")");
    return std::regex_replace(log, id, R"( id="*")");
}

inline testing::AssertionResult SameAsReferenceLog(const std::string& logFile, const std::string& referenceFile)
{
    const std::string log = WithoutTalkIds(ReadFile(logFile));
    if (log.empty())
        return testing::AssertionFailure() << "no log in " << logFile;
    if (const char* write = std::getenv("LUMO_WRITE_REFERENCE_LOGS"); write && std::string(write) == "1") {
        WriteFile(referenceFile, log);
        return testing::AssertionSuccess();
    }
    const std::string reference = ReadFile(referenceFile);
    if (reference.empty())
        return testing::AssertionFailure() << "no reference log " << referenceFile;
    if (log == reference)
        return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < log.size() && at < reference.size() && log[at] == reference[at])
        ++at;
    const std::size_t from = at > 60 ? at - 60 : 0;
    return testing::AssertionFailure() << "the log differs from " << referenceFile << " at byte " << at
                                       << "\n  log:       ..." << log.substr(from, 160)
                                       << "\n  reference: ..." << reference.substr(from, 160);
}

}  // namespace testfiles
