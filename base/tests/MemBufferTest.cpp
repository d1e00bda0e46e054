/*
 * Checks a resizable byte buffer: new space is zeroed, resizing keeps the old bytes only on
 * request, and a failed copy leaves the contents alone. The tests compare the whole contents, so
 * stray bytes after a resize show up too.
 */
#include "base/MemBuffer.h"
#include "base/SmartPtr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> bytes(const Utility::MemBuffer& b)
{
    auto* p = static_cast<const uint8_t*>(b.GetBuffer());
    return {p, p + b.GetSize()};
}

TEST(MemBuffer, AllocZeroFillsAndZeroSizeSucceeds)
{
    Utility::MemBuffer b;
    EXPECT_EQ(b.GetBuffer(), nullptr);
    ASSERT_TRUE(b.Alloc(8));
    EXPECT_EQ(bytes(b), std::vector<uint8_t>(8, 0));
    ASSERT_TRUE(b.Alloc(0));
    EXPECT_EQ(b.GetSize(), 0u);
}

TEST(MemBuffer, ReAllocKeepsWhatFits)
{
    const uint8_t src[] = {1, 2, 3, 4};
    struct Case {
        uint32_t size;
        bool keep;
        std::vector<uint8_t> expected;
    } cases[] = {
        {2, true, {1, 2}},
        {6, true, {1, 2, 3, 4, 0, 0}},
        {3, false, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Utility::MemBuffer b;
        ASSERT_TRUE(b.CopyData(src, sizeof src));
        // Starting from 1, 2, 3, 4, a size of 6 with keep adds two zeros and a size of 2 cuts the
        // end off. Without keep, even bytes that would fit are cleared.
        EXPECT_TRUE(b.ReAlloc(c.size, c.keep));
        EXPECT_EQ(bytes(b), c.expected) << c.size << " keep " << c.keep;
    }
}

TEST(MemBuffer, CopyDataFromNullKeepsContents)
{
    Utility::SmartPtr<Utility::MemBuffer> b(new Utility::MemBuffer);
    const char text[] = "abc";
    ASSERT_TRUE(b->CopyData(text, 3));
    // The null source is refused before the size or the old bytes change.
    EXPECT_FALSE(b->CopyData(nullptr, 3));
    EXPECT_EQ(std::memcmp(b->GetBuffer(), "abc", 3), 0);
    EXPECT_EQ(b->GetSize(), 3u);
}

} // namespace
