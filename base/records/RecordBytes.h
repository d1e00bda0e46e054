#pragma once

// Byte-level helpers shared by every record layout of this folder (QW_DATA_HDR, QW_DATA, QW_DATA_EX,
// QwInfo). Nothing outside base/records reads or writes record bytes; callers see the records only through
// the typed accessors of those classes and the value views defined here.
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

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

static_assert(std::endian::native == std::endian::little, "record layouts are little-endian in memory");

namespace records {

using Bytes = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;

// Codec<T>: how one value of T is laid out in record bytes. Arithmetic types are stored as themselves;
// the value structs below that consist of doubles or floats only list their members in order in a
// static `fields` table and get their codec from it.
template <class T, class Enable = void> struct Codec;

namespace detail {
template <class M> struct MemberType;
template <class C, class M> struct MemberType<M C::*> {
    using type = M;
};
} // namespace detail

template <class T> struct Codec<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
    static constexpr size_t size = sizeof(T);
    static T read(const uint8_t* p)
    {
        T v;
        std::memcpy(&v, p, sizeof(T));
        return v;
    }
    static void write(uint8_t* p, const T& v) { std::memcpy(p, &v, sizeof(T)); }
};

// Structs made of one arithmetic member type, listed in `fields` in byte order.
template <class T> struct Codec < T, std::enable_if_t < std::is_class_v<T>&& requires {
    T::fields;
} >>
{
    using Member = std::remove_cvref_t<decltype(T::fields[0])>;
    using Value = typename detail::MemberType<Member>::type;
    static constexpr size_t size = sizeof(Value) * std::size(T::fields);
    static T read(const uint8_t* p)
    {
        T v{};
        for (size_t i = 0; i < std::size(T::fields); ++i)
            v.*(T::fields[i]) = Codec<Value>::read(p + i * sizeof(Value));
        return v;
    }
    static void write(uint8_t * p, const T& v)
    {
        for (size_t i = 0; i < std::size(T::fields); ++i)
            Codec<Value>::write(p + i * sizeof(Value), v.*(T::fields[i]));
    }
};

// Reads a T at an offset of a byte range; nullopt when it does not fit (offsets computed in 64 bits).
template <class T> std::optional<T> readAt(Bytes bytes, uint64_t offset)
{
    if (offset > bytes.size() || bytes.size() - offset < Codec<T>::size)
        return std::nullopt;
    return Codec<T>::read(bytes.data() + offset);
}

// Writes a T at an offset; false (nothing written) when it does not fit.
template <class T> bool writeAt(MutableBytes bytes, uint64_t offset, const T& value)
{
    if (offset > bytes.size() || bytes.size() - offset < Codec<T>::size)
        return false;
    Codec<T>::write(bytes.data() + offset, value);
    return true;
}

// Read-only, bounds-checked view of `size()` consecutive values of T inside a record buffer.
template <class T> class Array {
public:
    Array() = default;
    // Empty unless count values of T starting at offset lie inside bytes.
    Array(Bytes bytes, uint64_t offset, uint64_t count)
    {
        if (offset == 0 || offset > bytes.size())
            return;
        if (count > (bytes.size() - offset) / Codec<T>::size)
            return;
        m_data = bytes.data() + offset;
        m_size = static_cast<size_t>(count);
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::optional<T> at(size_t i) const
    {
        if (i >= m_size)
            return std::nullopt;
        return Codec<T>::read(m_data + i * Codec<T>::size);
    }
    // Value at i, or fallback past the end.
    T value(size_t i, T fallback = T{}) const { return at(i).value_or(fallback); }
    std::vector<T> toVector() const
    {
        std::vector<T> out;
        out.reserve(m_size);
        for (size_t i = 0; i < m_size; ++i)
            out.push_back(Codec<T>::read(m_data + i * Codec<T>::size));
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
