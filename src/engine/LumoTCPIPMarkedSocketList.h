#pragma once
// The connected TCP clients, each known by a GUID mark. A queued request
// keeps only its client's mark: by the time its answer is ready the client
// may have gone, and then the mark finds nothing.
#include <string>
#include <vector>

class TLumoTCPIPClient;

class TLumoTCPIPMarkedSocketList {
public:
    // Gives the socket a new GUID mark; the list does not own the socket.
    void Add(TLumoTCPIPClient* socket, std::string& mark);
    // The socket's mark, false (and an empty mark) when it has none.
    bool FindMark(const TLumoTCPIPClient* socket, std::string& mark) const;
    TLumoTCPIPClient* FindSocket(const std::string& mark) const;
    // True when there was such a mark.
    bool Remove(const std::string& mark);
    int Count() const { return static_cast<int>(pairs_.size()); }
    void Clear() { pairs_.clear(); }

private:
    struct TPair {
        std::string mark;
        TLumoTCPIPClient* socket;
    };
    std::vector<TPair> pairs_;  // in order of connection
};
