#pragma once
// One queued request: the request raised to 2.1, the version it arrived in
// (its answer is lowered back to it), where it came from and, for a request
// received over TCP/IP, the mark of the client connection to answer on.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/LumoAnswerFile.h"
#include "posa/POSARequest.h"

class TLumoPOSARequestContainerItem {
public:
    TLumoPOSARequestContainerItem(std::unique_ptr<TPOSARequest> request, std::string receivedVersion,
                                  std::string socketMark, std::optional<std::int64_t> fileTime, std::string fileName)
        : request_(std::move(request)),
          receivedVersion_(std::move(receivedVersion)),
          fileName_(std::move(fileName)),
          socketMark_(std::move(socketMark)),
          fileTime_(fileTime)
    {
    }

    TPOSARequest* request() const { return request_.get(); }
    // Gives the request away (the item no longer frees it).
    std::unique_ptr<TPOSARequest> ReleaseRequest() { return std::move(request_); }
    const std::string& receivedVersion() const { return receivedVersion_; }
    // The source file: input-folder file, command-line file or the stored TCP/IP request.
    const std::string& fileName() const { return fileName_; }
    // Empty for requests that came as files.
    const std::string& socketMark() const { return socketMark_; }
    // The address of the TCP/IP client that sent it ("127.0.0.1:50312"), for
    // the log; empty for requests that came as files.
    const std::string& client() const { return client_; }
    void SetClient(const std::string& value) { client_ = value; }
    // Creation time of the source file, when known.
    const std::optional<std::int64_t>& fileTime() const { return fileTime_; }

    void SetRequest(std::unique_ptr<TPOSARequest> request) { request_ = std::move(request); }
    void SetReceivedVersion(const std::string& value) { receivedVersion_ = value; }
    void SetFileName(const std::string& value) { fileName_ = value; }
    void SetSocketMark(const std::string& value) { socketMark_ = value; }
    void SetFileTime(std::optional<std::int64_t> value) { fileTime_ = value; }
    // Who wrote the request file: its answer is written with that identity.
    const std::optional<TLumoFileOwner>& owner() const { return owner_; }
    void SetOwner(std::optional<TLumoFileOwner> value) { owner_ = value; }
    // Taken again after a run ended while the request was on the device:
    // it may have been carried out, so it must never reach the device again.
    bool outcomeUnknown() const { return outcomeUnknown_; }
    void SetOutcomeUnknown(bool value) { outcomeUnknown_ = value; }
    // For a request received over TCP/IP, its place among the requests the
    // intake took (1, 2, ...): the answers made at intake go after those of
    // the requests their connection brought before them. 0 otherwise.
    std::uint64_t sequence() const { return sequence_; }
    void SetSequence(std::uint64_t value) { sequence_ = value; }

private:
    std::unique_ptr<TPOSARequest> request_;
    std::string receivedVersion_;
    std::string fileName_;
    std::string socketMark_;
    std::string client_;
    std::optional<std::int64_t> fileTime_;
    std::optional<TLumoFileOwner> owner_;
    bool outcomeUnknown_ = false;
    std::uint64_t sequence_ = 0;
};
