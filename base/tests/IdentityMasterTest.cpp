/*
 * Pins down how numbered names are handed out, given back and registered from outside. The object
 * keeps a counter for the next number, along with numbers that are free below it or reserved above
 * it. Each test drives these through a sequence of calls and then reads the state indirectly, by
 * taking the next names. The smallest free number must come first, so the order of calls within a
 * test matters.
 */
#include "base/IdentityMaster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> take(IdentityMaster& ids, int n)
{
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        std::string name;
        // The check is non-fatal because a fatal one returns without a value, which a function
        // returning a vector does not allow.
        EXPECT_TRUE(ids.GetIdentity(name));
        names.push_back(name);
    }
    return names;
}

TEST(IdentityMaster, HandsOutSmallestFreeNumbers)
{
    IdentityMaster ids(nullptr);
    EXPECT_EQ(take(ids, 3), (std::vector<std::string>{"Name1", "Name2", "Name3"}));
    EXPECT_TRUE(ids.ReleaseIdentity("Name2"));
    EXPECT_EQ(take(ids, 1)[0], "Name2");
    // Releasing 3 then 2 brings the counter back to 2.
    EXPECT_TRUE(ids.ReleaseIdentity("Name3"));
    EXPECT_TRUE(ids.ReleaseIdentity("Name2"));
    EXPECT_EQ(take(ids, 2), (std::vector<std::string>{"Name2", "Name3"}));
}

TEST(IdentityMaster, ReleasingEverythingInAnyOrderStartsOver)
{
    IdentityMaster ids("Dev");
    take(ids, 5);
    for (const char* name : {"Dev2", "Dev5", "Dev1", "Dev4", "Dev3"})
        EXPECT_TRUE(ids.ReleaseIdentity(name));
    // The release order 2, 5, 1, 4, 3 leaves gaps until the last call, yet no trace of it may
    // remain.
    EXPECT_EQ(take(ids, 2), (std::vector<std::string>{"Dev1", "Dev2"}));
}

TEST(IdentityMaster, RegisteredNamesAreSkipped)
{
    IdentityMaster ids;
    EXPECT_TRUE(ids.AddIdentity("Name5"));
    EXPECT_TRUE(ids.AddIdentity("Name5")); // twice changes nothing
    EXPECT_EQ(take(ids, 5), (std::vector<std::string>{"Name1", "Name2", "Name3", "Name4", "Name6"}));

    // Registering the counter's own number moves it on and swallows the reserved numbers behind it.
    IdentityMaster other;
    EXPECT_TRUE(other.AddIdentity("Name2"));
    EXPECT_TRUE(other.AddIdentity("Name3"));
    EXPECT_TRUE(other.AddIdentity("Name1"));
    // The counter starts at 1 with 2 and 3 reserved. Registering 1 moves it to 2, and it then
    // passes both reserved numbers and stops at 4.
    EXPECT_EQ(take(other, 1)[0], "Name4");

    // A released number that is registered again is in use again.
    IdentityMaster again;
    take(again, 3);
    EXPECT_TRUE(again.ReleaseIdentity("Name1"));
    EXPECT_TRUE(again.AddIdentity("Name1"));
    EXPECT_EQ(take(again, 1)[0], "Name4");
    // Releasing a reserved number above the counter un-reserves it.
    EXPECT_TRUE(again.AddIdentity("Name6"));
    EXPECT_TRUE(again.ReleaseIdentity("Name6"));
    EXPECT_EQ(take(again, 2), (std::vector<std::string>{"Name5", "Name6"}));
}

TEST(IdentityMaster, ReleaseAtOrBelowCounter)
{
    IdentityMaster ids;
    take(ids, 2);
    EXPECT_TRUE(ids.ReleaseIdentity("Name3")); // equal to the counter: nothing changes
    EXPECT_EQ(take(ids, 1)[0], "Name3");
    IdentityMaster never;
    never.AddIdentity("Name1");
    never.AddIdentity("Name2");
    never.AddIdentity("Name3");
    EXPECT_TRUE(never.ReleaseIdentity("Name2"));
    // Registering 1, 2 and 3 in turn leaves the counter at 4. The released 2 is below it and is
    // used first, then the counter supplies 4.
    EXPECT_EQ(take(never, 2), (std::vector<std::string>{"Name2", "Name4"}));
}

TEST(IdentityMaster, ForeignNamesAreRefusedWithoutChange)
{
    IdentityMaster ids;
    take(ids, 2);
    for (const char* bad : {"Name0", "Name05", "Name5x", "Name 5", "name5", "Dev5", "Name", "Name-1",
                            "Name+1", "Name4294967296", "Name99999999999999999999", ""}) {
        EXPECT_FALSE(ids.AddIdentity(bad)) << bad;
        EXPECT_FALSE(ids.ReleaseIdentity(bad)) << bad;
    }
    EXPECT_FALSE(ids.AddIdentity(nullptr));
    // 4294967295 is the largest 32-bit unsigned value and is accepted, while one more is refused
    // above. Reserving it does not move the counter, so Name3 still follows.
    EXPECT_TRUE(ids.AddIdentity("Name4294967295"));
    EXPECT_EQ(take(ids, 1)[0], "Name3");
}

} // namespace
