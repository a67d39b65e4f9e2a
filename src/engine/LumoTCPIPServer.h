#pragma once
// The TCP intake's server socket: accepts Ledra's connections, marks each
// client, collects what a client sends until it holds a whole document and
// hands that on; answers go back on the client's own connection.
//
// It listens on the loopback address unless the configuration names
// another: whoever reaches the port can print, run Z reports and open the
// drawer.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/LumoTCPIPClient.h"
#include "engine/LumoTCPIPDocumentBuffer.h"
#include "engine/LumoTCPIPMarkedSocketList.h"

class QSocketNotifier;
class QTcpServer;
class QTimer;

class TLumoTCPIPServer {
public:
    static constexpr const char* DefaultListenAddress = "127.0.0.1";
    // Open connections at most; a new client beyond that takes the place
    // of the one that has held its place longest without bringing a whole
    // request or being answered, among those not waiting for an answer.
    // When every one waits for an answer (or has only just come), new
    // clients wait in the system's listen backlog (they are not accepted
    // yet) until one has gone or may make room.
    static constexpr int MaxConnections = 64;
    // Connections the system holds for Lumo before it accepts them.
    static constexpr int ListenBacklog = 1024;
    // Requests of one client queued or being answered at most; reading
    // from a client stops until some of them are answered.
    static constexpr int MaxQueuedPerClient = 8;
    // A client that was never answered makes room for a new one only after
    // it held its place this long without bringing a whole request (its
    // request may still be on the way). The bytes of an unfinished document
    // do not lengthen it, and the time a client waited in the listen
    // backlog without sending anything counts.
    static constexpr std::int64_t GraceToMakeRoomMs = 2000;
    // Unfinished documents of all clients together hold at most this much.
    static constexpr std::size_t MaxBufferedBytes = 32 * 1024 * 1024;
    // A connection silent this long, with no answer coming, is closed.
    static constexpr std::int64_t IdleMs = 30000;
    // A client that takes nothing of the answers waiting for it this long
    // (the bytes not yet sent to it do not decrease) loses its place at
    // once, answers or not: a client that sends request after request and
    // never reads would otherwise hold it for ever. As for any client gone,
    // the request on the device is finished (and its answer kept for a
    // resend), its queued requests are not carried out, and its documents
    // not yet handed on are dropped; what it never took is not sent.
    static constexpr std::int64_t UnreadAnswersMs = 5000;
    // A client that sends a document larger than a document may be is
    // answered, told the end at once and no more read from; what it still
    // sends is thrown away, for at most this long after it was told the
    // end, until it closes too. Then its connection is reset.
    static constexpr std::int64_t DiscardRestMs = 10000;

    // Called with the client's mark and the bytes of one whole document.
    using DocumentEvent = std::function<void(const std::string& mark, const std::string& bytes)>;
    // Called when a client's document grew past what a document may be
    // (TLumoTCPIPDocumentBuffer::MaxBytes), with the document's start and
    // the bytes received of it. The connection takes nothing more from the
    // client and ends once the requests it brought before are answered, and
    // the answers the handler sends on it are out. Without a handler the
    // server says it on the error output.
    using TooLargeEvent =
        std::function<void(const std::string& mark, const std::string& start, std::size_t received)>;
    // Milliseconds; the program's monotonic clock unless set.
    using Clock = std::function<std::int64_t()>;
    // True while a request of the client is queued or being answered.
    using AnsweringCheck = std::function<bool(const std::string& mark)>;
    // The number of the client's requests queued or being answered.
    using PendingCount = std::function<int(const std::string& mark)>;
    // Milliseconds the client of a connection just accepted had sent
    // nothing before (the system's view: it includes its wait in the
    // listen backlog).
    using SilenceBeforeAccept = std::function<std::int64_t(int fd)>;

    TLumoTCPIPServer();
    ~TLumoTCPIPServer();
    TLumoTCPIPServer(const TLumoTCPIPServer&) = delete;
    TLumoTCPIPServer& operator=(const TLumoTCPIPServer&) = delete;

    void SetOnDocument(DocumentEvent handler) { onDocument_ = std::move(handler); }
    void SetOnTooLarge(TooLargeEvent handler) { onTooLarge_ = std::move(handler); }
    void SetAnsweringCheck(AnsweringCheck check) { answering_ = std::move(check); }
    void SetPendingCount(PendingCount count) { pending_ = std::move(count); }
    void SetClock(Clock clock);
    void SetSilenceBeforeAccept(SilenceBeforeAccept silence);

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

    // Gives up documents not whole within their time, closes connections
    // that have been silent too long and those whose client takes none of
    // its answers (run by a timer every second while listening); hands on
    // the documents of clients that may queue again and accepts waiting
    // clients where there is room.
    void DropSilentBuffers();
    // Hands on the client's waiting documents while it may queue more, and
    // reads from it again once it may (after its answers, or by the timer).
    void HandOn(const std::string& mark);
    // True while new connections wait in the listen backlog.
    bool AcceptingPaused() const { return acceptingPaused_; }

    // The server socket's events.
    void ServerClientConnect(int fd);
    void ServerClientDisconnect(const std::string& mark);
    void ServerClientRead(const std::string& mark, const std::string& bytes);
    void ServerClientInputEnded(const std::string& mark);

private:
    struct TConnection {
        std::unique_ptr<TLumoTCPIPClient> client;
        TLumoTCPIPDocumentBuffer buffer;
        std::deque<std::string> waiting;  // whole documents not yet handed on
        std::int64_t lastActivity = 0;
        // When it last brought a whole document or was answered (or came).
        std::int64_t heldSince = 0;
        std::string closedFor;  // why Lumo closed it, for the log
        bool served = false;    // an answer was sent on it
        // What the client had taken of its answers when last looked at, and
        // since when it has taken nothing more while answers waited.
        std::uint64_t delivered = 0;
        std::int64_t deliveredAt = 0;
        // Since when it was told the end while its input is thrown away.
        std::int64_t lingeringSince = -1;
    };
    // A request of the client is queued, being answered, waiting to be
    // handed on, or its answer is still being written: it is never closed.
    bool Answering(const std::string& mark) const;
    int Pending(const std::string& mark) const { return pending_ ? pending_(mark) : 0; }
    // Closes the connection (once its answers are out), saying why in the log.
    void CloseConnection(const std::string& mark, const std::string& why);
    // Closes the connection that has held its place longest without a
    // whole request and without an answer coming; false when every one
    // waits for an answer or is still in its grace.
    bool CloseLongestHeld();
    std::size_t BufferedBytes() const;
    // True when the client has taken nothing of the answers waiting for it
    // for UnreadAnswersMs (it notes the progress of any other).
    bool LeavesAnswersUnread(TConnection& connection, std::int64_t now);
    // Closes the connections that leave their answers unread.
    void CloseUnreading(const std::vector<std::string>& marks);
    // The client's document grew past what a document may be: it is given
    // up, and the connection with it.
    void EndTooLarge(const std::string& mark, std::string start, std::size_t received);
    // A connection whose input is thrown away ends once nothing of its
    // client is queued or waits to be handed on (its answers are written
    // out first); gives up one that lingers past DiscardRestMs.
    void EndDiscarding(const std::string& mark);

    // Accepts waiting connections while there is room (see MaxConnections).
    void AcceptWaiting();

    std::unique_ptr<QTcpServer> server_;
    std::unique_ptr<QSocketNotifier> acceptNotifier_;
    std::unique_ptr<QTimer> silenceTimer_;
    TLumoTCPIPMarkedSocketList sockets_;
    std::map<std::string, TConnection> connections_;  // by mark
    // Clients closed from inside their own events, freed later.
    std::vector<std::unique_ptr<TLumoTCPIPClient>> closed_;
    DocumentEvent onDocument_;
    TooLargeEvent onTooLarge_;
    AnsweringCheck answering_;
    PendingCount pending_;
    SilenceBeforeAccept silenceBeforeAccept_;
    bool acceptingPaused_ = false;
    Clock clock_;
};

// The base name a request received over TCP/IP is stored under, made from
// its `authorName`: characters other than letters, digits, ".", "_" and "-"
// become "_", no leading ".", at most 64 characters, "request" when empty.
std::string LumoStoredRequestName(const std::string& authorName);
