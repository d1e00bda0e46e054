/*
 * Owns one heap array and its size; allocating, resizing and copying each replace the array as a
 * whole.
 */
#include "base/MemBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace Utility {

MemBuffer::MemBuffer() = default;
MemBuffer::~MemBuffer()
{
    Free();
}

void MemBuffer::Free()
{
    m_data.reset();
    m_size = 0;
}

bool MemBuffer::Alloc(uint32_t size)
{
    Free();
    // A size of 0 still allocates one byte, so GetBuffer is non-null after success while GetSize
    // says 0.
    m_data.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    if (!m_data)
        return false;
    std::memset(m_data.get(), 0, size == 0 ? 1 : size);
    m_size = size;
    return true;
}

bool MemBuffer::ReAlloc(uint32_t size, bool keepData)
{
    // Allocation failure throws std::bad_alloc before the old array is touched.
    std::unique_ptr<uint8_t[]> fresh(new uint8_t[size == 0 ? 1 : size]());
    if (m_data && keepData)
        std::memcpy(fresh.get(), m_data.get(), std::min(size, m_size));
    m_data = std::move(fresh);
    m_size = size;
    return true;
}

bool MemBuffer::CopyData(const void* source, uint32_t size)
{
    if (!source)
        return false;
    // Alloc frees the old array first, so source must not point into this buffer.
    if (!Alloc(size))
        return false;
    if (size)
        std::memcpy(m_data.get(), source, size);
    return true;
}

} // namespace Utility
