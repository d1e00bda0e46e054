// The vector display's read-out against an independent reference: the header, sample and extended blocks
// of a simulated six-element QW760 go over the real stack into a shown display with both diagrams (group A
// wired 3P4W, group B 3V3A) and the numeric read-out on; its trace angles and its unbalance and
// phase-difference lines are then checked by vector_reference.py, which reads the same simulator's
// waveform samples and computes the fundamental phasors, their angles, the symmetric components and the
// line unbalance with numpy.
#include "app/scpi/QW760SCPIComm.h"
#include "comm/TransportParams.h"
#include "terminal/Arrowfield/PhasorGraph.h"
#include "terminal/Arrowfield/VectorDisplay.h"
#include "terminal/HostWindow.h"
#include "app/shell/services/DisplayConfiger.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>

namespace fs = std::filesystem;

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("ArrowfieldReferenceTests"));

// The display's settings in memory.
class MemoryStore final : public DisplayConfiger {
public:
    std::map<std::string, std::string> values;
    int GetDisplay(const char*) override { return 1; }
    bool HasSetting(int, const char* name) override { return values.count(name) != 0; }
    bool GetBool(int, const char* name, bool def) override
    {
        return values.count(name) ? std::atoi(values[name].c_str()) == 1 : def;
    }
    char GetChar(int, const char*, char def) override { return def; }
    int GetInt(int, const char* name, int def) override
    {
        return values.count(name) ? std::atoi(values[name].c_str()) : def;
    }
    double GetDouble(int, const char* name, double def) override
    {
        return values.count(name) ? std::atof(values[name].c_str()) : def;
    }
    ConfigString* GetString(int, const char*, const char*) override { return nullptr; }
    bool SetBool(int, const char* name, bool v) override { return values[name] = v ? "1" : "0", true; }
    bool SetChar(int, const char*, char) override { return false; }
    bool SetInt(int, const char* name, int v) override { return values[name] = std::to_string(v), true; }
    bool SetDouble(int, const char* name, double v) override
    {
        return values[name] = std::to_string(v), true;
    }
    bool SetString(int, const char*, const char*) override { return false; }
    bool Save() override { return true; }
};

std::int32_t Request(std::int32_t, void*)
{
    return 1;
}
void SetSoftKey(std::int32_t, const char*, std::int32_t) {}

// Runs the event loop until done() holds, at most 10 s; whether it came true.
template <class Done> bool ServeUntil(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

constexpr const char* kAddress = "127.0.3.225";

} // namespace

TEST(VectorReference, AnglesUnbalanceAndPhaseDifferencesEqualANumpyReferenceFromTheSimulatorsSamples)
{
    support::SimProcess sim({"--address", kAddress, "--elements", "6"});
    ASSERT_TRUE(sim.started());
    SCPI_COMM::QwDataHdrBlock header(6, 3);
    SCPI_COMM::QwSampleBlock samples(6, 3);
    SCPI_COMM::QwDataExBlock extended({}, 6, 3);
    {
        // The simulator serves one link at a time: this one ends before the reference reads its samples.
        SCPI_COMM::QW760SCPIComm comm(L"127.0.3.225", 6);
        ASSERT_EQ(comm.Connect(MakeTcpParamBlock(kAddress, sim.port()), 0), 0);
        ASSERT_EQ(comm.GetDataHdrBlock(header), 0);
        ASSERT_EQ(comm.GetDataExBlock(extended, header.record().get(qwdatahdr::current_meas_mode)), 0);
        ASSERT_EQ(comm.GetSampleData(samples), 0);
    }

    QWidget window;
    window.resize(900, 700);
    MemoryStore current, defaults;
    current.values = {
        {"format", "2"}, {"object0", "0"}, {"object1", "1"}, {"numeric0", "1"}, {"numeric1", "1"}};
    DisplayHostTable host;
    host.Request = &Request;
    host.SetSoftKey = &SetSoftKey;
    host.currentSettings = &current;
    host.defaultSettings = &defaults;
    QwInfo record = *QwInfo::Create(6, 3);
    record.set(qwinfo::client_width, 900u);
    record.set(qwinfo::client_height, 700u);
    record.set(qwinfo::main_wnd_handle, terminal::HostWindowNumber(&window));
    record.set(qwinfo::crest_factor, std::int8_t(3));
    for (std::uint32_t e = 0; e < 6; ++e) {
        record.set(qwinfo::wiring, e, e < 3 ? 3 : 4); // group A 3P4W, group B 3V3A
        record.set(qwinfo::v_range, e, 600.0f);
        record.set(qwinfo::c_range, e, 5.0f);
        record.set(qwinfo::sync, e, std::int8_t(0));
    }
    window.show();
    CVectorSubDisplayImpl display(2, &host, &record);
    ASSERT_EQ(display.Show(&record), 1);
    display.OnData(&header.record(), &samples.record(), &extended.record());
    CVectorDlg* dialog = display.Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return dialog->Graph(0)->HasData() && dialog->Graph(1)->HasData(); }))
        << "the diagrams took no valid data";

    // What the display shows, for the reference to check: each graph's first text column and its traces'
    // names with the angles (degrees, clockwise from up) and magnitudes they were handed.
    const fs::path shown = fs::path(std::getenv("ORVIX_DATA_DIR")) / "vector-shown.txt";
    {
        std::ofstream out(shown, std::ios::binary);
        for (int g = 0; g < 2; ++g) {
            const CVectorGraph* graph = dialog->Graph(g);
            for (const std::string& line : graph->Column(0))
                out << "graph " << g << " text " << line << "\n";
            for (const auto& trace : graph->Traces()) {
                const auto* triangle = dynamic_cast<const CVectorTriangleGraph*>(trace.get());
                const std::vector<Phasor>& phasors = trace->LastPhasors();
                for (std::size_t p = 0; p < phasors.size(); ++p) {
                    char line[160];
                    std::snprintf(line, sizeof line, "graph %d trace %s %.6f %.6f\n", g,
                                  triangle && p < triangle->GetNames().size()
                                      ? triangle->GetNames()[p].c_str()
                                      : trace->Name().c_str(),
                                  phasors[p].angle * 180.0 / std::numbers::pi, phasors[p].magnitude);
                    out << line;
                }
            }
        }
    }
    const std::string command = std::string("/usr/bin/python3 ") + ARROWFIELD_REFERENCE + " " + kAddress +
                                " " + std::to_string(sim.port()) + " '" + shown.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        report += buffer;
    EXPECT_EQ(::pclose(pipe), 0) << report;
    std::printf("%s", report.c_str());
}
