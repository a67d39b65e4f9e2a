#pragma once
// Reads one request file: from Ledra's input folder, the command line, or
// the copy a TCP request is stored as. The file is read through a private
// copy in the temporary folder, raised to the interface version the engine
// works in, and removed from where it came once it has been read.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/LumoPOSARequestsContainer.h"

class TPOSAPackTransformer;
class TPOSARequest;

class TLumoRequestFileLoader {
public:
    static constexpr const char* EngineVersion = "2.1";
    static constexpr int RetryWaitMs = 100;

    // Blocks for the given milliseconds between the two tries of LoadRetry.
    using Wait = std::function<void(int ms)>;

    TLumoRequestFileLoader(std::string dirTmp, const TPOSAPackTransformer* transformer);

    void SetWait(Wait wait);

    // The request, or nothing when the file is missing, cannot be copied,
    // is no POSA request yet (its writer may still be writing) or cannot be
    // removed after reading; the file then stays for a later try and no
    // temporary copy is left behind. Never raises.
    std::unique_ptr<TPOSARequest> Load(const std::string& path, std::string& receivedVersion,
                                       std::optional<TLumoFileTime>& fileTime) const;
    // Load, and once more after a short wait.
    std::unique_ptr<TPOSARequest> LoadRetry(const std::string& path, std::string& receivedVersion,
                                            std::optional<TLumoFileTime>& fileTime) const;

    // A new name "<GUID>.tmp" in the temporary folder.
    std::string NewTempFileName() const;
    const std::string& DirTmp() const { return dirTmp_; }

    // Creation time of a file (its change time where the file system keeps
    // no birth time); nothing when it cannot be read.
    static std::optional<TLumoFileTime> FileCreationTime(const std::string& path);

private:
    std::unique_ptr<TPOSARequest> LoadCopy(const std::string& path, const std::string& copy,
                                           std::string& receivedVersion,
                                           std::optional<TLumoFileTime>& fileTime) const;
    std::unique_ptr<TPOSARequest> Raise(std::unique_ptr<TPOSARequest> request, const std::string& text) const;

    std::string dirTmp_;  // with its trailing separator
    const TPOSAPackTransformer* transformer_;
    Wait wait_;
};
