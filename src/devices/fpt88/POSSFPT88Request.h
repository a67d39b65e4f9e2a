#pragma once
// The FPT88 device request (the request file for FPConnector) and device
// response (the system's own copy of FPConnector's answer). Each owns its
// temporary file and deletes it when freed.
#include "framework/POSSRequest.h"

#include <cstdint>
#include <string>

namespace fpt88 {

bool FileExists(const std::string& name);
// Deletes a file; one that is already gone is fine.
void DeleteFileIfAny(const std::string& name);
// The folder, a separator when missing, a new braced GUID and ".tmp".
std::string NewTempFileName(const std::string& folder);

// What request and response share: the file, the deciding command and the
// number of command lines the request file holds.
struct TFPT88FileFields {
    std::string fileName;
    std::int32_t number = -1;    // deciding command (from 0); -1 every command
    std::int32_t commands = 0;   // command lines written
};

}  // namespace fpt88

class TPOSSFPT88Request : public TPOSSRequest, public fpt88::TFPT88FileFields {
public:
    explicit TPOSSFPT88Request(std::string tmpDir) : TPOSSRequest(std::move(tmpDir)) {}
    ~TPOSSFPT88Request() override;

    // A copy of the request file (exchange log, FPConnector's input).
    void SaveTo(const std::string& target) const override;
    bool SaveToChecked(const std::string& target) const;
    bool IsEmpty() const override { return !fpt88::FileExists(fileName); }

    void SetFileName(const std::string& value) { fileName = value; }
    void SetNumber(std::int32_t value) { number = value; }
    void SetCommands(std::int32_t value) { commands = value; }
};

class TPOSSFPT88Response : public TPOSSResponse, public fpt88::TFPT88FileFields {
public:
    explicit TPOSSFPT88Response(std::string tmpDir) : TPOSSResponse(std::move(tmpDir)) {}
    ~TPOSSFPT88Response() override;

    void SaveTo(const std::string& target) const override;
    bool IsEmpty() const override { return !fpt88::FileExists(fileName); }

    void SetFileName(const std::string& value) { fileName = value; }
    void SetNumber(std::int32_t value) { number = value; }
    void SetCommands(std::int32_t value) { commands = value; }
};
