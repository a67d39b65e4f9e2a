#pragma once
// Bases of the device requests and responses of the families. A serial
// family's request owns the talk its driver built and writes the talk's
// communication log as the archive's exchange file; its response refers to
// that talk (or owns one of its own). A file family's request owns the
// request file in the temporary folder, its response the copy of the
// vendor's answer; both go away with their owner.
#include "deviceedge/FileExchange.h"
#include "framework/POSSRequest.h"

#include <memory>
#include <string>
#include <utility>

namespace devcommon {

// A file name that is deleted with its owner (when set).
class TTempFile {
public:
    TTempFile() = default;
    explicit TTempFile(std::string name) : name_(std::move(name)) {}
    ~TTempFile() { DeleteTempFile(name_); }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    const std::string& Name() const { return name_; }
    // Takes over another file; the one held before stays on disk.
    void Set(const std::string& name) { name_ = name; }
    // Gives the file away: it is no longer deleted here.
    std::string Release() { return std::exchange(name_, std::string()); }

private:
    std::string name_;
};

template <class TalkT>
class TTalkRequest : public TPOSSRequest {
public:
    using TTalkType = TalkT;
    using TPOSSRequest::TPOSSRequest;

    // The communication log of the talk.
    void SaveTo(const std::string& fileName) const override
    {
        if (Talk)
            Talk->SaveToFile(fileName);
    }
    bool IsEmpty() const override { return Talk == nullptr; }
    void SetTalk(std::unique_ptr<TalkT> talk) { Talk = std::move(talk); }

    std::unique_ptr<TalkT> Talk;
};

template <class TalkT>
class TTalkResponse : public TPOSSResponse {
public:
    using TTalkType = TalkT;
    using TPOSSResponse::TPOSSResponse;

    // The request's log holds the whole exchange: nothing of its own to write.
    bool IsEmpty() const override { return Talk == nullptr; }
    // Refers to a talk that somebody else (the request) owns.
    void SetTalk(TalkT* talk)
    {
        owned_.reset();
        Talk = talk;
    }
    // Owns the talk.
    void SetOwnedTalk(std::unique_ptr<TalkT> talk)
    {
        owned_ = std::move(talk);
        Talk = owned_.get();
    }

    TalkT* Talk = nullptr;

private:
    std::unique_ptr<TalkT> owned_;
};

class TFileRequest : public TPOSSRequest {
public:
    using TPOSSRequest::TPOSSRequest;

    // A copy of the request file.
    void SaveTo(const std::string& fileName) const override;
    bool IsEmpty() const override { return !FileExists(File.Name()); }
    void SetFileName(const std::string& value) { File.Set(value); }
    const std::string& FileName() const { return File.Name(); }

    TTempFile File;
};

class TFileResponse : public TPOSSResponse {
public:
    using TPOSSResponse::TPOSSResponse;

    // A copy of the answer file.
    void SaveTo(const std::string& fileName) const override;
    bool IsEmpty() const override { return !FileExists(AnswerFile.Name()); }
    void SetAnswerFileName(const std::string& value) { AnswerFile.Set(value); }
    const std::string& AnswerFileName() const { return AnswerFile.Name(); }

    TTempFile AnswerFile;
};

}  // namespace devcommon
