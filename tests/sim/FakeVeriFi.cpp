// A stand-in for VeriFi, the EFox printers' print manager: started with a
// FisRetail request file and an answer file name, it writes a FisRetail
// answer and ends. It keeps every request it was given in the folder named
// by FAKE_VERIFI_DIR (requests/0001.xml, ...), and that folder steers it:
//   fail_<COMMAND>        holds "code description": answer that failure
//   noresponse_<COMMAND>  answer with a document without Response
//   noanswer_<COMMAND>    write no answer file at all
//   hang_<COMMAND>        never end (the program must be stopped); while
//                         it hangs, hanging.pid holds its process id
//   link_<COMMAND>        holds a file name: in place of the answer stands
//                         a link to that file (someone took the folder over)
//   vanish_after_<COMMAND> holds a file name: once that command is done,
//                         the file is removed (a copy of this program that
//                         is gone then cannot be started for the next
//                         document, as a VeriFi uninstalled in between)
//   norun_after_<COMMAND> holds a file name: once that command is done, the
//                         file can no longer be run (a copy of this program
//                         then is there but cannot be started for the next
//                         document)
//   training              present while training mode is on
// Started by lumo-sim's script, FAKE_VERIFI_SIMULATOR_MARK names the file
// that lumo-sim holds a lock on while it runs: once no process holds it, the
// simulator has ended and the printer is off: the request is not kept and
// no answer is written.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Texts of every element of that name, in document order.
std::vector<std::string> Elements(const std::string& xml, const std::string& name)
{
    std::vector<std::string> texts;
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    std::size_t at = 0;
    while ((at = xml.find(open, at)) != std::string::npos) {
        const auto start = at + open.size();
        const auto end = xml.find(close, start);
        if (end == std::string::npos)
            break;
        texts.push_back(xml.substr(start, end - start));
        at = end;
    }
    return texts;
}

std::string First(const std::string& xml, const std::string& name)
{
    const auto all = Elements(xml, name);
    return all.empty() ? std::string() : all.front();
}

std::string Property(const std::string& name, const std::string& value)
{
    return "<GetPropertyRsp><Property><Name>" + name + "</Name><Value>" + value + "</Value></Property></GetPropertyRsp>";
}

// Some process (the simulator) holds a lock on the mark file.
bool MarkHeld(const char* mark)
{
    const int fd = ::open(mark, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    const bool held = locked != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const char* mark = std::getenv("FAKE_VERIFI_SIMULATOR_MARK");
    if (mark && !MarkHeld(mark))
        return 1;
    const char* dirEnv = std::getenv("FAKE_VERIFI_DIR");
    const fs::path dir = dirEnv ? dirEnv : ".";
    const std::string request = ReadFile(argv[1]);
    const std::string command = First(request, "Command");

    fs::create_directories(dir / "requests");
    int number = 1;
    char name[32];
    for (;; ++number) {
        std::snprintf(name, sizeof name, "%04d.xml", number);
        if (!fs::exists(dir / "requests" / name))
            break;
    }
    std::ofstream(dir / "requests" / name, std::ios::binary) << request;

    // Removed, or no longer runnable, when this run ends, whichever way it answers.
    struct Vanish {
        fs::path file;
        bool remove = true;
        ~Vanish()
        {
            std::error_code ec;
            if (file.empty())
                return;
            if (remove)
                fs::remove(file, ec);
            else
                fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                                fs::perm_options::remove, ec);
        }
    } vanish;
    if (fs::exists(dir / ("vanish_after_" + command)))
        vanish.file = ReadFile(dir / ("vanish_after_" + command));
    if (fs::exists(dir / ("norun_after_" + command))) {
        vanish.file = ReadFile(dir / ("norun_after_" + command));
        vanish.remove = false;
    }

    if (fs::exists(dir / ("hang_" + command))) {
        // Said once the request is kept, whole, by a rename.
        const fs::path mark = dir / "hanging.pid", part = dir / "hanging.pid.part";
        std::ofstream(part) << ::getpid();
        fs::rename(part, mark);
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (fs::exists(dir / ("noanswer_" + command)))
        return 0;
    if (fs::exists(dir / ("link_" + command))) {
        std::error_code ec;
        fs::create_symlink(ReadFile(dir / ("link_" + command)), argv[2], ec);
        return ec ? 1 : 0;
    }
    std::string answer;
    if (fs::exists(dir / ("noresponse_" + command))) {
        answer = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Answer><Result><Code>0</Code></Result></Answer>";
    } else {
        int code = 0;
        std::string description = "OK";
        if (fs::exists(dir / ("fail_" + command))) {
            std::istringstream failure(ReadFile(dir / ("fail_" + command)));
            failure >> code;
            std::getline(failure >> std::ws, description);
        }
        std::string payload;
        if (code == 0) {
            if (command == "FS_CMND_GET_PROPERTY") {
                const std::string property = First(request, "Name");
                // A test may steer a property's answered value by a file of that name.
                const fs::path steered = dir / ("property_" + property);
                if (fs::exists(steered))
                    payload = Property(property, ReadFile(steered));
                else if (property == "SerialNumber")
                    payload = Property(property, "VF0042");
                else if (property == "TrainingModeActive")
                    payload = Property(property, fs::exists(dir / "training") ? "1" : "0");
                else if (property == "PaymentsRegistration")
                    payload = Property(property, "0");
                else if (property == "NumPayments")
                    payload = Property(property, "4");
            } else if (command == "FS_CMND_BEGIN_TRAINING") {
                std::ofstream(dir / "training") << "1";
            } else if (command == "FS_CMND_END_TRAINING") {
                fs::remove(dir / "training");
            } else if (command == "FS_CMND_GET_ACCUMULATORS") {
                payload = "<GetAccumulatorRsp>";
                for (const auto& dataSpec : Elements(request, "DataSpec"))
                    payload += "<Accumulator><Data><Name>FP_GD_TENDER</Name><DataSpec>" + dataSpec +
                               "</DataSpec><Value>Platidlo " + dataSpec + "</Value></Data></Accumulator>";
                payload += "</GetAccumulatorRsp>";
            }
        }
        answer = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Response><Result><Code>" + std::to_string(code) +
                 "</Code><Description>" + description + "</Description></Result>" + payload + "</Response>";
    }
    std::ofstream(argv[2], std::ios::binary) << answer;
    return 0;
}
