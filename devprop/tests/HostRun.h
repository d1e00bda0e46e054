#pragma once

// The panel's host run as the user would, and one query to a simulator on a connection of the test's own:
// what the live tests of the panel share.
#include "base/ProgramFolder.h"
#include "tests/support/SimProcess.h"
#include "tests/support/XServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace hostrun {

using namespace std::chrono_literals;

// The host's output (every line it printed) and its exit code.
struct HostRun {
    std::string output;
    int code = -1;
};

inline HostRun RunHost(const support::XServer& x, const std::string& address, int port,
                       const std::vector<std::string>& extra)
{
    const std::filesystem::path root =
        std::filesystem::path(std::getenv("ORVIX_DATA_DIR")) / ("host" + std::to_string(port));
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    std::vector<std::string> args = {Utility::GetProgramFolder() + "/TraitboxHost", "--address", address,
                                     "--port", std::to_string(port)};
    args.insert(args.end(), extra.begin(), extra.end());
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t host = support::Spawn(args,
                                      {"DISPLAY=" + x.display(), "ORVIX_DATA_DIR=" + root.string(),
                                       "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + (root / "run").string(),
                                       "ASAN_OPTIONS=strict_string_checks=0:detect_leaks=1:halt_on_error=1",
                                       "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS},
                                      out[1]);
    ::close(out[1]);
    HostRun run;
    char buffer[1024];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    run.code = support::WaitForExit(host, 60s);
    return run;
}

// One query to the simulator on a connection of the test's own; the reply line without its line feed.
inline std::string Ask(const std::string& address, int port, const std::string& query, bool answered = true)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    std::string reply;
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        const std::string line = query + "\n";
        if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && answered) {
            char c;
            while (::read(fd, &c, 1) == 1 && c != '\n')
                reply.push_back(c);
        }
    }
    ::close(fd);
    return reply;
}

} // namespace hostrun
