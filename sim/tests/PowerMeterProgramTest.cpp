// Drives the real qwsim program playing a power meter over loopback TCP: the sum element against the
// elements it gathers, the integration against the clock, and the keyword replies. Expected values come
// from what the meter itself answers for its elements.
#include "sim/tests/SimLink.h"
#include "tests/support/SimProcess.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace sim::test {
namespace {

using support::SimProcess;

// The value fields of a numeric reply, by "<function>,<element>" of the items configured in order.
class Items {
public:
    Items(SimLink& link, std::vector<std::string> items) : m_link(link), m_items(std::move(items))
    {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            EXPECT_TRUE(m_link.command(":NUMeric:NORMal:ITEM" + std::to_string(i + 1) + " " + m_items[i]));
        EXPECT_TRUE(m_link.command(":NUMeric:NORMal:NUMBer " + std::to_string(m_items.size())));
    }

    // One reading: the text of each item's field.
    std::map<std::string, std::string> read()
    {
        std::map<std::string, std::string> out;
        std::optional<std::string> reply = m_link.query(":NUMeric:NORMal:PC:VALue?");
        EXPECT_TRUE(reply);
        std::size_t start = 0;
        for (const std::string& item : m_items) {
            const std::size_t comma = reply ? reply->find(',', start) : std::string::npos;
            out[item] = reply ? reply->substr(start, comma == std::string::npos ? comma : comma - start) : "";
            start = comma + 1;
        }
        return out;
    }

private:
    SimLink& m_link;
    std::vector<std::string> m_items;
};

double Number(const std::string& field)
{
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    EXPECT_TRUE(!field.empty() && *end == '\0') << "not a number: \"" << field << "\"";
    return v;
}

// Replies carry 7 significant digits.
void ExpectClose(double actual, double expected, const std::string& what)
{
    EXPECT_NEAR(actual, expected, 2e-6 * std::abs(expected) + 1e-9) << what;
}

TEST(QwSimPowerMeter, TheSumGathersTheElementsOfTheWiringGroup)
{
    SimProcess sim({"--model", "QW46"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    ASSERT_TRUE(link.connected());
    EXPECT_EQ(link.query(":INPut:WIRing?"), "P3W4"); // a three-element meter starts on three-phase four-wire

    const std::vector<std::string> functions = {"U", "I", "P", "Q", "S", "LAMBda", "PHI", "UPPeak"};
    std::vector<std::string> names;
    for (const char* e : {"1", "2", "3", "SIGMA"})
        for (const std::string& f : functions)
            names.push_back(f + "," + e);
    Items items(link, names);

    struct Case {
        const char* wiring;
        std::vector<std::string> group; // empty: every element stands alone and the sum has no data
    };
    const Case cases[] = {{"P3W4", {"1", "2", "3"}},
                          {"V3A3", {"1", "2", "3"}},
                          {"P1W3", {"1", "3"}},
                          {"P3W3", {"1", "3"}},
                          {"I1O3", {"2", "3"}},
                          {"P1W2", {}},
                          {"I1O1", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wiring);
        ASSERT_TRUE(link.command(std::string(":INPut:WIRing ") + c.wiring));
        EXPECT_EQ(link.query(":INPut:WIRing?"), c.wiring);
        std::map<std::string, std::string> v = items.read();
        if (c.group.empty()) {
            for (const std::string& f : functions)
                EXPECT_EQ(v[f + ",SIGMA"], "------") << f;
            continue;
        }
        auto sum = [&](const std::string& f) {
            double total = 0;
            for (const std::string& e : c.group)
                total += Number(v[f + "," + e]);
            return total;
        };
        const double n = static_cast<double>(c.group.size());
        ExpectClose(Number(v["U,SIGMA"]), sum("U") / n, "U: the mean of the group");
        ExpectClose(Number(v["I,SIGMA"]), sum("I") / n, "I: the mean of the group");
        for (const char* f : {"P", "Q", "S"})
            ExpectClose(Number(v[std::string(f) + ",SIGMA"]), sum(f),
                        std::string(f) + ": the sum of the group");
        const double lambda = Number(v["P,SIGMA"]) / Number(v["S,SIGMA"]);
        ExpectClose(Number(v["LAMBda,SIGMA"]), lambda, "lambda of the sums");
        EXPECT_NEAR(Number(v["PHI,SIGMA"]), std::acos(lambda) * 180 / std::numbers::pi, 1e-3);
        EXPECT_EQ(v["UPPeak,SIGMA"], "------"); // no sum of peaks
    }
    // A wiring the meter does not know is refused and the last one stays.
    ASSERT_TRUE(link.command(":INPut:WIRing 3P5W"));
    EXPECT_EQ(link.query(":INPut:WIRing?"), "I1O1");
    // A ratio or store item the meter has no number or word for is refused likewise.
    ASSERT_TRUE(link.command(":INPut:SCALing:VT:ELEMent1 2.5"));
    for (const char* bad : {"inf", "nan", "-INF"}) {
        ASSERT_TRUE(link.command(std::string(":INPut:SCALing:VT:ELEMent1 ") + bad));
        ASSERT_TRUE(link.command(std::string(":INPut:CURRent:SRATio:ALL ") + bad));
    }
    EXPECT_EQ(link.query(":INPut:SCALing:VT:ELEMent1?"), "2.5");
    EXPECT_EQ(link.query(":INPut:CURRent:SRATio:ELEMent2?"), "1.000000");
    ASSERT_TRUE(link.command(":STORe:ITEM Uhdf,1,ON,50"));
    EXPECT_EQ(link.query(":STORe:ITEM? Uhdf,1"), "0");

    // A one-element meter has no group at all.
    SimProcess single({"--model", "QW41"});
    ASSERT_TRUE(single.started());
    SimLink one(single.port());
    Items sums(one, {"P,1", "P,SIGMA", "WH,SIGMA"});
    std::map<std::string, std::string> v = sums.read();
    EXPECT_GT(Number(v["P,1"]), 0);
    EXPECT_EQ(v["P,SIGMA"], "------");
    EXPECT_EQ(v["WH,SIGMA"], "------");
}

TEST(QwSimPowerMeter, IntegrationGrowsWhileStartedHoldsWhenStoppedAndClearsOnReset)
{
    SimProcess sim({"--model", "QW46"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    ASSERT_TRUE(link.connected());
    Items items(link, {"TIME,1", "TIME,SIGMA", "P,1", "I,1", "WH,1", "WH,2", "WH,3", "WH,SIGMA", "WHP,1",
                       "WHM,1", "AH,1", "AH,2", "AH,3", "AH,SIGMA"});
    const std::vector<std::string> counted = {"TIME,1", "WH,1", "WH,SIGMA", "AH,1", "AH,SIGMA"};

    EXPECT_EQ(link.query(":INTEGrate:STATe?"), "RESET");
    std::map<std::string, std::string> v = items.read();
    for (const std::string& item : counted)
        EXPECT_EQ(Number(v[item]), 0.0) << item;
    double time = 0, wh = 0, pMin = Number(v["P,1"]), pMax = pMin;

    ASSERT_TRUE(link.command(":INTEGrate:STARt"));
    EXPECT_EQ(link.query(":INTEGrate:STATe?"), "START");
    // Read until the meter has integrated for a fifth of a second; every reading counts on from the last.
    ASSERT_TRUE(support::WaitUntil([&] {
        v = items.read();
        const double t = Number(v["TIME,1"]);
        EXPECT_GE(t, time);
        EXPECT_GE(Number(v["WH,1"]), wh);
        time = t;
        wh = Number(v["WH,1"]);
        pMin = std::min(pMin, Number(v["P,1"]));
        pMax = std::max(pMax, Number(v["P,1"]));
        return t >= 0.2;
    }));
    // Energy is power over time: between the least and the largest power the element showed meanwhile.
    EXPECT_GE(wh, pMin * time / 3600 * (1 - 1e-6));
    EXPECT_LE(wh, pMax * time / 3600 * (1 + 1e-6));
    EXPECT_EQ(Number(v["WHP,1"]), wh); // the load only draws power
    EXPECT_EQ(Number(v["WHM,1"]), 0.0);
    EXPECT_EQ(v["TIME,SIGMA"], v["TIME,1"]);
    ExpectClose(Number(v["WH,SIGMA"]), Number(v["WH,1"]) + Number(v["WH,2"]) + Number(v["WH,3"]), "WH sum");
    ExpectClose(Number(v["AH,SIGMA"]), Number(v["AH,1"]) + Number(v["AH,2"]) + Number(v["AH,3"]), "AH sum");

    // Stopped: nothing grows, however long it stays stopped (replies resolve well below a microsecond of
    // integration time, so a still running count would show between two readings).
    ASSERT_TRUE(link.command(":INTEGrate:STOP"));
    EXPECT_EQ(link.query(":INTEGrate:STATe?"), "STOP");
    const std::map<std::string, std::string> stopped = items.read();
    EXPECT_GE(Number(stopped.at("TIME,1")), time);
    v = items.read();
    for (const std::string& item : counted)
        EXPECT_EQ(v[item], stopped.at(item)) << item;

    // Started again it counts on from where it stopped.
    ASSERT_TRUE(link.command(":INTEGrate:STARt"));
    v = items.read();
    EXPECT_GT(Number(v["TIME,1"]), Number(stopped.at("TIME,1")));
    EXPECT_GT(Number(v["WH,1"]), Number(stopped.at("WH,1")));

    // Reset, also while running: all back to 0 and the state says so.
    ASSERT_TRUE(link.command(":INTEGrate:RESet"));
    EXPECT_EQ(link.query(":INTEGrate:STATe?"), "RESET");
    v = items.read();
    for (const std::string& item : counted)
        EXPECT_EQ(Number(v[item]), 0.0) << item;
}

TEST(QwSimPowerMeter, TheTimerEndsANormalIntegration)
{
    SimProcess sim({"--model", "QW46"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    ASSERT_TRUE(link.connected());
    Items items(link, {"TIME,2", "WH,2"});
    ASSERT_TRUE(link.command(":INTEGrate:TIMer 0,0,1"));
    ASSERT_TRUE(link.command(":INTEGrate:STARt"));
    ASSERT_TRUE(support::WaitUntil([&] { return link.query(":INTEGrate:STATe?") == "TIMEUP"; }));
    const std::map<std::string, std::string> ended = items.read();
    EXPECT_EQ(Number(ended.at("TIME,2")), 1.0); // exactly the timer
    EXPECT_GT(Number(ended.at("WH,2")), 0.0);
    EXPECT_EQ(items.read(), ended);
    // A time-up integration is not started again before a reset.
    ASSERT_TRUE(link.command(":INTEGrate:STARt"));
    EXPECT_EQ(link.query(":INTEGrate:STATe?"), "TIMEUP");
}

TEST(QwSimPowerMeter, KeywordRepliesAreWholeWordsInUpperCase)
{
    SimProcess sim({"--model", "QW46"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    ASSERT_TRUE(link.connected());
    struct Case {
        const char* header;
        const char* initial; // the meter's own setting
        const char* argument;
        const char* answer;
    };
    const Case cases[] = {
        {":MEASure:AVERaging:TYPE", "EXPONENT", "lin", "LINEAR"},
        {":INTEGrate:MODE", "NORMAL", "CONT", "CONTINUOUS"},
        {":HARMonics:THD", "TOTAL", "fundamental", "FUNDAMENTAL"},
        {":MATH", "EFFICIENCY", "diva", "DIVA"},
        {":NUMeric:FORMat", "ASCII", "FLO", "FLOAT"},
        {":INPut:SYNChronize", "VOLTAGE", "current", "CURRENT"},
        {":NUMeric:NORMal:ITEM7", "NONE,1", "LAMBda,2", "LAMBDA,2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(link.query(std::string(c.header) + "?"), c.initial);
        ASSERT_TRUE(link.command(std::string(c.header) + " " + c.argument));
        EXPECT_EQ(link.query(std::string(c.header) + "?"), c.answer);
    }
}

// The shipped standby scenario: every element holds 231 V, 0.8 W at lambda 0.3, 50 Hz, crest factor 1.41
// and 0.8 % voltage THD steady, with 2.5 % THD for the readings at 10, 11 and 12 s of the update clock.
TEST(QwSimPowerMeter, AScenarioHoldsItsValuesSteadyOnTheUpdateClock)
{
    SimProcess sim({"--model", "QW46", "--scenario", SIM_SCENARIOS "/standby.json"});
    ASSERT_TRUE(sim.started());
    SimLink link(sim.port());
    ASSERT_TRUE(link.connected());
    ASSERT_TRUE(link.command(":RATE 1S"));
    Items items(link, {"U,2", "I,2", "P,2", "S,2", "Q,2", "LAMBda,2", "UPPeak,2", "FU,2", "UTHD,2"});
    const double s = 0.8 / 0.3;
    for (int t = 0; t < 15; ++t) {
        auto v = items.read();
        const std::string at = "t " + std::to_string(t);
        ExpectClose(Number(v["U,2"]), 231, at);
        ExpectClose(Number(v["P,2"]), 0.8, at);
        ExpectClose(Number(v["S,2"]), s, at);
        ExpectClose(Number(v["I,2"]), s / 231, at);
        ExpectClose(Number(v["Q,2"]), std::sqrt(s * s - 0.64), at);
        ExpectClose(Number(v["LAMBda,2"]), 0.3, at);
        ExpectClose(Number(v["UPPeak,2"]), 1.41 * 231, at);
        ExpectClose(Number(v["FU,2"]), 50, at);
        ExpectClose(Number(v["UTHD,2"]), t >= 10 && t < 13 ? 2.5 : 0.8, at);
    }
    // The history holds the headers received, the simulator's own left out.
    ASSERT_TRUE(link.command(":SIMulator:HISTory:CLEar"));
    ASSERT_TRUE(link.command(":RATE 500MS"));
    EXPECT_EQ(link.query(":RATE?"), "0.5");
    EXPECT_EQ(link.query(":SIMulator:HISTory?"), ":RATE :RATE?");
}

} // namespace
} // namespace sim::test
