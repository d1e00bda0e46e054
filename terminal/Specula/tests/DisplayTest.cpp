// The FFT display on a window of its own (no OpenGL needed: the graphs keep what they are given): which
// updates it takes (one every 500 ms, only of the kind its points option asks for) and what each graph
// then holds: the first shown trace placed in it, its lines of the display range and their ten largest.
#include "app/shell/services/TinyXMLConfiger.h"
#include "base/records/QwData.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"
#include "base/records/QwInfo.h"
#include "terminal/HostWindow.h"
#include "terminal/Specula/FftDisplay.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("SpeculaTests"));

namespace fs = std::filesystem;

// An FFT update of kind `kind` for two elements and one group: element e's U line k is 1 + k % 7 + e,
// except line 40 (9.5) and line 12 (9.0).
QW_DATA_EX MakeSpectra(std::uint32_t lines, float shift = 0)
{
    QwDataExShape shape;
    shape.elements = 2;
    shape.groups = 1;
    shape.fft = true;
    shape.fft_points = lines;
    QW_DATA_EX ex = *QW_DATA_EX::Create(shape);
    ex.set(qwdataex::fft_group_count, 1u);
    ex.set(qwdataex::fft_motor_count, 0, 0u);
    for (std::uint32_t e = 0; e < 2; ++e) {
        std::vector<float> u(lines);
        for (std::uint32_t k = 0; k < lines; ++k)
            u[k] = static_cast<float>(1 + k % 7 + e) + shift;
        u[40] = 9.5f;
        u[12] = 9.0f;
        ex.set(qwdataex::fft_channel_count, e, lines);
        ex.set(qwdataex::fft_channel(QwFftChannelArray::u), e, std::span<const float>(u));
    }
    return ex;
}

// What the display asked its host for with request 2 (the mode record's data).
std::vector<FftModeData>& ModesSent()
{
    static std::vector<FftModeData> modes;
    return modes;
}
std::int32_t RecordRequest(std::int32_t code, void* arg)
{
    if (code == displayrequest::kMode && arg) {
        const auto* record = static_cast<const DisplayModeRecord*>(arg);
        EXPECT_EQ(record->kind, 1);
        if (record->data)
            ModesSent().push_back(*static_cast<const FftModeData*>(record->data));
    }
    return 0;
}

class Fixture {
public:
    // defaults fills the defaults store before the display is made.
    explicit Fixture(const std::function<void(CFftConfiger&)>& defaults = {})
    {
        std::string pattern = (fs::temp_directory_path() / "speculaXXXXXX").string();
        m_folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        store = std::make_unique<TinyXMLConfiger>(m_folder + "/display.xml");
        defaultStore = std::make_unique<TinyXMLConfiger>(m_folder + "/default.xml");
        host.defaultSettings = defaultStore.get();
        host.Request = &RecordRequest;
        ModesSent().clear();
        if (defaults) {
            CFftConfiger d(nullptr, &host);
            d.SetStore(defaultStore.get());
            d.InitTraces(4);
            defaults(d);
            d.Save();
        }
        window.resize(800, 600);
        record = *QwInfo::Create(2, 1);
        record.set(qwinfo::client_width, 800u);
        record.set(qwinfo::client_height, 600u);
        record.set(qwinfo::main_wnd_handle, terminal::HostWindowNumber(&window));
        record.set(qwinfo::v_range, 0, 15.0f);
        host.currentSettings = store.get();
        display = std::make_unique<CFftSubDisplayImpl>(&host, &record);
        dlg = display->Dialog();
        dlg->SetClock([this] { return now; });
        EXPECT_EQ(display->Show(&record), 0);
    }
    ~Fixture()
    {
        display.reset();
        store.reset();
        defaultStore.reset();
        fs::remove_all(m_folder);
    }

    // 0 when the display took the update; event is the waveform block's trigger word.
    int Offer(std::uint32_t kind, const QW_DATA_EX& ex, std::uint32_t event = 0)
    {
        QW_DATA_HDR header = QW_DATA_HDR::Create(2);
        header.set(qwdatahdr::current_meas_mode, kind);
        QW_DATA wave = *QW_DATA::Create(2, 16);
        wave.set(qwdata::flag, event);
        return display->OnData(&header, &wave, &ex);
    }
    // Offer's answer to an FFT update of kind 128 (10000 points), which the window thread then draws.
    int Draw(const QW_DATA_EX& ex, std::uint32_t event = 0)
    {
        const int taken = Offer(128, ex, event);
        dlg->Redraw();
        return taken;
    }
    // Both cursors shown, C1 following trace first at line firstLine and C2 trace second at secondLine
    // (stored, not yet applied).
    void ShowCursors(int first, std::uint32_t firstLine, int second, std::uint32_t secondLine)
    {
        CFftConfiger& s = dlg->Settings();
        s.SetCursorShow(1);
        s.SetCursorTrace(0, first);
        s.SetCursorTrace(1, second);
        s.SetCursorPos(0, firstLine);
        s.SetCursorPos(1, secondLine);
    }

    // Runs the window thread's events until `done` holds (posted notices, the deferred rebuild).
    void RunUntil(const std::function<bool()>& done)
    {
        QEventLoop loop;
        QTimer poll, limit;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        poll.start(5);
        limit.start(5000);
        if (!done())
            loop.exec();
    }
    // A command of the settings channel with one block.
    template <class Block> int Command(int code, Block& block)
    {
        std::uint32_t size = sizeof block;
        return display->OnEvent(0, code, &block, &size);
    }

    std::string m_folder;
    std::unique_ptr<TinyXMLConfiger> store;
    std::unique_ptr<TinyXMLConfiger> defaultStore;
    QWidget window;
    QwInfo record = *QwInfo::Create(2, 1);
    DisplayHostTable host;
    std::unique_ptr<CFftSubDisplayImpl> display;
    CFftDisplayDlg* dlg = nullptr;
    std::uint32_t now = 10000;
};

} // namespace

TEST(FftDisplay, TakesOneUpdateEvery500MsOfTheKindItsPointsAskFor)
{
    Fixture f;
    const QW_DATA_EX small = MakeSpectra(10000), large = MakeSpectra(100000);
    EXPECT_EQ(f.Offer(128, small), 0);
    f.dlg->Redraw(); // the window thread takes it
    f.now += 300;
    EXPECT_EQ(f.Offer(128, small), 1) << "300 ms after a taken one";
    f.now += 300;
    EXPECT_EQ(f.Offer(128, small), 0) << "600 ms after it";
    f.dlg->Redraw();
    f.now += 600;
    EXPECT_EQ(f.Offer(129, large), 1) << "100000 lines while the points ask for 10000";
    EXPECT_EQ(f.Offer(131, small), 1) << "not an FFT update";

    // The trigger (automatic, no events) takes a block once its hold-off of a second is over.
    f.now += 1100;
    f.dlg->Settings().SetPoints(1);
    f.dlg->ApplySettings();
    EXPECT_EQ(f.Offer(128, small), 1);
    EXPECT_EQ(f.Offer(129, large), 0);
    f.dlg->Redraw();
    // The range follows the 100000 points when it is set so; the graph holds those lines.
    f.dlg->Settings().SetDisplayRange(0, 100000);
    f.dlg->ApplySettings();
    f.now += 1100;
    EXPECT_EQ(f.Offer(129, large), 0);
    f.dlg->Redraw();
    EXPECT_EQ(f.dlg->Graph(0)->Trace()->SampleCount(), 100000u);

    // A frame offered while one waits is dropped by the buffer, not lost from the count.
    f.now += 600;
    EXPECT_EQ(f.Offer(129, large), 0);
    f.now += 600;
    EXPECT_EQ(f.Offer(129, large), 1);
    EXPECT_EQ(f.dlg->Buffer().GetDropped(), 1u);
}

TEST(FftDisplay, EachGraphDrawsItsFirstShownTraceOverTheDisplayRange)
{
    Fixture f;
    CFftConfiger& s = f.dlg->Settings();
    s.SetFormat(1); // two graphs
    s.SetTraceGraph(0, 0);
    s.SetTraceShown(0, 0); // FFT1 hidden: graph 1 draws FFT2
    s.SetTraceGraph(1, 0);
    s.SetTraceSource(1, 1, 1); // U2
    s.SetTraceGraph(2, 1);     // FFT3 on U1 in graph 2
    s.SetTraceGraph(3, 1);
    s.SetDisplayRange(10, 50);
    f.dlg->ApplySettings();
    EXPECT_EQ(f.dlg->GraphTrace(0), 1);
    EXPECT_EQ(f.dlg->GraphTrace(1), 2);
    EXPECT_EQ(f.dlg->Graph(2), nullptr);
    EXPECT_EQ(f.dlg->Graph(0)->Trace()->GetName(), "FFT2 U2");

    ASSERT_EQ(f.Draw(MakeSpectra(10000)), 0);
    const glgraph::CWaveSingleGraphGL* u2 = f.dlg->Graph(0)->Trace();
    ASSERT_EQ(u2->SampleCount(), 41u);
    EXPECT_EQ(u2->Offset(), 10.0);
    for (std::uint32_t k = 10; k <= 50; ++k) {
        const double expected = k == 40 ? 9.5 : k == 12 ? 9.0 : 1 + k % 7 + 1;
        EXPECT_EQ(u2->Samples()[k - 10], expected) << "line " << k;
    }
    // The ten largest of lines 10 .. 50 of U2: 9.5 at 40, 9 at 12, then the 8s (k % 7 == 6) from 13 on.
    const TenLines& top = f.dlg->Peaks(0);
    EXPECT_EQ(top.lines[0] + 10, 40u);
    EXPECT_EQ(top.lines[1] + 10, 12u);
    EXPECT_EQ(top.lines[2] + 10, 13u);
    EXPECT_EQ(top.values[2], 8.0);
    EXPECT_EQ(f.dlg->Graph(1)->Trace()->Samples()[0], 1 + 10 % 7);
    EXPECT_EQ(f.dlg->Chart(0), nullptr) << "chart off";

    // FFT2's chart on: it lists the frequencies (10 Hz a line) and values of those ten lines.
    s.SetTraceChart(1, 1);
    f.dlg->ApplySettings();
    ASSERT_NE(f.dlg->Chart(0), nullptr);
    f.now += 1100;
    ASSERT_EQ(f.Draw(MakeSpectra(10000)), 0);
    const std::vector<histogram::ListEntry>& chart = f.dlg->Chart(0)->Values();
    ASSERT_EQ(chart.size(), 10u);
    EXPECT_EQ(chart[0].order, 400);
    EXPECT_EQ(chart[0].value, 9.5);
    EXPECT_EQ(chart[1].order, 120);
    EXPECT_EQ(chart[2].order, 130);

    // Saved with every change.
    EXPECT_EQ(f.store->GetInt(f.store->GetDisplay("Specula"), "Format", -1), 1);
}

// What a read-out's cursor reads off its source: the sample there, or nothing (NaN).
double Reads(IQwCursorSource* source, bool cursorB)
{
    double v = 0;
    if (!source || !(cursorB ? source->GetCursorValueB(&v) : source->GetCursorValueA(&v)))
        return std::nan("");
    return v;
}

TEST(FftDisplay, TheCursorReadoutFollowsTheTracesItsCursorsFollowByFrequency)
{
    Fixture f;
    CFftConfiger& s = f.dlg->Settings();
    s.SetVerticalScale(1);
    f.ShowCursors(0, 40, 0, 12);
    f.dlg->ApplySettings();
    ASSERT_EQ(f.Draw(MakeSpectra(10000)), 0);
    CLogCursorWnd* readout = f.dlg->CursorWnd();
    ASSERT_NE(readout, nullptr);
    EXPECT_FALSE(readout->isHidden());
    glgraph::CWaveSingleGraphGL* wave = f.dlg->Graph(0)->Wave(0);
    EXPECT_EQ(readout->GetSourceA(), wave);
    EXPECT_EQ(readout->GetSourceB(), wave);
    // 10000 points: 10 Hz a line. The cursors stand on the lines' own values (9.5 V at line 40, 9 V at 12).
    EXPECT_EQ(readout->PositionA(), 400);
    EXPECT_EQ(readout->PositionB(), 120);
    EXPECT_EQ(Reads(wave, false), 9.5);
    EXPECT_EQ(Reads(wave, true), 9.0);
    // The graph's logarithmic scale is the settings' one: four decades, from the top over 10000.
    double top = 0, bottom = 0, settingsTop = 0, settingsBottom = 0;
    ASSERT_TRUE(wave->LogarithmicScale(top, bottom));
    ASSERT_TRUE(s.GetTraceTop(0, &settingsTop));
    ASSERT_TRUE(s.GetTraceBottom(0, &settingsBottom));
    EXPECT_DOUBLE_EQ(top, settingsTop);
    EXPECT_DOUBLE_EQ(bottom, settingsBottom);
    EXPECT_DOUBLE_EQ(bottom, top / 10000);
    const std::vector<std::string> lines = readout->ReadoutLines(0);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3], "X+:   400.0 Hz");
    EXPECT_EQ(lines[4], "Xx:   120.0 Hz");
    EXPECT_EQ(lines[5], "ΔX:   -280.0 Hz");
    EXPECT_EQ(lines[6], "1/ΔX: -0.004");
    // 100000 points: 1 Hz a line.
    s.SetPoints(1);
    f.dlg->OnSettingChanged(10, -1);
    EXPECT_EQ(readout->PositionA(), 40);
    // Cursors that follow hidden traces have no source; cursors off hide the read-out.
    s.SetCursorTrace(0, 2);
    s.SetCursorTrace(1, 3);
    s.SetTraceShown(2, 0);
    s.SetTraceShown(3, 0);
    f.dlg->ApplySettings();
    EXPECT_EQ(readout->GetSourceA(), nullptr);
    EXPECT_EQ(readout->GetSourceB(), nullptr);
    s.SetCursorShow(0);
    f.dlg->ApplySettings();
    EXPECT_TRUE(readout->isHidden());
}

TEST(FftDisplay, EachCursorReadsTheTraceItFollowsInWhicheverGraph)
{
    // Two graphs, FFT1 on U1 in the first and FFT2 on U2 in the second; C1 follows FFT1, C2 FFT2.
    Fixture f;
    CFftConfiger& s = f.dlg->Settings();
    s.SetFormat(1);
    s.SetTraceGraph(1, 1);
    s.SetTraceSource(1, 1, 1);
    s.SetTraceShown(2, 0);
    s.SetTraceShown(3, 0);
    f.ShowCursors(0, 40, 1, 13);
    f.dlg->ApplySettings();
    ASSERT_EQ(f.Draw(MakeSpectra(10000)), 0);
    glgraph::CWaveGraphGL* first = f.dlg->Graph(0);
    glgraph::CWaveGraphGL* second = f.dlg->Graph(1);
    ASSERT_TRUE(first && second);
    CLogCursorWnd* readout = f.dlg->CursorWnd();
    ASSERT_NE(readout, nullptr);
    // C2 reads U2 in the second graph (line 13 of element 2 is 1 + 13 % 7 + 1); U1 carries no cursor B.
    EXPECT_EQ(readout->GetSourceA(), first->Wave(0));
    EXPECT_EQ(readout->GetSourceB(), second->Wave(0));
    EXPECT_EQ(first->Wave(0)->CursorB(), nullptr);
    EXPECT_EQ(Reads(second->Wave(0), true), 8.0);
    // A graph left without a shown trace keeps no cursor.
    s.SetTraceShown(1, 0);
    f.dlg->ApplySettings();
    EXPECT_EQ(readout->GetSourceB(), nullptr);
    s.SetTraceShown(1, 1);
    // Both cursors on FFT1.
    s.SetCursorTrace(1, 0);
    f.dlg->ApplySettings();
    EXPECT_EQ(readout->GetSourceA(), first->Wave(0));
    EXPECT_EQ(readout->GetSourceB(), first->Wave(0));
    EXPECT_EQ(f.dlg->Graph(1)->Wave(0)->CursorA(), nullptr);
}

TEST(FftDisplay, TheReadoutStandsRightInTheGraphAreaClearOfTheLastGraphsChart)
{
    // Per cent of the area: left and right of its width, top and bottom of its height.
    struct Case {
        int format;
        QSize area;
        bool chart;
        QRect place;
    } cases[] = {
        {0, {1000, 400}, false, QRect(800, 0, 200, 400)},  {0, {1000, 400}, true, QRect(600, 0, 200, 400)},
        {1, {1000, 600}, true, QRect(620, 210, 200, 390)}, {2, {1000, 800}, false, QRect(800, 280, 200, 520)},
        {5, {1000, 800}, false, QRect(0, 0, 1000, 800)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FftCursorRect(c.format, QRect(QPoint(0, 0), c.area), c.chart), c.place)
            << c.format << " " << c.chart;
}

TEST(FftDisplay, EveryShownTraceOfAGraphIsDrawnAndCursorsReadTheTraceTheyFollow)
{
    // Two graphs: FFT1 on U1 and FFT2 on U2 in the first, FFT3 on U2 in the second, FFT4 hidden there.
    Fixture f;
    CFftConfiger& s = f.dlg->Settings();
    s.SetFormat(1);
    s.SetTraceGraph(0, 0);
    s.SetTraceGraph(1, 0);
    s.SetTraceSource(1, 1, 1);
    s.SetTraceGraph(2, 1);
    s.SetTraceSource(2, 1, 1);
    s.SetTraceGraph(3, 1);
    s.SetTraceShown(3, 0);
    s.SetDisplayRange(0, 60);
    f.ShowCursors(0, 13, 1, 13);
    f.dlg->ApplySettings();
    EXPECT_EQ(f.dlg->GraphTraces(0), (std::vector<int>{0, 1}));
    EXPECT_EQ(f.dlg->GraphTraces(1), (std::vector<int>{2}));
    glgraph::CWaveGraphGL* first = f.dlg->Graph(0);
    ASSERT_EQ(first->WaveCount(), 2u);
    EXPECT_EQ(first->Wave(0)->GetName(), "FFT1 U1");
    EXPECT_EQ(first->Wave(1)->GetName(), "FFT2 U2");
    EXPECT_EQ(first->Wave(1)->GetColour(), CFftConfiger::kDefaultColours[1]);
    EXPECT_EQ(f.dlg->Graph(1)->WaveCount(), 1u);

    ASSERT_EQ(f.Draw(MakeSpectra(10000)), 0);
    // Element e's U line k is 1 + k % 7 + e (9.5 at 40, 9 at 12).
    for (std::size_t w = 0; w < 2; ++w) {
        const std::vector<double>& lines = first->Wave(w)->Samples();
        ASSERT_EQ(lines.size(), 61u);
        for (std::uint32_t k : {0u, 5u, 13u, 59u})
            EXPECT_EQ(lines[k], 1.0 + k % 7 + w) << "wave " << w << " line " << k;
        EXPECT_EQ(lines[40], 9.5);
    }
    // Both cursors in the first graph at line 13: C1 reads U1 (7 V), C2 reads U2 (8 V).
    EXPECT_EQ(Reads(first->Wave(0), false), 7.0);
    EXPECT_EQ(Reads(first->Wave(1), true), 8.0);
    EXPECT_EQ(f.dlg->Graph(1)->Wave(0)->CursorB(), nullptr);

    // Line spectra drawn as points; a bar spectrum is bars whatever the interpolation.
    using Wave = glgraph::CWaveSingleGraphGL;
    EXPECT_EQ(first->Wave(1)->DrawMode(), Wave::kLine);
    s.SetInterpolation(1);
    f.dlg->ApplySettings();
    EXPECT_EQ(first->Wave(1)->DrawMode(), Wave::kPoints);
    s.SetSpectrumType(1);
    f.dlg->ApplySettings();
    EXPECT_EQ(first->Wave(1)->DrawMode(), Wave::kBars);

    // Hiding FFT2 leaves the first graph one wave.
    s.SetTraceShown(1, 0);
    f.dlg->ApplySettings();
    EXPECT_EQ(first->WaveCount(), 1u);
    EXPECT_EQ(f.dlg->CursorWnd()->GetSourceB(), nullptr) << "C2 followed FFT2";
}

TEST(FftDisplay, SettingsChannelReadsAndWritesEverySettingAndAppliesOnRequest)
{
    Fixture f;
    CFftConfiger& s = f.dlg->Settings();
    using terminal::SettingIndexed;
    using terminal::SettingPair;
    s.SetFormat(2); // four graphs to place traces in (the layout stays of format 0 until applied)
    // A trace's settings: {trace, value} written with 256 + n, read back with n.
    struct Indexed {
        int n;
        int trace;
        int value;
    };
    for (const Indexed& c : {Indexed{3, 1, 0}, Indexed{4, 2, 3}, Indexed{5, 3, 6}, Indexed{8, 0, 1}}) {
        SettingIndexed w{c.trace, c.value};
        EXPECT_EQ(f.Command(256 + c.n, w), 1) << c.n;
        SettingIndexed r{c.trace, -7};
        EXPECT_EQ(f.Command(c.n, r), 1) << c.n;
        EXPECT_EQ(r.value, c.value) << c.n;
    }
    FftSource source;
    s.GetTraceSource(3, &source);
    EXPECT_EQ(FftSourceName(source), "P2") << "index 6 of U1 I1 P1 Q1 U2 I2 P2";
    SettingIndexed outside{4, 1};
    EXPECT_EQ(f.Command(259, outside), 0) << "a fifth trace";

    // The options, one int each.
    struct Option {
        int n;
        int value;
        std::function<int()> stored;
    };
    const Option options[] = {
        {9, 2, [&] { return s.GetFormat(); }},        {10, 1, [&] { return s.GetPoints(); }},
        {11, 3, [&] { return s.GetWindow(); }},       {13, 1, [&] { return s.GetVerticalScale(); }},
        {14, 1, [&] { return s.GetTriggerMode(); }},  {15, 3, [&] { return s.GetTriggerSource(); }},
        {16, 2, [&] { return s.GetTriggerSlope(); }}, {18, 1, [&] { return s.GetInterpolation(); }},
        {19, 2, [&] { return s.GetGraticule(); }},    {20, 0, [&] { return s.GetScaleValue(); }},
        {21, 1, [&] { return s.GetSpectrumType(); }}, {22, 1, [&] { return s.GetCursorShow(); }}};
    for (const Option& o : options) {
        std::int32_t w = o.value;
        EXPECT_EQ(f.Command(256 + o.n, w), 1) << o.n;
        EXPECT_EQ(o.stored(), o.value) << o.n;
        std::int32_t r = -7;
        EXPECT_EQ(f.Command(o.n, r), 1) << o.n;
        EXPECT_EQ(r, o.value) << o.n;
    }
    // The last trigger source of two elements (U1 I1 U2 I2, then the trigger input) is stored as -1.
    std::int32_t input = 4;
    EXPECT_EQ(f.Command(271, input), 1);
    EXPECT_EQ(s.GetTriggerSource(), -1);
    float level = 0.25f;
    EXPECT_EQ(f.Command(273, level), 1);
    float levelRead = 0;
    EXPECT_EQ(f.Command(17, levelRead), 1);
    EXPECT_FLOAT_EQ(levelRead, 0.25f);
    SettingPair range{100, 900};
    EXPECT_EQ(f.Command(268, range), 1);
    SettingPair rangeRead;
    EXPECT_EQ(f.Command(12, rangeRead), 1);
    EXPECT_EQ(rangeRead.first, 100);
    EXPECT_EQ(rangeRead.second, 900);
    SettingIndexed cursor{1, 2};
    EXPECT_EQ(f.Command(279, cursor), 1);
    SettingIndexed at{1, 450};
    EXPECT_EQ(f.Command(280, at), 1);
    std::int32_t followed = 0;
    std::uint32_t position = 0;
    s.GetCursorTrace(1, &followed);
    s.GetCursorPos(1, &position);
    EXPECT_EQ(followed, 2);
    EXPECT_EQ(position, 450u);
    // A block of another size runs nothing.
    std::int64_t wide = 1;
    EXPECT_EQ(f.Command(265, wide), 0);
    EXPECT_EQ(s.GetFormat(), 2);

    // Labels: written whole, read back cut between characters to the caller's buffer.
    const char* label = "电压 A";
    terminal::SettingText text{2, label};
    EXPECT_EQ(f.Command(262, text), 1);
    char buffer[260];
    terminal::SettingTextQuery query{2, buffer, sizeof buffer};
    EXPECT_EQ(f.Command(6, query), 1);
    EXPECT_STREQ(buffer, label);
    EXPECT_EQ(query.length, std::strlen(label));
    char small[5]; // room for one three-byte character, not two
    terminal::SettingTextQuery cut{2, small, sizeof small};
    EXPECT_EQ(f.Command(6, cut), 1);
    EXPECT_STREQ(small, "电");

    // A write changes the stored value only: format 2 was written above, and the one graph of format 0
    // stays until apply 9 lays the four graphs out.
    EXPECT_EQ(f.dlg->Graph(1), nullptr) << "not applied yet";
    SettingPair apply{9, -1};
    EXPECT_EQ(f.Command(281, apply), 1);
    f.RunUntil([&] { return f.dlg->Graph(3) != nullptr; });
    EXPECT_NE(f.dlg->Graph(3), nullptr);
    EXPECT_EQ(f.store->GetInt(f.store->GetDisplay("Specula"), "Format", -1), 2) << "saved by the notice";

    // The zoom is a double beside the trace: 263 sets it and the trace's wave takes it.
    terminal::SettingIndexedReal zoom;
    zoom.index = 1;
    zoom.value = 2.5;
    s.SetTraceGraph(1, 0);
    s.SetTraceShown(1, 1);
    s.SetTraceSource(1, 1, 0);
    EXPECT_EQ(f.Command(263, zoom), 1);
    terminal::SettingIndexedReal zoomRead;
    zoomRead.index = 1;
    EXPECT_EQ(f.Command(7, zoomRead), 1);
    EXPECT_EQ(zoomRead.value, 2.5);
    double top = 0;
    s.GetTraceTop(1, &top);
    // Graph 1 then draws FFT1, FFT2 and FFT4 (FFT3 went to graph 4): FFT2 is its second wave.
    const std::vector<int> drawn{0, 1, 3};
    f.RunUntil([&] { return f.dlg->GraphTraces(0) == drawn; });
    ASSERT_EQ(f.dlg->GraphTraces(0), drawn);
    EXPECT_NEAR(f.dlg->Graph(0)->Wave(1)->Upper(), top / 2.5, 1e-9);
    zoom.value = -1;
    EXPECT_EQ(f.Command(263, zoom), 0) << "no zoom below zero";
}

TEST(FftDisplay, PlacementChangesAreRebuiltOnce400MsAfterTheLast)
{
    Fixture f;
    int rebuilt = 0;
    f.dlg->SetRebuildObserver([&] { ++rebuilt; });
    terminal::SettingPair apply{1, -1};
    EXPECT_EQ(f.Command(281, apply), 1);
    EXPECT_EQ(f.Command(281, apply), 1);
    QCoreApplication::processEvents(); // both notices arrive
    EXPECT_TRUE(f.dlg->TaskWaiting());
    EXPECT_EQ(rebuilt, 0);
    f.RunUntil([&] { return rebuilt > 0; });
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilt, 1);
    EXPECT_FALSE(f.dlg->TaskWaiting());

    // A record change of a range while shown rebuilds the traces; while hidden it changes nothing.
    std::array<float, 16> range;
    range.fill(600.0f);
    f.display->OnChange(3, range.data());
    f.RunUntil([&] { return rebuilt == 2; });
    EXPECT_EQ(rebuilt, 2);
    f.display->Hide();
    f.display->OnChange(3, range.data());
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.dlg->TaskWaiting());
}

TEST(FftDisplay, ModeRecordTellsPointsAndWindowOnEveryShowAndOnTheirChanges)
{
    Fixture f;
    // The fixture's Show: 10000 points, rectangular window.
    ASSERT_EQ(ModesSent().size(), 1u);
    EXPECT_EQ(ModesSent()[0].points, 0);
    EXPECT_EQ(ModesSent()[0].window, 1);
    // Hanning, then Hamming: each change once, window codes 2 and 3.
    for (std::int32_t window : {1, 2}) {
        EXPECT_EQ(f.Command(267, window), 1);
        terminal::SettingPair apply{11, -1};
        f.Command(281, apply);
        const std::size_t before = ModesSent().size();
        f.RunUntil([&] { return ModesSent().size() > before; });
    }
    ASSERT_EQ(ModesSent().size(), 3u);
    EXPECT_EQ(ModesSent()[2].window, 3);
    // Applied again unchanged: nothing sent; points 200K: sent with flag 1.
    terminal::SettingPair again{11, -1};
    f.Command(281, again);
    QCoreApplication::processEvents();
    EXPECT_EQ(ModesSent().size(), 3u);
    std::int32_t points = 1;
    f.Command(266, points);
    terminal::SettingPair applyPoints{10, -1};
    f.Command(281, applyPoints);
    f.RunUntil([&] { return ModesSent().size() == 4; });
    ASSERT_EQ(ModesSent().size(), 4u);
    EXPECT_EQ(ModesSent()[3].points, 1);
    EXPECT_EQ(ModesSent()[3].window, 3);
    // Shown again with nothing changed: sent all the same; hidden: never.
    f.display->Hide();
    std::int32_t flat = 4;
    f.Command(267, flat);
    f.dlg->SendModeState(false);
    EXPECT_EQ(ModesSent().size(), 4u);
    std::int32_t hamming = 2;
    f.Command(267, hamming);
    EXPECT_EQ(f.display->Show(&f.record), 0);
    ASSERT_EQ(ModesSent().size(), 5u);
}

TEST(FftDisplay, SetRecordTakesTheDefaultsStoreAsTheCurrentSettings)
{
    Fixture f([](CFftConfiger& d) {
        d.SetFormat(2);
        d.SetTraceLabel(1, "默认 二");
        d.SetDisplayRange(20, 500);
    });
    CFftConfiger& s = f.dlg->Settings();
    EXPECT_EQ(s.GetFormat(), 0) << "the current store is empty";
    EXPECT_EQ(f.dlg->Defaults().GetFormat(), 2);
    EXPECT_EQ(f.display->SetRecord(nullptr), 0);
    EXPECT_EQ(f.display->SetRecord(&f.record), 1);
    std::string label;
    s.GetTraceLabel(1, &label);
    EXPECT_EQ(label, "默认 二");
    std::uint32_t start = 0, end = 0;
    s.GetDisplayRange(&start, &end);
    EXPECT_EQ(start, 20u);
    EXPECT_EQ(end, 500u);
    // The notices lay out the four graphs and save the taken settings.
    f.RunUntil([&] { return f.dlg->Graph(3) != nullptr; });
    EXPECT_NE(f.dlg->Graph(3), nullptr);
    EXPECT_EQ(f.store->GetInt(f.store->GetDisplay("Specula"), "Format", -1), 2);
}

TEST(FftDisplay, InNormalTriggerModeTheTriggeredBlockStaysUntilATriggerSettingChanges)
{
    Fixture f;
    std::int32_t normal = 1;
    ASSERT_EQ(f.Command(270, normal), 1);
    const auto drawn = [&] {
        const std::vector<double>& lines = f.dlg->Graph(0)->Trace()->Samples();
        return lines.size() > 20 ? lines[20] : -1.0; // line 20 of U1: 1 + 20 % 7 plus the frame's shift
    };
    // No event: nothing is drawn however long the wait.
    ASSERT_EQ(f.Draw(MakeSpectra(10000, 0), 0), 0);
    EXPECT_EQ(drawn(), -1.0);
    // The block with the event is drawn, and stays while later ones arrive, with or without events.
    for (const auto& [shift, event] : {std::pair{10.0f, 1u}, {20.0f, 1u}, {30.0f, 0u}}) {
        f.now += 600;
        ASSERT_EQ(f.Draw(MakeSpectra(10000, shift), event), 0);
        EXPECT_EQ(drawn(), 7.0 + 10) << "after the block shifted by " << shift;
    }
    // A new slope rearms the trigger: the next block with an event is drawn.
    std::int32_t falling = 1;
    ASSERT_EQ(f.Command(272, falling), 1);
    f.now += 600;
    ASSERT_EQ(f.Draw(MakeSpectra(10000, 40), 1), 0);
    EXPECT_EQ(drawn(), 7.0 + 40);

    // Automatic mode draws the later blocks as they come.
    std::int32_t automatic = 0;
    ASSERT_EQ(f.Command(270, automatic), 1);
    for (float shift : {50.0f, 60.0f}) {
        f.now += 1100;
        ASSERT_EQ(f.Draw(MakeSpectra(10000, shift), 1), 0);
        EXPECT_EQ(drawn(), 7.0 + shift);
    }
}
