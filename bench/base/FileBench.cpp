// The base library's file work beside the system tool that does the same, run in turn on the same files
// in one process, so both see the same page cache and the same load (the files are read once beforehand,
// so both read from memory):
// - the MD5 digest of a 1 GiB file beside md5sum; goal: at least 0.9 times md5sum's throughput;
// - the comparison of two equal 100 MiB files (the medium tier, 64 KiB pieces) beside cmp; goal: no
//   slower than cmp.
// Each benchmark reports both throughputs and their ratio (ours over the tool's) as counters.
#include "base/FileCompare.h"
#include "base/Md5.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(2);
}

// A folder for the benchmark's files, removed at exit.
const fs::path& folder()
{
    static const fs::path path = [] {
        std::string pattern = (fs::temp_directory_path() / "orvix-filebench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            fail("cannot make a temporary folder");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(folder(), ec);
        });
        return fs::path(pattern);
    }();
    return path;
}

// A file of pseudo-random bytes, written once and read through once so that it is in the page cache.
fs::path makeFile(const std::string& name, uint64_t size, unsigned seed)
{
    const fs::path path = folder() / name;
    if (!fs::exists(path)) {
        std::mt19937_64 gen(seed);
        std::vector<uint64_t> piece(1 << 17);
        std::ofstream out(path, std::ios::binary);
        for (uint64_t done = 0; done < size;) {
            for (auto& w : piece)
                w = gen();
            const uint64_t n = std::min<uint64_t>(piece.size() * 8, size - done);
            out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(n));
            done += n;
        }
        if (!out)
            fail("cannot write " + path.string());
    }
    return path;
}

// Runs a program with its output sent to /dev/null; its exit status.
int run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        fail("cannot start " + args[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// One round: the tool, then ours; the times are added up and reported as throughputs and their ratio.
template <class Tool, class Ours>
void sideBySide(benchmark::State& state, uint64_t bytes, Tool tool, Ours ours)
{
    Clock::duration toolTime{}, ourTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        tool();
        auto t1 = Clock::now();
        ours();
        auto t2 = Clock::now();
        toolTime += t1 - t0;
        ourTime += t2 - t1;
    }
    const double total = static_cast<double>(bytes) * static_cast<double>(state.iterations());
    state.counters["tool_MiBps"] = total / seconds(toolTime) / (1 << 20);
    state.counters["ours_MiBps"] = total / seconds(ourTime) / (1 << 20);
    state.counters["ours_over_tool"] = seconds(toolTime) / seconds(ourTime);
}

void Md5OfAGibibyteBesideMd5sum(benchmark::State& state)
{
    constexpr uint64_t kSize = 1ull << 30;
    const std::string path = makeFile("digest.bin", kSize, 1).string();
    Utility::Md5Digest warm;
    Utility::Md5OfFile(path, warm);
    sideBySide(
        state, kSize,
        [&] {
            run({"md5sum", path});
        },
        [&] {
            Utility::Md5Digest digest;
            if (!Utility::Md5OfFile(path, digest))
                fail("cannot digest " + path);
            benchmark::DoNotOptimize(digest);
        });
}

void CompareMediumFilesBesideCmp(benchmark::State& state)
{
    constexpr uint64_t kSize = 100ull << 20; // the largest size of the medium tier
    const fs::path a = makeFile("medium-a.bin", kSize, 2);
    const fs::path b = folder() / "medium-b.bin";
    if (!fs::exists(b))
        fs::copy_file(a, b);
    FFCObject* object = FH_CreateFFCObject();
    if (!object || FH_FastFileCompare(object, a.wstring().c_str(), b.wstring().c_str()) != 1)
        fail("the two equal files did not compare equal");
    if (run({"cmp", a.string(), b.string()}) != 0)
        fail("cmp found the files different");
    sideBySide(
        state, kSize,
        [&] {
            run({"cmp", a.string(), b.string()});
        },
        [&] {
            if (FH_FastFileCompare(object, a.wstring().c_str(), b.wstring().c_str()) != 1)
                fail("the two equal files did not compare equal");
        });
    FH_FreeFFCObject(object);
}

BENCHMARK(Md5OfAGibibyteBesideMd5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(CompareMediumFilesBesideCmp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
