/*
 * Starts X servers, VNC servers and picture tools as child processes, so that tests have a real
 * desktop and a real server to talk to. ChildProcess spawns a program and hands out its standard
 * output line by line under time limits, and the helpers and X11vncPeer are built on it. A peer
 * learns its display number from the server's first output line and reports a failed start through
 * m_ok and error. Drawing and screenshots pass through files, with the tool run to its end before
 * the result is used.
 */
#include "remote/tests/X11Peer.h"

#include "base/ProgramFolder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace remote::test {

// Builds the environment and the descriptor redirections first, then spawns. A failed spawn is not
// thrown: m_pid becomes -1, so Wait returns -1 at once and the destructor sends no signal.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           bool captureStdout, bool pipeStdin)
{
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    for (const std::string& extra : env) {
        // The key keeps its equals sign, so "DISPLAY=:5" replaces an inherited "DISPLAY=:0" but
        // leaves a variable whose name merely begins with DISPLAY. Among extras with the same key
        // the last one wins.
        const std::string key = extra.substr(0, extra.find('=') + 1);
        std::erase_if(envStrings, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
        envStrings.push_back(extra);
    }
    // These arrays hold pointers into argv and envStrings, so neither may change until the spawn
    // returns. Both need a closing null pointer.
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : envStrings)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps the original pipe ends out of this child and of later ones. The copy
    // that dup2 makes on descriptor 1 lacks the flag and survives the exec.
    if (captureStdout && ::pipe2(pipeFds, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        m_out = pipeFds[0];
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int inFds[2] = {-1, -1};
    if (pipeStdin && ::pipe2(inFds, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, inFds[0], 0);
        m_in = inFds[1];
    }
    if (posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end. Otherwise ReadLine would see no end of file
    // when the child exits and would sit out its full time limit.
    if (pipeFds[1] >= 0)
        ::close(pipeFds[1]);
    if (inFds[0] >= 0)
        ::close(inFds[0]);
}

// Returns true when the whole line, newline included, went into the pipe in one write; a short
// write counts as failure.
bool ChildProcess::WriteLine(const std::string& line)
{
    if (m_in < 0)
        return false;
    const std::string text = line + "\n";
    return ::write(m_in, text.data(), text.size()) == ssize_t(text.size());
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        // Wait clears m_pid once the child is reaped, so a positive value here means the grace
        // period ran out. The blocking waitpid after SIGKILL keeps a zombie from staying behind.
        if (Wait(3000) == -1 && m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    if (m_out >= 0)
        ::close(m_out);
    if (m_in >= 0)
        ::close(m_in);
}

// The limit covers the whole line, not a single read. False means time-out, end of output or a
// read error; text without a newline stays in m_pending and is not returned.
bool ChildProcess::ReadLine(std::string& line, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Buffered text is searched before the clock is checked, so one read that brought several
        // lines serves the next calls without polling. From "ab\ncd" the caller gets "ab", and
        // "cd" waits for its newline.
        const auto nl = m_pending.find('\n');
        if (nl != std::string::npos) {
            line = m_pending.substr(0, nl);
            m_pending.erase(0, nl + 1);
            return true;
        }
        const int left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                    .count());
        if (left <= 0 || m_out < 0)
            return false;
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0)
            return false;
        char buf[512];
        const ssize_t n = ::read(m_out, buf, sizeof buf);
        if (n <= 0)
            return false;
        m_pending.append(buf, std::size_t(n));
    }
}

// Returns the exit code, 128 for a child ended by a signal, or -1 on time-out or when there is no
// child left to wait for.
int ChildProcess::Wait(int ms)
{
    if (m_pid <= 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            // A reaped process number may be reused by the system, so it is forgotten before
            // anything could signal it again.
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        }
        if (std::chrono::steady_clock::now() > end)
            return -1;
        // The child gives no other signal of its end than its exit status: poll it in short steps.
        ::usleep(10000);
    }
}

std::string ShotFolder()
{
    const std::filesystem::path folder =
        std::filesystem::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    return folder.string();
}

// Skips other output until a line such as "port 5901", which yields 5901. The limit starts afresh
// for each line; 0 means the output ended or paused too long.
int ReadPeerPort(ChildProcess& peer, int ms)
{
    std::string line;
    while (peer.ReadLine(line, ms))
        if (line.rfind("port ", 0) == 0)
            return std::stoi(line.substr(5));
    return 0;
}

std::string XChildAsanOptions()
{
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // 22 is the length of the text searched for. The other options pass through unchanged, and the
    // returned entry replaces the inherited one in ChildProcess.
    if (auto at = asan.find("strict_string_checks=1"); at != std::string::npos)
        asan.replace(at, 22, "strict_string_checks=0");
    return "ASAN_OPTIONS=" + asan;
}

// True says that the display came up and the program was started on it, not that its tests passed;
// the caller judges that from out. The child is declared after xvfb and so is destroyed before its
// display goes away.
bool RunOnOwnDisplay(const std::string& program, const std::string& filter,
                     const std::vector<std::string>& env, const std::string& screen, std::string& out)
{
    ChildProcess xvfb({"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, {},
                      true);
    std::string display;
    if (!xvfb.ReadLine(display, 15000))
        return false;
    std::vector<std::string> childEnv = env;
    childEnv.insert(childEnv.end(), {"DISPLAY=:" + display, "QT_QPA_PLATFORM=xcb", XChildAsanOptions()});
    ChildProcess child({program, "--gtest_filter=" + filter}, childEnv, true);
    std::string line;
    while (child.ReadLine(line, 60000))
        out += line + "\n";
    child.Wait(10000);
    return true;
}

// The exit status is dropped. A tool that prints nothing is still waited for, since its output
// closes when it exits.
std::string RunAndCapture(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          int lineWaitMs)
{
    ChildProcess child(argv, env, true);
    std::string all, line;
    while (child.ReadLine(line, lineWaitMs))
        all += line + "\n";
    child.Wait(10000);
    return all;
}

namespace {
// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The port is
// free again on return and could be taken before the server binds it, hence the repeated attempts
// in the constructors.
int FreeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}
} // namespace

X11vncPeer::X11vncPeer(int width, int height) : X11vncPeer(width, height, X11vncSwitches{}) {}

X11vncPeer::X11vncPeer(int width, int height, const X11vncSwitches& switches)
    : m_width(width), m_height(height)
{
    // Xvfb picks a free display itself and writes its number to the descriptor given to -displayfd.
    const std::string screen =
        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(switches.depth);
    m_xvfb =
        std::make_unique<ChildProcess>(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0",
                                                                screen, "-nolisten", "tcp", "-noreset"},
                                       std::vector<std::string>{}, true);
    std::string line;
    if (!m_xvfb->ReadLine(line, 15000)) {
        error = "Xvfb did not start";
        return;
    }
    m_display = std::atoi(line.c_str());
    for (int attempt = 0; attempt < 3 && !m_ok; ++attempt) {
        m_port = FreeLoopbackPort();
        std::vector<std::string> argv{"x11vnc",     "-display",  ":" + std::to_string(m_display),
                                      "-localhost", "-nopw",     "-forever",
                                      "-shared",    "-nocursor", "-norc",
                                      "-noxdamage", "-rfbport",  std::to_string(m_port)};
        argv.insert(argv.end(), switches.extra.begin(), switches.extra.end());
        m_vnc = std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, true);
        const std::string ready = "PORT=" + std::to_string(m_port);
        // An x11vnc that exits early closes its output, which ends this loop and leads to the next
        // attempt with a new port.
        while (m_vnc->ReadLine(line, 15000)) {
            if (line.find(ready) != std::string::npos) {
                m_ok = true;
                break;
            }
        }
    }
    if (!m_ok)
        error = "x11vnc did not start";
}

// Xvnc is X server and VNC server in one, so it is kept in m_xvfb and m_vnc stays empty.
X11vncPeer::X11vncPeer(int width, int height, const std::vector<std::string>& xvncOptions)
    : m_width(width), m_height(height)
{
    for (int attempt = 0; attempt < 3 && !m_ok; ++attempt) {
        m_port = FreeLoopbackPort();
        std::vector<std::string> argv{"Xvnc",
                                      "-displayfd",
                                      "1",
                                      "-geometry",
                                      std::to_string(width) + "x" + std::to_string(height),
                                      "-depth",
                                      "24",
                                      "-interface",
                                      "127.0.0.1",
                                      "-rfbport",
                                      std::to_string(m_port),
                                      "-nolisten",
                                      "tcp"};
        argv.insert(argv.end(), xvncOptions.begin(), xvncOptions.end());
        // Xvnc writes its display number once it serves, its RFB port open by then.
        m_xvfb = std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, true);
        std::string line;
        if (m_xvfb->ReadLine(line, 15000) && !line.empty()) {
            m_display = std::atoi(line.c_str());
            m_ok = true;
        }
    }
    if (!m_ok)
        error = "Xvnc did not start";
}

X11vncPeer::~X11vncPeer()
{
    // x11vnc is a client of the display, so it is stopped before the X server.
    m_vnc.reset();
    m_xvfb.reset();
}

void X11vncPeer::ShowKnownPicture(const std::string& folder)
{
    // Named by the display: peers of test programs running side by side share the folder.
    const std::string png = folder + "/picture-" + std::to_string(m_display) + ".png";
    // A black band 20 pixels wide at the right edge: a 320x240 screen gives "rectangle 300,0
    // 319,239".
    const std::string band = "rectangle " + std::to_string(m_width - 20) + ",0 " +
                             std::to_string(m_width - 1) + "," + std::to_string(m_height - 1);
    RunAndCapture({"convert", "-size", std::to_string(m_width) + "x" + std::to_string(m_height),
                   "gradient:#ff2000-#0030ff", "-fill", "#10c020", "-draw", "rectangle 20,30 120,90", "-fill",
                   "#ffffff", "-draw", "circle 200,150 240,170", "-fill", "#000000", "-draw", band, png},
                  {});
    RunAndCapture({"display", "-window", "root", png}, {DisplayEnv()});
}

// Returns pixels row by row from the top left as 0xRRGGBB; the bytes 10 20 30 (hex) become
// 0x102030. A file that cannot be opened gives an empty vector.
std::vector<uint32_t> X11vncPeer::Screenshot(const std::string& folder) const
{
    const std::string file = folder + "/shot-" + std::to_string(m_display) + ".rgb";
    RunAndCapture({"import", "-window", "root", "-depth", "8", "rgb:" + file}, {DisplayEnv()});
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> px;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        px.push_back((uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | rgb[i + 2]);
    return px;
}

} // namespace remote::test
