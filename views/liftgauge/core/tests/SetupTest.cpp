// The measurement page's wiring algebra, data units and input copies, with the expected wirings written
// out by hand from the element blocks (1-based in the names, 0-based in the arrays).
#include "views/liftgauge/core/Channels.h"
#include "views/liftgauge/core/Wiring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace liftgauge;

namespace {

// Builds a model from one lowest current range per element. An element whose value is not above
// zero gets no entry, which is how a test says that it is not installed, while count still
// includes it.
WiringModel Model(WiringCodes wiring, int count, std::vector<float> values, bool mixing = false)
{
    WiringModel m;
    m.wiring = wiring;
    m.count = count;
    m.mixing = mixing;
    for (std::size_t e = 0; e < values.size(); ++e)
        if (values[e] > 0)
            m.elements[static_cast<int>(e)] = values[e];
    return m;
}

// Turns each label into one comparable string with 1-based ends: first 0, last 2 and text 3P4W:ΣA
// become "1-3 3P4W:ΣA".
std::vector<std::wstring> LabelTexts(const WiringCodes& wiring, int count)
{
    std::vector<std::wstring> out;
    for (const WiringLabel& l : WiringLabels(wiring, count))
        out.push_back(std::to_wstring(l.first + 1) + L"-" + std::to_wstring(l.last + 1) + L" " + l.text);
    return out;
}

// One flag for each of the seven possible elements; the tests with a count of four pass it too,
// and the flags past the count add no unit.
constexpr std::array<std::uint8_t, 7> kAllInstalled = {1, 1, 1, 1, 1, 1, 1};

} // namespace

// Each row starts from a given wiring and makes one choice. The chosen code needs its full group
// from that element on: two elements for code 1, three for 3 and 4. A group that loses a member
// falls apart into single elements, so 1P3W on element 2 turns {3, 3, 3, 0} into {0, 1, 1, 0}.
TEST(LiftWiring, ChoosingAWiringRegroupsTheElements)
{
    struct Case {
        const char* name;
        WiringCodes before;
        int element; // 0-based
        int code;
        bool accepted;
        WiringCodes after;
    };
    // All ranges are alike, so a refusal here comes from the code or the position and not from
    // unequal elements.
    const std::vector<float> equal = {0.01f, 0.01f, 0.01f, 0.01f};
    const Case cases[] = {
        {"3P4W on element 1", {}, 0, 3, true, {3, 3, 3, 0}},
        {"3P4W on element 3 of four", {}, 2, 3, false, {}},
        {"1P3W on element 4 of four", {}, 3, 1, false, {}},
        {"1P2W on element 2 splits 1P3W 1-2", {1, 1, 0, 0}, 1, 0, true, {0, 0, 0, 0}},
        {"1P3W on element 2 inside 3P4W 1-3", {3, 3, 3, 0}, 1, 1, true, {0, 1, 1, 0}},
        {"1P3W on element 3 inside 3P4W 1-3", {3, 3, 3, 0}, 2, 1, true, {0, 0, 1, 1}},
        {"3P4W on element 1 over 1P3W 2-3", {0, 1, 1, 0}, 0, 3, true, {3, 3, 3, 0}},
        {"3V3A on element 2 takes element 4 from 1P3W 3-4", {0, 0, 1, 1}, 1, 4, true, {0, 4, 4, 4}},
        {"a code outside the table", {}, 0, 5, false, {}},
        {"an element past the count", {}, 4, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WiringModel m = Model(c.before, 4, equal);
        EXPECT_EQ(m.ApplyWiring(c.element, c.code), c.accepted);
        // A refused choice must leave the wiring as it was, which is why the after column of such
        // rows is not used.
        EXPECT_EQ(m.wiring, c.accepted ? c.after : c.before);
    }
}

TEST(LiftWiring, ThreePhaseOnElementOneGivesSigmaAAndElementFour)
{
    WiringModel m = Model({}, 4, {0.01f, 0.01f, 0.01f, 0.01f});
    ASSERT_TRUE(m.ApplyWiring(0, 3));
    EXPECT_EQ(DataUnitNames(m.wiring, 4, kAllInstalled), (std::vector<std::wstring>{L"ΣA", L"单元4"}));
    EXPECT_EQ(LabelTexts(m.wiring, 4), (std::vector<std::wstring>{L"1-3 3P4W:ΣA", L"4-4 1P2W"}));
    // Two groups of two on seven elements: ΣA, ΣB, then the single ones.
    WiringModel seven = Model({}, 7, std::vector<float>(7, 0.01f));
    // The two choices give the codes {1, 1, 0, 2, 2, 0, 0}. The sigma letters count groups, not
    // elements, so the group on 4-5 is ΣB, and the names follow element order with 单元3 between the
    // groups.
    ASSERT_TRUE(seven.ApplyWiring(0, 1));
    ASSERT_TRUE(seven.ApplyWiring(3, 2));
    EXPECT_EQ(DataUnitNames(seven.wiring, 7, kAllInstalled),
              (std::vector<std::wstring>{L"ΣA", L"单元3", L"ΣB", L"单元6", L"单元7"}));
    // An element not installed adds no unit.
    EXPECT_EQ(DataUnitNames(seven.wiring, 7, {1, 1, 0, 1, 1, 1, 0}),
              (std::vector<std::wstring>{L"ΣA", L"ΣB", L"单元6"}));
}

// A 1P3W on element 2 joins 0.01 and 0.3, so it is refused without the flag and accepted with it.
// The last row asks for elements 2 to 4 and stays refused despite the flag, because mixing does
// not make up for a missing element.
TEST(LiftWiring, UnequalElementsShareAGroupOnlyWithTheMixingFlag)
{
    struct Case {
        bool mixing;
        int element, code;
        bool accepted;
    };
    // Elements 1-2 are 5 A cards (lowest range 10 mA), 3 a 30 A card (300 mA), 4 not installed.
    for (const Case c : {Case{false, 0, 1, true}, Case{false, 1, 1, false}, Case{true, 1, 1, true},
                         Case{false, 0, 3, false}, Case{true, 0, 3, true}, Case{true, 1, 3, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "mixing " << c.mixing << " element " << c.element + 1 << " code " << c.code);
        // The zero leaves element 4 out while the count stays four, so the group of the last row
        // would fit by position.
        WiringModel m = Model({}, 4, {0.01f, 0.01f, 0.3f, 0.0f}, c.mixing);
        EXPECT_EQ(m.ApplyWiring(c.element, c.code), c.accepted);
    }
}

// Groups take the codes from 0 and element n takes n + 2: ΣC is 2, 单元1 is 3 and 单元7 is 9. A text
// that names no unit, or an element past the count such as 单元5 of four, gives 0, the same code as
// ΣA.
TEST(LiftWiring, DataUnitTextsGiveTheSettingsCodes)
{
    struct Case {
        const wchar_t* text;
        int count, unit;
    };
    for (const Case c : {Case{L"ΣA", 4, 0}, Case{L"ΣC", 4, 2}, Case{L"单元1", 4, 3}, Case{L"单元3", 4, 5},
                         Case{L"单元4", 4, 6}, Case{L"单元5", 4, 0}, Case{L"单元7", 7, 9}, Case{L"", 4, 0},
                         Case{L"ΣD", 4, 0}}) {
        SCOPED_TRACE(testing::Message() << c.unit);
        EXPECT_EQ(GetDataUnit(c.text, c.count), c.unit);
    }
}

// The instrument's own codes go through the same walks: a code outside 0 to 4, or a group the element
// count cuts, stands for single elements, and nothing reads past the count.
TEST(LiftWiring, CodesFromTheInstrumentOutsideTheTableCountAsSingleElements)
{
    const WiringCodes nines = {9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(LabelTexts(nines, 4),
              (std::vector<std::wstring>{L"1-1 1P2W", L"2-2 1P2W", L"3-3 1P2W", L"4-4 1P2W"}));
    EXPECT_EQ(DataUnitNames(nines, 4, kAllInstalled),
              (std::vector<std::wstring>{L"单元1", L"单元2", L"单元3", L"单元4"}));
    // Asks for the block around the third element; an unknown code gives a block of that one
    // element with code 0.
    const WiringBlock b = GetWiringBlock(nines, 4, 2);
    EXPECT_EQ((std::array<int, 3>{b.code, b.first, b.last}), (std::array<int, 3>{0, 2, 2}));
    WiringModel m = Model(nines, 4, {0.01f, 0.01f, 0.01f, 0.01f});
    ASSERT_TRUE(m.ApplyWiring(0, 1));
    // Choosing a wiring also replaces the unknown codes within the count by 0, while the entries
    // past the count keep their 9.
    EXPECT_EQ(m.wiring, (WiringCodes{1, 1, 0, 0, 9, 9, 9}));
    // A three-element code on the last element, and a negative and a huge code.
    EXPECT_EQ(LabelTexts({0, 0, 0, 3, 0, 0, 0}, 4),
              (std::vector<std::wstring>{L"1-1 1P2W", L"2-2 1P2W", L"3-3 1P2W", L"4-4 1P2W"}));
    // The two bad codes use up no sigma letter, so the first real group, on 3-4, is ΣA.
    EXPECT_EQ(LabelTexts({-3, 0x7fffffff, 2, 2, 0, 0, 0}, 4),
              (std::vector<std::wstring>{L"1-1 1P2W", L"2-2 1P2W", L"3-4 3P3W:ΣA"}));
    // A count beyond seven walks the seven.
    EXPECT_EQ(WiringBlocks(nines, 100).size(), 7u);
}

// The position in a list carries over only when both elements end on the same list. In the third
// row b leaves the sensor list for its own list 2, where a's position 3 has no bearing, so it
// starts at entry 0, which is 0.3. In the last row b was already on its own other list and keeps
// its position 1.
TEST(LiftChannels, RangesCopyBetweenTheSensorListAndTheElementsOwnLists)
{
    // Every element's own list by its card: the test's elements have lists 1 (5 A) or 2 (30 A).
    struct Case {
        const char* name;
        int sensorA, listA, indexA;
        int sensorB, ownB, indexB;
        int listAfter, sensorAfter, indexAfter;
        double rangeAfter;
    };
    const Case cases[] = {
        {"a on the sensor list, b not", 1, 4, 2, 0, 1, 5, 4, 1, 2, 0.3},
        {"only b on the sensor list, same own list", 0, 1, 3, 1, 1, 4, 1, 0, 3, 0.3},
        {"only b on the sensor list, other own list", 0, 1, 3, 1, 2, 4, 2, 0, 0, 0.3},
        {"neither, same list", 0, 1, 6, 0, 1, 0, 1, 0, 6, 5.0},
        {"neither, other lists", 0, 1, 6, 0, 2, 1, 2, 0, 1, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHANNEL_SETTINGS a, b;
        a.sensorOn = c.sensorA;
        a.currentRangeIndex = c.indexA;
        a.currentRange = RangeEntry(c.listA, c.indexA, -1);
        a.voltageRangeIndex = 3;
        a.sensorRatio = 2.5f;
        b.sensorOn = c.sensorB;
        b.currentRangeIndex = c.indexB;
        // The starting value comes from the list b is really on, 4 with the sensor and its own
        // otherwise, so that b is consistent before the copy.
        b.currentRange = RangeEntry(c.sensorB ? 4 : c.ownB, c.indexB, -1);
        const int own = c.ownB;
        // The lambda answers by the sensor switch it sees when asked. The third row starts with
        // b's switch on and expects list 2, so it passes only if the list is asked for after the
        // switch has been changed.
        const int list =
            CopyRanges(a, c.listA, b, [own](const CHANNEL_SETTINGS& r) { return r.sensorOn ? 4 : own; });
        EXPECT_EQ(list, c.listAfter);
        EXPECT_EQ(b.sensorOn, c.sensorAfter);
        EXPECT_EQ(b.currentRangeIndex, c.indexAfter);
        EXPECT_DOUBLE_EQ(b.currentRange, c.rangeAfter);
        // The voltage range and the sensor ratio do not depend on the current lists, so they are
        // copied in all rows.
        EXPECT_EQ(b.voltageRangeIndex, 3);
        EXPECT_FLOAT_EQ(b.sensorRatio, 2.5f);
    }
    // An element without a list copies nothing.
    CHANNEL_SETTINGS a, b;
    a.voltageRangeIndex = 1;
    CopyRanges(a, -1, b, [](const CHANNEL_SETTINGS&) { return 1; });
    // The value is that of a fresh CHANNEL_SETTINGS: with list -1 even the voltage range, which
    // needs no list, stays uncopied.
    EXPECT_EQ(b.voltageRangeIndex, 6);
}

TEST(LiftChannels, DefaultsTakeTheSixthEntryOfTheElementsList)
{
    CHANNEL_SETTINGS r;
    // The fields start away from their defaults, so the checks below see that each was really
    // written.
    r.currentRange = 7;
    r.sensorOn = 1;
    r.ptRatio = 3;
    SetChannelDefaults(r, 1);
    EXPECT_DOUBLE_EQ(r.currentRange, 3.0);
    EXPECT_EQ(r.currentRangeIndex, 5);
    EXPECT_EQ(r.sensorOn, 0);
    EXPECT_EQ(r.voltageRangeIndex, 6);
    EXPECT_FLOAT_EQ(r.ptRatio, 1.0f);
    SetChannelDefaults(r, 0);
    EXPECT_DOUBLE_EQ(r.currentRange, 2.0); // the last of six
    r.currentRange = 7;
    SetChannelDefaults(r, -1);
    // Without a list there is no entry to take, so the current range keeps its value.
    EXPECT_DOUBLE_EQ(r.currentRange, 7.0);
}

// The codes do not follow the order of the positions, so a position must go through these
// functions before it is sent.
TEST(LiftChannels, FilterPositionsGiveTheInstrumentsCodes)
{
    EXPECT_EQ((std::vector<int>{FrequencyFilterCode(0), FrequencyFilterCode(1)}), (std::vector<int>{0, 2}));
    EXPECT_EQ((std::vector<int>{LineFilterCode(0), LineFilterCode(1), LineFilterCode(2), LineFilterCode(3)}),
              (std::vector<int>{0, 5, 3, 2}));
}

TEST(LiftWiring, TheInputInformationIsReadThroughItsSlots)
{
    // A part as the device hands it out: 120 bytes, then the arrays its slots name.
    std::vector<std::uint8_t> part(120, 0);
    // Takes the data pointer anew at each call, so a resize of the part cannot leave it stale.
    const auto put = [&part](std::size_t at, const void* v) { std::memcpy(part.data() + at, v, 4); };
    part[20] = 1;
    const std::uint32_t wiringAt = 120, valuesAt = 120 + 16;
    // The slots at bytes 28 and 96 hold offsets from the start of the part: the codes begin at 120
    // and the values 16 bytes later, at 136.
    put(28, &wiringAt);
    put(96, &valuesAt);
    part.resize(120 + 32);
    const std::int32_t codes[4] = {3, 3, 3, 9};
    const float values[4] = {0.01f, 0.01f, 0.01f, 0.3f};
    std::memcpy(part.data() + wiringAt, codes, 16);
    std::memcpy(part.data() + valuesAt, values, 16);
    bool mixing = false;
    WiringCodes wiring{};
    std::array<float, 7> read{};
    ASSERT_TRUE(ReadInputInformation(part.data(), part.size(), 4, mixing, wiring, read));
    EXPECT_TRUE(mixing);
    // The unknown code 9 is handed on as read, and the elements past the count are 0.
    EXPECT_EQ(wiring, (WiringCodes{3, 3, 3, 9, 0, 0, 0}));
    EXPECT_FLOAT_EQ(read[3], 0.3f);
    // A slot naming bytes past the part, or a part too short, reads nothing.
    EXPECT_FALSE(ReadInputInformation(part.data(), part.size(), 7, mixing, wiring, read));
    EXPECT_FALSE(ReadInputInformation(part.data(), 90, 4, mixing, wiring, read));
}
