// The power-meter report's trend in one process, offscreen: recordings written by the core's fixture
// script loaded through the view, the trend run behind its progress dialog, and every drawn point and
// caption checked against the recording's files as a python reader written apart reads them; the trend
// list's element and order choices of a QW45 and a QW46 recording; moving and reassigning trends between
// screens; the channel label of a series that another trend's index would name; the settings file as
// python's struct reads it after the view closes; the screens' colours through the colour dialog (build
// folder's screenshots/pm-trend-colours.png); the y axis, the caption after an order edit and the time
// base chosen again as the power meter has them.
#include "views/PMTabulon/PMTabulonView.h"
#include "views/PMTabulon/TrendCfgList.h"
#include "views/PMTabulon/TrendModel.h"

#include "base/ProgramFolder.h"
#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "compat/ui/CPropertyItemCombo.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"
#include "views/PMTabulon/core/tests/RunText.h"
#include "views/kit/report/tests/CancelFromRun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
namespace winmsg = compat::winmsg;
namespace ui = compat::ui;
using namespace pmtabulon;
using pm_tests::RunText;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("PMTabulonTrendTests"));

// A recording of the model in two segments of five frames (U of element n in frame f is 200 + 10 n + f / 4,
// frame 2 holds "------" for I of element 1), the view loading it with no settings file left from before.
struct Rig {
    explicit Rig(const std::string& model = "QW46")
    {
        const fs::path config = fs::path(Utility::GetConfigFolder()) / "Current";
        fs::create_directories(config);
        settings = (config / "offline_qw41_trend").string();
        fs::remove(settings);
        fs::copy_file(Utility::GetProgramFolder() + "/Config/Current/pm_display.xml",
                      config / "pm_display.xml", fs::copy_options::overwrite_existing);
        recording = fs::path(Utility::GetAppDataFolder()) / ("pm-trend-" + model);
        fs::remove_all(recording);
        const std::string command = std::string("/usr/bin/python3 ") + PM_RECORDING_SCRIPT + " --out '" +
                                    recording.string() + "' --segments 2 --frames 5 --model " + model;
        EXPECT_EQ(std::system(command.c_str()), 0);
        files = {(recording / "PM_CSV_Data_1.csv").string(), (recording / "PM_CSV_Data_2.csv").string()};
        previous = winmsg::SetFileAsker([this](const winmsg::FileQuestion&) {
            return std::vector<std::wstring>{fs::path(files[0]).wstring(), fs::path(files[1]).wstring()};
        });
        previousAsker = winmsg::SetAsker([this](const winmsg::Question& q) {
            boxes.push_back(q.text);
            return winmsg::IDOK;
        });
        window.resize(1200, 700);
        view = new PMTabulonView();
        view->Create(&window);
        view->GetHwnd()->resize(window.size());
        EXPECT_TRUE(view->LoadFiles());
        view->OnCommand(202, nullptr, nullptr);
    }
    ~Rig()
    {
        Close();
        winmsg::SetFileAsker(previous);
        winmsg::SetAsker(previousAsker);
    }
    void Close()
    {
        if (view)
            view->Release();
        view = nullptr;
    }
    TrendModel& Trend() const { return *view->Trend(); }
    CTrendCfgList& List() const { return *view->TrendList(); }
    // What python reads of a column: "%.4f" per frame or "gap".
    std::vector<std::string> Column(const std::string& name) const
    {
        std::vector<std::string> out;
        std::istringstream lines(RunText("/usr/bin/python3 " TREND_COLUMN_READER " '" + name + "' '" +
                                         files[0] + "' '" + files[1] + "'"));
        for (std::string line; std::getline(lines, line);)
            out.push_back(line);
        return out;
    }
    // The drawn samples of a trend as the reader prints them: a repeated point that ends a run is a gap.
    std::vector<std::string> Drawn(int t) const
    {
        std::vector<std::string> out;
        chart::IWaveRow* row = Trend().Row(static_cast<int>(Trend().GetProperty(t, kPmScreen)));
        const int id = Trend().SeriesOf(t);
        if (!row || id < 0)
            return out;
        double lastX = -1;
        for (int k = 0; k < row->GetSampleCount(id); ++k) {
            double x = 0, y = 0;
            row->GetSample(id, static_cast<unsigned>(k), &x, &y);
            if (x == lastX)
                continue; // the end of a run before a gap
            // Frames without a point between two points are the gaps.
            for (double gap = lastX + 1; gap < x - 0.5; gap += 1)
                out.push_back("gap");
            char text[32];
            std::snprintf(text, sizeof text, "%.4f", y);
            out.push_back(text);
            lastX = x;
        }
        return out;
    }
    // A choice in a cell: the cell selects it, then tells the list.
    void Combo(int t, int kind, int value)
    {
        const CTrendCfgList::Row& cells = List().GetRow(t);
        ui::CPropertyItemCombo* combo = kind == 3   ? cells.item
                                        : kind == 4 ? cells.element
                                        : kind == 5 ? cells.order
                                                    : cells.screen;
        combo->SetSelectedValue(value);
        ui::ItemChangeInfo info;
        info.kind = kind;
        info.row = t;
        info.value = value;
        List().OnComboChanged(info);
    }
    std::vector<QString> Choices(int t) const
    {
        std::vector<QString> out;
        for (const auto& entry : List().GetRow(t).element->GetEntries())
            out.push_back(entry.text);
        return out;
    }
    std::string settings;
    fs::path recording;
    std::vector<std::string> files;
    QWidget window;
    PMTabulonView* view = nullptr;
    std::vector<std::wstring> boxes;
    winmsg::FileAsker previous;
    winmsg::Asker previousAsker;
};

} // namespace

TEST(PMTabulonTrend, EveryPointAndCaptionFollowsTheRecordingsFiles)
{
    Rig rig;
    TrendModel& trend = rig.Trend();
    // T1 U of element 1 (the default), T2 I of element 1 (a state text in frame 2), T3 P of ΣA, T4
    // Harm_U order 2 of element 2, T5 Math; all on the one screen.
    rig.List().OnCheckChanged({1, 0, 1});
    rig.Combo(2, 4, 3);
    rig.Combo(3, 3, 22);
    rig.Combo(3, 4, 1);
    rig.Combo(3, 5, 1);
    trend.SetProperty(kPmShown, 2, 1);
    trend.SetProperty(kPmShown, 3, 1);
    trend.SetProperty(kPmItem, 4, 15);
    trend.SetProperty(kPmShown, 4, 1);
    ASSERT_TRUE(trend.Start(&rig.window));
    struct Expect {
        int trend;
        const char* column;
        const char* name;
        const char* unit;
    };
    const Expect cases[] = {
        {0, "U<E-1>", "T1 U1", "V"},  {1, "I<E-1>", "T2 I1", "A"},
        {2, "P<E-Σ>", "T3 PΣA", "W"}, {3, "Uk<E-2><K-2>", "T4 Harm_U2(2)", "V"},
        {4, "Math", "T5 Math1", ""},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> expected = rig.Column(c.column);
        ASSERT_EQ(expected.size(), 10u);
        EXPECT_EQ(rig.Drawn(c.trend), expected);
        // The caption's extremes are those of the drawn values.
        double lo = 1e300, hi = -1e300;
        for (const std::string& v : expected)
            if (v != "gap") {
                lo = std::min(lo, std::stod(v));
                hi = std::max(hi, std::stod(v));
            }
        char caption[200];
        std::snprintf(caption, sizeof caption, "%s min:%.4f%s max:%.4f%s", c.name, lo, c.unit, hi, c.unit);
        EXPECT_EQ(QString::fromStdWString(trend.Caption(c.trend)).toStdString(), caption);
    }
    // Ten frames a second apart: frame 10 at 9 s, the x range five frames longer.
    double x = 0, y = 0;
    trend.Row(0)->GetSample(trend.SeriesOf(0), 9, &x, &y);
    EXPECT_EQ(x, 9.0);
    EXPECT_EQ(QString::fromStdWString(trend.Title(0)).toStdString(), "T1  U1");
}

TEST(PMTabulonTrend, ElementChoicesOfTheModelsAndTheirCaptions)
{
    {
        Rig rig("QW45");
        EXPECT_EQ(rig.Choices(0), (std::vector<QString>{"单元1", "单元2", "ΣA"}));
        rig.Combo(0, 4, 1);
        // The meter numbers its second element 3.
        EXPECT_EQ(rig.Trend().Settings().trends[0].element, 2);
        EXPECT_EQ(rig.Trend().GetProperty(0, kPmElement), 1);
        ASSERT_TRUE(rig.Trend().Start(&rig.window));
        // The files name the second element's columns <E-2>.
        EXPECT_EQ(rig.Drawn(0), rig.Column("U<E-2>"));
        EXPECT_EQ(QString::fromStdWString(rig.Trend().Caption(0)).left(6).toStdString(), "T1 U3 ");
        rig.Combo(0, 4, 2);
        EXPECT_EQ(rig.Trend().Settings().trends[0].element, 3);
        // A harmonic item has no Σ: the choice falls back to the last element.
        rig.Combo(0, 3, 23);
        EXPECT_EQ(rig.Choices(0), (std::vector<QString>{"单元1", "单元2"}));
        EXPECT_EQ(rig.List().GetRow(0).element->GetSelectedValue(), 1);
        EXPECT_EQ(rig.Trend().Settings().trends[0].element, 2);
        EXPECT_EQ(rig.List().GetRow(0).order->GetEntries().size(), 50u);
        EXPECT_EQ(rig.List().GetRow(0).order->GetEntries()[49].text, "50");
        // Back to a normal item: the order cell empties.
        rig.Combo(0, 3, 2);
        EXPECT_TRUE(rig.List().GetRow(0).order->GetEntries().empty());
    }
    {
        Rig rig("QW41");
        EXPECT_EQ(rig.Choices(0), (std::vector<QString>{"单元1"}));
    }
    {
        Rig rig("QW46");
        EXPECT_EQ(rig.Choices(0), (std::vector<QString>{"单元1", "单元2", "单元3", "ΣA"}));
        rig.Combo(0, 4, 2);
        rig.Combo(0, 3, 22);
        EXPECT_EQ(rig.List().GetRow(0).element->GetSelectedValue(), 2);
    }
}

TEST(PMTabulonTrend, MovingOneTrendLeavesTheOtherTrendsOfItsScreenTheirPoints)
{
    Rig rig;
    TrendModel& trend = rig.Trend();
    trend.OnCommand(601, 1);
    ASSERT_EQ(trend.ScreenCount(), 2);
    for (int t = 1; t < 4; ++t)
        rig.List().OnCheckChanged({1, 0, t});
    // T1 and T3 on screen 1, T2 and T4 on screen 2.
    EXPECT_EQ(trend.GetProperty(2, kPmScreen), 0);
    EXPECT_EQ(trend.GetProperty(3, kPmScreen), 1);
    ASSERT_TRUE(trend.Start(&rig.window));
    const std::vector<std::string> first = rig.Drawn(0), fourth = rig.Drawn(3);
    ASSERT_EQ(first.size(), 10u);
    rig.Combo(2, 6, 1);
    EXPECT_EQ(trend.GetProperty(2, kPmScreen), 1);
    EXPECT_EQ(rig.Drawn(0), first);
    EXPECT_EQ(rig.Drawn(3), fourth);
    // The moved trend starts empty on its new screen; the chain holds every drawn trend once.
    EXPECT_TRUE(rig.Drawn(2).empty());
    EXPECT_GE(trend.SeriesOf(2), 0);
    EXPECT_TRUE(IsAssignmentChain(trend.Settings()));
}

TEST(PMTabulonTrend, FourScreensToTwoDealEveryTrendToItsIndexModTwo)
{
    Rig rig;
    TrendModel& trend = rig.Trend();
    trend.OnCommand(601, 3);
    for (int t = 1; t < 8; ++t)
        rig.List().OnCheckChanged({1, 0, t});
    rig.Combo(5, 6, 3);
    EXPECT_EQ(trend.GetProperty(5, kPmScreen), 3);
    trend.OnCommand(601, 1);
    EXPECT_EQ(trend.ScreenCount(), 2);
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(trend.GetProperty(t, kPmScreen), t % 2) << t;
        EXPECT_EQ(rig.List().GetRow(t).screen->GetSelectedValue(), t % 2) << t;
        EXPECT_EQ(rig.List().GetRow(t).screen->GetEntries().size(), 2u);
    }
    EXPECT_EQ(trend.Row(2), nullptr);
    EXPECT_TRUE(IsAssignmentChain(trend.Settings()));
}

TEST(PMTabulonTrend, AChannelLabelNamesTheTrendThatOwnsTheSeries)
{
    Rig rig;
    TrendModel& trend = rig.Trend();
    // T2 hidden: T3's series is the second on the screen, its id not T3's index.
    trend.SetProperty(kPmItem, 2, 2);
    trend.SetProperty(kPmShown, 2, 1);
    trend.SetProperty(kPmMarkerType, 0, 1);
    ASSERT_TRUE(trend.Start(&rig.window));
    const int id = trend.SeriesOf(2);
    ASSERT_GE(id, 0);
    ASSERT_NE(id, 2);
    chart::LabelValues values;
    values.channelX = 4.2;
    chart::LabelText text;
    trend.Listener(0)->FormatText(chart::LABEL_CHANNEL, 0, id, values, &text, 0);
    ASSERT_EQ(text.lineCount, 4);
    const std::vector<std::string> p = rig.Column("P<E-1>");
    EXPECT_EQ(QString::fromWCharArray(text.lines[0]).toStdString(), "y = " + p[4] + "W");
    EXPECT_EQ(QString::fromWCharArray(text.lines[1]).toStdString(), "x = 4.20s");
    EXPECT_EQ(QString::fromWCharArray(text.lines[2]).toStdString(), "帧序列:5");
    EXPECT_EQ(QString::fromWCharArray(text.lines[3]).toStdString(), "帧时间:2024-3-6  00:00:02:000");
}

TEST(PMTabulonTrend, TheSettingsFileAfterARunAsPythonsStructReadsIt)
{
    Rig rig;
    TrendModel& trend = rig.Trend();
    trend.OnCommand(601, 1);
    trend.OnCommand(602, 6);
    trend.OnCommand(607, 0);
    rig.List().OnCheckChanged({1, 0, 1});
    rig.List().OnColorChanged({0x123456, 1, 1});
    // A colour of 0 is not taken.
    rig.List().OnColorChanged({0, 1, 0});
    rig.Combo(1, 3, 24);
    rig.Combo(1, 5, 7);
    trend.SetProperty(kPmUpper, 1, 42.5);
    ASSERT_TRUE(trend.Start(&rig.window));
    rig.Close();
    std::map<std::string, std::string> f;
    std::istringstream lines(RunText("/usr/bin/python3 " PM_TREND_FILE " read '" + rig.settings + "'"));
    for (std::string line; std::getline(lines, line);)
        f[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    EXPECT_EQ(f["size"], "744");
    EXPECT_EQ(f["autoScale"], "0");
    EXPECT_EQ(f["screenLayout"], "1");
    EXPECT_EQ(f["timePerDiv"], "6");
    EXPECT_EQ(f["T1"], "255 0 0 1 100 -100");
    EXPECT_EQ(f["T2"], std::to_string(0x123456) + " 24 7 1 42.5 -100");
    // T1 then T2 drawn, each on its index mod 2.
    EXPECT_EQ(f["A1"], "-1 0 0");
    EXPECT_EQ(f["A2"], "0 1 1");
    EXPECT_EQ(f["head"], "1");
    EXPECT_EQ(f["count"], "2");
}

// The power meter's own ways on the report views' trend model: the y axis in the colour of the trend it
// names (white once it names none), an order edit leaving the caption until the next run, and the time
// base chosen again bringing back its span after a run set the recording's.
TEST(PMTabulonTrend, TheAxisTheCaptionAndTheTimeBaseKeepThePowerMetersWays)
{
    Rig rig;
    TrendModel& trend = rig.Trend();
    rig.Combo(0, 3, 22);
    ASSERT_TRUE(trend.Start(&rig.window));
    EXPECT_EQ(QString::fromStdWString(trend.Title(0)).toStdString(), "T1  Harm_U1(1)");
    EXPECT_EQ(trend.Row(0)->GetAxisColor(), RGB(255, 0, 0));
    const std::wstring caption = trend.Caption(0);
    EXPECT_NE(caption.find(L"Harm_U1(1) "), std::wstring::npos);
    rig.Combo(0, 5, 4);
    EXPECT_EQ(trend.Caption(0), caption);
    ASSERT_TRUE(trend.Start(&rig.window));
    EXPECT_NE(trend.Caption(0).find(L"Harm_U1(5) "), std::wstring::npos);
    double lo = 0, hi = 0;
    trend.Chart(0)->GetXRange(&lo, &hi);
    EXPECT_EQ(hi - lo, 15.0);
    trend.OnCommand(602, static_cast<int>(trend.GetProperty(0, kPmTimePerDiv)));
    trend.Chart(0)->GetXRange(&lo, &hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(0.0, 150.0));
    trend.SelectTrendSeries(0, -1);
    EXPECT_EQ(trend.Row(0)->GetAxisColor(), RGB(255, 255, 255));
}

// Cancelled after 4 of 10 frames: the trends keep exactly the points of those frames, the captions their
// extremes, and nothing arrives after Start has returned.
TEST(PMTabulonTrend, ACancelPartWayKeepsTheFramesReadSoFar)
{
    Rig rig;
    TrendModel& trend = rig.Trend();
    trend.SetProperty(kPmShown, 1, 1);
    uint32_t walked = 0;
    trend.SetFrameObserver([&](uint32_t frames) {
        walked = frames;
        if (frames != 4)
            return;
        // The run waits here until the dialog's cancel button has been pressed.
        tabulon_tests::CancelFromRun();
    });
    EXPECT_FALSE(trend.Start(&rig.window));
    EXPECT_EQ(walked, 4u);
    const std::vector<std::string> u = rig.Column("U<E-1>"), i = rig.Column("I<E-1>");
    EXPECT_EQ(rig.Drawn(0), std::vector<std::string>(u.begin(), u.begin() + 4));
    EXPECT_EQ(rig.Drawn(1), std::vector<std::string>(i.begin(), i.begin() + 4));
    EXPECT_EQ(QString::fromStdWString(trend.Caption(0)).toStdString(), "T1 U1 min:210.0000V max:210.7500V");
    QApplication::processEvents();
    EXPECT_EQ(rig.Drawn(0).size(), 4u);
}

// 710 on two screens: what the colour dialog shows when it is accepted is what every screen draws with
// (background, grid of the screen and of its row, ruler ticks); closed otherwise it changes nothing, and
// "默认设置" brings back the colours the screens started with.
TEST(PMTabulonTrend, TheColourDialogRecoloursEveryScreenOnlyWhenApplied)
{
    const TrendViewColours defaults{RGB(0, 0, 0), RGB(67, 70, 78), RGB(255, 255, 255), RGB(53, 35, 23)};
    const TrendViewColours picked{RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90), RGB(100, 110, 120)};
    struct Case {
        const char* name;
        bool pick;
        bool defaults;
        const char* close; // the button that ends the dialog, or null for its close box
        TrendViewColours expect;
    };
    const Case cases[] = {
        {"picked and applied", true, false, "5004", picked},
        {"picked and closed", true, false, nullptr, defaults},
        {"picked, defaults, applied", true, true, "5004", defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        TrendModel& trend = rig.Trend();
        trend.OnCommand(601, 1);
        ASSERT_NE(trend.Chart(1), nullptr);
        std::vector<QString> titles;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            titles.push_back(dialog->windowTitle());
            if (c.pick) {
                const COLORREF colours[4] = {picked.background, picked.grid, picked.rulerTicks,
                                             picked.rulerArea};
                for (int k = 0; k < 4; ++k) {
                    QTimer::singleShot(0, [&, k] {
                        auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
                        ASSERT_NE(chooser, nullptr);
                        chooser->setCurrentColor(QColor(int(GetRValue(colours[k])),
                                                        int(GetGValue(colours[k])),
                                                        int(GetBValue(colours[k]))));
                        chooser->accept();
                    });
                    dialog->findChild<QAbstractButton*>(QString::number(5000 + k))->click();
                }
            }
            if (c.pick && c.close) {
                // The swatches with the picked colours, for a look at the dialog.
                const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
                fs::create_directories(shots);
                EXPECT_TRUE(
                    dialog->grab().save(QString::fromStdString((shots / "pm-trend-colours.png").string())));
            }
            if (c.defaults)
                dialog->findChild<QAbstractButton*>(QStringLiteral("5009"))->click();
            if (c.close)
                dialog->findChild<QAbstractButton*>(QString::fromLatin1(c.close))->click();
            else
                dialog->reject();
        });
        rig.view->OnCommand(710, nullptr, nullptr);
        EXPECT_EQ(titles, std::vector<QString>{QStringLiteral("视图配置")});
        const TrendViewColours& now = trend.ViewColours();
        EXPECT_EQ(now.background, c.expect.background);
        EXPECT_EQ(now.grid, c.expect.grid);
        EXPECT_EQ(now.rulerTicks, c.expect.rulerTicks);
        EXPECT_EQ(now.rulerArea, c.expect.rulerArea);
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(trend.Chart(s)->GetGridColor(), c.expect.grid) << s;
            EXPECT_EQ(trend.Chart(s)->GetAxisColor(), c.expect.rulerTicks) << s;
            EXPECT_EQ(trend.Row(s)->GetGridColor(), c.expect.grid) << s;
        }
        // A screen made later draws with them too.
        trend.OnCommand(601, 3);
        ASSERT_NE(trend.Chart(3), nullptr);
        EXPECT_EQ(trend.Chart(3)->GetGridColor(), c.expect.grid);
    }
}
