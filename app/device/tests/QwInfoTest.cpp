/*
 * Checks the cached device settings through their raw records: default values and sizes, setters
 * and their notifications, wiring groups and listener handling. The tests fill a CQwInfo, act
 * through its setters and read the result back with records::get, so the setters' effect on the
 * stored fields is compared rather than a second getter. Wiring tests start from Prepare, because
 * elements fresh from the defaults have card kind -1 and cannot be grouped. Wirings and GroupTable
 * then show the same state from two sides, per element and per group.
 */
#include "app/device/CQwInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace layout = device::layout;

namespace {

// Writes straight into the element record, past the setters. Values derived from the card kind
// follow only when something recalculates them, as UpdateDerivedSettings does for the smallest
// ranges.
void SetCardKind(CQwInfo& info, int element, std::int32_t kind)
{
    records::set(info.MutableSection(layout::kElement, element), layout::element::kCardKind, kind);
}

// Elements 0..n-1 all present with the same card kind, so that any wiring the span allows is accepted.
void Prepare(CQwInfo& info, std::uint32_t elements, std::uint32_t groups = 1, std::int32_t cardKind = 0)
{
    // Must run before the card kinds are written, since it sets each record to its defaults, card
    // kind -1 included. The middle argument is the window handle, of no use here.
    info.InitDeviceInfoDefaults(elements, 0, groups);
    for (std::uint32_t i = 0; i < elements; ++i)
        SetCardKind(info, static_cast<int>(i), cardKind);
}

// The element must exist: GetElementInfo gives an empty record for an index outside the range, and
// there would be no field to read.
std::int32_t WiringOf(const CQwInfo& info, int element)
{
    return records::get(info.GetElementInfo(element), layout::element::kWiring);
}

std::vector<std::int32_t> Wirings(const CQwInfo& info)
{
    std::vector<std::int32_t> w;
    for (std::size_t i = 0; i < info.ElementCount(); ++i)
        w.push_back(WiringOf(info, static_cast<int>(i)));
    return w;
}

// Each tuple is wiring kind, first element, last element, both ends inclusive: kind 3 set at
// element 0 reads (3, 0, 2). Single elements have no entry, so a cache with no groups gives an
// empty table.
std::vector<std::tuple<int, int, int>> GroupTable(const CQwInfo& info)
{
    std::vector<std::tuple<int, int, int>> t;
    for (std::size_t i = 0; i < info.GetItemCount(); ++i) {
        auto g = info.GetItem(i);
        t.emplace_back(g->wiring, g->first, g->last);
    }
    return t;
}

// Keeps the codes in order of arrival, so a test can check both which setters notify and in what
// sequence.
struct RecordingListener : IQwInfoListener {
    std::vector<int> codes;
    void OnInfoChanged(int code, const void*) override { codes.push_back(code); }
};

TEST(QwInfoDefaults, SectionsHoldTheInstrumentDefaults)
{
    CQwInfo info;
    info.InitDeviceInfoDefaults(7, 0x1234, 0);

    auto g = info.GetGeneralInfo();
    // The size checks are ASSERTs so that a record of the wrong length ends the test before fields
    // are read from it.
    ASSERT_EQ(g.size(), 84u);
    EXPECT_EQ(records::get(g, layout::general::kClientY), 80);
    EXPECT_EQ(records::get(g, layout::general::kClientWidth), 1137);
    EXPECT_EQ(records::get(g, layout::general::kClientHeight), 674);
    EXPECT_EQ(records::get(g, layout::general::kWindowHandle), 0x1234u);
    EXPECT_EQ(records::get(g, layout::general::kChannel), 7u);
    EXPECT_EQ(records::get(g, layout::general::kGroupCount), 0u)
        << "no motor card reads as 0, not as the one record";
    EXPECT_EQ(records::get(g, layout::general::kWiringGroups), 3u);
    EXPECT_EQ(records::get(g, layout::general::kFuncButtons), 9u);
    EXPECT_EQ(info.ElementCount(), 7u);
    // Asking for 0 groups still leaves one group record, which is why GetGroupInfo(0) can be read
    // further down.
    EXPECT_EQ(info.GroupRecordCount(), 1u);

    // Index 6 is the last of the seven elements, so this also shows that the defaults reach the
    // end of the element records.
    auto e = info.GetElementInfo(6);
    ASSERT_EQ(e.size(), 184u);
    EXPECT_EQ(records::get(e, layout::element::kCardKind), -1);
    EXPECT_EQ(records::get(e, layout::element::kVoltageScale), 1.0);
    EXPECT_EQ(records::get(e, layout::element::kPowerScale), 1.0);
    EXPECT_EQ(records::get(e, layout::element::kExtSensorRatio), 1000.0);
    EXPECT_EQ(records::get(e, layout::element::kCurrentFilter), 0.0001);

    auto m = info.GetMeasureInfo();
    ASSERT_EQ(m.size(), 28u);
    EXPECT_EQ(records::get(m, layout::measure::kInterval), 500u);
    EXPECT_EQ(records::get(m, layout::measure::kModeCode), 3);

    EXPECT_EQ(info.GetConfigBlock().size(), 1856u);

    auto grp = info.GetGroupInfo(0);
    ASSERT_EQ(grp.size(), 296u);
    EXPECT_EQ(records::get(grp, layout::group::kSpeedRange), 10000.0f);
    EXPECT_EQ(records::get(grp, layout::group::kTorquePulseLower), -50.0);
    EXPECT_EQ(records::get(grp, layout::group::kTorqueRateFreqUpper), 15000);
    EXPECT_EQ(records::get(grp, layout::group::kPulseN), 60);
    EXPECT_EQ(records::get(grp, layout::group::kPole), 2);
    EXPECT_EQ(records::get(grp, layout::group::kSpeedUnit), "rpm");
    EXPECT_EQ(records::get(grp, layout::group::kTorqueUnit), "Nm");
    EXPECT_EQ(records::get(grp, layout::group::kPmUnit), "W");

    auto other = info.GetSection(layout::kOther, 0);
    EXPECT_EQ(records::get(other, layout::other::kBrightness), 80);
    EXPECT_EQ(records::get(other, layout::other::kContrast), 50);

    auto fonts = info.GetSection(layout::kFonts, 0);
    ASSERT_EQ(fonts.size(), 112u);
    EXPECT_EQ(records::get(fonts, layout::fonts::Name(3)), "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA");
    EXPECT_EQ(records::get(fonts, layout::fonts::Size(1)), 17);
    EXPECT_EQ(records::get(fonts, layout::fonts::Weight(3)), 400);

    auto net = info.GetSection(layout::kNetwork, 0);
    EXPECT_THAT(std::vector<std::uint8_t>(net.begin(), net.begin() + 8),
                testing::ElementsAre(192, 168, 1, 2, 255, 255, 255, 0));

    auto remote = info.GetSection(layout::kRemote, 0);
    ASSERT_EQ(remote.size(), 52u);
    EXPECT_EQ(records::get(remote, layout::remote::kBaudRate), 115200);
    EXPECT_EQ(records::get(remote, layout::remote::kComPort), 3);

    auto hw = info.GetSystemInfo();
    ASSERT_EQ(hw.size(), 227u);
    EXPECT_EQ(records::get(hw, layout::hardware::kDeviceName), "QW750");
    EXPECT_EQ(records::get(hw, layout::hardware::kFuncOptions), "/RA/HM/IEC/FA/FFT/QW/MTR");
    EXPECT_EQ(records::get(hw, layout::hardware::kInterOptions), "/GPIB/LAN/VGA/USB/RS-232");
    // Offsets 220 to 226 are the last seven bytes of the 227-byte record. They are compared raw,
    // so a shifted layout shows up here.
    EXPECT_THAT(std::vector<std::uint8_t>(hw.begin() + 220, hw.end()),
                testing::ElementsAre(1, 1, 1, 1, 1, 1, 0));
}

TEST(QwInfoDefaults, RecordAccessOutOfRangeIsEmpty)
{
    CQwInfo info;
    info.InitDeviceInfoDefaults(4, 0, 2);
    EXPECT_TRUE(info.GetElementInfo(4).empty());
    EXPECT_TRUE(info.GetElementInfo(-1).empty());
    EXPECT_FALSE(info.GetElementInfo(3).empty());
    EXPECT_TRUE(info.GetGroupInfo(2).empty());
    EXPECT_FALSE(info.GetSection(layout::kGroup, 1).empty());
    EXPECT_TRUE(info.GetSection(0, 0).empty());
    EXPECT_TRUE(info.GetSection(11, 0).empty());
    EXPECT_EQ(info.GetSection(layout::kConfig, 99).size(), 1856u)
        << "the index only selects element and group records";
    // The two group records made above are not wiring groups: GetItem reads the table that
    // SetWiring builds, and that is still empty.
    EXPECT_FALSE(info.GetItem(0).has_value());
    EXPECT_EQ(info.GetDigitMode(), 0);
}

TEST(QwInfoSetters, ElementMinusOneSelectsAllAndOutsideChangesNothing)
{
    CQwInfo info;
    info.InitDeviceInfoDefaults(3, 0, 0);
    RecordingListener listener;
    // Added after the defaults are set, so only the setter calls below can reach it.
    info.AddListener(&listener);

    EXPECT_TRUE(info.SetCurrentAutoRange(-1, 1));
    for (int e = 0; e < 3; ++e)
        EXPECT_EQ(records::get(info.GetElementInfo(e), layout::element::kCurrentAuto), 1);

    // Copies the bytes, because GetElementInfo gives a view of the live record and a kept view
    // would change along with it. Element 2 is the last one, next to the refused index 3.
    const auto before =
        std::vector<std::uint8_t>(info.GetElementInfo(2).begin(), info.GetElementInfo(2).end());
    EXPECT_FALSE(info.SetCurrentAutoRange(3, 0));
    EXPECT_FALSE(info.SetSyncSource(-2, 4));
    EXPECT_FALSE(info.SetSyncSource(3, 4));
    EXPECT_EQ(std::vector<std::uint8_t>(info.GetElementInfo(2).begin(), info.GetElementInfo(2).end()),
              before);
    // The accepted SetCurrentAutoRange call above is covered too: that setter succeeds without
    // sending a code.
    EXPECT_TRUE(listener.codes.empty()) << "a refused setter tells nobody";

    EXPECT_TRUE(info.SetSyncSource(1, 4));
    EXPECT_EQ(records::get(info.GetElementInfo(1), layout::element::kSync), 4);
    EXPECT_EQ(records::get(info.GetElementInfo(0), layout::element::kSync), 0);
}

TEST(QwInfoSetters, ListenersHearTheFieldIds)
{
    CQwInfo info;
    info.InitDeviceInfoDefaults(2, 0, 0);
    RecordingListener listener;
    info.AddListener(&listener);
    // If the second registration counted, each code would appear twice in the list below.
    info.AddListener(&listener); // once only

    info.SetSyncSource(0, 1);
    info.SetVoltageLineFilter(0, 1);
    info.SetCurrentLineFilter(0, 1);
    info.SetVoltageFreqFilter(0, 1);
    info.SetCurrentFreqFilter(0, 1);
    info.SetExtSensorRatio(0, 10.0);
    info.SetWiring(0, 0);
    info.SetUpdateInterval(1000);
    info.SetVoltageRange(0, 3.0f); // no code for ranges and switches
    info.SetExtSensor(0, 1);
    // The codes stand in call order: sync source 25, voltage and current line filters 28 and 55,
    // frequency filters 29 and 56, sensor ratio 21, wiring 6, update interval 48. The wiring call
    // sends its code although the element was single already.
    EXPECT_THAT(listener.codes, testing::ElementsAre(25, 28, 55, 29, 56, 21, 6, 48));

    info.RemoveListener(&listener);
    info.SetSyncSource(0, 2);
    EXPECT_EQ(listener.codes.size(), 8u);
}

TEST(QwInfoSetters, EffectiveRangesFollowScalingAndSensor)
{
    CQwInfo info;
    info.InitDeviceInfoDefaults(1, 0, 0);
    // The scales and their switches are written raw and before the ranges, because the effective
    // range is worked out when a range setter runs: 15 x 2 = 30 and 0.5 x 3 = 1.5.
    auto rec = info.MutableSection(layout::kElement, 0);
    records::set(rec, layout::element::kVoltageScale, 2.0);
    records::set(rec, layout::element::kCurrentScale, 3.0);
    records::set(rec, layout::element::kVoltageScaleOn, 1);
    records::set(rec, layout::element::kCurrentScaleOn, 1);

    info.SetVoltageRange(0, 15.0f);
    info.SetCurrentRange(0, 0.5f);
    EXPECT_DOUBLE_EQ(records::get(info.GetElementInfo(0), layout::element::kEffectiveVoltageRange), 30.0);
    EXPECT_DOUBLE_EQ(records::get(info.GetElementInfo(0), layout::element::kEffectiveCurrentRange), 1.5);

    // The external sensor wins over the current scaling.
    info.SetExtSensorRange(0, 0.25f);
    info.SetExtSensorRatio(0, 40.0);
    // With the sensor still off, its range and ratio change nothing. Once it is on, the result is
    // 0.25 x 40 = 10, with the current scale of 3 left out.
    EXPECT_DOUBLE_EQ(records::get(info.GetElementInfo(0), layout::element::kEffectiveCurrentRange), 1.5);
    info.SetExtSensor(0, 1);
    EXPECT_DOUBLE_EQ(records::get(info.GetElementInfo(0), layout::element::kEffectiveCurrentRange), 10.0);

    // Switching the scale off in the record does not recalculate anything by itself, so the same
    // range is set again to bring the effective value from 30 back to 15.
    records::set(info.MutableSection(layout::kElement, 0), layout::element::kVoltageScaleOn, 0);
    info.SetVoltageRange(0, 15.0f);
    EXPECT_DOUBLE_EQ(records::get(info.GetElementInfo(0), layout::element::kEffectiveVoltageRange), 15.0);
}

// An interval outside the table gets code 135 but is stored all the same: 300 reads back as
// interval 300 with code 135. Matching is exact, so 20 does not slide to the entry for 10 or 25.
TEST(QwInfoSetters, UpdateIntervalGivesTheCachesOwnModeCode)
{
    const std::pair<std::uint32_t, int> table[] = {
        {10, 9},   {25, 10},  {50, 0},    {100, 1},   {200, 11},  {250, 2}, {500, 3},  {1000, 4},
        {2000, 5}, {5000, 6}, {10000, 7}, {20000, 8}, {300, 135}, {0, 135}, {20, 135}, {0xFFFFFFFFu, 135}};
    CQwInfo info;
    for (auto [ms, code] : table) {
        info.SetUpdateInterval(ms);
        EXPECT_EQ(records::get(info.GetMeasureInfo(), layout::measure::kModeCode), code) << ms << " ms";
        EXPECT_EQ(records::get(info.GetMeasureInfo(), layout::measure::kInterval), ms);
    }
}

TEST(QwInfoSetters, FindItemFallsBackToTheFirstList)
{
    CQwInfo info;
    EXPECT_EQ(info.FindItem(0), nullptr);
    info.SetRangeList(7, {{1.5f, 3.0f}, {}, {}});
    info.SetRangeList(1, {{0.3f}, {0.01f}, {0.05f}});
    ASSERT_NE(info.FindItem(7), nullptr);
    EXPECT_EQ(info.FindItem(7)->voltage.front(), 1.5f);
    // The fallback does not go by order of insertion: list 1 was added after list 7, yet an
    // unknown card kind gets list 1. With no lists at all, the result is null.
    EXPECT_EQ(info.FindItem(99), info.FindItem(1));
}

TEST(QwInfoSetters, SmallestRangesComeFromTheCardsRangeList)
{
    CQwInfo info;
    Prepare(info, 2, 1, 1);
    // FindItem's fallback would give this element 1.5 from list 1. The value 9 must survive
    // instead, so the smallest ranges are taken only from a list of the card's own kind.
    SetCardKind(info, 1, 5); // a card kind without a list keeps what it has
    records::set(info.MutableSection(layout::kElement, 1), layout::element::kMinVoltageRange, 9.0f);
    // The values are deliberately unsorted, with the smallest in neither first nor last place for
    // voltage, so taking an end of the list would fail.
    info.SetRangeList(1, {{600.0f, 1.5f, 3.0f}, {2.0f, 0.01f}, {}});
    info.UpdateDerivedSettings();
    EXPECT_EQ(records::get(info.GetElementInfo(0), layout::element::kMinVoltageRange), 1.5f);
    EXPECT_EQ(records::get(info.GetElementInfo(0), layout::element::kMinCurrentRange), 0.01f);
    EXPECT_EQ(records::get(info.GetElementInfo(0), layout::element::kMinExtSensorRange), 0.0f);
    EXPECT_EQ(records::get(info.GetElementInfo(1), layout::element::kMinVoltageRange), 9.0f);
}

TEST(QwInfoWiring, SpansRebuildTheGroupTable)
{
    CQwInfo info;
    Prepare(info, 7);
    EXPECT_EQ(info.GetItemCount(), 0u);

    ASSERT_TRUE(info.SetWiring(0, 3));
    ASSERT_TRUE(info.SetWiring(3, 1));
    ASSERT_TRUE(info.SetWiring(5, 2));
    EXPECT_THAT(Wirings(info), testing::ElementsAre(3, 3, 3, 1, 1, 2, 2));
    EXPECT_THAT(GroupTable(info), testing::ElementsAre(std::make_tuple(3, 0, 2), std::make_tuple(1, 3, 4),
                                                       std::make_tuple(2, 5, 6)));
    // One code per group, in element order, and not the wiring kind itself: kind 3 gives 2, while
    // kinds 1 and 2 both give 1.
    EXPECT_THAT(info.FormulaCodes(), testing::ElementsAre(2, 1, 1));

    // A wiring inside an old group breaks it: the part before stays single, the part behind as well.
    ASSERT_TRUE(info.SetWiring(1, 1));
    // Elements 1 to 4 all hold 1 but form two pairs. The per-element wirings alone cannot tell
    // this from one group of four, so the group table is checked as well.
    EXPECT_THAT(Wirings(info), testing::ElementsAre(0, 1, 1, 1, 1, 2, 2));
    EXPECT_THAT(GroupTable(info), testing::ElementsAre(std::make_tuple(1, 1, 2), std::make_tuple(1, 3, 4),
                                                       std::make_tuple(2, 5, 6)));

    // A span that cuts into the group behind it leaves that group's remainder single.
    ASSERT_TRUE(info.SetWiring(2, 4));
    // Kind 4 at element 2 spans 2 to 4. It takes element 2 out of the pair 1-2, which leaves
    // element 1 single, and replaces the pair 3-4 entirely.
    EXPECT_THAT(Wirings(info), testing::ElementsAre(0, 0, 4, 4, 4, 2, 2));
    EXPECT_THAT(info.FormulaCodes(), testing::ElementsAre(3, 1));

    // Making the middle element single dissolves its whole group, so 2 and 4 fall back to 0 too,
    // while the pair 5-6 is untouched.
    ASSERT_TRUE(info.SetWiring(3, 0));
    EXPECT_THAT(Wirings(info), testing::ElementsAre(0, 0, 0, 0, 0, 2, 2));
    EXPECT_THAT(GroupTable(info), testing::ElementsAre(std::make_tuple(2, 5, 6)));
}

// The span must fit: kind 3 at element 5 would need 5 to 7 and kind 1 at element 6 would need 6
// and 7, but seven elements end at 6. Element -1 is refused here, although it means all elements
// for SetCurrentAutoRange.
TEST(QwInfoWiring, RefusalsLeaveEverythingAsItWas)
{
    struct Case {
        const char* what;
        int element;
        int kind;
    } cases[] = {
        {"kind 3 on the second-to-last element", 5, 3},
        {"kind 1 on the last element", 6, 1},
        {"kind above 4", 0, 5},
        {"negative kind", 0, -1},
        {"element -1", -1, 0},
        {"element past the last", 7, 0},
    };
    for (const Case& c : cases) {
        CQwInfo info;
        Prepare(info, 7);
        // Gives each case an existing group to lose, so a refusal that had already broken up
        // groups or rebuilt the table would be noticed.
        ASSERT_TRUE(info.SetWiring(0, 3));
        RecordingListener listener;
        info.AddListener(&listener);
        EXPECT_FALSE(info.SetWiring(c.element, c.kind)) << c.what;
        EXPECT_THAT(Wirings(info), testing::ElementsAre(3, 3, 3, 0, 0, 0, 0)) << c.what;
        EXPECT_EQ(info.GetItemCount(), 1u) << c.what;
        EXPECT_TRUE(listener.codes.empty()) << c.what;
    }
}

TEST(QwInfoWiring, CardsDecideWhatMayBeGrouped)
{
    CQwInfo info;
    Prepare(info, 4);
    // Card kind -1 marks an element as absent, which blocks it from a group but not from kind 0.
    SetCardKind(info, 1, -1);
    EXPECT_FALSE(info.SetWiring(0, 1)) << "element 1 is not available";
    EXPECT_TRUE(info.SetWiring(1, 0)) << "a missing element may still be made single";

    SetCardKind(info, 1, 0);
    SetCardKind(info, 2, 1);
    EXPECT_FALSE(info.SetWiring(1, 1)) << "elements 1 and 2 carry different cards";
    // The answer concerns elements grouped together, not the cards in general: the cards already
    // differ here, but the refused wiring left no group that mixes them.
    EXPECT_FALSE(info.GroupCardKindsDiffer());

    records::set(info.MutableSection(layout::kMeasure), layout::measure::kIndependent, 1);
    EXPECT_TRUE(info.SetWiring(1, 1)) << "the independent setting allows mixed cards";
    EXPECT_TRUE(info.GroupCardKindsDiffer());
}

TEST(QwInfoWiring, InstrumentWiringWalkAppliesOneKindPerSpan)
{
    // The device walks the instrument's wiring list the same way: 3,3,3,0,0,0,0 gives kind 3 at 0 and
    // kind 0 at 3 to 6.
    CQwInfo info;
    Prepare(info, 7);
    // Leaves an old pair at 4-5, so the walk has to clear earlier wiring and not merely fill an
    // empty table.
    ASSERT_TRUE(info.SetWiring(4, 1));
    // Only the first element of each span is visited. Applying kind 3 again at element 1 would
    // claim 1 to 3 and break the group just made at 0.
    for (auto [element, kind] : {std::pair{0, 3}, {3, 0}, {4, 0}, {5, 0}, {6, 0}})
        ASSERT_TRUE(info.SetWiring(element, kind));
    EXPECT_THAT(Wirings(info), testing::ElementsAre(3, 3, 3, 0, 0, 0, 0));
    EXPECT_THAT(GroupTable(info), testing::ElementsAre(std::make_tuple(3, 0, 2)));
}

TEST(QwInfoListeners, ListenerMayRemoveItselfWhileBeingTold)
{
    struct SelfRemoving : IQwInfoListener {
        CQwInfo* info = nullptr;
        int calls = 0;
        void OnInfoChanged(int, const void*) override
        {
            ++calls;
            info->RemoveListener(this);
        }
    };
    CQwInfo info;
    info.InitDeviceInfoDefaults(1, 0, 0);
    SelfRemoving a;
    a.info = &info;
    RecordingListener b;
    info.AddListener(&a);
    // Registered behind the listener that removes itself, so it would miss the first notification
    // if that removal upset the round in progress. It must hear both changes, the other only the
    // first.
    info.AddListener(&b);
    info.SetSyncSource(0, 1);
    info.SetSyncSource(0, 2);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.codes.size(), 2u);
}

} // namespace
