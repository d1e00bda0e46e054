/*
 * Launches a demo program as a child process, in an environment built for one test, and gathers
 * what it prints through a pipe. RunDemo makes the pipe, has StartDemo spawn the child on its
 * write end, then reads until the child has ended.
 */
#include "tests/support/DemoProgram.h"

#include "base/ProgramFolder.h"

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace support {

DemoRun RunDemo(const std::string& program, const XServer& x, const fs::path& root,
                std::vector<std::string> args, std::chrono::seconds limit, const std::string& preload)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    // The parent's write end is closed right after the spawn, because a pipe reports end of file
    // only once no process holds its write end.
    const pid_t demo = StartDemo(program, x, root, std::move(args), out[1], preload);
    ::close(out[1]);
    DemoRun run;
    // On a failed start, code keeps its default of -1 and out stays empty.
    run.started = demo > 0;
    if (run.started)
        run.code = ReadUntilExit(out[0], demo, limit, run.out);
    ::close(out[0]);
    return run;
}

DemoRun RunLiveViewDemo(const XServer& x, const fs::path& root, std::vector<std::string> args,
                        const std::string& preload, std::chrono::seconds limit)
{
    return RunDemo("LiveViewDemo", x, root, std::move(args), limit, preload);
}

pid_t StartDemo(const std::string& program, const XServer& x, const fs::path& root,
                std::vector<std::string> args, int outFd, const std::string& preload)
{
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    // The program's full path goes in front of the caller's arguments, so {"a"} becomes
    // {"<folder>/<program>", "a"}.
    args.insert(args.begin(), Utility::GetProgramFolder() + "/" + program);
    // libxkbcommon's keymap copies trip the strict string checks.
    std::vector<std::string> settings = {x.setting(), "ORVIX_DATA_DIR=" + root.string(),
                                         "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + (root / "run").string()};
    if (preload.empty()) {
        settings.push_back("ASAN_OPTIONS=strict_string_checks=0:detect_leaks=1:halt_on_error=1");
    } else {
        settings.push_back("LD_PRELOAD=" + preload);
        settings.push_back("ASAN_OPTIONS=verify_asan_link_order=0:strict_string_checks=0:"
                           "detect_leaks=1:halt_on_error=1");
    }
    // The macro must be a string literal, since it is joined to the text before it at compile
    // time.
    settings.push_back("LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS);
    return Spawn(args, settings, outFd);
}

} // namespace support
