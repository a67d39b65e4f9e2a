#pragma once
// What the FM4000 and eFT4000 device requests and responses share: a request
// carries either a talk (serial line) or a request file (the vendor's
// program), a response refers to that talk or holds temporary copies of the
// answer files. Both delete their temporary files when they are freed.
#include "devices/common/CommandStack.h"
#include "devices/fm4000/FT4000CommMode.h"
#include "framework/POSSRequest.h"
#include "library/POSAGlProcs.h"

#include <filesystem>
#include <string>

namespace ft4000dev {

inline bool FileExists(const std::string& name)
{
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// Deletes a temporary file; one that is already gone is fine.
inline void DeleteTempFile(const std::string& name)
{
    std::error_code ec;
    if (!name.empty())
        std::filesystem::remove(name, ec);
}

template <class F>
class TDeviceRequest : public TPOSSRequest {
public:
    using TFamily = F;
    using TTalkType = devstack::TTalk<F>;

    explicit TDeviceRequest(std::string tmpDir) : TPOSSRequest(std::move(tmpDir)) {}
    ~TDeviceRequest() override
    {
        DeleteTempFile(FileName);
        if (HasTalk)
            delete Talk;
    }

    // Serial line: the communication log of the talk; file mode: a copy of the request file.
    void SaveTo(const std::string& fileName) const override
    {
        if (CommMode == FT4000CommMode::comPort) {
            if (Talk)
                Talk->SaveToFile(fileName);
        } else {
            SafeCopyFile(FileName, fileName);
        }
    }
    bool IsEmpty() const override
    {
        return CommMode == FT4000CommMode::comPort ? Talk == nullptr : !FileExists(FileName);
    }

    void SetFileName(const std::string& value) { FileName = value; }
    void SetStatusFileAnswer(bool value) { StatusFileAnswer = value; }
    void SetDocumentKind(bool value) { DocumentKind = value; }
    void SetCommMode(TFT4000CommMode value) { CommMode = value; }
    void SetTalk(TTalkType* value) { Talk = value; }
    void SetHasTalk(bool value) { HasTalk = value; }

    std::string FileName;
    bool StatusFileAnswer = false;
    bool DocumentKind = false;
    TFT4000CommMode CommMode = FT4000CommMode::file;
    TTalkType* Talk = nullptr;
    bool HasTalk = false;  // the request owns the talk
};

template <class F>
class TDeviceResponse : public TPOSSResponse {
public:
    using TFamily = F;
    using TTalkType = devstack::TTalk<F>;

    explicit TDeviceResponse(std::string tmpDir) : TPOSSResponse(std::move(tmpDir)) {}
    ~TDeviceResponse() override { DeleteTempFile(AnswerFileName); }

    // File mode: a copy of the answer; on the serial line the request's log holds everything.
    void SaveTo(const std::string& fileName) const override
    {
        if (CommMode != FT4000CommMode::comPort)
            SafeCopyFile(AnswerFileName, fileName);
    }
    bool IsEmpty() const override
    {
        return CommMode == FT4000CommMode::comPort ? Talk == nullptr : !FileExists(AnswerFileName);
    }

    void SetAnswerFileName(const std::string& value) { AnswerFileName = value; }
    void SetCommMode(TFT4000CommMode value) { CommMode = value; }
    void SetTalk(TTalkType* value) { Talk = value; }

    std::string AnswerFileName;
    TFT4000CommMode CommMode = FT4000CommMode::file;
    TTalkType* Talk = nullptr;  // the request's talk, not owned
};

}  // namespace ft4000dev
