#include "app/record/FrameWire.h"

#include "base/bytes/Codec.h"

#include <cstring>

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

// Where the values of a waveform go as they are read: value k into half of pair k of a record's
// pairs while there is room (no room: the values are only checked and counted). The bits are stored as
// they come; QuietSignallingNaNs finishes the half afterwards.
struct ToPairs {
    uint8_t* half = nullptr;
    size_t room = 0;
    // Whether values k .. k + n - 1 all have room.
    bool fits(size_t k, size_t n) const { return n <= room && k <= room - n; }
    void store(size_t k, uint32_t bits) const { bytes::Codec<uint32_t>::write(half + 8 * k, bits); }
    void put(size_t k, uint32_t bits) const
    {
        if (k < room)
            store(k, bits);
    }
};

// Or into floats, for fitting (room for every value made beforehand), as a message holds them.
struct ToFloats {
    float* out;
    bool fits(size_t, size_t) const { return true; }
    void store(size_t k, uint32_t bits) const { std::memcpy(out + k, &bits, sizeof bits); }
    void put(size_t k, uint32_t bits) const { store(k, bits); }
};

ToPairs PairsOf(bytes::MutableBytes pairs, uint32_t half)
{
    return pairs.empty() ? ToPairs{} : ToPairs{pairs.data() + half, pairs.size() / 8};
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
            // Every value these bytes can hold has room: no check of it per value. Two values at a
            // time: one 8-byte word holds both tags (bytes 0 and 5, on this little-endian host) and the
            // first value.
            while (end - p >= 10) {
                // The file's pages are read once, straight from the page cache: asking for the bytes a
                // few lines ahead keeps the loop from waiting on each line in turn.
                __builtin_prefetch(end - p > 256 ? p + 256 : p);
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

// Whether some 4-byte word of the bytes (a multiple of 4 long) has a float's all-ones exponent: a NaN or
// an infinity. Sixteen bytes at a time, since a waveform almost never holds one.
bool AnyNaNOrInfinity(bytes::Bytes b)
{
    using Words = uint32_t __attribute__((vector_size(16)));
    Words any{};
    size_t at = 0;
    for (; at + 16 <= b.size(); at += 16) {
        Words w;
        std::memcpy(&w, b.data() + at, sizeof w);
        // An all-ones exponent carries into the sign bit.
        any |= (w & 0x7f800000u) + 0x00800000u;
    }
    uint32_t rest = any[0] | any[1] | any[2] | any[3];
    for (; at + 4 <= b.size(); at += 4)
        rest |= (bytes::Codec<uint32_t>::read(b.data() + at) & 0x7f800000u) + 0x00800000u;
    return (rest & 0x80000000u) != 0;
}

// The values went into the pairs bit for bit; the conversion from a message widens each to double and
// narrows it back, which makes a signalling NaN quiet and keeps every other value. So does this, for
// both halves of every pair (values that were fitted went through double already and stay as they are).
void QuietSignallingNaNs(bytes::MutableBytes pairs)
{
    if (!AnyNaNOrInfinity(pairs))
        return;
    for (size_t at = 0; at + 4 <= pairs.size(); at += 4) {
        const uint32_t bits = bytes::Codec<uint32_t>::read(pairs.data() + at);
        if ((bits & 0x7fc00000u) == 0x7f800000u && (bits & 0x003fffffu) != 0)
            bytes::Codec<uint32_t>::write(pairs.data() + at, bits | 0x00400000u);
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
    // Once per array, after both halves are in.
    for (uint32_t ch = 0; ch < std::min(m_data->channels(), std::max(m_voltage, m_current)); ++ch)
        QuietSignallingNaNs(m_data->ChannelPairBytes(ch));
    if (m_speedCount == m_samples || m_torqueCount == m_samples)
        QuietSignallingNaNs(m_data->MotorPairBytes());
    if (m_speedCount != 0 && m_speedCount != m_samples)
        fit(m_speed, m_speedCount, [&](std::span<const double> v) { m_data->SetSpeedSamples(v); });
    if (m_torqueCount != 0 && m_torqueCount != m_samples)
        fit(m_torque, m_torqueCount, [&](std::span<const double> v) { m_data->SetTorqueSamples(v); });
}

} // namespace record::wire
