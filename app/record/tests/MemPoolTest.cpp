// The frame memory pool over buffers of its own.
#include "app/record/MemPool.h"
#include "app/record/tests/Support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using record::mempool_lite;

TEST(MemPool, FreeingInAnyOrderMergesBackToOneExtent)
{
    TestAllocator allocator;
    {
        mempool_lite pool(&allocator, 4096);
        ASSERT_EQ(pool.freeList().size(), 1u);
        const uint64_t whole = pool.freeBytes();
        uint8_t* a = pool.Alloc(100);
        uint8_t* b = pool.Alloc(0); // 8 bytes: the prefix only
        uint8_t* c = pool.Alloc(33);
        ASSERT_TRUE(a && b && c);
        EXPECT_EQ(b - a, 104 + 8);
        EXPECT_EQ(c - b, 8);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 8, 0u);
        EXPECT_TRUE(pool.Free(b));
        EXPECT_TRUE(pool.Free(a));
        EXPECT_TRUE(pool.Free(c));
        ASSERT_EQ(pool.freeList().size(), 1u);
        EXPECT_EQ(pool.freeBytes(), whole);
    }
    EXPECT_EQ(allocator.resets, 1);
}

TEST(MemPool, RefusesWhatItDidNotHandOutAndDoubleFrees)
{
    TestAllocator allocator;
    mempool_lite pool(&allocator, 1024);
    uint8_t* a = pool.Alloc(64);
    uint8_t* b = pool.Alloc(64);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(pool.Free(a + 16)); // into the middle of a block
    uint8_t outside[16] = {};
    EXPECT_FALSE(pool.Free(outside + 8));
    EXPECT_TRUE(pool.Free(a));
    const auto extents = pool.freeList().size();
    const uint64_t free = pool.freeBytes();
    EXPECT_FALSE(pool.Free(a)); // a second free is refused and the free list stays as it was
    EXPECT_EQ(pool.freeList().size(), extents);
    EXPECT_EQ(pool.freeBytes(), free);
    // A block carved again from the freed room is a live block once more.
    uint8_t* c = pool.Alloc(64);
    EXPECT_EQ(c, a);
    EXPECT_TRUE(pool.Free(c));
    EXPECT_TRUE(pool.Free(b));
}

TEST(MemPool, FirstFitRefusesWhatNoSingleExtentHolds)
{
    TestAllocator allocator(256);
    mempool_lite pool(&allocator, 1u << 20); // the allocator reports 256
    EXPECT_EQ(pool.bufferSize(), 256u);
    uint8_t* a = pool.Alloc(56);
    uint8_t* b = pool.Alloc(56);
    uint8_t* c = pool.Alloc(56);
    uint8_t* d = pool.Alloc(56);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(pool.Alloc(0), nullptr); // full
    pool.Free(a);
    pool.Free(c);
    EXPECT_EQ(pool.freeBytes(), 128u);
    EXPECT_EQ(pool.Alloc(100), nullptr); // 128 free, but in two extents of 64
    EXPECT_EQ(pool.Alloc(56), a);        // first fit
}

TEST(MemPool, TwoPoolsNeverShareMemory)
{
    TestAllocator allocator;
    mempool_lite one(&allocator, 512), two(&allocator, 512);
    uint8_t* a = one.Alloc(400);
    uint8_t* b = two.Alloc(400);
    ASSERT_TRUE(a && b);
    std::memset(a, 0x11, 400);
    std::memset(b, 0x22, 400);
    EXPECT_EQ(a[399], 0x11);
    EXPECT_FALSE(one.Free(b)); // not one's block
    EXPECT_TRUE(two.Free(b));
}

TEST(MemPool, WithoutABufferEveryAllocationFails)
{
    TestAllocator failing(-1, true);
    mempool_lite none(&failing, 1024);
    EXPECT_EQ(none.Alloc(0), nullptr);
    TestAllocator zero(0);
    mempool_lite empty(&zero, 1024);
    EXPECT_EQ(empty.Alloc(0), nullptr);
    mempool_lite noAllocator(nullptr, 1024);
    EXPECT_EQ(noAllocator.Alloc(1), nullptr);
    EXPECT_FALSE(noAllocator.Free(nullptr));
}

} // namespace
