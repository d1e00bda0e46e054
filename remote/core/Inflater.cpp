/*
 * Decompresses zlib data piece by piece with one stream kept between calls, so later input can
 * refer back to earlier output; the first Inflate sets the stream up and Reset tears it down,
 * after which the next call begins afresh.
 */
#include "remote/core/Inflater.h"

#include <zlib.h>

namespace remote {

Inflater::Inflater() : m_z(new z_stream_s{}) {}

Inflater::~Inflater()
{
    Reset();
}

void Inflater::Reset()
{
    // inflateEnd frees zlib's own buffers, which deleting the struct would leave behind. Clearing
    // the struct afterwards gives inflateInit null allocator fields, so it uses its defaults.
    if (m_initialised)
        inflateEnd(m_z.get());
    *m_z = z_stream_s{};
    m_initialised = false;
}

int Inflater::Inflate(const uint8_t* in, std::size_t inLength, uint8_t* out, std::size_t outCapacity,
                      std::size_t& produced, int& initRc)
{
    produced = 0;
    initRc = Z_OK;
    m_lastIn = in;
    m_lastLeft = inLength;
    if (!m_initialised) {
        *m_z = z_stream_s{};
        initRc = inflateInit(m_z.get());
        if (initRc != Z_OK)
            return initRc;
        m_initialised = true;
    }
    z_stream_s& z = *m_z;
    int rc = Z_OK;
    // zlib counts in 32 bits: a larger piece goes in steps.
    while (true) {
        const std::size_t inStep = inLength > 0x40000000 ? 0x40000000 : inLength;
        const std::size_t outStep = outCapacity - produced > 0x40000000 ? 0x40000000 : outCapacity - produced;
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = static_cast<uInt>(inStep);
        z.next_out = out + produced;
        z.avail_out = static_cast<uInt>(outStep);
        rc = inflate(&z, Z_SYNC_FLUSH);
        // avail_in now holds what zlib left unread: 100 offered and 30 left means 70 used.
        const std::size_t used = inStep - z.avail_in;
        in += used;
        inLength -= used;
        produced += outStep - z.avail_out;
        if (rc != Z_OK || inLength == 0 || produced == outCapacity)
            break;
    }
    m_lastIn = in;
    m_lastLeft = inLength;
    return rc;
}

} // namespace remote
