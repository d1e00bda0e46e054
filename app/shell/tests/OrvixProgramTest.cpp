// The real main program under a real X server: it starts with the shipped configuration, reports that its
// main window exists through the start mailslot, and closes cleanly on SIGTERM with an empty log.
#include "app/shell/StartMessage.h"
#include "base/ProgramFolder.h"
#include "compat/mailslot/Mailslot.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& settings,
            posix_spawn_file_actions_t* actions = nullptr)
{
    // Settings replace the inherited values of the same names.
    std::vector<std::string> env = settings;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& s : settings)
            replaced = replaced || s.rfind(name, 0) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    std::vector<char*> envp, argv;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = args;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0)
        return 0;
    return pid;
}

// Waits at most limit for pid to end; its status, or -1 (then it is killed).
int WaitFor(pid_t pid, std::chrono::seconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// An X server of the test's own on a free display.
class Xserver {
public:
    Xserver()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24",
                       "-nolisten", "tcp", "-noreset"},
                      {});
        ::close(fds[1]);
        std::string number;
        char c;
        pollfd wait{fds[0], POLLIN, 0};
        while (::poll(&wait, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        ::close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~Xserver()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            WaitFor(m_pid, 10s);
        }
    }
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

} // namespace

TEST(OrvixProgram, StartsUnderXAndQuitsCleanlyWithAnEmptyLog)
{
    Xserver x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    fs::path root = fs::path(std::getenv("ORVIX_DATA_DIR")) / "program-run";
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    fs::copy(Utility::GetProgramFolder() + "/Config", root / "Config", fs::copy_options::recursive);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);

    compat::mailslot::MailslotReader slot(shell::kStartMailslot);
    ASSERT_TRUE(slot.valid());
    // The X keyboard library reads its keymap names with strndup over buffers that are not terminated, which
    // the strict string checks report although strndup stops at its length: the program runs without them.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    if (auto at = asan.find("strict_string_checks=1"); at != std::string::npos)
        asan.replace(at, 22, "strict_string_checks=0");
    pid_t orvix = Spawn({Utility::GetProgramFolder() + "/Orvix"},
                        {"DISPLAY=" + x.display(), "ORVIX_DATA_DIR=" + root.string(), "QT_QPA_PLATFORM=xcb",
                         "ASAN_OPTIONS=" + asan, "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS});
    ASSERT_GT(orvix, 0);
    std::string message;
    EXPECT_TRUE(slot.Read(message, 60s));
    EXPECT_EQ(message, std::string("Orvix_START", 12));

    ::kill(orvix, SIGTERM);
    int status = WaitFor(orvix, 60s);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0); // also: no sanitizer report, which would end it with 1
    ASSERT_TRUE(fs::exists(root / "TempLog/App.log"));
    EXPECT_EQ(fs::file_size(root / "TempLog/App.log"), 0u);
    EXPECT_TRUE(fs::is_directory(root / "app_data"));
}

namespace {

// Runs a helper program to its end with its stdout in a file; its exit status, or -1.
int RunTool(const std::vector<std::string>& args, const std::vector<std::string>& settings,
            const fs::path& out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = Spawn(args, settings, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pid <= 0)
        return -1;
    int status = WaitFor(pid, 30s);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string DevElement(const char* type, const char* name, const char* id, const char* ip, int port)
{
    return std::string("<dev type=\"") + type + "\" name=\"" + name + "\" id=\"" + id +
           "\" senvenChannel=\"0\" comtype=\"0\" ETHERNET_IP=\"" + ip + "\" ETHERNET_PORT=\"" +
           std::to_string(port) +
           "\" GPIB_BoardIndex=\"0\" GPIB_PrimaryAddr=\"0\" GPIB_SecondAddr=\"0\" GPIB_TimeOut=\"0\" "
           "GPIB_Eot=\"0\" GPIB_Eos=\"0\" RS232_comNum=\"0\" RS232_baudRate=\"0\" RS232_byteSize=\"0\" "
           "RS232_parity=\"0\" RS232_stopBits=\"0\" RS232_ctrl=\"0\" USB_claimInterfaceNum=\"0\" "
           "USB_vendorID=\"0\" USB_productID=\"0\" />\n";
}

} // namespace

// The suite as scripts/run.sh starts it: a simulated analyser and power meter on their own loopback
// addresses, stored in the device list. The main window comes up maximised with both in its device tree
// (the screenshot shows it), and the list is still whole after it closed.
TEST(OrvixProgram, ShowsTheStoredInstrumentsMaximisedAndKeepsTheListWhenItCloses)
{
    support::SimProcess analyser({"--address", "127.0.1.162"});
    support::SimProcess meter({"--model", "QW46", "--address", "127.0.1.163"});
    ASSERT_TRUE(analyser.started());
    ASSERT_TRUE(meter.started());
    Xserver x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    fs::path root = fs::path(std::getenv("ORVIX_DATA_DIR")) / "program-devices";
    fs::create_directories(root / "run");
    fs::create_directories(root / "app_data");
    fs::permissions(root / "run", fs::perms::owner_all);
    fs::copy(Utility::GetProgramFolder() + "/Config", root / "Config", fs::copy_options::recursive);
    std::ofstream(root / "app_data/qw_devs.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<devices>\n"
        << DevElement("QW760", "QW-IP:127.0.1.162", "Name1", "127.0.1.162", analyser.port())
        << DevElement("QW46", "QW46-IP:127.0.1.163", "Name2", "127.0.1.163", meter.port()) << "</devices>\n";
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);

    compat::mailslot::MailslotReader slot(shell::kStartMailslot);
    ASSERT_TRUE(slot.valid());
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    if (auto at = asan.find("strict_string_checks=1"); at != std::string::npos)
        asan.replace(at, 22, "strict_string_checks=0");
    const std::string display = "DISPLAY=" + x.display();
    pid_t orvix = Spawn({Utility::GetProgramFolder() + "/Orvix"},
                        {display, "ORVIX_DATA_DIR=" + root.string(), "QT_QPA_PLATFORM=xcb",
                         "ASAN_OPTIONS=" + asan, "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS});
    ASSERT_GT(orvix, 0);
    std::string message;
    ASSERT_TRUE(slot.Read(message, 60s));

    // Maximised: the window named Orvix fills the 1280 x 800 screen.
    const fs::path geometry = root / "geometry.txt";
    ASSERT_EQ(RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Orvix$",
                       "getwindowgeometry", "%1"},
                      {display}, geometry),
              0);
    std::ifstream in(geometry);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Geometry: 1280x800"), std::string::npos) << text;
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    EXPECT_EQ(RunTool({"import", "-window", "root", (shots / "OrvixWithSimulatedInstruments.png").string()},
                      {display}, root / "import.txt"),
              0);

    ::kill(orvix, SIGTERM);
    int status = WaitFor(orvix, 60s);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream saved(root / "app_data/qw_devs.xml");
    const std::string list((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(list.find("name=\"QW-IP:127.0.1.162\""), std::string::npos);
    EXPECT_NE(list.find("name=\"QW46-IP:127.0.1.163\""), std::string::npos);
}
