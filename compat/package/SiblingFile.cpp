/*
 * Makes an empty file in the target's own folder and later renames it over the target, so the
 * rename stays within one folder.
 */
#include "compat/package/SiblingFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace compat::package {

std::string CreateSiblingFile(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = target + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another try; with a missing folder, say, the next name would
        // fail just the same.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

bool ReplaceWithSibling(const std::string& sibling, const std::string& target)
{
    if (std::rename(sibling.c_str(), target.c_str()) == 0)
        return true;
    ::unlink(sibling.c_str());
    return false;
}

} // namespace compat::package
