/*
 * Collects written bytes in a 16384-byte window and deflates them into a sink stream. Compression
 * runs when the window lacks room for the next item, or at flush, which also lets the far end
 * decode what was written so far. The deflate state lives from constructor to destructor, so all
 * pieces form one stream. The sink must outlive this object, because the destructor still flushes
 * into it.
 */
#include "remote/core/rdr/ZlibOutStream.h"

#include "remote/core/rdr/Exception.h"

#include <cstdio>
#include <zlib.h>

namespace rdr {

ZlibOutStream::ZlibOutStream(OutStream* sink) : m_sink(sink), m_zstate(new z_stream_s{})
{
    if (deflateInit(m_zstate.get(), 9) != Z_OK)
        throw Exception("ZlibOutStream: deflateInit failed");
    m_base.reset(new uint8_t[kCapacity]);
    m_cur = m_base.get();
    m_end = m_base.get() + kCapacity;
}

ZlibOutStream::~ZlibOutStream()
{
    try {
        flush();
    } catch (const Exception&) {
    }
    deflateEnd(m_zstate.get());
}

std::size_t ZlibOutStream::length() const
{
    return m_consumedBefore + static_cast<std::size_t>(m_cur - m_base.get());
}

// Deflates the pending bytes into the sink, repeating while the sink's window was filled completely.
void ZlibOutStream::deflateInto(int flushMode)
{
    z_stream_s& z = *m_zstate;
    z.next_in = m_base.get();
    z.avail_in = static_cast<uInt>(m_cur - m_base.get());
    do {
        m_sink->ensureRoom(1);
        uint8_t* out = m_sink->getptr();
        z.next_out = out;
        z.avail_out = static_cast<uInt>(m_sink->getend() - out);
        const int rc = deflate(&z, flushMode);
        // Z_BUF_ERROR only means that no progress was possible, as when the previous round filled
        // the sink's window exactly and left nothing to write.
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw Exception("ZlibOutStream: deflate failed");
        m_sink->setptr(z.next_out);
    } while (z.avail_out == 0 || (flushMode == Z_SYNC_FLUSH && z.avail_in > 0));
}

void ZlibOutStream::flush()
{
    if (m_cur == m_base.get())
        return;
    deflateInto(Z_SYNC_FLUSH);
    m_consumedBefore += static_cast<std::size_t>(m_cur - m_base.get());
    m_cur = m_base.get();
}

int ZlibOutStream::makeRoom(int itemSize, int count)
{
    if (itemSize > kCapacity)
        throw Exception("ZlibOutStream overrun: max itemSize exceeded");
    while (m_end - m_cur < itemSize) {
        deflateInto(Z_NO_FLUSH);
        z_stream_s& z = *m_zstate;
        const std::ptrdiff_t consumed = z.next_in - m_base.get();
        // Unconsumed input moves to the front; m_consumedBefore grows by what m_cur drops, so
        // length() is unchanged.
        if (z.avail_in > 0) {
            std::fputs("z out buf not full, but in data not consumed\n", stderr);
            std::memmove(m_base.get(), z.next_in, z.avail_in);
            m_consumedBefore += static_cast<std::size_t>(consumed);
            m_cur -= consumed;
        } else {
            m_consumedBefore += static_cast<std::size_t>(m_cur - m_base.get());
            m_cur = m_base.get();
        }
    }
    // With 10 bytes free, itemSize 4 and count 5 this gives 2, and the caller has to ask again for
    // the rest.
    const int whole = static_cast<int>((m_end - m_cur) / itemSize);
    return whole < count ? whole : count;
}

} // namespace rdr
