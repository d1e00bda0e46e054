#pragma once

#include "remote/core/rdr/OutStream.h"

#include <memory>

struct z_stream_s;

namespace rdr {

// Deflates (level 9) into another output stream; flush ends each piece with a sync flush.
class ZlibOutStream : public OutStream {
public:
    explicit ZlibOutStream(OutStream* sink);
    ~ZlibOutStream() override;
    ZlibOutStream(const ZlibOutStream&) = delete;
    ZlibOutStream& operator=(const ZlibOutStream&) = delete;

    std::size_t length() const override;
    void flush() override;

protected:
    int makeRoom(int itemSize, int count) override;

private:
    void deflateInto(int flushMode);

    OutStream* m_sink;
    static constexpr int kCapacity = 16384;
    std::size_t m_consumedBefore = 0;
    std::unique_ptr<z_stream_s> m_zstate;
    std::unique_ptr<uint8_t[]> m_base;
};

} // namespace rdr
