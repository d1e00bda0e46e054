// Drives the real qwsim program over loopback TCP, as the suite's analyser connection does.
#include "sim/HexBlock.h"
#include "sim/tests/SimLink.h"
#include "tests/support/DocumentedSizes.h"
#include "tests/support/SimProcess.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/wait.h>

namespace sim::test {
namespace {

using namespace std::chrono_literals;
using support::SimProcess;

using support::DocumentedExSize;

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | b.at(at + i);
    return v;
}

// Queries a block and decodes its hex text; fails the test on a malformed reply.
std::vector<std::uint8_t> QueryBlock(SimLink& link, const std::string& query)
{
    std::optional<std::string> text = link.query(query);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(text.has_value()) << query;
    if (text) {
        EXPECT_TRUE(DecodeHexBlock(*text, bytes)) << query << " gave malformed hex block text";
    }
    return bytes;
}

TEST(QwSimProgram, AnswersIdentityAndChannelLayout)
{
    SimProcess sim(
        {"--model", "QW730", "--elements", "7", "--channels", "1,1,0,1,1,1,1", "--extra-trace", "1"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    ASSERT_TRUE(link.connected());
    // "*CLS" has no reply, so the next line must be the identity.
    ASSERT_TRUE(link.command("*CLS"));
    std::optional<std::string> idn = link.query("*IDN?");
    ASSERT_TRUE(idn);
    EXPECT_NE(idn->find(",QW730,"), std::string::npos) << *idn;
    EXPECT_EQ(link.query(":SYSTem:CHANnel:COUNt?"), "7");
    EXPECT_EQ(link.query(":SYSTem:CHANnel:GROUpcount?"), "3");
    EXPECT_EQ(link.query(":SYSTem:CHANnel:ALL?"), "1,1,0,1,1,1,1");
    EXPECT_EQ(link.query(":SYSTem:VERSion:CARD1?"), "POW00-5A");
    EXPECT_EQ(link.query(":SYSTem:VERSion:CARD8?"), "MOTer");

    const std::optional<int> status = sim.stop();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "qwsim should end cleanly on SIGTERM";
}

TEST(QwSimProgram, FramesCommandsByTheirSemicolonWhateverThePackets)
{
    SimProcess sim({"--elements", "4"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    std::string reply;
    // Several commands in one packet are answered in order.
    ASSERT_TRUE(link.sendRaw("*CLS;*IDN?;:SYST:CHAN:COUN?;"));
    ASSERT_EQ(link.readReply(reply), SimLink::Status::Ok);
    EXPECT_EQ(reply.rfind("Tarvel,", 0), 0u) << reply;
    ASSERT_EQ(link.readReply(reply), SimLink::Status::Ok);
    EXPECT_EQ(reply, "4");
    // One command cut over two packets waits for its ';'.
    ASSERT_TRUE(link.sendRaw(":SYST:CH"));
    EXPECT_EQ(link.readReply(reply, 300ms), SimLink::Status::Timeout);
    ASSERT_TRUE(link.sendRaw("AN:GROU?;"));
    ASSERT_EQ(link.readReply(reply), SimLink::Status::Ok);
    EXPECT_EQ(reply, "2");
    // An unknown header gets no reply, as on the instrument, and does not upset what follows.
    ASSERT_TRUE(link.command(":NOT:A:COMMand?"));
    EXPECT_EQ(link.query(":SYSTem:CHANnel:COUNt?"), "4");
}

struct LayoutCase {
    std::uint32_t elements;
    std::uint32_t groups; // what the simulator chooses by default
    const char* channels;
    const char* extraTrace;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.elements << " elements, channels " << c.channels << ", extra trace " << c.extraTrace;
}

// The sample block's trigger word and position follow the instrument's waveform trigger: the first point
// where the source's samples (as the block carries them) cross the level in the slope's direction.
TEST(QwSimProgram, SampleBlocksCarryTheTriggerEventOfTheWaveTrigger)
{
    SimProcess sim({"--elements", "2", "--channels", "11"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    const auto f64 = [](const std::vector<std::uint8_t>& b, std::size_t at) {
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | b.at(at + i);
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    };
    struct Case {
        const char* source;
        const char* slope;
        const char* level;
        int channel; // -1 none
        bool current;
        double threshold; // level x range (300 V, 10 A)
    };
    const Case cases[] = {{"U1", "RISE", "0", 0, false, 0.0},     {"U1", "FALL", "0.5", 0, false, 150.0},
                          {"I2", "RISE", "-0.2", 1, true, -2.0},  {"U2", "BOTH", "0.1", 1, false, 30.0},
                          {"U1", "RISE", "1.5", 0, false, 450.0}, {"EXT", "RISE", "0", -1, false, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.slope + " " + c.level);
        ASSERT_TRUE(link.command(std::string(":DISPlay:WAVE:TRIGger:SOURce ") + c.source));
        ASSERT_TRUE(link.command(std::string(":DISPlay:WAVE:TRIGger:SLOPe ") + c.slope));
        ASSERT_TRUE(link.command(std::string(":DISPlay:WAVE:TRIGger:LEVel ") + c.level));
        QueryBlock(link, ":SYSTem:QWDAta:HDR?"); // a new update: the signal moves on
        const std::vector<std::uint8_t> sample = QueryBlock(link, ":SYSTem:QWDAta:SAMPle?");
        const std::uint32_t n = U32At(sample, 4), points = n / 2;
        std::uint32_t event = 0, position = 0;
        for (std::uint32_t k = 1; c.channel >= 0 && k < points && !event; ++k) {
            const std::size_t base =
                20 + std::size_t{8} * n * static_cast<std::size_t>(c.channel) + (c.current ? 8 : 0);
            const double a = f64(sample, base + 16 * (k - 1)), b = f64(sample, base + 16 * k);
            const bool up = a < c.threshold && b >= c.threshold, down = a > c.threshold && b <= c.threshold;
            const bool both = std::strcmp(c.slope, "BOTH") == 0;
            if ((std::strcmp(c.slope, "RISE") == 0 || both) ? up || (both && down) : down) {
                event = 1;
                position = k;
            }
        }
        EXPECT_EQ(U32At(sample, 8), event);
        EXPECT_EQ(U32At(sample, 16), position);
        if (c.threshold > 400 || c.channel < 0)
            EXPECT_EQ(event, 0u) << "beyond the peak, or the external input";
        else
            EXPECT_EQ(event, 1u) << "one whole period holds every level within the peaks";
    }
}

class QwSimBlockSizes : public testing::TestWithParam<LayoutCase> {};

TEST_P(QwSimBlockSizes, MatchTheDocumentedFormulasInEveryMode)
{
    const LayoutCase& lc = GetParam();
    const std::uint32_t samples = 1000;
    SimProcess sim({"--elements", std::to_string(lc.elements), "--channels", lc.channels, "--extra-trace",
                    lc.extraTrace, "--samples", std::to_string(samples)});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    ASSERT_EQ(link.query(":SYSTem:CHANnel:GROUpcount?"), std::to_string(lc.groups));
    const std::size_t c = lc.elements, g = lc.groups;

    std::size_t enabled = 0;
    for (const char* p = lc.channels; *p; ++p)
        enabled += *p == '1';
    const std::size_t traces = enabled + (std::strcmp(lc.extraTrace, "1") == 0 ? 1 : 0);
    const std::vector<std::uint8_t> sample = QueryBlock(link, ":SYSTem:QWDAta:SAMPle?");
    EXPECT_EQ(sample.size(), traces * samples * 8 + 20);
    EXPECT_EQ(U32At(sample, 4), samples);

    for (std::uint32_t mode :
         {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 128u, 129u, 130u, 131u, 133u, 134u}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ASSERT_TRUE(link.command(":SIMulator:MEASmode " + std::to_string(mode)));
        const std::vector<std::uint8_t> hdr = QueryBlock(link, ":SYST:QWDA:HDR?");
        ASSERT_EQ(hdr.size(), 72 + 27 * c);
        EXPECT_EQ(U32At(hdr, 24), mode) << "the header names the layout of the extended block";
        const std::vector<std::uint8_t> ex = QueryBlock(link, ":SYST:QWDA:EX?");
        EXPECT_EQ(ex.size(), DocumentedExSize(mode, c, g));
    }
    // Codes without an extended layout get an empty block.
    ASSERT_TRUE(link.command(":SIMulator:MEASmode 132"));
    EXPECT_EQ(link.query(":SYST:QWDA:EX?"), "10");
}

INSTANTIATE_TEST_SUITE_P(Elements, QwSimBlockSizes,
                         testing::Values(LayoutCase{4, 2, "1111", "0"}, LayoutCase{6, 3, "110111", "1"},
                                         LayoutCase{7, 3, "1111111", "1"}),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             return std::to_string(info.param.elements) + "Elements";
                         });

TEST(QwSimProgram, ShortGroupRecordsOnlyWhereTheInstrumentSendsThem)
{
    SimProcess sim({"--elements", "6", "--group-record", "368"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    for (std::uint32_t mode : {1u, 129u, 130u, 131u, 134u}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ASSERT_TRUE(link.command(":SIMulator:MEASmode " + std::to_string(mode)));
        const bool cut = mode != 131 && mode != 134;
        EXPECT_EQ(QueryBlock(link, ":SYST:QWDA:EX?").size(),
                  DocumentedExSize(mode, 6, 3) - (cut ? 48 * 3 : 0));
    }
}

TEST(QwSimProgram, SettingsReadBackAndDriveTheMeasurementMode)
{
    SimProcess sim({"--elements", "4", "--mode", "1"});
    ASSERT_TRUE(sim.started());
    {
        SimLink link(sim.port());
        EXPECT_EQ(link.query(":RATE?"), "100MS");
        EXPECT_EQ(link.query(":DISP:MODE?"), "NUMERIC");

        ASSERT_TRUE(link.command(":RATE 500ms"));
        EXPECT_EQ(link.query(":RATE?"), "500MS");
        EXPECT_EQ(link.query(":SIMulator:MEASmode?"), "3");
        ASSERT_TRUE(link.command(":RATE 2s"));
        EXPECT_EQ(link.query(":RATE?"), "2S");
        EXPECT_EQ(link.query(":SIMulator:MEASmode?"), "5");
        // A value the instrument cannot take leaves the setting as it was.
        ASSERT_TRUE(link.command(":RATE fast"));
        EXPECT_EQ(link.query(":RATE?"), "2S");
        // An interval beyond the 32-bit milliseconds is refused, not wrapped into a short one.
        ASSERT_TRUE(link.command(":RATE 4294968s"));
        EXPECT_EQ(link.query(":RATE?"), "2S");

        // Either keyword of the cycle mode sets it; the instrument answers its first keyword.
        ASSERT_TRUE(link.command(":DISPlay:MODE CBC"));
        EXPECT_EQ(link.query(":DISP:MODE?"), "CYCLE");
        EXPECT_EQ(U32At(QueryBlock(link, ":SYST:QWDA:HDR?"), 24), 134u);
        ASSERT_TRUE(link.command(":DISP:MODE fft"));
        ASSERT_TRUE(link.command(":RATE 200ms"));
        EXPECT_EQ(link.query(":DISP:MODE?"), "FFT");
        // The FFT updates' kind follows the point count: 10000 lines of 20000 points, 100000 of 200000.
        EXPECT_EQ(U32At(QueryBlock(link, ":SYST:QWDA:HDR?"), 24), 128u);
        ASSERT_TRUE(link.command(":DISPlay:FFT:POINt 200K"));
        EXPECT_EQ(U32At(QueryBlock(link, ":SYST:QWDA:HDR?"), 24), 129u);
        ASSERT_TRUE(link.command(":DISPlay:FFT:POINt 20000"));
        EXPECT_EQ(U32At(QueryBlock(link, ":SYST:QWDA:HDR?"), 24), 128u);
        ASSERT_TRUE(link.command(":DISPlay:FFT:POINt 200000"));
        EXPECT_EQ(U32At(QueryBlock(link, ":SYST:QWDA:HDR?"), 24), 129u);
        ASSERT_TRUE(link.command(":DISP:MODE Bogus"));
        EXPECT_EQ(link.query(":DISP:MODE?"), "FFT");
    }
    // The instrument keeps its settings across links.
    SimLink again(sim.port());
    EXPECT_EQ(again.query(":RATE?"), "200MS");
    EXPECT_EQ(again.query(":DISPlay:MODE?"), "FFT");
}

enum class Effect { Closed, Silent, Shorter, Longer };

struct FaultCase {
    const char* name;
    const char* rule;
    const char* query;
    Effect effect;
    std::size_t bytes;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.rule << " on " << c.query;
}

class QwSimFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(QwSimFaults, HappenOnceOnRequestThenTheInstrumentRecovers)
{
    const FaultCase& fc = GetParam();
    SimProcess sim({"--elements", "4"});
    ASSERT_TRUE(sim.started());
    auto fullSize = [&](SimLink& link) { return QueryBlock(link, fc.query).size(); };
    std::size_t normal = 0;
    std::optional<SimLink> link(std::in_place, sim.port());
    if (fc.effect == Effect::Shorter || fc.effect == Effect::Longer)
        normal = fullSize(*link);
    ASSERT_TRUE(link->command(std::string(":SIMulator:FAULt ") + fc.rule));
    EXPECT_NE(link->query(":SIMulator:FAULt?"), "NONE");

    std::string reply;
    ASSERT_TRUE(link->command(fc.query));
    switch (fc.effect) {
    case Effect::Closed:
        EXPECT_EQ(link->readReply(reply, 5s), SimLink::Status::Closed);
        link.emplace(sim.port());
        break;
    case Effect::Silent:
        EXPECT_EQ(link->readReply(reply, 1500ms), SimLink::Status::Timeout);
        break;
    case Effect::Shorter:
    case Effect::Longer: {
        ASSERT_EQ(link->readReply(reply), SimLink::Status::Ok);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(DecodeHexBlock(reply, bytes)) << "a faulty block is still well-formed hex block text";
        EXPECT_EQ(bytes.size(), fc.effect == Effect::Shorter ? normal - fc.bytes : normal + fc.bytes);
        break;
    }
    }
    // Fired once: the same query is answered normally afterwards, on the same or a new link.
    EXPECT_EQ(link->query(":SIMulator:FAULt?"), "NONE");
    std::optional<std::string> after = link->query(fc.query);
    ASSERT_TRUE(after);
    if (normal != 0) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(DecodeHexBlock(*after, bytes));
        EXPECT_EQ(bytes.size(), normal);
    } else {
        EXPECT_FALSE(after->empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, QwSimFaults,
    testing::Values(FaultCase{"DropOnIdentity", "kind=drop,target=idn", "*IDN?", Effect::Closed, 0},
                    FaultCase{"DropOnAnyQuery", "drop", ":SYSTem:CHANnel:COUNt?", Effect::Closed, 0},
                    FaultCase{"SilentOnIdentity", "kind=silent,target=idn", "*IDN?", Effect::Silent, 0},
                    FaultCase{"ShortHeader", "kind=short,target=hdr,bytes=3", ":SYST:QWDA:HDR?",
                              Effect::Shorter, 3},
                    FaultCase{"ShortAnyBlock", "kind=short", ":SYSTem:QWDAta:SAMPle?", Effect::Shorter, 1},
                    FaultCase{"OversizeExtended", "kind=oversize,target=ex,bytes=5", ":SYST:QWDA:EX?",
                              Effect::Longer, 5}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(QwSimProgram, FaultsCanWaitTheirTurnAndComeFromTheCommandLine)
{
    SimProcess sim({"--elements", "4", "--fault", "kind=drop,target=ex,after=1"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    EXPECT_EQ(link.query(":SIMulator:FAULt?"), "kind=drop,target=ex,after=1,count=1");
    // Other queries do not count toward "after".
    EXPECT_TRUE(link.query("*IDN?"));
    EXPECT_EQ(QueryBlock(link, ":SYST:QWDA:EX?").size(), DocumentedExSize(1, 4, 2));
    std::string reply;
    ASSERT_TRUE(link.command(":SYST:QWDA:EX?"));
    EXPECT_EQ(link.readReply(reply, 5s), SimLink::Status::Closed);

    // count=2: the next two sample blocks are short, the third is whole again.
    SimLink next(sim.port());
    ASSERT_TRUE(next.command(":SIMulator:FAULt kind=short,target=sample,count=2,bytes=8"));
    const std::size_t whole = 20 + 4 * 2048 * 8;
    EXPECT_EQ(QueryBlock(next, ":SYSTem:QWDAta:SAMPle?").size(), whole - 8);
    EXPECT_EQ(QueryBlock(next, ":SYSTem:QWDAta:SAMPle?").size(), whole - 8);
    EXPECT_EQ(QueryBlock(next, ":SYSTem:QWDAta:SAMPle?").size(), whole);
    // Clearing disarms what is left.
    ASSERT_TRUE(next.command(":SIMulator:FAULt kind=silent,count=0"));
    ASSERT_TRUE(next.command(":SIMulator:FAULt:CLEar"));
    EXPECT_EQ(next.query("*IDN?").has_value(), true);
}

// Every rate the panel's update-rate list offers, as typed there and as the instrument answers it.
TEST(QwSimProgram, TakesEveryRateOfTheUpdateRateList)
{
    SimProcess sim({"--elements", "4"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    const std::pair<const char*, const char*> rates[] = {
        {"10ms", "10MS"},   {"50ms", "50MS"},   {"100ms", "100MS"}, {"200ms", "200MS"},
        {"250ms", "250MS"}, {"500ms", "500MS"}, {"1s", "1000MS"},   {"2s", "2S"},
        {"5s", "5S"},       {"10s", "10S"},     {"20s", "20S"}};
    for (const auto& [sent, answer] : rates) {
        ASSERT_TRUE(link.command(std::string(":RATE ") + sent));
        EXPECT_EQ(link.query(":RATE?"), answer) << sent;
    }
}

// The integration's states, common and per element, through start, stop and reset with and without
// element lists.
TEST(QwSimProgram, IntegrationFollowsStartStopAndReset)
{
    SimProcess sim({"--elements", "3"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    auto states = [&] {
        std::string out = link.query(":INTEGrate:STATe?").value_or("?");
        for (int e = 1; e <= 3; ++e)
            out += " " + link.query(":INTEGrate:STATe? " + std::to_string(e)).value_or("?");
        return out;
    };
    const std::pair<const char*, const char*> steps[] = {
        {"", "RESET RESET RESET RESET"},
        {":INTEGrate:STARt 2", "START RESET START RESET"},
        {":INTEGrate:STOP 2", "STOP RESET STOP RESET"},
        {":INTEGrate:STARt", "START START START START"},
        {":INTEGrate:STOP 1,3", "START STOP START STOP"},
        {":INTEGrate:RESet 3", "START STOP START RESET"},
        {":INTEGrate:STOP", "STOP STOP STOP RESET"},
        {":INTEGrate:STARt 4", "STOP STOP STOP RESET"},   // no element 4: refused whole
        {":INTEGrate:STARt 1,4", "STOP STOP STOP RESET"}, // the same
        {":INTEGrate:RESet", "RESET RESET RESET RESET"},
        {":INTEGrate:STARt 1", "START START RESET RESET"},
        {":INTEGrate:RESet 1", "RESET RESET RESET RESET"}, // a running one is stopped and cleared
    };
    for (const auto& [command, expected] : steps) {
        if (*command) {
            ASSERT_TRUE(link.command(command));
        }
        EXPECT_EQ(states(), expected) << command;
    }
    EXPECT_EQ(link.query(":INTEGrate:STATe? 0"), "ERROR");
}

TEST(QwSimProgram, IntegrationTimesUpAtEachElementsTimer)
{
    SimProcess sim({"--elements", "2"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    ASSERT_TRUE(link.command(":INTEGrate:TIMer 0,0,1"));
    EXPECT_EQ(link.query(":INTEGrate:TIMer2?"), "0,0,1"); // the common timer sets each element's
    ASSERT_TRUE(link.command(":INTEGrate:TIMer2 0,0,0")); // element 2 runs without an end
    ASSERT_TRUE(link.command(":INTEGrate:TIMer 0,60,0")); // refused: minutes up to 59
    EXPECT_EQ(link.query(":INTEGrate:TIMer?"), "0,0,1");
    ASSERT_TRUE(link.command(":INTEGrate:STARt"));
    ASSERT_TRUE(support::WaitUntil([&] { return link.query(":INTEGrate:STATe? 1") == "TIMEUP"; }));
    EXPECT_EQ(link.query(":INTEGrate:STATe? 2"), "START");
    EXPECT_EQ(link.query(":INTEGrate:STATe?"), "START");
    ASSERT_TRUE(link.command(":INTEGrate:STOP"));
    EXPECT_EQ(link.query(":INTEGrate:STATe?"), "STOP");
    // A timed-up element does not start again before a reset.
    ASSERT_TRUE(link.command(":INTEGrate:STARt 1"));
    EXPECT_EQ(link.query(":INTEGrate:STATe? 1"), "TIMEUP");
    ASSERT_TRUE(link.command(":INTEGrate:RESet 2"));
    EXPECT_EQ(link.query(":INTEGrate:STATe?"), "TIMEUP");
}

// The header reports each element's ranges as set: the voltage range, the current range of the input the
// element measures on, a sensor's range through its ratio.
TEST(QwSimProgram, HeaderReportsTheRangesAsSet)
{
    SimProcess sim({"--elements", "2"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    const auto ranges = [&] {
        const std::vector<std::uint8_t> hdr = QueryBlock(link, ":SYSTem:QWDAta:HDR?");
        // Slots 28 and 32 point at the per-element voltage and current ranges (doubles).
        std::vector<double> out;
        for (std::size_t slot : {28u, 32u})
            for (std::size_t e = 0; e < 2; ++e) {
                double v = 0;
                std::memcpy(&v, hdr.data() + U32At(hdr, slot) + 8 * e, sizeof v);
                out.push_back(v);
            }
        return out;
    };
    struct Step {
        const char* command;
        std::vector<double> expected; // U1, U2, I1, I2
    };
    const Step steps[] = {
        {"", {600, 600, 5, 5}}, // the instrument's initial ranges
        {":INPut:VOLTage:RANGe:ELEMent1 150V", {150, 600, 5, 5}},
        {":INPut:CURRent:RANGe:ELEMent2 50MA", {150, 600, 5, 0.05}},
        {":INPut:CURRent:RANGe:ALL 500MA", {150, 600, 0.5, 0.5}},
        {":INPut:CURRent:EXTSensor:ELEMent1 ON", {150, 600, 1, 0.5}}, // the sensor input's own range, 1 V
        {":INPut:CURRent:SRATio:ELEMent1 10", {150, 600, 10, 0.5}},
        {":INPut:CURRent:EXTSensor:ELEMent1 OFF", {150, 600, 0.5, 0.5}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        if (*step.command) {
            ASSERT_TRUE(link.command(step.command));
        }
        EXPECT_EQ(ranges(), step.expected);
    }
}

// The integration section counts the time and each element's energy while the integration runs: WP is P
// times the integrated time, held while stopped, cleared by a reset.
TEST(QwSimProgram, IntegrationSectionCountsWhileTheIntegrationRuns)
{
    SimProcess sim({"--elements", "2"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    struct Reading {
        std::uint64_t seconds = 0;
        double p[2] = {}, wp[2] = {}, iq[2] = {}, irms[2] = {};
    };
    const auto read = [&] {
        QueryBlock(link, ":SYSTem:QWDAta:HDR?");
        const std::vector<std::uint8_t> ex = QueryBlock(link, ":SYSTem:QWDAta:EX?");
        const auto f64 = [&](std::size_t at) {
            double v = 0;
            std::memcpy(&v, ex.data() + at, sizeof v);
            return v;
        };
        Reading r;
        std::memcpy(&r.seconds, ex.data() + 48, sizeof r.seconds);
        for (std::size_t e = 0; e < 2; ++e) {
            // Normal records of 22 doubles (P the 20th, I rms the 4th); integration records of 14 (WP first,
            // IQ the 6th).
            r.p[e] = f64(U32At(ex, 0) + 176 * e + 8 * 19);
            r.irms[e] = f64(U32At(ex, 0) + 176 * e + 8 * 3);
            r.wp[e] = f64(U32At(ex, 56) + 112 * e);
            r.iq[e] = f64(U32At(ex, 56) + 112 * e + 8 * 5);
        }
        return r;
    };
    Reading r = read();
    EXPECT_EQ(r.seconds, 0u);
    EXPECT_EQ(r.wp[0], 0.0);
    // A one-second timer: the run ends at exactly 1 s, whatever the time of the reading.
    ASSERT_TRUE(link.command(":INTEGrate:TIMer 0,0,1"));
    ASSERT_TRUE(link.command(":INTEGrate:STARt"));
    ASSERT_TRUE(support::WaitUntil([&] { return link.query(":INTEGrate:STATe?") == "TIMEUP"; }));
    r = read();
    EXPECT_EQ(r.seconds, 1u);
    for (int e = 0; e < 2; ++e) {
        EXPECT_GT(r.p[e], 0.0);
        EXPECT_NEAR(r.wp[e], r.p[e] / 3600.0, 1e-12 * r.p[e]);
        EXPECT_NEAR(r.iq[e], r.irms[e] / 3600.0, 1e-12 * r.irms[e]);
    }
    // A reset clears the section; a run without a timer held by a stop stays as it is.
    ASSERT_TRUE(link.command(":INTEGrate:RESet"));
    r = read();
    EXPECT_EQ(r.seconds, 0u);
    EXPECT_EQ(r.wp[1], 0.0);
    ASSERT_TRUE(link.command(":INTEGrate:TIMer 0,0,0"));
    ASSERT_TRUE(link.command(":INTEGrate:STARt 2"));
    ASSERT_TRUE(support::WaitUntil([&] { return read().seconds >= 1; }));
    ASSERT_TRUE(link.command(":INTEGrate:STOP"));
    const Reading held = read();
    EXPECT_EQ(held.wp[0], 0.0); // element 1 never ran
    EXPECT_GT(held.wp[1], held.p[1] / 3600.0 * 0.999);
    EXPECT_LT(held.wp[1], held.p[1] / 3600.0 * (static_cast<double>(held.seconds) + 1));
    const Reading later = read();
    EXPECT_EQ(later.wp[1], held.wp[1]);
    EXPECT_EQ(later.seconds, held.seconds);
}

// A reading asked to be invalid carries the instrument's invalid-value code 9.9e37 in the processed block,
// on that element only, until cleared; the element's other readings keep their values.
TEST(QwSimProgram, SendsTheInvalidValueCodeInTheReadingsAskedFor)
{
    SimProcess sim({"--elements", "2"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    // Normal records of 22 doubles at the head's first offset (U rms the 3rd, P the 20th); power records
    // of 4 at the second (lambda the 3rd).
    struct Reading {
        double urms[2] = {}, p[2] = {}, lambda[2] = {};
    };
    const auto read = [&] {
        QueryBlock(link, ":SYSTem:QWDAta:HDR?");
        const std::vector<std::uint8_t> ex = QueryBlock(link, ":SYSTem:QWDAta:EX?");
        const auto f64 = [&](std::size_t at) {
            double v = 0;
            std::memcpy(&v, ex.data() + at, sizeof v);
            return v;
        };
        Reading r;
        for (std::size_t e = 0; e < 2; ++e) {
            r.urms[e] = f64(U32At(ex, 0) + 176 * e + 8 * 2);
            r.p[e] = f64(U32At(ex, 0) + 176 * e + 8 * 19);
            r.lambda[e] = f64(U32At(ex, 4) + 32 * e + 8 * 2);
        }
        return r;
    };
    const Reading before = read();
    EXPECT_EQ(link.query(":SIMulator:INVAlid?"), "NONE");
    ASSERT_TRUE(link.command(":SIMulator:INVAlid 1,P"));
    ASSERT_TRUE(link.command(":SIMulator:INVAlid 2,lambda"));
    EXPECT_EQ(link.query(":SIMulator:INVAlid?"), "1,p;2,lambda");
    const Reading invalid = read();
    EXPECT_EQ(invalid.p[0], 9.9e37);
    EXPECT_EQ(invalid.lambda[1], 9.9e37);
    EXPECT_EQ(invalid.p[1], before.p[1]);
    EXPECT_EQ(invalid.lambda[0], before.lambda[0]);
    EXPECT_EQ(invalid.urms[0], before.urms[0]);
    EXPECT_GT(before.p[0], 0.0);
    EXPECT_LT(before.p[0], 1e30);
    // A reading or element the instrument does not have is refused and changes nothing.
    for (const char* bad : {"3,p", "0,p", "1,power", "1", ",p", "1,p,2"})
        ASSERT_TRUE(link.command(std::string(":SIMulator:INVAlid ") + bad));
    EXPECT_EQ(link.query(":SIMulator:INVAlid?"), "1,p;2,lambda");
    ASSERT_TRUE(link.command(":SIMulator:INVAlid:CLEar"));
    EXPECT_EQ(link.query(":SIMulator:INVAlid?"), "NONE");
    const Reading after = read();
    EXPECT_EQ(after.p[0], before.p[0]);
    EXPECT_EQ(after.lambda[1], before.lambda[1]);
}

// The record files a storage run leaves: each file's header, records and index, read field by field.
struct StoredFile {
    std::uint32_t count = 0;
    std::vector<std::vector<std::uint8_t>> records;
    std::vector<std::uint16_t> years;
};
std::optional<StoredFile> ReadStored(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::nullopt;
    std::vector<std::uint8_t> b;
    for (int c; (c = std::fgetc(f)) != EOF;)
        b.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
    if (b.size() < 448 || U32At(b, 0) != 0xDFADFADF || U32At(b, 4) != 2)
        return std::nullopt;
    StoredFile out;
    out.count = U32At(b, 440);
    const std::uint64_t index = U32At(b, 444);
    if (index + 24ull * out.count != b.size() || index < 448 + U32At(b, 60) || U32At(b, 448) != 0x11223344)
        return std::nullopt;
    for (std::uint32_t i = 0; i < out.count; ++i) {
        const std::size_t at = index + 24 * i;
        const std::uint32_t offset = U32At(b, at), length = U32At(b, at + 4);
        if (std::uint64_t{offset} + length > index)
            return std::nullopt;
        out.records.emplace_back(b.begin() + offset, b.begin() + offset + length);
        out.years.push_back(static_cast<std::uint16_t>(b[at + 8] | b[at + 9] << 8));
    }
    return out;
}

TEST(QwSimProgram, Qw750StorageWritesTheRunsUpdatesIntoNumberedRecordFiles)
{
    char folder[] = "/tmp/qwsim-store-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    SimProcess sim({"--model", "QW750", "--samples", "8", "--store-dir", folder});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    // Before the run nothing is stored.
    QueryBlock(link, ":SYSTem:QWDAta:HDR?");
    for (const char* c :
         {":STORe:FILE:NAME \"20261219080509\"", ":STORe:FILE:LIMit FRAM", ":STORe:COUNt 3", ":STORe:STARt"})
        ASSERT_TRUE(link.command(c));
    std::vector<std::vector<std::uint8_t>> sent;
    for (int i = 0; i < 7; ++i)
        sent.push_back(QueryBlock(link, ":SYSTem:QWDAta:HDR?"));
    ASSERT_TRUE(link.command(":STORe:RESet"));
    // After the reset nothing more is stored.
    const std::vector<std::uint8_t> after = QueryBlock(link, ":SYSTem:QWDAta:HDR?");
    ASSERT_EQ(link.query("*IDN?").value_or("").substr(0, 6), "Tarvel");

    // The instrument stores every update it measures, whether the PC reads it or not: on a busy machine the
    // reader can miss one, so what was read stands in what was stored, in order, and the files hold three
    // updates each until the last.
    std::vector<std::vector<std::uint8_t>> stored;
    int files = 0;
    for (int n = 1;; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/20261219080509_%04d.qwd", folder, n);
        auto file = ReadStored(name);
        if (!file)
            break;
        ++files;
        EXPECT_GE(file->count, 1u) << name;
        EXPECT_LE(file->count, 3u) << name;
        if (!stored.empty() && stored.size() % 3 != 0)
            ADD_FAILURE() << "a file after one that is not full: " << name;
        for (auto& r : file->records)
            stored.push_back(std::move(r));
        for (auto year : file->years)
            EXPECT_GE(year, 2024);
    }
    ASSERT_GE(files, 3);
    ASSERT_GE(stored.size(), sent.size());
    std::size_t found = 0;
    for (const auto& r : stored)
        if (found < sent.size() && r == sent[found])
            ++found;
    EXPECT_EQ(found, sent.size()) << "the updates read are not all among those stored, in order";
    EXPECT_EQ(stored.front(), sent.front());
    EXPECT_EQ(std::find(stored.begin(), stored.end(), after), stored.end())
        << "an update stored after the reset";
    ASSERT_EQ(std::system(("rm -rf " + std::string(folder)).c_str()), 0);
}

// While a client holds the instrument's link, another link takes the simulator's own commands at once: the
// README's bash line sets a dip plan that the held link then reads back from the instrument, and a query on
// a side link is answered there. A side link's first instrument command waits, with what follows it, until
// the held link has closed, and is answered then, in order.
TEST(QwSimProgram, ASideLinkTakesTheSimulatorsCommandsWhileTheInstrumentsLinkIsHeld)
{
    SimProcess sim({"--model", "QW750"});
    ASSERT_TRUE(sim.started());
    auto held = std::make_unique<SimLink>(sim.port());
    ASSERT_EQ(held->query("*IDN?").value_or("").substr(0, 6), "Tarvel");
    EXPECT_EQ(held->query(":SIMulator:DIP?"), "NONE");
    const std::string line =
        "printf ':SIMulator:DIP 1.0,0.5,20,12,30,200\\n' >/dev/tcp/127.0.0.1/" + std::to_string(sim.port());
    ASSERT_EQ(std::system(("/bin/bash -c \"" + line + "\"").c_str()), 0);
    // The links are served in turn: the plan is the instrument's once the simulator has read the line.
    EXPECT_TRUE(
        support::WaitUntil([&] { return held->query(":SIMulator:DIP?") == "1,0.5,20,12,30,200"; }, 20s))
        << held->query(":SIMulator:DIP?").value_or("(no reply)");

    SimLink side(sim.port());
    EXPECT_EQ(side.query(":sim:dip?"), "1,0.5,20,12,30,200");
    ASSERT_TRUE(side.command("*IDN?"));
    ASSERT_TRUE(side.command(":SIMulator:DIP OFF"));
    ASSERT_TRUE(side.command(":SIMulator:DIP?"));
    // Held: the instrument answers its link only, and the plan stays.
    EXPECT_EQ(held->query(":SIMulator:DIP?"), "1,0.5,20,12,30,200");
    std::string reply;
    EXPECT_EQ(side.readReply(reply, 300ms), SimLink::Status::Timeout) << reply;
    held.reset();
    ASSERT_EQ(side.readReply(reply), SimLink::Status::Ok);
    EXPECT_EQ(reply.substr(0, 6), "Tarvel");
    ASSERT_EQ(side.readReply(reply), SimLink::Status::Ok);
    EXPECT_EQ(reply, "NONE");
}

TEST(QwSimProgram, RefusesABadCommandLine)
{
    EXPECT_EQ(SimProcess::runToEnd({"--help"}), 0);
    EXPECT_EQ(SimProcess::runToEnd({"--elements", "9"}), 2);
    EXPECT_EQ(SimProcess::runToEnd({"--elements", "4", "--channels", "111"}), 2);
    EXPECT_EQ(SimProcess::runToEnd({"--fault", "kind=explode"}), 2);
    EXPECT_EQ(SimProcess::runToEnd({"--port"}), 2);
}

} // namespace
} // namespace sim::test
