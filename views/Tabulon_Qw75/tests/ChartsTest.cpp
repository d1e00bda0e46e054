// The QW750 report's charts in one process, offscreen, over recordings of the simulator's storage: the
// waveform display over normal frames (the simulator's element e draws a fundamental of 230 + e V rms and
// 5 + 0.5 e A rms with a few per cent of harmonics, the motor 1480 rpm), the FFT display over an FFT
// recording (4096 points at 100 kS/s: lines 24.4140625 Hz apart, the fundamental on line 2), the IEC power
// spectra and the flicker IFS and CPF charts over their recordings (the simulator's CPF starts with a class
// of level 0, 100 %); the label texts and y-range rule in tables.
#include "views/Tabulon_Qw75/ChartLists.h"
#include "views/Tabulon_Qw75/ReportCharts.h"

#include "app/device/CQwInfo.h"
#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/RunWaveData.h"
#include "compat/ui/CReportRows.h"
#include "data/CQwDataContainer.h"
#include "data/Qw75UpdateData.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/SimProcess.h"
#include "views/kit/report/core/Qw75Reader.h"
#include "views/kit/report/core/tests/RecordingFixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using namespace tabulon75;

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("TabulonQw75ChartTests"));

std::string Utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

// A simulator recording of one file in a storage mode, opened as the view opens it.
struct Recording {
    explicit Recording(int storageMode, int frames = 12, std::vector<std::string> extra = {})
    {
        const std::string dir = folder.path("rec");
        std::vector<std::string> args{"--model",           "QW750",
                                      "--samples",         "1024",
                                      "--write-recording", dir,
                                      "--frames",          std::to_string(frames),
                                      "--storage-mode",    std::to_string(storageMode),
                                      "--store-name",      "run"};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(support::SimProcess::runToEnd(args), 0);
        std::vector<std::string> paths;
        for (const auto& entry : fs::directory_iterator(dir))
            paths.push_back(entry.path().string());
        std::sort(paths.begin(), paths.end());
        reader = tabulon::Qw75ReaderRef(new tabulon::QW75_multi_file_reader);
        EXPECT_EQ(reader->Open(nullptr, paths), tabulon::kReaderOk);
        source = std::make_unique<ReaderFrameSource>(*reader);
        window.resize(900, 400);
        window.show();
    }
    TempFolder folder;
    tabulon::Qw75ReaderRef reader;
    std::unique_ptr<ReaderFrameSource> source;
    QWidget window;
};

// Frames of a recording with some bytes changed: the fixture of a value the instrument should not send.
class PatchedFrames final : public Qw75FrameSource {
public:
    PatchedFrames(Qw75FrameSource& base) : m_base(base) {}
    int FrameCount() const override { return m_base.FrameCount(); }
    std::vector<uint8_t> Frame(int index) override
    {
        return index == m_index ? m_frame : m_base.Frame(index);
    }
    const IQwInfo& Info() const override { return m_base.Info(); }
    // Frame index with double `value` at byte offset of its bytes (on top of earlier patches of it).
    void Patch(int index, size_t offset, double value)
    {
        if (m_index != index) {
            m_index = index;
            m_frame = m_base.Frame(index);
        }
        std::memcpy(m_frame.data() + offset, &value, sizeof value);
    }

private:
    Qw75FrameSource& m_base;
    int m_index = -1;
    std::vector<uint8_t> m_frame;
};

// Wave c of a frame (0-6 an element's, 7-13 a motor's) as the recording holds it, read apart from the charts.
std::vector<float> FrameWave(Qw75FrameSource& source, int frame, int c)
{
    data::CQwDataContainer container(data::Qw75FrameLimitsFor(source.Info()));
    const std::vector<uint8_t> bytes = source.Frame(frame);
    const auto* normal = container.Parse(bytes) ? container.GetData<data::CQwNormalData>() : nullptr;
    if (!normal)
        return {};
    return (c < 7 ? normal->GetElementWave(static_cast<uint32_t>(c))
                  : normal->GetAuxWave(static_cast<uint32_t>(c - 7)))
        .toVector();
}

std::vector<std::pair<double, double>> Samples(chart::IWaveRow* row, int id)
{
    std::vector<std::pair<double, double>> out;
    if (!row || id < 0)
        return out;
    for (int i = 0; i < row->GetSampleCount(id); ++i) {
        double x = 0, y = 0;
        row->GetSample(id, static_cast<unsigned>(i), &x, &y);
        out.emplace_back(x, y);
    }
    return out;
}

// The lines a label listener words for a point label (kind 1) or the cursor pair (kind 2).
std::vector<std::string> LabelLines(chart::ILabelEventListener& listener, int kind, chart::LabelValues values)
{
    chart::LabelText text;
    text.lineCount = kind == chart::LABEL_DOT ? 2 : 3;
    listener.FormatText(kind, 0, 0, values, &text, 0);
    std::vector<std::string> lines;
    for (int n = 0; n < text.lineCount; ++n)
        lines.push_back(Utf8(text.lines[n]));
    return lines;
}

chart::LabelValues Dot(int channel, double x, double y)
{
    chart::LabelValues values{};
    values.dot.channel = channel;
    values.dot.x = x;
    values.dot.y = y;
    return values;
}

chart::LabelValues Cursors(double left, double right)
{
    chart::LabelValues values{};
    values.range.first = left;
    values.range.second = right;
    return values;
}

std::string ChannelName(chart::IWaveRow* row, int id)
{
    wchar_t name[300] = {};
    row->GetChannelName(id, name, 300);
    return Utf8(name);
}

} // namespace

TEST(Qw75ChartTexts, ValuesCaptionsAndLabelsFollowTheirPrefixRules)
{
    struct Case {
        std::wstring text;
        const char* expected;
    };
    const Case cases[] = {
        {FftValueText(0.05, L"V"), "50.0000mV"},
        {FftValueText(0, L"V"), "0.0000mV"},
        {FftValueText(12345, L"W"), "12.3450kW"},
        {IecValueText(1, -2500), "-2.5000kVar"},
        {IecValueText(3, 12.5), "12.50°"},
        {IecCaption(0, 0, -DBL_MAX, DBL_MAX), "P1 min:---- max:----"},
        // Zero takes no prefix (a small power would read 0.0000mVA), a value below 0.1 keeps the milli one.
        {IecCaption(0, 2, 50, 0), "S1 min:0.0000VA max:50.0000VA"},
        {IecValueText(0, 0), "0.0000W"},
        {IecValueText(0, 0.05), "50.0000mW"},
        {IecValueText(1, -0.02), "-20.0000mVar"},
        {WaveValueText(0, 0, 325.4), "325.40V"},
        {WaveValueText(7, 0, 1480), "1480.00rpm"},
        {WaveCaption(0, 0, 325.4, -325.12), "U1 min:-325.12V max:325.40V"},
        {WaveCaption(1, 1, 0.05, -0.02), "I2 min:-20.00mA max:50.00mA"},
        {WaveCaption(0, 0, -DBL_MAX, -DBL_MAX), "U1 min:-- max:--"},
        {WaveCaption(7, 1, 12.9, 12.1), "Torque1 min:12.10Nm max:12.90Nm"},
        {TimeLabelText(0.00005), "x = 50.00us"},
        {TimeLabelText(0.0005), "x = 0.50ms"},
        {TimeLabelText(0.03), "x = 30.00ms"},
        {TimeLabelText(1.5), "x = 1.50s"},
        {IfsCaption(L"IFS_1", 0.7, 0.1), "IFS_1 min:0.1000 max:0.7000"},
        {IfsCaption(L"IFS_2", -DBL_MAX, DBL_MAX), "IFS_2 min:---- max:----"},
        {CpfCaption(L"CPF_0", 100, 4.98), "CPF_0 min:4.98% max:100.00%"},
        {CpfCaption(L"CPF_3", -DBL_MAX, DBL_MAX), "CPF_3 min:-- max:--"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(c.text), c.expected);
    const auto cursors = TimeCursorText(0.001, 0.0025);
    EXPECT_EQ(Utf8(cursors[0]), "左:1.00ms");
    EXPECT_EQ(Utf8(cursors[1]), "右:2.50ms");
    EXPECT_EQ(Utf8(cursors[2]), "距离:1.50ms");
}

TEST(Qw75ChartTexts, TheYRangeTakesHalfASpanEachSideAndKeepsARangeThatStillFits)
{
    struct Case {
        double maximum, minimum, lo, hi, expectLo, expectHi;
    };
    const Case cases[] = {
        {1, -1, 0, 1, -2, 2},            // half = 1
        {0.9, -1.2, -2, 2, -2, 2},       // a later frame inside the bands keeps the range
        {5, 5, 0, 1, 3, 7},              // a constant: half 2
        {-DBL_MAX, DBL_MAX, 3, 4, 0, 1}, // no value
    };
    for (const Case& c : cases) {
        const auto [lo, hi] = FitChannelRange(c.maximum, c.minimum, c.lo, c.hi);
        EXPECT_DOUBLE_EQ(lo, c.expectLo) << c.maximum << " " << c.minimum;
        EXPECT_DOUBLE_EQ(hi, c.expectHi) << c.maximum << " " << c.minimum;
    }
}

// Frames 3, 4 and 9 of a normal recording (500 ms): each frame's samples fill its own half second, the x
// range takes a fiftieth either side, U1 and I1 (the first attach's channels) lie within the simulator's
// signal, and the motor's speed is its 1480 rpm.
TEST(Qw75Charts, TheWaveformDrawsEachPickedFrameOverItsOwnInterval)
{
    Recording rec(0, 12, {"--extra-trace", "1"});
    Qw75ChartTables tables;
    CWaveConfigList list(tables, &rec.window);
    CWaveformDisplay display(tables);
    ASSERT_TRUE(display.CreateChart(&rec.window));
    list.SetOwner(&display);
    list.AttachSource(&rec.source->Info());
    std::vector<std::string> names;
    for (auto* row : list.ItemRows())
        names.push_back(row->text(1).toStdString());
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "U1");
    EXPECT_EQ(names[1], "I1");
    EXPECT_EQ(names[names.size() - 2], "速度1");
    EXPECT_EQ(names.back(), "扭矩1");
    EXPECT_TRUE(tables.wave[0].shown && tables.wave[1].shown);
    EXPECT_FALSE(tables.wave[2].shown); // only the first present channel starts shown
    EXPECT_EQ(tables.wave[0].colour, Rgb(255, 0, 0));
    EXPECT_EQ(tables.wave[1].colour, Rgb(0, 255, 0));
    tables.wave[14].shown = true; // speed

    display.ClearChannels();
    display.LoadFrames({3, 4, 9}, rec.source.get());
    EXPECT_EQ(display.LastTotal(), 3 * 3);
    double a = 0, b = 0;
    display.Chart()->GetXRange(&a, &b);
    EXPECT_NEAR(a, 1.5 - 0.07, 1e-9);
    EXPECT_NEAR(b, 5.0 + 0.07, 1e-9);

    const auto u = Samples(display.Row(), display.ChannelId(0, 0));
    const auto i = Samples(display.Row(), display.ChannelId(0, 1));
    // --samples 1024 gives 512 sample points of U and I each per frame: one point per sample.
    constexpr size_t kPoints = 512;
    ASSERT_EQ(u.size(), 3 * kPoints);
    for (size_t f = 0; f < 3; ++f) {
        const double start = (f == 2 ? 9 : 3 + f) * 0.5;
        for (size_t s = 0; s < kPoints; ++s) {
            const auto [x, y] = u[f * kPoints + s];
            ASSERT_GT(x, start);
            ASSERT_LE(x, start + 0.5 + 1e-9);
            ASSERT_LE(std::fabs(y), 230 * std::sqrt(2.0) * 1.1);
        }
    }
    // Each frame draws its own values, in order: U and I the first and second of the element's pairs, the
    // motor's speed the second of its pairs.
    const auto speed = Samples(display.Row(), display.ChannelId(7, 0));
    ASSERT_EQ(speed.size(), 3 * kPoints);
    const int picked[] = {3, 4, 9};
    for (size_t f = 0; f < 3; ++f) {
        const std::vector<float> wave = FrameWave(*rec.source, picked[f], 0);
        const std::vector<float> motor = FrameWave(*rec.source, picked[f], 7);
        ASSERT_EQ(wave.size(), 2 * kPoints);
        ASSERT_EQ(motor.size(), 2 * kPoints);
        for (size_t s = 0; s < kPoints; ++s) {
            ASSERT_EQ(u[f * kPoints + s].second, wave[2 * s]) << "frame " << picked[f] << " sample " << s;
            ASSERT_EQ(i[f * kPoints + s].second, wave[2 * s + 1]) << "frame " << picked[f] << " sample " << s;
            ASSERT_EQ(speed[f * kPoints + s].second, motor[2 * s + 1]) << "frame " << picked[f];
        }
    }
    EXPECT_NE(FrameWave(*rec.source, 3, 0), FrameWave(*rec.source, 4, 0)); // the frames differ
    double top = 0;
    for (const auto& [x, y] : i)
        top = std::max(top, std::fabs(y));
    EXPECT_GT(top, 5 * std::sqrt(2.0) * 0.5);
    EXPECT_LE(top, 5 * std::sqrt(2.0) * 1.1);
    for (const auto& [x, y] : Samples(display.Row(), display.ChannelId(7, 0)))
        ASSERT_NEAR(y, 1480, 1e-3);
    // The caption names the extents of the last frame loaded.
    EXPECT_EQ(Utf8(display.Caption(0, 0)).rfind("U1 min:-", 0), 0u) << Utf8(display.Caption(0, 0));
    EXPECT_EQ(ChannelName(display.Row(), display.ChannelId(7, 0)), "Speed1 min:1480.00rpm max:1480.00rpm");

    // A new pick draws only its own frame (the channels' stores are filled anew, nothing of the last pick).
    display.ClearChannels();
    display.LoadFrames({0}, rec.source.get());
    const auto again = Samples(display.Row(), display.ChannelId(0, 0));
    ASSERT_EQ(again.size(), kPoints);
    for (const auto& [x, y] : again)
        ASSERT_TRUE(x > 0 && x <= 0.5 + 1e-9) << x;

    CLabelTextSetter labels;
    labels.SetOwner(&display, 0);
    EXPECT_EQ(LabelLines(labels, chart::LABEL_DOT, Dot(display.ChannelId(0, 0), 0.03, 325.4)),
              (std::vector<std::string>{"x = 30.00ms", "y = 325.40V"}));
    EXPECT_EQ(LabelLines(labels, chart::LABEL_DOT, Dot(display.ChannelId(7, 0), 0.00005, 1480)),
              (std::vector<std::string>{"x = 50.00us", "y = 1480.00rpm"}));
}

// The load's dense fill holds what the sample visitor visits, value for value and time for time, and gives
// the extents the visitor's values have: pairs left out for a value that is no number or beyond
// 9999 x 10^9 (also at the float nearest that limit), a wave of an odd length that never breaks, the
// motor's swapped pair, a last pair left out after a gap, zeros of both signs.
TEST(Qw75Charts, TheDenseFillHoldsWhatTheSampleVisitorVisits)
{
    const float nan = std::nanf(""), inf = INFINITY, edge = 9999e9f;
    const float below = std::nextafter(edge, 0.0f), above = std::nextafter(edge, INFINITY);
    struct Case {
        const char* name;
        int channel, mode;
        size_t samples;
        bool gap;
        std::vector<std::pair<size_t, float>> set; // (index into the wave, value)
        float scale = 1;                           // 0: zeros of the sines' signs
    };
    const std::vector<Case> cases = {
        {"clean, gap", 0, 0, 64, true, {}},
        {"clean, no gap", 0, 1, 64, false, {}},
        {"odd length", 2, 0, 63, true, {}},
        {"a NaN and an infinity", 0, 0, 64, true, {{2 * 6, nan}, {2 * 33 + 0, -inf}, {2 * 9 + 1, inf}}},
        {"the limit's floats",
         1,
         0,
         64,
         true,
         {{2 * 4, edge}, {2 * 10, -below}, {2 * 20, above}, {2 * 23, 1e13f}}},
        {"the last pair left out", 0, 1, 64, true, {{2 * 63 + 1, nan}}},
        {"the motor's pairs", 7, 0, 64, true, {{2 * 5, nan}, {2 * 8 + 1, nan}}},
        {"zeros, the first 0", 0, 0, 64, false, {}, 0},
        {"zeros, the first -0", 0, 0, 64, false, {{0, -0.0f}}, 0},
        {"every pair left out", 0, 0, 8, true, {{0, nan}, {4, nan}, {8, nan}, {12, nan}}},
        {"one sample", 0, 0, 1, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<float>> waves(8);
        for (size_t w = 0; w < waves.size(); ++w)
            for (size_t s = 0; s < c.samples; ++s) {
                waves[w].push_back(c.scale * static_cast<float>(300 * std::sin(0.1 * s + w)));
                waves[w].push_back(c.scale * static_cast<float>(-5 * std::cos(0.1 * s + w)));
            }
        for (const auto& [at, value] : c.set)
            waves[static_cast<size_t>(c.channel)][at] = value;
        QWSampleData samples(std::move(waves), 7);
        samples.SetTimeRange(3500, 3000, c.gap);

        std::vector<chart::WaveSample> want;
        double maximum = -DBL_MAX, minimum = DBL_MAX;
        bool any = false;
        samples.VisitSamples(c.channel, c.mode, [&](double y, double x, bool join) {
            want.push_back(chart::WaveSample{y, x, static_cast<uint8_t>(join ? 1 : 0)});
            maximum = std::max(maximum, y);
            minimum = std::min(minimum, y);
            any = true;
        });
        chart::RunWaveData got;
        std::vector<float> scratch;
        const auto extents = samples.AppendTo(got, c.channel, c.mode, samples.PairTimes(), scratch);
        EXPECT_EQ(std::signbit(extents.first), std::signbit(maximum));
        EXPECT_EQ(extents.first, maximum);
        EXPECT_EQ(extents.second, any ? minimum : -DBL_MAX);
        EXPECT_EQ(std::signbit(extents.second), std::signbit(any ? minimum : -DBL_MAX));
        ASSERT_EQ(static_cast<size_t>(got.GetCount()), want.size());
        for (unsigned k = 0; k < want.size(); ++k) {
            const chart::WaveSample a = got.GetAt(k), b = want[k];
            ASSERT_TRUE(std::memcmp(&a.y, &b.y, sizeof a.y) == 0 &&
                        std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && a.valid == b.valid)
                << k << ": " << a.y << " " << a.x << " " << int(a.valid) << " / " << b.y << " " << b.x << " "
                << int(b.valid);
        }
    }
}

// Two present elements and one wiring group (3P4W over elements 1 to 3, the third not installed): every row
// offers U1 .. Q2, P∑A and Q∑A; the row's choices
// read the FFT spectra 24.4140625 Hz apart, the voltage's fundamental on line 2.
TEST(Qw75Charts, TheFftDrawsOneFramesSpectraAtTheRecordingsLineSpacing)
{
    Recording rec(1, 3, {"--elements", "4", "--channels", "1100"});
    QWidget view;
    CHarmControl harm;
    harm.CreateGraph(&rec.window, &view);
    ASSERT_NE(harm.Graph(), nullptr);
    CFFTWaveConfigList* list = harm.CreateConfigList(&rec.window, rec.source.get());
    ASSERT_NE(list, nullptr);
    std::vector<std::string> offered;
    for (const auto& entry : list->SourceCell(5)->GetEntries())
        offered.push_back(entry.text.toStdString());
    EXPECT_EQ(offered,
              (std::vector<std::string>{"U1", "I1", "P1", "Q1", "U2", "I2", "P2", "Q2", "P∑A", "Q∑A"}));
    // Row i starts on choice i: FFT1 U1, FFT2 I1, ...
    EXPECT_EQ(list->SourceCell(0)->GetCaption().toStdString(), "U1");
    EXPECT_EQ(list->SourceCell(1)->GetCaption().toStdString(), "I1");
    EXPECT_EQ(list->SourceCell(4)->GetCaption().toStdString(), "U2");
    // Filling the choices again (the list attached anew) keeps each row's source, not only its element.
    harm.FillChannelChoices(rec.source.get());
    for (const auto& [r, text] : {std::pair{1, "I1"}, {3, "Q1"}, {6, "P2"}})
        EXPECT_EQ(list->SourceCell(r)->GetCaption().toStdString(), text) << r;

    harm.ResetChannels(rec.source.get());
    EXPECT_DOUBLE_EQ(harm.XStep(), 24.4140625);
    ASSERT_TRUE(harm.LoadFrame(rec.source.get(), 1));
    EXPECT_EQ(harm.LastTotal(), 8 * 2);
    chart::IWaveRow* row = harm.Graph()->Row(0);
    const FftWaveEntry& u1 = harm.Config().entries[0];
    const auto u = Samples(row, u1.channel);
    ASSERT_EQ(u.size(), 2048u);
    EXPECT_DOUBLE_EQ(u[2].first, 2 * 24.4140625);
    EXPECT_NEAR(u[2].second, 230.0, 230.0 * 1e-5);
    // I1 (row 2 starts on I1): the simulator's 5 A of element 1 on the same line.
    const auto i1 = Samples(row, harm.Config().entries[1].channel);
    ASSERT_EQ(i1.size(), 2048u);
    EXPECT_NEAR(i1[2].second, 5.0, 5.0 * 1e-5);
    EXPECT_EQ(ChannelName(row, u1.channel), "FFT1 U1 min:0.00V max:600.00V");
    EXPECT_EQ(ChannelName(row, harm.Config().entries[1].channel), "FFT2 I1 min:0.00A max:5.00A");
    // P∑A is the sum of both elements' active power on the fundamental's line.
    harm.Config().selected[7] = 8; // P∑A
    harm.ResetChannels(rec.source.get());
    ASSERT_TRUE(harm.LoadFrame(rec.source.get(), 1));
    const auto p1 = Samples(row, harm.Config().entries[2].channel);
    const auto p2 = Samples(row, harm.Config().entries[6].channel);
    const auto sum = Samples(row, harm.Config().entries[7].channel);
    ASSERT_EQ(sum.size(), 2048u);
    EXPECT_NEAR(sum[2].second, p1[2].second + p2[2].second, 0.05);
    EXPECT_EQ(ChannelName(row, harm.Config().entries[7].channel), "FFT8 P∑A min:0.00W max:6000.00W");

    // A caption edited in row 4 renames entry 4 and reloads the frame under the new name.
    ASSERT_TRUE(list->OnTextChanged({QStringLiteral("Q-one"), 2, 3}));
    EXPECT_EQ(Utf8(harm.Config().entries[3].caption), "Q-one");
    EXPECT_EQ(ChannelName(row, harm.Config().entries[3].channel), "Q-one Q1 min:0.00var max:3000.00var");
    EXPECT_EQ(Samples(row, harm.Config().entries[3].channel).size(), 2048u);

    std::wstring text;
    ASSERT_TRUE(harm.FormatChannelValue(u1.channel, text, 0.05));
    EXPECT_EQ(Utf8(text), "50.0000mV");

    // The context menu checks the style in use; 棒状图 switches every row to bars, 曲线 back.
    for (const bool bars : {true, false}) {
        const auto menu = harm.Graph()->MakeContextMenu();
        QAction* pick = menu->findChild<QAction*>(bars ? "32778" : "32779");
        ASSERT_NE(pick, nullptr);
        EXPECT_FALSE(pick->isChecked());
        pick->trigger();
        EXPECT_EQ(harm.Graph()->BarMode(), bars);
        EXPECT_EQ(row->GetDrawMode(), bars ? 1 : 0);
    }
}

// A power value beyond 9999 x 10^9 is drawn as 0 whether its channel comes with the frame's load or is
// ticked afterwards.
TEST(Qw75Charts, AnIecValueBeyondTheLimitIsDrawnAsZeroOnBothPaths)
{
    Recording rec(3, 3);
    // Element 1's first spectrum line: P and Q set to 1e13.
    std::vector<uint8_t> frame = rec.source->Frame(1);
    data::CQwDataContainer container;
    ASSERT_TRUE(container.Parse(frame));
    const auto* iec = container.GetData<data::CQwIECHarmonicData>();
    ASSERT_NE(iec, nullptr);
    const size_t at = static_cast<size_t>(iec->GetPhaseValues(0).data() - frame.data());
    PatchedFrames frames(*rec.source);
    frames.Patch(1, at, 1e13);     // P
    frames.Patch(1, at + 8, 1e13); // Q

    Qw75ChartTables tables;
    tables.iec[0].shown = true; // P1 only at first
    CIECPowerWaveDisplay display(tables);
    ASSERT_TRUE(display.CreateChart(&rec.window));
    display.ClearChannels();
    display.LoadFrames(&frames, {1});
    const auto p = Samples(display.Row(), display.ChannelId(0, 0));
    ASSERT_FALSE(p.empty());
    EXPECT_DOUBLE_EQ(p[0].first, 1024.0);
    EXPECT_EQ(p[0].second, 0.0);
    tables.iec[1].shown = true;
    display.SetChannelsVisible({{0, 1}}, true);
    const auto q = Samples(display.Row(), display.ChannelId(0, 1));
    ASSERT_EQ(q.size(), p.size());
    EXPECT_EQ(q[0].second, 0.0);
    EXPECT_DOUBLE_EQ(q.back().first, 1024.0 + static_cast<double>(q.size() - 1));

    // The row's label listener: a reactive power of -2500, the two cursors at 3.5 and 10.25.
    CSignListener labels;
    labels.SetOwner(&display);
    EXPECT_EQ(LabelLines(labels, chart::LABEL_DOT, Dot(display.ChannelId(0, 1), 12, -2500)),
              (std::vector<std::string>{"x = 12.00", "y = -2.5000kVar"}));
    EXPECT_EQ(LabelLines(labels, chart::LABEL_RANGE, Cursors(3.5, 10.25)),
              (std::vector<std::string>{"左:3.50", "右:10.25", "距离:6.75"}));
}

// The CPF of a frame: pairs of level 0 (the first class) have no logarithm and are left out; the others lie
// at ln(level) with their percentage. A reload while a load still runs leaves exactly one load's points.
TEST(Qw75Charts, TheCpfLeavesOutLevelsWithoutALogarithmAndAReloadReplacesTheRunningLoad)
{
    Recording rec(5, 5);
    Qw75ChartTables tables;
    CFlickerCPFConfigList list(tables, &rec.window);
    CFlickerCPFView cpf(tables);
    ASSERT_TRUE(cpf.CreateChart(&rec.window));
    list.SetOwner(&cpf);
    list.AttachSource(&rec.source->Info());
    int element = -1;
    ASSERT_TRUE(list.GetRowElement(3, element));
    EXPECT_EQ(element, 0);
    EXPECT_EQ(list.ElementCell(3)->GetCaption().toStdString(), "单元1");
    for (int r = 1; r < 12; ++r)
        tables.cpf[static_cast<size_t>(r)].shown = false;
    int loaded = 0;
    cpf.SetLoadedHandler([&]() { ++loaded; });
    cpf.ClearChannels();
    cpf.LoadFrame(rec.source.get(), 0);
    cpf.Reload();
    while (loaded == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // Whatever the first load handed over is in the queue once its worker has ended.
    cpf.JoinWorker();
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded, 1);
    const auto points = Samples(cpf.Row(), tables.cpf[0].id);
    ASSERT_EQ(points.size(), 31u);
    // The simulator's classes 1 to 31 of element 1: levels 0.01 to 1 log-spaced, the share of time
    // falling from 100 % as exp(-3 (k - 1) / 30).
    for (size_t k = 1; k <= points.size(); ++k) {
        const double level = 0.01 * std::pow(10.0, 2.0 * static_cast<double>(k - 1) / 30.0);
        ASSERT_NEAR(points[k - 1].first, std::log(level), 1e-5) << k;
        ASSERT_NEAR(points[k - 1].second, 100.0 * std::exp(-3.0 * static_cast<double>(k - 1) / 30.0), 1e-4)
            << k;
    }
    EXPECT_EQ(ChannelName(cpf.Row(), tables.cpf[0].id).rfind("CPF_0 min:", 0), 0u);
    // The x range follows the logarithms (the chart's first range, 0 to 100, would show none of them); the
    // percentages keep the row's one scale, -100 % to 100 %, so that curves of different elements compare.
    double a = 0, b = 0;
    cpf.Chart()->GetXRange(&a, &b);
    EXPECT_LT(a, std::log(0.01));
    EXPECT_GE(b, points.back().first);
    tables.cpf[1].shown = true;
    ASSERT_NE(list.ElementCell(1), nullptr);
    list.ElementCell(1)->Select(1); // 单元2
    list.OnComboChanged({1, 2, 1});
    ASSERT_EQ(tables.cpfElement[1], 1);
    while (loaded == 1)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_FALSE(Samples(cpf.Row(), tables.cpf[1].id).empty());
    for (const int r : {0, 1}) {
        double lo = 0, hi = 0;
        ASSERT_TRUE(cpf.Row()->GetChannelRange(tables.cpf[static_cast<size_t>(r)].id, &lo, &hi));
        EXPECT_EQ(lo, -100.0) << r;
        EXPECT_EQ(hi, 100.0) << r;
    }
}

// IFS frames 2 and 3: 1000 samples each over 2 s per frame, captions from the extents.
TEST(Qw75Charts, TheIfsDrawsTwoSecondsPerFrame)
{
    Recording rec(5, 5);
    Qw75ChartTables tables;
    CFlickerIFSConfigList list(tables, &rec.window);
    CFlickerIFSView ifs(tables);
    ASSERT_TRUE(ifs.CreateChart(&rec.window));
    list.SetOwner(&ifs);
    list.AttachSource(&rec.source->Info());
    ASSERT_TRUE(tables.ifs[0].shown);
    EXPECT_FALSE(tables.ifs[1].shown);
    ifs.ClearChannels();
    ifs.LoadFrames(rec.source.get(), {2, 3});
    const auto points = Samples(ifs.Row(), tables.ifs[0].id);
    ASSERT_EQ(points.size(), 2000u);
    EXPECT_DOUBLE_EQ(points[0].first, 4.0);
    EXPECT_DOUBLE_EQ(points[1].first, 4.002);
    EXPECT_NEAR(points.back().first, 7.998, 1e-9);
    // The simulator's sensation of element 1 in update f: 0.4 + 0.01 f + 0.3 sin(2 pi s / 1000).
    for (size_t n = 0; n < points.size(); ++n) {
        const double f = n < 1000 ? 2 : 3, s = static_cast<double>(n % 1000);
        ASSERT_NEAR(points[n].second, 0.4 + 0.01 * f + 0.3 * std::sin(2 * M_PI * s / 1000), 1e-6) << n;
    }
    double a = 0, b = 0;
    ifs.Chart()->GetXRange(&a, &b);
    EXPECT_NEAR(a, 4 - 0.08, 1e-9);
    EXPECT_NEAR(b, 8 + 0.08, 1e-9);
    EXPECT_EQ(ChannelName(ifs.Row(), tables.ifs[0].id).rfind("IFS_1 min:0.", 0), 0u);

    CIFSLabelSetter labels;
    labels.SetOwner(&ifs);
    EXPECT_EQ(LabelLines(labels, chart::LABEL_DOT, Dot(tables.ifs[0].id, 0.03, 0.5)),
              (std::vector<std::string>{"x = 30.00ms", "y = 0.5000"}));
    EXPECT_EQ(LabelLines(labels, chart::LABEL_RANGE, Cursors(0.001, 0.0025)),
              (std::vector<std::string>{"左:1.00ms", "右:2.50ms", "距离:1.50ms"}));
}
