// The allocator the record fuzz targets give their pools: a buffer of its own for each pool, freed when given
// back, so the sanitizer sees every read past a pool's end.
#pragma once

#include "app/sdk/IAllocator.h"

#include <cstddef>
#include <cstdlib>

namespace fuzzsupport {

class MallocAllocator : public IAllocator {
public:
    void* GetBuffer(int* size) override
    {
        return *size > 0 ? std::malloc(static_cast<size_t>(*size)) : nullptr;
    }
    void Reset(void* buffer) override { std::free(buffer); }
};

} // namespace fuzzsupport
