#pragma once
// Carries the text of a whole POSA document along the chain of interface
// versions 1.4 - 1.5 - 1.6 - 2.0 - 2.1: requests up to the version the
// engine works in, responses back down to the version of their request.
#include <cstdint>
#include <string>
#include <vector>

#include "posa/versions/POSAVersionSkip.h"

class TPOSAPackTransformer {
public:
    // Builds the chain 2.1 > 2.0 > 1.6 > 1.5 > 1.4 and checks it.
    TPOSAPackTransformer();
    // Uses a given chain (newest step first); raises
    // TPOSAVersionTransformException when the chain does not hold together.
    explicit TPOSAPackTransformer(TPOSAVersionSkips chain);

    TPOSAVersionSkips VersionSkips;

    // Moves a request text from `fromVersion` to `toVersion`. False, with an
    // empty result, when a version is not on the chain or when the request
    // cannot be raised (its content does not fit the newer version; `error`
    // then says why). Equal versions give the text itself. Never raises.
    bool TransformRequest(const std::string& text, const std::string& fromVersion, TPOSARequestType kind,
                          const std::string& toVersion, std::string& resultText, std::string* error = nullptr) const;
    // Moves a response text. False, with an empty result, when a version is
    // not on the chain. A response that cannot be lowered in some step is
    // given as far as it was lowered (true, `error` says why): the answer
    // must reach its caller. Never raises.
    bool TransformResponse(const std::string& text, const std::string& fromVersion, TPOSARequestType kind,
                           const std::string& toVersion, std::string& resultText, std::string* error = nullptr) const;

    // Place of a version on the chain in ten-thousandths of a step index;
    // false when the version is not on the chain.
    bool VersionPosition(const std::string& version, std::int64_t& position) const;
    // The steps (by index) that lead from one version to the other, in the
    // order they apply; false when a version is not on the chain.
    bool FindPath(const std::string& fromVersion, const std::string& toVersion, std::vector<int>& path,
                  bool& upgrade) const;

private:
    void BuildChain();
    void CheckChain() const;
};
