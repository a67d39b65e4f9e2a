// Lumo: takes POSA requests from Ledra and drives the shop's fiscal printers
// and cash registers.
//
//   lumo                    runs in the tray (without a tray host: in its
//                           main window; without a desktop: in the background)
//   lumo <request file>...  answers those requests and ends
#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTranslator>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/LumoInstanceMark.h"
#include "deviceedge/SerialLine.h"
#include "app/LumoModelFamilies.h"
#include "app/LumoTrayIcons.h"
#include "app/MainForm.h"
#include "engine/LumoIntake.h"
#include "engine/LumoMachine.h"
#include "framework/LumoAppServices.h"
#include "platform/Clock.h"
#include "platform/DisplayProbe.h"
#include "platform/SpecialFolders.h"
#include "platform/StringResources.h"

namespace {

// Exit codes.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;  // a request file not answered (or its result not written), Lumo could not start,
                                // or another Lumo runs on the base folder
constexpr int ExitUsage = 2;

constexpr const char* Usage =
    "Použití: lumo [SOUBOR-POŽADAVKU...]\n"
    "         lumo --help | --version | --base-folder\n"
    "\n"
    "Bez souboru Lumo běží, dokud se neukončí: na ploše v nabídce ikony v oznamovací\n"
    "oblasti (dokud tam oznamovací oblast není, v hlavním okně), jinde na pozadí (také\n"
    "když je DISPLAY prázdné nebo jmenuje displej, na kterém neodpovídá žádný X server),\n"
    "kde jej ukončí SIGTERM nebo Ctrl+C. Odpovídá na požadavky POSA (.arq, windows-1250),\n"
    "které přijdou do jeho vstupní složky nebo přes TCP/IP. V jedné základní složce běží\n"
    "jeden Lumo: druhý spuštěný ve stejné základní složce (v souborovém režimu i v režimu\n"
    "TCP/IP) vypíše pid prvního a skončí s 1. Jakmile Lumo přijímá požadavky, řekne to\n"
    "na svém výstupu:\n"
    "\"Lumo běží, základní složka <složka>; Ctrl+C ukončí.\"\n"
    "\n"
    "Se soubory požadavků odpoví postupně na každý z nich (odpověď jde tam, kam říká\n"
    "responseFileName požadavku, samotné jméno do Data/Out), archivuje je a skončí.\n"
    "\n"
    "Jeho složky a konfigurace jsou ve složce \"Lumo\" v $PROGRAMDATA (jinak /var/lib),\n"
    "nebo, když tam nemůže zapisovat, v $XDG_DATA_HOME (jinak ~/.local/share).\n"
    "\n"
    "  -h, --help     tento text\n"
    "  --version      verze programu\n"
    "  --base-folder  vypíše základní složku, ve které by tento Lumo pracoval; nic\n"
    "                 nevytváří\n"
    "\n"
    "Návratový kód: 0 na každý požadavek přišla odpověď, nebo byl Lumo ukončen; 1 soubor\n"
    "požadavku nešlo přečíst nebo na něj odpovědět, Lumo nemohl začít, nebo v jeho\n"
    "základní složce běží jiný Lumo; 2 chybné použití.\n";

int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

struct TCommandLine {
    bool help = false;
    bool version = false;
    bool baseFolder = false;
    std::string badOption;
    std::vector<std::string> files;
};

// Options first; "--" ends them, so a file may start with "-".
TCommandLine ParseCommandLine(int argc, char** argv)
{
    TCommandLine line;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help")) {
            line.help = true;
        } else if (options && arg == "--version") {
            line.version = true;
        } else if (options && arg == "--base-folder") {
            line.baseFolder = true;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            if (line.badOption.empty())
                line.badOption = arg;
        } else {
            line.files.push_back(arg);
        }
    }
    return line;
}

// A shop server has no desktop: without one (DISPLAY unset or empty) Lumo
// runs offscreen. So it does when DISPLAY names a display that no X server
// answers (a desktop session that ended, a wrong number): said once, and
// Lumo runs in the background.
void ChooseHeadlessPlatform(bool oneShot)
{
    if (platform::QtPlatformChosen())
        return;
    // DISPLAY set but empty names no display either.
    if (oneShot || platform::NoDisplayNamed()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return;
    }
    const std::string display = platform::XDisplayToProbe();
    if (!display.empty() && !platform::XDisplayAnswers(display)) {
        std::cerr << "lumo: displej \"" << display
                  << "\" nelze otevřít (neodpovídá na něm žádný X server): Lumo běží bez oken, jako bez "
                     "pracovní plochy\n";
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

bool CanShowWindows()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Qt's own texts (standard buttons, the folder picker) in the shop's language:
// Czech or Slovak as the system says, Czech, Lumo's own language, otherwise.
void LoadQtTranslations(QApplication& app)
{
    const QString language = QLocale::system().name().left(2);
    const QLocale locale(language == QLatin1String("sk") ? QLocale::Slovak : QLocale::Czech);
    auto* translator = new QTranslator(&app);
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

// The resource module beside the program: "<program>.SKY".
void LoadLanguageModule(const std::string& programPath)
{
    const QFileInfo program(QString::fromStdString(programPath));
    const QString module = program.absolutePath() + '/' + program.completeBaseName() + QStringLiteral(".SKY");
    if (!QFileInfo::exists(module))
        return;
    std::string error;
    if (!platform::LoadResourceModule(module.toStdString(), error))
        std::cerr << "lumo: " << error << '\n';
}

// SIGTERM and SIGINT end Lumo as the tray menu's exit does.
void WatchTerminationSignals(TMainForm& form)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &form);
    QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form, notifier] {
        char byte;
        (void)!::read(signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        form.pmExit1Click();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Why a request file cannot be answered before Lumo even reads it; empty
// when it is a readable file with something in it.
std::string RequestFileProblem(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? "soubor neexistuje" : std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return "je to složka, ne soubor požadavku";
    if (!S_ISREG(info.st_mode))
        return "není to obyčejný soubor";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string("soubor nelze přečíst: ") + std::strerror(errno);
    ::close(fd);
    if (info.st_size == 0)
        return "soubor je prázdný";
    return {};
}

int RunOneShot(TMainForm& form, const std::vector<std::string>& requestFiles)
{
    TLumoMachine& machine = *form.Machine();
    TLumoIntake& intake = *form.Intake();
    int exitCode = ExitOk;
    for (const std::string& requestFile : requestFiles) {
        const std::string problem = RequestFileProblem(requestFile);
        if (!problem.empty()) {
            std::cerr << "lumo: " << requestFile << ": " << problem << '\n';
            exitCode = ExitFailure;
            continue;
        }
        TLumoRequestFileInfo outcome;
        if (intake.ProcessFile(requestFile, &outcome) == 0) {
            // One line, with the real reason.
            const std::string why = outcome.noRequest || outcome.failure.empty()
                                        ? std::string("není to dokument požadavku POSA")
                                        : outcome.failure;
            std::cerr << "lumo: " << requestFile << ": " << why << '\n';
            exitCode = ExitFailure;
            continue;
        }
        // An answer that had to drop its result for a text it could not
        // write is no success, though the request was answered.
        const int unwritable = machine.UnwritableAnswers();
        intake.ProcessAll();
        if (machine.UnwritableAnswers() != unwritable)
            exitCode = ExitFailure;
    }
    return exitCode;
}

// The first line of a Lumo running in a terminal.
std::string LumoRunsText(std::string base)
{
    if (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return "Lumo běží, základní složka " + base + "; Ctrl+C ukončí.";
}

// Said before there is a main window: on the error output, and in a box
// where a screen can show one.
void SayAlone(const std::string& text)
{
    std::cerr << "lumo: " << text << '\n';
    if (CanShowWindows())
        QMessageBox::information(nullptr, QString::fromLatin1(TMainForm::Caption), QString::fromStdString(text));
}

int RunInBackground(QApplication& app, TMainForm& form)
{
    const bool desktop = CanShowWindows();
    if (desktop)
        form.WatchTrayHost();
    std::string error;
    if (form.Start(error)) {
        // Said only once Lumo really takes requests.
        std::cout << LumoRunsText(form.Folders().base) << std::endl;
    } else {
        if (!desktop) {
            // Without a screen nobody could start it again by hand.
            std::cerr << "lumo: " << error << '\n';
            return ExitFailure;
        }
        form.ShowMessage(error);
    }
    WatchTerminationSignals(form);
    // Device waits and the gaps between requests let the tray, new clients
    // and the end of the program in.
    platform::Clock::setEventPumping(true);
    return app.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    const TCommandLine line = ParseCommandLine(argc, argv);
    if (line.help) {
        std::cout << Usage;
        return ExitOk;
    }
    if (line.version) {
        std::cout << "lumo " << ProgramVersionText() << '\n';
        return ExitOk;
    }
    if (!line.badOption.empty()) {
        std::cerr << "lumo: neznámá volba " << line.badOption << "\nNápověda: lumo --help\n";
        return ExitUsage;
    }
    if (line.baseFolder) {
        // The same choice a starting Lumo makes, without starting it: a
        // question that leaves no folder behind.
        std::error_code ec;
        const std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        std::cout << TMainForm::ResolveFolders(ec ? std::string(argv[0]) : program, false).base << '\n';
        return ExitOk;
    }
    const bool oneShot = !line.files.empty();
    // Files that cannot be requests are refused before Lumo makes any folder.
    if (oneShot) {
        bool any = false;
        for (const std::string& file : line.files)
            any = any || RequestFileProblem(file).empty();
        if (!any) {
            for (const std::string& file : line.files)
                std::cerr << "lumo: " << file << ": " << RequestFileProblem(file) << '\n';
            return ExitFailure;
        }
    }
    ChooseHeadlessPlatform(oneShot);
    platform::EnsureRuntimeFolder();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // Message boxes without a caption of their own carry the program's name.
    QApplication::setApplicationName(QString::fromLatin1(TMainForm::Caption));
    app.setWindowIcon(LumoTrayIcon(TLumoTrayState::Running));
    LoadQtTranslations(app);
    const std::string programPath = QCoreApplication::applicationFilePath().toStdString();
    LoadLanguageModule(programPath);

    // One Lumo in the background per base folder, in file and TCP/IP mode
    // alike: a second one names the first and ends before it touches any
    // file of the folder.
    const TLumoFolders folders = TMainForm::ResolveFolders(programPath);
    TLumoInstanceMark mark(folders.dirTmp);
    const TLumoInstanceMark::TTake taken = oneShot ? TLumoInstanceMark::TTake::Failed : mark.Take();
    if (!mark.Replaced().empty())
        std::cerr << "lumo: " << mark.Replaced() << '\n';
    if (taken == TLumoInstanceMark::TTake::HeldByAnother) {
        SayAlone(TLumoInstanceMark::SecondLumoText(folders.base, mark.Holder()));
        return ExitFailure;
    }

    // A serial port held by the Lumo running on this folder (a request file
    // answered beside it) is named as such.
    devstack::SetPortHolderProbe([dirTmp = folders.dirTmp] { return TLumoInstanceMark::PortHolderText(dirTmp); });
    RegisterLumoModelFamilies();
    TMainForm form(programPath);
    if (!form.Machine())
        return ExitFailure;
    return oneShot ? RunOneShot(form, line.files) : RunInBackground(app, form);
}
