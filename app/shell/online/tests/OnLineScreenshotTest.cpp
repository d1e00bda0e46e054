// The running online testing dialog as a person sees it: under an X server of the test's own, with two
// simulated analysers, screenshots of the whole screen are written into the build folder a moment apart
// (online_test_running_1.png, online_test_running_2.png), with pictures of the formula window
// (online_136.png) and the store settings (online_6011.png).
//
// The test runs itself a second time as the program that shows the dialog, so that the X program gets
// its own environment (display, platform and the sanitizer options the X keyboard library needs).
#include "app/shell/online/tests/OnLineBench.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace onlinetest;

namespace {

// The dialog's side: runs in the child, under X.
void ShowRunningDialog(const fs::path& folder)
{
    int argc = 1;
    char name[] = "OnLineScreenshotTests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    Boxes boxes;
    Analyser a("127.0.1.178", 4, true, L"QW760mini", L"QW760mini QW-IP 127.0.1.178");
    Analyser b("127.0.1.179", 6, false, L"QW760", L"QW760 QW-IP 127.0.1.179");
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
        EXPECT_TRUE(
            support::Screenshot(display, folder / ("online_test_running_" + std::to_string(shot) + ".png")));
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
    support::XServer x;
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
    const pid_t child = support::Spawn(
        {"/proc/self/exe", "--gtest_filter=OnLineScreenshot.RunningDialogUnderXShowsLiveValues"},
        {"ONLINE_SHOT_CHILD=1", "DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=" + asan,
         // Full allocation stacks, so that the leaks of system libraries under X meet their
         // suppressions by module.
         "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS
         ":print_suppressions=0:fast_unwind_on_malloc=0"});
    ASSERT_GT(child, 0);
    ASSERT_EQ(support::WaitForExit(child, 200s), 0);
    for (int shot = 1; shot <= 2; ++shot) {
        QImage image(QString::fromStdString(
            (folder / ("online_test_running_" + std::to_string(shot) + ".png")).string()));
        ASSERT_FALSE(image.isNull()) << shot;
        EXPECT_EQ(image.width(), 1280);
    }
}
