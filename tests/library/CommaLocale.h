#pragma once
// Puts the process under a locale that writes numbers with a decimal comma,
// so that tests show which texts depend on it. The C locale gets cs_CZ (or
// de_DE) when the machine has it or can build it; the C++ global locale
// always gets a comma facet.
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>
#include <unistd.h>

namespace testing_locale {

class CommaNumpunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return ' '; }
    std::string do_grouping() const override { return "\3"; }
};

inline bool TrySetCLocale()
{
    for (const char* name : {"cs_CZ.UTF-8", "de_DE.UTF-8", "cs_CZ.utf8", "de_DE.utf8"})
        if (std::setlocale(LC_ALL, name))
            return true;
    // Build one into a private folder when the locale sources are installed.
    const auto dir = std::filesystem::temp_directory_path() / "lumo-test-locales";
    std::filesystem::create_directories(dir);
    const std::string target = (dir / "cs_CZ.UTF-8").string();
    if (!std::filesystem::exists(target)) {
        // Test processes run in parallel: build privately, then move into place.
        const std::string own = target + "." + std::to_string(::getpid());
        const std::string command = "localedef -i cs_CZ -f UTF-8 '" + own + "' >/dev/null 2>&1";
        const bool built = std::system(command.c_str()) == 0;
        std::error_code ec;
        if (built)
            std::filesystem::rename(own, target, ec);
        std::filesystem::remove_all(own, ec);
        if (!std::filesystem::exists(target))
            return false;
    }
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_ALL, "cs_CZ.UTF-8") != nullptr;
}

// RAII: the comma locale for the lifetime of the object.
class ScopedCommaLocale {
public:
    ScopedCommaLocale()
        : previousC_(std::setlocale(LC_ALL, nullptr)), previousCpp_(std::locale())
    {
        cLocaleSet_ = TrySetCLocale();
        std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    }
    ~ScopedCommaLocale()
    {
        std::locale::global(previousCpp_);
        std::setlocale(LC_ALL, previousC_.c_str());
    }
    // True when printf-style formatting now writes a decimal comma.
    bool cLocaleActive() const { return cLocaleSet_ && *std::localeconv()->decimal_point == ','; }

private:
    std::string previousC_;
    std::locale previousCpp_;
    bool cLocaleSet_ = false;
};

}  // namespace testing_locale
