// The running online testing dialog as a person sees it: under an X server of the test's own, with two
// simulated analysers, screenshots of the whole screen are written into the build folder a moment apart
// (online_test_running_1.png, online_test_running_2.png), with pictures of the formula window
// (online_136.png) and the store settings (online_6011.png).
//
// The test runs itself a second time as the program that shows the dialog, so that the X program gets
// its own environment (display, platform and the sanitizer options the X keyboard library needs).
#include "app/shell/online/tests/OnLineBench.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace onlinetest;

namespace {

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const auto& add : extraEnv) {
        const std::string key = add.substr(0, add.find('=') + 1);
        std::erase_if(env, [&](const std::string& v) { return v.rfind(key, 0) == 0; });
        env.push_back(add);
    }
    std::vector<char*> argv, envp;
    std::vector<std::string> a = args, e = env;
    for (auto& s : a)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : e)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    return ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

int WaitFor(pid_t pid, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

class Xserver {
public:
    Xserver()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = Spawn(
            {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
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

bool Shoot(const std::string& display, const fs::path& file)
{
    const pid_t pid = Spawn({"import", "-display", display, "-window", "root", file.string()}, {});
    return pid > 0 && WaitFor(pid, 60s) == 0 && fs::exists(file);
}

// The dialog's side: runs in the child, under X.
void ShowRunningDialog(const fs::path& folder)
{
    int argc = 1;
    char name[] = "OnLineScreenshotTests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    Boxes boxes;
    Analyser a("127.0.0.2", 4, true, L"QW760mini", L"QW760mini QW-IP 127.0.0.2");
    Analyser b("127.0.0.3", 6, false, L"QW760", L"QW760 QW-IP 127.0.0.3");
    ASSERT_TRUE(a.sim.started() && b.sim.started());
    online::COnLineTestingDlg dlg(online::OnLineHost{[&] {
                                                         return std::vector<IDevice*>{&a.device, &b.device};
                                                     },
                                                     {}});
    dlg.show();
    dlg.findChild<QComboBox*>("1020")->setCurrentIndex(1);
    dlg.findChild<QPushButton*>("1039")->click();
    ASSERT_TRUE(dlg.IsConnected());
    ChooseFormulas(dlg.Formulas());
    auto& settings = dlg.StoreSettingsDlg().settings;
    settings.mode = online::kEndless;
    settings.folder = (fs::path(std::getenv("ORVIX_DATA_DIR")) / "shot").string() + "/";
    dlg.StorePanel().ApplySettings();
    // The formula window and the store settings as the user opens them before the run.
    for (QWidget* window :
         {static_cast<QWidget*>(&dlg.Formulas()), static_cast<QWidget*>(&dlg.StoreSettingsDlg())}) {
        window->show();
        Pump([] { return false; }, 300ms);
        EXPECT_TRUE(window->grab().save(QString::fromStdString(
            (folder / ("online_" + window->objectName().toStdString() + ".png")).string())));
        window->hide();
    }
    dlg.findChild<QPushButton*>("1035")->click();
    ASSERT_TRUE(dlg.IsRunning());
    const char* display = std::getenv("DISPLAY");
    const auto eta = ExpectedEta(a.oracle, b.oracle);
    auto shoot = [&](int shot) {
        const int until = dlg.FramesShown() + 15;
        ASSERT_TRUE(Pump([&] { return dlg.FramesShown() >= until && dlg.ListView().Drawn() > 0; }));
        // Let the window paint what it has before the shot.
        Pump([] { return false; }, 300ms);
        EXPECT_TRUE(Shoot(display, folder / ("online_test_running_" + std::to_string(shot) + ".png")));
    };
    shoot(1);
    EXPECT_EQ(dlg.ListView().CellText(51589, 0, 4).toStdString(), Text(eta[4]));
    EXPECT_EQ(dlg.ListView().CellText(51589, 0, 5).toStdString(), "-1.00000");
    // The simulators' signals are steady; what moves between the shots is the frame count and, after this
    // change in the formula window while the test runs, η6 from the next frame on: D2(P∑B) / D1(P∑B).
    dlg.Formulas().SelectOperand(1027, online::kOpDevice2 + 8);
    dlg.Formulas().SelectOperand(1028, online::kOpDevice1 + 8);
    const std::string eta6 = Text(b.oracle.SigmaP(1) / a.oracle.SigmaP(1));
    ASSERT_TRUE(Pump([&] { return dlg.ListView().CellText(51589, 0, 5).toStdString() == eta6; }));
    shoot(2);
    dlg.findChild<QPushButton*>("1036")->click();
    dlg.findChild<QPushButton*>("1039")->click();
}

} // namespace

TEST(OnLineScreenshot, RunningDialogUnderXShowsLiveValues)
{
    const fs::path folder = ONLINE_SHOT_DIR;
    if (std::getenv("ONLINE_SHOT_CHILD")) {
        ShowRunningDialog(folder);
        return;
    }
    Xserver x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    for (int shot = 1; shot <= 2; ++shot)
        fs::remove(folder / ("online_test_running_" + std::to_string(shot) + ".png"));
    // The X keyboard library reads its keymap names with strndup over buffers that are not terminated,
    // which the strict string checks report although strndup stops at its length.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    if (auto at = asan.find("strict_string_checks=1"); at != std::string::npos)
        asan.replace(at, 22, "strict_string_checks=0");
    else
        asan += ":strict_string_checks=0";
    const pid_t child =
        Spawn({"/proc/self/exe", "--gtest_filter=OnLineScreenshot.RunningDialogUnderXShowsLiveValues"},
              {"ONLINE_SHOT_CHILD=1", "DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=" + asan,
               // Full allocation stacks, so that the leaks of system libraries under X meet their
               // suppressions by module.
               "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS
               ":print_suppressions=0:fast_unwind_on_malloc=0"});
    ASSERT_GT(child, 0);
    ASSERT_EQ(WaitFor(child, 200s), 0);
    for (int shot = 1; shot <= 2; ++shot) {
        QImage image(QString::fromStdString(
            (folder / ("online_test_running_" + std::to_string(shot) + ".png")).string()));
        ASSERT_FALSE(image.isNull()) << shot;
        EXPECT_EQ(image.width(), 1280);
    }
}
