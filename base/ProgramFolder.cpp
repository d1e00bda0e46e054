/*
 * Finds the folder of the running program and derives the data folders from it or from an
 * environment variable. Both roots are computed on the first call under a once flag and kept, so
 * later changes of the variable have no effect. The Config, app_data and TempLog paths are joined
 * to the data root by JoinPath, which also evens out the separators.
 */
#include "base/ProgramFolder.h"

#include <filesystem>
#include <system_error>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Utility {

namespace {

std::string readProgramFolder()
{
    std::vector<char> buffer(261);
    // readlink cuts a long path without an error and adds no terminator. A result that fills the
    // buffer may therefore be cut, and the read is repeated with 128 bytes more.
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buffer.size()) {
            std::string path(buffer.data(), static_cast<size_t>(n));
            auto slash = path.find_last_of('/');
            if (slash == std::string::npos)
                return path;
            // A program directly in the root folder keeps "/" instead of getting an empty path.
            return path.substr(0, slash == 0 ? 1 : slash);
        }
        buffer.resize(buffer.size() + 128);
    }
}

} // namespace

std::string GetProgramFolder()
{
    static std::once_flag once;
    static std::string folder;
    std::call_once(once, [] { folder = readProgramFolder(); });
    return folder;
}

std::string GetDataRoot()
{
    static std::once_flag once;
    static std::string root;
    std::call_once(once, [] {
        // An empty variable counts as unset.
        const char* over = std::getenv("ORVIX_DATA_DIR");
        root = (over && *over) ? NormaliseSeparators(over) : GetProgramFolder();
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
    });
    return root;
}

std::string GetConfigFolder()
{
    return JoinPath(GetDataRoot(), "Config");
}
std::string GetAppDataFolder()
{
    return JoinPath(GetDataRoot(), "app_data");
}

std::string NormaliseSeparators(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

std::string JoinPath(const std::string& first, const std::string& second)
{
    std::string a = NormaliseSeparators(first);
    std::string b = NormaliseSeparators(second);
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    while (a.size() > 1 && a.back() == '/')
        a.pop_back();
    // Leading slashes of the second piece are dropped, so "/a/" and "/b" give "/a/b". A second
    // piece of slashes alone leaves the first with one closing slash.
    size_t start = b.find_first_not_of('/');
    if (start == std::string::npos)
        return a.back() == '/' ? a : a + '/';
    if (a.back() == '/')
        return a + b.substr(start);
    return a + '/' + b.substr(start);
}

} // namespace Utility

bool IsFolderExist(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool GetTempLogFolder(std::string& out)
{
    out.clear();
    std::string folder = Utility::JoinPath(Utility::GetDataRoot(), "TempLog");
    // create_directories: the data root itself may not exist yet (a fresh ORVIX_DATA_DIR).
    std::error_code ec;
    // create_directories also returns false when the folder already exists, for example when
    // another process has just made it, hence the second check.
    if (!IsFolderExist(folder) && !std::filesystem::create_directories(folder, ec) && !IsFolderExist(folder))
        return false;
    out = folder + '/';
    return true;
}
