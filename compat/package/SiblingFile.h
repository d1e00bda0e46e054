#pragma once

#include <string>

namespace compat::package {

// A new, empty file beside `target` under a unique name (target + ".part-..."), created with the usual
// permissions (0666 less the umask) so that renaming it over the target gives a normal file. Returns its
// path, or an empty string when none can be made. Writers fill it and rename it over the target only
// when the whole file is written, so a failed or cancelled save leaves the target as it was.
std::string CreateSiblingFile(const std::string& target);

// Renames the finished sibling over the target; on failure removes the sibling. True when done.
bool ReplaceWithSibling(const std::string& sibling, const std::string& target);

} // namespace compat::package
