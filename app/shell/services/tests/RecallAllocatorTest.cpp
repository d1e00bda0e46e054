#include "app/shell/services/RecallAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Two record pools over the allocator at once (two recordings open): each must get memory of its own, or
// one pool's frames overwrite the other's.
TEST(RecallAllocator, EveryCallerGetsABufferOfItsOwnUntilItGivesItBack)
{
    RecallAllocator allocator;
    int firstSize = 4096;
    int secondSize = 4096;
    auto* first = static_cast<unsigned char*>(allocator.GetBuffer(&firstSize));
    auto* second = static_cast<unsigned char*>(allocator.GetBuffer(&secondSize));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(firstSize, 4096);
    EXPECT_EQ(secondSize, 4096);
    std::memset(first, 0xAA, firstSize);
    std::memset(second, 0x55, secondSize);
    EXPECT_EQ(first[0], 0xAA);
    EXPECT_EQ(first[firstSize - 1], 0xAA);
    EXPECT_EQ(allocator.OutstandingBuffers(), 2u);

    allocator.Reset(first);
    allocator.Reset(first);   // given back twice: the second is ignored
    allocator.Reset(nullptr); // and so is null
    int dummy = 1;
    allocator.Reset(&dummy); // and a pointer it never gave out
    EXPECT_EQ(allocator.OutstandingBuffers(), 1u);
    EXPECT_EQ(second[secondSize - 1], 0x55);
    // The last buffer is freed with the allocator (the leak checker would see it otherwise).
}

TEST(RecallAllocator, SizesAreTheWishedOnesWithinTheBound)
{
    RecallAllocator allocator;
    struct {
        int wished;
        int given;
    } cases[] = {
        {1, 1},
        {65536, 65536},
        {RecallAllocator::kMaxBufferSize, RecallAllocator::kMaxBufferSize},
        {RecallAllocator::kMaxBufferSize + 1, RecallAllocator::kMaxBufferSize},
        {0, RecallAllocator::kMaxBufferSize},
        {-5, RecallAllocator::kMaxBufferSize},
    };
    for (const auto& c : cases) {
        int size = c.wished;
        void* buffer = allocator.GetBuffer(&size);
        EXPECT_NE(buffer, nullptr) << c.wished;
        EXPECT_EQ(size, c.given) << c.wished;
        allocator.Reset(buffer);
    }
    EXPECT_EQ(allocator.OutstandingBuffers(), 0u);
    EXPECT_EQ(allocator.GetBuffer(nullptr), nullptr);
}
