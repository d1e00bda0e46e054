#pragma once

#include "remote/core/rdr/Exception.h"
#include "remote/core/rdr/InStream.h"

namespace rdr {

// Reads a caller-owned block; reading past its end is an error, never a wait.
class MemInStream : public InStream {
public:
    MemInStream(const void* data, std::size_t length) : m_base(static_cast<const uint8_t*>(data))
    {
        m_cur = m_base;
        m_end = m_base + length;
    }
    std::size_t position() const override { return static_cast<std::size_t>(m_cur - m_base); }

protected:
    int refill(int, int) override { throw EndOfStream("overrun"); }

private:
    const uint8_t* m_base;
};

} // namespace rdr
