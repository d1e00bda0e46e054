// Every setting of the analyser command methods sent to the simulator program and read back over
// loopback TCP. The simulator checks arguments and answers from its own table, written apart from the
// command table, so a header or keyword typo on either side makes its setting fail here.
#include "app/scpi/QWSCPIComm.h"
#include "comm/TransportParams.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace SCPI_COMM::test {
namespace {

using CommandsUnderTest = QWSCPIComm;

// One set-and-read-back case. The body makes its own expectations on the connection it is given,
// and the name is added to their messages when they fail.
struct RoundTrip {
    const char* setting;
    std::function<void(CommandsUnderTest&)> run;
};

// Settings of the single-command methods, generated from the command table's sample and check columns.
const RoundTrip kTableSettings[] = {
#include "app/scpi/commands/AnalyserCommands.roundtrip.inc"
};

// Compares field by field down to the second, so a time that loses or swaps one part on the way
// does not pass.
bool Same(const QwDateTime& a, const QwDateTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

// Settings whose setter or query is written by hand.
const RoundTrip kHandSettings[] = {
    {"SetInputCurrentRangeElement on the sensor input",
     [](CommandsUnderTest& c) {
         // Puts element 0 on the sensor input first. The direct range is then set while that input
         // is not selected, and the input must be the sensor again afterwards.
         EXPECT_EQ(c.SetInputCurrentExtSensorElement(0, 1), 0);
         EXPECT_EQ(c.SetInputCurrentRangeElement(0, 0.5f), 0);
         float direct = 0;
         bool onSensor = false;
         EXPECT_EQ(c.GetInputCurrentRangeDirectElement(0, direct), 0);
         EXPECT_FLOAT_EQ(direct, 0.5f);
         EXPECT_EQ(c.GetInputCurrentExtSensorElement(0, onSensor), 0);
         EXPECT_TRUE(onSensor); // switched back
     }},
    {"SetInputCurrentExtSensorRangeElement on the direct input",
     [](CommandsUnderTest& c) {
         // The mirror image of the case before: element 1 stands on the direct input while the
         // range of its sensor input is set.
         EXPECT_EQ(c.SetInputCurrentExtSensorElement(1, 0), 0);
         EXPECT_EQ(c.SetInputCurrentExtSensorRangeElement(1, 0.05f), 0);
         float sensor = 0;
         // Starts at the opposite of what is expected, so the false checked below has to come from
         // the reply.
         bool onSensor = true;
         EXPECT_EQ(c.GetInputCurrentRangeExtSensorElement(1, sensor), 0);
         EXPECT_FLOAT_EQ(sensor, 0.05f);
         EXPECT_EQ(c.GetInputCurrentExtSensorElement(1, onSensor), 0);
         EXPECT_FALSE(onSensor);
     }},
    {"SetInputCurrentRangeAll",
     [](CommandsUnderTest& c) {
         // Set for all elements at once and read back from index 3, the last of four, which shows
         // that the setting reached beyond the first element.
         EXPECT_EQ(c.SetInputCurrentRangeAll(2), 0);
         float direct = 0;
         bool onSensor = true;
         EXPECT_EQ(c.GetInputCurrentRangeDirectElement(3, direct), 0);
         EXPECT_FLOAT_EQ(direct, 2);
         EXPECT_EQ(c.GetInputCurrentExtSensorElement(3, onSensor), 0);
         EXPECT_FALSE(onSensor); // left on the direct input
     }},
    {"SetInputCurrentExtSensorRangeAll",
     [](CommandsUnderTest& c) {
         // Only the range is checked here, on index 2. Which input the elements stand on
         // afterwards is not part of this case.
         EXPECT_EQ(c.SetInputCurrentExtSensorRangeAll(1.5f), 0);
         float sensor = 0;
         EXPECT_EQ(c.GetInputCurrentRangeExtSensorElement(2, sensor), 0);
         EXPECT_FLOAT_EQ(sensor, 1.5f);
     }},
    {"SetInputVoltageConfigAll",
     [](CommandsUnderTest& c) {
         // With 0 as the last argument the listed ranges are what is set. Index 3 must then give
         // the same four values in the same order.
         EXPECT_EQ(c.SetInputVoltageConfigAll({15, 30, 60, 150}, 0), 0);
         std::vector<float> ranges;
         EXPECT_EQ(c.GetInputVoltageConfigElement(3, ranges), 0);
         EXPECT_EQ(ranges, (std::vector<float>{15, 30, 60, 150}));
     }},
    {"SetInputCurrentConfigElement",
     [](CommandsUnderTest& c) {
         EXPECT_EQ(c.SetInputCurrentConfigElement({0.5f, 1}, 1, 0), 0);
         // Has to start empty, because the configuration queries append to the list they are
         // given.
         std::vector<float> ranges;
         EXPECT_EQ(c.GetInputCurrentConfigElement(1, ranges), 0);
         EXPECT_EQ(ranges, (std::vector<float>{0.5f, 1}));
     }},
    {"SetInputCurrentExtSensorConfigElement ALL",
     [](CommandsUnderTest& c) {
         // Gives every element a list first, so that the next call can change element 0 alone and
         // element 1 can show that its list was kept.
         EXPECT_EQ(c.SetInputCurrentExtSensorConfigAll({0.05f, 1.5f}, 0), 0);
         // The last argument 1 selects "ALL" in place of a list, so the list itself may be empty.
         EXPECT_EQ(c.SetInputCurrentExtSensorConfigElement({}, 0, 1), 0);
         std::vector<float> ranges;
         EXPECT_EQ(c.GetInputCurrentExtSensorConfigElement(0, ranges), 0);
         EXPECT_EQ(ranges, std::vector<float>{0}); // "ALL" reads as one value 0
         // The query appends: without this the second read would give {0, 0.05, 1.5}.
         ranges.clear();
         EXPECT_EQ(c.GetInputCurrentExtSensorConfigElement(1, ranges), 0);
         EXPECT_EQ(ranges, (std::vector<float>{0.05f, 1.5f}));
     }},
    {"SetInputWiring",
     [](CommandsUnderTest& c) {
         // The read-back is not a plain copy: {1, 0, 0, 0} returns as {1, 1, 0, 0}, because the
         // wiring given at the first element also takes in the second one.
         const int32_t wirings[] = {1, 0, 0, 0};
         EXPECT_EQ(c.SetInputWiring(wirings, 4), 0);
         // The 9s are not among the expected values, so an entry the query leaves unwritten fails
         // the comparison.
         int32_t read[4] = {9, 9, 9, 9};
         int count = 4;
         EXPECT_EQ(c.GetInputWiring(read, count), 0);
         EXPECT_EQ(count, 4);
         EXPECT_EQ(std::vector<int32_t>(read, read + 4), (std::vector<int32_t>{1, 1, 0, 0}));
     }},
    {"SetNumericNormalItem",
     [](CommandsUnderTest& c) {
         // The three codes come back as words: 16 as "P", 5 as "SIGMA" and -1 as "TOTAL". On this
         // analyser of four elements, 5 is the number after the last element.
         EXPECT_EQ(c.SetNumericNormalItem(1, 16, 5, -1), 0);
         std::vector<std::string> fields;
         EXPECT_EQ(c.GetNumericNormalItem(1, fields), 0);
         EXPECT_EQ(fields, (std::vector<std::string>{"P", "SIGMA", "TOTAL"}));
     }},
    {"SetRate",
     [](CommandsUnderTest& c) {
         // Covers a rate below one second and two of whole seconds, since the value is in
         // milliseconds on both calls whatever form it takes on the wire.
         for (uint32_t ms : {50u, 1000u, 2000u}) {
             EXPECT_EQ(c.SetRate(ms), 0);
             // Cleared for each rate, so the previous round's value cannot pass for an answer.
             uint32_t read = 0;
             EXPECT_EQ(c.GetRate(read), 0);
             EXPECT_EQ(read, ms);
         }
     }},
    {"SetIntegrateRealTimeStart and End",
     [](CommandsUnderTest& c) {
         // Start is set without an index (-1) and end with index 1. Day, hour, minute and second
         // differ between the two times, so mixing them up is noticed.
         const QwDateTime start{2026, 12, 18, 8, 30, 0}, end{2026, 12, 19, 17, 0, 5};
         EXPECT_EQ(c.SetIntegrateRealTimeStart(-1, &start), 0);
         EXPECT_EQ(c.SetIntegrateRealTimeEnd(1, &end), 0);
         QwDateTime a, b;
         EXPECT_EQ(c.GetIntegrateRealTimeStart(-1, &a), 0);
         EXPECT_EQ(c.GetIntegrateRealTimeEnd(1, &b), 0);
         EXPECT_TRUE(Same(a, start));
         EXPECT_TRUE(Same(b, end));
     }},
    {"SetIntegrateTimer",
     [](CommandsUnderTest& c) {
         EXPECT_EQ(c.SetIntegrateTimer(1, 30, 0, -1), 0);
         // Set before the first timer is read back. If the common timer and that of index 2 shared
         // storage, the first read would give 2, 0, 15 instead of 1, 30, 0.
         EXPECT_EQ(c.SetIntegrateTimer(2, 0, 15, 2), 0);
         int h = 0, m = 0, s = 0;
         EXPECT_EQ(c.GetIntegrateTimer(h, m, s, -1), 0);
         EXPECT_EQ((std::vector<int>{h, m, s}), (std::vector<int>{1, 30, 0}));
         EXPECT_EQ(c.GetIntegrateTimer(h, m, s, 2), 0);
         EXPECT_EQ((std::vector<int>{h, m, s}), (std::vector<int>{2, 0, 15}));
     }},
    {"SetFlickerInterval",
     [](CommandsUnderTest& c) {
         // The two numbers differ, so exchanging them in either the setter or the query fails.
         EXPECT_EQ(c.SetFlickerInterval(10, 2), 0);
         int a = 0, b = 0;
         EXPECT_EQ(c.GetFlickerInterval(a, b), 0);
         EXPECT_EQ(a, 10);
         EXPECT_EQ(b, 2);
     }},
    {"SetFlickerDtLimit",
     [](CommandsUnderTest& c) {
         EXPECT_EQ(c.SetFlickerDtLimit(400, 2.5), 0);
         int time = 0;
         double limit = 0;
         EXPECT_EQ(c.GetFlickerDtLimit(time, limit), 0);
         EXPECT_EQ(time, 400);
         EXPECT_DOUBLE_EQ(limit, 2.5);
     }},
    {"SetDisplayFftPoints",
     [](CommandsUnderTest& c) {
         EXPECT_EQ(c.SetDisplayFftPoints(200000), 0);
         uint32_t points = 0;
         EXPECT_EQ(c.GetDisplayFftPoints(points), 0);
         EXPECT_EQ(points, 200000u);
     }},
    {"SetStoreFileDirectory, FileName, RecallFile",
     [](CommandsUnderTest& c) {
         // The second argument is the length of the text: "/usb/run1" has exactly nine characters,
         // so the whole path is sent.
         EXPECT_EQ(c.SetStoreFileDirectory("/usb/run1", 9), 0);
         EXPECT_EQ(c.SetStoreFileName("stop.csv", 5), 0); // the first five characters
         // The length 100 is larger than the ten characters of the name, and the text still ends
         // where the string does.
         EXPECT_EQ(c.SetStoreRecallFile("frames.dat", 100), 0);
         char text[64];
         uint32_t length = sizeof text;
         EXPECT_EQ(c.GetStoreFileDirectory(text, length), 0);
         EXPECT_STREQ(text, "/usb/run1");
         // The length is passed by reference and may come back changed, so the full buffer size is
         // given again before each query.
         length = sizeof text;
         EXPECT_EQ(c.GetStoreFileName(text, length), 0);
         EXPECT_STREQ(text, "stop.");
         length = sizeof text;
         EXPECT_EQ(c.GetStoreRecallFile(text, length), 0);
         EXPECT_STREQ(text, "frames.dat");
     }},
    {"SetStoreRealTime",
     [](CommandsUnderTest& c) {
         const QwDateTime start{2026, 1, 2, 3, 4, 5}, end{2026, 2, 3, 4, 5, 6};
         EXPECT_EQ(c.SetStoreRealTime(&start, &end, 3), 0);
         QwDateTime a, b;
         // Handed in as 3, like the value given to the setter, and must still be 3 afterwards,
         // with both times filled.
         uint8_t parts = 3;
         EXPECT_EQ(c.GetStoreRealTime(&a, &b, parts), 0);
         EXPECT_EQ(parts, 3);
         EXPECT_TRUE(Same(a, start));
         EXPECT_TRUE(Same(b, end));
     }},
    {"SetStoreTriggerNormalSource",
     [](CommandsUnderTest& c) {
         // Three different numbers, so an exchange of function, element and order between setter
         // and query cannot go unnoticed.
         EXPECT_EQ(c.SetStoreTriggerNormalSource(1, 2, 5), 0);
         int function = 0, element = 0, order = 0;
         EXPECT_EQ(c.GetStoreTriggerNormalSource(function, element, order), 0);
         EXPECT_EQ((std::vector<int>{function, element, order}), (std::vector<int>{1, 2, 5}));
     }},
    {"SetStoreTriggerCondition",
     [](CommandsUnderTest& c) {
         EXPECT_EQ(c.SetStoreTriggerCondition(4, 12.5), 0);
         int condition = 0;
         double value = 0;
         EXPECT_EQ(c.GetStoreTriggerCondition(condition, value), 0);
         EXPECT_EQ(condition, 4);
         EXPECT_DOUBLE_EQ(value, 12.5);
     }},
};

// Each test gets a simulator process and a connection of its own, so settings made by one test
// cannot influence the other.
class CommandRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The element count given to the simulator has to match the 4 passed to the connection
        // object below.
        m_sim = std::make_unique<support::SimProcess>(std::vector<std::string>{"--elements", "4"});
        ASSERT_TRUE(m_sim->started());
        m_comm = std::make_unique<QWSCPIComm>(L"127.0.0.1", 4);
        ASSERT_EQ(m_comm->Connect(MakeTcpParamBlock("127.0.0.1", m_sim->port()), 0), 0);
    }

    // Declared before the connection and therefore destroyed after it: the link is closed while
    // the simulator still runs.
    std::unique_ptr<support::SimProcess> m_sim;
    std::unique_ptr<QWSCPIComm> m_comm;
};

// The settings run one after another on a single connection, so each body meets the state left by
// those before it and has to establish any precondition itself.
TEST_F(CommandRoundTrip, EverySettingReadsBackWhatWasSet)
{
    size_t count = 0;
    // Generic because the two arrays have different lengths: taken by reference, each keeps its
    // array type and can be walked by the range loop.
    auto runAll = [&](const auto& cases) {
        for (const RoundTrip& rt : cases) {
            // Adds the setting's name to any failure inside the body, whose messages would
            // otherwise not tell which row was running.
            SCOPED_TRACE(rt.setting);
            rt.run(*m_comm);
            ++count;
            // A setting the simulator does not know leaves the link waiting for a reply; stop early then.
            ASSERT_FALSE(m_comm->IsClosed());
        }
    };
    runAll(kTableSettings);
    runAll(kHandSettings);
    // Guards against a generated table that has come out empty or short. The 19 rows written by
    // hand cannot reach this bound alone; at least 132 must come from the table.
    EXPECT_GT(count, 150u);
}

// Covers queries that have no setter to pair with. Most are checked for a successful exchange
// only, and values are compared where the four-element simulator fixes them.
TEST_F(CommandRoundTrip, EveryQueryWithoutSettingIsAnswered)
{
    QWSCPIComm& c = *m_comm;
    float f = 0;
    uint32_t u = 0;
    int i = 0, j = 0, k = 0;
    uint8_t b = 0;
    char text[128];
    int length = sizeof text;
    std::vector<std::string> values;
    EXPECT_EQ(c.GetInputVoltageMiniRangeElement(0, f), 0);
    EXPECT_EQ(c.GetInputCurrentMiniRangeElement(1, f), 0);
    EXPECT_EQ(c.GetInputCurrentExtSensorMiniRangeElement(2, f), 0);
    EXPECT_EQ(c.GetSystemChannelCount(u), 0);
    // The count the simulator was started with.
    EXPECT_EQ(u, 4u);
    EXPECT_EQ(c.GetSystemChannelGroupCount(u), 0);
    EXPECT_EQ(c.GetSystemUpdateProgress(0, f), 0);
    EXPECT_EQ(c.GetInputCFactor(b), 0);
    // Asked once without an index and once with one, as the two forms put different text on the
    // wire.
    EXPECT_EQ(c.GetIntegrateState(-1, i), 0);
    EXPECT_EQ(c.GetIntegrateState(1, i), 0);
    EXPECT_EQ(c.GetCbCycleState(i), 0);
    EXPECT_EQ(c.GetFlickerState(i), 0);
    EXPECT_EQ(c.GetFlickerCurrentCount(u), 0);
    EXPECT_EQ(c.GetFlickerCurrentPeriod(u), 0);
    EXPECT_EQ(c.GetNumericFlickerCount(u), 0);
    EXPECT_EQ(c.GetNumericFlickerPeriod(u), 0);
    EXPECT_EQ(c.GetStoreFrame(u), 0);
    EXPECT_EQ(c.GetNumericNormalValue(0, values), 0);
    // The list is handed on without clearing, so the size checked next is what stands after both
    // calls.
    EXPECT_EQ(c.GetNumericNormalValue(2, values), 0);
    EXPECT_EQ(values.size(), 4u);
    EXPECT_EQ(c.GetStatusError(i, text, length), 0);
    EXPECT_STREQ(text, "No error");
    // length comes back as the length of the text, so it is set to the buffer size again before
    // every following call.
    length = sizeof text;
    EXPECT_EQ(c.GetIdentity(text, length), 0);
    length = sizeof text;
    EXPECT_EQ(c.GetSystemUpdateDevName(text, length), 0);
    length = sizeof text;
    EXPECT_EQ(c.GetSystemUpdateFOption(text, length), 0);
    length = sizeof text;
    EXPECT_EQ(c.GetSystemUpdateIOption(text, length), 0);
    length = sizeof text;
    EXPECT_EQ(c.GetSystemDateTime(text, length), 0);
    EXPECT_EQ(length, 14);
    // Room for eight entries, which is also the limit passed in, while the analyser reports four.
    uint8_t channels[8];
    EXPECT_EQ(c.GetSystemChannelAll(u, channels, 8), 0);
    EXPECT_EQ(u, 4u);
    // Starts at a character that is no valid answer here, so the '0' must have been written by the
    // call.
    char motor = 'x';
    EXPECT_EQ(c.HasMotorCard(motor), 0);
    EXPECT_EQ(motor, '0'); // no extra trace: no motor card behind the power cards
    EXPECT_EQ(c.GetMotorCardCount(i), 0);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(c.GetCardTypes(0, i, j, k), 0);
    EXPECT_EQ((std::vector<int>{i, j, k}), (std::vector<int>{1, 1, 2})); // "POW00-5A"
    char name[16];
    EXPECT_EQ(c.GetMeasureFunction(3, b, name, sizeof name, text, sizeof text), 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c.InputIntegrate(), 0);
    EXPECT_EQ(c.IntegrateStartGroup({0, 2}), 0);
    EXPECT_EQ(c.StoreControl(1), 0);
    // The link is still in step after all of them: a set and its query.
    EXPECT_EQ(c.SetHold(1), 0);
    // Starts false, so the true checked below can only come from the reply. A reply left over from
    // an earlier query would be read here in its place.
    bool hold = false;
    EXPECT_EQ(c.GetHold(hold), 0);
    EXPECT_TRUE(hold);
}

} // namespace
} // namespace SCPI_COMM::test
