#pragma once

// The little-endian field codec: how one value is laid out in bytes that a file, an instrument or a record
// buffer holds. Every byte format of the suite is read and written field by field through it, at the
// documented offsets, never by casting a buffer to a struct.
//
// Codec<T> exists for arithmetic types (stored as themselves, little-endian) and for value structs made of
// one arithmetic member type that list their members in byte order in a static `fields` table.
// readAt/writeAt check that the value fits the range (offsets computed in 64 bits) and touch nothing
// otherwise.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "byte formats are little-endian in memory");

namespace bytes {

using Bytes = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;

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

// Reads a T at an offset of a byte range; nullopt when it does not fit.
template <class T> std::optional<T> readAt(Bytes range, uint64_t offset)
{
    if (offset > range.size() || range.size() - offset < Codec<T>::size)
        return std::nullopt;
    return Codec<T>::read(range.data() + offset);
}

// Writes a T at an offset; false (nothing written) when it does not fit.
template <class T> bool writeAt(MutableBytes range, uint64_t offset, const T& value)
{
    if (offset > range.size() || range.size() - offset < Codec<T>::size)
        return false;
    Codec<T>::write(range.data() + offset, value);
    return true;
}

} // namespace bytes
