/*
 * Inflates compressed bytes from another stream into its own buffer, from which the item reads are
 * served. refill repeats inflateStep until one item is complete; each step takes at most
 * m_inputBudget bytes from m_source and moves its read pointer past what zlib used. The zlib state
 * lives as long as the object, so later input continues the same compressed stream.
 */
#include "remote/core/rdr/ZlibInStream.h"

#include "remote/core/rdr/Exception.h"

#include <zlib.h>

namespace rdr {

ZlibInStream::ZlibInStream() : m_zstate(new z_stream_s{})
{
    if (inflateInit(m_zstate.get()) != Z_OK)
        throw Exception("ZlibInStream: inflateInit failed");
    m_base.reset(new uint8_t[kCapacity]);
    m_cur = m_end = m_base.get();
}

ZlibInStream::~ZlibInStream()
{
    inflateEnd(m_zstate.get());
}

std::size_t ZlibInStream::position() const
{
    return m_consumedBefore + static_cast<std::size_t>(m_cur - m_base.get());
}

int ZlibInStream::refill(int itemSize, int count)
{
    if (itemSize > kCapacity)
        throw Exception("ZlibInStream overrun: max itemSize exceeded");
    if (!m_source)
        throw Exception("ZlibInStream overrun: no underlying stream");
    uint8_t* base = m_base.get();
    const std::size_t unread = static_cast<std::size_t>(m_end - m_cur);
    if (unread > 0 && m_cur != base)
        std::memmove(base, m_cur, unread);
    m_consumedBefore += static_cast<std::size_t>(m_cur - base);
    m_cur = base;
    m_end = base + unread;
    // One step can use up input without giving enough output, so several may be needed.
    while (m_end - m_cur < itemSize)
        inflateStep();
    const int whole = static_cast<int>((m_end - m_cur) / itemSize);
    return whole < count ? whole : count;
}

// Inflates the rest instead of skipping it, because zlib needs all earlier input to decode what
// follows.
void ZlibInStream::discardRest()
{
    while (m_inputBudget > 0) {
        reset();
        inflateStep();
    }
    reset();
}

void ZlibInStream::inflateStep()
{
    if (m_inputBudget <= 0)
        throw Exception("ZlibInStream: inflate failed");
    z_stream_s& z = *m_zstate;
    uint8_t* outStart = const_cast<uint8_t*>(m_end);
    z.next_out = outStart;
    z.avail_out = static_cast<uInt>(m_base.get() + kCapacity - outStart);
    m_source->ensure(1);
    const uint8_t* in = m_source->getptr();
    std::ptrdiff_t avail = m_source->getend() - in;
    // Bytes beyond the budget are left for the source's next reader.
    if (avail > m_inputBudget)
        avail = m_inputBudget;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(avail);
    const int rc = inflate(&z, Z_SYNC_FLUSH);
    // Z_STREAM_END fails here too: the compressed stream is expected to go on.
    if (rc != Z_OK)
        throw Exception("ZlibInStream: inflate failed");
    // zlib may stop early when the output is full; the unused input stays in the source.
    const std::ptrdiff_t consumed = z.next_in - in;
    m_inputBudget -= static_cast<int>(consumed);
    m_source->setptr(in + consumed);
    m_end = z.next_out;
}

} // namespace rdr
