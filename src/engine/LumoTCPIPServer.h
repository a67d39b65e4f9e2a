#pragma once
// The TCP intake's server socket: accepts Ledra's connections, marks each
// client, collects what a client sends until it holds a whole document and
// hands that on; answers go back on the client's own connection.
//
// It listens on the loopback address unless the configuration names
// another: whoever reaches the port can print, run Z reports and open the
// drawer.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/LumoTCPIPClient.h"
#include "engine/LumoTCPIPDocumentBuffer.h"
#include "engine/LumoTCPIPMarkedSocketList.h"

class QTcpServer;
class QTimer;

class TLumoTCPIPServer {
public:
    static constexpr const char* DefaultListenAddress = "127.0.0.1";
    // Open connections at most; a new client beyond that takes the place
    // of the one silent longest that is not waiting for an answer.
    static constexpr int MaxConnections = 64;
    // Unfinished documents of all clients together hold at most this much.
    static constexpr std::size_t MaxBufferedBytes = 32 * 1024 * 1024;
    // A connection silent this long, with no answer coming, is closed.
    static constexpr std::int64_t IdleMs = 30000;

    // Called with the client's mark and the bytes of one whole document.
    using DocumentEvent = std::function<void(const std::string& mark, const std::string& bytes)>;
    using Clock = std::function<std::int64_t()>;  // milliseconds
    // True while a request of the client is queued or being answered.
    using AnsweringCheck = std::function<bool(const std::string& mark)>;

    TLumoTCPIPServer();
    ~TLumoTCPIPServer();
    TLumoTCPIPServer(const TLumoTCPIPServer&) = delete;
    TLumoTCPIPServer& operator=(const TLumoTCPIPServer&) = delete;

    void SetOnDocument(DocumentEvent handler) { onDocument_ = std::move(handler); }
    void SetAnsweringCheck(AnsweringCheck check) { answering_ = std::move(check); }
    void SetClock(Clock clock);

    // Listens on address:port (an empty address: the loopback address);
    // false with the socket's error text when the port is taken or the
    // address is no address of this machine.
    bool Start(const std::string& address, int port, std::string& error);
    // Stops listening and closes every client connection.
    void Stop();
    bool IsListening() const;
    int ServerPort() const;

    TLumoTCPIPMarkedSocketList& Sockets() { return sockets_; }
    // The client while it is still connected, else nothing.
    TLumoTCPIPClient* ConnectedSocket(const std::string& mark) const;
    // Writes the bytes to the client; false when it is gone.
    bool Send(const std::string& mark, const std::string& bytes);

    // Gives up unfinished documents and closes connections that have been
    // silent too long (run by a timer every second while listening).
    void DropSilentBuffers();

    // The server socket's events.
    void ServerClientConnect(int fd);
    void ServerClientDisconnect(const std::string& mark);
    void ServerClientRead(const std::string& mark, const std::string& bytes);
    void ServerClientInputEnded(const std::string& mark);

private:
    struct TConnection {
        std::unique_ptr<TLumoTCPIPClient> client;
        TLumoTCPIPDocumentBuffer buffer;
        std::int64_t lastActivity = 0;
    };
    bool Answering(const std::string& mark) const { return answering_ && answering_(mark); }
    void CloseConnection(const std::string& mark);
    // Closes the connection that has been silent longest without an answer
    // coming; false when every one waits for an answer.
    bool CloseLongestSilent();
    std::size_t BufferedBytes() const;

    std::unique_ptr<QTcpServer> server_;
    std::unique_ptr<QTimer> silenceTimer_;
    TLumoTCPIPMarkedSocketList sockets_;
    std::map<std::string, TConnection> connections_;  // by mark
    // Clients closed from inside their own events, freed later.
    std::vector<std::unique_ptr<TLumoTCPIPClient>> closed_;
    DocumentEvent onDocument_;
    AnsweringCheck answering_;
    Clock clock_;
};

// The base name a request received over TCP/IP is stored under, made from
// its `authorName`: characters other than letters, digits, ".", "_" and "-"
// become "_", no leading ".", at most 64 characters, "request" when empty.
std::string LumoStoredRequestName(const std::string& authorName);
