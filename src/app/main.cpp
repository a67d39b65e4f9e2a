// Lumo: takes POSA requests from Ledra and drives the shop's fiscal printers
// and cash registers.
//
//   lumo                 runs in the tray (without a tray: in the background)
//   lumo <request file>  answers that one request and ends
#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "app/LumoModelFamilies.h"
#include "app/MainForm.h"
#include "engine/LumoMachine.h"
#include "platform/Clock.h"
#include "platform/StringResources.h"

namespace {

int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

// A shop server has no desktop: without one Lumo runs offscreen.
void ChooseHeadlessPlatform(bool oneShot)
{
    if (std::getenv("QT_QPA_PLATFORM"))
        return;
    const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (oneShot || noDisplay)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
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

int RunOneShot(TMainForm& form, const std::string& requestFile)
{
    TLumoMachine& machine = *form.Machine();
    if (machine.ProcessFile(requestFile) == 0)
        std::cerr << "lumo: " << requestFile << ": no POSA request could be read\n";
    machine.ProcessAll();
    return 0;
}

int RunInBackground(QApplication& app, TMainForm& form)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        form.CreateTrayIcon();
    std::string error;
    if (!form.Start(error)) {
        if (!form.TrayIcon()) {
            // Without a tray nobody could start it again by hand.
            std::cerr << "lumo: " << error << '\n';
            return 1;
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
    const bool oneShot = argc > 1;
    ChooseHeadlessPlatform(oneShot);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const std::string programPath = QCoreApplication::applicationFilePath().toStdString();
    LoadLanguageModule(programPath);

    RegisterLumoModelFamilies();
    TMainForm form(programPath);
    if (!form.Machine())
        return 1;
    return oneShot ? RunOneShot(form, argv[1]) : RunInBackground(app, form);
}
