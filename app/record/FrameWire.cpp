#include "app/record/FrameWire.h"

#include "base/bytes/Codec.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace record::wire {

namespace {

// Tags of QwData and SampleData (qwi_data.proto).
constexpr uint32_t kWaveformValue = Tag(1, kFixed32), kWaveformPacked = Tag(1, kLengthDelimited);
constexpr uint32_t kVoltage = Tag(1, kLengthDelimited), kCurrent = Tag(2, kLengthDelimited),
                   kSpeed = Tag(3, kLengthDelimited), kTorque = Tag(4, kLengthDelimited),
                   kSize = Tag(5, kVarint), kFlag = Tag(6, kVarint), kTrigger = Tag(7, kVarint);

// A zero tag or an end-group tag closes a group; anywhere else it ends the message early, which the
// message library takes for a malformed message.
bool EndsGroup(uint32_t tag)
{
    return tag == 0 || (tag & 7u) == kEndGroup;
}

// A varint of at most maxBytes bytes at p (which it advances); bits beyond the width of T are dropped,
// as the message library drops them. False when the bytes end first or it runs longer.
template <class T> bool ReadVarint(const uint8_t*& p, const uint8_t* end, int maxBytes, T& value)
{
    T v = 0;
    for (int k = 0; k < maxBytes && p != end; ++k) {
        const T byte = *p++;
        v |= (byte & 0x7fu) << (7 * k);
        if (byte < 0x80) {
            value = v;
            return true;
        }
    }
    return false;
}

} // namespace

bool Reader::readTag(uint32_t& tag)
{
    return ReadVarint(m_p, m_end, 5, tag);
}

bool Reader::readVarint(uint64_t& value)
{
    return ReadVarint(m_p, m_end, 10, value);
}

bool Reader::readFixed32(uint32_t& value)
{
    if (remaining() < 4)
        return false;
    value = bytes::Codec<uint32_t>::read(m_p);
    m_p += 4;
    return true;
}

bool Reader::readFixed64(uint64_t& value)
{
    if (remaining() < 8)
        return false;
    value = bytes::Codec<uint64_t>::read(m_p);
    m_p += 8;
    return true;
}

bool Reader::readLengthDelimited(Reader& inner)
{
    // A length takes at most 5 bytes and stays below 2 GiB; it must end inside this message.
    uint64_t length = 0;
    if (!ReadVarint(m_p, m_end, 5, length) || length >= (uint64_t{1} << 31) || length > remaining())
        return false;
    inner = Reader(m_p, m_p + length);
    m_p += length;
    return true;
}

bool Reader::skipField(uint32_t tag, int depth)
{
    if ((tag >> 3) == 0)
        return false;
    switch (tag & 7u) {
    case kVarint: {
        uint64_t v;
        return readVarint(v);
    }
    case kFixed64: {
        uint64_t v;
        return readFixed64(v);
    }
    case kLengthDelimited: {
        Reader inner;
        return readLengthDelimited(inner);
    }
    case kStartGroup:
        return skipGroup(tag, depth + 1);
    case kFixed32: {
        uint32_t v;
        return readFixed32(v);
    }
    default: // an end-group tag out of place, or wire types 6 and 7
        return false;
    }
}

bool Reader::skipGroup(uint32_t tag, int depth)
{
    if (depth > kMaxDepth)
        return false;
    for (;;) {
        uint32_t inner;
        if (!readTag(inner))
            return false; // the bytes end before the group does
        if (EndsGroup(inner))
            return inner == tag + 1; // the end-group tag of this group's own field number
        if (!skipField(inner, depth))
            return false;
    }
}

bool CheckScalarMessage(Reader message, int depth)
{
    while (!message.atEnd()) {
        uint32_t tag;
        if (!message.readTag(tag) || EndsGroup(tag) || !message.skipField(tag, depth))
            return false;
    }
    return true;
}

bool ReadFileTime(Reader message, int depth, uint32_t (&out)[8])
{
    while (!message.atEnd()) {
        uint32_t tag;
        if (!message.readTag(tag) || EndsGroup(tag))
            return false;
        const uint32_t field = tag >> 3;
        if ((tag & 7u) == kVarint && field >= 1 && field <= 8) {
            uint64_t v;
            if (!message.readVarint(v))
                return false;
            out[field - 1] = static_cast<uint32_t>(v);
        } else if (!message.skipField(tag, depth)) {
            return false;
        }
    }
    return true;
}

namespace {

// A float's bits as they come out of widening it to double and narrowing it back, as the conversion from
// a message does: a signalling NaN is made quiet, every other value stays as it is. A NaN has an all-ones
// exponent and a non-zero mantissa; setting the quiet bit of one that is quiet already changes nothing.
uint32_t Quieted(uint32_t bits)
{
    return (bits & 0x7fffffffu) > 0x7f800000u ? bits | 0x00400000u : bits;
}

// The file's pages are read once, straight from the page cache (the memory, not a cache): asking for the
// bytes a page ahead of the reading keeps it from waiting on each line in turn. Past the waveform lie the
// next ones, and the next record, read next; past the file a prefetch reads nothing and never faults (the
// address is made as a number, so no pointer leaves its bytes).
void PrefetchAhead(const uint8_t* p)
{
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(p) + 4096));
}

#if defined(__x86_64__)

bool HasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// The eight floats' bits with their signalling NaNs made quiet (Quieted, eight at a time).
__attribute__((target("avx2"))) inline __m256i QuietedAvx2(__m256i v)
{
    const __m256i nan =
        _mm256_cmpgt_epi32(_mm256_and_si256(v, _mm256_set1_epi32(0x7fffffff)), _mm256_set1_epi32(0x7f800000));
    return _mm256_or_si256(v, _mm256_and_si256(nan, _mm256_set1_epi32(0x00400000)));
}

// The stored form of a waveform, eight values of one one-byte tag each (40 bytes) at a time, into one
// half of eight pairs (64 bytes): the values are picked out of the bytes by a byte shuffle within each
// 128-bit lane, their signalling NaNs made quiet, and blended into the pairs, whose other half stays.
// Each lane is loaded from where its two values lie: lane 0 of the first register from p (values 0 and
// 1), lane 1 from p + 4 (values 2 and 3); the second register the same 20 bytes on. The tags of the
// eight values are bytes 0, 5, 10 and 15 of the loads at p and p + 20. Stops before the first block
// whose tags are not all the one-byte tag of a value, or with fewer than 40 bytes left; gives the bytes
// taken (5 per value).
template <uint32_t Half>
__attribute__((target("avx2"))) size_t StoreBlocksAvx2(const uint8_t* p, size_t bytes, uint8_t* pairs)
{
    constexpr char z = -1; // a byte the shuffle leaves zero
    const __m256i pick = Half == 0 ? _mm256_setr_epi8(1, 2, 3, 4, z, z, z, z, 6, 7, 8, 9, z, z, z, z, //
                                                      7, 8, 9, 10, z, z, z, z, 12, 13, 14, 15, z, z, z, z)
                                   : _mm256_setr_epi8(z, z, z, z, 1, 2, 3, 4, z, z, z, z, 6, 7, 8, 9, //
                                                      z, z, z, z, 7, 8, 9, 10, z, z, z, z, 12, 13, 14, 15);
    constexpr int kOwnHalf = Half == 0 ? 0x55 : 0xaa; // the 32-bit words of the pairs this half takes
    const __m128i tag = _mm_set1_epi8(static_cast<char>(kWaveformValue));
    auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    size_t taken = 0;
    for (; bytes - taken >= 40; taken += 40, p += 40, pairs += 64) {
        PrefetchAhead(p);
        const __m128i a0 = load(p), b0 = load(p + 20);
        const int tags = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a0, tag), _mm_cmpeq_epi8(b0, tag)));
        if ((tags & 0x8421) != 0x8421)
            break;
        const __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(a0), load(p + 4), 1);
        const __m256i b = _mm256_inserti128_si256(_mm256_castsi128_si256(b0), load(p + 24), 1);
        auto* out = reinterpret_cast<__m256i*>(pairs);
        const __m256i first = QuietedAvx2(_mm256_shuffle_epi8(a, pick));
        const __m256i second = QuietedAvx2(_mm256_shuffle_epi8(b, pick));
        _mm256_storeu_si256(out, _mm256_blend_epi32(_mm256_loadu_si256(out), first, kOwnHalf));
        _mm256_storeu_si256(out + 1, _mm256_blend_epi32(_mm256_loadu_si256(out + 1), second, kOwnHalf));
    }
    return taken;
}

#endif

// Where the values of a waveform go as they are read: value k into half of pair k of a record's
// pairs while there is room (no room: the values are only checked and counted), its signalling NaNs
// made quiet.
struct ToPairs {
    uint8_t* pairs = nullptr;
    uint32_t half = 0; // 0: the first float of each pair, 4: the second
    size_t room = 0;
    // Whether values k .. k + n - 1 all have room.
    bool fits(size_t k, size_t n) const { return n <= room && k <= room - n; }
    void store(size_t k, uint32_t bits) const
    {
        bytes::Codec<uint32_t>::write(pairs + 8 * k + half, Quieted(bits));
    }
    void put(size_t k, uint32_t bits) const
    {
        if (k < room)
            store(k, bits);
    }
    // Stores the values of the stored form at p from value k on, a block at a time, where the host has
    // the vector instructions for it (every value of the bytes has room); gives the bytes taken.
    size_t storeBlocks([[maybe_unused]] const uint8_t* p, [[maybe_unused]] size_t bytes,
                       [[maybe_unused]] size_t k) const
    {
#if defined(__x86_64__)
        if (HasAvx2())
            return half == 0 ? StoreBlocksAvx2<0>(p, bytes, pairs + 8 * k)
                             : StoreBlocksAvx2<4>(p, bytes, pairs + 8 * k);
#endif
        return 0;
    }
};

// Or into floats, for fitting (room for every value made beforehand), as a message holds them.
struct ToFloats {
    float* out;
    bool fits(size_t, size_t) const { return true; }
    void store(size_t k, uint32_t bits) const { std::memcpy(out + k, &bits, sizeof bits); }
    void put(size_t k, uint32_t bits) const { store(k, bits); }
    size_t storeBlocks(const uint8_t*, size_t, size_t) const { return 0; }
};

ToPairs PairsOf(bytes::MutableBytes pairs, uint32_t half)
{
    return pairs.empty() ? ToPairs{} : ToPairs{pairs.data(), half, pairs.size() / 8};
}

// The values of one SampleData message (repeated float data = 1, packed or not) handed to sink from
// index `count` on, which it advances.
template <class Sink> bool ReadWaveform(Reader message, int depth, const Sink sink, size_t& count)
{
    if (depth > kMaxDepth)
        return false;
    for (;;) {
        // The stored form, one one-byte tag per value, in one tight loop.
        const std::span<const uint8_t> b = message.rest();
        const uint8_t* p = b.data();
        const uint8_t* const end = p + b.size();
        size_t k = count;
        if (sink.fits(k, static_cast<size_t>(end - p) / 5)) {
            // Every value these bytes can hold has room: no check of it per value. Blocks of values
            // first, then two values at a time: one 8-byte word holds both tags (bytes 0 and 5, on this
            // little-endian host) and the first value.
            const size_t taken = sink.storeBlocks(p, static_cast<size_t>(end - p), k);
            p += taken;
            k += taken / 5;
            while (end - p >= 10) {
                PrefetchAhead(p);
                const uint64_t w = bytes::Codec<uint64_t>::read(p);
                if ((w & 0x0000ff00000000ffull) != (uint64_t{kWaveformValue} << 40 | kWaveformValue))
                    break;
                sink.store(k, static_cast<uint32_t>(w >> 8));
                sink.store(k + 1, bytes::Codec<uint32_t>::read(p + 6));
                k += 2;
                p += 10;
            }
            while (end - p >= 5 && *p == kWaveformValue) {
                sink.store(k++, bytes::Codec<uint32_t>::read(p + 1));
                p += 5;
            }
        } else {
            while (end - p >= 5 && *p == kWaveformValue) {
                sink.put(k++, bytes::Codec<uint32_t>::read(p + 1));
                p += 5;
            }
        }
        count = k;
        message.advance(static_cast<size_t>(p - b.data()));
        if (message.atEnd())
            return true;
        uint32_t tag;
        if (!message.readTag(tag) || EndsGroup(tag))
            return false;
        if (tag == kWaveformValue) { // the same tag written in more than one byte
            uint32_t bits;
            if (!message.readFixed32(bits))
                return false;
            sink.put(count++, bits);
        } else if (tag == kWaveformPacked) {
            Reader packed;
            if (!message.readLengthDelimited(packed) || packed.remaining() % 4 != 0)
                return false;
            const std::span<const uint8_t> v = packed.rest();
            for (size_t at = 0; at < v.size(); at += 4)
                sink.put(count++, bytes::Codec<uint32_t>::read(v.data() + at));
        } else if (!message.skipField(tag, depth)) {
            return false;
        }
    }
}

} // namespace

void SampleDecoder::begin(QW_DATA* data, uint32_t samples)
{
    m_data = data;
    m_samples = samples;
    m_voltage = m_current = 0;
    m_flag = m_trigger = 0;
    m_speed.clear();
    m_torque.clear();
    m_speedCount = m_torqueCount = 0;
}

template <class Set> void SampleDecoder::fit(std::span<const Reader> messages, size_t count, Set set)
{
    m_values.resize(count);
    size_t k = 0;
    for (const Reader& m : messages)
        ReadWaveform(m, 0, ToFloats{m_values.data()}, k); // checked on the first reading
    FitInto(std::span<const float>(m_values.data(), k), m_samples, m_fitted);
    set(std::span<const double>(m_fitted));
}

bool SampleDecoder::read(Reader message, int depth)
{
    if (depth > kMaxDepth)
        return false;
    const uint32_t channels = m_data ? m_data->channels() : 0;
    while (!message.atEnd()) {
        uint32_t tag;
        if (!message.readTag(tag) || EndsGroup(tag))
            return false;
        switch (tag) {
        case kVoltage:
        case kCurrent: {
            // Each message is the next channel's waveform.
            const bool voltage = tag == kVoltage;
            const uint32_t channel = voltage ? m_voltage++ : m_current++;
            const bool kept = channel < channels;
            const ToPairs to = kept ? PairsOf(m_data->ChannelPairBytes(channel), voltage ? 0 : 4) : ToPairs{};
            Reader waveform;
            size_t count = 0;
            if (!message.readLengthDelimited(waveform) || !ReadWaveform(waveform, depth + 1, to, count))
                return false;
            if (kept && count != 0 && count != m_samples) {
                fit(std::span<const Reader>(&waveform, 1), count, [&](std::span<const double> v) {
                    if (voltage)
                        m_data->SetVoltageSamples(channel, v);
                    else
                        m_data->SetCurrentSamples(channel, v);
                });
            }
            break;
        }
        case kSpeed:
        case kTorque: {
            const bool speed = tag == kSpeed;
            const ToPairs to = m_data ? PairsOf(m_data->MotorPairBytes(), speed ? 0 : 4) : ToPairs{};
            Reader waveform;
            if (!message.readLengthDelimited(waveform) ||
                !ReadWaveform(waveform, depth + 1, to, speed ? m_speedCount : m_torqueCount))
                return false;
            (speed ? m_speed : m_torque).push_back(waveform);
            break;
        }
        case kSize:
        case kFlag:
        case kTrigger: {
            uint64_t v;
            if (!message.readVarint(v))
                return false;
            if (tag == kFlag)
                m_flag = static_cast<uint32_t>(v);
            else if (tag == kTrigger)
                m_trigger = static_cast<uint32_t>(v);
            break;
        }
        default:
            if (!message.skipField(tag, depth))
                return false;
        }
    }
    return true;
}

void SampleDecoder::finish()
{
    if (!m_data)
        return;
    m_data->set(qwdata::flag, m_flag);
    m_data->set(qwdata::trigger_pos, m_trigger);
    // The motor waveforms went into the pairs as they came; only a count other than the record's needs
    // them read again.
    if (m_speedCount != 0 && m_speedCount != m_samples)
        fit(m_speed, m_speedCount, [&](std::span<const double> v) { m_data->SetSpeedSamples(v); });
    if (m_torqueCount != 0 && m_torqueCount != m_samples)
        fit(m_torque, m_torqueCount, [&](std::span<const double> v) { m_data->SetTorqueSamples(v); });
}

} // namespace record::wire
