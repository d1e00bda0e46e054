// The settings pane with the defaults as a person sees it: under an X server of the test's own, the form
// centred in its pane, with the online/offline choice, the seven element buttons, the parameters
// 220 V, 35 kW, 10 A, 44 V, 59 s and the cache folder. Writes screenshots/lvrt-settings.png into the build
// folder; the window runs in a child process of the test program, as the other screenshot tests do.

#include "tests/support/ScreenshotApp.h"
#include "tests/support/XServer.h"
#include "views/lvrt/settings/SettingDlg.h"
#include "views/lvrt/settings/SettingView.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>

using namespace std::chrono_literals;

namespace {

constexpr const char* kChildVariable = "ORVIX_LVRT_SETTINGS_SCREENSHOT_CHILD";

void ShowPane()
{
    support::ScreenshotApp app("LvrtSettingsScreenshotTests");
    lvrt::CSettingView pane;
    pane.setWindowTitle(QStringLiteral("低穿测试设置"));
    TestSettings settings;
    pane.settingsDialog()->LoadSettings(&settings);
    pane.resize(900, 600);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QTest::qWait(200); // let the first paint settle
    EXPECT_EQ(pane.findChild<QLineEdit*>(QStringLiteral("1023"))->text(), QStringLiteral("220"));
    QPixmap shot = pane.screen()->grabWindow(pane.winId());
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.toImage().pixelColor(4, 4), QColor(196, 212, 233));
    std::filesystem::create_directories(std::filesystem::path(LVRT_SETTINGS_SCREENSHOT).parent_path());
    ASSERT_TRUE(shot.save(QStringLiteral(LVRT_SETTINGS_SCREENSHOT)));
}

} // namespace

TEST(LvrtSettingsScreenshot, TheSettingsPaneShowsItsDefaults)
{
    if (std::getenv(kChildVariable)) {
        ShowPane();
        return;
    }
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    std::filesystem::remove(LVRT_SETTINGS_SCREENSHOT);
    EXPECT_EQ(support::RunSelfOnDisplay(x.display(), "LvrtSettingsScreenshot.*", kChildVariable, 50s), 0);
    EXPECT_TRUE(std::filesystem::exists(LVRT_SETTINGS_SCREENSHOT));
    EXPECT_GT(std::filesystem::file_size(LVRT_SETTINGS_SCREENSHOT), 1000u);
}
