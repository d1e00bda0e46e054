/*
 * Computes MD5 digests piecewise, from memory or from a file. Input passes through update, which
 * runs block on each full 64 bytes and parks the remainder in the pending buffer until more
 * arrives. finish feeds the padding and the length through the same path, so the last block needs
 * no separate code, and then writes out the four state words. Md5OfFile drives this cycle over a
 * file's contents.
 */
#include "base/Md5.h"

#include "base/bytes/Codec.h"
#include "base/bytes/File.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace Utility {

namespace {

constexpr size_t kReadPiece = 0x10000;

// The four round functions of RFC 1321, section 3.4, in forms with one operation fewer (F and G select).
inline uint32_t roundF(uint32_t x, uint32_t y, uint32_t z)
{
    // Where a bit of x is 1 the two z terms cancel and y remains; where it is 0 the result is z.
    return z ^ (x & (y ^ z));
}
inline uint32_t roundG(uint32_t x, uint32_t y, uint32_t z)
{
    // The same selection with z as the selector: 1 picks x, 0 picks y.
    return y ^ (z & (x ^ y));
}
inline uint32_t roundH(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}
inline uint32_t roundI(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}

// One step: a = b + ((a + f(b, c, d) + word + constant) <<< s). The shift is a constant of each step, so
// the compiler emits one rotate instruction for it.
template <unsigned S> inline uint32_t rotl(uint32_t x)
{
    // S lies between 4 and 23 in the calls below, so neither shift reaches 0 or 32, where shifting
    // a 32-bit value would be undefined.
    return (x << S) | (x >> (32 - S));
}
template <unsigned S>
inline void ff(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t wordAndConstant)
{
    // The caller may add word and constant beforehand because unsigned addition wraps modulo 2^32
    // and its order does not matter.
    a = b + rotl<S>(a + roundF(b, c, d) + wordAndConstant);
}
template <unsigned S>
inline void gg(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t wordAndConstant)
{
    a = b + rotl<S>(a + roundG(b, c, d) + wordAndConstant);
}
template <unsigned S>
inline void hh(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t wordAndConstant)
{
    a = b + rotl<S>(a + roundH(b, c, d) + wordAndConstant);
}
template <unsigned S>
inline void ii(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t wordAndConstant)
{
    a = b + rotl<S>(a + roundI(b, c, d) + wordAndConstant);
}

} // namespace

Md5::Md5() : m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, m_pending{} {}

// The 64 steps written out, with the word index, shift and constant floor(abs(sin(i + 1)) * 2^32) of each
// step of RFC 1321 in place: a loop with table look-ups for them runs at about two thirds of the speed.
void Md5::block(const uint8_t* p)
{
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = bytes::Codec<uint32_t>::read(p + 4 * i);
    // The steps work on copies, since the old state is still needed for the additions at the end.
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    // The variables swap roles instead of values: each call overwrites its first argument, in the
    // order a, d, c, b, and after four steps the pattern repeats. Each step uses the result of the
    // one before, so the lines cannot be reordered.
    ff<7>(a, b, c, d, m[0] + 0xd76aa478u);
    ff<12>(d, a, b, c, m[1] + 0xe8c7b756u);
    ff<17>(c, d, a, b, m[2] + 0x242070dbu);
    ff<22>(b, c, d, a, m[3] + 0xc1bdceeeu);
    ff<7>(a, b, c, d, m[4] + 0xf57c0fafu);
    ff<12>(d, a, b, c, m[5] + 0x4787c62au);
    ff<17>(c, d, a, b, m[6] + 0xa8304613u);
    ff<22>(b, c, d, a, m[7] + 0xfd469501u);
    ff<7>(a, b, c, d, m[8] + 0x698098d8u);
    ff<12>(d, a, b, c, m[9] + 0x8b44f7afu);
    ff<17>(c, d, a, b, m[10] + 0xffff5bb1u);
    ff<22>(b, c, d, a, m[11] + 0x895cd7beu);
    ff<7>(a, b, c, d, m[12] + 0x6b901122u);
    ff<12>(d, a, b, c, m[13] + 0xfd987193u);
    ff<17>(c, d, a, b, m[14] + 0xa679438eu);
    ff<22>(b, c, d, a, m[15] + 0x49b40821u);
    // From here the word index advances by 5 modulo 16, starting at 1: 1, 6, 11, 0.
    gg<5>(a, b, c, d, m[1] + 0xf61e2562u);
    gg<9>(d, a, b, c, m[6] + 0xc040b340u);
    gg<14>(c, d, a, b, m[11] + 0x265e5a51u);
    gg<20>(b, c, d, a, m[0] + 0xe9b6c7aau);
    gg<5>(a, b, c, d, m[5] + 0xd62f105du);
    gg<9>(d, a, b, c, m[10] + 0x02441453u);
    gg<14>(c, d, a, b, m[15] + 0xd8a1e681u);
    gg<20>(b, c, d, a, m[4] + 0xe7d3fbc8u);
    gg<5>(a, b, c, d, m[9] + 0x21e1cde6u);
    gg<9>(d, a, b, c, m[14] + 0xc33707d6u);
    gg<14>(c, d, a, b, m[3] + 0xf4d50d87u);
    gg<20>(b, c, d, a, m[8] + 0x455a14edu);
    gg<5>(a, b, c, d, m[13] + 0xa9e3e905u);
    gg<9>(d, a, b, c, m[2] + 0xfcefa3f8u);
    gg<14>(c, d, a, b, m[7] + 0x676f02d9u);
    gg<20>(b, c, d, a, m[12] + 0x8d2a4c8au);
    // Here the index advances by 3 from 5: 5, 8, 11, 14.
    hh<4>(a, b, c, d, m[5] + 0xfffa3942u);
    hh<11>(d, a, b, c, m[8] + 0x8771f681u);
    hh<16>(c, d, a, b, m[11] + 0x6d9d6122u);
    hh<23>(b, c, d, a, m[14] + 0xfde5380cu);
    hh<4>(a, b, c, d, m[1] + 0xa4beea44u);
    hh<11>(d, a, b, c, m[4] + 0x4bdecfa9u);
    hh<16>(c, d, a, b, m[7] + 0xf6bb4b60u);
    hh<23>(b, c, d, a, m[10] + 0xbebfbc70u);
    hh<4>(a, b, c, d, m[13] + 0x289b7ec6u);
    hh<11>(d, a, b, c, m[0] + 0xeaa127fau);
    hh<16>(c, d, a, b, m[3] + 0xd4ef3085u);
    hh<23>(b, c, d, a, m[6] + 0x04881d05u);
    hh<4>(a, b, c, d, m[9] + 0xd9d4d039u);
    hh<11>(d, a, b, c, m[12] + 0xe6db99e5u);
    hh<16>(c, d, a, b, m[15] + 0x1fa27cf8u);
    hh<23>(b, c, d, a, m[2] + 0xc4ac5665u);
    // Here it advances by 7 from 0: 0, 7, 14, 5.
    ii<6>(a, b, c, d, m[0] + 0xf4292244u);
    ii<10>(d, a, b, c, m[7] + 0x432aff97u);
    ii<15>(c, d, a, b, m[14] + 0xab9423a7u);
    ii<21>(b, c, d, a, m[5] + 0xfc93a039u);
    ii<6>(a, b, c, d, m[12] + 0x655b59c3u);
    ii<10>(d, a, b, c, m[3] + 0x8f0ccc92u);
    ii<15>(c, d, a, b, m[10] + 0xffeff47du);
    ii<21>(b, c, d, a, m[1] + 0x85845dd1u);
    ii<6>(a, b, c, d, m[8] + 0x6fa87e4fu);
    ii<10>(d, a, b, c, m[15] + 0xfe2ce6e0u);
    ii<15>(c, d, a, b, m[6] + 0xa3014314u);
    ii<21>(b, c, d, a, m[13] + 0x4e0811a1u);
    ii<6>(a, b, c, d, m[4] + 0xf7537e82u);
    ii<10>(d, a, b, c, m[11] + 0xbd3af235u);
    ii<15>(c, d, a, b, m[2] + 0x2ad7d2bbu);
    ii<21>(b, c, d, a, m[9] + 0xeb86d391u);
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void Md5::update(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes += size;
    // Older bytes must be hashed first. With 60 pending and 10 arriving, 4 complete the block and
    // the other 6 become the new pending bytes.
    if (m_pendingSize) {
        size_t take = std::min(size, sizeof m_pending - m_pendingSize);
        std::memcpy(m_pending + m_pendingSize, p, take);
        m_pendingSize += take;
        p += take;
        size -= take;
        if (m_pendingSize < sizeof m_pending)
            return;
        block(m_pending);
        m_pendingSize = 0;
    }
    // Whole blocks are hashed straight from the caller's memory without a copy.
    for (; size >= 64; p += 64, size -= 64)
        block(p);
    // The pending buffer is empty at this point, so the remainder of at most 63 bytes goes to its
    // start.
    if (size) {
        std::memcpy(m_pending, p, size);
        m_pendingSize = size;
    }
}

Md5Digest Md5::finish()
{
    // Taken before padding, because update would count the padding bytes as well.
    uint64_t bits = m_bytes * 8;
    static const uint8_t pad[64] = {0x80};
    // Fills up to 8 bytes short of a block end: 10 pending bytes get 46, while 56 get 64 because
    // the length no longer fits in that block. The result is between 1 and 64, so the marker byte
    // 0x80 is always included and pad is long enough.
    size_t padding = m_pendingSize < 56 ? 56 - m_pendingSize : 120 - m_pendingSize;
    update(pad, padding);
    uint8_t length[8];
    bytes::Codec<uint64_t>::write(length, bits);
    // These 8 bytes complete the block, so update hashes it and the state is final.
    update(length, 8);
    Md5Digest digest;
    for (size_t i = 0; i < 4; ++i)
        bytes::Codec<uint32_t>::write(digest.data() + 4 * i, m_state[i]);
    return digest;
}

bool Md5OfFile(const std::string& path, Md5Digest& digest)
{
    auto file = bytes::File::Open(path, bytes::File::Access::read);
    if (!file)
        return false;
    ::posix_fadvise(file->fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<uint8_t> buffer(kReadPiece);
    Md5 md5;
    for (uint64_t offset = 0;;) {
        // A short read is fine, as the offset moves by what was actually read; 0 marks the end of
        // the file. The digest is assigned only after that, so a failure leaves the caller's value
        // alone.
        int64_t n = file->readSomeAt(offset, buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        md5.update(buffer.data(), static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    digest = md5.finish();
    return true;
}

std::string Md5Hex(const Md5Digest& digest)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        // The high half comes first, so 0xd4 becomes "d4".
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

} // namespace Utility
