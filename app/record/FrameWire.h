#pragma once

// The protobuf wire format of a chained recording's frame records, read straight from the file's bytes.
// The instruments store every sample value of a waveform under a tag of its own; the message library's
// generated parser takes them one at a time into a message that the conversion then copies again. This
// reader takes a run of them in one loop, straight into the frame's pool-backed sample record, with no
// message object in between.
//
// It accepts exactly the bytes the generated parser of QwdFile::FileFrame accepts, so that a record reads
// the same either way (DataDeserialization falls back to that parser for a record this reader refuses,
// to keep what could be read of a damaged record):
// - tags of up to 5 bytes (the value taken mod 2^32), field number 0 refused;
// - varints of up to 10 bytes (bits past 64 dropped); lengths of up to 5 bytes, below 2 GiB, inside the
//   enclosing message; fixed32 and fixed64 little-endian;
// - a field of a known number with another wire type than its own is an unknown field; unknown fields of
//   every wire type are skipped, groups up to their matching end-group tag; wire types 6 and 7 are
//   refused, and so is a zero or end-group tag outside a group;
// - repeated scalars packed or one tag per value, in any mix; the last value of a scalar given twice
//   wins; a message field given twice merges;
// - messages and groups nested more than kMaxDepth levels below the outermost message are refused.
// Internal to the library; one thread uses a decoder.

#include "base/records/QwData.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace record::wire {

// Messages and groups nested below the outermost message that the message library parses (its recursion
// budget), and so this reader.
inline constexpr int kMaxDepth = 100;

enum WireType : uint32_t {
    kVarint = 0,
    kFixed64 = 1,
    kLengthDelimited = 2,
    kStartGroup = 3,
    kEndGroup = 4,
    kFixed32 = 5,
};

constexpr uint32_t Tag(uint32_t field, WireType type)
{
    return field << 3 | type;
}

// A cursor over the bytes of one message body. No read steps past its end: a value that would is
// refused (false; the cursor is then unspecified and the message refused).
class Reader {
public:
    Reader() = default;
    Reader(const uint8_t* begin, const uint8_t* end) : m_p(begin), m_end(end) {}

    bool atEnd() const { return m_p == m_end; }
    size_t remaining() const { return static_cast<size_t>(m_end - m_p); }
    std::span<const uint8_t> rest() const { return {m_p, m_end}; }

    bool readTag(uint32_t& tag);
    bool readVarint(uint64_t& value);
    bool readFixed32(uint32_t& value);
    bool readFixed64(uint64_t& value);
    // A length-delimited value: its length, then a reader over its bytes, which this one steps over.
    bool readLengthDelimited(Reader& inner);
    // Skips the value of a field whose tag was just read, whatever its wire type, in a message nested
    // `depth` levels below the outermost one (a group opens level depth + 1).
    bool skipField(uint32_t tag, int depth);

    // Steps over n bytes (at most remaining()).
    void advance(size_t n) { m_p += n; }

private:
    bool skipGroup(uint32_t tag, int depth);

    const uint8_t* m_p = nullptr;
    const uint8_t* m_end = nullptr;
};

// Walks a message whose known fields are all scalars (FileCheckSum, FileTime): every field is checked
// for form and skipped.
bool CheckScalarMessage(Reader message, int depth);

// The eight fields of a FileTime (year, month, day of week, day, hour, minute, second, milliseconds),
// merged into out (the last value of each wins).
bool ReadFileTime(Reader message, int depth, uint32_t (&out)[8]);

// Point k of `points` takes value min(trunc(k / (points / m)), m - 1) of m values, so a longer waveform is
// thinned and a shorter one repeats values; out is emptied first and stays empty for no values.
template <class T> void FitInto(std::span<const T> values, uint32_t points, std::vector<double>& out)
{
    out.clear();
    if (values.empty())
        return;
    out.resize(points);
    const size_t m = values.size();
    if (m == points) { // ratio 1: k / 1.0 is k exactly
        for (size_t k = 0; k < m; ++k)
            out[k] = static_cast<double>(values[k]);
        return;
    }
    const double ratio = static_cast<double>(points) / static_cast<double>(m);
    for (uint32_t k = 0; k < points; ++k) {
        // The conversion truncates the non-negative quotient, as trunc would.
        const auto at = static_cast<size_t>(static_cast<double>(k) / ratio);
        out[k] = static_cast<double>(values[std::min(at, m - 1)]);
    }
}

// Reads the QwData messages of one FileFrame (a message field given twice merges) into a sample record:
// every channel's voltage and current waveform, the motor's speed and torque waveforms, each fitted to
// the record's sample count, and its flag and trigger position. A waveform with as many values as the
// record has samples (the usual case) goes straight from the bytes into the record's pairs in one pass,
// which also makes signalling NaNs quiet, as a value widened to double and narrowed back (the conversion
// from a message) comes out; any other is read a second time and fitted. Waveforms of channels beyond the
// record's are checked and dropped. The decoder keeps its buffers from frame to frame.
class SampleDecoder {
public:
    // Starts a frame; data null: the messages are only checked.
    void begin(QW_DATA* data, uint32_t samples);
    // One QwData message nested `depth` levels deep.
    bool read(Reader message, int depth);
    // Writes what stays open until the last message: motor waveforms that need fitting, flag and trigger
    // position.
    void finish();

private:
    // One waveform read twice: the values of its messages, fitted, handed to set.
    template <class Set> void fit(std::span<const Reader> messages, size_t count, Set set);

    QW_DATA* m_data = nullptr;
    uint32_t m_samples = 0;
    uint32_t m_voltage = 0, m_current = 0; // channels read so far
    uint32_t m_flag = 0, m_trigger = 0;
    std::vector<float> m_values;
    std::vector<double> m_fitted;
    // The speed and torque waveforms, merged over every time the field is given.
    std::vector<Reader> m_speed, m_torque;
    size_t m_speedCount = 0, m_torqueCount = 0;
};

} // namespace record::wire
