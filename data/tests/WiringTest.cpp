#include "data/Qw75UpdateData.h"

#include "FakeQwInfo.h"
#include "FrameFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace data;
using data::test::FakeQwInfo;
using data::test::LoadFrame;

TEST(Qw75Wiring, SigmaGroupsFromTheWiringCodes)
{
    struct Case {
        std::vector<int32_t> codes;
        std::vector<Qw75Group> groups;
    };
    const Case cases[] = {
        {{3, 3, 3, 1, 1, 0, 0}, {{3, 0, 2}, {1, 3, 4}}},
        {{1, 0, 2}, {{1, 0, 1}, {2, 2, 3}}}, // the second group reaches past the last element
        {{4, 0, 0, 2, 0, 9, 3}, {{4, 0, 2}, {2, 3, 4}, {3, 6, 8}}},
        {{0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        FakeQwInfo info(static_cast<uint32_t>(c.codes.size()));
        info.SetWiring(c.codes);
        Qw75UpdateData record;
        record.groups = {{9, 9, 9}};
        BuildSigmaGroups(info, record, static_cast<uint32_t>(c.codes.size()));
        EXPECT_EQ(record.groups, c.groups) << c.codes.size();
    }
    // more elements asked for than the device has records: the walk ends at the last record
    FakeQwInfo info(2);
    info.SetWiring({1, 1});
    Qw75UpdateData record;
    BuildSigmaGroups(info, record, 0xFFFFFFFF);
    EXPECT_EQ(record.groups, (std::vector<Qw75Group>{{1, 0, 1}}));
}

// Empty card slots (element records whose first word is -1) join no group, whatever wiring code they hold:
// the walk steps over them one element at a time, and only the element a group starts at is looked at.
TEST(Qw75Wiring, EmptySlotsJoinNoSigmaGroup)
{
    struct Case {
        std::vector<int32_t> codes;
        std::vector<uint32_t> empty;
        std::vector<Qw75Group> groups;
    };
    const Case cases[] = {
        // 0 empty: 1 starts a pair with 2; 3 is single
        {{1, 1, 1, 0}, {0}, {{1, 1, 2}}},
        // 3 empty inside the codes: 0-2 as wired, then 4 pairs with 5
        {{3, 3, 3, 1, 1, 0, 0}, {3}, {{3, 0, 2}, {1, 4, 5}}},
        // the pair starting at 0 still takes the empty 1; 2 starts a triple
        {{1, 1, 3, 3, 3}, {1}, {{1, 0, 1}, {3, 2, 4}}},
        // two empty slots in front of a pair, two singles behind it
        {{1, 1, 1, 1, 0, 0}, {0, 1}, {{1, 2, 3}}},
        // the last element empty: its code 2 starts nothing
        {{0, 4, 4, 4, 2}, {4}, {{4, 1, 3}}},
        // every slot empty
        {{3, 3, 3}, {0, 1, 2}, {}},
    };
    for (const Case& c : cases) {
        FakeQwInfo info(static_cast<uint32_t>(c.codes.size()));
        info.SetWiring(c.codes);
        for (uint32_t e : c.empty)
            info.SetEmptySlot(e);
        Qw75UpdateData record;
        BuildSigmaGroups(info, record, static_cast<uint32_t>(c.codes.size()));
        EXPECT_EQ(record.groups, c.groups)
            << ::testing::PrintToString(c.codes) << " empty " << ::testing::PrintToString(c.empty);
    }
}

TEST(Qw75Wiring, FrameLimitsFollowTheDevice)
{
    FakeQwInfo info(7);
    Qw75FrameLimits limits = Qw75FrameLimitsFor(info);
    EXPECT_EQ(limits.elements, 7u);
    EXPECT_EQ(limits.wiringGroups, 3u);
    EXPECT_EQ(limits.motors, 1u);
    info.SetMotors(2);
    EXPECT_EQ(Qw75FrameLimitsFor(info).motors, 2u);
    // a general record that claims more than the records it comes with
    FakeQwInfo::Put<uint32_t>(info.general, device::layout::general::kChannel, 0xFFFFFFFF);
    FakeQwInfo::Put<uint32_t>(info.general, device::layout::general::kGroupCount, 0xFFFFFFFF);
    limits = Qw75FrameLimitsFor(info);
    EXPECT_EQ(limits.elements, 7u);
    EXPECT_EQ(limits.motors, 2u);

    // applied to a container: a three-element device files no fourth element and one wiring group
    FakeQwInfo three(3);
    CQwDataContainer container;
    container.SetLimits(Qw75FrameLimitsFor(three));
    const std::vector<uint8_t> frame = LoadFrame("normal");
    ASSERT_TRUE(container.Parse(frame));
    EXPECT_FALSE(container.GetData<CQwNormalData>()->GetElementValues(2).empty());
    EXPECT_TRUE(container.GetData<CQwNormalData>()->GetElementValues(3).empty());
    EXPECT_TRUE(container.GetData<CQwNormalData>()->GetGroupValues(1).empty());
    EXPECT_FALSE(container.GetData<CQwNormalData>()->GetGroupValues(0).empty());
}

TEST(Qw75Wiring, RangesOfElementsAndGroups)
{
    FakeQwInfo info(3);
    info.SetWiring({3, 3, 3});
    info.SetRanges(0, 300, 5);
    info.SetRanges(1, 600, 5);
    info.SetRanges(2, 300, 10);
    Qw75UpdateData record;
    BuildSigmaGroups(info, record, 3);
    Qw75ItemRecord item;
    struct Case {
        int32_t index;
        double voltage, current, power;
    };
    // element 2, group A (index 7), group B (index 8: not built) and a phase entry keep the start value
    const Case cases[] = {{1, 600, 5, 3000}, {7, 600, 10, 3000}, {8, -1, -1, -1}, {12, -1, -1, -1}};
    for (const Case& c : cases) {
        double v = -1, i = -1, p = -1;
        GetQw75VoltageRange(record, item, c.index, info, v);
        GetQw75CurrentRange(record, item, c.index, info, i);
        GetQw75PowerRange(record, item, c.index, info, p);
        EXPECT_DOUBLE_EQ(v, c.voltage) << c.index;
        EXPECT_DOUBLE_EQ(i, c.current) << c.index;
        EXPECT_DOUBLE_EQ(p, c.power) << c.index;
    }
    // an empty slot has no range of its own and ends a group's walk
    FakeQwInfo gap(3);
    gap.SetWiring({3, 3, 3});
    gap.SetRanges(0, 300, 5);
    gap.SetRanges(1, 600, 10);
    gap.SetRanges(2, 1000, 20);
    gap.SetEmptySlot(1);
    BuildSigmaGroups(gap, record, 3);
    for (const Case& c : {Case{1, -1, -1, -1}, Case{7, 300, 5, 1500}}) {
        double v = -1, i = -1, p = -1;
        GetQw75VoltageRange(record, item, c.index, gap, v);
        GetQw75CurrentRange(record, item, c.index, gap, i);
        GetQw75PowerRange(record, item, c.index, gap, p);
        EXPECT_DOUBLE_EQ(v, c.voltage) << c.index;
        EXPECT_DOUBLE_EQ(i, c.current) << c.index;
        EXPECT_DOUBLE_EQ(p, c.power) << c.index;
    }
    // a group reaching past the last element stops at the missing record
    FakeQwInfo two(2);
    two.SetWiring({3, 3});
    two.SetRanges(1, 1000, 1);
    BuildSigmaGroups(two, record, 2);
    double v = 0;
    GetQw75VoltageRange(record, item, 7, two, v);
    EXPECT_DOUBLE_EQ(v, 1000);
}

TEST(Qw75Wiring, LowSignalMasks)
{
    const std::vector<uint8_t> frame = LoadFrame("normal");
    CQwDataContainer container;
    ASSERT_TRUE(container.Parse(frame));
    FakeQwInfo info(7);
    info.SetRanges(0, 150, 0.05); // Urms 229.87 V, Umn 1.4 V, Irms 0.0123 A
    info.SetRanges(2, 150, 5);    // Urms 0.5 V
    info.SetRanges(4, 10000, 5);  // Urms 101 V: low only when tripled
    info.SetRanges(5, 10000, 5);  // the same, on a higher range
    // element 5 sits on its lowest voltage range
    FakeQwInfo::Put<float>(info.elementRecords[4], device::layout::element::kMinVoltageRange, 10000.0f);
    Qw75UpdateData record;
    CreateLowSignalTables(record, 6); // the owner sized the tables for six elements
    Qw75ItemRecord item;
    UpdateLowSignalMasks(container, item, &info, &record);

    struct Case {
        int row;
        int32_t element;
        bool voltage;
        bool current;
    };
    const Case cases[] = {
        {kQw75RowRms, 0, false, false},  // 229.87 > 0.75; 0.0123 > 0.00025
        {kQw75RowMean, 0, true, true},   // 1.4 <= 1.5 (factor 2); Imn 0 of the record
        {kQw75RowDc, 0, false, false},   // never set
        {kQw75RowRms, 2, true, false},   // 0.5 <= 0.75; Irms 1.0 > 0.025
        {kQw75RowRms, 4, true, false},   // 101 <= 50 x 3
        {kQw75RowRms, 5, false, false},  // 102 > 50
        {kQw75RowRmean, 2, false, true}, // Urmn 9.9e37 stays high; Irmn -0.02 is at most the threshold
        {kQw75RowRms, 6, false, false},  // past the tables: no flag
    };
    for (const Case& c : cases) {
        EXPECT_EQ(record.IsVoltageLow(c.row, c.element), c.voltage) << c.row << "/" << c.element;
        EXPECT_EQ(record.IsCurrentLow(c.row, c.element), c.current) << c.row << "/" << c.element;
    }

    // the threshold is tripled on the element's lowest range: 0.5 V is low below 2.25 V on 150 V
    FakeQwInfo::Put<float>(info.elementRecords[2], device::layout::element::kVoltageRange, 1.5f);
    UpdateLowSignalMasks(container, item, &info, &record);
    EXPECT_TRUE(record.IsVoltageLow(kQw75RowRms, 2));

    // a frame without status data leaves the flags of the last frame
    const std::vector<uint8_t> fft = LoadFrame("fft");
    container.Reset();
    ASSERT_TRUE(container.Parse(fft));
    UpdateLowSignalMasks(container, item, &info, &record);
    EXPECT_TRUE(record.IsVoltageLow(kQw75RowMean, 0));
    UpdateLowSignalMasks(container, item, nullptr, &record);
    UpdateLowSignalMasks(container, item, &info, nullptr);
}

TEST(Qw75Wiring, ElementsWithoutValuesAreLowAndWithoutRecordClear)
{
    const std::vector<uint8_t> frame = LoadFrame("harmonic"); // block 3 for element 1 only
    CQwDataContainer container;
    ASSERT_TRUE(container.Parse(frame));
    FakeQwInfo info(3);
    info.general = FakeQwInfo::Record(device::layout::kGeneralSize, 0);
    FakeQwInfo::Put<uint32_t>(info.general, device::layout::general::kChannel,
                              4); // one element has no record
    info.SetEmptySlot(2);
    Qw75UpdateData record;
    CreateLowSignalTables(record, 4);
    for (int row = 0; row < kQw75QuantityRows; ++row) {
        record.voltageLow[row][2] = record.currentLow[row][2] = 1;
        record.voltageLow[row][3] = record.currentLow[row][3] = 1;
    }
    UpdateLowSignalMasks(container, Qw75ItemRecord{}, &info, &record);
    EXPECT_FALSE(record.IsVoltageLow(0, 0)); // 230 V on 600 V
    EXPECT_TRUE(record.IsVoltageLow(0, 1));  // no block 3: value 0
    EXPECT_TRUE(record.IsCurrentLow(0, 1));
    // an empty slot (no block 3 either) and an element without record: cleared, never low
    for (int row = 0; row < kQw75QuantityRows; ++row)
        for (int32_t j : {2, 3}) {
            EXPECT_FALSE(record.IsVoltageLow(row, j)) << row << "/" << j;
            EXPECT_FALSE(record.IsCurrentLow(row, j)) << row << "/" << j;
        }
}

} // namespace
