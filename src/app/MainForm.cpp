#include "app/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/LumoAppTexts.h"
#include "app/dialogs/FormCfg.h"
#include "app/dialogs/POSAbout.h"
#include "engine/LumoIntake.h"
#include "engine/LumoMachine.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoAutostart.h"
#include "framework/LumoCfg.h"
#include "library/Fce32.h"
#include "library/ui/FormsCtrl.h"
#include "library/ui/GMessDlg.h"
#include "platform/IniFile.h"
#include "platform/MountState.h"
#include "platform/SerialPortName.h"
#include "platform/SpecialFolders.h"
#include "platform/XmlDom.h"

namespace {

constexpr int DefaultReadInterval = 500;
constexpr int ExitRetryMs = 100;
// How often a dialog asked for while a request is in run looks whether it may open.
constexpr int DialogRetryMs = 100;
// How often Lumo looks for a tray host that started after it (or went away).
constexpr int TrayWatchMs = 2000;
// Asked before the window's close ends a Lumo that has no tray icon.
const char* const CloseEndsLumoText =
    "Na této ploše není oznamovací oblast, kam by se okno Lumo schovalo: zavřením okna se Lumo ukončí "
    "a nebude přijímat požadavky, dokud ho znovu nespustíte. Ukončit Lumo?";

// The spinner turns one step per read tick.
constexpr const char* SpinnerTexts[8] = {"/", "---", "\\", "|", "/", "---", "\\", "|"};

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The ini's sections and keys that Lumo reads.
constexpr const char* IniFormMain = "FormMain";
constexpr const char* IniLumo = "Lumo";
constexpr const char* IniCfgFileName = "CfgFileName";

bool FolderExists(const std::string& folder)
{
    return !folder.empty() && QFileInfo(Q(folder)).isDir();
}

bool SamePath(const std::string& a, const std::string& b)
{
    return QDir::cleanPath(Q(a)) == QDir::cleanPath(Q(b));
}

// A configuration whose file went while it was being replaced is loaded
// from its backup: it is there. Anything under the name is there too (the
// shop's link, also one that leads nowhere, a FIFO): the loading says what
// it is, and no backup takes its place.
bool CfgFileThere(const std::string& path)
{
    struct stat entry {};
    return ::lstat(path.c_str(), &entry) == 0 || QFileInfo::exists(Q(path + ".bak"));
}

// Why Lumo cannot work in a base folder ("<folder>: <reason>"), or "" when
// it can: it and those of its working folders that already exist can take
// new files. A folder that another user (root, say) made is no use: Lumo
// could not take its lock file or write its answers.
std::string WhyNoWorkIn(const std::string& base)
{
    if (base.empty())
        return "složka není zadána";
    const auto failed = [](const std::string& folder) { return folder + ": " + std::strerror(errno); };
    struct stat info {};
    if (::stat(base.c_str(), &info) != 0)
        return failed(base);
    if (!S_ISDIR(info.st_mode))
        return base + ": " + std::strerror(ENOTDIR);
    if (::access(base.c_str(), W_OK | X_OK) != 0)
        return failed(base);
    for (const char* sub : {"Tmp", "Data", "Data/In", "Data/Out", "Data/Archive"}) {
        const std::string folder = base + sub;
        if (FolderExists(folder) && ::access(folder.c_str(), W_OK | X_OK) != 0)
            return failed(folder);
    }
    return {};
}

// Why Lumo could not work in `base` once it made it: the nearest folder that
// exists on the way must take a new folder.
std::string WhyNoMake(const std::string& base)
{
    if (base.empty())
        return "složka není zadána";
    std::string parent = base.size() > 1 && base.back() == '/' ? base.substr(0, base.size() - 1) : base;
    struct stat info {};
    if (::lstat(parent.c_str(), &info) == 0)
        return WhyNoWorkIn(base);
    for (;;) {
        const auto slash = parent.find_last_of('/');
        parent = slash == std::string::npos || slash == 0 ? std::string("/") : parent.substr(0, slash);
        if (::stat(parent.c_str(), &info) == 0)
            break;
        if (errno != ENOENT || parent == "/")
            return parent + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode))
        return parent + ": " + std::strerror(ENOTDIR);
    if (::access(parent.c_str(), W_OK | X_OK) != 0)
        return parent + ": " + std::strerror(errno);
    return {};
}

// Folders made with all their missing parents; an empty name is a broken
// configuration, not the current folder.
void ForceFolder(const std::string& folder)
{
    if (folder.empty() || !QDir().mkpath(Q(folder)))
        throw std::runtime_error("Složku \"" + folder + "\" nelze vytvořit.");
}

std::string WithoutTrailingSlash(std::string folder)
{
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// `file` lies in `folder` or below it (the folders' links followed where
// they exist). The file's own name counts where it is a link: one the shop
// made in the base folder (to a configuration its tills share) lies there.
bool LiesInside(const std::string& file, const std::string& folder)
{
    const auto real = [](const std::string& path) {
        const QFileInfo info(Q(path));
        const QString canonical = info.canonicalFilePath();
        return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
    };
    const QFileInfo name(Q(file));
    const QString inside = real(folder) + QLatin1Char('/');
    return (real(name.absolutePath().toStdString()) + QLatin1Char('/') + name.fileName()).startsWith(inside);
}

// The highest folder on the way to `folder` that is not there, without its
// "/", where the folder above `folder` is not there either; empty when
// `folder` is there, or only it is missing in a place that is there (a
// folder to be made where the shop means it). What cannot be looked at
// counts as there.
std::string MissingFromAbove(const std::string& folder)
{
    const auto notThere = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
    };
    const std::string named = WithoutTrailingSlash(std::filesystem::path(folder).lexically_normal().string());
    if (named.empty() || named.front() != '/' || !notThere(named))
        return {};
    std::string top = named;
    for (auto slash = top.find_last_of('/'); slash != 0 && notThere(top.substr(0, slash));
         slash = top.find_last_of('/'))
        top.resize(slash);
    return top == named ? std::string() : top;
}

// Folders used under the base folder, as the configuration would name
// them relatively ("dirIn Data/In/, dirTmp Tmp/").
std::string RelativeFolders(const std::vector<TLumoCfg::TMovedFolder>& folders, const std::string& base)
{
    std::string relative;
    for (const TLumoCfg::TMovedFolder& folder : folders) {
        const std::string rest = folder.used.substr(std::min(folder.used.size(), base.size()));
        relative += (relative.empty() ? "" : ", ") + folder.element + " " + (rest.empty() ? "./" : rest);
    }
    return relative;
}

// The till's own place of each of `folders`, relative to its base folder,
// as the base folder is laid out ("dirIn Data/In/"). What follows the
// share's folder in a whole name is the share's layout, not the till's.
std::string OwnRelativeFolders(const std::vector<TLumoCfg::TMovedFolder>& folders, const TLumoFolders& own)
{
    std::string relative;
    for (const TLumoCfg::TMovedFolder& folder : folders) {
        for (const auto& [element, whole] : {std::pair<const char*, const std::string&>{"dirIn", own.dirIn},
                                             {"dirOut", own.dirOut},
                                             {"dirArchive", own.dirArchive},
                                             {"dirTmp", own.dirTmp}}) {
            if (folder.element == element)
                relative += (relative.empty() ? "" : ", ") + folder.element + " " + whole.substr(own.base.size());
        }
    }
    return relative;
}

// How the base folder's own lumo.cfg, whose folders lie whole at the place
// the ini names, is used again ("zapište v ní nejprve ..."), with those
// folders as it is to name them (`relative`). In the other order the whole
// names would lead to that place again.
std::string UseOwnCfgSteps(const std::string& relative, const std::string& cfgName)
{
    return "zapište v ní nejprve složky relativně (" + relative + ") a potom v CfgFileName uveďte " + cfgName +
           ", nebo řádek smažte";
}

// What to do where the folder of the missing configuration is a share
// not connected (`share`, the folder to connect). Connecting it comes
// first: the base folder's own lumo.cfg (often an older copy) would cut the
// till off from the shop's file for good, and nobody would notice once the
// share is back. Its folders that lie on the share (`own`) go to the
// till's own places, not to the share's layout.
std::string ShareNotConnectedSteps(const std::string& share, const std::vector<TLumoCfg::TMovedFolder>& own,
                                   const TLumoFolders& folders, const std::string& cfgName)
{
    std::string steps = "Složka " + share + " je prázdná nebo je to přípojný bod, ke kterému není nic připojeno: "
                        "sdílená složka se souborem konfigurace zřejmě není připojena. Připojte ji (nebo soubor "
                        "vraťte na místo) a Lumo spusťte znovu.";
    if (!own.empty())
        steps += " Chcete-li místo sdílené konfigurace trvale používat konfiguraci " + folders.cfgPath +
                 " v základní složce (změny ve sdílené se pak do pokladny nedostanou), " +
                 UseOwnCfgSteps(OwnRelativeFolders(own, folders), cfgName) + "; pak Lumo spusťte znovu.";
    return steps;
}

// Message boxes only where someone can see them: on a server or under the
// offscreen platform a modal box would wait for ever.
bool CanShowWindows()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace

TLumoFolders TMainForm::ResolveFolders(const std::string& programPath, bool makeFolders)
{
    const QFileInfo program(Q(programPath));
    // Made where Lumo starts; where it is only asked, looked at.
    const auto whyNot = [makeFolders](const std::string& base) {
        if (!makeFolders)
            return WhyNoMake(base);
        if (!base.empty())
            QDir().mkpath(Q(base));
        return WhyNoWorkIn(base);
    };
    // A base folder named relatively (PROGRAMDATA=lumo-try) is the one
    // below the folder Lumo was started from, then and for the whole run.
    const auto absolute = [](const std::string& folder) {
        if (folder.empty() || folder.front() == '/')
            return folder;
        return platform::IncludeTrailingPathDelimiter(
            QDir::cleanPath(QDir::current().absoluteFilePath(Q(folder))).toStdString());
    };
    TLumoFolders f;
    const std::string common = absolute(platform::CommonAppDataFolder());
    if (!common.empty())
        f.base = common + "Lumo/";
    if (const std::string why = whyNot(f.base); !why.empty()) {
        const std::string configured = f.base;
        const std::string user = absolute(platform::UserAppDataFolder());
        f.base = user.empty() ? std::string() : user + "Lumo/";
        if (!whyNot(f.base).empty())
            f.base = platform::IncludeTrailingPathDelimiter(program.absolutePath().toStdString()) + "Lumo/";
        if (!configured.empty()) {
            // Requests put into the configured folder would wait there for ever.
            f.notice = "Lumo nemůže pracovat ve složce " + configured + " (" + why + "); pracuje místo ní ve " +
                       f.base + " a požadavky vložené do " + configured + "Data/In/ se nečtou.";
            struct stat info {};
            const std::string entry = configured.substr(0, configured.size() - 1);  // without its "/"
            f.noticeForTray = ::lstat(entry.c_str(), &info) == 0;
        }
    }
    const std::string name = program.completeBaseName().toStdString();
    f.cfgPath = f.base + name + ".cfg";
    f.iniPath = f.base + name + ".ini";
    f.dirIn = f.base + "Data/In/";
    f.dirOut = f.base + "Data/Out/";
    f.dirArchive = f.base + "Data/Archive/";
    f.dirTmp = f.base + "Tmp/";
    return f;
}

TMainForm::TMainForm(const std::string& programPath, QWidget* parent) : QWidget(parent)
{
    BuildWindow();
    programPath_ = programPath;
    folders_ = ResolveFolders(programPath);
    // Serial ports keep their Windows names; COMN opens what <base>/ports/COMN links to.
    platform::SetSerialPortLinkFolder(folders_.base + "ports");
    cfgPath_ = folders_.cfgPath;
    // A file Lumo makes ends its lines as the machine does; one the shop
    // made a link (to a file its tills share) stays one.
    ini_ = std::make_unique<platform::TIniFile>(folders_.iniPath, LumoIniMaxBytes, "\n",
                                                platform::TIniLink::Follow);
    ReadIni();
    if (!QFileInfo::exists(Q(folders_.iniPath)))
        WriteIni();
    CreateMachine();
    activity_ = 0;
    UpdateToolTip();
    if (!folders_.notice.empty()) {
        std::cerr << "lumo: " << folders_.notice << '\n';
        if (folders_.noticeForTray)
            QTimer::singleShot(0, this, [this] { ShowTrayWarning(folders_.notice); });
    }
}

TMainForm::~TMainForm()
{
    WriteIni();
    ini_.reset();
    trayIcon_.reset();
    timerRead_->stop();
    intake_.reset();
    machine_.reset();  // the configuration is not written at exit
}

void TMainForm::BuildWindow()
{
    setWindowTitle(Caption);
    // A title bar with its menu, minimise and close, fixed size. Close puts
    // the window away where a tray host runs; without one it ends Lumo, said first.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    timerRead_ = new QTimer(this);
    timerRead_->setInterval(DefaultReadInterval);
    connect(timerRead_, &QTimer::timeout, this, [this] { TimerReadTimer(); });

    labelProcessed_ = new QLabel(QStringLiteral("Zpracovaných požadavků:"), this);
    labelCount_ = new QLabel(QStringLiteral("0"), this);
    labelProgressMark_ = new QLabel(this);
    buttonStart_ = new QPushButton(QStringLiteral("Start"), this);
    buttonStop_ = new QPushButton(QStringLiteral("Stop"), this);
    connect(buttonStart_, &QPushButton::clicked, this, [this] {
        std::string error;
        if (!Start(error))
            ShowMessage(error);
    });
    connect(buttonStop_, &QPushButton::clicked, this, [this] { Stop(); });

    mainMenuSetup_ = new QMenuBar(this);
    QMenu* help = mainMenuSetup_->addMenu(QStringLiteral("Nápověda"));
    oprogramu1_ = help->addAction(QStringLiteral("O programu"));
    connect(oprogramu1_, &QAction::triggered, this, [this] { Oprogramu1Click(); });

    auto* layout = new QGridLayout(this);
    layout->setMenuBar(mainMenuSetup_);
    layout->addWidget(labelProcessed_, 0, 0);
    layout->addWidget(labelCount_, 0, 1);
    layout->addWidget(labelProgressMark_, 0, 2);
    layout->addWidget(buttonStart_, 1, 0);
    layout->addWidget(buttonStop_, 1, 1);
    labelCfgNotice_ = new QLabel(this);
    labelCfgNotice_->setWordWrap(true);
    labelCfgNotice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labelCfgNotice_->setMinimumWidth(420);
    labelCfgNotice_->hide();
    layout->addWidget(labelCfgNotice_, 2, 0, 1, 3);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    BuildTrayMenu();
    // Where no tray host runs, the main window stands in for the tray menu.
    pmTray_->setTitle(QStringLiteral("&Lumo"));
    mainMenuSetup_->insertMenu(help->menuAction(), pmTray_);
}

void TMainForm::BuildTrayMenu()
{
    pmTray_ = new QMenu(this);
    pmRestore_ = pmTray_->addAction(QStringLiteral("&Obnovit"));
    pmRestore_->setVisible(false);
    pmTray_->setDefaultAction(pmRestore_);
    connect(pmRestore_, &QAction::triggered, this, [this] { pmRestoreClick(); });
    pmTray_->addSeparator();
    menuItemAbout_ = pmTray_->addAction(QStringLiteral("O programu"));
    connect(menuItemAbout_, &QAction::triggered, this, [this] { Oprogramu1Click(); });
    pmTray_->addSeparator();
    menuItemStartStop_ = pmTray_->addAction(Q(LumoAppResText(LumoAppText::Start)));
    connect(menuItemStartStop_, &QAction::triggered, this, [this] { MenuItemStartStopClick(); });
    menuItemCfg_ = pmTray_->addAction(QStringLiteral("Konfigurace"));
    connect(menuItemCfg_, &QAction::triggered, this, [this] { MenuItemCfgClick(); });
    pmTray_->addSeparator();
    pmExit1_ = pmTray_->addAction(QStringLiteral("&Konec"));
    connect(pmExit1_, &QAction::triggered, this, [this] { pmExit1Click(); });
    UpdateMenus();
}

void TMainForm::CreateMachine()
{
    try {
        std::string error;
        // A configuration the ini names but that is not there is not made:
        // Lumo runs with the empty one and says so at every start.
        machine_ = TLumoMachine::Create(cfgPath_, folders_.dirIn, folders_.dirOut, folders_.dirTmp,
                                        folders_.dirArchive, error, folders_.base, !cfgMissing_, movedFrom_);
        if (!machine_)
            throw std::runtime_error(error);
        intake_ = std::make_unique<TLumoIntake>(*machine_);
        // Where the folders lie is said at every start, after what the ini named.
        if (const std::string folders = FoldersNotice(); !folders.empty()) {
            std::cerr << "lumo: " << folders << '\n';
            iniNotice_ = iniNotice_.empty() ? folders : iniNotice_ + "\n" + folders;
        }
        cfgNotice_ = machine_->cfg().LoadNotice();
        if (!cfgNotice_.empty())
            std::cerr << "lumo: " << cfgNotice_ << '\n';
        // The shop sees both in one message; the error output had each already.
        if (!iniNotice_.empty())
            cfgNotice_ = cfgNotice_.empty() ? iniNotice_ : iniNotice_ + "\n" + cfgNotice_;
        if (!cfgNotice_.empty()) {
            labelCfgNotice_->setText(Q(cfgNotice_));
            labelCfgNotice_->show();
            keepInView_ = machine_->cfg().FileReplaced();
            QTimer::singleShot(0, this, [this] { ShowCfgNotice(); });
        }
        // Lumo's own files outside the configuration's folder: an answer
        // never takes their place.
        machine_->AddProtectedPath(folders_.iniPath);
        machine_->AddProtectedPath(FormCfgPath());
        machine_->SetOnProcessing([this](TLumoMachine&, const TPOSARequest&) { Processing(); });
        machine_->SetOnProcessed([this](TLumoMachine&, const TPOSARequest&) { Processed(); });
        intake_->SetOnRequestQueued([this] { ScheduleReadTick(); });
        // Between two requests of a batch: what was asked for meanwhile
        // opens, the clicks and keys go, then the next request.
        intake_->SetOnNextRequest([this] {
            OpenDueDialogs();
            ScheduleReadTick();
        });
        // Said on stderr by the engine; on a desktop in the tray too.
        machine_->SetOnTrouble([this](const std::string& text) { ShowTrayWarning(text); });
        intake_->SetOnFileRejected(
            [this](const std::string& path, const std::string& reason) { FileRejected(path, reason); });
        const TLumoMachineCfg& settings = machine_->cfg().machine();
        for (const std::string& notThere : FoldersNotThereNotices())
            std::cerr << "lumo: " << notThere << '\n';
        ForceFolder(settings.dirIn());
        ForceFolder(settings.dirOut());
        ForceFolder(settings.dirArchive());
        ForceFolder(settings.dirTmp());
        timerRead_->setInterval(settings.POSAReadInterval() > 0 ? settings.POSAReadInterval() : DefaultReadInterval);
    } catch (const std::exception& e) {
        intake_.reset();
        machine_.reset();
        // The reason (the file, the element and its value) goes with it.
        ShowMessage(LumoAppResText(LumoAppText::CfgLoadFailed) + "\n" + e.what());
    }
}

void TMainForm::ReadIni()
{
    const platform::TIniFile& ini = *ini_;
    move(ini.ReadInteger(IniFormMain, "left", x()), ini.ReadInteger(IniFormMain, "top", y()));
    positionKept_ = ini.ValueExists(IniFormMain, "left") && ini.ValueExists(IniFormMain, "top");
    // The name as the shop wrote it; an empty one names the default too.
    cfgNamed_ = ini.ValueExists(IniLumo, IniCfgFileName);
    cfgNameRead_ = ini.ReadText(IniLumo, IniCfgFileName, {});
    std::string named = cfgNameRead_;
    if (named.empty())
        named = folders_.cfgPath;
    if (platform::IsWindowsPathName(named)) {
        // Copied over from Windows: that file is not on this machine. Said
        // as the shop wrote it, backslashes and all.
        std::cerr << "lumo: " << folders_.iniPath << ": CfgFileName \"" << named
                  << "\" je název souboru z Windows; použije se " << folders_.cfgPath << "\n";
        cfgPath_ = folders_.cfgPath;
    } else {
        // A relative name lies under the base folder, like the folders of lumo.cfg.
        cfgPath_ = platform::UnderBaseFolder(named, folders_.base);
        if (!SamePath(cfgPath_, folders_.cfgPath) && !CfgFileThere(cfgPath_))
            CfgFileMissing(named);
        else if (!LiesInside(cfgPath_, folders_.base)) {
            // A base folder copied elsewhere while the original stays: its ini
            // still names the original's configuration, which this Lumo reads
            // and its Konfigurace writes. Said on every start, since it lasts.
            cfgOutside_ = true;
            iniNotice_ = "Lumo používá soubor konfigurace " + cfgPath_ + " (CfgFileName v " + folders_.iniPath +
                         "), který leží mimo základní složku " + WithoutTrailingSlash(folders_.base) +
                         "; změny v Konfiguraci se zapíšou do něj." + OwnCfgUnused();
            std::cerr << "lumo: " << iniNotice_ << '\n';
        }
    }
    // Written by hand as 0 or 1; any other whole number reads as true.
    const QString ace = Q(ini.ReadText(IniLumo, "ACE", "1")).trimmed();
    bool isNumber = false;
    const int aceNumber = ace.toInt(&isNumber);
    ace_ = isNumber ? aceNumber != 0 : ace.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    // An ini that is there but not read (longer than any ini, a FIFO, not
    // allowed, the shop's link to a disk that is not there) gave every value
    // its default: said at every start. No write replaces it, and Lumo
    // writes none of its lines.
    if (const std::string why = ini.ReadFailure(); !why.empty()) {
        iniUnread_ = true;
        const std::string notice = why + "; Lumo použije výchozí nastavení.";
        std::cerr << "lumo: " << notice << '\n';
        iniNotice_ = iniNotice_.empty() ? notice : notice + "\n" + iniNotice_;
    }
}

void TMainForm::CfgFileMissing(const std::string& named)
{
    // The base folder was moved or copied (a new PROGRAMDATA): the ini
    // still names a file of the old place, and the configuration came along
    // beside the ini. The line stays as the shop wrote it (the ini may be
    // one the tills share), so this is said at every start.
    // A folder that is there tells no move by itself: a share not mounted,
    // or its file renamed, leaves it there, empty, and the base folder's own
    // lumo.cfg (an old one, maybe) must not print the shop's sales. An
    // earlier Lumo wrote the whole name of its own configuration ("<base
    // folder>/lumo.cfg") and every folder whole under that base folder: a
    // lumo.cfg here naming all four so is that base folder's, moved, also
    // where its old place is there again (an earlier run made its folders
    // there, someone made it anew). One naming only some of them there is
    // not: the shop's configuration there is missing. Nor is a place on a
    // share the till mounts (listed in the mount table) while nothing is
    // mounted there: its folders, and the file, come back with the share.
    const std::string old = NamedCfgFolder();
    const bool earlierLumosName =
        std::filesystem::path(cfgPath_).lexically_normal().filename().string() == DefaultCfgName();
    const bool baseFolderMoved =
        named.front() == '/' && !LiesInside(cfgPath_, folders_.base) && QFileInfo(Q(folders_.cfgPath)).isFile() &&
        (!FolderExists(old) ||
         (earlierLumosName && !TLumoCfg::FoldersNamedUnder(folders_.cfgPath, old, folders_.base).empty())) &&
        platform::UnmountedMountPoint(old).empty();
    if (baseFolderMoved) {
        movedFrom_ = old;
        iniNotice_ = "Soubor konfigurace " + cfgPath_ + " (CfgFileName v " + folders_.iniPath +
                     ") neexistuje; složka Lumo byla zřejmě přesunuta nebo zkopírována. Lumo použije konfiguraci " +
                     folders_.cfgPath + ". ";
        // Its lumo.cfg names folders whole at the old place (an earlier
        // Lumo's names them all so): lumo.cfg named in CfgFileName first
        // would take Lumo back there, its Data and Tmp made again, answers
        // in the old Data/Out, a resent sale printed again. The first
        // sentence, the one acted on, gives the steps in their order.
        const std::vector<TLumoCfg::TMovedFolder> there =
            TLumoCfg::SomeFoldersNamedUnder(folders_.cfgPath, old, folders_.base);
        if (there.empty()) {
            iniNotice_ += "Uveďte v CfgFileName " + DefaultCfgName() + " (konfiguraci v základní složce), nebo řádek "
                          "smažte.";
        } else {
            std::string steps = UseOwnCfgSteps(RelativeFolders(there, folders_.base), DefaultCfgName());
            steps.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(steps.front())));
            iniNotice_ += steps + ".";
        }
        cfgPath_ = folders_.cfgPath;
    } else {
        // Any other file the shop named is that shop's configuration: none
        // other takes its place, and none is made there. Said at every start.
        iniNotice_ = "Soubor konfigurace " + cfgPath_ + " (CfgFileName v " + folders_.iniPath +
                     ") neexistuje; Lumo pracuje s prázdnou konfigurací bez volajících a bez zařízení a nic "
                     "nevytiskne. ";
        // The base folder's own lumo.cfg may name some folders whole there:
        // that place's base folder, moved while the place stays. Named in
        // CfgFileName as it stands, it would answer into the old Data/Out
        // and print a resent sale again, its kept answer lying in the new
        // Tmp: the notice gives the steps in their order.
        const std::vector<TLumoCfg::TMovedFolder> own =
            TLumoCfg::SomeFoldersNamedUnder(folders_.cfgPath, old, folders_.base);
        if (const std::string share = platform::ShareNotConnected(old); !share.empty())
            iniNotice_ += ShareNotConnectedSteps(share, own, folders_, DefaultCfgName());
        else if (own.empty())
            iniNotice_ += "Opravte CfgFileName, nebo soubor vraťte na místo, a Lumo spusťte znovu.";
        else
            iniNotice_ += "Konfigurace " + folders_.cfgPath + " v základní složce uvádí složky ve složce " +
                          WithoutTrailingSlash(old) + ": chcete-li ji používat, " +
                          UseOwnCfgSteps(RelativeFolders(own, folders_.base), DefaultCfgName()) +
                          "; jinak soubor vraťte na místo. Lumo spusťte znovu.";
        cfgMissing_ = true;
    }
    std::cerr << "lumo: " << iniNotice_ << '\n';
}

std::string TMainForm::NamedCfgFolder() const
{
    return platform::IncludeTrailingPathDelimiter(
        std::filesystem::path(cfgPath_).lexically_normal().parent_path().string());
}

std::string TMainForm::OwnCfgUnused() const
{
    // The shop's link from the base folder to that file makes it this base
    // folder's own.
    std::error_code ec;
    if (std::filesystem::equivalent(cfgPath_, folders_.cfgPath, ec))
        return {};
    // A base folder an earlier Lumo made at the named file's place, moved or
    // copied: its lumo.cfg names all four folders whole there. Once a fresh
    // Lumo made a configuration at the old place, the ini leads to that one,
    // without callers and devices, and the base folder's own goes unused.
    const std::vector<TLumoCfg::TMovedFolder> own =
        TLumoCfg::FoldersNamedUnder(folders_.cfgPath, NamedCfgFolder(), folders_.base);
    if (own.empty())
        return {};
    return " Konfigurace " + folders_.cfgPath + " v základní složce se svými volajícími a zařízeními se nepoužívá. "
           "Chcete-li ji používat, " + UseOwnCfgSteps(RelativeFolders(own, folders_.base), DefaultCfgName()) + ".";
}

std::string TMainForm::FoldersNotice() const
{
    const TLumoCfg& cfg = machine_->cfg();
    std::string used;
    if (!cfg.MovedFolders().empty()) {
        for (const TLumoCfg::TMovedFolder& folder : cfg.MovedFolders())
            used += (used.empty() ? "" : ", ") + folder.element + " " + folder.used;
        const std::string relative = RelativeFolders(cfg.MovedFolders(), folders_.base);
        // The file keeps its whole names: once the ini names this base
        // folder's configuration, they would lead to the old place again.
        return "Složky konfigurace " + cfgPath_ + ", které leží ve staré základní složce " +
               WithoutTrailingSlash(movedFrom_) + ", Lumo používá na stejném místě v základní složce " +
               WithoutTrailingSlash(folders_.base) + ": " + used + "; ve staré složce nic nevytváří. Než v CfgFileName "
               "uvedete " + DefaultCfgName() + " nebo řádek smažete, zapište v konfiguraci tyto složky relativně (" +
               relative + "), jinak bude Lumo pracovat ve staré složce.";
    }
    if (!cfgOutside_)
        return {};
    // A copy works in the original's folders where the original's
    // configuration names them whole: its own Data/In is not read.
    const TLumoMachineCfg& m = cfg.machine();
    for (const auto& [element, folder] : {std::pair<const char*, const std::string&>{"dirIn", m.dirIn()},
                                          {"dirOut", m.dirOut()},
                                          {"dirTmp", m.dirTmp()},
                                          {"dirArchive", m.dirArchive()}}) {
        if (!LiesInside(WithoutTrailingSlash(folder), folders_.base))
            used += (used.empty() ? "" : ", ") + std::string(element) + " " + folder;
    }
    if (used.empty())
        return {};
    return "Složky, ve kterých Lumo pracuje podle konfigurace " + cfgPath_ + ", leží mimo základní složku " +
           WithoutTrailingSlash(folders_.base) + ": " + used + ".";
}

std::vector<std::string> TMainForm::FoldersNotThereNotices() const
{
    const TLumoMachineCfg& m = machine_->cfg().machine();
    // Each folder not there, with the machine's folders named in it.
    std::vector<std::pair<std::string, std::string>> missing;
    for (const auto& [element, folder] : {std::pair<const char*, const std::string&>{"dirIn", m.dirIn()},
                                          {"dirOut", m.dirOut()},
                                          {"dirTmp", m.dirTmp()},
                                          {"dirArchive", m.dirArchive()}}) {
        // Below the base folder (relative names, a moved base folder's
        // names read there, an earlier build's whole names of this one)
        // Lumo makes its own folders.
        const std::string top = MissingFromAbove(folder);
        if (top.empty() || LiesInside(top, folders_.base))
            continue;
        const std::string named = std::string(element) + " " + folder;
        auto same = std::find_if(missing.begin(), missing.end(), [&](const auto& seen) { return seen.first == top; });
        if (same == missing.end())
            missing.emplace_back(top, named);
        else
            same->second += ", " + named;
    }
    std::vector<std::string> notices;
    for (const auto& [top, named] : missing)
        notices.push_back("Konfigurace " + cfgPath_ + " uvádí složky ve složce " + top + ", která neexistuje: " +
                          named + ". Lumo ji vytvoří a bude v ní pracovat. Je-li to stará základní složka, odkud byla "
                          "složka Lumo přesunuta, zapište v konfiguraci tyto složky relativně; je-li to sdílená "
                          "složka, která není připojena, připojte ji. Pak Lumo spusťte znovu.");
    return notices;
}

std::string TMainForm::DefaultCfgName() const
{
    // The base folder's own configuration, named so that it means the same
    // in any base folder: a relative name lies under it.
    return QFileInfo(Q(folders_.cfgPath)).fileName().toStdString();
}

void TMainForm::WriteIni()
{
    // An ini that was not read is not written either: said once at the start.
    if (!ini_ || iniUnread_)
        return;
    std::string error;
    bool written = true;
    // Lumo names the configuration only in an ini it makes. An ini that is
    // there keeps its CfgFileName line as the shop wrote it, byte for byte
    // (relative, Windows, quoted, whole, or none at all): the tills may
    // share it, and no whole name of this till's base folder goes into it.
    struct stat info {};
    const bool making = ::lstat(folders_.iniPath.c_str(), &info) != 0 && errno == ENOENT;
    if (making)
        written = ini_->WriteString(IniLumo, IniCfgFileName, cfgNamed_ ? cfgNameRead_ : DefaultCfgName(), &error);
    // Where the window's inside begins: move() before the first show places
    // exactly that, so a shown window does not creep by its frame each run.
    // A window that never showed (a run in the tray) has no place of its own
    // to keep: what the file holds stays.
    if (written && everShown_) {
        written = ini_->WriteInteger(IniFormMain, "left", geometry().x(), &error) &&
                  ini_->WriteInteger(IniFormMain, "top", geometry().y(), &error);
    }
    if (!written)
        std::cerr << "lumo: soubor " << folders_.iniPath << " nelze zapsat: " << error << '\n';
}

bool TMainForm::CheckLock(std::string& error)
{
    error.clear();
    if (!machine_)
        return true;
    // A batch of this Lumo's, under way, holds it.
    if (intake_->busy())
        return true;
    std::string why;
    if (intake_->AcquireLock(why)) {
        intake_->ReleaseLock();
        return true;
    }
    if (why.empty())
        return true;  // another Lumo works on these folders: this one waits its turn
    error = "Lumo nemůže získat svůj zámek: " + why;
    return false;
}

bool TMainForm::Start(std::string& error)
{
    error.clear();
    stopReason_.clear();
    // Without its lock Lumo would answer nothing: stopped is the truth.
    if (!CheckLock(error)) {
        Stop();
        stopReason_ = error;
        UpdateToolTip();
        return false;
    }
    SetTrayState(TLumoTrayState::Running);
    menuItemStartStop_->setText(Q(LumoAppResText(LumoAppText::Stop)));
    if (machine_ && machine_->cfg().machine().communicationMode() == LumoCommMode::TCPIP &&
        !intake_->StartServer(error)) {
        error = PortErrorText(error);
        // Stopped it stays: a running icon over a dead port would lie to the shop.
        Stop();
        stopReason_ = error;
        UpdateToolTip();
        return false;
    }
    timerRead_->start();
    return true;
}

std::string TMainForm::PortErrorText(const std::string& reason) const
{
    const TLumoMachineCfg& settings = machine_->cfg().machine();
    const std::string address = settings.listenAddress().empty() ? std::string("127.0.0.1") : settings.listenAddress();
    std::string text = "Lumo nemůže přijímat požadavky na adrese " + address + ", portu " +
                       std::to_string(settings.port()) + ": " + reason;
    if (!text.empty() && text.back() != '.')
        text += '.';
    // Is the port taken? Asked the same way the server asked.
    QTcpServer probe;
    QHostAddress host;
    if (host.setAddress(Q(address)) && settings.port() > 0 && settings.port() <= 65535 &&
        !probe.listen(host, static_cast<quint16>(settings.port())) &&
        probe.serverError() == QAbstractSocket::AddressInUseError) {
        // A Lumo on this base folder never gets here: the second one ends at start.
        text += " Port nejspíš používá jiný spuštěný Lumo (s jinou složkou) nebo jiný program: ukončete ho, "
                "nebo v Konfiguraci zvolte jiný port.";
    }
    return text;
}

void TMainForm::Stop()
{
    menuItemStartStop_->setText(Q(LumoAppResText(LumoAppText::Start)));
    SetTrayState(TLumoTrayState::Stopped);
    if (machine_ && machine_->cfg().machine().communicationMode() == LumoCommMode::TCPIP)
        intake_->StopServer();
    timerRead_->stop();
}

bool TMainForm::IsRunning() const
{
    return timerRead_->isActive();
}

void TMainForm::CreateTrayIcon()
{
    trayIcon_.reset();
    trayIcon_ = std::make_unique<QSystemTrayIcon>();
    trayIcon_->setContextMenu(pmTray_);
    connect(trayIcon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            MenuItemStartStopClick();
    });
    trayIcon_->setIcon(LumoTrayIcon(trayState_));
    trayIcon_->setToolTip(TrayToolTip());
    trayIcon_->show();
}

void TMainForm::SetTrayState(TLumoTrayState state)
{
    trayState_ = state;
    UpdateToolTip();
    // The window's title bar (and those of the dialogs) tells the state too;
    // only an icon that changes is handed on.
    const QIcon& icon = LumoTrayIcon(state);
    if (windowIcon().cacheKey() != icon.cacheKey()) {
        QApplication::setWindowIcon(icon);
        setWindowIcon(icon);
    }
    if (trayIcon_ && trayIcon_->icon().cacheKey() != icon.cacheKey())
        trayIcon_->setIcon(icon);
}

QString TMainForm::TrayToolTip() const
{
    QString state;
    switch (trayState_) {
    case TLumoTrayState::Stopped: state = QStringLiteral("zastaveno"); break;
    case TLumoTrayState::Running: state = QStringLiteral("běží"); break;
    case TLumoTrayState::Processing: state = QStringLiteral("zpracovává požadavek"); break;
    }
    QString text = QString::fromLatin1(Caption) + QStringLiteral(": ") + state;
    if (machine_) {
        const TLumoMachineCfg& settings = machine_->cfg().machine();
        if (settings.communicationMode() == LumoCommMode::TCPIP)
            text += QStringLiteral("\nMód komunikace: TCP/IP %1:%2")
                        .arg(Q(settings.listenAddress()))
                        .arg(settings.port());
        else
            text += QStringLiteral("\nMód komunikace: souborová, %1").arg(Q(settings.dirIn()));
    }
    if (trayState_ == TLumoTrayState::Stopped && !stopReason_.empty())
        text += QStringLiteral("\nDůvod: ") + Q(stopReason_);
    return text;
}

void TMainForm::UpdateToolTip()
{
    const QString text = TrayToolTip();
    if (trayIcon_)
        trayIcon_->setToolTip(text);
    setToolTip(text);
    // In the window (shown where there is no tray) the buttons tell the state too.
    buttonStart_->setEnabled(trayState_ == TLumoTrayState::Stopped);
    buttonStop_->setEnabled(trayState_ != TLumoTrayState::Stopped);
}

bool TMainForm::TrayShown() const
{
    return trayIcon_ && trayIcon_->isVisible() && trayHostSeen_;
}

void TMainForm::WatchTrayHost()
{
    CreateTrayIcon();
    trayHostSeen_ = QSystemTrayIcon::isSystemTrayAvailable();
    if (!trayHostSeen_)
        TrayHostChanged(false);
    trayWatch_ = new QTimer(this);
    trayWatch_->setInterval(TrayWatchMs);
    connect(trayWatch_, &QTimer::timeout, this, [this] {
        const bool available = QSystemTrayIcon::isSystemTrayAvailable();
        if (available != trayHostSeen_)
            TrayHostChanged(available);
    });
    trayWatch_->start();
}

void TMainForm::TrayHostChanged(bool available)
{
    trayHostSeen_ = available;
    if (available) {
        // A fresh icon docks into the new host.
        CreateTrayIcon();
        std::cerr << "lumo: oznamovací oblast je k dispozici: Lumo je teď v její ikoně\n";
        hide();
        return;
    }
    std::cerr << "lumo: na této ploše není oznamovací oblast: dokud se neobjeví, nabízí Start, Stop, "
                 "Konfiguraci a Konec hlavní okno\n";
    BringIntoView();
}

void TMainForm::BringIntoView()
{
    // A position kept from a run in the tray (where the window never showed)
    // can lie off the screen: then it goes to the screen's corner.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        PlaceInside(screen->availableGeometry());
    showNormal();
    raise();
}

void TMainForm::PlaceInside(const QRect& area)
{
    // The kept position is where the window's inside begins: its title bar
    // lies above that. Without a kept position (the first start) or with one
    // that would put the title bar off the screen, the window goes near the
    // screen's corner, title bar included.
    constexpr int TitleBarRoom = 40;
    const QRect withTitle(pos() - QPoint(0, TitleBarRoom), QSize(80, TitleBarRoom + 40));
    if (!positionKept_ || !area.contains(withTitle))
        move(area.topLeft() + QPoint(TitleBarRoom, TitleBarRoom + TitleBarRoom));
}

void TMainForm::UpdateMenus()
{
    const bool free = !cfgDialogOpen_;
    menuItemCfg_->setEnabled(free);
    pmExit1_->setEnabled(free);
    menuItemStartStop_->setEnabled(free);
}

std::string TMainForm::NextSpinnerText()
{
    activity_ = static_cast<std::uint8_t>((activity_ + 1) % 8);
    return SpinnerTexts[activity_];
}

void TMainForm::TimerReadTimer()
{
    if (!machine_)
        return;
    // A batch under way: this tick carries out its next request.
    const bool batchGoesOn = intake_->busy();
    const int collected = intake_->ReadTick();
    labelCount_->setText(QString::number(processed_));
    labelProgressMark_->setText(Q(NextSpinnerText()));
    // Nothing came in: was it for want of the lock file (its folder gone or
    // taken away), which no waiting will mend? Then Lumo stops and says why.
    std::string why;
    if (collected == 0 && !batchGoesOn && IsRunning() && !intake_->busy() && !intake_->EnsureLockFile(why)) {
        Stop();
        stopReason_ = "Lumo nemůže získat svůj zámek: " + why;
        UpdateToolTip();
        ShowMessage(stopReason_);
    }
    // Requests that arrived while the batch ran are served next, at once.
    // Those that wait for a lock another Lumo holds wait for the timer.
    if ((collected > 0 || batchGoesOn) && !intake_->busy() && intake_->tcpQueue().Count() > 0)
        ScheduleReadTick();
    // Asked for during the batch's last request: open now it is answered.
    if (!intake_->busy())
        OpenDueDialogs();
}

void TMainForm::ScheduleReadTick()
{
    if (tickScheduled_)
        return;
    tickScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        tickScheduled_ = false;
        // A batch under way goes on after a Stop too, as within one tick.
        if (machine_ && !intake_->RequestRuns() && (IsRunning() || intake_->busy()))
            TimerReadTimer();
    });
}

// A request in hand after Stop (its device wait lets the tray in) is
// finished, but the intake stays stopped: the icon, the tooltip and the
// menu all say so, before and after that request ends.
void TMainForm::Processing()
{
    SetTrayState(IsRunning() ? TLumoTrayState::Processing : TLumoTrayState::Stopped);
}

void TMainForm::Processed()
{
    ++processed_;
    SetTrayState(IsRunning() ? TLumoTrayState::Running : TLumoTrayState::Stopped);
}

bool TMainForm::DeferredWhileRequestRuns(const std::string& which, std::function<void()> open)
{
    if (!machine_ || !intake_->RequestRuns())
        return false;
    if (dialogsDue_.emplace(which, std::move(open)).second)
        OpenWhenNoRequestRuns(which);
    return true;
}

void TMainForm::OpenWhenNoRequestRuns(const std::string& which)
{
    // Timers run in the request's waits: the dialog opens at the level the
    // request ran from, and requests that come while it is open run from
    // the read timer inside it, as under no dialog.
    QTimer::singleShot(DialogRetryMs, this, [this, which] {
        const auto due = dialogsDue_.find(which);
        if (due == dialogsDue_.end())
            return;  // opened between two requests
        if (intake_->RequestRuns()) {
            OpenWhenNoRequestRuns(which);
            return;
        }
        const std::function<void()> open = std::move(due->second);
        dialogsDue_.erase(due);
        if (!intake_->StopRequested() && !exiting_)
            open();
    });
}

void TMainForm::OpenDueDialogs()
{
    // Posted before the batch's next request: they open in the gap's look
    // at the event loop, and that request then runs inside the dialog.
    for (auto& [which, open] : std::exchange(dialogsDue_, {}))
        QTimer::singleShot(0, this, [this, open = std::move(open)] {
            if (!intake_->StopRequested() && !exiting_)
                open();
        });
}

void TMainForm::MenuItemStartStopClick()
{
    if (cfgDialogOpen_)
        return;
    if (IsRunning()) {
        Stop();
        return;
    }
    if (machine_ && intake_->StarterServiceRunning()) {
        ShowMessage(LumoAppResText(LumoAppText::StarterServiceActive));
        return;
    }
    std::string error;
    if (!Start(error))
        ShowMessage(error);
}

void TMainForm::MenuItemCfgClick()
{
    if (!machine_ || DeferredWhileRequestRuns("Konfigurace", [this] { MenuItemCfgClick(); }))
        return;
    cfgDialogOpen_ = true;
    UpdateMenus();
    try {
        // A running engine works with this configuration: look, don't touch.
        // Also while a request is still on the device (the tray reacts
        // during its wait): its configuration must not change under it.
        const bool mayChange = !IsRunning() && !intake_->busy();
        if (mayChange)
            ReadCfgAgain();
        TCfgForm dialog;
        const bool readOnly = !mayChange || !ace_;
        dialog.Init(ini_.get(), readOnly, &machine_->cfg());
        if (!ace_)
            dialog.SetReadOnlyReason("Změny konfigurace jsou zakázány (ACE=0 v souboru " + folders_.iniPath + ").");
        else if (IsRunning())
            dialog.SetReadOnlyReason("Lumo běží: konfiguraci lze měnit jen v zastaveném stavu. Zavřete "
                                     "okno, zvolte Stop v nabídce Lumo a otevřete Konfiguraci znovu.");
        else if (intake_->busy())
            dialog.SetReadOnlyReason("Lumo ještě dokončuje požadavek na zařízení: konfiguraci lze měnit, "
                                     "až bude hotov. Zavřete okno a otevřete Konfiguraci znovu.");
        TLumoCfg& cfg = machine_->cfg();
        const bool launchBefore = cfg.machine().launchOnStartUp();
        const std::string before = cfg.Snapshot();
        dialog.exec();
        std::string error;
        // A dialog closed without a change writes nothing: what another
        // till or a hand edit put into the file since stays. Only a file
        // that went while Lumo ran (or holds no configuration any more) gets
        // the run's copy back, unless another one took its place meanwhile.
        const bool restore = mayChange && cfg.OnlyCopyInRun() && !cfg.FileChangedSinceRead(cfgPath_);
        if (mayChange && !IsRunning() && !intake_->busy() && (cfg.Snapshot() != before || restore)) {
            if (!cfg.SaveToFile(cfgPath_, error))
                ShowMessage(error);
            else if (!cfg.OverwrittenNotice().empty())
                ShowWarning(cfg.OverwrittenNotice());
            else if (!cfg.SaveNotice().empty())
                std::cerr << "lumo: " << cfg.SaveNotice() << '\n';
        }
        // The autostart entry of this base folder follows the setting only
        // when the shop changed it here; other Lumos' entries stay.
        const bool launchAfter = cfg.machine().launchOnStartUp();
        if (launchAfter != launchBefore &&
            !ApplyLaunchOnStartUp(launchAfter, folders_.base, programPath_, error))
            ShowMessage(error);
    } catch (const std::exception& e) {
        ShowMessage(e.what());
    }
    cfgDialogOpen_ = false;
    UpdateMenus();
}

void TMainForm::ReadCfgAgain()
{
    std::string error;
    TLumoCfg& cfg = machine_->cfg();
    if (!cfg.ReadAgain(cfgPath_, error)) {
        while (!error.empty() && (error.back() == '.' || error.back() == '\n'))
            error.pop_back();
        if (cfg.OnlyCopyInRun())
            ShowWarning(error + ". Konfigurace ukazuje nastavení, se kterým Lumo pracuje; je to jeho jediná dobrá "
                                "kopie, a proto ji Lumo při zavření Konfigurace zapíše do souboru " + cfgPath_ +
                        ", i když v ní nic nezměníte.");
        else
            ShowWarning(error + ". Konfigurace ukazuje nastavení, se kterým Lumo pracuje od spuštění.");
        return;
    }
    const TLumoMachineCfg& settings = cfg.machine();
    timerRead_->setInterval(settings.POSAReadInterval() > 0 ? settings.POSAReadInterval() : DefaultReadInterval);
    if (!cfg.FoldersForNextStart().empty()) {
        std::string names;
        for (const std::string& element : cfg.FoldersForNextStart())
            names += (names.empty() ? "" : ", ") + element;
        std::cerr << "lumo: Soubor konfigurace " << cfgPath_ << " nyní uvádí jiné složky (" << names
                  << "); Lumo v nich začne pracovat po dalším spuštění.\n";
    }
}

void TMainForm::Oprogramu1Click()
{
    if (DeferredWhileRequestRuns("O programu", [this] { Oprogramu1Click(); }))
        return;
    TPOSAboutForm about;
    about.SetDescription(QString::fromLatin1(Caption));
    const TVersionCtrl version = machine_ ? machine_->programVersion() : TVersionCtrl(ProgramVersionText());
    about.SetVersion(QString::asprintf("%d.%d.%d.%d", version.major(), version.minor(), version.release(),
                                       version.build()));
    if (machine_) {
        about.SetInterfaceVersionVisible(true);
        about.SetInterfaceVersion(Q(machine_->cfg().machine().POSAIntefaceVersion()));
    }
    about.exec();
}

void TMainForm::pmRestoreClick()
{
    BringIntoView();
}

void TMainForm::pmExit1Click()
{
    // No new request from here on; queued TCP/IP requests go (their clients
    // send them again). A request being answered (its device wait lets
    // events in) is finished first; the rest of the batch from files waits
    // for the next start.
    if (machine_)
        intake_->RequestStop();
    if (machine_ && intake_->busy()) {
        QTimer::singleShot(ExitRetryMs, this, [this] { pmExit1Click(); });
        return;
    }
    timerRead_->stop();
    exiting_ = true;
    close();
    QCoreApplication::quit();
}

void TMainForm::changeEvent(QEvent* event)
{
    // Minimised, the window leaves the task bar: Lumo lives in the tray.
    // Without a tray host the window is all there is, so it stays.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TrayShown()) {
        keepInView_ = false;  // seen: the shop put it away
        QTimer::singleShot(0, this, [this] { hide(); });
    }
    QWidget::changeEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (exiting_) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    // With a tray host, closing puts the window away (a notice read, say):
    // Lumo goes on in the tray, whose "Konec" ends it.
    if (TrayShown()) {
        keepInView_ = false;
        hide();
        return;
    }
    if (cfgDialogOpen_ || DeferredWhileRequestRuns("close", [this] { close(); }))
        return;
    // Without one the window is all of Lumo there is: closing it ends Lumo,
    // after the current request, as "Konec" does, once the shop has heard so.
    if (MessDlgEx("", CloseEndsLumoText, "", mtConfirmation, MsgDlgButtons({mbYes, mbNo}), 0, 0, mbNo) != mrYes)
        return;
    pmExit1Click();
    // Its own close() cannot reach the window while this close runs.
    if (exiting_)
        event->accept();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    everShown_ = true;
    if (TrayShown() && !keepInView_)
        QTimer::singleShot(0, this, [this] { showMinimized(); });
    UpdateMenus();
}

void TMainForm::ShowCfgNotice()
{
    if (cfgNotice_.empty())
        return;
    // A balloon goes after a few seconds: what became of the shop's
    // configuration stays in the window.
    if (keepInView_)
        BringIntoView();
    if (trayIcon_ && trayIcon_->isVisible() && QSystemTrayIcon::supportsMessages()) {
        trayIcon_->showMessage(QString::fromLatin1(Caption), Q(cfgNotice_), QSystemTrayIcon::Warning);
    } else if (CanShowWindows()) {
        const auto box = [this] { QMessageBox::warning(nullptr, QString::fromLatin1(Caption), Q(cfgNotice_)); };
        if (!DeferredWhileRequestRuns("cfg notice", box))
            box();
    }
}

bool TMainForm::ShowTrayWarning(const std::string& text)
{
    // No message box: the engine must not wait for a click.
    if (!trayIcon_ || !trayIcon_->isVisible() || !QSystemTrayIcon::supportsMessages())
        return false;
    trayIcon_->showMessage(QString::fromLatin1(Caption), Q(text), QSystemTrayIcon::Warning);
    return true;
}

namespace {

// The engine's reason as the tray shows it: its Czech sentence, and on a
// line of its own what the XML library said (in its own English words).
struct TRejectReason {
    std::string sentence;
    std::string libraryReason;
};

TRejectReason RejectReasonText(const std::string& reason)
{
    static const std::string Because = ". Důvod: ";
    const std::size_t at = reason.find(Because);
    if (at == std::string::npos)
        return {reason, {}};
    return {reason.substr(0, at), reason.substr(at + Because.size())};
}

}  // namespace

void TMainForm::FileRejected(const std::string& path, const std::string& reason)
{
    // A file that cannot even be moved away comes back every tick: told once.
    if (!rejectedTold_.insert(path).second)
        return;
    const QFileInfo file(Q(path));
    const TRejectReason why = RejectReasonText(reason);
    lastRejectedNotice_ = "Soubor " + file.fileName().toStdString() + " nebyl zpracován: " + why.sentence + ".\n" +
                          (why.libraryReason.empty() ? std::string() : "Důvod: " + why.libraryReason + "\n") +
                          file.absolutePath().toStdString();
    if (trayIcon_ && TrayShown() && QSystemTrayIcon::supportsMessages())
        trayIcon_->showMessage(QString::fromLatin1(Caption), Q(lastRejectedNotice_), QSystemTrayIcon::Warning);
}

void TMainForm::ShowWarning(const std::string& text)
{
    std::cerr << "lumo: " << text << '\n';
    if (!MessDlgAnswerer() && !CanShowWindows())
        return;
    const auto box = [text] { MessDlgEx("", text, "", mtWarning, MsgDlgButtons({mbOK}), 0); };
    if (!DeferredWhileRequestRuns("warning " + text, box))
        box();
}

void TMainForm::ShowMessage(const std::string& text)
{
    std::cerr << "lumo: " << text << '\n';
    if (!CanShowWindows())
        return;
    const auto box = [text] { QMessageBox::information(nullptr, QString::fromLatin1(Caption), Q(text)); };
    if (!DeferredWhileRequestRuns("message " + text, box))
        box();
}
