/*
 * Hands out raw byte buffers and keeps ownership of each in a locked map keyed by its address,
 * until Reset gets that address back or the allocator is destroyed.
 */
#include "app/shell/services/RecallAllocator.h"

#include <new>

RecallAllocator::RecallAllocator() = default;
RecallAllocator::~RecallAllocator() = default;

void* RecallAllocator::GetBuffer(int* size)
{
    if (!size)
        return nullptr;
    // Zero, negative and too large requests all get kMaxBufferSize, so the caller must read the
    // real size back.
    const int wished = *size > 0 && *size <= kMaxBufferSize ? *size : kMaxBufferSize;
    // Not initialised: the pool writes before it reads, and untouched pages stay uncommitted.
    std::unique_ptr<unsigned char[]> buffer(
        new (std::nothrow) unsigned char[static_cast<std::size_t>(wished)]);
    if (!buffer) {
        *size = 0;
        return nullptr;
    }
    // Taken before the move below, which empties buffer.
    void* address = buffer.get();
    std::scoped_lock lock(m_mutex);
    m_buffers.emplace(address, std::move(buffer));
    *size = wished;
    return address;
}

void RecallAllocator::Reset(void* buffer)
{
    // Declared before the lock and so destroyed after it: the memory is freed once the mutex is
    // released.
    std::unique_ptr<unsigned char[]> freed;
    std::scoped_lock lock(m_mutex);
    auto it = m_buffers.find(buffer);
    if (it == m_buffers.end())
        return;
    freed = std::move(it->second);
    m_buffers.erase(it);
}

std::size_t RecallAllocator::OutstandingBuffers() const
{
    std::scoped_lock lock(m_mutex);
    return m_buffers.size();
}
