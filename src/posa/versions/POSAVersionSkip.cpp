/*
 * Applies one link of the version chain to a document text. A step works out its direction from
 * the version it is given, looks up the skip for the kind, writes the link's other version into
 * the document, and only then hands the relabelled text to the skip. The helpers at the end
 * serialise and edit the parsed document that the skips work on.
 */
#include "posa/versions/POSAVersionSkip.h"

#include "posa/POSAXml.h"

using platform::XmlNode;

// Skips are found by kind, not by place, so registration order matters only if two skips share a
// kind; the first one then wins.
int TPOSAPackVersionSkips::IndexOfRequestType(TPOSARequestType kind) const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<size_t>(i)]->GetRequestType() == kind) return i;
    return -1;
}

int TPOSAPackVersionSkips::IndexOfResponseType(TPOSARequestType kind) const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<size_t>(i)]->GetResponseType() == kind) return i;
    return -1;
}

TPOSAVersionSkip::TPOSAVersionSkip(std::string newerVersion, std::string olderVersion)
    : NewerVersion(std::move(newerVersion)), OlderVersion(std::move(olderVersion))
{
}

TPOSAVersionSkip::~TPOSAVersionSkip() = default;

bool TPOSAVersionSkip::IsOlderVersion(const std::string& version) const
{
    if (version == OlderVersion) return true;
    if (version == NewerVersion) return false;
    throw TPOSAVersionTransformException("unsupported POSA pack version");
}

TPOSAPackVersionSkip* TPOSAVersionSkip::FindRequestSkip(TPOSARequestType kind) const
{
    const int index = PackSkips.IndexOfRequestType(kind);
    return index < 0 ? nullptr : PackSkips.GetItem(index);
}

TPOSAPackVersionSkip* TPOSAVersionSkip::FindResponseSkip(TPOSARequestType kind) const
{
    const int index = PackSkips.IndexOfResponseType(kind);
    return index < 0 ? nullptr : PackSkips.GetItem(index);
}

std::string TPOSAVersionSkip::SetPackVersion(const std::string& version, const std::string& text, bool isRequest) const
{
    // The direction is settled before the text is opened, so a foreign version raises even for
    // text that OpenPack would refuse.
    const std::string newVersion = IsOlderVersion(version) ? NewerVersion : OlderVersion;
    TPOSAOpenedPack pack;
    if (!OpenPack(text, isRequest, pack)) return text;
    pack.Content.setAttribute("version", newVersion);
    return posa::SerialisePack(pack);
}

std::string TPOSAVersionSkip::TransformRequestStep(const std::string& version, TPOSARequestType kind,
                                                   const std::string& text) const
{
    const bool older = IsOlderVersion(version);
    const TPOSAPackVersionSkip* packSkip = FindRequestSkip(kind);
    const std::string rewritten = SetPackVersion(version, text, true);
    // A kind without a skip passes with its payload as it is, and the new version attribute is the
    // whole change.
    if (!packSkip) return rewritten;
    return older ? packSkip->UpgradeRequest(rewritten) : packSkip->DowngradeRequest(rewritten);
}

std::string TPOSAVersionSkip::TransformResponseStep(const std::string& version, TPOSARequestType kind,
                                                    const std::string& text) const
{
    const bool older = IsOlderVersion(version);
    const TPOSAPackVersionSkip* packSkip = FindResponseSkip(kind);
    const std::string rewritten = SetPackVersion(version, text, false);
    if (!packSkip) return rewritten;
    return older ? packSkip->UpgradeResponse(rewritten) : packSkip->DowngradeResponse(rewritten);
}

bool TPOSAVersionSkip::OpenPack(const std::string& text, bool isRequest, TPOSAOpenedPack& pack)
{
    // Clearing first keeps the nodes of an earlier document out of a reused pack. Root and Content
    // are filled in only once both are found.
    pack = TPOSAOpenedPack();
    posa::LoadDocumentText(pack.Document, text);
    const XmlNode root = pack.Document.root();
    if (!root || root.name() != "lumo") return false;
    const XmlNode content = root.firstChild(isRequest ? "request" : "response");
    if (!content) return false;
    pack.Root = root;
    pack.Content = content;
    pack.HasVersion = content.hasAttribute("version");
    return true;
}

namespace posa {

std::string SerialisePack(const TPOSAOpenedPack& pack) { return DocumentText(pack.Document); }

XmlNode PackData(const TPOSAOpenedPack& pack) { return pack.Content.firstChild("data"); }

// Takes away one child at most, so a second child of the same name would stay. A null parent is
// accepted and changes nothing.
void RemoveFirstChild(XmlNode parent, const char* name)
{
    if (!parent) return;
    if (const XmlNode child = parent.firstChild(name)) parent.removeChild(child);
}

}  // namespace posa
