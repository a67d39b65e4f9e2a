#include "app/MainForm.h"

#include <QAction>
#include <QApplication>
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
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTimer>
#include <iostream>
#include <stdexcept>

#include "app/LumoAppTexts.h"
#include "app/dialogs/FormCfg.h"
#include "app/dialogs/POSAbout.h"
#include "engine/LumoMachine.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCfg.h"
#include "platform/SerialPortName.h"
#include "platform/SpecialFolders.h"

namespace {

constexpr int DefaultReadInterval = 500;
constexpr int ExitRetryMs = 100;

// The spinner turns one step per read tick.
constexpr const char* SpinnerTexts[8] = {"/", "---", "\\", "|", "/", "---", "\\", "|"};

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

bool FolderExists(const std::string& folder)
{
    return !folder.empty() && QFileInfo(Q(folder)).isDir();
}

// Folders made with all their missing parents; an empty name is a broken
// configuration, not the current folder.
void ForceFolder(const std::string& folder)
{
    if (folder.empty() || !QDir().mkpath(Q(folder)))
        throw std::runtime_error("Cannot create the folder \"" + folder + "\"");
}

// Message boxes only where someone can see them: on a server or under the
// offscreen platform a modal box would wait for ever.
bool CanShowWindows()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace

TLumoFolders TMainForm::ResolveFolders(const std::string& programPath)
{
    const QFileInfo program(Q(programPath));
    TLumoFolders f;
    const std::string common = platform::CommonAppDataFolder();
    if (!common.empty()) {
        f.base = common + "Lumo/";
        QDir().mkpath(Q(f.base));
    }
    if (!FolderExists(f.base)) {
        const std::string user = platform::UserAppDataFolder();
        f.base = user.empty() ? std::string() : user + "Lumo/";
        if (!f.base.empty())
            QDir().mkpath(Q(f.base));
    }
    if (!FolderExists(f.base))
        f.base = platform::IncludeTrailingPathDelimiter(program.absolutePath().toStdString()) + "Lumo/";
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
    folders_ = ResolveFolders(programPath);
    // Serial ports keep their Windows names; COMN opens what <base>/ports/COMN links to.
    platform::SetSerialPortLinkFolder(folders_.base + "ports");
    cfgPath_ = folders_.cfgPath;
    ini_ = std::make_unique<QSettings>(Q(folders_.iniPath), QSettings::IniFormat);
    ReadIni();
    if (!QFileInfo::exists(Q(folders_.iniPath)))
        WriteIni();
    CreateMachine();
    activity_ = 0;
}

TMainForm::~TMainForm()
{
    WriteIni();
    ini_.reset();
    trayIcon_.reset();
    timerRead_->stop();
    machine_.reset();  // the configuration is not written at exit
}

void TMainForm::BuildWindow()
{
    setWindowTitle(Caption);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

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
    layout->setSizeConstraint(QLayout::SetFixedSize);

    BuildTrayMenu();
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
        machine_ = TLumoMachine::Create(cfgPath_, folders_.dirIn, folders_.dirOut, folders_.dirTmp,
                                        folders_.dirArchive, error);
        if (!machine_)
            throw std::runtime_error(error);
        machine_->SetOnProcessing([this](TLumoMachine&, const TPOSARequest&) { Processing(); });
        machine_->SetOnProcessed([this](TLumoMachine&, const TPOSARequest&) { Processed(); });
        machine_->SetOnRequestQueued([this] { ScheduleReadTick(); });
        const TLumoMachineCfg& settings = machine_->cfg().machine();
        ForceFolder(settings.dirIn());
        ForceFolder(settings.dirOut());
        ForceFolder(settings.dirArchive());
        ForceFolder(settings.dirTmp());
        timerRead_->setInterval(settings.POSAReadInterval() > 0 ? settings.POSAReadInterval() : DefaultReadInterval);
        cfgNotice_ = machine_->cfg().LoadNotice();
        if (!cfgNotice_.empty()) {
            std::cerr << "lumo: " << cfgNotice_ << '\n';
            QTimer::singleShot(0, this, [this] { ShowCfgNotice(); });
        }
    } catch (const std::exception& e) {
        machine_.reset();
        // The reason (the file, the element and its value) goes with it.
        ShowMessage(LumoAppResText(LumoAppText::CfgLoadFailed) + "\n" + e.what());
    }
}

void TMainForm::ReadIni()
{
    const QPoint position(ini_->value(QStringLiteral("FormMain/left"), x()).toInt(),
                          ini_->value(QStringLiteral("FormMain/top"), y()).toInt());
    move(position);
    cfgPath_ = ini_->value(QStringLiteral("Lumo/CfgFileName"), Q(folders_.cfgPath)).toString().toStdString();
    // Written by hand as 0 or 1; any other whole number reads as true.
    const QString ace = ini_->value(QStringLiteral("Lumo/ACE"), QStringLiteral("1")).toString().trimmed();
    bool isNumber = false;
    const int aceNumber = ace.toInt(&isNumber);
    ace_ = isNumber ? aceNumber != 0 : ace.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

void TMainForm::WriteIni()
{
    if (!ini_)
        return;
    ini_->setValue(QStringLiteral("FormMain/left"), x());
    ini_->setValue(QStringLiteral("FormMain/top"), y());
    ini_->setValue(QStringLiteral("Lumo/CfgFileName"), Q(cfgPath_));
    ini_->sync();
    if (ini_->status() != QSettings::NoError)
        std::cerr << "lumo: cannot write " << folders_.iniPath << '\n';
}

bool TMainForm::Start(std::string& error)
{
    error.clear();
    SetTrayState(TLumoTrayState::Running);
    menuItemStartStop_->setText(Q(LumoAppResText(LumoAppText::Stop)));
    if (machine_ && machine_->cfg().machine().communicationMode() == LumoCommMode::TCPIP &&
        !machine_->StartServer(error)) {
        // Stopped it stays: a running icon over a dead port would lie to the shop.
        Stop();
        return false;
    }
    timerRead_->start();
    return true;
}

void TMainForm::Stop()
{
    menuItemStartStop_->setText(Q(LumoAppResText(LumoAppText::Start)));
    SetTrayState(TLumoTrayState::Stopped);
    if (machine_ && machine_->cfg().machine().communicationMode() == LumoCommMode::TCPIP)
        machine_->StopServer();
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
    trayIcon_->setToolTip(QString::fromLatin1(Caption));
    trayIcon_->show();
}

void TMainForm::SetTrayState(TLumoTrayState state)
{
    trayState_ = state;
    if (!trayIcon_)
        return;
    trayIcon_->setIcon(LumoTrayIcon(state));
    trayIcon_->setToolTip(trayIcon_->toolTip());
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
    machine_->ReadTick();
    labelCount_->setText(QString::number(processed_));
    labelProgressMark_->setText(Q(NextSpinnerText()));
    // Requests that arrived while the batch ran are served next, at once.
    if (!machine_->busy() && machine_->tcpQueue().Count() > 0)
        ScheduleReadTick();
}

void TMainForm::ScheduleReadTick()
{
    if (tickScheduled_)
        return;
    tickScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        tickScheduled_ = false;
        if (IsRunning() && machine_ && !machine_->busy())
            TimerReadTimer();
    });
}

void TMainForm::Processing()
{
    SetTrayState(TLumoTrayState::Processing);
}

void TMainForm::Processed()
{
    ++processed_;
    SetTrayState(TLumoTrayState::Running);
}

void TMainForm::MenuItemStartStopClick()
{
    if (cfgDialogOpen_)
        return;
    if (IsRunning()) {
        Stop();
        return;
    }
    if (machine_ && machine_->StarterServiceRunning()) {
        ShowMessage(LumoAppResText(LumoAppText::StarterServiceActive));
        return;
    }
    std::string error;
    if (!Start(error))
        ShowMessage(error);
}

void TMainForm::MenuItemCfgClick()
{
    if (!machine_)
        return;
    cfgDialogOpen_ = true;
    UpdateMenus();
    try {
        TCfgForm dialog;
        // A running engine works with this configuration: look, don't touch.
        // Also while a request is still on the device (the tray reacts
        // during its wait): its configuration must not change under it.
        const bool readOnly = IsRunning() || !ace_ || machine_->busy();
        dialog.Init(ini_.get(), readOnly, &machine_->cfg());
        dialog.exec();
        std::string error;
        if (!IsRunning() && !machine_->busy() && !machine_->cfg().SaveToFile(cfgPath_, error))
            ShowMessage(error);
    } catch (const std::exception& e) {
        ShowMessage(e.what());
    }
    cfgDialogOpen_ = false;
    UpdateMenus();
}

void TMainForm::Oprogramu1Click()
{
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
    showNormal();
}

void TMainForm::pmExit1Click()
{
    // A request being answered (its device wait lets events in) is finished first.
    if (machine_ && machine_->busy()) {
        machine_->RequestStop();  // the rest of the batch waits for the next start
        QTimer::singleShot(ExitRetryMs, this, [this] { pmExit1Click(); });
        return;
    }
    timerRead_->stop();
    close();
    QCoreApplication::quit();
}

void TMainForm::changeEvent(QEvent* event)
{
    // Minimised, the window leaves the task bar: Lumo lives in the tray.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] { hide(); });
    QWidget::changeEvent(event);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, [this] { showMinimized(); });
    UpdateMenus();
}

void TMainForm::ShowCfgNotice()
{
    if (cfgNotice_.empty())
        return;
    if (trayIcon_ && trayIcon_->isVisible() && QSystemTrayIcon::supportsMessages())
        trayIcon_->showMessage(QString::fromLatin1(Caption), Q(cfgNotice_), QSystemTrayIcon::Warning);
    else if (CanShowWindows())
        QMessageBox::warning(nullptr, QString::fromLatin1(Caption), Q(cfgNotice_));
}

void TMainForm::ShowMessage(const std::string& text)
{
    std::cerr << "lumo: " << text << '\n';
    if (CanShowWindows())
        QMessageBox::information(nullptr, QString::fromLatin1(Caption), Q(text));
}
