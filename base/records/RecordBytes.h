#pragma once

// The conventions every record layout of this folder shares (QW_DATA_HDR, QW_DATA, QW_DATA_EX, QwInfo),
// and the bounds-checked array view their accessors hand out. The bytes themselves are read and written
// through the field codec of base/bytes; callers see the records only through their field tables and the
// one accessor of Fields.h.
//
// Conventions of every record of this folder
// - A record owns one contiguous little-endian byte buffer laid out exactly as the documented 32-bit
//   layout (offsets and sizes as the instrument and the record files have them).
// - A pointer slot holds the offset of its target from the start of the record's own buffer; 0 means
//   "absent" (offset 0 is always the record's head, so it is never a valid target).
// - Text slots (QwInfo only) hold a 1-based index into the owner's string table; 0 means no text.
// - Errors: a scalar accessor returns std::optional (nullopt when the field lies outside the buffer or its
//   section is absent); an array accessor returns records::Array<T>, which is empty when the slot is
//   absent, when its count exceeds the room the layout gives it, or when it would run past the buffer; a
//   sub-record accessor returns std::optional of a plain value struct. Setters return false and change
//   nothing when the target does not exist. No accessor ever reads or writes outside the buffer.
// - Records are values: copying one copies its buffer, and since the slots hold relative offsets the
//   copy is complete and independent (the deep copy of a record is its copy constructor). A record is
//   used by one thread at a time; hand other threads a copy.
// - An Array<T> looks into the record's buffer: it stays valid while the record lives and is not
//   re-laid out (assign, load, move). Copy values out (toVector) to keep them longer.

#include "base/bytes/Codec.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace records {

// Read-only, bounds-checked view of `size()` consecutive values of T inside a record buffer.
template <class T> class Array {
public:
    Array() = default;
    // Empty unless count values of T starting at offset lie inside bytes.
    Array(bytes::Bytes range, uint64_t offset, uint64_t count)
    {
        if (offset == 0 || offset > range.size())
            return;
        if (count > (range.size() - offset) / bytes::Codec<T>::size)
            return;
        m_data = range.data() + offset;
        m_size = static_cast<size_t>(count);
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::optional<T> at(size_t i) const
    {
        if (i >= m_size)
            return std::nullopt;
        return bytes::Codec<T>::read(m_data + i * bytes::Codec<T>::size);
    }
    // Value at i, or fallback past the end.
    T value(size_t i, T fallback = T{}) const { return at(i).value_or(fallback); }
    std::vector<T> toVector() const
    {
        std::vector<T> out;
        out.reserve(m_size);
        for (size_t i = 0; i < m_size; ++i)
            out.push_back(bytes::Codec<T>::read(m_data + i * bytes::Codec<T>::size));
        return out;
    }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// Value pairs held in several arrays.
struct FloatPair {
    float first = 0;
    float second = 0;
    static constexpr float FloatPair::*fields[] = {&FloatPair::first, &FloatPair::second};
};

} // namespace records
