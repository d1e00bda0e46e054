// The simulator's components in-process: header matching, hex block text, fault rules, and whether the
// processed values it sends agree with the samples it sends.
#include "sim/CommandTable.h"
#include "sim/Faults.h"
#include "sim/HexBlock.h"
#include "sim/Server.h"
#include "sim/analyser/AnalyserInstrument.h"
#include "sim/analyser/Flicker.h"
#include "sim/tests/SimLink.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <thread>

namespace sim::test {
namespace {

TEST(QwSimHeaders, MatchShortAndLongFormsInAnyCase)
{
    struct Case {
        const char* pattern;
        const char* header;
        bool matches;
        std::vector<int> suffixes;
    } cases[] = {
        {":SYSTem:QWDAta:SAMPle?", ":SYSTem:QWDAta:SAMPle?", true, {}},
        {":SYSTem:QWDAta:SAMPle?", ":SYST:QWDA:SAMP?", true, {}},
        {":SYSTem:QWDAta:SAMPle?", ":system:qwdata:sample?", true, {}},
        {":SYSTem:QWDAta:EX:CLS", "SYSTem:QWDAta:EX:CLS", true, {}}, // the root colon is optional
        {":SYSTem:QWDAta:SAMPle?", ":SYSTE:QWDA:SAMP?", false, {}},  // neither form
        {":SYSTem:QWDAta:SAMPle?", ":SYST:QWDA:SAMP", false, {}},    // a setting is not its query
        {":SYSTem:QWDAta:EX?", ":SYST:QWDA:EX:CLS", false, {}},
        {":SYSTem:VERSion:CARD#?", ":SYSTem:VERSion:CARD3?", true, {3}},
        {":SYSTem:VERSion:CARD#?", ":SYST:VERS:CARD?", true, {0}},
        {":INPut:CURRent:RANGe:ELEMent#?", ":INPUT:CURRENT:RANGE:ELEMent12?", true, {12}},
        {"*IDN?", "*idn?", true, {}},
        {"*IDN?", "*IDN", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> suffixes;
        EXPECT_EQ(HeaderPattern(c.pattern).match(c.header, suffixes), c.matches)
            << c.pattern << " / " << c.header;
        if (c.matches) {
            EXPECT_EQ(suffixes, c.suffixes) << c.header;
        }
    }
}

TEST(QwSimHeaders, SettingsKeepOneValuePerSuffix)
{
    CommandTable table;
    table.addSetting(":INPut:VOLTage:RANGe:ELEMent#", "range", "600V");
    auto run = [&](const char* text) {
        std::optional<CommandTable::Match> m = table.dispatch(ParseCommand(text));
        return m ? m->reply.text : std::string("<unknown>");
    };
    run(":INP:VOLT:RANG:ELEM2 15V");
    EXPECT_EQ(run(":INPut:VOLTage:RANGe:ELEMent2?"), "15V");
    EXPECT_EQ(run(":INPut:VOLTage:RANGe:ELEMent1?"), "600V");
    EXPECT_EQ(run(":INPut:VOLTage:RANGe?"), "<unknown>");
}

TEST(QwSimHexBlock, EncodesLowerCaseWithItsLengthAndDecodesStrictly)
{
    const std::uint8_t bytes[] = {0x00, 0xab, 0x10, 0xff};
    EXPECT_EQ(EncodeHexBlock(bytes), "1800ab10ff");
    EXPECT_EQ(EncodeHexBlock({}), "10");
    std::vector<std::uint8_t> twelve(12, 0x5a);
    EXPECT_EQ(EncodeHexBlock(twelve).substr(0, 3), "224");

    std::vector<std::uint8_t> out;
    EXPECT_TRUE(DecodeHexBlock("2160123456789abcdef", out));
    EXPECT_EQ(out.size(), 8u);
    EXPECT_TRUE(DecodeHexBlock("10", out));
    EXPECT_TRUE(out.empty());
    for (const char* bad : {"", "0", "18ABCD", "17abcdef0", "18abcd", "3800abcdef12", "#18abcdef"})
        EXPECT_FALSE(DecodeHexBlock(bad, out)) << bad;
}

TEST(QwSimFaultSpec, ReadsEveryFieldAndRefusesNonsense)
{
    std::string error;
    std::optional<FaultRule> rule = ParseFaultRule("kind=oversize,target=EX,after=2,count=0,bytes=7", error);
    ASSERT_TRUE(rule) << error;
    EXPECT_EQ(rule->kind, FaultKind::Oversize);
    EXPECT_EQ(rule->target, "ex");
    EXPECT_EQ(rule->after, 2u);
    EXPECT_EQ(rule->count, 0u);
    EXPECT_EQ(rule->bytes, 7u);
    EXPECT_TRUE(ParseFaultRule("silent", error));
    EXPECT_TRUE(ParseFaultRule("kind=oversize,bytes=16777216", error)) << error;
    for (const char* bad :
         {"", "kind=melt", "target=ex", "kind=drop,after=x", "kind=short,bytes=0", "kind=drop,when=1",
          "kind=oversize,bytes=16777217", "kind=oversize,bytes=4294967295"})
        EXPECT_FALSE(ParseFaultRule(bad, error)) << bad;
}

TEST(QwSimFaultPlan, CountsOnlyMatchingRepliesAndBlockFaultsOnlyBlocks)
{
    FaultPlan plan;
    std::string error;
    plan.arm(*ParseFaultRule("kind=short,after=1", error));
    EXPECT_FALSE(plan.take("idn", false)); // a text reply cannot be short
    EXPECT_FALSE(plan.take("hdr", true));  // the one to let pass
    EXPECT_TRUE(plan.take("ex", true));
    EXPECT_FALSE(plan.take("ex", true));
    EXPECT_EQ(plan.describe(), "NONE");
}

// A refusal and an ignored setting fire on their setting's topic, each as its own kind, and never on a
// reply.
TEST(QwSimFaultPlan, SettingFaultsFireOnTheirTopicAsTheirKind)
{
    FaultPlan plan;
    std::string error;
    plan.arm(*ParseFaultRule("kind=ignore,target=scaling", error));
    plan.arm(*ParseFaultRule("kind=refuse,target=rate", error));
    EXPECT_FALSE(plan.take("any", false));
    EXPECT_FALSE(plan.setting("wiring"));
    EXPECT_EQ(plan.setting("rate"), FaultKind::Refuse);
    EXPECT_EQ(plan.setting("scaling"), FaultKind::Ignore);
    EXPECT_FALSE(plan.setting("scaling")); // each fired its one time
    EXPECT_EQ(plan.describe(), "NONE");
}

// The topic a refusal names: the rate is its own header node, so the integration's headers, which hold the
// letters "RATE" too, are the integration's.
TEST(QwSimFaultPlan, ASettingsTopicIsItsHeaderNode)
{
    const std::pair<const char*, const char*> cases[] = {{":RATE", "rate"},
                                                         {":rate", "rate"},
                                                         {":INTEGrate:MODE", "integrate"},
                                                         {":INTEGRATE:STARt", "integrate"},
                                                         {":INPut:FILTer:CURRent:LINE:ELEMent2", "filter"},
                                                         {":INPut:CURRent:SRATio:ELEMent1", "scaling"},
                                                         {":INPut:WIRing", "wiring"},
                                                         {":INP:INTE", "setting"}};
    for (const auto& [header, topic] : cases)
        EXPECT_EQ(SettingTopic(header), topic) << header;
}

TEST(QwSimAnalyser, RateTextsAndModeCodesFollowTheInstrument)
{
    EXPECT_EQ(analyser::FormatRateText(50), "50MS");
    EXPECT_EQ(analyser::FormatRateText(1000), "1000MS");
    EXPECT_EQ(analyser::FormatRateText(1500), "1S");
    EXPECT_EQ(analyser::ParseRateText("500ms"), 500u);
    EXPECT_EQ(analyser::ParseRateText("0.5s"), 500u);
    EXPECT_EQ(analyser::ParseRateText("2"), 2000u);
    EXPECT_EQ(analyser::ParseRateText("100MS"), 100u);
    EXPECT_FALSE(analyser::ParseRateText("ms"));
    EXPECT_EQ(analyser::ParseRateText("4294967s"), 4294967000u);
    for (const char* tooLong : {"4294968s", "4294967.3s", "4294967296ms", "9999999s"})
        EXPECT_FALSE(analyser::ParseRateText(tooLong)) << tooLong;
    // Not a number is no interval (converting it to milliseconds would be undefined).
    for (const char* notANumber : {"nan", "NANms", "-nan"})
        EXPECT_FALSE(analyser::ParseRateText(notANumber)) << notANumber;
    EXPECT_EQ(analyser::MeasurementModeCode(250, 0), 2u);
    EXPECT_EQ(analyser::MeasurementModeCode(200, 11), 129u);
    EXPECT_EQ(analyser::MeasurementModeCode(20, 11), 128u);
    EXPECT_EQ(analyser::MeasurementModeCode(100, 13), 2u);
    EXPECT_EQ(analyser::MeasurementModeCode(10, 1), 9u);
}

double F64At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | b.at(at + i);
    return std::bit_cast<double>(v);
}

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | b.at(at + i);
    return v;
}

// The processed values must describe the waveforms that travel in the sample block, or a display that
// shows both would contradict itself.
TEST(QwSimAnalyser, ProcessedValuesAgreeWithTheSamples)
{
    analyser::BlockSettings settings;
    settings.elements = 6;
    settings.groups = 3;
    settings.channelEnable = {1, 0, 1, 1, 1, 1};
    settings.samples = 2048; // 1024 voltage and current pairs: one whole period
    const analyser::BlockEncoder encoder(settings);
    const std::vector<std::uint8_t> samples = encoder.samples(0);
    const std::vector<std::uint8_t> ex = encoder.extended(1);
    const std::size_t normal = U32At(ex, 0), power = U32At(ex, 4), sigma = U32At(ex, 36);
    ASSERT_EQ(normal, 472u);
    ASSERT_EQ(power, 472u + 176 * 6);

    std::size_t channel = 0;
    for (std::uint32_t e = 0; e < 6; ++e) {
        if (!settings.channelEnable[e])
            continue;
        SCOPED_TRACE("element " + std::to_string(e + 1));
        const std::size_t at = 20 + channel++ * 2048 * 8;
        double sum = 0, sum2 = 0, peak = -1e9, isum2 = 0;
        for (std::size_t k = 0; k < 1024; ++k) {
            const double u = F64At(samples, at + 16 * k), i = F64At(samples, at + 16 * k + 8);
            sum += u;
            sum2 += u * u;
            isum2 += i * i;
            peak = std::max(peak, u);
        }
        const std::size_t rec = normal + 176 * e;
        EXPECT_NEAR(std::sqrt(sum2 / 1024), F64At(ex, rec + 8 * 2), 1e-6);  // u_rms
        EXPECT_NEAR(std::sqrt(isum2 / 1024), F64At(ex, rec + 8 * 3), 1e-6); // i_rms, from the current half
        EXPECT_NEAR(sum / 1024, F64At(ex, rec + 8 * 6), 1e-6);              // u_dc
        EXPECT_NEAR(peak, F64At(ex, rec + 8 * 10), 0.5);                    // u_pk_p, sampled coarser
        const double s = F64At(ex, power + 32 * e), lambda = F64At(ex, power + 32 * e + 16);
        EXPECT_NEAR(s, F64At(ex, rec + 16) * F64At(ex, rec + 24), 1e-9); // s = U x I
        EXPECT_NEAR(lambda, F64At(ex, rec + 8 * 19) / s, 1e-12);         // lambda = P / S
        EXPECT_GT(lambda, 0.8);
        EXPECT_LT(lambda, 1.0);
    }
    // Group A sums elements 1 to 3, group B 4 to 6; group C has no elements and is not valid.
    EXPECT_EQ(U32At(ex, 40), 2u);
    for (std::size_t g = 0; g < 2; ++g) {
        double p = 0;
        for (std::size_t e = 3 * g; e < 3 * g + 3; ++e)
            p += F64At(ex, normal + 176 * e + 8 * 19);
        EXPECT_NEAR(F64At(ex, sigma + 416 * g + 8 * 8), p, 1e-9);
    }
    // The harmonic record's fundamental by order matches the rms of its voltage within the distortion.
    const std::size_t harmonic = U32At(ex, 12);
    const std::size_t uByOrder = U32At(ex, harmonic + 168 + 4 * 7);
    float u1 = 0;
    std::memcpy(&u1, &ex.at(uByOrder + 4), 4);
    EXPECT_NEAR(u1, 230.0, 1e-3);
    EXPECT_EQ(U32At(ex, harmonic + 160), analyser::BlockEncoder::kOrderCount);
}

TEST(QwSimAnalyser, PointerSlotsStayInsideTheirBlock)
{
    analyser::BlockSettings settings;
    settings.elements = 7;
    settings.groups = 3;
    settings.extraTrace = true;
    const analyser::BlockEncoder encoder(settings);
    struct Slot {
        std::uint32_t mode;
        std::size_t at;
    } slots[] = {{1, 0},     {1, 4},     {1, 12},    {1, 36},    {1, 56},    {1, 60},
                 {128, 20},  {128, 24},  {128, 32},  {131, 448}, {131, 452}, {131, 456},
                 {131, 460}, {131, 464}, {133, 304}, {134, 308}, {134, 316}, {134, 332}};
    for (const Slot& s : slots) {
        const std::vector<std::uint8_t> ex = encoder.extended(s.mode);
        const std::uint32_t offset = U32At(ex, s.at);
        EXPECT_GE(offset, 472u) << "mode " << s.mode << " slot " << s.at;
        EXPECT_LT(offset, ex.size()) << "mode " << s.mode << " slot " << s.at;
    }
    const std::vector<std::uint8_t> hdr = encoder.header(1);
    const std::uint32_t expected[] = {72,          72 + 4 * 7,  72 + 8 * 7, 72 + 9 * 7,
                                      72 + 10 * 7, 72 + 11 * 7, 72 + 19 * 7};
    const std::size_t slotsOfHdr[] = {0, 4, 8, 12, 16, 28, 32};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(U32At(hdr, slotsOfHdr[i]), expected[i]);
}

// The harmonic record's order count and the length of its by-order arrays follow the highest order of
// :HARMonics:ORDer, up to the arrays' capacity; a range the instrument refuses changes nothing.
TEST(QwSimAnalyser, HarmonicArraysHoldTheOrdersUpToTheHighestSet)
{
    FaultPlan faults;
    analyser::AnalyserOptions options;
    options.blocks.elements = 2;
    options.blocks.groups = 1;
    options.blocks.channelEnable.assign(2, 1);
    analyser::AnalyserInstrument instrument(options, faults);
    CommandTable& t = instrument.commands();
    const auto send = [&t](const std::string& text) {
        std::optional<CommandTable::Match> m = t.dispatch(ParseCommand(text));
        return m ? m->reply : Reply{};
    };
    const struct {
        const char* command; // empty: the instrument's initial range 1,50
        std::uint32_t count;
    } cases[] = {{"", 51},
                 {":HARMonics:ORDer 0,20", 21},
                 {":HARMonics:ORDer 1,128", 129},
                 {":HARMonics:ORDer 1,500", 129},
                 {":HARMonics:ORDer 1", 129},
                 {":HARMonics1:ORDer 1,7", 129},
                 {":HARM:ORD 0,0", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        if (*c.command)
            send(c.command);
        const std::vector<std::uint8_t> ex = send(":SYSTem:QWDAta:EX?").block;
        ASSERT_GT(ex.size(), 16u);
        const std::size_t harmonic = U32At(ex, 12);
        for (std::size_t e = 0; e < 2; ++e) {
            const std::size_t rec = harmonic + 256 * e;
            EXPECT_EQ(U32At(ex, rec + 160), c.count) << "element " << e + 1;
            // u (slot 7) and i (slot 8): order 1 carries the fundamental, every entry beyond the count is 0.
            const std::size_t u = U32At(ex, rec + 168 + 4 * 7);
            if (c.count > 1) {
                float fundamental;
                std::memcpy(&fundamental, &ex[u + 4], 4);
                EXPECT_GT(fundamental, 100.0f);
            }
            for (std::size_t k = c.count; k < 129; ++k) {
                float beyond;
                std::memcpy(&beyond, &ex[u + 4 * k], 4);
                ASSERT_EQ(beyond, 0.0f) << "order " << k;
            }
        }
    }
}

// The cycle-by-cycle run as the instrument's commands drive it: each case arms a fault (or none), runs 30
// cycles and reads the state it ends in and the counts and statuses of the update's element records.
TEST(QwSimAnalyser, CycleRunEndsAsItsFaultSays)
{
    struct Case {
        const char* fault;
        const char* end;
        std::uint32_t counts[3];
        std::uint32_t statuses[3];
    } cases[] = {
        {"NONE", "COMPLETE", {30, 30, 30}, {0, 0, 0}},
        {"SHORT,2", "COMPLETE", {30, 29, 30}, {0, 0, 0}},
        {"STATUS,3,1", "TIMEOUT", {30, 30, 30}, {0, 0, 1}},
        {"STATUS,1,4", "ERRFREQ", {30, 30, 30}, {4, 0, 0}},
    };
    for (const Case& c : cases) {
        FaultPlan faults;
        analyser::AnalyserOptions options;
        options.blocks.elements = 3;
        options.blocks.groups = 1;
        options.blocks.channelEnable.assign(3, 1);
        analyser::AnalyserInstrument instrument(options, faults);
        CommandTable& t = instrument.commands();
        const auto send = [&t](const char* text) {
            std::optional<CommandTable::Match> m = t.dispatch(ParseCommand(text));
            return m ? m->reply : Reply{};
        };
        send(":DISPlay:MODE CYCLE");
        send(":CBCYcle:COUNt 30");
        send((std::string(":SIMulator:CBCYcle:FAULt ") + c.fault).c_str());
        EXPECT_EQ(send(":SIMulator:CBCYcle:FAULt?").text, c.fault);
        EXPECT_EQ(send(":CBCYcle:STATe?").text, "RESET");
        // Reset: the update carries no results.
        std::vector<std::uint8_t> ex = send(":SYSTem:QWDAta:EX?").block;
        ASSERT_GT(ex.size(), 320u);
        EXPECT_EQ(U32At(ex, U32At(ex, 308)), 0u);
        send(":CBCYcle:STARt");
        EXPECT_EQ(send(":CBCYcle:STATe?").text, "START") << c.fault;
        ASSERT_TRUE(support::WaitUntil([&] { return send(":CBCYcle:STATe?").text != "START"; }));
        EXPECT_EQ(send(":CBCYcle:STATe?").text, c.end) << c.fault;
        ex = send(":SYSTem:QWDAta:EX?").block;
        const std::uint32_t records = U32At(ex, 308);
        for (std::size_t e = 0; e < 3; ++e) {
            EXPECT_EQ(U32At(ex, records + 12 * e), c.counts[e]) << c.fault << " element " << e + 1;
            EXPECT_EQ(U32At(ex, records + 12 * e + 4), c.statuses[e]) << c.fault << " element " << e + 1;
        }
        EXPECT_EQ(U32At(ex, 312), 1u);
        EXPECT_EQ(U32At(ex, U32At(ex, 316)), 30u) << "group results";
        // A start outside reset is ignored; the reset returns from any state.
        send(":CBCYcle:STARt");
        EXPECT_EQ(send(":CBCYcle:STATe?").text, c.end);
        send(":CBCYcle:RESet");
        EXPECT_EQ(send(":CBCYcle:STATe?").text, "RESET");
    }
}

// The flicker measurement on the update clock: initialisation, one synchronising update, periods of
// three updates each closing with its Pst from the profile, the Plt after the Plt count, COMPLETE after
// the period count; the dmax test waits in READY after each switching until the next start.
TEST(QwSimAnalyser, FlickerCurvesAreRampsAndTheExactShareAboveEachLevel)
{
    for (double pst : {0.0, 0.5, 1.2}) {
        SCOPED_TRACE(pst);
        std::vector<float> ifs(4800), cpf(2048);
        sim::analyser::FlickerCurves(pst, ifs.data(), cpf.data());
        const double top = 0.1 + 2 * pst;
        // Ten ramps up to 0.1 + 2 Pst.
        EXPECT_FLOAT_EQ(ifs[0], static_cast<float>(top / 480));
        EXPECT_FLOAT_EQ(ifs[479], static_cast<float>(top));
        EXPECT_FLOAT_EQ(ifs[480], ifs[0]);
        EXPECT_FLOAT_EQ(ifs[4799], static_cast<float>(top));
        for (int j = 0; j < 1024; ++j) {
            const float level = cpf[2 * static_cast<size_t>(j)];
            EXPECT_FLOAT_EQ(level, static_cast<float>(0.01 * std::pow(10.0, 6.0 * j / 1023))) << j;
            // Counted sample by sample here; the simulator counts along its ramp.
            int above = 0;
            for (float v : ifs)
                above += v > level ? 1 : 0;
            ASSERT_FLOAT_EQ(cpf[2 * static_cast<size_t>(j) + 1], static_cast<float>(100.0 * above / 4800))
                << j;
        }
        // Falling from nearly all samples at 0.01 to none at 10000.
        EXPECT_GE(cpf[1], 90.0f);
        EXPECT_FLOAT_EQ(cpf[2047], 0.0f);
    }
}

TEST(QwSimAnalyser, FlickerRunCountsPeriodsOnTheUpdateClock)
{
    std::string why;
    const auto profile = analyser::FlickerProfile::Parse("# element period pst dc dmax dt\n"
                                                         "1 1 1.2 0.6 4.5 0.25\n"
                                                         "plt 1 0.7\n",
                                                         why);
    ASSERT_TRUE(profile) << why;
    EXPECT_FALSE(analyser::FlickerProfile::Parse("1 1 1.2 0.6", why));
    EXPECT_FALSE(analyser::FlickerProfile::Parse("8 0 1 1 1 1", why));
    EXPECT_FALSE(analyser::FlickerProfile::Parse("plt 1 x", why));

    for (const bool dmax : {false, true}) {
        SCOPED_TRACE(dmax ? "dmax test" : "flicker test");
        FaultPlan faults;
        analyser::AnalyserOptions options;
        options.blocks.elements = 2;
        options.blocks.groups = 1;
        options.blocks.channelEnable.assign(2, 1);
        options.flickerInitUpdates = 2;
        options.flickerPeriodUpdates = 3;
        options.flickerProfile = profile;
        analyser::AnalyserInstrument instrument(options, faults);
        CommandTable& t = instrument.commands();
        const auto send = [&t](const std::string& text) {
            std::optional<CommandTable::Match> m = t.dispatch(ParseCommand(text));
            return m ? m->reply : Reply{};
        };
        struct Update {
            std::string state;
            std::uint32_t completed;
            double dmax, pst, plt;
            std::uint32_t pstNew, pltNew, otherPstNew;
        };
        const auto update = [&] {
            send(":SYSTem:QWDAta:HDR?");
            const std::vector<std::uint8_t> ex = send(":SYSTem:QWDAta:EX?").block;
            const std::size_t rec = U32At(ex, 304);
            auto f64 = [&](std::size_t at) {
                double v;
                std::memcpy(&v, &ex[at], 8);
                return v;
            };
            return Update{send(":FLICker:STATe?").text,
                          static_cast<std::uint32_t>(std::stoul(send(":NUMeric:FLICker:COUNt?").text)),
                          f64(rec + 28),
                          f64(rec + 44),
                          f64(rec + 52),
                          U32At(ex, rec + 60),
                          U32At(ex, rec + 64),
                          U32At(ex, rec + 88 + 60)};
        };
        send(":DISPlay:MODE FLICKER");
        send(":RATE 1000ms");
        send(":FLICker:ELEMent1 ON");
        send(":FLICker:COUNt 2");
        send(":FLICker:PLT:NVALue 2");
        send(std::string(":FLICker:MEASurement ") + (dmax ? "DMAX" : "FLICKER"));
        EXPECT_EQ(send(":FLICker:STATe?").text, "RESET");
        send(dmax ? ":FLICker:INITialize" : ":FLICker:STARt");
        EXPECT_EQ(send(":FLICker:STATe?").text, "INITIALIZE");
        EXPECT_EQ(update().state, "INITIALIZE");
        EXPECT_EQ(update().state, "START"); // the initialisation ends with its second update
        update();                           // the measurement's synchronising update
        std::vector<Update> run;
        for (int k = 0; k < 6; ++k) {
            run.push_back(update());
            if (dmax && run.back().state == "READY" && run.back().completed < 2)
                send(":FLICker:STARt");
        }
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(k);
            const bool ends = k % 3 == 2;
            EXPECT_EQ(run[k].pstNew, ends ? 1u : 0u);
            EXPECT_EQ(run[k].otherPstNew, 0u) << "element 2 takes no part";
            EXPECT_EQ(run[k].completed, static_cast<std::uint32_t>((k + 1) / 3));
            EXPECT_EQ(run[k].dmax, k < 3 ? 1.0 : 4.5); // period 0 has the defaults, period 1 the profile's
        }
        EXPECT_EQ(run[2].pst, 0.3);
        EXPECT_EQ(run[5].pst, 1.2);
        EXPECT_EQ(run[3].pst, 0.3) << "the last Pst stays between periods";
        EXPECT_EQ(run[5].pltNew, dmax ? 0u : 1u);
        EXPECT_EQ(run[2].pltNew, 0u);
        if (!dmax) {
            EXPECT_EQ(run[5].plt, 0.7);
        }
        EXPECT_EQ(run[2].state, dmax ? "READY" : "START");
        EXPECT_EQ(run[5].state, dmax ? "READY" : "COMPLETE");
        send(":FLICker:RESet");
        EXPECT_EQ(send(":FLICker:STATe?").text, "RESET");
        EXPECT_EQ(send(":NUMeric:FLICker:COUNt?").text, "0");
    }
}

TEST(QwSimServer, RunsOnAThreadAndStopsOnRequest)
{
    FaultPlan faults;
    analyser::AnalyserOptions options;
    options.blocks.elements = 4;
    options.blocks.groups = 2;
    options.blocks.channelEnable.assign(4, 1);
    analyser::AnalyserInstrument instrument(options, faults);
    ServerOptions serverOptions;
    serverOptions.port = 0;
    std::string error;
    std::unique_ptr<Server> server = Server::create(serverOptions, instrument, faults, error);
    ASSERT_TRUE(server) << error;
    std::thread worker([&] { server->run(); });
    {
        SimLink link(server->port());
        EXPECT_EQ(link.query(":SYSTem:CHANnel:COUNt?"), "4");
        // Stop while a link is open: the server must not wait for the client to go.
        server->requestStop();
        worker.join();
    }
}

// The run command's simulators let the load wander so that a live view shows moving values; each update's
// blocks must still agree with one another (the header moves the load, the samples and values follow it),
// and a steady simulator must stay steady for the tests that reckon with its values.
TEST(QwSimAnalyser, AWanderingLoadMovesTheCurrentsFromUpdateToUpdate)
{
    for (const bool wander : {false, true}) {
        SCOPED_TRACE(wander ? "wandering" : "steady");
        FaultPlan faults;
        analyser::AnalyserOptions options;
        options.blocks.elements = 3;
        options.blocks.groups = 1;
        options.blocks.channelEnable.assign(3, 1);
        options.blocks.samples = 2048; // one whole period of voltage and current pairs
        options.wander = wander;
        analyser::AnalyserInstrument instrument(options, faults);
        CommandTable& t = instrument.commands();
        const auto send = [&t](const char* text) {
            std::optional<CommandTable::Match> m = t.dispatch(ParseCommand(text));
            return m ? m->reply : Reply{};
        };
        std::vector<double> uRms, iRms;
        for (int update = 0; update < 4; ++update) {
            send(":SYSTem:QWDAta:HDR?");
            const std::vector<std::uint8_t> samples = send(":SYSTem:QWDAta:SAMPle?").block;
            const std::vector<std::uint8_t> ex = send(":SYSTem:QWDAta:EX?").block;
            ASSERT_FALSE(ex.empty());
            const std::size_t rec = U32At(ex, 0); // element 1's normal record
            uRms.push_back(F64At(ex, rec + 8 * 2));
            iRms.push_back(F64At(ex, rec + 8 * 3));
            double isum2 = 0;
            for (std::size_t k = 0; k < 1024; ++k) {
                const double i = F64At(samples, 20 + 16 * k + 8);
                isum2 += i * i;
            }
            EXPECT_NEAR(std::sqrt(isum2 / 1024), iRms.back(), 1e-6) << "update " << update;
        }
        for (std::size_t k = 1; k < iRms.size(); ++k) {
            EXPECT_DOUBLE_EQ(uRms[k], uRms[0]);
            if (wander) {
                EXPECT_NE(iRms[k], iRms[k - 1]);
                EXPECT_NEAR(iRms[k], iRms[0], 0.02 * 5.2); // within 2 % of a current of about 5.2 A
            } else {
                EXPECT_EQ(iRms[k], iRms[0]);
            }
        }
    }
}

} // namespace
} // namespace sim::test
