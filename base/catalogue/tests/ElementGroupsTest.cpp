#include "base/catalogue/ElementGroups.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// Found by the test framework through the argument's namespace.
void PrintTo(const ELEMENT_GROUP& g, std::ostream* os)
{
    *os << "{" << g.wiring << ", " << g.first << ", " << g.last << "}";
}

namespace {

TEST(ElementGroups, GroupsFollowTheWiring)
{
    struct Case {
        std::vector<int32_t> wiring;
        unsigned count;
        std::vector<ELEMENT_GROUP> groups;
    };
    const Case cases[] = {
        {{3, 0, 0, 3, 0, 0}, 6, {{3, 0, 2}, {3, 3, 5}}},
        {{1, 0, 0, 0}, 4, {{1, 0, 1}}},
        {{0, 0, 0, 3}, 4, {{3, 3, 3}}}, // a group at the end keeps only the elements that exist
        {{0, 0, 2, 0}, 4, {{2, 2, 3}}},
        {{0, 0, 0, 4, 0, 0, 1}, 7, {{4, 3, 5}, {1, 6, 6}}},
        {{2, 7, 4, 0, 0, 0}, 6, {{2, 0, 1}, {4, 2, 4}}}, // members' own kinds are skipped over
        {{3, 0, 0, 3, 0, 0}, 0, {}},
        {{3, 0, 0, 3, 0, 0}, 4, {{3, 0, 2}, {3, 3, 3}}},
        {{1, 0, 9, 0, 1, 0}, 6, {{1, 0, 1}, {1, 4, 5}}}, // an unknown kind forms no group; later ones count
        {{-1, 3, 0, 0}, 4, {{3, 1, 3}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(catalogue::BuildGroups(c.wiring.data(), static_cast<unsigned>(c.wiring.size()), c.count),
                  c.groups);
    }
    // Elements the wiring list does not reach stand alone.
    const int32_t wiring[] = {1};
    EXPECT_EQ(catalogue::BuildGroups(wiring, 1, 4), (std::vector<ELEMENT_GROUP>{{1, 0, 1}}));
    EXPECT_TRUE(catalogue::BuildGroups(nullptr, 0, 4).empty());
}

TEST(ElementGroups, WiringGroupSizeByKind)
{
    // 1P2W stands alone, 1P3W and 3P3W join two elements, 3P4W and 3V3A three; kinds that do not exist
    // count as one element.
    const std::pair<int32_t, int> cases[] = {{0, 1}, {1, 2}, {2, 2},  {3, 3},
                                             {4, 3}, {5, 1}, {-1, 1}, {99, 1}};
    for (const auto& [kind, size] : cases) {
        EXPECT_EQ(catalogue::WiringGroupSize(kind), size) << "kind " << kind;
    }
}

TEST(ElementGroups, WiringGroupOfEveryElement)
{
    // For each wiring list, the group of element 0, 1, 2, ... worked by hand: walk from element 0, a
    // group takes the kind of its first element and that kind's span, members' own kinds are not read.
    struct Case {
        std::vector<int32_t> wiring;
        std::vector<ELEMENT_GROUP> groupOf; // indexed by element
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0},
         {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 3}, {0, 4, 4}, {0, 5, 5}, {0, 6, 6}}},
        {{3, 3, 3, 3, 3, 3, 0},
         {{3, 0, 2}, {3, 0, 2}, {3, 0, 2}, {3, 3, 5}, {3, 3, 5}, {3, 3, 5}, {0, 6, 6}}},
        {{1, 1, 3, 3, 3, 2, 2},
         {{1, 0, 1}, {1, 0, 1}, {3, 2, 4}, {3, 2, 4}, {3, 2, 4}, {2, 5, 6}, {2, 5, 6}}},
        {{0, 4, 0, 0, 1, 0, 0},
         {{0, 0, 0}, {4, 1, 3}, {4, 1, 3}, {4, 1, 3}, {1, 4, 5}, {1, 4, 5}, {0, 6, 6}}},
        // Only group starts are read: the 0 and the 9 inside the first group change nothing.
        {{3, 0, 9, 2, 7}, {{3, 0, 2}, {3, 0, 2}, {3, 0, 2}, {2, 3, 4}, {2, 3, 4}}},
        // An unknown kind at a group start is one element on its own.
        {{9, 1, 1, -4}, {{9, 0, 0}, {1, 1, 2}, {1, 1, 2}, {-4, 3, 3}}},
        // A group at the end keeps its whole span past the list.
        {{0, 0, 0, 0, 0, 3, 3},
         {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 3}, {0, 4, 4}, {3, 5, 7}, {3, 5, 7}}},
        {{2}, {{2, 0, 1}}},
    };
    for (const Case& c : cases) {
        for (size_t e = 0; e < c.groupOf.size(); ++e) {
            EXPECT_EQ(catalogue::WiringGroupOf(c.wiring, static_cast<int>(e)), c.groupOf[e])
                << "element " << e << " of wiring " << testing::PrintToString(c.wiring);
        }
    }
    // Elements outside the list stand alone.
    const std::vector<int32_t> three = {3, 3, 3};
    EXPECT_EQ(catalogue::WiringGroupOf(three, 3), (ELEMENT_GROUP{0, 3, 3}));
    EXPECT_EQ(catalogue::WiringGroupOf(three, -1), (ELEMENT_GROUP{0, -1, -1}));
    EXPECT_EQ(catalogue::WiringGroupOf({}, 0), (ELEMENT_GROUP{0, 0, 0}));
}

} // namespace
