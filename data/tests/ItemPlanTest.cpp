// Items resolved once per frame layout against the item values of a fresh parse of every frame: a run of
// frames through one kept buffer, as a live view receives them (new values in the same layout, a record
// moved within a frame of the same size, another frame, the first again), for every item a trend can show
// on every element and wiring group, on two wirings and with an element missing.
#include "data/Qw75FrameLayout.h"
#include "data/Qw75ItemValue.h"

#include "FakeQwInfo.h"
#include "FrameFixture.h"
#include "FrameRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace data;
using data::test::FakeQwInfo;
using data::test::LoadFrame;

using data::test::BlockAt;
using data::test::Frame;
using data::test::FrameRun;
using data::test::kElement;
using data::test::RecordOf;

struct Wiring {
    const char* name;
    std::vector<int32_t> wiring;
    int emptySlot;                    // -1 none
    int32_t voltageMode, currentMode; // of element 1
    uint8_t harmonicMode;
};

const Wiring kWirings[] = {
    {"3P4W over 1-3, 1P3W over 4-5", {3, 3, 3, 1, 1, 0, 0}, -1, 0, 0, 0},
    {"1P3W over 1-2 with 2 missing, 3V3A over 3-5", {1, 1, 4, 4, 4, 0, 0}, 1, 3, 1, 1},
};

// Every function a trend row names, with the orders the trend gives it (-1 for the functions without).
std::vector<std::pair<int32_t, int32_t>> TrendItems()
{
    // The trend item rows by function: ordered ones take orders 0 to 500.
    static const int32_t plain[] = {
        1,   2,   3,   4,   5,   6,   120, 121, 7,   8,   9,  10, 11, 12, 13, 23, 24, 33, 34, 35, 36,
        37,  38,  39,  40,  41,  122, 123, 42,  43,  44,  45, 46, 47, 98, 99, 48, 49, 50, 51, 52, 53,
        54,  55,  56,  57,  108, 109, 110, 143, 144, 142, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 118,
        113, 114, 115, 119, 145, 146, 147, 148, 149, 150, 68, 69, 70, 71, 72, 75, 76, 77, 73, 74};
    static const int32_t ordered[] = {14, 15, 16, 17, 18, 19,  20,  21,  22,  25,  26, 27,
                                      28, 29, 30, 31, 32, 124, 125, 126, 129, 128, 127};
    std::vector<std::pair<int32_t, int32_t>> items;
    for (int32_t f : plain)
        items.push_back({f, -1});
    for (int32_t f = 78; f <= 97; ++f)
        items.push_back({f, -1});
    for (int32_t f : ordered)
        for (int32_t o : {0, 1, 2, 7, 45})
            items.push_back({f, o});
    return items;
}

std::string Describe(const Qw75ItemRecord& item, size_t frame, const char* setup)
{
    return std::string(setup) + ", frame " + std::to_string(frame) + ": function " +
           std::to_string(item.function) + " index " + std::to_string(item.index) + " order " +
           std::to_string(item.order);
}

TEST(Qw75ItemPlans, ReadEveryTrendItemAsAFreshParseDoesOverARunOfLayouts)
{
    const std::vector<Frame> run = FrameRun();
    const auto items = TrendItems();
    for (const Wiring& setup : kWirings) {
        FakeQwInfo info{7};
        info.SetWiring(setup.wiring);
        info.SetRanges(0, 600, 0.05);
        info.SetCommonHarmonic(1, 40, 1);
        info.SetHarmonicMode(setup.harmonicMode);
        info.SetHarmonicGroup(0, 0, 1, 30, 1);
        info.SetModes(0, setup.voltageMode, setup.currentMode);
        info.SetUserFunction(0, true, "kWh", "Eff");
        if (setup.emptySlot >= 0)
            info.SetEmptySlot(static_cast<uint32_t>(setup.emptySlot));

        // The planned side: one buffer, one container kept while the layout stays, as the trend engine
        // holds them.
        Frame buffer;
        CQwDataContainer kept(Qw75FrameLimitsFor(info));
        Qw75FrameLayout layout;
        Qw75UpdateData planned;
        CreateLowSignalTables(planned, 7);
        BuildSigmaGroups(info, planned, 7);
        std::map<std::tuple<int32_t, int32_t, int32_t>, std::pair<uint64_t, Qw75ItemPlan>> plans;
        int reparses = 0, planReads = 0;

        for (size_t n = 0; n < run.size(); ++n) {
            buffer.assign(run[n].begin(), run[n].end());
            const bytes::Bytes frame(buffer.data(), buffer.size());
            if (!layout.Same(frame, kept.limits())) {
                kept.Reset();
                ASSERT_TRUE(kept.Parse(frame));
                layout.Take(frame, kept.limits());
                ++reparses;
            }
            const Qw75FrameContext context = MakeQw75FrameContext(kept, &info);
            UpdateLowSignalMasks(context, Qw75ItemRecord{}, &planned);

            // The reference: the same frame parsed on its own, its flags refreshed the usual way.
            const Frame copy = run[n];
            CQwDataContainer fresh(Qw75FrameLimitsFor(info));
            ASSERT_TRUE(fresh.Parse(bytes::Bytes(copy.data(), copy.size())));
            Qw75UpdateData reference;
            CreateLowSignalTables(reference, 7);
            BuildSigmaGroups(info, reference, 7);
            UpdateLowSignalMasks(fresh, Qw75ItemRecord{}, &info, &reference);

            for (const auto& [function, order] : items)
                for (int32_t index = 0; index < 10; ++index) {
                    Qw75ItemRecord item;
                    item.function = function;
                    item.index = index;
                    item.order = order;
                    auto& [generation, plan] = plans[{function, index, order}];
                    if (generation != layout.generation()) {
                        plan = ResolveQw75Item(item, context, planned);
                        generation = layout.generation();
                    }
                    if (plan.kind != Qw75ItemPlan::Kind::Reference)
                        ++planReads;
                    const Qw75ItemValue got = ReadQw75Item(plan, context, planned);
                    const Qw75ItemValue want = GetQw75ItemValue(item, fresh, &info, reference);
                    const std::string where = Describe(item, n, setup.name);
                    ASSERT_EQ(got.status, want.status) << where;
                    if (std::isnan(want.value))
                        EXPECT_TRUE(std::isnan(got.value)) << where;
                    else
                        ASSERT_EQ(got.value, want.value) << where;
                }
        }
        // Frames 1 and 5 kept the layout before them; the others were parsed.
        EXPECT_EQ(reparses, 4) << setup.name;
        // The plain element and group values were read through their plans.
        EXPECT_GT(planReads, 1000) << setup.name;
    }
}

// What the run above relies on, told apart: a frame of the kept layout keeps the parse, anything the parse
// decides by does not.
TEST(Qw75ItemPlans, ALayoutHoldsWhileOnlyValuesChange)
{
    const Frame normal = LoadFrame("normal");
    Frame buffer = normal;
    const bytes::Bytes frame(buffer.data(), buffer.size());
    Qw75FrameLayout layout;
    const Qw75FrameLimits limits;
    EXPECT_FALSE(layout.Same(frame, limits));
    layout.Take(frame, limits);
    const uint64_t first = layout.generation();
    EXPECT_TRUE(layout.Same(frame, limits));

    const size_t status = BlockAt(buffer, kElement, 1, 1);
    const size_t values = BlockAt(buffer, kElement, 1, 3);
    struct Case {
        const char* what;
        size_t at;
        bool same;
    };
    const Case cases[] = {
        {"a value in a record", RecordOf(normal, kElement, 1, 3) + 16, true},
        {"a status byte", status + 8 + 12, true},
        {"the leading word", 0, true},
        {"a payload word other than the record offset", values + 8, true},
        {"a block id", values, false},
        {"a next offset", values + 4, false},
        {"a record offset", values + 16, false},
        {"a section index", BlockAt(buffer, kElement, 2, 1) - 8, false},
        {"a section kind", BlockAt(buffer, kElement, 2, 1) - 4, false},
    };
    for (const Case& c : cases) {
        buffer[c.at] ^= 0x01;
        EXPECT_EQ(layout.Same(frame, limits), c.same) << c.what;
        buffer[c.at] ^= 0x01;
    }
    Qw75FrameLimits fewer;
    fewer.elements = 3;
    EXPECT_FALSE(layout.Same(frame, fewer));
    EXPECT_FALSE(layout.Same(frame.first(frame.size() - 4), limits));
    const Frame elsewhere = normal;
    EXPECT_FALSE(layout.Same(bytes::Bytes(elsewhere.data(), elsewhere.size()), limits));
    layout.Forget();
    EXPECT_FALSE(layout.Same(frame, limits));
    layout.Take(frame, limits);
    EXPECT_GT(layout.generation(), first);
}

} // namespace
