// One 64 MiB file fetched by the file manager from the scripted instrument FTP server on 127.0.0.1. Downloads
// are held to one 4096-byte piece per millisecond, so the file cannot take less than 16384 ms; the counter
// pace_of_allowed is that least time over the time the download took (goal: at least 0.95). The end is
// seen by watching the local file reach its size, every millisecond.
#include "base/ProgramFolder.h"
#include "base/ReleasePtr.h"
#include "comm/ftp/IFileManager.h"
#include "compat/ini/PrivateProfile.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kFileSize = 64ull << 20;
constexpr double kAllowedBytesPerMs = 4096.0;

// Ends the whole process with status 2, so callers need no error path after it.
void fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(2);
}

// Owns the server process: the constructor returns once the child has printed its port, and the
// destructor ends and reaps it. Because a failed spawn exits the process, m_pid is a real child by
// then; kill with -1 would signal every process it may.
class Server {
public:
    explicit Server(const fs::path& root)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            fail("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end, which is how its port line
        // gets here.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args = {"/usr/bin/python3", FTP_SERVER_SCRIPT,
                                         "--root",           root.string(),
                                         "--user",           "inst",
                                         "--password",       "meter"};
        // These pointers lead into the strings of args, so args must stay unchanged until the
        // spawn.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            fail("cannot start the FTP server");
        // The parent's write end is closed before reading; otherwise fgets would wait forever on a
        // child that died without printing.
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::FILE* out = ::fdopen(fds[0], "r");
        char line[64] = {};
        if (!out || !std::fgets(line, sizeof line, out) || std::sscanf(line, "PORT %d", &m_port) != 1)
            fail("the FTP server did not report its port");
        std::fclose(out);
    }
    ~Server()
    {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

void DownloadBesideTheAllowedPace(benchmark::State& state)
{
    // mkdtemp replaces the six X in place, so base is taken from pattern only afterwards.
    std::string pattern = (fs::temp_directory_path() / "orvix-ftpbench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        fail("cannot make a temporary folder");
    const fs::path base = pattern;
    // The settings and logs of this process live in the temporary folder too.
    ::setenv("ORVIX_DATA_DIR", base.c_str(), 1);
    fs::create_directories(base / "Config");
    fs::create_directories(base / "instrument");
    {
        // 64 pieces of 1 MiB make exactly kFileSize. The block closes the stream, so the file is
        // complete before the server starts.
        std::ofstream out(base / "instrument" / "big.bin", std::ios::binary);
        std::vector<char> piece(1 << 20, 'x');
        for (uint64_t done = 0; done < kFileSize; done += piece.size())
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    Server server(base / "instrument");
    // Connect is given only the host; the login and port go through this file, written before the
    // manager is created. The port is known only once the server runs.
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "Ftp.ini");
    WritePrivateProfileString("FTP", "User", "inst", ini.c_str());
    WritePrivateProfileString("FTP", "Password", "meter", ini.c_str());
    WritePrivateProfileString("FTP", "Port", std::to_string(server.port()).c_str(), ini.c_str());

    Utility::ReleasePtr<IFileManager> manager(CreateLinkwayFM());
    if (!manager || manager->Connect(L"127.0.0.1") != 0)
        fail("cannot log in to the FTP server");
    double took = 0;
    int round = 0;
    for (auto _ : state) {
        // A new name each round (big-0.bin, big-1.bin): a full-sized file left from the round
        // before would end the wait at once.
        const fs::path local = base / ("big-" + std::to_string(round++) + ".bin");
        const auto start = Clock::now();
        if (manager->Download(L"/big.bin", local.wstring().c_str()) != 0)
            fail("the download did not start");
        std::error_code ec;
        // While the file does not exist yet, file_size returns the largest value and sets ec, so
        // the size test alone would end the wait; "|| ec" keeps it going.
        while (fs::file_size(local, ec) < kFileSize || ec) {
            if (Clock::now() - start > std::chrono::seconds(120))
                fail("the download did not finish");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        took += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    // The least time for all rounds together, as took is a sum too: two rounds give 32768 ms, and
    // if they took 34000 ms the pace is about 0.96.
    const double least = static_cast<double>(kFileSize) / kAllowedBytesPerMs * state.iterations();
    state.counters["least_ms"] = least / state.iterations();
    state.counters["took_ms"] = took / state.iterations();
    state.counters["pace_of_allowed"] = least / took;
    // The manager goes before the folder that holds its downloads. With ec, a failed removal does
    // not throw.
    manager.reset();
    std::error_code ec;
    fs::remove_all(base, ec);
}

// A fixed count keeps the library from choosing its own for downloads of 16 s or more. Real time
// is used because this thread mostly sleeps.
BENCHMARK(DownloadBesideTheAllowedPace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
