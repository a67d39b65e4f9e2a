#include "engine/LumoTCPIPServer.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <unistd.h>

namespace {

constexpr int SilenceCheckMs = 1000;

std::int64_t SystemMs()
{
    return QDateTime::currentMSecsSinceEpoch();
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
    : server_(std::make_unique<TServerSocket>()), silenceTimer_(std::make_unique<QTimer>()), clock_(&SystemMs)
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

bool TLumoTCPIPServer::Start(const std::string& address, int port, std::string& error)
{
    Stop();
    QHostAddress host;
    const std::string text = address.empty() ? DefaultListenAddress : address;
    if (!host.setAddress(QString::fromStdString(text))) {
        error = "Invalid listen address: " + text;
        return false;
    }
    if (port < 0 || port > 65535 || !server_->listen(host, static_cast<quint16>(port))) {
        error = port < 0 || port > 65535 ? "Invalid port: " + std::to_string(port)
                                         : server_->errorString().toStdString();
        return false;
    }
    silenceTimer_->start();
    return true;
}

void TLumoTCPIPServer::Stop()
{
    silenceTimer_->stop();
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
    if (!client || !client->Write(bytes))
        return false;
    auto found = connections_.find(mark);
    if (found != connections_.end())
        found->second.lastActivity = clock_();
    if (client->InputEnded()) {
        // The client sends nothing more: once its last answer is out, the
        // connection ends (the request being answered is still queued now).
        QTimer::singleShot(0, silenceTimer_.get(), [this, mark] {
            if (TLumoTCPIPClient* c = ConnectedSocket(mark); c && !Answering(mark))
                c->CloseWhenWritten();
        });
    }
    return true;
}

std::size_t TLumoTCPIPServer::BufferedBytes() const
{
    std::size_t total = 0;
    for (const auto& [mark, connection] : connections_)
        total += connection.buffer.Size();
    return total;
}

void TLumoTCPIPServer::CloseConnection(const std::string& mark)
{
    auto found = connections_.find(mark);
    if (found == connections_.end())
        return;
    found->second.client->Close();  // runs ServerClientDisconnect
}

bool TLumoTCPIPServer::CloseLongestSilent()
{
    const std::string* longest = nullptr;
    std::int64_t oldest = 0;
    for (const auto& [mark, connection] : connections_) {
        if (Answering(mark))
            continue;
        if (!longest || connection.lastActivity < oldest) {
            longest = &mark;
            oldest = connection.lastActivity;
        }
    }
    if (!longest)
        return false;
    CloseConnection(std::string(*longest));
    return true;
}

void TLumoTCPIPServer::DropSilentBuffers()
{
    closed_.clear();
    const std::int64_t now = clock_();
    std::vector<std::string> idle;
    for (auto& [mark, connection] : connections_) {
        connection.buffer.DropIfSilent(now);
        const bool finished = connection.client->InputEnded() && connection.buffer.IsEmpty();
        if (!Answering(mark) && (finished || now - connection.lastActivity >= IdleMs))
            idle.push_back(mark);
    }
    for (const std::string& mark : idle) {
        auto found = connections_.find(mark);
        if (found != connections_.end())
            found->second.client->CloseWhenWritten();
    }
}

void TLumoTCPIPServer::ServerClientConnect(int fd)
{
    closed_.clear();
    if (static_cast<int>(connections_.size()) >= MaxConnections && !CloseLongestSilent()) {
        // Every client waits for an answer: the newcomer cannot be served.
        ::close(fd);
        return;
    }
    auto client = std::make_unique<TLumoTCPIPClient>(fd);
    std::string mark;
    sockets_.Add(client.get(), mark);
    client->SetOnData([this, mark](const std::string& bytes) { ServerClientRead(mark, bytes); });
    client->SetOnInputEnded([this, mark] { ServerClientInputEnded(mark); });
    client->SetOnClosed([this, mark] { ServerClientDisconnect(mark); });
    TConnection& connection = connections_[mark];
    connection.client = std::move(client);
    connection.lastActivity = clock_();
}

void TLumoTCPIPServer::ServerClientDisconnect(const std::string& mark)
{
    auto found = connections_.find(mark);
    sockets_.Remove(mark);
    if (found == connections_.end())
        return;
    // Called from inside the client's own events: it is freed later.
    closed_.push_back(std::move(found->second.client));
    connections_.erase(found);
}

void TLumoTCPIPServer::ServerClientInputEnded(const std::string& mark)
{
    auto found = connections_.find(mark);
    if (found == connections_.end())
        return;
    // What is unfinished now stays unfinished.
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
        // client that adds to them is given up.
        connection.buffer.DropUnfinished();
        connection.client->Close();
        return;
    }
    std::string document;
    std::vector<std::string> documents;
    if (connection.buffer.Append(bytes, connection.lastActivity, document) == TLumoTCPIPDocumentBuffer::TState::Complete) {
        documents.push_back(std::move(document));
        while (connection.buffer.TakeComplete(document))
            documents.push_back(std::move(document));
    }
    // Each document in its turn; a handler may close the connection.
    for (const std::string& whole : documents)
        if (onDocument_)
            onDocument_(mark, whole);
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
