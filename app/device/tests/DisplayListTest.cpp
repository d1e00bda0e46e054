#include "app/device/DisplayList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CountingDisplay {
    int deliveries = 0;
};

// Every delivery reaches each attached display once, in the order they were attached, whether the list
// is short or long; a display attached during a delivery waits for the next one, and one that leaves
// during it still gets the delivery under way (its copy of the list was taken first).
TEST(DisplayList, DeliversToEveryDisplayOnceInAttachOrder)
{
    for (int count = 0; count <= 20; ++count) {
        std::vector<CountingDisplay> displays(static_cast<size_t>(count) + 1);
        device::DisplayList<CountingDisplay> list;
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(list.Add(&displays[static_cast<size_t>(i)], [](CountingDisplay*) { return true; }));
        CountingDisplay& late = displays.back();
        std::vector<CountingDisplay*> order;
        list.ForEach([&](CountingDisplay* display) {
            order.push_back(display);
            ++display->deliveries;
            if (order.size() == 1) {
                list.Add(&late, [](CountingDisplay*) { return true; });
                if (count > 1)
                    list.Remove(&displays[static_cast<size_t>(count) - 1]);
            }
        });
        ASSERT_EQ(order.size(), static_cast<size_t>(count)) << count << " displays";
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(order[static_cast<size_t>(i)], &displays[static_cast<size_t>(i)])
                << count << " displays";
            EXPECT_EQ(displays[static_cast<size_t>(i)].deliveries, 1) << count << " displays";
        }
        EXPECT_EQ(late.deliveries, 0) << count << " displays";
    }
}

} // namespace
