/*
 * Resolves links in a path; the error_code overload reports a failed lookup without throwing, so
 * the input can be returned.
 */
#include "library/Subst.h"

#include <filesystem>

void GetSubstTarget(char /*drive*/, std::string& folder)
{
    folder.clear();
}

std::string ExpandSubstPath(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : real.string();
}
