/*
 * Hands out and takes back blocks of one supplied buffer. The constructor turns the buffer's
 * aligned part into a single free extent, Alloc cuts blocks off the front of extents, and Free
 * puts them back in address order, joining neighbours. Alloc and Free agree on a block through the
 * length and tag stored in front of it.
 */
#include "app/record/MemPool.h"

#include <algorithm>
#include <cstring>

namespace record {

namespace {
constexpr uint32_t kFreedTag = 0;
void PutWord(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
uint32_t Word(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
} // namespace

mempool_lite::mempool_lite(IAllocator* allocator, uint32_t wishedSize) : m_allocator(allocator)
{
    if (!allocator)
        return;
    // The allocator takes the size as an int and may change it, so the wish is capped first and
    // the value is read back afterwards.
    int size = static_cast<int>(std::min<uint32_t>(wishedSize, 0x7FFFFFFF));
    void* buffer = allocator->GetBuffer(&size);
    if (!buffer)
        return;
    m_buffer = static_cast<uint8_t*>(buffer);
    // Only whole 8-byte units are used, starting at an 8-byte boundary.
    const uintptr_t misalign = reinterpret_cast<uintptr_t>(m_buffer) % 8;
    const uint32_t skip = misalign ? static_cast<uint32_t>(8 - misalign) : 0;
    // With size 1003 and a skip of 4, 999 bytes remain and 992 are used.
    const uint32_t usable = size > static_cast<int>(skip) ? (static_cast<uint32_t>(size) - skip) & ~7u : 0;
    m_size = size > 0 ? static_cast<uint32_t>(size) : 0;
    if (usable > 0)
        m_free.push_back({usable, m_buffer + skip});
}

mempool_lite::~mempool_lite()
{
    m_free.clear();
    if (m_buffer && m_allocator)
        m_allocator->Reset(m_buffer);
}

uint64_t mempool_lite::freeBytes() const
{
    uint64_t total = 0;
    for (const Extent& e : m_free)
        total += e.size;
    return total;
}

uint8_t* mempool_lite::Take(uint64_t size)
{
    return size <= UINT32_MAX ? Alloc(static_cast<uint32_t>(size)) : nullptr;
}

void mempool_lite::Give(uint8_t* block)
{
    Free(block);
}

uint8_t* mempool_lite::Alloc(uint32_t n)
{
    // A request for 20 bytes needs 24 + 8 = 32. The sum is 64 bits wide, so a request near 4 GiB
    // cannot wrap to a small need.
    const uint64_t need = ((static_cast<uint64_t>(n) + 7) & ~uint64_t{7}) + kPrefix;
    for (auto it = m_free.begin(); it != m_free.end(); ++it) {
        if (it->size < need)
            continue;
        uint8_t* start = it->address;
        PutWord(start, static_cast<uint32_t>(need));
        PutWord(start + 4, kTag);
        // Cutting from the front raises the extent's start, which keeps the list in ascending
        // order.
        it->address += need;
        it->size -= static_cast<uint32_t>(need);
        if (it->size == 0)
            m_free.erase(it);
        return start + kPrefix;
    }
    return nullptr;
}

bool mempool_lite::Free(void* pointer)
{
    auto* p = static_cast<uint8_t*>(pointer);
    if (!p || !m_buffer)
        return false;
    // Only pointers inside the buffer with a prefix in front of them can be blocks.
    if (p < m_buffer + kPrefix || p > m_buffer + m_size)
        return false;
    uint8_t* b = p - kPrefix;
    if (Word(b + 4) != kTag)
        return false;
    uint32_t len = Word(b);
    if (len < kPrefix || len % 8 != 0 || len > static_cast<uint64_t>(m_buffer + m_size - b))
        return false;
    // A live block never overlaps a free extent; one that does is a forged or stale prefix.
    auto next = std::lower_bound(m_free.begin(), m_free.end(), b + len,
                                 [](const Extent& e, const uint8_t* a) { return e.address < a; });
    // Extents are ordered and disjoint, so testing the last one that starts before the block's end
    // is enough.
    if (next != m_free.begin()) {
        const Extent& prev = *(next - 1);
        if (prev.address + prev.size > b)
            return false;
    }
    // Written once all checks have passed, so a refused pointer leaves the buffer untouched.
    PutWord(b + 4, kFreedTag);
    const bool mergeNext = next != m_free.end() && next->address == b + len;
    // Example: a 32-byte block at offset 32 with free extents 0 to 32 and 64 to 160 first grows
    // the next extent to 32 to 160, then the previous one to 0 to 160, and the next entry is
    // erased.
    if (mergeNext) {
        next->address = b;
        next->size += len;
        len = next->size;
    }
    if (next != m_free.begin()) {
        Extent& prev = *(next - 1);
        if (prev.address + prev.size == b) {
            prev.size += len;
            if (mergeNext)
                m_free.erase(next);
            return true;
        }
    }
    if (!mergeNext)
        m_free.insert(next, Extent{len, b});
    return true;
}

} // namespace record
