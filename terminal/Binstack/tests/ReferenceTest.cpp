// The histogram display against the simulator's own blocks: the header and extended blocks of a simulated
// four-element QW760 go over the real stack into a shown display whose trace 1 shows U of element 2. Its
// bars, its list of the ten largest orders and its first cursor read-out are checked against what
// histogram_reference.py works out with numpy from the same instrument's bytes, read on a link of its own:
// for an order range within the update's entries, one reaching beyond them and one over all of them.
#include "app/scpi/QW760SCPIComm.h"
#include "app/shell/services/DisplayConfiger.h"
#include "base/records/QwInfo.h"
#include "comm/TransportParams.h"
#include "terminal/Binstack/HistogramDlg.h"
#include "terminal/HostWindow.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("BinstackReferenceTests"));

class MemoryStore final : public DisplayConfiger {
public:
    std::map<std::string, std::string> values;
    int GetDisplay(const char*) override { return 1; }
    bool HasSetting(int, const char* name) override { return values.count(name) != 0; }
    bool GetBool(int, const char*, bool def) override { return def; }
    char GetChar(int, const char*, char def) override { return def; }
    int GetInt(int, const char* name, int def) override
    {
        return values.count(name) ? std::atoi(values[name].c_str()) : def;
    }
    double GetDouble(int, const char*, double def) override { return def; }
    ConfigString* GetString(int, const char*, const char*) override { return nullptr; }
    bool SetBool(int, const char*, bool) override { return true; }
    bool SetChar(int, const char*, char) override { return false; }
    bool SetInt(int, const char* name, int v) override { return values[name] = std::to_string(v), true; }
    bool SetDouble(int, const char*, double) override { return false; }
    bool SetString(int, const char* name, const char* v) override { return values[name] = v, true; }
    bool Save() override { return true; }
};

constexpr const char* kAddress = "127.0.3.193";

// The reference's lines, by their first word.
std::map<std::string, std::string> RunReference(int port, int start, int end, int cursorA, int cursorB,
                                                const std::string& range)
{
    const std::string command = std::string("/usr/bin/python3 ") + ORVIX_HISTOGRAM_REFERENCE + " " +
                                kAddress + " " + std::to_string(port) + " 2 " + std::to_string(start) + " " +
                                std::to_string(end) + " " + std::to_string(cursorA) + " " +
                                std::to_string(cursorB) + " " + range;
    std::map<std::string, std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    char buffer[1 << 16];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        const std::size_t blank = line.find(' ');
        if (blank != std::string::npos)
            lines[line.substr(0, blank)] = line.substr(blank + 1);
    }
    ::pclose(pipe);
    return lines;
}

std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> out;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        out.push_back(std::strtod(word.c_str(), nullptr));
    return out;
}

} // namespace

TEST(HistogramReference, BarsTopTenAndCursorsEqualANumpyReference)
{
    support::SimProcess sim({"--address", kAddress, "--elements", "4"});
    ASSERT_TRUE(sim.started());
    const struct Case {
        const char* range; // the instrument's harmonic order range; empty: its initial 1,50
        int start, end;    // the display's
        std::uint32_t entries;
    } cases[] = {{"", 0, 20, 51}, {"1,30", 3, 128, 31}, {"0,128", 3, 128, 129}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("range ") + c.range + ", orders " + std::to_string(c.start) + " .. " +
                     std::to_string(c.end));
        // The reference sets the instrument's range and reads its update first; the display's update follows.
        // The simulated voltage has odd orders only: the cursors stand on two of them. (An even order's 0 V
        // reads as the bottom of the logarithmic scale, where its mark stands.)
        const int cursorA = (c.start + 2) | 1, cursorB = cursorA + 2;
        std::map<std::string, std::string> reference =
            RunReference(sim.port(), c.start, c.end, cursorA, cursorB, c.range);
        ASSERT_EQ(reference["entries"], std::to_string(c.entries)) << "the reference did not run";
        SCPI_COMM::QwDataHdrBlock header(4, 2);
        SCPI_COMM::QwDataExBlock extended({}, 4, 2);
        {
            SCPI_COMM::QW760SCPIComm comm(L"127.0.3.193", 4);
            ASSERT_EQ(comm.Connect(MakeTcpParamBlock(kAddress, sim.port()), 0), 0);
            ASSERT_EQ(comm.GetDataHdrBlock(header), 0);
            ASSERT_EQ(comm.GetDataExBlock(extended, header.record().get(qwdatahdr::current_meas_mode)), 0);
        }
        const std::vector<double> bars = Numbers(reference["bars"]);

        QWidget window;
        window.resize(800, 600);
        QwInfo record = *QwInfo::Create(4, 2);
        record.set(qwinfo::client_width, 800u);
        record.set(qwinfo::client_height, 600u);
        record.set(qwinfo::main_wnd_handle, terminal::HostWindowNumber(&window));
        MemoryStore current, defaults;
        current.values = {{"startorder", std::to_string(c.start)}, {"endorder", std::to_string(c.end)}};
        DisplayHostTable host;
        host.currentSettings = &current;
        host.defaultSettings = &defaults;
        CHistogramSubDisplayImpl display(8, &host, &record);
        ASSERT_EQ(display.Show(&record), 0);
        CHistogramDlg* dlg = display.Dialog();
        ASSERT_TRUE(dlg->Settings().SetItemElement(0, 1));
        dlg->Settings().Trace(0).list = 1;
        dlg->OnSettingChanged(CHistogramDlg::kList, 0);
        ASSERT_TRUE(dlg->Settings().SetShowCursor(true));
        ASSERT_TRUE(dlg->Settings().SetBarCursor1(cursorA));
        ASSERT_TRUE(dlg->Settings().SetBarCursor2(cursorB));
        dlg->OnSettingChanged(CHistogramDlg::kShowCursor, 0);
        QCoreApplication::processEvents(); // the list's own redraw, before any frame
        int redrawn = 0;
        dlg->SetRedrawObserver([&redrawn] { ++redrawn; });
        ASSERT_EQ(display.OnData(&header.record(), nullptr, &extended.record()), 0);
        QElapsedTimer clock;
        clock.start();
        while (redrawn == 0 && clock.elapsed() < 10000) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        ASSERT_EQ(redrawn, 1);

        glgraph::CWaveGraphGL* graph = dlg->Graph(0);
        const glgraph::CWaveSingleGraphGL* trace = graph->Trace();
        ASSERT_EQ(trace->SampleCount(), bars.size());
        for (std::size_t k = 0; k < bars.size(); ++k)
            EXPECT_EQ(trace->Samples()[k], bars[k]) << "order " << c.start + static_cast<int>(k);
        EXPECT_EQ(graph->GetXMin(), c.start);
        EXPECT_EQ(graph->GetXMax(), std::min<int>(c.end, static_cast<int>(c.entries) - 1));

        std::istringstream top(reference["top"]);
        const CHarmNumChart* chart = dlg->Chart(0);
        ASSERT_NE(chart, nullptr);
        ASSERT_EQ(chart->Values().size(), 10u);
        for (std::size_t k = 0; k < 10; ++k) {
            std::string entry;
            ASSERT_TRUE(top >> entry);
            const std::size_t colon = entry.find(':');
            EXPECT_EQ(chart->Values()[k].order, std::atoi(entry.substr(0, colon).c_str())) << "place " << k;
            EXPECT_EQ(chart->Values()[k].value, std::strtod(entry.c_str() + colon + 1, nullptr))
                << "place " << k;
        }
        // The read-out of trace 1 with the values its trace reports while it draws (the voltages are on a
        // logarithmic scale: the bars' heights, which the read-out turns back into the bars' values).
        CLogCursorWnd* readout = dlg->CursorWnd(0);
        ASSERT_NE(readout, nullptr);
        ASSERT_EQ(readout->GetSourceA(), trace);
        ASSERT_EQ(readout->GetSourceB(), trace);
        ASSERT_TRUE(trace->Logarithmic());
        // Its scale spans four decades below the voltage's full scale.
        double scaleTop = 0, scaleBottom = 0;
        ASSERT_TRUE(trace->LogarithmicScale(scaleTop, scaleBottom));
        EXPECT_EQ(scaleTop, trace->Upper());
        EXPECT_DOUBLE_EQ(scaleBottom, scaleTop / 10000);
        double a = 0, b = 0;
        ASSERT_TRUE(trace->CursorReport(false, &a));
        ASSERT_TRUE(trace->CursorReport(true, &b));
        readout->SetValueA(a);
        readout->SetValueB(b);
        std::string lines;
        for (const std::string& line : readout->ReadoutLines(0))
            lines += (lines.empty() ? "" : "|") + line;
        EXPECT_EQ(lines, reference["readout"]);
    }
}
