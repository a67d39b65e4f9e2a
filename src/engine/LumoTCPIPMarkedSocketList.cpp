/*
 * Keeps marks and socket pointers as pairs in one vector, scanned from the front for lookups in
 * either direction; a pair must be removed before its socket is freed, or FindSocket would return
 * a dangling pointer.
 */
#include "engine/LumoTCPIPMarkedSocketList.h"

#include <algorithm>

#include "platform/Guid.h"

void TLumoTCPIPMarkedSocketList::Add(TLumoTCPIPClient* socket, std::string& mark)
{
    mark = platform::NewGuidText();
    // A socket added twice gets two pairs, and FindMark then gives the older mark.
    pairs_.push_back({mark, socket});
}

bool TLumoTCPIPMarkedSocketList::FindMark(const TLumoTCPIPClient* socket, std::string& mark) const
{
    const auto it = std::find_if(pairs_.begin(), pairs_.end(), [socket](const TPair& p) { return p.socket == socket; });
    mark = it == pairs_.end() ? std::string() : it->mark;
    return it != pairs_.end();
}

TLumoTCPIPClient* TLumoTCPIPMarkedSocketList::FindSocket(const std::string& mark) const
{
    const auto it = std::find_if(pairs_.begin(), pairs_.end(), [&mark](const TPair& p) { return p.mark == mark; });
    return it == pairs_.end() ? nullptr : it->socket;
}

bool TLumoTCPIPMarkedSocketList::Remove(const std::string& mark)
{
    const auto it = std::find_if(pairs_.begin(), pairs_.end(), [&mark](const TPair& p) { return p.mark == mark; });
    if (it == pairs_.end())
        return false;
    // Later pairs move down one place, so connection order survives the removal.
    pairs_.erase(it);
    return true;
}
