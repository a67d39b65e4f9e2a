#pragma once
// The EFox device request and response. In ProFis mode both refer to the
// talk the driver built and the instance ran; in VeriFi mode the request
// names its FisRetail document and the documents that run before and after
// it, the response the answer file of each. Every file named here is
// deleted with the object that names it.
#include "devices/efox/LumoEFoxSettings.h"
#include "devices/efox/profis/PfStack.h"
#include "framework/POSSRequest.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TPOSSEFoxRequestAppendix;

class TPOSSEFoxRequestAppendix {
public:
    using FileNameEvent = std::function<std::string(const TPOSSEFoxRequestAppendix&)>;

    explicit TPOSSEFoxRequestAppendix(FileNameEvent onGetFileName);
    ~TPOSSEFoxRequestAppendix();
    TPOSSEFoxRequestAppendix(const TPOSSEFoxRequestAppendix&) = delete;
    TPOSSEFoxRequestAppendix& operator=(const TPOSSEFoxRequestAppendix&) = delete;

    const std::string& Id() const { return id_; }
    // Derived from the owner's file name each time it is asked.
    std::string GetFileName() const { return onGetFileName_ ? onGetFileName_(*this) : std::string(); }

    // The index, in the same list, of an appendix whose document must have
    // answered success before this one runs (clearing a journal only after
    // its export); -1 when it always runs.
    int RunOnlyAfterSuccessOf = -1;

private:
    std::string id_;
    FileNameEvent onGetFileName_;
};

class TPOSSEFoxRequestAppendixList {
public:
    explicit TPOSSEFoxRequestAppendixList(TPOSSEFoxRequestAppendix::FileNameEvent onGetFileName)
        : onGetFileName_(std::move(onGetFileName))
    {
    }
    // A new appendix with its own id; the caller writes its file, then adds it.
    std::unique_ptr<TPOSSEFoxRequestAppendix> NewAppendix() const
    {
        return std::make_unique<TPOSSEFoxRequestAppendix>(onGetFileName_);
    }
    TPOSSEFoxRequestAppendix& Add(std::unique_ptr<TPOSSEFoxRequestAppendix> appendix);
    TPOSSEFoxRequestAppendix& Items(int index) const;
    int Count() const { return static_cast<int>(items_.size()); }
    void Delete(int index);
    void Clear() { items_.clear(); }

private:
    TPOSSEFoxRequestAppendix::FileNameEvent onGetFileName_;
    std::vector<std::unique_ptr<TPOSSEFoxRequestAppendix>> items_;
};

class TLumoEFoxUtils {
public:
    // The main file's folder and name, "_", the appendix id and the main file's extension.
    static std::string AppendixFileName(const std::string& mainFileName, const TPOSSEFoxRequestAppendix& appendix);
    // "_-02" for the first of two before-appendices, "_+01" for the first after-appendix.
    static std::string NumberSuffix(int count, int index, bool isBefore);
    // Copies the main file and the appendices' files as numbered exchange
    // logs: before-appendices count down to the main file, after-appendices
    // count up from it; without appendices the main file is the target itself.
    static void SaveNumberedCopies(const std::string& mainFile, const std::string& target,
                                   const TPOSSEFoxRequestAppendixList& before, const TPOSSEFoxRequestAppendixList& after);
};

class TPOSSEFoxRequest : public TPOSSRequest {
public:
    explicit TPOSSEFoxRequest(std::string tmpDir);
    ~TPOSSEFoxRequest() override;

    void SaveTo(const std::string& fileName) const override;
    bool IsEmpty() const override;

    TEFoxCommMode commMode() const { return commMode_; }
    void SetCommMode(TEFoxCommMode value) { commMode_ = value; }
    TPfTalk* talk() const { return talk_.get(); }
    const std::shared_ptr<TPfTalk>& sharedTalk() const { return talk_; }
    void SetTalk(std::shared_ptr<TPfTalk> value) { talk_ = std::move(value); }
    const std::string& fileName() const { return fileName_; }
    void SetFileName(const std::string& value) { fileName_ = value; }

    TPOSSEFoxRequestAppendixList& beforeAppendices() { return before_; }
    const TPOSSEFoxRequestAppendixList& beforeAppendices() const { return before_; }
    TPOSSEFoxRequestAppendixList& afterAppendices() { return after_; }
    const TPOSSEFoxRequestAppendixList& afterAppendices() const { return after_; }

private:
    TEFoxCommMode commMode_ = EFoxCommMode::VeriFi;
    std::shared_ptr<TPfTalk> talk_;
    std::string fileName_;
    TPOSSEFoxRequestAppendixList after_;
    TPOSSEFoxRequestAppendixList before_;
};

class TPOSSEFoxResponse : public TPOSSResponse {
public:
    explicit TPOSSEFoxResponse(std::string tmpDir);
    ~TPOSSEFoxResponse() override;

    void SaveTo(const std::string& fileName) const override;
    bool IsEmpty() const override;

    const std::string& fileName() const { return fileName_; }
    void SetFileName(const std::string& value) { fileName_ = value; }
    TEFoxCommMode commMode() const { return commMode_; }
    void SetCommMode(TEFoxCommMode value) { commMode_ = value; }
    TPfTalk* talk() const { return talk_.get(); }
    void SetTalk(std::shared_ptr<TPfTalk> value) { talk_ = std::move(value); }
    // Why VeriFi did not run the main document, or a document before it
    // (which then stopped the request), to its end; empty when it did.
    // The detail names a silence (the document's command and the wait) or
    // the document before the main one.
    const std::string& failure() const { return failure_; }
    const std::string& failureDetail() const { return failureDetail_; }
    void SetFailure(const std::string& value, const std::string& detail = {})
    {
        failure_ = value;
        failureDetail_ = detail;
    }
    // What failed beside the main document: each document before it (the
    // drawer setting before a receipt) that VeriFi ran to its end but
    // refused or left unanswered, and each one after it (the drawer opening
    // after a receipt, the journals' export and clearing after a Z report)
    // that did not run to its end or that VeriFi refused or left
    // unanswered, named, "; " between them; empty when every one succeeded.
    // The main document's own answer still decides the result.
    const std::string& besideFailure() const { return besideFailure_; }
    void SetBesideFailure(const std::string& value) { besideFailure_ = value; }

    TPOSSEFoxRequestAppendixList& beforeAnswers() { return before_; }
    const TPOSSEFoxRequestAppendixList& beforeAnswers() const { return before_; }
    TPOSSEFoxRequestAppendixList& afterAnswers() { return after_; }
    const TPOSSEFoxRequestAppendixList& afterAnswers() const { return after_; }

private:
    std::string fileName_;
    TEFoxCommMode commMode_ = EFoxCommMode::VeriFi;
    std::string failure_;
    std::string failureDetail_;
    std::string besideFailure_;
    std::shared_ptr<TPfTalk> talk_;
    TPOSSEFoxRequestAppendixList after_;
    TPOSSEFoxRequestAppendixList before_;
};
