#pragma once
// One client connection of the TCP intake, on its own socket. Qt's socket
// class ends a connection as soon as the client has finished sending; a
// client that shuts its sending side after its request must still get the
// answer, so the connection stays open for writing until Lumo closes it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

class TLumoTCPIPClient {
public:
    using DataEvent = std::function<void(const std::string& bytes)>;
    using Event = std::function<void()>;

    // Takes over a connected socket (non-blocking from here on).
    explicit TLumoTCPIPClient(int fd);
    ~TLumoTCPIPClient();
    TLumoTCPIPClient(const TLumoTCPIPClient&) = delete;
    TLumoTCPIPClient& operator=(const TLumoTCPIPClient&) = delete;

    void SetOnData(DataEvent handler) { onData_ = std::move(handler); }
    // The client has shut its sending side: no more bytes will come.
    void SetOnInputEnded(Event handler) { onInputEnded_ = std::move(handler); }
    // The connection is gone (closed by either side, or broken).
    void SetOnClosed(Event handler) { onClosed_ = std::move(handler); }

    bool IsOpen() const { return fd_ >= 0; }
    bool InputEnded() const { return inputEnded_; }
    // The client's address and port, for the log ("127.0.0.1:50312").
    const std::string& Peer() const { return peer_; }
    // Why the connection broke ("Connection reset by peer"); empty when it
    // ended in order (closed by either side).
    const std::string& Failure() const { return failure_; }
    // Stops (false) or resumes taking bytes from the client: what it sends
    // meanwhile waits in the system's buffers, and then the client's own.
    void SetReading(bool reading);
    // True while bytes are taken from the client.
    bool Reading() const;
    // Takes what the client sent so far, now (while reading is on).
    void ReadNow() { ReadReady(); }
    // Bytes written but not yet sent.
    bool Writing() const { return !pending_.empty(); }
    // Bytes written that the client has not yet taken: those Lumo still
    // holds and those in the system's send queue.
    std::size_t BytesToWrite() const;
    // Bytes written that the client has taken, since the connection began;
    // it grows only while the client reads.
    std::uint64_t BytesDelivered() const { return written_ - BytesToWrite(); }
    // Queues bytes for the client; false when the connection is gone.
    bool Write(const std::string& bytes);
    // Closes at once; what was not yet written is lost.
    void Close();
    // Closes at once with a reset, so that the system does not go on
    // holding what the client never took.
    void Abort();
    // Closes once everything written has gone out. A client whose input is
    // thrown away is first told the end (its receiving side sees it after
    // the answers), and what it still sends is read and thrown away until
    // it closes too: closing with its bytes unread would reset the
    // connection, and the client could lose the answers before it read them.
    void CloseWhenWritten();
    // From now on what the client sends is read and thrown away (the rest
    // of a document Lumo gave up); nothing more reaches the data event.
    void DiscardInput();
    bool Discarding() const { return discarding_; }
    // Told the end, waiting for the client to close (see CloseWhenWritten).
    bool Lingering() const { return writeShut_ && fd_ >= 0; }

private:
    void ReadReady();
    void WriteReady();
    bool Flush();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    std::string pending_;
    std::uint64_t written_ = 0;  // bytes given to Write
    std::string peer_;
    std::string failure_;
    bool inputEnded_ = false;
    bool closeWhenWritten_ = false;
    bool discarding_ = false;
    bool writeShut_ = false;
    DataEvent onData_;
    Event onInputEnded_;
    Event onClosed_;
};
