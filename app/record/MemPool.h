#pragma once

// The frame memory pool: a first-fit pool with an address-ordered free list that merges neighbouring free
// blocks, cut from one buffer that an IAllocator supplies. Each memory record owns one pool over a buffer
// of its own (the application's RecallAllocator hands every caller its own bounded buffer), so two open
// recordings never share memory, and reading a frame costs no heap allocation.
//
// Every block is preceded by an 8-byte prefix {uint32 total length with the prefix; uint32 tag}. Blocks
// are rounded up to 8 bytes so that every block handed out is aligned for any record value placed in it;
// a request of n bytes uses round8(n) + 8 bytes. A block that is freed loses its tag, so freeing it again
// (or freeing a pointer the pool did not hand out) is refused and changes nothing. No lock: one reader
// thread uses the pool.

#include "app/sdk/IAllocator.h"
#include "base/records/RecordBytes.h"

#include <cstdint>
#include <vector>

namespace record {

class ORVIX_EXPORT mempool_lite final : public records::BlockSource {
public:
    static constexpr uint32_t kTag = 0x78563412;
    static constexpr uint32_t kPrefix = 8;

    struct Extent {
        uint32_t size;
        uint8_t* address;
    };

    // Asks the allocator for a buffer of the wished size; a null allocator, buffer or size leaves the pool
    // empty (every allocation fails).
    mempool_lite(IAllocator* allocator, uint32_t wishedSize);
    // Gives the buffer back through IAllocator::Reset; blocks still allocated go with it.
    ~mempool_lite();
    mempool_lite(const mempool_lite&) = delete;
    mempool_lite& operator=(const mempool_lite&) = delete;

    // A block of at least n bytes, 8-byte aligned, or null when no free extent is large enough.
    uint8_t* Alloc(uint32_t n);
    // Returns a block; false (nothing changed) for a pointer that is not a live block of this pool.
    bool Free(void* p);

    // The pool as the source of frame records' buffers (RecordBytes.h): Take is Alloc (null above 4 GiB),
    // Give is Free.
    uint8_t* Take(uint64_t size) override;
    void Give(uint8_t* block) override;

    uint32_t bufferSize() const { return m_size; }
    const std::vector<Extent>& freeList() const { return m_free; }
    // Bytes currently free.
    uint64_t freeBytes() const;

private:
    IAllocator* m_allocator = nullptr;
    uint8_t* m_buffer = nullptr;
    uint32_t m_size = 0;
    std::vector<Extent> m_free; // ascending addresses, no two adjacent
};

} // namespace record
