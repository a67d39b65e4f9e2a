/*
 * Names, logs and deletes the files an EFox request and its response stand for. An appendix keeps
 * just an id and a callback into its owner, so its path is worked out from the owner's fileName_
 * at each call; set that name before writing appendix files and leave it unchanged, or the
 * appendices point to other files. SaveTo writes the exchange log: numbered copies in VeriFi mode,
 * the talk itself for a ProFis request. Destruction deletes the files, those of the appendices
 * first.
 */
#include "devices/efox/POSSEFoxRequest.h"

#include "deviceedge/FileExchange.h"
#include "library/POSAGlProcs.h"
#include "platform/Guid.h"

#include <cstdio>

namespace {

// Folder with its separator, name without extension, extension with its dot.
void SplitFileName(const std::string& fileName, std::string& folder, std::string& name, std::string& extension)
{
    // The dot is sought only after the last "/", so a dotted folder is not taken for an extension:
    // "/tmp/a.b/req.xml" gives "/tmp/a.b/", "req" and ".xml".
    const auto slash = fileName.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    name = dot == std::string::npos ? base : base.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : base.substr(dot);
}

std::string Numbered(const std::string& stem, int number, const std::string& suffix, const std::string& extension)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", number);
    return stem + "_" + digits + suffix + extension;
}

}  // namespace

TPOSSEFoxRequestAppendix::TPOSSEFoxRequestAppendix(FileNameEvent onGetFileName)
    : id_(platform::NewGuidText()), onGetFileName_(std::move(onGetFileName))
{
}

// Runs also for an appendix that never joined a list, so a file written for it is deleted as well.
TPOSSEFoxRequestAppendix::~TPOSSEFoxRequestAppendix()
{
    devcommon::DeleteTempFile(GetFileName());
}

TPOSSEFoxRequestAppendix& TPOSSEFoxRequestAppendixList::Add(std::unique_ptr<TPOSSEFoxRequestAppendix> appendix)
{
    // The list holds pointers, so the returned reference survives later Add calls, until this
    // appendix is deleted or the list cleared.
    items_.push_back(std::move(appendix));
    return *items_.back();
}

TPOSSEFoxRequestAppendix& TPOSSEFoxRequestAppendixList::Items(int index) const
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    return *items_[static_cast<std::size_t>(index)];
}

void TPOSSEFoxRequestAppendixList::Delete(int index)
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    // Erasing destroys the appendix, which deletes its file, and moves the later ones down by one
    // index.
    items_.erase(items_.begin() + index);
}

std::string TLumoEFoxUtils::AppendixFileName(const std::string& mainFileName, const TPOSSEFoxRequestAppendix& appendix)
{
    std::string folder, name, extension;
    SplitFileName(mainFileName, folder, name, extension);
    return folder + name + "_" + appendix.Id() + extension;
}

std::string TLumoEFoxUtils::NumberSuffix(int count, int index, bool isBefore)
{
    char text[16];
    std::snprintf(text, sizeof text, "_%s%02d", isBefore ? "-" : "+", isBefore ? count - index : index + 1);
    return text;
}

void TLumoEFoxUtils::SaveNumberedCopies(const std::string& mainFile, const std::string& target,
                                        const TPOSSEFoxRequestAppendixList& before,
                                        const TPOSSEFoxRequestAppendixList& after)
{
    // One counter runs through all three groups, so the names sort in running order. Target
    // "log.xml" with two documents before and one after gives "log_01_-02.xml", "log_02_-01.xml",
    // "log_03.xml" for the main file and "log_04_+01.xml".
    std::string folder, name, extension;
    SplitFileName(target, folder, name, extension);
    const std::string stem = folder + name;
    int n = 0;
    // VeriFi writes the answers: a link in place of one is never copied.
    for (int i = 0; i < before.Count(); ++i)
        devcommon::CopyVendorFile(before.Items(i).GetFileName(),
                                  Numbered(stem, ++n, NumberSuffix(before.Count(), i, true), extension));
    ++n;
    devcommon::CopyVendorFile(mainFile,
                              before.Count() == 0 && after.Count() == 0 ? target : Numbered(stem, n, {}, extension));
    for (int i = 0; i < after.Count(); ++i)
        devcommon::CopyVendorFile(after.Items(i).GetFileName(),
                                  Numbered(stem, ++n, NumberSuffix(after.Count(), i, false), extension));
}

// ---------------------------------------------------------------- request

TPOSSEFoxRequest::TPOSSEFoxRequest(std::string tmpDir)
    : TPOSSRequest(std::move(tmpDir)),
      after_([this](const TPOSSEFoxRequestAppendix& a) { return TLumoEFoxUtils::AppendixFileName(fileName_, a); }),
      before_([this](const TPOSSEFoxRequestAppendix& a) { return TLumoEFoxUtils::AppendixFileName(fileName_, a); })
{
}

TPOSSEFoxRequest::~TPOSSEFoxRequest()
{
    // The lists are emptied while fileName_ still holds the name, since each appendix asks for it
    // in its destructor to find its own file.
    before_.Clear();
    after_.Clear();
    devcommon::DeleteTempFile(fileName_);
}

void TPOSSEFoxRequest::SaveTo(const std::string& fileName) const
{
    if (commMode_ == EFoxCommMode::ProFis) {
        if (talk_)
            talk_->SaveToFile(fileName);
        return;
    }
    TLumoEFoxUtils::SaveNumberedCopies(fileName_, fileName, before_, after_);
}

bool TPOSSEFoxRequest::IsEmpty() const
{
    if (commMode_ == EFoxCommMode::ProFis)
        return !talk_;
    return !devcommon::FileExists(fileName_);
}

// ---------------------------------------------------------------- response

TPOSSEFoxResponse::TPOSSEFoxResponse(std::string tmpDir)
    : TPOSSResponse(std::move(tmpDir)),
      after_([this](const TPOSSEFoxRequestAppendix& a) { return TLumoEFoxUtils::AppendixFileName(fileName_, a); }),
      before_([this](const TPOSSEFoxRequestAppendix& a) { return TLumoEFoxUtils::AppendixFileName(fileName_, a); })
{
}

TPOSSEFoxResponse::~TPOSSEFoxResponse()
{
    before_.Clear();
    after_.Clear();
    devcommon::DeleteTempFile(fileName_);
}

void TPOSSEFoxResponse::SaveTo(const std::string& fileName) const
{
    // Request and response refer to the same talk, which the request's SaveTo writes, so a ProFis
    // response adds no log.
    if (commMode_ == EFoxCommMode::ProFis)
        return;
    TLumoEFoxUtils::SaveNumberedCopies(fileName_, fileName, before_, after_);
}

bool TPOSSEFoxResponse::IsEmpty() const
{
    if (commMode_ == EFoxCommMode::ProFis)
        return !talk_;
    // VeriFi writes this file, hence the vendor check, where the request uses FileExists for its
    // own document.
    return !devcommon::VendorFileExists(fileName_);
}
