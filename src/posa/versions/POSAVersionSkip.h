#pragma once
// One link of the chain of POSA interface versions, with the per-kind skips
// that change a kind's payload between the link's two versions.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/XmlDom.h"
#include "posa/vocab/POSAGlTypes.h"

// Raised by the chain's check, by a step given a version that is not its
// own, and by a kind that a version cannot carry.
class TPOSAVersionTransformException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A per-kind skip: whole document text in, converted text out. An operation
// with nothing to change gives its input back.
class TPOSAPackVersionSkip {
public:
    virtual ~TPOSAPackVersionSkip() = default;

    virtual TPOSARequestType GetRequestType() const = 0;
    virtual TPOSARequestType GetResponseType() const = 0;
    virtual std::string UpgradeRequest(const std::string& text) const = 0;
    virtual std::string DowngradeRequest(const std::string& text) const = 0;
    virtual std::string UpgradeResponse(const std::string& text) const = 0;
    virtual std::string DowngradeResponse(const std::string& text) const = 0;
};

// Owning list of the per-kind skips of one step.
class TPOSAPackVersionSkips {
public:
    void Add(std::unique_ptr<TPOSAPackVersionSkip> skip) { items_.push_back(std::move(skip)); }
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TPOSAPackVersionSkip* GetItem(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    int IndexOfRequestType(TPOSARequestType kind) const;
    int IndexOfResponseType(TPOSARequestType kind) const;

private:
    std::vector<std::unique_ptr<TPOSAPackVersionSkip>> items_;
};

// The parts of a POSA document that every step works on.
struct TPOSAOpenedPack {
    platform::XmlDocument Document;
    platform::XmlNode Root;     // `lumo`
    platform::XmlNode Content;  // `request` or `response`
    bool HasVersion = false;    // the content element carries `version`
};

class TPOSAVersionSkip {
public:
    TPOSAVersionSkip(std::string newerVersion, std::string olderVersion);
    virtual ~TPOSAVersionSkip();

    // Builds the step's per-kind skips; call once after construction.
    void Init() { RegisterPackSkips(); }

    const std::string NewerVersion;
    const std::string OlderVersion;
    TPOSAPackVersionSkips PackSkips;

    // True for the older version (the step raises), false for the newer
    // (it lowers); any other version raises TPOSAVersionTransformException.
    bool IsOlderVersion(const std::string& version) const;
    TPOSAPackVersionSkip* FindRequestSkip(TPOSARequestType kind) const;
    TPOSAPackVersionSkip* FindResponseSkip(TPOSARequestType kind) const;
    // Rewrites the document's `version` to the step's other version.
    std::string SetPackVersion(const std::string& version, const std::string& text, bool isRequest) const;
    // One step applied to one document that has `version` before the step.
    std::string TransformRequestStep(const std::string& version, TPOSARequestType kind, const std::string& text) const;
    std::string TransformResponseStep(const std::string& version, TPOSARequestType kind, const std::string& text) const;

    // Parses a document and finds its root and content element; false (and
    // nothing found) when the text does not parse or lacks either.
    static bool OpenPack(const std::string& text, bool isRequest, TPOSAOpenedPack& pack);

protected:
    virtual void RegisterPackSkips() {}
};

// The steps of the chain, newest first; the list owns them.
class TPOSAVersionSkips {
public:
    void Add(std::unique_ptr<TPOSAVersionSkip> skip) { items_.push_back(std::move(skip)); }
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TPOSAVersionSkip* GetItem(int index) const { return items_.at(static_cast<size_t>(index)).get(); }

private:
    std::vector<std::unique_ptr<TPOSAVersionSkip>> items_;
};

namespace posa {

std::string SerialisePack(const TPOSAOpenedPack& pack);

// The frame that every converting per-kind operation shares: open the
// document, change it, serialise it again; a document that does not open
// passes unchanged.
template <typename Change>
std::string ConvertPack(const std::string& text, bool isRequest, Change&& change)
{
    TPOSAOpenedPack pack;
    if (!TPOSAVersionSkip::OpenPack(text, isRequest, pack)) return text;
    change(pack);
    return SerialisePack(pack);
}

// The first `data` child of the content element (a null node when none).
platform::XmlNode PackData(const TPOSAOpenedPack& pack);
// Removes parent/name (the first child of that name) when there is one.
void RemoveFirstChild(platform::XmlNode parent, const char* name);

}  // namespace posa
