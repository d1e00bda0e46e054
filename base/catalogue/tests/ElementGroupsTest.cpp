#include "base/catalogue/ElementGroups.h"

#include <gtest/gtest.h>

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

} // namespace
