#pragma once

#include "base/MemBuffer.h"
#include "base/bytes/Codec.h"
#include "base/SmartPtr.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The parameter blocks a transport's Open receives, one per transport type. Their bytes are fixed on both
// sides of the library boundary (devices store them and copy them byte for byte): little-endian integers
// at the offsets noted, always written and read field by field through EncodeParam / DecodeParam (over the
// record field codec of the base library).

// Type 0, 20 bytes.
struct TCP_PARAM {
    static constexpr uint32_t kSize = 20;
    char host[16] = {}; // @0: dotted IPv4 address, NUL-terminated, in the ANSI code page
    int32_t port = 0;   // @16: only the low 16 bits count, as an unsigned port number

    // Stores at most 15 characters and the NUL.
    void SetHost(const std::string& text)
    {
        std::memset(host, 0, sizeof host);
        std::memcpy(host, text.data(), text.size() < sizeof host ? text.size() : sizeof host - 1);
    }
    // The text up to its NUL, or all 16 bytes when there is none.
    std::string Host() const { return std::string(host, strnlen(host, sizeof host)); }
};

// Type 1, 24 bytes: handed unchanged, in this order, to the NI-488.2 device-open call.
struct GPIB_PARAM {
    static constexpr uint32_t kSize = 24;
    int32_t boardIndex = 0;       // @0
    int32_t primaryAddress = 0;   // @4
    int32_t secondaryAddress = 0; // @8
    int32_t timeoutCode = 0;      // @12: an NI-488.2 time-out code, not milliseconds
    int32_t eot = 0;              // @16: assert EOI with the last byte written
    int32_t eos = 0;              // @20: end-of-string byte and mode bits as NI-488.2 defines them
};

// Type 2, 16 bytes.
struct RS232_PARAM {
    static constexpr uint32_t kSize = 16;
    uint32_t comPort = 0;    // @0: COM port number, at most 255
    uint32_t baudRate = 0;   // @4
    uint8_t byteSize = 0;    // @8: data bits
    uint8_t parity = 0;      // @9: 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t stopBits = 0;    // @10: 0 one, 1 one and a half, 2 two
                             // @11: filler, written 0, not read
    int32_t flowControl = 0; // @12: 0 hardware handshake, 1 XON/XOFF, 2 or 3 none, else keep the port's
};

// Type 3, 8 bytes.
struct USB_PARAM {
    static constexpr uint32_t kSize = 8;
    int32_t interfaceNumber = 0; // @0: the USB interface to claim
    uint16_t vendorId = 0;       // @4
    uint16_t productId = 0;      // @6
};

// Writes the block's kSize bytes to out.
inline void EncodeParam(const TCP_PARAM& p, uint8_t* out)
{
    std::memcpy(out, p.host, sizeof p.host);
    bytes::Codec<int32_t>::write(out + 16, p.port);
}
inline void EncodeParam(const GPIB_PARAM& p, uint8_t* out)
{
    const int32_t fields[] = {p.boardIndex, p.primaryAddress, p.secondaryAddress, p.timeoutCode, p.eot,
                              p.eos};
    for (int i = 0; i < 6; ++i)
        bytes::Codec<int32_t>::write(out + 4 * i, fields[i]);
}
inline void EncodeParam(const RS232_PARAM& p, uint8_t* out)
{
    bytes::Codec<uint32_t>::write(out, p.comPort);
    bytes::Codec<uint32_t>::write(out + 4, p.baudRate);
    out[8] = p.byteSize;
    out[9] = p.parity;
    out[10] = p.stopBits;
    out[11] = 0;
    bytes::Codec<int32_t>::write(out + 12, p.flowControl);
}
inline void EncodeParam(const USB_PARAM& p, uint8_t* out)
{
    bytes::Codec<int32_t>::write(out, p.interfaceNumber);
    bytes::Codec<uint16_t>::write(out + 4, p.vendorId);
    bytes::Codec<uint16_t>::write(out + 6, p.productId);
}

// Reads a block from size bytes at data; false (out unchanged) when data is null or shorter than the block.
inline bool DecodeParam(const void* data, size_t size, TCP_PARAM& out)
{
    if (!data || size < TCP_PARAM::kSize)
        return false;
    const auto* b = static_cast<const uint8_t*>(data);
    std::memcpy(out.host, b, sizeof out.host);
    out.port = bytes::Codec<int32_t>::read(b + 16);
    return true;
}
inline bool DecodeParam(const void* data, size_t size, GPIB_PARAM& out)
{
    if (!data || size < GPIB_PARAM::kSize)
        return false;
    const auto* b = static_cast<const uint8_t*>(data);
    int32_t* fields[] = {
        &out.boardIndex, &out.primaryAddress, &out.secondaryAddress, &out.timeoutCode, &out.eot, &out.eos};
    for (int i = 0; i < 6; ++i)
        *fields[i] = bytes::Codec<int32_t>::read(b + 4 * i);
    return true;
}
inline bool DecodeParam(const void* data, size_t size, RS232_PARAM& out)
{
    if (!data || size < RS232_PARAM::kSize)
        return false;
    const auto* b = static_cast<const uint8_t*>(data);
    out.comPort = bytes::Codec<uint32_t>::read(b);
    out.baudRate = bytes::Codec<uint32_t>::read(b + 4);
    out.byteSize = b[8];
    out.parity = b[9];
    out.stopBits = b[10];
    out.flowControl = bytes::Codec<int32_t>::read(b + 12);
    return true;
}
inline bool DecodeParam(const void* data, size_t size, USB_PARAM& out)
{
    if (!data || size < USB_PARAM::kSize)
        return false;
    const auto* b = static_cast<const uint8_t*>(data);
    out.interfaceNumber = bytes::Codec<int32_t>::read(b);
    out.vendorId = bytes::Codec<uint16_t>::read(b + 4);
    out.productId = bytes::Codec<uint16_t>::read(b + 6);
    return true;
}

// A new buffer holding the block's bytes, ready for IBaseComm::Open or IIntermedComm::Open; empty when
// memory cannot be had.
template <class Block> Utility::SmartPtr<Utility::MemBuffer> MakeParamBlock(const Block& block)
{
    Utility::SmartPtr<Utility::MemBuffer> buffer(new Utility::MemBuffer);
    if (!buffer->Alloc(Block::kSize))
        return {};
    EncodeParam(block, static_cast<uint8_t*>(buffer->GetBuffer()));
    return buffer;
}

// The block of a TCP link to host (a dotted IPv4 address text) and port.
inline Utility::SmartPtr<Utility::MemBuffer> MakeTcpParamBlock(const std::string& host, uint16_t port)
{
    TCP_PARAM p;
    p.SetHost(host);
    p.port = port;
    return MakeParamBlock(p);
}
