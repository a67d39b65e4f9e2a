/*
 * Runs one connection on a non-blocking socket, driven by two Qt notifiers. Incoming bytes go
 * through ReadReady to the data handler; outgoing bytes gather in pending_ and leave through
 * Flush, which Write calls directly and the write notifier calls again once the socket has room.
 * Each way of ending leads to Close, which sets fd_ to -1 and tells the closed handler, if one is
 * set. Handlers run inside these calls and may change the state, so it is checked again after
 * them.
 */
#include "engine/LumoTCPIPClient.h"

#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::size_t ReadChunk = 65536;
// Together with ReadChunk this caps one event at 16 * 65536 = 1048576 bytes.
constexpr int MaxChunksPerEvent = 16;

// A notifier that may go while its own signal runs.
void Retire(std::unique_ptr<QSocketNotifier>& notifier)
{
    if (!notifier)
        return;
    // Deletion waits for the event loop, because the notifier may still be emitting. The member is
    // null afterwards, hence the null checks elsewhere.
    notifier->setEnabled(false);
    notifier.release()->deleteLater();
}

}  // namespace

TLumoTCPIPClient::TLumoTCPIPClient(int fd) : fd_(fd)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        if (address.ss_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
            ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
            port = ntohs(v4->sin_port);
        } else if (address.ss_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
            ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
            port = ntohs(v6->sin6_port);
        }
    }
    // An unknown peer reads "?:0"; IPv6 addresses get no brackets.
    peer_ = std::string(host) + ":" + std::to_string(port);
    const int flags = ::fcntl(fd_, F_GETFL);
    ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    readNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, [this] { ReadReady(); });
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    // An idle socket is nearly always writable and would fire without pause, so Flush enables this
    // while bytes wait.
    writeNotifier_->setEnabled(false);
    QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, [this] { WriteReady(); });
}

TLumoTCPIPClient::~TLumoTCPIPClient()
{
    // Destroying the client must not call back into its owner.
    onClosed_ = nullptr;
    // Not inside a notifier's own signal here: they can go at once.
    readNotifier_.reset();
    writeNotifier_.reset();
    Close();
}

void TLumoTCPIPClient::ReadReady()
{
    char buffer[ReadChunk];
    // A client that never stops sending must not keep the loop to itself:
    // the rest waits for the next notification.
    for (int chunks = 0; chunks < MaxChunksPerEvent; ++chunks) {
        // Closed, or told to stop reading by what the last bytes held.
        if (fd_ < 0 || !readNotifier_ || !readNotifier_->isEnabled())
            return;
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            if (onData_ && !discarding_)
                onData_(std::string(buffer, static_cast<std::size_t>(n)));
            continue;
        }
        if (n == 0) {
            inputEnded_ = true;
            // A socket at its end stays readable, so the notifier would otherwise fire over and
            // over.
            if (readNotifier_)
                readNotifier_->setEnabled(false);
            if (writeShut_) {
                Close();  // both sides have ended
                return;
            }
            if (onInputEnded_)
                onInputEnded_();
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            // Set before Close, so that the closed handler can already read it.
            failure_ = std::strerror(errno);
            Close();
        }
        return;
    }
}

bool TLumoTCPIPClient::Flush()
{
    while (!pending_.empty() && fd_ >= 0) {
        const ssize_t n = ::send(fd_, pending_.data(), pending_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            // send may take a part: of 100000 bytes it accepts 60000, and the other 40000 move to
            // the front.
            pending_.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        failure_ = std::strerror(n < 0 ? errno : EPIPE);
        Close();
        return false;
    }
    if (fd_ < 0)
        return false;
    if (writeNotifier_)
        writeNotifier_->setEnabled(!pending_.empty());
    // Closes now unless input is being discarded and the client has not ended; then the sending
    // side is shut once, and ReadReady closes when the client ends.
    if (pending_.empty() && closeWhenWritten_) {
        if (!discarding_ || inputEnded_) {
            Close();
            return true;
        }
        if (!writeShut_) {
            writeShut_ = true;
            ::shutdown(fd_, SHUT_WR);
        }
    }
    return true;
}

void TLumoTCPIPClient::WriteReady()
{
    Flush();
}

bool TLumoTCPIPClient::Write(const std::string& bytes)
{
    if (fd_ < 0)
        return false;
    pending_ += bytes;
    written_ += bytes.size();
    return Flush();
}

void TLumoTCPIPClient::SetReading(bool reading)
{
    // Discarding overrules a wish to stop reading, since the client's end must still be noticed.
    if (readNotifier_ && !inputEnded_)
        readNotifier_->setEnabled(reading || discarding_);
}

void TLumoTCPIPClient::DiscardInput()
{
    discarding_ = true;
    SetReading(true);
}

bool TLumoTCPIPClient::Reading() const
{
    return fd_ >= 0 && !inputEnded_ && readNotifier_ && readNotifier_->isEnabled();
}

void TLumoTCPIPClient::CloseWhenWritten()
{
    // With nothing pending, Flush may close the connection before this returns.
    closeWhenWritten_ = true;
    Flush();
}

std::size_t TLumoTCPIPClient::BytesToWrite() const
{
    int queued = 0;
    if (fd_ < 0 || ::ioctl(fd_, SIOCOUTQ, &queued) != 0 || queued < 0)
        queued = 0;
    // With 40000 bytes pending and 25000 in the system's queue this gives 65000.
    return pending_.size() + static_cast<std::size_t>(queued);
}

void TLumoTCPIPClient::Abort()
{
    if (fd_ >= 0) {
        // Lingering switched on with zero seconds makes close drop unsent data and send a reset.
        const linger reset{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    Close();
}

void TLumoTCPIPClient::Close()
{
    if (fd_ < 0)
        return;
    Retire(readNotifier_);
    Retire(writeNotifier_);
    ::close(fd_);
    fd_ = -1;
    pending_.clear();
    if (onClosed_) {
        // Moved to a local first, so the handler is told once and stays alive while it runs, even
        // if it replaces the member.
        const Event closed = std::move(onClosed_);
        onClosed_ = nullptr;
        closed();
    }
}
