// The QW750's dip model in-process: its plan as the simulator command takes it, the waveforms of the 20 ms
// updates it drives (10 ms of the supply each), and the raw-wave file it writes.
#include "sim/CommandTable.h"
#include "sim/Faults.h"
#include "sim/qw750/DipModel.h"
#include "sim/qw750/Qw750Instrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace sim::test {
namespace {

using qw750::Qw750Instrument;

std::uint32_t Word(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

// The waveform of element e in a raw update frame: a section header (0xABCDABCD, index, kind 2) opens the
// element's blocks; its block 2 points at the (voltage, current) float pairs.
std::vector<std::pair<float, float>> Wave(const std::vector<std::uint8_t>& frame, std::uint32_t e)
{
    std::vector<std::pair<float, float>> wave;
    bool inside = false;
    for (std::size_t at = 4; at + 8 <= frame.size();) {
        if (Word(frame, at) == 0xABCDABCD) {
            inside = Word(frame, at + 4) == e && Word(frame, at + 8) == 2;
            at += 12;
            continue;
        }
        const std::uint32_t id = Word(frame, at), next = Word(frame, at + 4);
        if (inside && id == 2) {
            const std::uint32_t samples = Word(frame, at + 16), count = Word(frame, at + 20);
            for (std::uint32_t k = 0; k + 1 < count; k += 2) {
                float u = 0, i = 0;
                std::memcpy(&u, &frame[samples + 4 * k], 4);
                std::memcpy(&i, &frame[samples + 4 * k + 4], 4);
                wave.emplace_back(u, i);
            }
            return wave;
        }
        if (next <= at)
            break;
        at = next;
    }
    return wave;
}

// A double of element e's values record (block 3, its record at payload word 2) at byte offset at.
double ElementValue(const std::vector<std::uint8_t>& frame, std::uint32_t e, std::size_t at)
{
    bool inside = false;
    for (std::size_t p = 4; p + 8 <= frame.size();) {
        if (Word(frame, p) == 0xABCDABCD) {
            inside = Word(frame, p + 4) == e && Word(frame, p + 8) == 2;
            p += 12;
            continue;
        }
        if (inside && Word(frame, p) == 3) {
            double v = 0;
            std::memcpy(&v, &frame[Word(frame, p + 16) + at], 8);
            return v;
        }
        if (Word(frame, p + 4) <= p)
            break;
        p = Word(frame, p + 4);
    }
    return -1;
}

analyser::AnalyserOptions TwentyMilliseconds()
{
    analyser::AnalyserOptions options;
    options.model = "QW750";
    options.blocks.elements = 7;
    options.blocks.channelEnable.assign(7, 1);
    options.blocks.samples = 1000; // 500 points a frame: one every 20 us over 10 ms
    options.updateMs = 20;
    return options;
}

std::string Ask(Qw750Instrument& qw, const std::string& query)
{
    const auto answer = qw.commands().dispatch(ParseCommand(query));
    return answer ? answer->reply.text : std::string("(no answer)");
}

TEST(QwSimDip, ThePlanCommandTakesADipAndItsOptionsAndRefusesTheRest)
{
    FaultPlan faults;
    Qw750Instrument qw(TwentyMilliseconds(), faults);
    EXPECT_EQ(Ask(qw, ":SIMulator:DIP?"), "NONE");
    struct Case {
        const char* args;
        const char* plan; // the answer afterwards
    } cases[] = {
        {"1,0.5,20", "1,0.5,20,0,0,0"},
        {"1.5,0.25,0,10,30,10", "1.5,0.25,0,10,30,10"},
        {"2,1,50", "2,1,50,10,30,10"}, // the options given before stay
        {"1,0,20", "2,1,50,10,30,10"}, // no length: refused, the plan stays
        {"1,0.5,101", "2,1,50,10,30,10"},
        {"-1,0.5,20", "2,1,50,10,30,10"},
        {"1,0.5", "2,1,50,10,30,10"},
        {"a,b,c", "2,1,50,10,30,10"},
        {"1,0.5,20,-3", "2,1,50,10,30,10"},
        {"1,0.5,20,1,2,3,4", "2,1,50,10,30,10"},
        {"OFF", "NONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        qw.commands().dispatch(ParseCommand(std::string(":SIMulator:DIP ") + c.args));
        EXPECT_EQ(Ask(qw, ":SIMulator:DIP?"), c.plan);
    }
    // Without a plan nothing starts.
    qw.startDip();
    EXPECT_FALSE(qw.dipRunning());
}

// A dip at 50 ms for 30 ms to 20 %, 10 A of reactive current from 60 ms, the power back at once (no ramp) at
// 100.5 %: frame f holds 10 ms from f x 10 ms.
TEST(QwSimDip, TwentyMillisecondUpdatesCarryTenMillisecondsOfTheDipModelEach)
{
    FaultPlan faults;
    Qw750Instrument qw(TwentyMilliseconds(), faults);
    qw.commands().dispatch(ParseCommand(":SIMulator:DIP 0.05,0.03,20,10,10,0"));
    qw.startDip();
    ASSERT_TRUE(qw.dipRunning());
    std::vector<std::vector<std::uint8_t>> frames;
    for (int f = 0; f < 10; ++f) {
        const auto answer = qw.commands().dispatch(ParseCommand(":SYSTem:QWDAta:HDR?"));
        ASSERT_TRUE(answer);
        frames.push_back(answer->reply.block);
    }
    const double peak = 230.0 * std::sqrt(2.0);
    auto largest = [](const std::vector<std::pair<float, float>>& wave) {
        double m = 0;
        for (const auto& [u, i] : wave)
            m = std::max(m, std::fabs(double(u)));
        return m;
    };
    auto currentRms = [](const std::vector<std::pair<float, float>>& wave) {
        double sum = 0;
        for (const auto& [u, i] : wave)
            sum += double(i) * i;
        return std::sqrt(sum / wave.size());
    };
    for (int f = 0; f < 10; ++f) {
        SCOPED_TRACE(f);
        const auto wave = Wave(frames[f], 0);
        ASSERT_EQ(wave.size(), 500u);
        // Half a 50 Hz period a frame: the first sample of an odd frame is the negative peak of phase 1.
        EXPECT_NEAR(wave.front().first, (f % 2 ? -1 : 1) * peak * (f >= 5 && f < 8 ? 0.2 : 1.0), 0.01);
        EXPECT_NEAR(largest(wave), peak * (f >= 5 && f < 8 ? 0.2 : 1.0), 0.01);
        // 10 A active (10.05 A once the dip is over), with 10 A reactive on top while it is fed: the rms of
        // half a period.
        const bool low = f >= 5 && f < 8, fed = f >= 6 && f < 8, after = f >= 8;
        const double active = after ? 10.05 : 10.0;
        EXPECT_NEAR(currentRms(wave), fed ? std::sqrt(200.0) : active, 0.01);
        // The element's values follow its waveform: U and I rms, P (offsets 16, 24, 152 of the record).
        EXPECT_NEAR(ElementValue(frames[f], 0, 16), low ? 46.0 : 230.0, 0.01);
        EXPECT_NEAR(ElementValue(frames[f], 0, 24), fed ? std::sqrt(200.0) : active, 0.01);
        EXPECT_NEAR(ElementValue(frames[f], 0, 152), low ? 460.0 : 230.0 * active, 0.05);
        EXPECT_NEAR(ElementValue(frames[f], 3, 16), 650.0, 0.01);
        // The DC link on the element after the group.
        const auto link = Wave(frames[f], 3);
        ASSERT_FALSE(link.empty());
        EXPECT_FLOAT_EQ(link[123].first, 650.0f);
        // Phase 2 (element 1) lags phase 1 by a third of a period: at 0 ms it stands at cos(-120 deg).
        if (f == 0) {
            EXPECT_NEAR(Wave(frames[f], 1).front().first, -0.5 * peak, 0.01);
        }
    }
}

TEST(QwSimDip, TheRawWaveFileHoldsARowEvery20MicrosecondsWithTheComputedColumns)
{
    char folder[] = "/tmp/qwsim-rawwave-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/dip.csv";
    qw750::DipPlan plan;
    ASSERT_TRUE(qw750::ParseDipText("0.05,0.03,20", plan));
    plan.iq = 10;
    plan.qDelayMs = 10;
    plan.pRamp = 100;
    std::string error;
    ASSERT_TRUE(qw750::WriteRawWave(path, qw750::DipModel(plan), 0.2, error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 10u + 10000u);
    EXPECT_EQ(lines[2],
              "\"Time\",\"CH1\",\"CH2\",\"CH3\",\"CH4\",\"CH5\",\"CH6\",\"U\",\"P\",\"Q\",\"IP\",\"IQ\","
              "\"PF\",\"S\"\r");
    EXPECT_EQ(lines[3], "\"PointCount\",10000\r");
    EXPECT_EQ(lines[7], "\"SampleInterval\",2e-05\r");
    auto row = [&](std::size_t r) {
        std::vector<double> v;
        const char* p = lines[10 + r].c_str();
        for (char* end = nullptr;; p = end + 1) {
            v.push_back(std::strtod(p, &end));
            if (*end != ',')
                break;
        }
        return v;
    };
    // Nothing is computed in the first row; the second has the full supply: 230 V a phase is 398.37 V
    // between lines, 3 x 230 V x 10 A.
    EXPECT_EQ(row(0)[7], 0.0);
    EXPECT_NEAR(row(1)[7], 398.3717, 1e-3);
    EXPECT_NEAR(row(1)[8], 6900, 1e-3);
    // 65 ms (row 3250): inside the dip with the reactive current; CH1 crosses zero (3.25 periods), CH4
    // then carries the reactive current's peak alone.
    const auto dip = row(3250);
    EXPECT_NEAR(dip[0], 0.065, 1e-9);
    EXPECT_NEAR(dip[1], 0.0, 1e-3);
    EXPECT_NEAR(dip[4], 10 * std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(dip[7], 0.2 * 398.3717, 1e-3);
    EXPECT_NEAR(dip[9], 3 * 46.0 * 10, 1e-3);
    EXPECT_EQ(dip[11], 10.0);
    // 90 ms: 10 ms after the dip the active current is back to 20 % + 100 %/s x 10 ms = 21 % of 10 A.
    EXPECT_NEAR(row(4500)[10], 2.1, 1e-6);
    EXPECT_EQ(row(4500)[11], 0.0);
    std::filesystem::remove_all(folder);
}

// The raw-wave file of the model is the twin of a 20 ms recording of 500 points a record: its rows are the
// records' samples, the first phase's voltage (CH1) and current (CH4) to the digits each keeps (a single
// float in the record, seven digits in the file) and on the same side of zero where the wave crosses it,
// so that a zero crossing counted on either falls on the same sample.
TEST(QwSimDip, TheRawWaveFileHoldsTheSamplesOfATwentyMillisecondRecording)
{
    qw750::DipPlan plan;
    ASSERT_TRUE(qw750::ParseDipText("0.03,0.04,20", plan));
    plan.iq = 10;
    plan.qDelayMs = 5;
    plan.pRamp = 100;
    FaultPlan faults;
    Qw750Instrument qw(TwentyMilliseconds(), faults);
    qw.commands().dispatch(ParseCommand(":SIMulator:DIP 0.03,0.04,20,10,5,100"));
    qw.startDip();
    ASSERT_TRUE(qw.dipRunning());
    char folder[] = "/tmp/qwsim-twin-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/twin.csv";
    std::string error;
    ASSERT_TRUE(qw750::WriteRawWave(path, qw750::DipModel(plan), 0.1, error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 10u + 5000u);
    int zeros = 0;
    for (int f = 0; f < 10; ++f) {
        const auto answer = qw.commands().dispatch(ParseCommand(":SYSTem:QWDAta:HDR?"));
        ASSERT_TRUE(answer);
        const auto wave = Wave(answer->reply.block, 0);
        ASSERT_EQ(wave.size(), 500u);
        for (std::size_t k = 0; k < wave.size(); ++k) {
            const char* row = lines[10 + 500 * f + k].c_str();
            char* end = nullptr;
            std::strtod(row, &end); // the time
            const double u = std::strtod(end + 1, &end);
            for (int c = 0; c < 2; ++c)
                std::strtod(end + 1, &end); // CH2, CH3
            const double i = std::strtod(end + 1, &end);
            for (const auto& [csv, record] : {std::pair{u, wave[k].first}, std::pair{i, wave[k].second}}) {
                EXPECT_EQ(csv > 0, record > 0) << "frame " << f << " sample " << k;
                EXPECT_EQ(csv < 0, record < 0) << "frame " << f << " sample " << k;
                EXPECT_NEAR(csv, record, 1e-6 * std::fabs(csv) + 1e-30) << "frame " << f << " sample " << k;
            }
            zeros += std::fabs(u) < 1e-9 ? 1 : 0;
        }
    }
    // Phase 1 passes zero on a sample a quarter and three quarters into each 20 ms period.
    EXPECT_GE(zeros, 10);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace sim::test
