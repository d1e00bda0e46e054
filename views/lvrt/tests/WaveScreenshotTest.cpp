// The load test's wave layout as a person sees it after an offline parse: a raw-wave recording written by
// make_rawwave.py (a dip at 1.0 s for 0.5 s to 20 %, reactive current after 30 ms) parsed into the
// 73 curves; the chart shows the phase voltages and currents in the list's colours with the dip's marks as
// the interval lines. Writes screenshots/lvrt-load-wave.png into the build folder (child process on an
// Xvfb of the test's own, as the other screenshot tests do). The raw-wave export of such a test in the
// load test view: the progress window while the worker writes, screenshots/lvrt-export-progress.png.

#include "compat/winmsg/headless/HeadlessWindow.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/ScreenshotApp.h"
#include "tests/support/XServer.h"
#include "views/lvrt/analysis/LvrtAnalyzer.h"
#include "views/lvrt/analysis/LvrtDataSet.h"
#include "views/lvrt/settings/SettingView.h"
#include "views/lvrt/settings/TestProgressView.h"
#include "views/lvrt/testviews/BaseMainTestView.h"
#include "views/lvrt/testviews/WaveSplitPane.h"
#include "tests/support/TempFolder.h"

#include "base/ProgramFolder.h"
#include "chart/IChartform.h"
#include "compat/ini/PrivateProfile.h"
#include "chart/IWaveRow.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace std::chrono_literals;

namespace {

constexpr const char* kChildVariable = "ORVIX_LVRT_WAVE_SCREENSHOT_CHILD";

int CountColour(const QImage& image, COLORREF colour)
{
    const QRgb want = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() * 7 / 10; ++x)
            n += image.pixel(x, y) == want ? 1 : 0;
    return n;
}

void ShowParsedTest()
{
    support::ScreenshotApp app("LvrtWaveScreenshotTests");
    support::TempFolder dir{"lvrt"};
    const std::string csv = dir.File("dip.csv");
    ASSERT_EQ(std::system(("/usr/bin/python3 " LVRT_MAKE_RAWWAVE " " + csv +
                           " --seconds 2.6 --dip 1.0,0.5,20 --iq 10 --q-delay 30 --p-ramp 100")
                              .c_str()),
              0);

    lvrt::WaveSplitPane pane(lvrt::WaveSplitPane::Test::Load);
    pane.setWindowTitle(QStringLiteral("负载视图"));
    pane.BuildCurveList(0, 3);
    ASSERT_EQ(pane.Curves().size(), 73u);
    EXPECT_EQ(pane.List()->CurveCount(), 72);
    ASSERT_TRUE(pane.CreateCache(dir.File(""), 16 * 1024 * 1024));

    TestSettings settings;
    settings.ratedVoltage = 230;
    settings.ratedPower = 6900;
    settings.reactiveCurrent = 9;
    settings.dropVoltage = 300;
    lvrt::CLVRTAnalyzer analyzer;
    analyzer.SetSettings(settings);
    auto set = analyzer.CreateDataSet(L"TEST1");
    pane.PrepareDataSet(*set);
    {
        std::scoped_lock lock(pane.Lock());
        ASSERT_TRUE(analyzer.ParseFiles(*set, {csv}, -1, {}));
        pane.TakeDataSet(*set);
    }
    EXPECT_FALSE(pane.Access().CacheRefused());
    RideThroughResult r = set->AnalyzeDip(settings.ratedVoltage, settings.dropVoltage,
                                          settings.reactiveCurrent, settings.ratedPower);
    EXPECT_NEAR(r.StartLowTime, 0.985, 0.02);
    EXPECT_NEAR(r.EndLowTime, 1.5, 0.03);
    pane.Wave()->SetResult(r);

    pane.resize(1260, 780);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pane.ReloadCurves();
    pane.Wave()->SetAdjustMode(1); // the dip's start and end as the interval lines

    // The voltages' traces in the list's colours, with samples of the recording loaded.
    chart::IWaveRow* voltages = pane.Wave()->Row(0);
    for (const WaveShowItem& c : pane.Curves())
        if (c.kind == 5 || c.kind == 6) {
            const lvrt::CurveBinding* b = pane.Wave()->FindBinding(c.id);
            ASSERT_TRUE(b);
            EXPECT_EQ(b->row->GetChannelColor(b->traceId), pane.List()->CurveColour(c.id));
            EXPECT_GT(b->row->GetSampleCount(b->traceId), 100) << c.id;
            EXPECT_EQ(c.kind == 5, b->row == voltages);
        }
    // The positive-sequence voltage keeps its own scale although the DC-voltage trace of its row is empty.
    for (const WaveShowItem& c : pane.Curves())
        if (c.kind == 8) {
            const lvrt::CurveBinding* b = pane.Wave()->FindBinding(c.id);
            double lo = 0, hi = 0;
            b->row->GetChannelRange(b->traceId, &lo, &hi);
            EXPECT_LT(lo, c.full->GetMinY());
            EXPECT_GT(hi, c.full->GetMaxY());
        }
    QTest::qWait(300); // the first paint of the chart settles
    QPixmap shot = pane.screen()->grabWindow(pane.winId());
    ASSERT_FALSE(shot.isNull());
    std::filesystem::create_directories(std::filesystem::path(LVRT_WAVE_SCREENSHOT).parent_path());
    ASSERT_TRUE(shot.save(QStringLiteral(LVRT_WAVE_SCREENSHOT)));

    // Zoomed in on the dip's start: the three phase voltages apart, each in its list colour.
    pane.Wave()->Chart()->SetXRange(0.96, 1.02);
    pane.Wave()->RefreshVisibleCurves();
    QTest::qWait(300);
    shot = pane.screen()->grabWindow(pane.winId());
    const QImage image = shot.toImage();
    for (const WaveShowItem& c : pane.Curves())
        if (c.kind == 5 && c.shown && c.colour != RGB(255, 255, 255)) {
            EXPECT_GT(CountColour(image, c.colour), 50) << "U" << c.phase + 1;
        }
    ASSERT_TRUE(shot.save(QStringLiteral(LVRT_WAVE_ZOOM_SCREENSHOT)));
}

bool WaitFor(const std::function<bool()>& done, int ms = 90000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void ExportTheParsedTest()
{
    support::ScreenshotApp app("LvrtWaveScreenshotTests");
    compat::winmsg::QtMessageLayer layer;
    compat::winmsg::HeadlessUser user;
    user.AnswerWith([](const compat::winmsg::Question&) { return compat::winmsg::IDOK; });
    support::TempFolder dir{"lvrt"};
    const std::string csv = dir.File("dip.csv");
    ASSERT_EQ(std::system(("/usr/bin/python3 " LVRT_MAKE_RAWWAVE " " + csv + " --seconds 2.6").c_str()), 0);
    std::filesystem::create_directories(Utility::GetConfigFolder());
    WritePrivateProfileString("LVRT", "CacheMiB", "16",
                              Utility::JoinPath(Utility::GetConfigFolder(), "App.ini").c_str());

    QWidget host;
    host.setWindowTitle(QStringLiteral("负载视图"));
    host.resize(1000, 600);
    lvrt::LoadTestView view;
    view.Create(&host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    TestSettings& s = view.settings();
    s.ratedVoltage = 230;
    s.ratedPower = 6900;
    s.reactiveCurrent = 9;
    s.dropVoltage = 300;
    s.dataDirPath = dir.File("") + "/";
    std::string answer = csv;
    const auto previous = compat::winmsg::SetFileAsker([&answer](const compat::winmsg::FileQuestion&) {
        return std::vector<std::wstring>{std::filesystem::path(answer).wstring()};
    });
    view.SettingsPane()->findChild<QPushButton*>(QStringLiteral("1062"))->click();
    ASSERT_TRUE(WaitFor([&] { return !view.Files().empty(); }));
    view.OnToolbarCommand(1100, nullptr, 0);
    ASSERT_TRUE(WaitFor([&] { return view.testStatus() == 0 && view.PaneFlags()[1] == 1; }));
    ASSERT_TRUE(user.Questions().empty());

    // The picture is taken when the bar first shows 30 % or more: painted there and then, before the
    // window thread handles the worker's next message, so it shows the export as it runs.
    QWidget* progress = view.ProgressWindow();
    auto* bar = progress->findChild<QProgressBar*>(QStringLiteral("testprogress"));
    auto* caption = progress->findChild<QLabel*>(QStringLiteral("testcaption"));
    auto* percent = progress->findChild<QLabel*>(QStringLiteral("testpercent"));
    ASSERT_TRUE(bar && caption && percent);
    QPixmap shot;
    QString shotCaption, shotPercent;
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
        if (!shot.isNull() || value < 30)
            return;
        host.repaint();
        shot = host.screen()->grabWindow(host.winId());
        shotCaption = caption->text();
        shotPercent = percent->text();
    });
    answer = dir.File("raw.csv");
    view.OnToolbarCommand(1118, nullptr, 0);
    compat::winmsg::SetFileAsker(previous);
    ASSERT_TRUE(WaitFor([&] { return !view.Exporting(); }));
    ASSERT_EQ(user.Questions().size(), 1u);
    EXPECT_EQ(user.Questions()[0].text, L"导出完毕！");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shotCaption, QStringLiteral("原始电压波形导出中... ..."));
    EXPECT_EQ(shotPercent, QStringLiteral("30%")); // every percent is told, so the first from 30 on is 30
    std::filesystem::create_directories(std::filesystem::path(LVRT_EXPORT_SCREENSHOT).parent_path());
    ASSERT_TRUE(shot.save(QStringLiteral(LVRT_EXPORT_SCREENSHOT)));
}

} // namespace

TEST(LvrtWaveScreenshot, TheRawWaveExportShowsItsProgressWhileItWrites)
{
    if (std::getenv(kChildVariable)) {
        ExportTheParsedTest();
        return;
    }
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    std::filesystem::remove(LVRT_EXPORT_SCREENSHOT);
    EXPECT_EQ(support::RunSelfOnDisplay(x.display(),
                                        "LvrtWaveScreenshot.TheRawWaveExportShowsItsProgressWhileItWrites",
                                        kChildVariable, 150s),
              0);
    EXPECT_TRUE(std::filesystem::exists(LVRT_EXPORT_SCREENSHOT));
}

TEST(LvrtWaveScreenshot, TheLoadTestShowsItsParsedCurves)
{
    if (std::getenv(kChildVariable)) {
        ShowParsedTest();
        return;
    }
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    std::filesystem::remove(LVRT_WAVE_SCREENSHOT);
    std::filesystem::remove(LVRT_WAVE_ZOOM_SCREENSHOT);
    EXPECT_EQ(support::RunSelfOnDisplay(x.display(), "LvrtWaveScreenshot.TheLoadTestShowsItsParsedCurves",
                                        kChildVariable, 100s),
              0);
    EXPECT_TRUE(std::filesystem::exists(LVRT_WAVE_SCREENSHOT));
    EXPECT_TRUE(std::filesystem::exists(LVRT_WAVE_ZOOM_SCREENSHOT));
}
