#pragma once

#include "base/RefCounter.h"

#include <cstdint>
#include <memory>

namespace Utility {

// Reference-counted byte array: the currency between the layers (transport parameter blocks,
// device-information blocks). Never copied; shared through SmartPtr<MemBuffer>.
class ORVIX_EXPORT MemBuffer : public RefCounter {
public:
    MemBuffer();
    ~MemBuffer() override;
    MemBuffer(const MemBuffer&) = delete;
    MemBuffer& operator=(const MemBuffer&) = delete;

    // Frees the current array and allocates size zero bytes; false (and an empty buffer) when memory
    // cannot be had.
    bool Alloc(uint32_t size);
    // New zero-filled array; keeps the first min(size, old size) bytes when keepData.
    bool ReAlloc(uint32_t size, bool keepData);
    // Alloc(size) and copy; false with the buffer unchanged for a null source.
    bool CopyData(const void* source, uint32_t size);

    void* GetBuffer() { return m_data.get(); }
    const void* GetBuffer() const { return m_data.get(); }
    uint32_t GetSize() const { return m_size; }

private:
    void Free();

    std::unique_ptr<uint8_t[]> m_data;
    uint32_t m_size = 0;
};

} // namespace Utility
