#pragma once
// Request documents and folders for the intake tests.
#include "common/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/file.h>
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

using testfiles::ReadFile;
using testfiles::WriteFile;

inline int CountFiles(const std::string& folder)
{
    return static_cast<int>(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).size());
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

}  // namespace intake_test
