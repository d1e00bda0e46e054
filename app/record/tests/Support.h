#pragma once

#include "app/sdk/IAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

inline std::string Fixture(const std::string& name)
{
    return std::string(RECORD_FIXTURE_DIR) + "/" + name;
}

// Hands each caller a buffer of its own of the wished size (or a fixed size when given), and counts the
// buffers given back.
class TestAllocator : public IAllocator {
public:
    explicit TestAllocator(int fixedSize = -1, bool fail = false) : m_fixed(fixedSize), m_fail(fail) {}
    ~TestAllocator() override
    {
        for (void* b : m_live)
            std::free(b);
    }
    void* GetBuffer(int* size) override
    {
        if (m_fail) {
            *size = 0;
            return nullptr;
        }
        if (m_fixed >= 0)
            *size = m_fixed;
        void* b = std::malloc(*size > 0 ? static_cast<size_t>(*size) : 1);
        m_live.push_back(b);
        m_sizes.push_back(*size > 0 ? static_cast<size_t>(*size) : 1);
        return b;
    }
    void Reset(void* buffer) override
    {
        ++resets;
        for (auto it = m_live.begin(); it != m_live.end(); ++it) {
            if (*it == buffer) {
                std::free(buffer);
                m_sizes.erase(m_sizes.begin() + (it - m_live.begin()));
                m_live.erase(it);
                return;
            }
        }
    }
    // True when the n bytes at p lie in a buffer handed out and not given back.
    bool owns(const void* p, size_t n) const
    {
        const auto* q = static_cast<const uint8_t*>(p);
        for (size_t k = 0; k < m_live.size(); ++k) {
            const auto* b = static_cast<const uint8_t*>(m_live[k]);
            if (q >= b && n <= m_sizes[k] && size_t(q - b) <= m_sizes[k] - n)
                return true;
        }
        return false;
    }
    int resets = 0;

private:
    int m_fixed;
    bool m_fail;
    std::vector<void*> m_live;
    std::vector<size_t> m_sizes;
};
