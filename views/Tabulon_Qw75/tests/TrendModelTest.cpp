// The QW750 trend model in one process, offscreen, over recordings of the simulator's storage (normal, IEC
// harmonic and cycle storage modes): the run behind its progress dialog draws each trend's points a frame's
// time apart within the simulator's stated signal (element e from 0 draws a fundamental of 230 + e V and
// 5 + 0.5 e A with a few per cent of harmonics on top), the captions name the kind's items, the element
// choices follow the item (channels, wiring groups, motors or 无), a run cancelled part-way keeps exactly
// the frames walked, and the settings file after the model closes reads back through python's struct.
#include "views/Tabulon_Qw75/Qw75Trend.h"
#include "views/Tabulon_Qw75/Qw75TrendModel.h"
#include "views/Tabulon_Qw75/Qw75TrendRun.h"

#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/SimProcess.h"
#include "views/kit/report/core/tests/RecordingFixture.h"
#include "views/kit/report/tests/CancelFromRun.h"
#include "views/kit/report/tests/RunLines.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using namespace tabulon75;
using tabulon::kTrendColour;
using tabulon::kTrendElement;
using tabulon::kTrendItem;
using tabulon::kTrendOrder;
using tabulon::kTrendShown;

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("TabulonQw75TrendTests"));

std::string Utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

using tabulon_tests::RunLines;

struct Point {
    double x, y;
};

// A recording of `frames` frames in two files in the storage mode, bound to a model with a settings file
// of the test's own and four panes.
struct Rig {
    explicit Rig(int storageMode, int frames = 10)
    {
        const std::string dir = folder.path("rec");
        EXPECT_EQ(support::SimProcess::runToEnd({"--model", "QW750", "--samples", "4", "--write-recording",
                                                 dir, "--frames", std::to_string(frames), "--files", "2",
                                                 "--storage-mode", std::to_string(storageMode),
                                                 "--store-name", "run"}),
                  0);
        std::vector<std::string> paths;
        for (const auto& entry : fs::directory_iterator(dir))
            paths.push_back(entry.path().string());
        std::sort(paths.begin(), paths.end());
        reader = tabulon::Qw75ReaderRef(new tabulon::QW75_multi_file_reader);
        EXPECT_EQ(reader->Open(nullptr, paths), tabulon::kReaderOk);
        window.resize(1000, 600);
        for (int n = 0; n < 4; ++n)
            panes[n] = new QWidget(&window);
        settings = folder.path("offline_qw75_trend");
        Open();
    }
    void Open()
    {
        model = std::make_unique<CQw75Driftline>(settings);
        model->SetPaneProvider([this](int n) { return panes[n]; });
        model->CreateDriftlinePanes();
        model->BindQw75Source(reader.get());
        model->ResetForRecording();
    }
    // Trend t on item, element and order, shown.
    void Show(int t, int item, int element, int order = 0)
    {
        model->SetTrendProperty(kTrendItem, t, item);
        model->SetTrendProperty(kTrendElement, t, element);
        model->SetTrendProperty(kTrendOrder, t, order);
        model->SetTrendProperty(kTrendShown, t, 1);
    }
    std::vector<Point> Drawn(int t) const
    {
        std::vector<Point> out;
        const auto& slot = model->Settings().trendSlots[static_cast<size_t>(t)];
        chart::IWaveRow* row = slot.screen >= 0 ? model->Row(slot.screen) : nullptr;
        if (!row || slot.series < 0)
            return out;
        for (int k = 0; k < row->GetSampleCount(slot.series); ++k) {
            Point p{};
            row->GetSample(slot.series, static_cast<unsigned>(k), &p.x, &p.y);
            out.push_back(p);
        }
        return out;
    }
    std::string Caption(int t) const { return Utf8(model->Caption(t)); }

    TempFolder folder;
    tabulon::Qw75ReaderRef reader;
    QWidget window;
    QWidget* panes[4] = {};
    std::string settings;
    std::unique_ptr<CQw75Driftline> model;
};

int RowNamed(int kind, const std::wstring& name)
{
    const std::vector<std::wstring> names = Qw75TrendItemNames(kind);
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
}

std::string Format(const char* format, double a, double b)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Every point a step apart from 0, within [low, high]; the caption's extremes those of the points.
void ExpectTrend(const Rig& rig, int t, size_t count, double step, double low, double high,
                 const std::string& head, const std::string& unit)
{
    SCOPED_TRACE(head);
    const std::vector<Point> points = rig.Drawn(t);
    ASSERT_EQ(points.size(), count);
    double lo = 1e300, hi = -1e300;
    for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_NEAR(points[k].x, step * static_cast<double>(k), 1e-9);
        EXPECT_GE(points[k].y, low);
        EXPECT_LE(points[k].y, high);
        lo = std::min(lo, points[k].y);
        hi = std::max(hi, points[k].y);
    }
    const std::string form = head + " min:%.4f" + unit + " max:%.4f" + unit;
    EXPECT_EQ(rig.Caption(t), Format(form.c_str(), lo, hi));
}

} // namespace

TEST(Qw75Trend, ANormalRecordingDrawsEveryFrameAnIntervalApart)
{
    Rig rig(0, 10);
    ASSERT_EQ(rig.model->GetTrendDataKind(), 1);
    // Entry 0 is shown on a first start: Urms of element 1, red.
    EXPECT_EQ(rig.model->GetTrendProperty(kTrendColour, 0), 0x0000FFu);
    rig.Show(1, RowNamed(1, L"Irms"), 1);
    rig.Show(2, RowNamed(1, L"U()"), 0, 1);
    rig.Show(3, RowNamed(1, L"Speed"), 0);
    ASSERT_TRUE(rig.model->Start(&rig.window));
    ExpectTrend(rig, 0, 10, 0.5, 230.0, 230.0 * 1.01, "T1 Urms1", "V");
    ExpectTrend(rig, 1, 10, 0.5, 5.5, 5.5 * 1.05, "T2 Irms2", "A");
    // The simulator's normal frames carry no harmonic values, nor a motor: those trends stay empty.
    EXPECT_TRUE(rig.Drawn(2).empty());
    EXPECT_EQ(rig.Caption(2), "T3 U1(1) min:--- max:---");
    EXPECT_EQ(rig.Caption(3), "T4 Speed1 min:--- max:---");
    // The selected series' title on screen 1 names the first trend.
    EXPECT_EQ(Utf8(rig.model->Title(0)), "T1  Urms1");
}

TEST(Qw75Trend, AnIecRecordingDrawsItsHarmonicsAFifthOfASecondApart)
{
    Rig rig(3, 8);
    ASSERT_EQ(rig.model->GetTrendDataKind(), 2);
    rig.Show(0, RowNamed(2, L"HrmU"), 0, 1);
    rig.Show(1, RowNamed(2, L"HrmI"), 2, 1);
    // Beyond the orders the frames carry: no point.
    rig.Show(2, RowNamed(2, L"HrmU"), 0, 100);
    ASSERT_TRUE(rig.model->Start(&rig.window));
    ExpectTrend(rig, 0, 8, 0.2, 230.0 * 0.98, 230.0 * 1.01, "T1 HrmU1(1)", "V");
    ExpectTrend(rig, 1, 8, 0.2, 6.0 * 0.98, 6.0 * 1.05, "T2 HrmI3(1)", "A");
    EXPECT_TRUE(rig.Drawn(2).empty());
    EXPECT_EQ(rig.Caption(2), "T3 HrmU1(100) min:--- max:---");
}

TEST(Qw75Trend, ACycleRecordingReadsElementsGroupsAndMotors)
{
    Rig rig(4, 6);
    ASSERT_EQ(rig.model->GetTrendDataKind(), 3);
    const int urms = RowNamed(3, L"Urms"), speed = RowNamed(3, L"Speed");
    rig.Show(0, urms, 0);
    rig.Show(1, RowNamed(3, L"Irms"), 1);
    rig.Show(2, speed, 0);
    ASSERT_TRUE(rig.model->Start(&rig.window));
    ExpectTrend(rig, 0, 6, 0.5, 230.0 * 0.99, 230.0 * 1.01, "T1 Urms1", "V");
    ExpectTrend(rig, 1, 6, 0.5, 5.5 * 0.99, 5.5 * 1.05, "T2 Irms2", "A");
    // No motor in the file: the motor row has the one choice 无 and no point; the cycle caption reads so.
    EXPECT_TRUE(rig.Drawn(2).empty());
    EXPECT_EQ(rig.Caption(2), "T3 Speed1 min:--- max;---");
    std::vector<std::string> choices;
    for (const auto& [text, value] : rig.model->ElementChoices(speed))
        choices.push_back(Utf8(text) + "=" + std::to_string(value));
    EXPECT_EQ(choices, (std::vector<std::string>{"无=0"}));
    // Urms takes the elements and the wiring groups, UPp the elements alone.
    const auto groups = rig.model->ElementChoices(urms);
    const auto elements = rig.model->ElementChoices(RowNamed(3, L"UPp"));
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(Utf8(elements.front().first), "单元1");
    EXPECT_GT(groups.size(), elements.size());
    EXPECT_EQ(Utf8(groups.back().first).rfind("Σ", 0), 0u);
    // A wiring group's trend shows as Σ in its caption.
    rig.model->SetTrendProperty(kTrendElement, 0, groups.back().second);
    EXPECT_EQ(rig.Caption(0).rfind("T1 UrmsΣ", 0), 0u) << rig.Caption(0);
}

// Cancelled after 4 of 10 frames: the trends keep exactly the points of those frames, and nothing arrives
// after Start has returned.
TEST(Qw75Trend, ACancelPartWayKeepsTheFramesWalked)
{
    Rig rig(0, 10);
    rig.Show(1, RowNamed(1, L"Irms"), 0);
    uint32_t walked = 0;
    rig.model->SetFrameObserver([&](uint32_t frames) {
        walked = frames;
        if (frames != 4)
            return;
        // The run waits here until the dialog's cancel button has been pressed.
        tabulon_tests::CancelFromRun();
    });
    EXPECT_FALSE(rig.model->Start(&rig.window));
    EXPECT_EQ(walked, 4u);
    ExpectTrend(rig, 0, 4, 0.5, 230.0, 230.0 * 1.01, "T1 Urms1", "V");
    ExpectTrend(rig, 1, 4, 0.5, 5.0, 5.0 * 1.05, "T2 Irms1", "A");
    QApplication::processEvents();
    EXPECT_EQ(rig.Drawn(0).size(), 4u);
}

// The settings after a run on two screens, read by python's struct once the model has closed: the entries
// of the normal array as set, the cycle and flicker arrays at their defaults, the chain of drawn trends.
TEST(Qw75Trend, TheSettingsFileAfterARunReadsBackThroughStruct)
{
    Rig rig(0, 4);
    rig.model->SetTrendProperty(tabulon::kTrendScreens, 0, 1);
    rig.Show(5, RowNamed(1, L"P"), 1);
    rig.model->SetTrendProperty(kTrendColour, 5, 0x123456);
    ASSERT_TRUE(rig.model->Start(&rig.window));
    rig.model.reset();
    const std::vector<std::string> lines =
        RunLines("/usr/bin/python3 " QW75_TREND_FILE " read '" + rig.settings + "'");
    std::map<std::string, std::string> byKey;
    for (const std::string& line : lines)
        byKey[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    EXPECT_EQ(byKey["size"], "2280");
    EXPECT_EQ(byKey["H1"], "1");
    EXPECT_EQ(byKey["count"], "2");
    // colour item order shown upper lower
    EXPECT_EQ(byKey["E1.1"], "255 0 0 1 100 -100");
    EXPECT_EQ(byKey["E6.1"], "1193046 10 0 1 100 -100");
    EXPECT_EQ(byKey["E2.1"], "65280 1 0 0 100 -100");
    EXPECT_EQ(byKey["E1.3"], "255 0 0 1 100 -100");
    EXPECT_EQ(byKey["E9.4"], "16711808 1 0 0 100 -100");
    // Trend 6 went after trend 1, on screen 6 mod 2; trend 1 on screen 1.
    EXPECT_EQ(byKey["newest"], "5");
    EXPECT_EQ(byKey["S6"], "0 1 1");
    EXPECT_EQ(byKey["S1"], "-1 0 0");
    // Opened again, the model takes them back.
    rig.Open();
    EXPECT_EQ(rig.model->ScreenCount(), 2);
    EXPECT_EQ(rig.model->GetTrendProperty(kTrendColour, 5), 0x123456u);
}

// A flicker recording's frames stand 2 s apart, so ten frames and five more span 30 s; a Plt trend draws
// each frame's value 2 s apart. The flicker table has seven items:
// an item beyond them is refused. An FFT recording has no trend: the run asks for one.
TEST(Qw75Trend, FlickerAndFftRecordingsTakeTheirTimeBaseAndRefusals)
{
    std::vector<std::wstring> boxes;
    compat::winmsg::SetAsker([&](const compat::winmsg::Question& q) {
        boxes.push_back(q.text);
        return compat::winmsg::IDOK;
    });
    {
        Rig rig(5, 10);
        ASSERT_EQ(rig.model->GetTrendDataKind(), 5);
        rig.model->SetTrendProperty(kTrendItem, 0, 6);
        rig.model->SetTrendProperty(kTrendItem, 0, 7);
        EXPECT_EQ(rig.model->GetTrendProperty(kTrendItem, 0), 6u);
        EXPECT_TRUE(rig.model->Start(&rig.window));
        double lo = -1, hi = -1;
        rig.model->Chart(0)->GetXRange(&lo, &hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 30);
        // The simulator's Plt of element 1 at update k is 0.9 x (0.6 + 0.01 x (k mod 10)).
        const auto points = rig.Drawn(0);
        ASSERT_EQ(points.size(), 10u);
        for (size_t k = 0; k < points.size(); ++k) {
            EXPECT_DOUBLE_EQ(points[k].x, 2.0 * static_cast<double>(k));
            EXPECT_NEAR(points[k].y, 0.9 * (0.6 + 0.01 * static_cast<double>(k)), 1e-9);
        }
        EXPECT_EQ(rig.Caption(0), "T1 PLT1 min:0.5400 max:0.6210");
        EXPECT_TRUE(boxes.empty());
    }
    {
        Rig rig(1, 2);
        EXPECT_EQ(rig.model->GetTrendDataKind(), 4);
        EXPECT_FALSE(rig.model->Start(&rig.window));
        EXPECT_EQ(boxes, (std::vector<std::wstring>{L"请选择显示至少一项数据趋势!"}));
    }
    compat::winmsg::SetAsker({});
}
