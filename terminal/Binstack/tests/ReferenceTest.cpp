// The histogram display against the simulator's own blocks: the header and extended blocks of a simulated
// four-element QW760 go over the real stack into a shown display whose trace 1 (U of element 2) asks for
// the orders 3 .. 128, beyond the 51 entries the update holds. Its bars and its list of the ten largest
// orders are checked against the decoded record's voltage array itself, sorted here with a stable sort by
// value, largest first.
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
#include <cstdlib>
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

} // namespace

TEST(HistogramReference, BarsAndTopTenEqualTheUpdatesOwnArrayBeyondItsEntries)
{
    support::SimProcess sim({"--address", kAddress, "--elements", "4"});
    ASSERT_TRUE(sim.started());
    SCPI_COMM::QwDataHdrBlock header(4, 2);
    SCPI_COMM::QwDataExBlock extended({}, 4, 2);
    {
        SCPI_COMM::QW760SCPIComm comm(L"127.0.3.193", 4);
        ASSERT_EQ(comm.Connect(MakeTcpParamBlock(kAddress, sim.port()), 0), 0);
        ASSERT_EQ(comm.GetDataHdrBlock(header), 0);
        ASSERT_EQ(comm.GetDataExBlock(extended, header.record().get(qwdatahdr::current_meas_mode)), 0);
    }
    const QW_DATA_EX& ex = extended.record();
    const std::uint32_t entries = ex.get(qwdataex::order_count, 1).value_or(0);
    ASSERT_GT(entries, 10u);
    ASSERT_LT(entries, 129u) << "the update holds fewer orders than the display asks for";
    const auto array = ex.get(qwdataex::harmonic_array(QwHarmonicArray::u), 1);

    QWidget window;
    window.resize(800, 600);
    QwInfo record = *QwInfo::Create(4, 2);
    record.set(qwinfo::client_width, 800u);
    record.set(qwinfo::client_height, 600u);
    record.set(qwinfo::main_wnd_handle, terminal::HostWindowNumber(&window));
    MemoryStore current, defaults;
    current.values = {{"startorder", "3"}, {"endorder", "128"}};
    DisplayHostTable host;
    host.currentSettings = &current;
    host.defaultSettings = &defaults;
    CHistogramSubDisplayImpl display(8, &host, &record);
    ASSERT_EQ(display.Show(&record), 0);
    CHistogramDlg* dlg = display.Dialog();
    ASSERT_TRUE(dlg->Settings().SetItemElement(0, 1));
    dlg->Settings().Trace(0).list = 1;
    dlg->OnSettingChanged(CHistogramDlg::kList, 0);
    QCoreApplication::processEvents(); // the list's own redraw, before any frame
    int redrawn = 0;
    dlg->SetRedrawObserver([&redrawn] { ++redrawn; });
    ASSERT_EQ(display.OnData(&header.record(), nullptr, &ex), 0);
    QElapsedTimer clock;
    clock.start();
    while (redrawn == 0 && clock.elapsed() < 10000) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_EQ(redrawn, 1);

    // Bars: the orders 3 .. entries - 1, each the array's value.
    const glgraph::CWaveSingleGraphGL* trace = dlg->Graph(0)->Trace();
    ASSERT_EQ(trace->SampleCount(), entries - 3);
    for (std::uint32_t k = 3; k < entries; ++k)
        EXPECT_EQ(trace->Samples()[k - 3], static_cast<double>(array.value(k))) << "order " << k;
    EXPECT_EQ(dlg->Graph(0)->GetXMax(), entries - 1);
    EXPECT_EQ(dlg->Graph(0)->GetXMin(), 3);

    // The list: orders by value, largest first, ties in order.
    std::vector<std::uint32_t> orders(entries - 3);
    std::iota(orders.begin(), orders.end(), 3u);
    std::stable_sort(orders.begin(), orders.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return array.value(a) > array.value(b); });
    const CHarmNumChart* chart = dlg->Chart(0);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->Values().size(), 10u);
    for (std::size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(chart->Values()[k].order, static_cast<std::int32_t>(orders[k])) << "place " << k;
        EXPECT_EQ(chart->Values()[k].value, static_cast<double>(array.value(orders[k])));
    }
}
