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

#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("SpeculaTests"));

namespace fs = std::filesystem;

// An FFT update of kind `kind` for two elements and one group: element e's U line k is 1 + k % 7 + e,
// except line 40 (9.5) and line 12 (9.0).
QW_DATA_EX MakeSpectra(std::uint32_t lines)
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
            u[k] = static_cast<float>(1 + k % 7 + e);
        u[40] = 9.5f;
        u[12] = 9.0f;
        ex.set(qwdataex::fft_channel_count, e, lines);
        ex.set(qwdataex::fft_channel(QwFftChannelArray::u), e, std::span<const float>(u));
    }
    return ex;
}

class Fixture {
public:
    Fixture()
    {
        std::string pattern = (fs::temp_directory_path() / "speculaXXXXXX").string();
        m_folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        store = std::make_unique<TinyXMLConfiger>(m_folder + "/display.xml");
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
        fs::remove_all(m_folder);
    }

    // 0 when the display took the update.
    int Offer(std::uint32_t kind, const QW_DATA_EX& ex)
    {
        QW_DATA_HDR header = QW_DATA_HDR::Create(2);
        header.set(qwdatahdr::current_meas_mode, kind);
        const QW_DATA wave = *QW_DATA::Create(2, 16);
        return display->OnData(&header, &wave, &ex);
    }

    std::string m_folder;
    std::unique_ptr<TinyXMLConfiger> store;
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

    ASSERT_EQ(f.Offer(128, MakeSpectra(10000)), 0);
    f.dlg->Redraw();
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
    ASSERT_EQ(f.Offer(128, MakeSpectra(10000)), 0);
    f.dlg->Redraw();
    const std::vector<histogram::ListEntry>& chart = f.dlg->Chart(0)->Values();
    ASSERT_EQ(chart.size(), 10u);
    EXPECT_EQ(chart[0].order, 400);
    EXPECT_EQ(chart[0].value, 9.5);
    EXPECT_EQ(chart[1].order, 120);
    EXPECT_EQ(chart[2].order, 130);

    // Saved with every change.
    EXPECT_EQ(f.store->GetInt(f.store->GetDisplay("Specula"), "Format", -1), 1);
}

TEST(FftDisplay, CursorsReadTheMeasuredLineByFrequencyAlsoOnALogarithmicScale)
{
    Fixture f;
    CFftConfiger& s = f.dlg->Settings();
    s.SetVerticalScale(1);
    s.SetCursorShow(1);
    s.SetCursorTrace(0, 0);
    s.SetCursorTrace(1, 0);
    s.SetCursorPos(0, 40);
    s.SetCursorPos(1, 12);
    f.dlg->ApplySettings();
    ASSERT_EQ(f.Offer(128, MakeSpectra(10000)), 0);
    f.dlg->Redraw();
    glgraph::CWaveGraphGL* graph = f.dlg->Graph(0);
    EXPECT_TRUE(graph->CursorsShown());
    EXPECT_EQ(graph->CursorA(), 40);
    // The graph keeps the measured values and draws their logarithm: the read-out is the line's own value
    // (9.5 V at line 40, 10 Hz a line), not one converted from a position on the scale.
    EXPECT_EQ(graph->CursorText(40), "400 Hz  9.500 V");
    EXPECT_EQ(graph->CursorText(12), "120 Hz  9.000 V");
    // Cursors that follow another trace's graph stand elsewhere.
    s.SetCursorTrace(0, 2);
    s.SetCursorTrace(1, 3);
    f.dlg->ApplySettings();
    EXPECT_FALSE(graph->CursorsShown());
}

TEST(FftDisplay, EachGraphShowsOnlyTheCursorsThatFollowItsTrace)
{
    // Two graphs, FFT1 on U1 in the first and FFT2 on U2 in the second; C1 follows FFT1, C2 FFT2.
    Fixture f;
    CFftConfiger& s = f.dlg->Settings();
    s.SetFormat(1);
    s.SetTraceGraph(1, 1);
    s.SetTraceSource(1, 1, 1);
    s.SetTraceShown(2, 0);
    s.SetTraceShown(3, 0);
    s.SetCursorShow(1);
    s.SetCursorTrace(0, 0);
    s.SetCursorTrace(1, 1);
    s.SetCursorPos(0, 40);
    s.SetCursorPos(1, 12);
    f.dlg->ApplySettings();
    ASSERT_EQ(f.Offer(128, MakeSpectra(10000)), 0);
    f.dlg->Redraw();
    glgraph::CWaveGraphGL* first = f.dlg->Graph(0);
    glgraph::CWaveGraphGL* second = f.dlg->Graph(1);
    ASSERT_TRUE(first && second);
    // C2 reads U2 in the second graph (line 12 of element 2 is 9.0 V there too, line 13 is 1 + 13 % 7 + 1);
    // the first graph, which draws U1, must not read C2 off U1.
    EXPECT_TRUE(first->CursorShown(0));
    EXPECT_FALSE(first->CursorShown(1));
    EXPECT_FALSE(second->CursorShown(0));
    EXPECT_TRUE(second->CursorShown(1));
    EXPECT_EQ(second->CursorText(13), "130 Hz  8.000 V");
    // A graph left without a shown trace keeps no cursor.
    s.SetTraceShown(1, 0);
    f.dlg->ApplySettings();
    EXPECT_FALSE(second->CursorShown(1));
    s.SetTraceShown(1, 1);
    // Both cursors on FFT1: both in the first graph, none in the second.
    s.SetCursorTrace(1, 0);
    f.dlg->ApplySettings();
    EXPECT_TRUE(first->CursorShown(0));
    EXPECT_TRUE(first->CursorShown(1));
    EXPECT_FALSE(second->CursorShown(0));
    EXPECT_FALSE(second->CursorShown(1));
}
