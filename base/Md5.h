#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Utility {

using Md5Digest = std::array<uint8_t, 16>;

// The MD5 message digest of RFC 1321 (initial values, padding and length encoding as there). Feed any
// number of buffers of any length, then take the digest once. The file comparison digests large files with
// it; it is exported for its tests.
class ORVIX_EXPORT Md5 {
public:
    Md5();
    void update(const void* data, size_t size);
    // The digest of everything fed so far. The object is spent afterwards.
    Md5Digest finish();

private:
    void block(const uint8_t* p);

    uint32_t m_state[4];
    uint64_t m_bytes = 0;
    uint8_t m_pending[64];
    size_t m_pendingSize = 0;
};

// The digest of a whole file (UTF-8 path), read in 64 KiB pieces; false when the file cannot be read.
ORVIX_EXPORT bool Md5OfFile(const std::string& path, Md5Digest& digest);

// Lower-case hexadecimal, as md5sum prints it.
ORVIX_EXPORT std::string Md5Hex(const Md5Digest& digest);

} // namespace Utility
