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

#include "engine/LumoTCPIPDocumentBuffer.h"
#include "engine/LumoTCPIPMarkedSocketList.h"

class QTcpServer;
class QTcpSocket;
class QTimer;

class TLumoTCPIPServer {
public:
    static constexpr const char* DefaultListenAddress = "127.0.0.1";

    // Called with the client's mark and the bytes of one whole document.
    using DocumentEvent = std::function<void(const std::string& mark, const std::string& bytes)>;
    using Clock = std::function<std::int64_t()>;  // milliseconds

    TLumoTCPIPServer();
    ~TLumoTCPIPServer();
    TLumoTCPIPServer(const TLumoTCPIPServer&) = delete;
    TLumoTCPIPServer& operator=(const TLumoTCPIPServer&) = delete;

    void SetOnDocument(DocumentEvent handler) { onDocument_ = std::move(handler); }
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
    // The client's socket while it is still connected, else nothing.
    QTcpSocket* ConnectedSocket(const std::string& mark) const;
    // Writes the bytes to the client; false when it is gone.
    bool Send(const std::string& mark, const std::string& bytes);

    // Gives up documents whose client has been silent too long (run by a
    // timer every second while listening).
    void DropSilentBuffers();

    // The server socket's events.
    void ServerClientConnect(QTcpSocket* socket);
    void ServerClientDisconnect(QTcpSocket* socket);
    void ServerClientError(QTcpSocket* socket);
    void ServerClientRead(QTcpSocket* socket);

private:
    std::unique_ptr<QTcpServer> server_;
    std::unique_ptr<QTimer> silenceTimer_;
    TLumoTCPIPMarkedSocketList sockets_;
    std::map<std::string, TLumoTCPIPDocumentBuffer> buffers_;  // by mark
    DocumentEvent onDocument_;
    Clock clock_;
};

// The base name a request received over TCP/IP is stored under, made from
// its `authorName`: characters other than letters, digits, ".", "_" and "-"
// become "_", no leading ".", at most 64 characters, "request" when empty.
std::string LumoStoredRequestName(const std::string& authorName);
