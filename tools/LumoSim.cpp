// lumo-sim: a device type tried without hardware. It runs the type's
// simulated device on a pseudo-terminal, linked as a COM port of Lumo's base
// folder, or the printer vendor's program in folders of its own, and says
// what to choose in Lumo's device dialog. It runs until Ctrl+C or SIGTERM;
// then it removes the port link it made and stops serving: Lumo finds the
// device switched off, also through the VeriFi script it leaves behind.
//
//   lumo-sim <type> [--base <Lumo's base folder>] [--port N]
//   lumo-sim --list
#include "SimFamilies.h"

#include "sim/LineDeviceSim.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// The port numbers the device dialogs offer.
constexpr int FirstPort = 1;
constexpr int LastPort = 255;

constexpr const char* Usage =
    "Použití: lumo-sim <typ> [--base <základní složka Lumo>] [--port N]\n"
    "         lumo-sim --list | --help\n"
    "\n"
    "Spustí zařízení daného typu bez hardwaru a vypíše, co zvolit v dialogu zařízení\n"
    "Lumo („Konfigurace“, stránka „Instalovaná zařízení“, „Přidat“). Sériové typy\n"
    "běží na pseudoterminálu, na který vede odkaz <základní složka>/ports/COMN; typy\n"
    "se soubory běží jako program výrobce ve složkách <základní složka>/Sim/<typ>/.\n"
    "Běží do Ctrl+C nebo SIGTERM; pak odkaz portu, který vytvořil, odstraní a zařízení\n"
    "se chová jako vypnuté (i skript VeriFi.sh, který ve své složce nechá).\n"
    "\n"
    "  --list         typy, které lze spustit\n"
    "  --base SLOŽKA  základní složka Lumo (jinak ta, kterou by zvolil Lumo: lumo --base-folder)\n"
    "  --port N       port COMN (1 až 255; jinak první volný)\n"
    "\n"
    "Návratový kód: 0 ukončen signálem, 1 nelze spustit, 2 chybné použití.\n";

struct TCommandLine {
    bool help = false;
    bool list = false;
    std::string type;
    std::string base;
    int port = 0;
    std::string error;
};

TCommandLine Parse(int argc, char** argv)
{
    TCommandLine line;
    for (int i = 1; i < argc && line.error.empty(); ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            line.help = true;
        } else if (arg == "--list") {
            line.list = true;
        } else if (arg == "--base" || arg == "--port") {
            if (i + 1 >= argc) {
                line.error = "u volby " + arg + " chybí hodnota";
                break;
            }
            const std::string value = argv[++i];
            if (arg == "--base") {
                line.base = value;
                if (value.empty())
                    line.error = "prázdná základní složka";
            } else {
                line.port = 0;
                if (value.size() <= 3 && value.find_first_not_of("0123456789") == std::string::npos)
                    line.port = std::stoi(value);
                if (line.port < FirstPort || line.port > LastPort)
                    line.error = "port \"" + value + "\" není číslo od 1 do 255";
            }
        } else if (!arg.empty() && arg[0] == '-') {
            line.error = "neznámá volba " + arg;
        } else if (line.type.empty()) {
            line.type = arg;
        } else {
            line.error = "nadbytečný argument " + arg;
        }
    }
    return line;
}

// The base folder the Lumo built beside lumo-sim works in, as it says itself;
// empty when it cannot be asked.
std::string LumosBaseFolder()
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return {};
    }
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execl(LUMO_SIM_LUMO_PROGRAM, LUMO_SIM_LUMO_PROGRAM, "--base-folder", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The port link <ports>/COMN to the pseudo-terminal: the port asked for, else
// the first number whose link does not exist and that names no serial port
// of the machine. A link that exists is never replaced.
int LinkPort(const std::string& ports, int asked, const std::string& target, std::string& link, std::string& error)
{
    for (int n = asked ? asked : FirstPort; n <= (asked ? asked : LastPort); ++n) {
        link = ports + "COM" + std::to_string(n);
        struct stat info {};
        if (!asked && ::stat(("/dev/ttyS" + std::to_string(n - 1)).c_str(), &info) == 0)
            continue;
        if (::symlink(target.c_str(), link.c_str()) == 0)
            return n;
        if (errno != EEXIST || asked) {
            error = errno == EEXIST ? "odkaz " + link + " už existuje (port používá něco jiného; zvolte jiný --port)"
                                    : "odkaz " + link + " nelze vytvořit: " + std::strerror(errno);
            return 0;
        }
    }
    error = "ve složce " + ports + " není volný port COM1 až COM255";
    return 0;
}

// Removes the link when it still leads to the pseudo-terminal.
void RemoveLink(const std::string& link, const std::string& target)
{
    std::error_code ec;
    if (fs::read_symlink(link, ec).string() == target && !ec)
        fs::remove(link, ec);
}

void List()
{
    std::cout << "Typy (v seznamu „Typ“ dialogu „Přidat“):\n";
    for (const auto& family : simtool::SimFamilies())
        std::cout << "  " << family.name << std::string(family.name.size() < 14 ? 14 - family.name.size() : 1, ' ')
                  << "„" << family.typeName << "“, " << (family.serial ? "sériový port" : "soubory") << '\n';
}

}  // namespace

int main(int argc, char** argv)
{
    // The simulators' threads inherit the blocked signals; the main thread waits for them.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    const TCommandLine line = Parse(argc, argv);
    if (line.help) {
        std::cout << Usage;
        return ExitOk;
    }
    if (!line.error.empty() || (line.type.empty() && !line.list)) {
        std::cerr << "lumo-sim: " << (line.error.empty() ? std::string("chybí typ zařízení") : line.error)
                  << "\nNápověda: lumo-sim --help\n";
        return ExitUsage;
    }
    if (line.list) {
        List();
        return ExitOk;
    }
    const simtool::TSimFamily* family = simtool::FindSimFamily(line.type);
    if (!family) {
        std::cerr << "lumo-sim: neznámý typ \"" << line.type << "\"; typy vypíše lumo-sim --list\n";
        return ExitUsage;
    }
    if (line.port && !family->serial) {
        std::cerr << "lumo-sim: typ " << family->name << " nepoužívá sériový port\n";
        return ExitUsage;
    }

    std::string base = line.base.empty() ? LumosBaseFolder() : line.base;
    if (base.empty()) {
        std::cerr << "lumo-sim: základní složku Lumo nelze zjistit (lumo --base-folder); zadejte ji volbou --base\n";
        return ExitFailure;
    }
    std::error_code ec;
    base = WithSlash(fs::absolute(base, ec).lexically_normal().string());

    simtool::TRunningSim running;
    std::string link;
    std::string slave;
    try {
        simtool::TSimPlace place;
        place.folder = base + "Sim/" + family->name + "/";
        if (family->serial) {
            const std::string ports = base + "ports/";
            fs::create_directories(ports);
            // The number is known once the link is made, and the link needs the
            // pseudo-terminal: the device starts first and is told its port after.
            place.portName = "COM?";
            running = family->start(place);
            slave = running.line->Line().SlavePath();
            std::string error;
            const int port = LinkPort(ports, line.port, slave, link, error);
            if (!port) {
                std::cerr << "lumo-sim: " << error << '\n';
                return ExitFailure;
            }
            for (auto& field : running.fields)
                if (field.label == "Port")
                    field.value = "COM" + std::to_string(port);
        } else {
            running = family->start(place);
        }
    } catch (const std::exception& e) {
        std::cerr << "lumo-sim: " << family->name << " nelze spustit: " << e.what() << '\n';
        if (!link.empty())
            RemoveLink(link, slave);
        return ExitFailure;
    }

    std::cout << "Simulátor " << family->name << ": " << running.what
              << (family->serial ? " na pseudoterminálu " + slave : std::string()) << ".\n"
              << "Základní složka Lumo: " << base << '\n'
              << "V Lumo: „Konfigurace“, stránka „Instalovaná zařízení“, „Přidat“, typ „" << family->typeName
              << "“:\n";
    for (const auto& field : running.fields)
        std::cout << "  " << field.label << ": " << field.value << '\n';
    if (family->serial)
        std::cout << "Port vede přes odkaz " << link << "; zmizí s koncem simulátoru.\n";
    std::cout << "Na stránce „Fiskální klienti“ zvolte zařízení jako „Zařízení“ klienta.\n"
              << "Simulátor běží; Ctrl+C ukončí." << std::endl;

    int signal = 0;
    sigwait(&endSignals, &signal);
    // Nothing serves once it says it ends: the port link goes, the device
    // and the vendor's program stop, and a script left for Lumo sees the
    // simulator gone.
    if (!link.empty())
        RemoveLink(link, slave);
    running = {};
    std::cout << "Simulátor " << family->name << " končí." << std::endl;
    return ExitOk;
}
