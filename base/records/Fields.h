#pragma once

// Field descriptors and the one accessor that reads and writes them, shared by every record of this folder
// (QW_DATA_HDR, QW_DATA, QW_DATA_EX, QwInfo) and by the sections of the device information.
//
// A record is described by a table of descriptor constants, one per field, each saying where the field
// lies and what it holds:
//   Scalar<T>{offset}           a value in the head (T arithmetic, a value struct or std::array)
//   Fixed<T, N>{offset}         N values in place in the head, read by index
//   CharArray<N>{offset}        a NUL-terminated text held in place in N bytes
//   PerElement<T>{slot}         a pointer slot in the head naming one T per element
//   Table{slot, stride, count}  a pointer slot in the head naming `count` records of `stride` bytes
//                               (slot kHead: the head itself, one record)
//   Record<T>{table, offset}    a value at an offset of each record of a table
//   Entries<T>{table, pointer, count}  an array named by a pointer slot of each record of a table, as
//                               many entries long as the count field of the record (or of the head) says
//   Doubles{table, end}         the doubles of each record of a table, addressed by byte offset
// A descriptor may name the section its record must have (`need`) and the room its count or its values
// may not exceed (`room`); the record says which sections it has and how much room each array gets
// through a Context.
//
// A new record is a namespace of descriptor constants (its field table) and a class that owns its bytes,
// derives from Fields<itself> and says its Context; its own code is only its shape and layout.
//
// Errors follow RecordBytes.h: a head value reads as T{} when it lies outside the buffer, an indexed or
// per-record value as nullopt; an array is empty when its slot is 0, its count exceeds its room or it
// would run past the buffer; setters return false and change nothing when the target does not exist.

#include "base/bytes/Codec.h"
#include "base/records/RecordBytes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace records {

// ---------------------------------------------------------------------------------------------------
// Values: how one field value is laid out. Arithmetic types and structs of one member type with a
// `fields` table go through bytes::Codec; std::array through its elements; structs of mixed members
// through a Layout specialisation listing {member, offset} pairs (and optionally refusing values).

template <class C, class M> struct Member {
    M C::*member;
    uint32_t offset;
};
template <class C, class M> constexpr Member<C, M> at(M C::*member, uint32_t offset)
{
    return {member, offset};
}

// Specialise with `static constexpr uint32_t size` and `static constexpr auto members` (a std::tuple of
// Member); an optional `static bool accept(const T&)` refuses values a setter must not store.
template <class T> struct Layout;

template <class T> struct Value;

template <class T>
concept CodecValue = requires
{
    bytes::Codec<T>::size;
};
template <class T>
concept LayoutValue = requires
{
    Layout<T>::size;
};

template <CodecValue T> struct Value<T> {
    static constexpr uint64_t size = bytes::Codec<T>::size;
    static T read(const uint8_t* p) { return bytes::Codec<T>::read(p); }
    static void write(uint8_t* p, const T& v) { bytes::Codec<T>::write(p, v); }
};

template <class E, size_t N> struct Value<std::array<E, N>> {
    static constexpr uint64_t size = Value<E>::size * N;
    static std::array<E, N> read(const uint8_t* p)
    {
        std::array<E, N> out{};
        for (size_t i = 0; i < N; ++i)
            out[i] = Value<E>::read(p + i * Value<E>::size);
        return out;
    }
    static void write(uint8_t* p, const std::array<E, N>& v)
    {
        for (size_t i = 0; i < N; ++i)
            Value<E>::write(p + i * Value<E>::size, v[i]);
    }
};

template <LayoutValue T> struct Value<T> {
    static constexpr uint64_t size = Layout<T>::size;
    static T read(const uint8_t* p)
    {
        T v{};
        std::apply([&](auto... m) { ((v.*(m.member) = readMember(p, m)), ...); }, Layout<T>::members);
        return v;
    }
    static void write(uint8_t* p, const T& v)
    {
        std::apply([&](auto... m) { (writeMember(p, m, v.*(m.member)), ...); }, Layout<T>::members);
    }

private:
    template <class M> static M readMember(const uint8_t* p, Member<T, M> m)
    {
        return Value<M>::read(p + m.offset);
    }
    template <class M> static void writeMember(uint8_t* p, Member<T, M> m, const M& v)
    {
        Value<M>::write(p + m.offset, v);
    }
};

template <class T> bool acceptable(const T& v)
{
    if constexpr (requires { Layout<T>::accept(v); })
        return Layout<T>::accept(v);
    else
        return true;
}

template <class T> std::optional<T> readValue(bytes::Bytes b, uint64_t offset)
{
    if (offset > b.size() || b.size() - offset < Value<T>::size)
        return std::nullopt;
    return Value<T>::read(b.data() + offset);
}
template <class T> bool writeValue(bytes::MutableBytes b, uint64_t offset, const T& v)
{
    if (offset > b.size() || b.size() - offset < Value<T>::size)
        return false;
    Value<T>::write(b.data() + offset, v);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Descriptors.

inline constexpr uint8_t kAlways = 0xFF; // need: no section required
inline constexpr uint8_t kNoRoom = 0xFF; // room: no limit but the buffer
inline constexpr uint32_t kHead = std::numeric_limits<uint32_t>::max();

enum class Count : uint8_t { elements, groups, one };

template <class T> struct Scalar {
    uint32_t offset;
    uint8_t need = kAlways;
    uint8_t room = kNoRoom; // an integer value above the room is refused
};
template <class T, uint32_t N> struct Fixed {
    uint32_t offset;
};
template <uint32_t N> struct CharArray {
    uint32_t offset;
};
template <class T> struct PerElement {
    uint32_t offset;
};
struct Table {
    uint32_t slot;
    uint32_t stride;
    Count count;
};
template <class T> struct Record {
    Table table;
    uint32_t offset = 0;
    uint8_t room = kNoRoom; // an integer value above the room is refused
};
template <class T> struct Entries {
    Table table;
    uint32_t pointer;       // pointer slot within the record
    uint32_t count;         // count field within the record (or, with countInHead, within the head)
    uint8_t room = kNoRoom; // the count may not exceed it, and a setter writes at most that many
    uint8_t need = kAlways;
    bool countInHead = false;
};
struct Doubles {
    Table table;
    uint32_t end;      // doubles lie at multiples of 8 below end
    uint32_t hole = 0; // an offset below end that holds no double (0: none)
};

// What the accessor needs to know of a record besides its bytes.
struct Context {
    uint32_t elements = 0;
    uint32_t groups = 0;
    uint32_t sections = ~0u; // bit s set: section s is present
    std::array<uint32_t, 8> rooms{};

    bool has(uint8_t need) const { return need == kAlways || ((sections >> need) & 1u) != 0; }
    uint32_t room(uint8_t r) const
    {
        return r < rooms.size() ? rooms[r] : std::numeric_limits<uint32_t>::max();
    }
    uint32_t count(Count c) const
    {
        return c == Count::elements ? elements : c == Count::groups ? groups : 1;
    }
};

// ---------------------------------------------------------------------------------------------------
// The accessor, over a byte range and its context.

namespace detail {

inline uint32_t slot(bytes::Bytes b, uint64_t offset)
{
    return bytes::readAt<uint32_t>(b, offset).value_or(0);
}

// Start of record `index` of a table; nullopt outside the table, for an absent table, or when the record
// would run past the buffer.
inline std::optional<uint64_t> locate(bytes::Bytes b, const Context& c, const Table& t, uint32_t index)
{
    if (index >= c.count(t.count))
        return std::nullopt;
    if (t.slot == kHead)
        return 0;
    const uint32_t base = slot(b, t.slot);
    if (base == 0)
        return std::nullopt;
    const uint64_t at = uint64_t(base) + uint64_t(index) * t.stride;
    if (at + t.stride > b.size())
        return std::nullopt;
    return at;
}

template <class T> bool withinRoom(const Context& c, uint8_t room, const T& v)
{
    if constexpr (std::is_integral_v<T>)
        return room == kNoRoom || uint64_t(v) <= c.room(room);
    else
        return true;
}

} // namespace detail

template <class T> using Is = std::type_identity_t<T>; // a value parameter that takes the descriptor's type

template <class T> T get(bytes::Bytes b, const Context&, Scalar<T> f)
{
    return readValue<T>(b, f.offset).value_or(T{});
}
template <class T> bool set(bytes::MutableBytes b, const Context& c, Scalar<T> f, const Is<T>& v)
{
    return c.has(f.need) && detail::withinRoom(c, f.room, v) && acceptable(v) &&
           writeValue<T>(b, f.offset, v);
}

template <class T, uint32_t N> std::optional<T> get(bytes::Bytes b, const Context&, Fixed<T, N> f, uint32_t i)
{
    return i < N ? readValue<T>(b, f.offset + uint64_t(i) * Value<T>::size) : std::nullopt;
}
template <class T, uint32_t N>
bool set(bytes::MutableBytes b, const Context&, Fixed<T, N> f, uint32_t i, const Is<T>& v)
{
    return i < N && writeValue<T>(b, f.offset + uint64_t(i) * Value<T>::size, v);
}

// Up to the first NUL (the whole field when it has none); empty when the field lies outside the range.
template <uint32_t N> std::string get(bytes::Bytes b, const Context&, CharArray<N> f)
{
    if (f.offset > b.size() || N > b.size() - f.offset)
        return {};
    const char* p = reinterpret_cast<const char*>(b.data() + f.offset);
    return std::string(p, std::find(p, p + N, '\0'));
}
// Stores at most N - 1 characters, the rest of the field zeroed, so that it always ends in a NUL.
template <uint32_t N> bool set(bytes::MutableBytes b, const Context&, CharArray<N> f, std::string_view v)
{
    if (N == 0 || f.offset > b.size() || N > b.size() - f.offset)
        return false;
    uint8_t* p = b.data() + f.offset;
    std::memset(p, 0, N);
    std::memcpy(p, v.data(), std::min<size_t>(v.size(), N - 1));
    return true;
}

template <class T> Array<T> get(bytes::Bytes b, const Context& c, PerElement<T> f)
{
    return Array<T>(b, detail::slot(b, f.offset), c.elements);
}
template <class T>
bool set(bytes::MutableBytes b, const Context& c, PerElement<T> f, uint32_t element, const Is<T>& v)
{
    const uint32_t at = detail::slot(b, f.offset);
    if (at == 0 || element >= c.elements)
        return false;
    return writeValue<T>(b, uint64_t(at) + uint64_t(element) * Value<T>::size, v);
}

template <class T> std::optional<T> get(bytes::Bytes b, const Context& c, Record<T> f, uint32_t index)
{
    const auto at = detail::locate(b, c, f.table, index);
    return at ? readValue<T>(b, *at + f.offset) : std::nullopt;
}
template <class T>
bool set(bytes::MutableBytes b, const Context& c, Record<T> f, uint32_t index, const Is<T>& v)
{
    const auto at = detail::locate(b, c, f.table, index);
    return at && detail::withinRoom(c, f.room, v) && acceptable(v) && writeValue<T>(b, *at + f.offset, v);
}

template <class T> Array<T> get(bytes::Bytes b, const Context& c, Entries<T> f, uint32_t index = 0)
{
    const auto at = detail::locate(b, c, f.table, index);
    if (!at || !c.has(f.need))
        return {};
    const uint32_t count = detail::slot(b, f.countInHead ? f.count : *at + f.count);
    if (count > c.room(f.room))
        return {};
    return Array<T>(b, detail::slot(b, *at + f.pointer), count);
}
// Writes values from entry 0, at most the room of the array; the stored count is not changed.
template <class T>
bool set(bytes::MutableBytes b, const Context& c, Entries<T> f, uint32_t index, Is<std::span<const T>> values)
{
    const auto at = detail::locate(b, c, f.table, index);
    if (!at || !c.has(f.need))
        return false;
    const uint32_t to = detail::slot(b, *at + f.pointer);
    const uint64_t room = c.room(f.room);
    if (to == 0 && room > 0)
        return false;
    const uint64_t n = std::min<uint64_t>(values.size(), room);
    for (uint64_t k = 0; k < n; ++k)
        if (!writeValue<T>(b, uint64_t(to) + k * Value<T>::size, values[k]))
            return false;
    return true;
}
// One entry below the stored count.
template <class T>
bool set(bytes::MutableBytes b, const Context& c, Entries<T> f, uint32_t index, uint32_t entry,
         const Is<T>& v)
{
    const auto at = detail::locate(b, c, f.table, index);
    if (!at || !c.has(f.need))
        return false;
    const uint32_t to = detail::slot(b, *at + f.pointer);
    if (to == 0 || entry >= detail::slot(b, f.countInHead ? f.count : *at + f.count))
        return false;
    return writeValue<T>(b, uint64_t(to) + uint64_t(entry) * Value<T>::size, v);
}

namespace detail {
inline std::optional<uint64_t> doubleAt(bytes::Bytes b, const Context& c, const Doubles& f, uint32_t index,
                                        uint32_t offset)
{
    if (offset % 8 != 0 || uint64_t(offset) + 8 > f.end || (f.hole != 0 && offset == f.hole))
        return std::nullopt;
    const auto at = locate(b, c, f.table, index);
    return at ? std::optional<uint64_t>(*at + offset) : std::nullopt;
}
} // namespace detail

inline std::optional<double> get(bytes::Bytes b, const Context& c, const Doubles& f, uint32_t index,
                                 uint32_t offset)
{
    const auto at = detail::doubleAt(b, c, f, index, offset);
    return at ? readValue<double>(b, *at) : std::nullopt;
}
inline bool set(bytes::MutableBytes b, const Context& c, const Doubles& f, uint32_t index, uint32_t offset,
                double v)
{
    const auto at = detail::doubleAt(b, c, f, index, offset);
    return at && writeValue<double>(b, *at, v);
}

// Plain sections (no pointer slots, no sections, no rooms): e.g. the device information's records.
template <class T> T get(bytes::Bytes b, Scalar<T> f)
{
    return get(b, Context{}, f);
}
template <class T> bool set(bytes::MutableBytes b, Scalar<T> f, const Is<T>& v)
{
    return set(b, Context{}, f, v);
}
template <class T, uint32_t N> std::optional<T> get(bytes::Bytes b, Fixed<T, N> f, uint32_t i)
{
    return get(b, Context{}, f, i);
}
template <class T, uint32_t N> bool set(bytes::MutableBytes b, Fixed<T, N> f, uint32_t i, const Is<T>& v)
{
    return set(b, Context{}, f, i, v);
}
template <uint32_t N> std::string get(bytes::Bytes b, CharArray<N> f)
{
    return get(b, Context{}, f);
}
template <uint32_t N> bool set(bytes::MutableBytes b, CharArray<N> f, std::string_view v)
{
    return set(b, Context{}, f, v);
}

// ---------------------------------------------------------------------------------------------------
// The same accessor as members of a record that owns its bytes. The record provides
//   bytes::Bytes fieldBytes() const;  bytes::MutableBytes fieldBytes();  Context fieldContext() const;
// and befriends Fields<itself>.

template <class R> class Fields {
public:
    template <class T> T get(Scalar<T> f) const { return records::get(b(), c(), f); }
    template <class T> bool set(Scalar<T> f, const Is<T>& v) { return records::set(mb(), c(), f, v); }

    template <class T, uint32_t N> std::optional<T> get(Fixed<T, N> f, uint32_t i) const
    {
        return records::get(b(), c(), f, i);
    }
    template <class T, uint32_t N> bool set(Fixed<T, N> f, uint32_t i, const Is<T>& v)
    {
        return records::set(mb(), c(), f, i, v);
    }

    template <uint32_t N> std::string get(CharArray<N> f) const { return records::get(b(), c(), f); }
    template <uint32_t N> bool set(CharArray<N> f, std::string_view v)
    {
        return records::set(mb(), c(), f, v);
    }

    template <class T> Array<T> get(PerElement<T> f) const { return records::get(b(), c(), f); }
    template <class T> bool set(PerElement<T> f, uint32_t element, const Is<T>& v)
    {
        return records::set(mb(), c(), f, element, v);
    }

    template <class T> std::optional<T> get(Record<T> f, uint32_t index) const
    {
        return records::get(b(), c(), f, index);
    }
    template <class T> bool set(Record<T> f, uint32_t index, const Is<T>& v)
    {
        return records::set(mb(), c(), f, index, v);
    }

    template <class T> Array<T> get(Entries<T> f, uint32_t index = 0) const
    {
        return records::get(b(), c(), f, index);
    }
    template <class T> bool set(Entries<T> f, uint32_t index, Is<std::span<const T>> values)
    {
        return records::set(mb(), c(), f, index, values);
    }
    template <class T> bool set(Entries<T> f, uint32_t index, uint32_t entry, const Is<T>& v)
    {
        return records::set(mb(), c(), f, index, entry, v);
    }

    std::optional<double> get(const Doubles& f, uint32_t index, uint32_t offset) const
    {
        return records::get(b(), c(), f, index, offset);
    }
    bool set(const Doubles& f, uint32_t index, uint32_t offset, double v)
    {
        return records::set(mb(), c(), f, index, offset, v);
    }

private:
    bytes::Bytes b() const { return static_cast<const R&>(*this).fieldBytes(); }
    bytes::MutableBytes mb() { return static_cast<R&>(*this).fieldBytes(); }
    Context c() const { return static_cast<const R&>(*this).fieldContext(); }
};

} // namespace records
