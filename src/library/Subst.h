#pragma once
// Real paths of folders reached through another name. Linux has no
// substituted drive letters; what stands in for them are symbolic links, so
// the real path is the canonical path. The configuration writes the
// program's real path where it must still be valid after a log-off.
#include <string>

// Always an empty folder: no drive letter stands for a folder here.
void GetSubstTarget(char drive, std::string& folder);
// The canonical path (links resolved, "." and ".." removed) as far as the
// path exists; a path that cannot be resolved comes back unchanged.
std::string ExpandSubstPath(const std::string& path);
