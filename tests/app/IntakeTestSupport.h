#pragma once
// Request documents and folders for the intake tests.
#include "common/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <arpa/inet.h>
#include <cstdint>
#include <grp.h>
#include <netinet/in.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace intake_test {

struct RequestText {
    std::string id = "{6F1C2A40-1B2D-4E5F-8A9B-0C1D2E3F4A51}";
    std::string type = "ping";
    std::string version = "2.1";
    std::string authorId = "LEDRA";
    std::string authorName = "Ledra";
    std::string time = "2026-12-14T10:00:00.000";
    std::string responseFileName = "answer.ars";
    std::string data = "<data/>";
};

inline std::string MakeRequest(const RequestText& r)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><request id=\"" + r.id + "\" type=\"" + r.type + "\" version=\"" + r.version + "\"><authorMessage><time>" + r.time +
                       "</time><authorId>" + r.authorId + "</authorId><authorName>" + r.authorName +
                       "</authorName>";
    if (!r.responseFileName.empty())
        text += "<responseFileName>" + r.responseFileName + "</responseFileName>";
    text += "</authorMessage>" + r.data + "</request></lumo>\r\n";
    return text;
}

// A sale with as many items as make it at least `bytes` long, its texts in
// windows-1250 with Czech and Slovak letters (and the euro sign).
inline std::string MakeLargeSale(std::size_t bytes, const std::string& id = "{6F1C2A40-1B2D-4E5F-8A9B-0C1D2E3F4A52}")
{
    RequestText r;
    r.id = id;
    r.type = "sale";
    const std::string end = "</items></data>";
    r.data = "<data documentId=\"{A1B2C3D4-0000-1111-2222-333344445555}\"><currencySymbol>EUR</currencySymbol><items>";
    const std::size_t envelope = MakeRequest(r).size() + end.size();
    for (int n = 1; envelope + r.data.size() < bytes; ++n)
        r.data += "<item type=\"positive\"><id>" + std::to_string(n) +
                  "</id><price vatRate=\"20\">1.5</price><unitPrice>1.5</unitPrice><quantity>1</quantity>"
                  "<description>\xC8okol\xE1\x64\x61 ho\xF8k\xE1, \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFA\xF4\xBE \x80"
                  "</description></item>";
    r.data += end;
    return MakeRequest(r);
}

using testfiles::ReadFile;
using testfiles::WriteFile;

// The files of a folder, but for this process's own run file: a run holds
// it (locked) in the folder of its records for as long as it lives, so it
// is never a leftover. Another run's, a dead one's too, counts.
inline int CountFiles(const std::string& folder)
{
    const QString ownRunFile = QString("LumoRun-%1-").arg(static_cast<long>(getpid()));
    int count = 0;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden))
        count += name.startsWith(ownRunFile) ? 0 : 1;
    return count;
}

// Runs body as it is when the tests do not run as root; as root, in a
// child process that has become the unprivileged user "nobody" (65534), so
// that file permissions hold for it. Gives body's result (0..255), or -1
// when the child could not drop its rights.
inline int RunUnprivileged(const std::function<int()>& body)
{
    if (geteuid() != 0)
        return body();
    const pid_t pid = fork();
    if (pid == 0) {
        const gid_t nogroup = 65534;
        if (setgroups(1, &nogroup) != 0 || setgid(65534) != 0 || setuid(65534) != 0 || geteuid() == 0)
            _exit(255);
        _exit(body() & 0xFF);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

// Another program instance: a child process that takes the lock file and
// holds it until released (or until this object goes away).
class LockHolderProcess {
public:
    explicit LockHolderProcess(const std::string& lockName)
    {
        if (pipe(toChild_) != 0 || pipe(fromChild_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(lockName.c_str(), O_RDONLY | O_CREAT, 0644);
            const char ok = (fd >= 0 && flock(fd, LOCK_EX) == 0) ? '1' : '0';
            (void)!write(fromChild_[1], &ok, 1);
            char c;
            (void)!read(toChild_[0], &c, 1);
            _exit(0);
        }
        char ok = '0';
        holding_ = pid_ > 0 && read(fromChild_[0], &ok, 1) == 1 && ok == '1';
    }
    ~LockHolderProcess()
    {
        Release();
        for (int fd : {toChild_[0], toChild_[1], fromChild_[0], fromChild_[1]})
            if (fd >= 0)
                close(fd);
    }
    LockHolderProcess(const LockHolderProcess&) = delete;
    LockHolderProcess& operator=(const LockHolderProcess&) = delete;

    // True once the child holds the lock.
    bool Holding() const { return holding_; }
    // Lets the child end, which frees the lock; returns when it has ended.
    void Release()
    {
        if (pid_ <= 0)
            return;
        (void)!write(toChild_[1], "x", 1);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        holding_ = false;
    }

private:
    int toChild_[2] = {-1, -1};
    int fromChild_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool holding_ = false;
};

// A client on a socket of its own that reads only when told to: its
// receive buffer is small, so that answers it leaves unread soon stop
// coming and wait on Lumo's side.
class UnreadingClient {
public:
    explicit UnreadingClient(int port, int receiveBuffer = 4096)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The system completes the connection even before Lumo accepts it.
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~UnreadingClient()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UnreadingClient(const UnreadingClient&) = delete;
    UnreadingClient& operator=(const UnreadingClient&) = delete;

    bool Connected() const { return connected_; }
    // Sends what fits without waiting; the number of bytes sent.
    std::size_t SendSome(const std::string& bytes)
    {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // Sends all of it (the system's buffers take a request at once).
    bool Send(const std::string& bytes)
    {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Reads at most `most` bytes of what has come, without waiting.
    std::size_t Read(std::size_t most)
    {
        std::string buffer(most, '\0');
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

}  // namespace intake_test
