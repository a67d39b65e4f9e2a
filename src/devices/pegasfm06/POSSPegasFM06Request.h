#pragma once
// The PegasFM06 device request (a command script in the temporary folder)
// and device response (the system's copy of PegasServer's result file).
// Each owns its file and deletes it when freed.
#include "framework/POSSRequest.h"

#include <cstdint>
#include <string>

namespace pegasfm06 {
bool FileExists(const std::string& name);
void DeleteFileIfAny(const std::string& name);
// The folder, a separator when missing, a new braced GUID and ".tmp".
std::string NewTempFileName(const std::string& folder);
}  // namespace pegasfm06

class TPOSSPegasFM06Request : public TPOSSRequest {
public:
    explicit TPOSSPegasFM06Request(std::string tmpDir) : TPOSSRequest(std::move(tmpDir)) {}
    ~TPOSSPegasFM06Request() override;

    // A copy of the script; nothing when it is missing.
    void SaveTo(const std::string& target) const override;
    bool SaveToChecked(const std::string& target) const;
    bool IsEmpty() const override { return !pegasfm06::FileExists(fileName); }
    void SetFileName(const std::string& value) { fileName = value; }
    void SetCommands(std::int32_t value) { commands = value; }

    std::string fileName;
    std::int32_t commands = 0;  // lines of the script
};

class TPOSSPegasFM06Response : public TPOSSResponse {
public:
    explicit TPOSSPegasFM06Response(std::string tmpDir) : TPOSSResponse(std::move(tmpDir)) {}
    ~TPOSSPegasFM06Response() override;

    void SaveTo(const std::string& target) const override;
    bool IsEmpty() const override { return !pegasfm06::FileExists(fileName); }
    void SetFileName(const std::string& value) { fileName = value; }
    void SetCommands(std::int32_t value) { commands = value; }

    std::string fileName;
    std::int32_t commands = 0;  // lines of the script it answers
};
