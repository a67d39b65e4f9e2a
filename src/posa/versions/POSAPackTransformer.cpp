/*
 * Moves a POSA document between interface versions by running its text through a list of adjacent
 * steps. The list is kept newest first, and both constructors check that neighbouring steps share
 * a version. A transform asks FindPath for the step indexes, which are worked out from the numeric
 * positions of the two versions, and then feeds the output of one step into the next. A request is
 * all or nothing, while a response keeps what the steps before a failure achieved.
 */
#include "posa/versions/POSAPackTransformer.h"

#include <cmath>
#include <exception>

#include "posa/versions/POSAVersionSkip001400To001500.h"
#include "posa/versions/POSAVersionSkip001500To001600.h"
#include "posa/versions/POSAVersionSkip001600To002000.h"
#include "posa/versions/POSAVersionSkip002000To002100.h"

namespace {
constexpr char kTopVersion[] = "2.1";
constexpr std::int64_t kStepScale = 10000;

template <typename Step>
std::unique_ptr<TPOSAVersionSkip> MakeStep(const char* newer, const char* older)
{
    // Init is a separate call because it reaches the virtual RegisterPackSkips; called from the
    // base constructor it would run the empty base version. A step without Init changes only the
    // version attribute.
    auto step = std::make_unique<Step>(newer, older);
    step->Init();
    return step;
}
}  // namespace

TPOSAPackTransformer::TPOSAPackTransformer()
{
    BuildChain();
    CheckChain();
}

// The steps handed in must already have had Init called, since nothing here does it for them.
TPOSAPackTransformer::TPOSAPackTransformer(TPOSAVersionSkips chain) : VersionSkips(std::move(chain)) { CheckChain(); }

void TPOSAPackTransformer::BuildChain()
{
    VersionSkips.Add(MakeStep<TPOSAVersionSkip002000To002100>("2.1", "2.0"));
    VersionSkips.Add(MakeStep<TPOSAVersionSkip001600To002000>("2.0", "1.6"));
    VersionSkips.Add(MakeStep<TPOSAVersionSkip001500To001600>("1.6", "1.5"));
    VersionSkips.Add(MakeStep<TPOSAVersionSkip001400To001500>("1.5", "1.4"));
}

void TPOSAPackTransformer::CheckChain() const
{
    // An empty chain passes; VersionPosition then finds no version and both transforms return
    // false.
    if (VersionSkips.Count() == 0) return;
    if (VersionSkips.GetItem(0)->NewerVersion != kTopVersion)
        throw TPOSAVersionTransformException("top VersionSkip integrity error");
    for (int i = VersionSkips.Count() - 1; i >= 1; --i)
        if (VersionSkips.GetItem(i)->NewerVersion != VersionSkips.GetItem(i - 1)->OlderVersion)
            throw TPOSAVersionTransformException("VersionSkips integrity error");
}

bool TPOSAPackTransformer::VersionPosition(const std::string& version, std::int64_t& position) const
{
    int olderIndex = -1;
    int newerIndex = -1;
    for (int i = 0; i < VersionSkips.Count(); ++i) {
        if (olderIndex < 0 && VersionSkips.GetItem(i)->OlderVersion == version) olderIndex = i;
        if (newerIndex < 0 && VersionSkips.GetItem(i)->NewerVersion == version) newerIndex = i;
    }
    // A version is the border between two steps, so its position is the midpoint of the indexes
    // where it is the older and the newer end. In the built chain 2.0 is older in step 0 and newer
    // in step 1, which gives 5000. The two ends lie half a step outside: 2.1 at -5000 and 1.4 at
    // 35000.
    if (olderIndex < 0 && newerIndex < 0) return false;
    if (olderIndex < 0)
        position = newerIndex * kStepScale - kStepScale / 2;
    else if (newerIndex < 0)
        position = olderIndex * kStepScale + kStepScale / 2;
    else
        position = std::llround((olderIndex + (newerIndex - olderIndex) / 2.0) * kStepScale);
    return true;
}

bool TPOSAPackTransformer::FindPath(const std::string& fromVersion, const std::string& toVersion,
                                    std::vector<int>& path, bool& upgrade) const
{
    upgrade = false;
    path.clear();
    std::int64_t pf = 0;
    std::int64_t pt = 0;
    if (!VersionPosition(fromVersion, pf) || !VersionPosition(toVersion, pt)) return false;
    upgrade = pf > pt;
    // Integer division truncates toward zero, as the step arithmetic wants.
    if (upgrade) {
        // From 1.4 up to 2.0, pf is 35000 and pt is 5000, so first is 3, last is 1 and steps 3, 2,
        // 1 apply.
        const std::int64_t first = (pf - kStepScale / 2) / kStepScale;
        const std::int64_t last = (pt + kStepScale / 2) / kStepScale;
        for (std::int64_t i = first; i >= last; --i) path.push_back(static_cast<int>(i));
    } else {
        // From 2.1 down to 1.6 the range is 0 to 1. Equal versions also come here and give an
        // empty path: for 1.6 both positions are 15000, so first is 2 and last is 1.
        const std::int64_t first = (pf + kStepScale / 2) / kStepScale;
        const std::int64_t last = (pt - kStepScale / 2) / kStepScale;
        for (std::int64_t i = first; i <= last; ++i) path.push_back(static_cast<int>(i));
    }
    return true;
}

bool TPOSAPackTransformer::TransformRequest(const std::string& text, const std::string& fromVersion,
                                            TPOSARequestType kind, const std::string& toVersion,
                                            std::string& resultText, std::string* error) const
{
    resultText.clear();
    if (error) error->clear();
    std::vector<int> path;
    bool upgrade = false;
    if (!FindPath(fromVersion, toVersion, path, upgrade)) return false;
    std::string current = text;
    try {
        for (int index : path) {
            const TPOSAVersionSkip* step = VersionSkips.GetItem(index);
            current = step->TransformRequestStep(upgrade ? step->OlderVersion : step->NewerVersion, kind, current);
        }
    } catch (const std::exception& e) {
        // The request keeps its own version and is answered as a version mismatch.
        if (error) *error = e.what();
        // resultText is still empty from the clear at the top, so a half-raised request does not
        // get out.
        return false;
    }
    resultText = std::move(current);
    return true;
}

bool TPOSAPackTransformer::TransformResponse(const std::string& text, const std::string& fromVersion,
                                             TPOSARequestType kind, const std::string& toVersion,
                                             std::string& resultText, std::string* error) const
{
    resultText.clear();
    if (error) error->clear();
    std::vector<int> path;
    bool upgrade = false;
    if (!FindPath(fromVersion, toVersion, path, upgrade)) return false;
    std::string current = text;
    for (int index : path) {
        const TPOSAVersionSkip* step = VersionSkips.GetItem(index);
        try {
            current = step->TransformResponseStep(upgrade ? step->OlderVersion : step->NewerVersion, kind, current);
        } catch (const std::exception& e) {
            if (error) *error = e.what();
            // current is assigned only when a step returns, so it still holds the last good text.
            // An answer from 2.1 that fails in step 1 stays a 2.0 document.
            break;
        }
    }
    resultText = std::move(current);
    return true;
}
