/*
 * Checks the function table for unique ids, value ranges and known gaps, then the lookups that
 * search it by id. Further tests cover how an item record's index is moved into the range its
 * function accepts, and the arithmetic that divides indexes into elements, wiring groups and
 * phases. The index tests belong together: the expected values for items follow from the default
 * ranges checked at the end, with elements 0 to 6, groups 7 to 9 and phases 10 to 19.
 */
#include "data/Qw75Catalogue.h"

#include <set>

#include <gtest/gtest.h>

namespace {

using namespace data;

TEST(Qw75Catalogue, TableCoversTheIdSpaceWithItsGaps)
{
    std::set<int32_t> ids;
    for (const Qw75FunctionRow& row : Qw75FunctionTable()) {
        EXPECT_TRUE(ids.insert(row.id).second) << "duplicate id " << row.id;
        EXPECT_GE(row.format, 0);
        EXPECT_LE(row.format, 7);
        EXPECT_GE(row.group, 0);
        EXPECT_LE(row.group, 3);
        // the function-form caption carries "()" exactly for the functions that take an order
        const std::wstring name = row.name;
        EXPECT_EQ(std::wstring(row.formName), row.hasOrder ? name + L"()" : name) << row.id;
    }
    EXPECT_EQ(ids.size(), kQw75FunctionCount);
    // Ids 0 to 233 are 234 numbers; the two gaps take 4 and 7 of them, which leaves 223 that must
    // be present.
    for (int32_t id = 0; id <= 233; ++id) {
        const bool gap = (id >= 130 && id <= 133) || (id >= 173 && id <= 179);
        EXPECT_EQ(ids.count(id) == 0, gap) << id;
    }
}

TEST(Qw75Catalogue, Lookups)
{
    struct Case {
        int32_t id;
        const wchar_t* name;
        const wchar_t* unit;
        int32_t group;
        const wchar_t* alias;
        int32_t format;
    };
    // A null alias marks an id that must have no row. The name and unit are then expected empty
    // and the group 0, so these lookups have an answer for any id. Id 100 differs: it has a row,
    // but its name and unit are empty.
    const Case cases[] = {
        {1, L"Urms", L"V", 1, L"Urms", 5},        {9, L"P", L"W", 1, L"Pnrm", 7},
        {13, L"φ", L"°", 1, L"PHInrm", 1},        {74, L"Torque", L"Nm", 2, L"TORQue", 1},
        {100, L"", L"", 0, L"EXTclk", 3},         {155, L"", L"°", 2, L"DegreeU", 3},
        {67, L"ΔUΣ", L"V", 3, L"DELTASIGMAU", 5}, {233, L"ThdVca", L"%", 3, L"ThdVca", 3},
        {131, L"", L"", 0, nullptr, 0},           {-1, L"", L"", 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetQw75FunctionName(c.id), c.name) << c.id;
        EXPECT_EQ(GetQw75FunctionSI(c.id), c.unit) << c.id;
        EXPECT_EQ(GetQw75FunctionGroup(c.id), c.group) << c.id;
        const Qw75FunctionRow* row = FindQw75Function(c.id);
        ASSERT_EQ(row != nullptr, c.alias != nullptr) << c.id;
        if (row) {
            EXPECT_STREQ(row->scpiAlias, c.alias);
            EXPECT_EQ(row->format, c.format);
        }
    }
    for (int32_t id : {73, 77, 107, 134, 140})
        EXPECT_TRUE(IsQw75MotorFunction(id)) << id;
    // The neighbours just outside the motor ids: 72 and 78 enclose 73 to 77, 106 and 108 enclose
    // 107, and 133 and 141 enclose 134 to 140.
    for (int32_t id : {72, 78, 106, 108, 133, 141})
        EXPECT_FALSE(IsQw75MotorFunction(id)) << id;
}

TEST(Qw75Catalogue, InitItemKeepsTheIndexWithinItsGroup)
{
    struct Case {
        int32_t id;
        int32_t index;
        int32_t expected;
    };
    // An index of the wrong sort moves to the first one the function accepts: 8 is a group, so the
    // element function 23 gets 0, while function 64 turns 2, 10 and 19 into 7, the first group.
    // Values outside all ranges, such as -1 and 20, stay as they are.
    const Case cases[] = {
        {1, 8, 8},                                                       // Urms takes a wiring group
        {23, 8, 0},                                                      // freqU: element only
        {23, 12, 12},                                                    // a phase entry is left
        {23, -1, -1}, {64, 2, 7},                                        // ΔU1: wiring groups only
        {64, 10, 7},  {64, 19, 7}, {64, 20, 20}, {64, 9, 9}, {74, 3, 0}, // Torque: motor channel 0
        {74, 8, 0},                                                      // by the group rule
        {74, 0, 0},   {58, 5, 5},                                        // η1: no index group, left
        {131, 8, 8},                                                     // not in the catalogue
    };
    for (const Case& c : cases) {
        Qw75ItemRecord item;
        // The index is set before the call because the result depends on it. The order of 5 is
        // there to show that the call leaves it alone.
        item.index = c.index;
        item.order = 5;
        InitQw75Item(c.id, item);
        EXPECT_EQ(item.function, c.id);
        EXPECT_EQ(item.index, c.expected) << c.id << " index " << c.index;
        EXPECT_EQ(item.order, 5);
    }
}

TEST(Qw75Catalogue, IndexRanges)
{
    Qw75IndexRanges r;
    EXPECT_TRUE(r.IsElement(0));
    EXPECT_TRUE(r.IsElement(6));
    EXPECT_FALSE(r.IsElement(7));
    EXPECT_TRUE(r.IsGroup(7));
    EXPECT_TRUE(r.IsGroup(9));
    EXPECT_FALSE(r.IsGroup(10));
    EXPECT_EQ(r.GroupNumber(8), 1);
    EXPECT_EQ(r.PhaseBase(), 10);
    EXPECT_TRUE(r.IsPhase(19));
    EXPECT_FALSE(r.IsPhase(20));
    // With four elements and two groups, the groups start at 4 and the phases at 4 + 2 = 6, so the
    // bases follow the counts and are not fixed at 7 and 10.
    Qw75IndexRanges four{4, 2, 0};
    EXPECT_EQ(four.firstGroup(), 4);
    EXPECT_EQ(four.PhaseBase(), 6);
}

} // namespace
