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
        return b;
    }
    void Reset(void* buffer) override
    {
        ++resets;
        for (auto it = m_live.begin(); it != m_live.end(); ++it) {
            if (*it == buffer) {
                std::free(buffer);
                m_live.erase(it);
                return;
            }
        }
    }
    int resets = 0;

private:
    int m_fixed;
    bool m_fail;
    std::vector<void*> m_live;
};
