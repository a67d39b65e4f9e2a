#include "engine/LumoTCPIPServer.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

constexpr int SilenceCheckMs = 1000;
constexpr qint64 ReadChunk = 4096;

std::int64_t SystemMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

TLumoTCPIPServer::TLumoTCPIPServer()
    : server_(std::make_unique<QTcpServer>()), silenceTimer_(std::make_unique<QTimer>()), clock_(&SystemMs)
{
    QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection())
            ServerClientConnect(socket);
    });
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
    // Closing a client runs its disconnect handler, which edits the list.
    std::vector<QTcpSocket*> clients;
    for (QTcpSocket* socket : server_->findChildren<QTcpSocket*>())
        clients.push_back(socket);
    for (QTcpSocket* socket : clients) {
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    }
    sockets_.Clear();
    buffers_.clear();
}

bool TLumoTCPIPServer::IsListening() const
{
    return server_->isListening();
}

int TLumoTCPIPServer::ServerPort() const
{
    return server_->serverPort();
}

QTcpSocket* TLumoTCPIPServer::ConnectedSocket(const std::string& mark) const
{
    QTcpSocket* socket = sockets_.FindSocket(mark);
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return nullptr;
    return socket;
}

bool TLumoTCPIPServer::Send(const std::string& mark, const std::string& bytes)
{
    QTcpSocket* socket = ConnectedSocket(mark);
    if (!socket)
        return false;
    if (socket->write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        return false;
    socket->flush();  // on its way now, even while the next request blocks the loop
    return true;
}

void TLumoTCPIPServer::DropSilentBuffers()
{
    const std::int64_t now = clock_();
    for (auto& [mark, buffer] : buffers_)
        buffer.DropIfSilent(now);
}

void TLumoTCPIPServer::ServerClientConnect(QTcpSocket* socket)
{
    std::string mark;
    sockets_.Add(socket, mark);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { ServerClientRead(socket); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] { ServerClientDisconnect(socket); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this, socket] { ServerClientError(socket); });
}

void TLumoTCPIPServer::ServerClientDisconnect(QTcpSocket* socket)
{
    std::string mark;
    if (sockets_.FindMark(socket, mark)) {
        sockets_.Remove(mark);
        buffers_.erase(mark);
    }
    socket->deleteLater();
}

void TLumoTCPIPServer::ServerClientError(QTcpSocket* socket)
{
    // A client that closes its end first reports an error too; both end
    // the connection quietly.
    std::string mark;
    if (!sockets_.FindMark(socket, mark))
        return;
    sockets_.Remove(mark);
    buffers_.erase(mark);
    socket->disconnect();
    socket->close();
    socket->deleteLater();
}

void TLumoTCPIPServer::ServerClientRead(QTcpSocket* socket)
{
    std::string mark;
    if (!sockets_.FindMark(socket, mark))
        return;
    std::string bytes;
    char chunk[ReadChunk];
    for (;;) {
        const qint64 n = socket->read(chunk, ReadChunk);
        if (n <= 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    std::string document;
    if (buffers_[mark].Append(bytes, clock_(), document) != TLumoTCPIPDocumentBuffer::TState::Complete)
        return;
    if (onDocument_)
        onDocument_(mark, document);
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
