#pragma once
// What the FM4000 and eFT4000 device requests and responses share: a request
// carries either a talk (serial line) or a request file (the vendor's
// program), a response refers to that talk or holds temporary copies of the
// answer files. Both delete their temporary files when they are freed.
#include "deviceedge/CommandStack.h"
#include "deviceedge/DeviceCodePage.h"
#include "devices/common/DeviceRequests.h"
#include "deviceedge/FileExchange.h"
#include "devices/fm4000/FT4000CommMode.h"
#include "library/POSAGlProcs.h"

#include <string>

namespace ft4000dev {

using devcommon::DeleteTempFile;
using devcommon::FileExists;

template <class F>
class TDeviceRequest : public devcommon::TTalkRequest<devstack::TTalk<F>> {
public:
    using TFamily = F;
    using TTalkType = devstack::TTalk<F>;

    explicit TDeviceRequest(std::string tmpDir) : devcommon::TTalkRequest<TTalkType>(std::move(tmpDir)) {}
    ~TDeviceRequest() override { DeleteTempFile(FileName); }

    // Serial line: the communication log of the talk; file mode: a copy of the request file.
    void SaveTo(const std::string& fileName) const override
    {
        if (CommMode == FT4000CommMode::comPort)
            devcommon::TTalkRequest<TTalkType>::SaveTo(fileName);
        else
            SafeCopyFile(FileName, fileName);
    }
    bool IsEmpty() const override
    {
        return CommMode == FT4000CommMode::comPort ? this->Talk == nullptr : !FileExists(FileName);
    }

    void SetFileName(const std::string& value) { FileName = value; }
    void SetStatusFileAnswer(bool value) { StatusFileAnswer = value; }
    void SetDocumentKind(bool value) { DocumentKind = value; }
    void SetReceiptKind(bool value) { ReceiptKind = value; }
    void SetAnswerNotRead(bool value) { AnswerNotRead = value; }
    void SetCommMode(TFT4000CommMode value) { CommMode = value; }

    std::string FileName;
    bool StatusFileAnswer = false;
    bool DocumentKind = false;
    // A receipt (sale, payment, cash in or out): its answer names an eKasa
    // document of its own, where a report's names the last receipt's.
    bool ReceiptKind = false;
    // A copy of a document (the last receipt, a receipt, a Z report): what
    // its answer file holds is not read, so one the vendor's program made
    // and left empty to the end of the wait answers it all the same.
    bool AnswerNotRead = false;
    TFT4000CommMode CommMode = FT4000CommMode::file;
};

template <class F>
class TDeviceResponse : public devcommon::TTalkResponse<devstack::TTalk<F>> {
public:
    using TFamily = F;
    using TTalkType = devstack::TTalk<F>;

    explicit TDeviceResponse(std::string tmpDir) : devcommon::TTalkResponse<TTalkType>(std::move(tmpDir)) {}
    ~TDeviceResponse() override { DeleteTempFile(AnswerFileName); }

    // File mode: a copy of the answer; on the serial line the request's log holds everything.
    void SaveTo(const std::string& fileName) const override
    {
        if (CommMode != FT4000CommMode::comPort)
            SafeCopyFile(AnswerFileName, fileName);
    }
    bool IsEmpty() const override
    {
        return CommMode == FT4000CommMode::comPort ? this->Talk == nullptr : !FileExists(AnswerFileName);
    }

    void SetAnswerFileName(const std::string& value) { AnswerFileName = value; }
    void SetCommMode(TFT4000CommMode value) { CommMode = value; }
    void SetCodePage(std::uint8_t value) { CodePage = value; }

    std::string AnswerFileName;
    TFT4000CommMode CommMode = FT4000CommMode::file;
    // The printer's code page (its instance's, windows-1250 unless set): the
    // texts it sends are read in it.
    std::uint8_t CodePage = devcommon::CodePage::CP1250;
};

}  // namespace ft4000dev
