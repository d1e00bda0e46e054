// Records built in blocks lent by a BlockSource: where their bytes live, when the blocks go back, and that
// copies and moves keep records values.
#include "base/records/QwData.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Hands out heap blocks up to a byte budget and remembers which are out.
class CountingSource : public records::BlockSource {
public:
    explicit CountingSource(uint64_t budget) : m_budget(budget) {}
    // Fails the test if a block is still out. A source must therefore be declared before the
    // records that borrow from it, so that they are destroyed first and return their blocks.
    ~CountingSource() { EXPECT_TRUE(out.empty()); }
    uint8_t* Take(uint64_t size) override
    {
        // The room left is computed by subtraction, since used + size could overflow for a huge
        // request. The difference cannot wrap, because used never exceeds the budget.
        if (size > m_budget - used)
            return nullptr;
        // malloc may return null for 0 bytes, which would look like a source without room, so at
        // least one byte is requested.
        auto* block = static_cast<uint8_t*>(std::malloc(size ? size : 1));
        std::memset(block, 0xAB, size); // a pool hands out dirty memory
        out[block] = size;
        used += size;
        return block;
    }
    void Give(uint8_t* block) override
    {
        auto it = out.find(block);
        // The assertion returns from this function on failure, so an unknown pointer is neither
        // used as an iterator nor freed.
        ASSERT_NE(it, out.end()) << "a block given back twice or never lent";
        used -= it->second;
        out.erase(it);
        std::free(block);
    }
    bool lent(const uint8_t* p) const
    {
        // Checks the half-open range from the block's start to its end, so a pointer anywhere
        // inside a lent block counts and one just behind it does not.
        for (const auto& [block, size] : out)
            if (p >= block && p < block + size)
                return true;
        return false;
    }
    // Maps the start of each lent block to its size. The size is needed when a block comes back,
    // because Give receives only the pointer.
    std::map<uint8_t*, uint64_t> out;
    uint64_t used = 0;

private:
    uint64_t m_budget;
};

TEST(RecordStorage, RecordsBuiltInASourceLiveInItsBlocksAndGiveThemBack)
{
    CountingSource source(1 << 20);
    {
        std::optional<QW_DATA_HDR> hdr = QW_DATA_HDR::CreateIn(source, 3);
        std::optional<QW_DATA> data = QW_DATA::CreateIn(source, 3, 16);
        std::optional<QW_DATA_EX> ex = QW_DATA_EX::CreateIn(source, QwDataExFrameShape(3, 1));
        ASSERT_TRUE(hdr && data && ex);
        EXPECT_EQ(source.out.size(), 3u);
        // Each record takes a single block of exactly its own size, so the sum of the record sizes
        // equals the bytes in use.
        EXPECT_EQ(source.used, hdr->size() + data->size() + ex->size());
        EXPECT_TRUE(source.lent(hdr->bytes().data()));
        EXPECT_TRUE(source.lent(data->bytes().data()));
        EXPECT_TRUE(source.lent(ex->bytes().data()));
        // Built exactly as on the heap, whatever the block held before.
        EXPECT_TRUE(std::ranges::equal(hdr->bytes(), QW_DATA_HDR::Create(3).bytes()));
        EXPECT_TRUE(std::ranges::equal(data->bytes(), QW_DATA::Create(3, 16)->bytes()));
        EXPECT_TRUE(std::ranges::equal(ex->bytes(), QW_DATA_EX::Create(QwDataExFrameShape(3, 1))->bytes()));
        EXPECT_EQ(hdr->get(qwdatahdr::hardware_ready).value(2), 1);
    }
    EXPECT_TRUE(source.out.empty());
}

TEST(RecordStorage, MovingKeepsTheBlockAndCopyingGivesAnIndependentHeapRecord)
{
    CountingSource source(1 << 20);
    std::optional<QW_DATA> data = QW_DATA::CreateIn(source, 2, 8);
    ASSERT_TRUE(data);
    const uint8_t* block = data->bytes().data();
    QW_DATA moved = std::move(*data);
    // A move hands over the block itself: the address is unchanged and no second block is taken.
    EXPECT_EQ(moved.bytes().data(), block);
    EXPECT_EQ(source.out.size(), 1u);

    QW_DATA copy = moved;
    // A copy must not borrow from the source, as it may outlive it. That is why its bytes lie
    // outside the lent blocks.
    EXPECT_FALSE(source.lent(copy.bytes().data()));
    EXPECT_EQ(source.out.size(), 1u);
    // Writing to the copy and reading the same sample from the original shows that the two share
    // no memory.
    ASSERT_TRUE(copy.set(qwdata::channel_samples, 1, 3, QwSamplePair{1.5f, 2.5f}));
    EXPECT_EQ(moved.get(qwdata::channel_samples, 1).value(3).u, 0.0f);

    // Assigning a record of the same size over a borrowed one writes into its block.
    moved = copy;
    EXPECT_EQ(moved.bytes().data(), block);
    EXPECT_EQ(moved.get(qwdata::channel_samples, 1).value(3).i, 2.5f);
    // One of another size takes a new block of the same source.
    const QW_DATA longer = *QW_DATA::Create(2, 9);
    moved = longer;
    EXPECT_EQ(source.out.size(), 1u);
    EXPECT_TRUE(source.lent(moved.bytes().data()));
    EXPECT_EQ(moved.get(qwdata::sample_count), 9u);
    // Moving a heap record in gives the block back.
    moved = QW_DATA();
    EXPECT_TRUE(source.out.empty());
}

TEST(RecordStorage, ASourceWithoutRoomBuildsNothingAndLendsNothing)
{
    // The budget is one byte short of 100 samples for 4 elements, so 100 fail and 99 fit. The
    // successful record is a temporary and returns its block at the end of its statement.
    CountingSource source(QW_DATA::SizeFor(4, 100) - 1);
    EXPECT_FALSE(QW_DATA::CreateIn(source, 4, 100));
    EXPECT_TRUE(QW_DATA::CreateIn(source, 4, 99));
    EXPECT_FALSE(QW_DATA_HDR::CreateIn(source, QW_DATA_HDR::kMaxElements + 1));
    QwDataExShape tooLarge = QwDataExFrameShape(2, 1);
    // One element past the limit makes the shape invalid, and the refusal must leave no block
    // lent.
    tooLarge.elements = QW_DATA_EX::kMaxElements + 1;
    EXPECT_FALSE(QW_DATA_EX::CreateIn(source, tooLarge));
    EXPECT_TRUE(source.out.empty());
}

TEST(RecordStorage, ABorrowedRecordLoadedInAnotherShapeStaysInItsSourceOrMovesToTheHeap)
{
    const QwDataExShape small = QwDataExFrameShape(1, 1), large = QwDataExFrameShape(4, 2);
    const std::optional<QW_DATA_EX> image = QW_DATA_EX::Create(large);
    ASSERT_TRUE(image);
    {
        CountingSource roomy(1 << 20);
        std::optional<QW_DATA_EX> ex = QW_DATA_EX::CreateIn(roomy, small);
        ASSERT_TRUE(ex && ex->Load(image->bytes(), large));
        EXPECT_TRUE(roomy.lent(ex->bytes().data()));
        // Only the size of the large shape is in use, so the block of the small shape was returned
        // when the record grew.
        EXPECT_EQ(roomy.used, QwDataExSize(large));
    }
    {
        // The budget covers just the small shape, so the source cannot lend a block for the large
        // one. Load still succeeds: the record moves to the heap and returns its block.
        CountingSource tight(QwDataExSize(small));
        std::optional<QW_DATA_EX> ex = QW_DATA_EX::CreateIn(tight, small);
        ASSERT_TRUE(ex && ex->Load(image->bytes(), large));
        EXPECT_TRUE(tight.out.empty());
        EXPECT_TRUE(std::ranges::equal(ex->bytes(), image->bytes()));
    }
}

} // namespace
