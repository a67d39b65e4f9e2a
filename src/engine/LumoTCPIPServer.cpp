#include "engine/LumoTCPIPServer.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/Clock.h"

namespace {

constexpr int SilenceCheckMs = 1000;

std::int64_t SystemMs()
{
    return platform::Clock::current().monotonicMs();
}

// How long the system has seen nothing come on the connection: for one
// that never sent a byte, the time since it connected, its wait in the
// listen backlog included.
std::int64_t SystemSilenceMs(int fd)
{
    tcp_info info {};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_last_data_recv) + sizeof info.tcpi_last_data_recv)
        return 0;
    return static_cast<std::int64_t>(info.tcpi_last_data_recv);
}

void Log(const std::string& text)
{
    std::cerr << "lumo: TCP/IP " << text << '\n';
}

std::string Bytes(std::size_t count)
{
    return std::to_string(count) + " B";
}

// The time an unfinished document of `bytes` was given, for the log.
std::string DocumentTime(std::size_t bytes)
{
    return "do " + std::to_string(TLumoTCPIPDocumentBuffer::AllowedMs(bytes) / 1000) +
           " s od svého prvního bajtu (přišlo " + Bytes(bytes) + ")";
}

// Hands each accepted socket over as it is, without a Qt socket around it.
class TServerSocket : public QTcpServer {
public:
    std::function<void(int fd)> onConnection;

protected:
    void incomingConnection(qintptr fd) override
    {
        if (onConnection)
            onConnection(static_cast<int>(fd));
        else
            ::close(static_cast<int>(fd));
    }
};

}  // namespace

TLumoTCPIPServer::TLumoTCPIPServer()
    : server_(std::make_unique<TServerSocket>()), silenceTimer_(std::make_unique<QTimer>()),
      silenceBeforeAccept_(&SystemSilenceMs), clock_(&SystemMs)
{
    static_cast<TServerSocket*>(server_.get())->onConnection = [this](int fd) { ServerClientConnect(fd); };
    silenceTimer_->setInterval(SilenceCheckMs);
    QObject::connect(silenceTimer_.get(), &QTimer::timeout, [this] { DropSilentBuffers(); });
}

TLumoTCPIPServer::~TLumoTCPIPServer()
{
    Stop();
}

void TLumoTCPIPServer::SetClock(Clock clock)
{
    clock_ = clock ? std::move(clock) : Clock(&SystemMs);
}

void TLumoTCPIPServer::SetSilenceBeforeAccept(SilenceBeforeAccept silence)
{
    silenceBeforeAccept_ = silence ? std::move(silence) : SilenceBeforeAccept(&SystemSilenceMs);
}

bool TLumoTCPIPServer::Start(const std::string& address, int port, std::string& error)
{
    Stop();
    QHostAddress host;
    const std::string text = address.empty() ? DefaultListenAddress : address;
    if (!host.setAddress(QString::fromStdString(text))) {
        error = "neplatná adresa " + text;
        return false;
    }
    server_->setListenBacklogSize(ListenBacklog);
    if (port < 0 || port > 65535 || !server_->listen(host, static_cast<quint16>(port))) {
        error = port < 0 || port > 65535 ? "neplatný port " + std::to_string(port)
                                         : server_->errorString().toStdString();
        return false;
    }
    // Lumo accepts one connection at a time itself, and none while it
    // serves as many as it may: those wait in the listen backlog.
    server_->pauseAccepting();
    acceptNotifier_ = std::make_unique<QSocketNotifier>(server_->socketDescriptor(), QSocketNotifier::Read);
    QObject::connect(acceptNotifier_.get(), &QSocketNotifier::activated, [this] { AcceptWaiting(); });
    acceptingPaused_ = false;
    silenceTimer_->start();
    return true;
}

void TLumoTCPIPServer::Stop()
{
    silenceTimer_->stop();
    acceptNotifier_.reset();
    acceptingPaused_ = false;
    server_->close();
    for (auto& [mark, connection] : connections_) {
        connection.client->SetOnClosed(nullptr);
        connection.client->Close();
        closed_.push_back(std::move(connection.client));
    }
    connections_.clear();
    sockets_.Clear();
    closed_.clear();
}

bool TLumoTCPIPServer::IsListening() const
{
    return server_->isListening();
}

int TLumoTCPIPServer::ServerPort() const
{
    return server_->serverPort();
}

TLumoTCPIPClient* TLumoTCPIPServer::ConnectedSocket(const std::string& mark) const
{
    TLumoTCPIPClient* client = sockets_.FindSocket(mark);
    return client && client->IsOpen() ? client : nullptr;
}

bool TLumoTCPIPServer::Send(const std::string& mark, const std::string& bytes)
{
    TLumoTCPIPClient* client = ConnectedSocket(mark);
    if (!client)
        return false;
    auto found = connections_.find(mark);
    if (found != connections_.end() && client->BytesToWrite() == 0) {
        // Nothing was waiting for the client: its time to take answers
        // starts now.
        found->second.delivered = client->BytesDelivered();
        found->second.deliveredAt = clock_();
    }
    if (!client->Write(bytes))
        return false;
    found = connections_.find(mark);
    if (found != connections_.end()) {
        found->second.lastActivity = clock_();
        found->second.heldSince = found->second.lastActivity;
        found->second.served = true;
    }
    // Once this request has left the queue the client may queue another.
    QTimer::singleShot(0, silenceTimer_.get(), [this, mark] { HandOn(mark); });
    if (client->InputEnded()) {
        // The client sends nothing more: once its last answer is out, the
        // connection ends (the request being answered is still queued now).
        QTimer::singleShot(0, silenceTimer_.get(), [this, mark] {
            if (TLumoTCPIPClient* c = ConnectedSocket(mark); c && !Answering(mark))
                c->CloseWhenWritten();
        });
    }
    if (client->Discarding())
        QTimer::singleShot(0, silenceTimer_.get(), [this, mark] { EndDiscarding(mark); });
    return true;
}

std::size_t TLumoTCPIPServer::BufferedBytes() const
{
    std::size_t total = 0;
    for (const auto& [mark, connection] : connections_)
        total += connection.buffer.Size();
    return total;
}

bool TLumoTCPIPServer::Answering(const std::string& mark) const
{
    if (answering_ && answering_(mark))
        return true;
    auto found = connections_.find(mark);
    return found != connections_.end() &&
           (!found->second.waiting.empty() || (found->second.client && found->second.client->Writing()));
}

void TLumoTCPIPServer::CloseConnection(const std::string& mark, const std::string& why)
{
    auto found = connections_.find(mark);
    if (found == connections_.end() || !found->second.closedFor.empty())
        return;
    found->second.closedFor = why;
    Log("klient " + found->second.client->Peer() + ": spojení uzavřeno: " + why);
    found->second.client->CloseWhenWritten();  // runs ServerClientDisconnect
}

bool TLumoTCPIPServer::CloseLongestHeld()
{
    const std::string* longest = nullptr;
    std::int64_t oldest = 0;
    const std::int64_t now = clock_();
    for (auto& [mark, connection] : connections_) {
        if (Answering(mark) || !connection.closedFor.empty())
            continue;
        // A client just come may have its request on the way: only one
        // that was answered or held its place a while makes room. Bytes
        // that make no whole request keep no place.
        if (!connection.served && now - connection.heldSince < GraceToMakeRoomMs)
            continue;
        if (!longest || connection.heldSince < oldest) {
            longest = &mark;
            oldest = connection.heldSince;
        }
    }
    if (!longest)
        return false;
    const std::string mark = *longest;
    // What it sent meanwhile is read first: a whole request keeps it.
    connections_[mark].client->ReadNow();
    if (connections_.find(mark) == connections_.end())
        return true;  // it went by itself
    if (Answering(mark))
        return CloseLongestHeld();
    const TConnection& connection = connections_[mark];
    const std::string held =
        connection.buffer.IsEmpty()
            ? "mlčelo " + std::to_string((clock_() - connection.lastActivity) / 1000) + " s"
            : "jeho nedokončený dokument začal před " +
                  std::to_string((clock_() - connection.buffer.StartedAt()) / 1000) + " s, přišlo " +
                  Bytes(connection.buffer.Size());
    CloseConnection(mark, "uvolňuje místo novému klientovi (nejvýš " + std::to_string(MaxConnections) +
                              " spojení; " + held + ")");
    return true;
}

void TLumoTCPIPServer::DropSilentBuffers()
{
    closed_.clear();
    const std::int64_t now = clock_();
    std::vector<std::string> idle;
    std::vector<std::string> finished;
    std::vector<std::pair<std::string, std::size_t>> overdue;
    std::vector<std::string> unreading;
    std::vector<std::string> discarding;
    std::vector<std::string> marks;
    for (auto& [mark, connection] : connections_) {
        if (LeavesAnswersUnread(connection, now)) {
            unreading.push_back(mark);
            continue;
        }
        marks.push_back(mark);
        if (connection.client->Discarding()) {
            discarding.push_back(mark);
            continue;
        }
        // While Lumo reads nothing from the client, its document cannot go on.
        const std::size_t received = connection.buffer.Size();
        if (connection.client->Reading() && connection.buffer.DropIfOverdue(now)) {
            // A client waiting for its answer keeps its connection; any
            // other goes: what it sends is no request.
            if (!Answering(mark) && connection.closedFor.empty()) {
                overdue.emplace_back(mark, received);
                continue;
            }
            Log("klient " + connection.client->Peer() + ": nedokončený dokument byl zahozen: nebyl celý " +
                DocumentTime(received));
        }
        if (Answering(mark) || !connection.closedFor.empty())
            continue;
        if (connection.client->InputEnded() && connection.buffer.IsEmpty())
            finished.push_back(mark);
        else if (now - connection.lastActivity >= IdleMs)
            idle.push_back(mark);
    }
    for (const std::string& mark : finished)
        if (auto found = connections_.find(mark); found != connections_.end())
            found->second.client->CloseWhenWritten();
    CloseUnreading(unreading);
    for (const auto& [mark, received] : overdue)
        CloseConnection(mark, "jeho dokument nebyl celý " + DocumentTime(received));
    for (const std::string& mark : idle)
        CloseConnection(mark, "mlčelo " + std::to_string(IdleMs / 1000) + " s");
    // Clients whose requests were answered without an answer to send.
    for (const std::string& mark : marks)
        HandOn(mark);
    for (const std::string& mark : discarding)
        EndDiscarding(mark);
    AcceptWaiting();
}

void TLumoTCPIPServer::EndTooLarge(const std::string& mark, std::string start, std::size_t received)
{
    auto found = connections_.find(mark);
    if (found == connections_.end())
        return;
    TConnection& connection = found->second;
    const std::string peer = connection.client->Peer();
    const std::string why = "jeho dokument přesáhl " + std::to_string(TLumoTCPIPDocumentBuffer::MaxBytes / (1024 * 1024)) +
                            " MiB, víc dokument mít nesmí (přišlo " + Bytes(received) + "); zbytek se nečte";
    // It no longer counts among the open connections, and what it still
    // sends of that document is never taken for a document of its own.
    connection.closedFor = why;
    connection.client->DiscardInput();
    // The documents it finished before are still handed on and answered.
    HandOn(mark);
    if (onTooLarge_)
        onTooLarge_(mark, start, received);
    else
        Log("klient " + peer + ": spojení uzavřeno: " + why);
    EndDiscarding(mark);
}

void TLumoTCPIPServer::EndDiscarding(const std::string& mark)
{
    auto found = connections_.find(mark);
    if (found == connections_.end() || !found->second.client->Discarding())
        return;
    TConnection& connection = found->second;
    const std::int64_t now = clock_();
    if (connection.client->Lingering()) {
        if (connection.lingeringSince < 0)
            connection.lingeringSince = now;
        else if (now - connection.lingeringSince >= DiscardRestMs)
            connection.client->Abort();  // runs ServerClientDisconnect
        return;
    }
    if ((answering_ && answering_(mark)) || !connection.waiting.empty())
        return;
    connection.client->CloseWhenWritten();  // may run ServerClientDisconnect
    if (auto again = connections_.find(mark); again != connections_.end() && again->second.client->Lingering())
        again->second.lingeringSince = now;
}

bool TLumoTCPIPServer::LeavesAnswersUnread(TConnection& connection, std::int64_t now)
{
    const TLumoTCPIPClient& client = *connection.client;
    const std::uint64_t delivered = client.BytesDelivered();
    if (!client.IsOpen() || client.BytesToWrite() == 0 || delivered != connection.delivered) {
        connection.delivered = delivered;
        connection.deliveredAt = now;
        return false;
    }
    return now - connection.deliveredAt >= UnreadAnswersMs;
}

void TLumoTCPIPServer::CloseUnreading(const std::vector<std::string>& marks)
{
    for (const std::string& mark : marks) {
        auto found = connections_.find(mark);
        if (found == connections_.end())
            continue;
        TConnection& connection = found->second;
        std::string why = "nepřebírá své odpovědi: " + Bytes(connection.client->BytesToWrite()) +
                          " čeká na odeslání a za " + std::to_string(UnreadAnswersMs / 1000) +
                          " s z nich nic neubylo; jeho převzaté požadavky, které ještě nejsou na zařízení, se neprovedou";
        if (!connection.waiting.empty())
            why += ", " + std::to_string(connection.waiting.size()) +
                   " přijatých a dosud nezařazených požadavků se zahazuje";
        if (connection.closedFor.empty())
            Log("klient " + connection.client->Peer() + ": spojení uzavřeno: " + why);
        connection.closedFor = why;
        connection.client->Abort();  // runs ServerClientDisconnect
    }
}

void TLumoTCPIPServer::HandOn(const std::string& mark)
{
    for (;;) {
        auto found = connections_.find(mark);
        if (found == connections_.end())
            return;
        TConnection& connection = found->second;
        const bool full = Pending(mark) >= MaxQueuedPerClient;
        if (connection.waiting.empty() || full) {
            // It sends more only once it may queue more; the time of its
            // unfinished document runs only while it is read from.
            const bool read = !full && connection.waiting.empty() && connection.closedFor.empty();
            if (read && !connection.client->Reading() && !connection.buffer.IsEmpty())
                connection.buffer.RestartTime(clock_());
            connection.client->SetReading(read);
            return;
        }
        const std::string document = std::move(connection.waiting.front());
        connection.waiting.pop_front();
        // A handler may close the connection.
        if (onDocument_)
            onDocument_(mark, document);
    }
}

void TLumoTCPIPServer::AcceptWaiting()
{
    if (!acceptNotifier_)
        return;
    const int listener = static_cast<int>(server_->socketDescriptor());
    for (;;) {
        const auto open = std::count_if(connections_.begin(), connections_.end(),
                                        [](const auto& entry) { return entry.second.closedFor.empty(); });
        if (open >= MaxConnections) {
            // Room is made only for a client that is waiting.
            pollfd waiting{listener, POLLIN, 0};
            if (::poll(&waiting, 1, 0) <= 0 || !(waiting.revents & POLLIN))
                break;
        }
        if (open >= MaxConnections && !CloseLongestHeld()) {
            // Every client waits for an answer or has only just come:
            // newcomers wait in the backlog.
            if (!acceptingPaused_) {
                const auto answering = std::count_if(connections_.begin(), connections_.end(),
                                                     [this](const auto& entry) { return Answering(entry.first); });
                Log("všech " + std::to_string(MaxConnections) + " spojení čeká na odpověď (" +
                    std::to_string(answering) + ") nebo přišlo před méně než " +
                    std::to_string(GraceToMakeRoomMs / 1000) + " s; noví klienti čekají, až jedno skončí nebo "
                    "uvolní místo");
            }
            acceptingPaused_ = true;
            acceptNotifier_->setEnabled(false);
            return;
        }
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                Log(std::string("spojení nelze přijmout: ") + std::strerror(errno));
            break;
        }
        ServerClientConnect(fd);
    }
    if (acceptingPaused_)
        Log("spojení se opět přijímají");
    acceptingPaused_ = false;
    acceptNotifier_->setEnabled(true);
}

void TLumoTCPIPServer::ServerClientConnect(int fd)
{
    closed_.clear();
    auto client = std::make_unique<TLumoTCPIPClient>(fd);
    std::string mark;
    sockets_.Add(client.get(), mark);
    client->SetOnData([this, mark](const std::string& bytes) { ServerClientRead(mark, bytes); });
    client->SetOnInputEnded([this, mark] { ServerClientInputEnded(mark); });
    client->SetOnClosed([this, mark] { ServerClientDisconnect(mark); });
    const std::int64_t silence = silenceBeforeAccept_ ? std::max<std::int64_t>(0, silenceBeforeAccept_(fd)) : 0;
    TConnection& connection = connections_[mark];
    connection.client = std::move(client);
    connection.lastActivity = clock_() - silence;
    connection.heldSince = connection.lastActivity;
    // What it sent while it waited to be accepted is taken at once: a
    // whole request keeps its place.
    connection.client->ReadNow();
}

void TLumoTCPIPServer::ServerClientDisconnect(const std::string& mark)
{
    auto found = connections_.find(mark);
    sockets_.Remove(mark);
    if (found == connections_.end())
        return;
    TConnection& connection = found->second;
    if (!connection.client->Failure().empty() && connection.closedFor.empty())
        Log("klient " + connection.client->Peer() + ": spojení přerušeno: " + connection.client->Failure() +
            (connection.waiting.empty() ? std::string() : "; jeho dosud nepřečtené požadavky se zahazují"));
    // Called from inside the client's own events: it is freed later.
    closed_.push_back(std::move(connection.client));
    connections_.erase(found);
    if (acceptingPaused_)
        QTimer::singleShot(0, silenceTimer_.get(), [this] { AcceptWaiting(); });
}

void TLumoTCPIPServer::ServerClientInputEnded(const std::string& mark)
{
    auto found = connections_.find(mark);
    if (found == connections_.end())
        return;
    // What is unfinished now stays unfinished.
    if (!found->second.buffer.IsEmpty())
        Log("klient " + found->second.client->Peer() + ": nedokončený dokument byl zahozen: klient ukončil "
            "odesílání po " + Bytes(found->second.buffer.Size()));
    found->second.buffer.DropUnfinished();
    if (!Answering(mark))
        found->second.client->CloseWhenWritten();
}

void TLumoTCPIPServer::ServerClientRead(const std::string& mark, const std::string& bytes)
{
    auto found = connections_.find(mark);
    if (found == connections_.end())
        return;
    TConnection& connection = found->second;
    connection.lastActivity = clock_();
    if (BufferedBytes() + bytes.size() > MaxBufferedBytes && !connection.buffer.IsEmpty()) {
        // Unfinished documents already hold all the memory they may: the
        // client that adds to them is given up; one that waits for an
        // answer only loses the unfinished document and is read again
        // after its answers.
        const std::size_t received = connection.buffer.Size() + bytes.size();
        connection.buffer.DropUnfinished();
        if (Answering(mark)) {
            Log("klient " + connection.client->Peer() + ": nedokončený dokument byl zahozen po " + Bytes(received) +
                ": všichni klienti dohromady smějí držet " + std::to_string(MaxBufferedBytes / (1024 * 1024)) +
                " MiB");
            connection.client->SetReading(false);
            return;
        }
        CloseConnection(mark, "jeho nedokončený dokument (přišlo " + Bytes(received) + ") přesáhl " +
                                  std::to_string(MaxBufferedBytes / (1024 * 1024)) +
                                  " MiB, které smějí držet všichni klienti dohromady");
        return;
    }
    std::string document;
    const auto state = connection.buffer.Append(bytes, connection.lastActivity, document);
    const bool tooLarge = connection.buffer.DroppedTooLarge();
    if (const std::size_t dropped = connection.buffer.DroppedBytes(); dropped > 0 && !tooLarge)
        Log("klient " + connection.client->Peer() + ": nedokončený dokument byl zahozen po " + Bytes(dropped) +
            ": není to XML dokument");
    if (state == TLumoTCPIPDocumentBuffer::TState::Complete) {
        connection.heldSince = connection.lastActivity;
        connection.waiting.push_back(std::move(document));
        while (connection.buffer.TakeComplete(document))
            connection.waiting.push_back(std::move(document));
    }
    if (tooLarge) {
        EndTooLarge(mark, connection.buffer.DroppedStart(), connection.buffer.DroppedBytes());
        return;
    }
    // Each document in its turn, as long as the client may queue more.
    HandOn(mark);
}

std::string LumoStoredRequestName(const std::string& authorName)
{
    constexpr std::size_t MaxLength = 64;
    std::string name;
    for (std::size_t i = 0; i < authorName.size() && name.size() < MaxLength; ++i) {
        const auto c = static_cast<unsigned char>(authorName[i]);
        if (c >= 0x80) {
            // One "_" for a whole UTF-8 character.
            while (i + 1 < authorName.size() && (static_cast<unsigned char>(authorName[i + 1]) & 0xC0) == 0x80)
                ++i;
            name += '_';
            continue;
        }
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '_' || c == '-';
        name += allowed ? static_cast<char>(c) : '_';
    }
    if (!name.empty() && name[0] == '.')
        name[0] = '_';
    return name.empty() ? "request" : name;
}
