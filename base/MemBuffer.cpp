#include "base/MemBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Utility {

MemBuffer::MemBuffer() = default;
MemBuffer::~MemBuffer() { Free(); }

void MemBuffer::Free()
{
    delete[] m_data;
    m_data = nullptr;
    m_size = 0;
}

bool MemBuffer::Alloc(uint32_t size)
{
    Free();
    m_data = new (std::nothrow) uint8_t[size == 0 ? 1 : size];
    if (!m_data)
        return false;
    std::memset(m_data, 0, size == 0 ? 1 : size);
    m_size = size;
    return true;
}

bool MemBuffer::ReAlloc(uint32_t size, bool keepData)
{
    // Allocation failure throws std::bad_alloc before the old array is touched.
    auto* fresh = new uint8_t[size == 0 ? 1 : size]();
    if (m_data && keepData)
        std::memcpy(fresh, m_data, std::min(size, m_size));
    delete[] m_data;
    m_data = fresh;
    m_size = size;
    return true;
}

bool MemBuffer::CopyData(const void* source, uint32_t size)
{
    if (!source)
        return false;
    if (!Alloc(size))
        return false;
    if (size)
        std::memcpy(m_data, source, size);
    return true;
}

} // namespace Utility
