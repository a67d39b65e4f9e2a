#pragma once
// The request queue: requests waiting for one batch, and the order in which
// the batch serves them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/LumoPOSARequestContainerItem.h"
#include "framework/LumoOwningList.h"

// Creation time of a request's source file in 100-ns ticks since
// 1 January 1601, the unit of the file stamps Ledra's requests were sorted
// by from the start.
using TLumoFileTime = std::int64_t;

// <0, 0, >0 like a three-way comparison: by author id (byte by byte), author
// date, author time, then the source files' creation times. Requests
// without an author message compare equal to everything.
int CompareLumoPOSARequestItems(const TLumoPOSARequestContainerItem* a, const TLumoPOSARequestContainerItem* b);

class TLumoPOSARequestsContainer : public TLumoOwningList<TLumoPOSARequestContainerItem> {
public:
    TLumoPOSARequestContainerItem* Add(std::unique_ptr<TPOSARequest> request, const std::string& receivedVersion,
                                       const std::string& socketMark, std::optional<TLumoFileTime> fileTime,
                                       const std::string& fileName);
    using TLumoOwningList<TLumoPOSARequestContainerItem>::Add;
    void Sort(bool ascending);
};
