// The waveform and IEC power-spectrum panes of the numeric report view on recordings of the fixture
// script, offscreen: the texts of labels and cursors, the x ranges, the frames picked, progress totals and
// the points drawn. Writes the build folder's screenshots/report-wave.png and report-spectrum.png.
#include "views/Tabulon/ReportWaveform.h"

#include "base/ProgramFolder.h"
#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "views/Tabulon/core/tests/RecordingFixture.h"
#include "views/Tracepane/core/SampleData.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <filesystem>

using namespace tabulon;
namespace fs = std::filesystem;

namespace {

struct Recording {
    explicit Recording(const std::string& options)
    {
        reader = QwReaderRef(new QW_multi_file_reader);
        const QwInfo info = AnalyserInfo(4);
        EXPECT_EQ(reader->Open(MakeRecording(folder, "rec", 1, options), &info), kReaderOk);
        pane.resize(900, 320);
        pane.show();
    }
    TempFolder folder;
    QwReaderRef reader;
    QWidget pane;
};

std::pair<double, double> XRange(chart::IChartform* chart)
{
    double lo = 0, hi = 0;
    chart->GetXRange(&lo, &hi);
    return {lo, hi};
}

void Shoot(QWidget& pane, const char* name)
{
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    QApplication::processEvents();
    EXPECT_TRUE(pane.grab().save(QString::fromStdString((shots / name).string())));
}

} // namespace

TEST(ReportWaveform, LabelValueAndCursorTexts)
{
    struct Label {
        int element, kind;
        double max, min;
        const wchar_t* text;
    } const labels[] = {
        {1, 1, 0.0456, 0.0123, L"I2 min:12.30mA max:45.60mA"},
        {7, 0, 1502.5, 1480, L"Speed min:1480.00rpm max:1502.50rpm"},
        {7, 1, -DBL_MAX, -DBL_MAX, L"Torque min:-- max:--"},
        {0, 0, -DBL_MAX, -DBL_MAX, L"U1 min:-- max:--"},
        {2, 0, 1500, -20, L"U3 min:-0.02kV max:1.50kV"},
        {0, 0, 15, 0, L"U1 min:0.00V max:15.00V"},
    };
    for (const Label& l : labels)
        EXPECT_EQ(WaveItemLabel(l.element, l.kind, l.max, l.min), l.text) << l.element << " " << l.kind;
    EXPECT_EQ(WaveItemValue(0, 0, 12.345), L"12.35V");
    EXPECT_EQ(WaveItemValue(0, 1, 0.05), L"50.00mA");
    EXPECT_EQ(WavePointText(0, 0, 0.00002, 2)[0], L"x = 20.00us");
    const auto cursors = WaveCursorText(0.00002, 0.00005);
    EXPECT_EQ(cursors[0], L"左:20.00us");
    EXPECT_EQ(cursors[1], L"右:50.00us");
    EXPECT_EQ(cursors[2], L"距离:30.00us");

    EXPECT_EQ(IecItemValue(0, 0), L"0.0000mW");
    EXPECT_EQ(IecItemValue(0, 1500), L"1.5000kW");
    EXPECT_EQ(IecItemValue(1, 0.25), L"0.2500Var");
    EXPECT_EQ(IecItemValue(3, -12.3456), L"-12.35°");
    EXPECT_EQ(IecItemLabel(0, 2, -DBL_MAX, DBL_MAX), L"S1 min:---- max:----");

    // The y range: kept within half and one and a half half-spans beyond the data, else min - g .. max + g.
    struct Fit {
        double max, min, lo, hi;
        bool iec;
        std::pair<double, double> range;
    } const fits[] = {
        {10, 0, -7, 17, false, {-7, 17}}, // g = 5: hi in 12.5 .. 17.5, lo in -7.5 .. -2.5
        {10, 0, -1, 17, false, {-5, 15}}, // lo too close
        {10, 0, -7, 18, false, {-5, 15}}, // hi too far
        {3, 3, 0, 0, false, {1, 5}},      // a flat item gets g = 2
        {3, 3 - 1e-7, 0, 0, true, {1 - 1e-7, 5}},
        {-DBL_MAX, DBL_MAX, -5, 5, false, {0, 1}},
    };
    for (const Fit& f : fits) {
        const auto got = FitItemRange(f.max, f.min, f.lo, f.hi, f.iec);
        EXPECT_DOUBLE_EQ(got.first, f.range.first) << f.max << " " << f.lo << " " << f.hi;
        EXPECT_DOUBLE_EQ(got.second, f.range.second) << f.max << " " << f.lo << " " << f.hi;
    }
}

TEST(ReportWaveform, FramesThreeFourAndSevenShowTheirSamplesOnTheirTimeSlices)
{
    Recording rec("--frames 8 --interval-ms 1000");
    WaveItemTables items;
    PrepareWaveDefaults(items, rec.reader->GetFileInfo(), false);
    CWaveformDisplay display(items);
    ASSERT_TRUE(display.Create(&rec.pane));
    display.SetInfo(rec.reader->GetFileInfo());
    display.Clear();
    EXPECT_EQ(XRange(display.Chart()), std::make_pair(-0.02, 1.02));
    display.ResetAxes(2, 5, 0.5);
    const auto r = XRange(display.Chart());
    EXPECT_DOUBLE_EQ(r.first, 0.97);
    EXPECT_DOUBLE_EQ(r.second, 2.53);

    // Frames 3, 4 and 7 (indices 2, 3, 6), U1 and I1 shown by default.
    display.ResetAxes(2, 7, 1.0);
    display.ShowFrames({2, 3, 6}, rec.reader.get(), 1.0);
    EXPECT_EQ(display.LastTotal(), 6);
    chart::IWaveRow* row = display.Row();
    const int u = display.Series(0, 0);
    ASSERT_GE(u, 0);
    // 64 samples a frame: 32 pairs, each two points at one x, the first one step (1/32 s) after the start.
    ASSERT_EQ(row->GetSampleCount(u), 3 * 64);
    double x = 0, y = 0;
    row->GetSample(u, 0, &x, &y);
    EXPECT_DOUBLE_EQ(x, 2 + 1.0 / 32);
    row->GetSample(u, 64, &x, &y);
    EXPECT_DOUBLE_EQ(x, 3 + 1.0 / 32);
    row->GetSample(u, 128, &x, &y);
    EXPECT_DOUBLE_EQ(x, 6 + 1.0 / 32);
    row->GetSample(u, 191, &x, &y);
    EXPECT_DOUBLE_EQ(x, 7.0);
    // U of element 1 runs 0 .. 15 V, I 0 .. 0.875 A (the script's samples).
    EXPECT_EQ(display.Label(0, 0), L"U1 min:0.00V max:15.00V");
    EXPECT_EQ(display.Label(0, 1), L"I1 min:0.00A max:0.88A");
    EXPECT_EQ(std::wstring(row->GetTitle()), L"U1");
    Shoot(rec.pane, "report-wave.png");

    // Ticking U2 draws it over the three frames in one item run; clearing it only hides it.
    items.wave[2].shown = true;
    display.SetItemsVisible({{1, 0}}, true);
    EXPECT_EQ(display.LastTotal(), 3);
    EXPECT_EQ(row->GetSampleCount(display.Series(1, 0)), 3 * 64);
    // With nothing shown no dialog runs and nothing is drawn.
    WaveItemTables none;
    none.wave[0].shown = none.wave[1].shown = false;
    CWaveformDisplay empty(none);
    ASSERT_TRUE(empty.Create(&rec.pane));
    empty.SetInfo(rec.reader->GetFileInfo());
    empty.ShowFrames({1}, rec.reader.get(), 1.0);
    EXPECT_EQ(empty.LastTotal(), 0);
    EXPECT_EQ(empty.Row()->GetChannelCount(), 0);
}

TEST(ReportWaveform, AnIecRecordingShowsItsPowerSpectra)
{
    Recording rec("--frames 3 --mode 131");
    WaveItemTables items;
    PrepareIecDefaults(items, rec.reader->GetFileInfo());
    EXPECT_EQ(items.iec[20].colour, kWaveItemColours[4]); // P6 takes colour 20 mod 16
    CIECPowerWaveDisplay display(items);
    ASSERT_TRUE(display.Create(&rec.pane));
    display.SetInfo(rec.reader->GetFileInfo());
    display.ResetAxes(0, 1);
    auto r = XRange(display.Chart());
    EXPECT_DOUBLE_EQ(r.first, -20.48);
    EXPECT_DOUBLE_EQ(r.second, 1044.48);
    display.ResetAxes(3, 5);
    r = XRange(display.Chart());
    EXPECT_DOUBLE_EQ(r.first, 3031.04);
    EXPECT_DOUBLE_EQ(r.second, 5160.96);

    display.ResetAxes(0, 3);
    display.ShowFrames({0, 1, 2}, rec.reader.get());
    EXPECT_EQ(display.LastTotal(), 4 * 3); // element 1's four items over three frames
    chart::IWaveRow* row = display.Row();
    const int p = display.Series(0, 0);
    ASSERT_GE(p, 0);
    ASSERT_EQ(row->GetSampleCount(p), 3 * 51);
    double x = 0, y = 0;
    row->GetSample(p, 51 + 7, &x, &y); // frame 1, order 7: P = 10 * 0 + 7 W
    EXPECT_DOUBLE_EQ(x, 1024 + 7);
    EXPECT_DOUBLE_EQ(y, 7);
    wchar_t name[200] = {};
    row->GetChannelName(p, name, 200);
    EXPECT_EQ(std::wstring(name), L"P1 min:0.0000mW max:50.0000W");
    Shoot(rec.pane, "report-spectrum.png");
}

// The recorded frame's samples as the waveform pane visits them: two samples to an x, the first one step
// after the frame's start, the last pair of the frame ending the line unless the next frame follows.
TEST(ReportWaveform, PairsOfSamplesByCount)
{
    struct Case {
        int samples;
        bool gapAfter;
        std::vector<bool> joins; // per drawn point
    } const cases[] = {
        {1, true, {}},
        {3, true, {true, true}},
        {4, true, {true, true, false, false}},
        {6, true, {true, true, true, true, false, false}},
        {6, false, {true, true, true, true, true, true}},
        {7, true, {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        tracepane::SamplePairs pairs;
        for (int k = 0; k < c.samples; ++k) {
            pairs.push_back(static_cast<float>(k));      // U
            pairs.push_back(static_cast<float>(-k) / 2); // I
        }
        tracepane::QWSampleData data(1, {pairs});
        // Frame 3 of a 0.5 s interval: 1.5 .. 2.0 s.
        tracepane::SetSampleTimeSpan(data, 2000, 1500, c.gapAfter);
        std::vector<std::tuple<double, double, bool>> points;
        data.VisitPoints(
            0, 0, [&](double y, double x, bool join) { points.emplace_back(y, x, join); }, 0.0);
        ASSERT_EQ(points.size(), c.joins.size()) << c.samples;
        const double step = 0.5 / c.samples * 2;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(std::get<0>(points[i]), static_cast<double>(i)) << c.samples;
            EXPECT_DOUBLE_EQ(std::get<1>(points[i]), 1.5 + step * static_cast<double>(i / 2 + 1))
                << c.samples;
            EXPECT_EQ(std::get<2>(points[i]), c.joins[i]) << c.samples << " " << i;
        }
    }
}
