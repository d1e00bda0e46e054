#pragma once

#include "remote/core/rdr/InStream.h"

#include <memory>

struct z_stream_s;

namespace rdr {

// Inflates data taken from another input stream, never more than the compressed budget given to attach.
// The inflate state survives attach and reset, so successive pieces continue one deflate stream.
class ZlibInStream : public InStream {
public:
    ZlibInStream();
    ~ZlibInStream() override;
    ZlibInStream(const ZlibInStream&) = delete;
    ZlibInStream& operator=(const ZlibInStream&) = delete;

    void attach(InStream* source, int compressedLength)
    {
        m_source = source;
        m_inputBudget = compressedLength;
    }
    void reset() { m_cur = m_end = m_base.get(); }
    std::size_t position() const override;
    int inputBudget() const { return m_inputBudget; }
    // Inflates and drops what is left of the input budget, so the deflate stream stays in step.
    void discardRest();

protected:
    int refill(int itemSize, int count) override;

private:
    void inflateStep();

    InStream* m_source = nullptr;
    static constexpr int kCapacity = 16384;
    std::size_t m_consumedBefore = 0;
    std::unique_ptr<z_stream_s> m_zstate;
    int m_inputBudget = 0;
    std::unique_ptr<uint8_t[]> m_base;
};

} // namespace rdr
