// Ravinst: installs a module of Ledra from the archive appended to this
// program (or the archive file named by the last parameter).
#include "installer/DisplayProbe.h"
#include "installer/Installer.h"
#include "installer/ProcessLauncher.h"
#include "installer/QtInstallerUi.h"
#include "installer/Registry.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In Slovak, like the installer's pages.
constexpr const char* Usage =
    "Použitie: ravinst [ARCHÍV]\n"
    "          ravinst --help\n"
    "\n"
    "Nainštaluje modul programu Ledra. Bez ARCHÍVU inštalátor číta archív pripojený\n"
    "k vlastnému súboru programu; s ním daný súbor archívu (ak je zadaných viac\n"
    "parametrov, posledný z nich). Inštalačný skript v archíve vedie cez stránky\n"
    "inštalátora, ktoré potrebujú grafický displej.\n"
    "\n"
    "  -h, --help  tento text\n"
    "\n"
    "Návratový kód: 0, keď inštalácia prebehla (alebo ju používateľ ukončil na\n"
    "niektorej stránke); 1, keď sa nedokončila: archív alebo jeho skript sa nedal\n"
    "prečítať, skript zlyhal, skript zobrazil stránku o neúspechu, pre niektorý súbor\n"
    "archívu boli obsadené všetky dočasné názvy vedľa neho, alebo nebol displej,\n"
    "na ktorom by sa dali zobraziť stránky (DISPLAY nie je nastavený alebo je\n"
    "prázdny, alebo na ňom neodpovedá žiadny X server).\n"
    "Dôvod sa zobrazí a zapíše na chybový výstup.\n";

bool AskedForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

// Without a display Qt could not start at all: the installer then runs
// offscreen, reports on the error output and shows nothing. A display that
// no X server answers would end it inside Qt: it says so and ends with 1.
bool ChooseHeadlessPlatform()
{
    if (installer::QtPlatformChosen())
        return true;
    // DISPLAY set but empty names no display either.
    if (installer::NoDisplayNamed()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return true;
    }
    const std::string display = installer::XDisplayToProbe();
    if (!display.empty() && !installer::XDisplayAnswers(display)) {
        std::cerr << "ravinst: displej \"" << display
                  << "\" sa nedá otvoriť (neodpovedá na ňom žiadny X server); stránky inštalácie nemožno "
                     "zobraziť, modul nebol nainštalovaný.\n";
        return false;
    }
    return true;
}

// Qt warns on every start when the session has no runtime folder (root in a
// console, a service): the installer takes a private one in the temporary
// folder, as Qt itself would after the warning.
void EnsureRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return;
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/runtime-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
        (info.st_mode & 0777) == 0700)
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

bool Headless()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// Qt's Slovak catalogue leaves the standard buttons of message boxes and
// the folder chooser in English; these are the ones the installer shows.
class TSlovakButtonTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* = nullptr, int = -1) const override
    {
        static const struct {
            const char* Source;
            const char* Slovak;
        } texts[] = {{"OK", "OK"},          {"Cancel", "Zrušiť"},        {"&Yes", "Án&o"},
                     {"&No", "&Nie"},       {"Abort", "Prerušiť"},       {"Retry", "Opakovať"},
                     {"Ignore", "Ignorovať"}, {"Close", "Zavrieť"}};
        if (std::strcmp(context, "QPlatformTheme") != 0)
            return {};
        for (const auto& text : texts)
            if (std::strcmp(sourceText, text.Source) == 0)
                return QString::fromUtf8(text.Slovak);
        return {};
    }
};

// Qt's own texts (standard buttons, the folder chooser) in Slovak, the
// installer's language, or in Czech on a Czech system.
void LoadQtTranslations(QApplication& app)
{
    const QString language = QLocale::system().name().left(2);
    const QLocale locale(language == QLatin1String("cs") ? QLocale::Czech : QLocale::Slovak);
    // Asked last: after Qt's own catalogue, which is installed after it.
    if (locale.language() == QLocale::Slovak)
        QCoreApplication::installTranslator(new TSlovakButtonTexts(&app));
    auto* translator = new QTranslator(&app);
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace

int main(int argc, char** argv)
{
    // Asked for, the usage is the output itself (ravinst --help | less).
    if (AskedForHelp(argc, argv)) {
        std::cout << Usage;
        return 0;
    }
    if (!ChooseHeadlessPlatform())
        return installer::kExitNotInstalled;
    EnsureRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravinst"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
    QApplication::setWindowIcon(QIcon(installer::IconPixmap(installer::ihInstaller)));
    LoadQtTranslations(app);
    installer::TQtInstallerUi ui(Headless());
    installer::TShellLauncher launcher;
    installer::TRegistryStore registry;
    installer::TInstallerServices services{&ui, &launcher, &registry};
    std::vector<std::string> parameters(argv + 1, argv + argc);
    return installer::RunInstaller(parameters, "/proc/self/exe", services);
}
