#include "remote/core/ConnectionFile.h"

#include "compat/ini/PrivateProfile.h"
#include "remote/core/Credentials.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace remote {

namespace {
constexpr const char* kSection = "connection";

bool WriteText(const std::string& file, const char* key, const std::string& value)
{
    return WritePrivateProfileString(kSection, key, value.c_str(), file.c_str());
}

// Copies the regular file at path (when there is one) into fd.
bool CopyInto(const std::string& path, int fd)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    char buf[8192];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(fd, buf + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
        if (!ok)
            break;
    }
    ::close(in);
    return ok;
}

int Hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::string SuggestedConnectionFileName(const std::string& host, int port)
{
    const int shown = port > 5900 && port < 6000 ? port - 5900 : port;
    return host.substr(0, 10) + "-" + std::to_string(shown) + ".rvw";
}

bool WriteConnectionFile(const std::string& path, const ConnectionFileData& data, bool withPassword,
                         const RVWOptions& options)
{
    // The ini writer replaces a file keeping its mode: the file it starts from is made 0600 here.
    const std::string temp = path + ".writing";
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The file renamed over the old one starts as its copy, so that what else it holds stays (the default
    // options file keeps the discovery targets beside the connection).
    bool ok = CopyInto(path, fd);
    ::close(fd);
    ok = ok && WriteText(temp, "host", data.host.substr(0, 249)) &&
         WriteText(temp, "port", std::to_string(data.port)) &&
         WriteText(temp, "proxyhost", data.proxyHost.substr(0, 249)) &&
         WriteText(temp, "proxyport", std::to_string(data.proxyPort));
    std::string password;
    if (withPassword && HasObfuscatedPassword(data.password)) {
        char hex[3];
        for (uint8_t b : data.password) {
            std::snprintf(hex, sizeof hex, "%02x", b);
            password += hex;
        }
    }
    ok = ok && WriteText(temp, "password", password);
    if (ok) {
        options.Save(temp);
        ok = ::rename(temp.c_str(), path.c_str()) == 0;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

int ReadConnectionFile(const std::string& path, ConnectionFileData& data, RVWOptions* options)
{
    const char* file = path.c_str();
    data.host = compat::GetProfileText(kSection, "host", "", path).substr(0, 249);
    data.port = static_cast<int>(GetPrivateProfileInt(kSection, "port", 0, file));
    // No port, or one no server can have, names no server.
    if (data.port < 1 || data.port > 65535)
        return -1;
    data.proxyHost = compat::GetProfileText(kSection, "proxyhost", "", path).substr(0, 249);
    data.proxyPort = static_cast<int>(GetPrivateProfileInt(kSection, "proxyport", 0, file));
    data.useProxy = GetPrivateProfileInt("options", "UseProxy", 0, file) != 0;
    data.password = {};
    const std::string hex = compat::GetProfileText(kSection, "password", "", path).substr(0, 32);
    if (!hex.empty()) {
        // Consecutive pairs of digits; a missing or broken pair gives 0.
        for (std::size_t i = 0; i < 8; ++i) {
            const int hi = 2 * i + 1 < hex.size() ? Hex(hex[2 * i]) : -1;
            const int lo = 2 * i + 1 < hex.size() ? Hex(hex[2 * i + 1]) : -1;
            data.password[i] = hi < 0 || lo < 0 ? 0 : uint8_t(hi * 16 + lo);
        }
    }
    if (options)
        options->Load(path);
    return 0;
}

} // namespace remote
