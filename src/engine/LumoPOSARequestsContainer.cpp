#include "engine/LumoPOSARequestsContainer.h"

#include <algorithm>

#include "posa/POSARequest.h"

namespace {

template <class T>
int Compare3(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int CompareLumoPOSARequestItems(const TLumoPOSARequestContainerItem* a, const TLumoPOSARequestContainerItem* b)
{
    if (!a || !b)
        return 0;
    int byFileTime = 0;
    if (a->fileTime() && b->fileTime())
        byFileTime = Compare3(*a->fileTime(), *b->fileTime());
    const TPOSARequest* ra = a->request();
    const TPOSARequest* rb = b->request();
    if (!ra || !rb || !ra->AuthorMessage || !rb->AuthorMessage)
        return 0;
    const TPOSAAuthorMessage& ma = *ra->AuthorMessage;
    const TPOSAAuthorMessage& mb = *rb->AuthorMessage;
    // Byte by byte: an id "A10" comes before "A9", whatever the locale.
    if (int c = ma.AuthorId.compare(mb.AuthorId); c != 0)
        return c < 0 ? -1 : 1;
    if (int c = Compare3<std::uint16_t>(ma.Date, mb.Date); c != 0)
        return c;
    if (int c = Compare3<std::int32_t>(ma.Time, mb.Time); c != 0)
        return c;
    return byFileTime;
}

TLumoPOSARequestContainerItem* TLumoPOSARequestsContainer::Add(std::unique_ptr<TPOSARequest> request,
                                                               const std::string& receivedVersion,
                                                               const std::string& socketMark,
                                                               std::optional<TLumoFileTime> fileTime,
                                                               const std::string& fileName)
{
    return Add(std::make_unique<TLumoPOSARequestContainerItem>(std::move(request), receivedVersion, socketMark,
                                                               fileTime, fileName));
}

void TLumoPOSARequestsContainer::Sort(bool ascending)
{
    // The comparison is not a strict weak order (a request without author
    // message equals everything), so only a merge sort is safe with it. The
    // descending order is the ascending one reversed: the batch runs the
    // queue from its end, and requests that compare equal then keep the
    // order in which they were collected.
    std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
        return CompareLumoPOSARequestItems(a.get(), b.get()) < 0;
    });
    if (!ascending)
        std::reverse(items_.begin(), items_.end());
}
