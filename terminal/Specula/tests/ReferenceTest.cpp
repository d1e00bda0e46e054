// FFT frames of a simulated four-element QW760 over the real stack (header, sample and extended blocks as
// the device reads them) through the frame buffer: the ten largest lines of U1 and Q2 over a display range
// equal what spectrum_reference.py works out with numpy from the same instrument's bytes, read on a link of
// its own, for the 20000-point (kind 128, 10000 lines) and the 200000-point transform (kind 129, 100000).
#include "app/scpi/QW760SCPIComm.h"
#include "base/records/QwDataHdr.h"
#include "comm/TransportParams.h"
#include "terminal/Specula/InputBuff.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

constexpr const char* kAddress = "127.0.4.1";

std::map<std::string, std::string> RunReference(int port, const char* points, int element, int array,
                                                int start, int end)
{
    char command[512];
    std::snprintf(command, sizeof command, "/usr/bin/python3 %s %s %d %s %d %d %d %d",
                  ORVIX_SPECTRUM_REFERENCE, kAddress, port, points, element, array, start, end);
    std::map<std::string, std::string> lines;
    FILE* pipe = ::popen(command, "r");
    if (!pipe)
        return lines;
    char buffer[1 << 14];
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

} // namespace

TEST(FftReference, PeakListsEqualANumpyReferenceAtBothPointCounts)
{
    support::SimProcess sim({"--address", kAddress, "--elements", "4"});
    ASSERT_TRUE(sim.started());
    const struct Case {
        const char* points;
        std::uint32_t kind, lines;
        FftSource source;
        std::uint32_t start, end;
    } cases[] = {
        {"20000", 128, 10000, {1, 0}, 0, 10000},    // U1 over every line: 50 Hz at line 5
        {"20000", 128, 10000, {4, 1}, 12, 400},     // Q2 from 120 Hz
        {"200000", 129, 100000, {1, 0}, 0, 100000}, // U1, 1 Hz a line: 50 Hz at line 50
        {"200000", 129, 100000, {4, 1}, 120, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.points) + " points, " + FftSourceName(c.source));
        std::map<std::string, std::string> reference =
            RunReference(sim.port(), c.points, static_cast<int>(c.source.element) + 1, c.source.function - 1,
                         static_cast<int>(c.start), static_cast<int>(c.end));
        ASSERT_EQ(reference["kind"], std::to_string(c.kind)) << "the reference did not run";
        ASSERT_EQ(reference["count"], std::to_string(c.lines));

        SCPI_COMM::QwDataHdrBlock header(4, 2);
        SCPI_COMM::QwSampleBlock samples(4, 2);
        SCPI_COMM::QwDataExBlock extended({}, 4, 2);
        {
            SCPI_COMM::QW760SCPIComm comm(L"127.0.4.1", 4);
            ASSERT_EQ(comm.Connect(MakeTcpParamBlock(kAddress, sim.port()), 0), 0);
            ASSERT_EQ(comm.GetDataHdrBlock(header), 0);
            ASSERT_EQ(header.record().get(qwdatahdr::current_meas_mode), c.kind);
            ASSERT_EQ(comm.GetSampleData(samples), 0);
            ASSERT_EQ(comm.GetDataExBlock(extended, c.kind), 0);
        }
        CInputBuff buffer;
        buffer.SetElementCount(4);
        buffer.SetGroupCount(2);
        buffer.CreateHeap();
        ASSERT_TRUE(buffer.Push(&header.record(), &samples.record(), &extended.record()));
        std::unique_ptr<FftFrame> frame;
        ASSERT_TRUE(buffer.Take(&frame));
        std::vector<double> lines;
        const std::size_t count = FetchLines(*frame, c.source, c.start, c.end, lines);
        ASSERT_EQ(count, std::min(c.end, c.lines - 1) - c.start + 1);
        const TenLines top = TenLargest(lines.data(), count);

        std::istringstream expected(reference["top"]);
        for (std::size_t k = 0; k < 10; ++k) {
            std::string entry;
            ASSERT_TRUE(expected >> entry);
            const std::size_t colon = entry.find(':');
            EXPECT_EQ(top.lines[k] + c.start, std::strtoul(entry.c_str(), nullptr, 10)) << "place " << k;
            EXPECT_EQ(top.values[k], std::strtod(entry.c_str() + colon + 1, nullptr)) << "place " << k;
        }
    }
}
