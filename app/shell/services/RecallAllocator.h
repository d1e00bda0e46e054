#pragma once

#include "app/sdk/IAllocator.h"
#include "app/shell/services/ServicesExport.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

// The application's source of record-pool buffers. Each GetBuffer gives its caller a buffer of its own,
// of the size wished for and at most kMaxBufferSize bytes, which stays the caller's until it gives it back
// through Reset; so two record pools (two recordings open at once) never share memory. Thread-safe.
class ORVIX_SERVICES_EXPORT RecallAllocator final : public IAllocator {
public:
    static constexpr int kMaxBufferSize = 0x6400000; // 100 MiB

    RecallAllocator();
    // Frees every buffer not given back.
    ~RecallAllocator() override;
    RecallAllocator(const RecallAllocator&) = delete;
    RecallAllocator& operator=(const RecallAllocator&) = delete;

    // *size in: the size wished for; a size that is not positive, or above kMaxBufferSize, gets
    // kMaxBufferSize. *size out: the buffer's size, 0 with a null result when memory cannot be had (or
    // size is null).
    void* GetBuffer(int* size) override;
    // Frees a buffer this allocator gave out; null and unknown pointers are ignored.
    void Reset(void* buffer) override;

    // Buffers given out and not given back.
    std::size_t OutstandingBuffers() const;

private:
    mutable std::mutex m_mutex;
    std::map<void*, std::unique_ptr<unsigned char[]>> m_buffers;
};
