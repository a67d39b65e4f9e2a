// Ravinst: installs a module of Ledra from the archive appended to this
// program (or the archive file named by the last parameter).
#include "installer/Installer.h"
#include "installer/ProcessLauncher.h"
#include "installer/QtInstallerUi.h"
#include "installer/Registry.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravinst"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
    installer::TQtInstallerUi ui;
    installer::TShellLauncher launcher;
    installer::TRegistryStore registry;
    installer::TInstallerServices services{&ui, &launcher, &registry};
    std::vector<std::string> parameters(argv + 1, argv + argc);
    installer::RunInstaller(parameters, "/proc/self/exe", services);
    return 0;
}
