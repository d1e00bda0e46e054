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
// - The buffer lives on the heap, or in a block lent by a BlockSource (a reader's bounded pool) when the
//   record is built with CreateIn: the block goes back to its source when the record dies. Moving such a
//   record moves the block; copying it gives a heap copy. The source must outlive its records.
// - An Array<T> looks into the record's buffer: it stays valid while the record lives and is not
//   re-laid out (assign, load, move). Copy values out (toVector) to keep them longer.

#include "base/bytes/Codec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace records {

// Lends blocks of memory for record buffers (a frame reader's pool). Take gives a block of at least
// `size` bytes aligned for any record value, or null when there is no room; Give takes it back.
class BlockSource {
public:
    virtual uint8_t* Take(uint64_t size) = 0;
    virtual void Give(uint8_t* block) = 0;

protected:
    ~BlockSource() = default;
};

// The byte buffer of one record: a heap vector, or a block borrowed from a BlockSource.
class Storage {
public:
    Storage() = default;
    Storage(size_t size, uint8_t value) : m_heap(size, value) {}
    Storage(const Storage& other) : m_heap(other.begin(), other.end()) {}
    Storage(Storage&& other) noexcept { steal(other); }
    Storage& operator=(const Storage& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    Storage& operator=(Storage&& other) noexcept
    {
        if (this != &other) {
            release();
            steal(other);
        }
        return *this;
    }
    ~Storage() { release(); }

    // Replaces the buffer with `size` zero bytes taken from source; false (nothing changed) when the
    // source has no room.
    bool assignFrom(BlockSource& source, uint64_t size)
    {
        uint8_t* block = source.Take(size);
        if (!block)
            return false;
        std::memset(block, 0, static_cast<size_t>(size));
        release();
        m_source = &source;
        m_block = block;
        m_size = static_cast<size_t>(size);
        return true;
    }
    // The vector operations the records use. A borrowed buffer keeps its block when the size stays; a new
    // size is asked of the same source first and moves to the heap when the source has no room.
    void assign(size_t size, uint8_t value)
    {
        if (!reshape(size, false))
            m_heap.assign(size, value);
        else
            std::fill(begin(), end(), value);
    }
    template <class It> void assign(It first, It last)
    {
        const auto n = static_cast<size_t>(std::distance(first, last));
        if (!reshape(n, false))
            m_heap.assign(first, last);
        else
            std::copy(first, last, begin());
    }
    void resize(size_t size)
    {
        if (!reshape(size, true))
            m_heap.resize(size);
    }

    uint8_t* data() { return m_source ? m_block : m_heap.data(); }
    const uint8_t* data() const { return m_source ? m_block : m_heap.data(); }
    size_t size() const { return m_source ? m_size : m_heap.size(); }
    bool empty() const { return size() == 0; }
    uint8_t* begin() { return data(); }
    uint8_t* end() { return data() + size(); }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + size(); }
    // True while the buffer is a block of a BlockSource.
    bool borrowed() const { return m_source != nullptr; }

private:
    // For a borrowed buffer: true when it is now `size` bytes in a block of its source (contents kept up
    // to the shorter size when keep is set); false when the buffer is (now) on the heap.
    bool reshape(size_t size, bool keep)
    {
        if (!m_source)
            return false;
        if (size == m_size)
            return true;
        BlockSource& source = *m_source;
        if (uint8_t* block = source.Take(size)) {
            std::memset(block, 0, size);
            if (keep)
                std::memcpy(block, m_block, std::min(size, m_size));
            source.Give(m_block);
            m_block = block;
            m_size = size;
            return true;
        }
        std::vector<uint8_t> heap(size, 0);
        if (keep)
            std::memcpy(heap.data(), m_block, std::min(size, m_size));
        release();
        m_heap = std::move(heap);
        return false;
    }
    void release()
    {
        if (m_source)
            m_source->Give(m_block);
        m_source = nullptr;
        m_block = nullptr;
        m_size = 0;
    }
    void steal(Storage& other)
    {
        m_heap = std::move(other.m_heap);
        other.m_heap.clear();
        m_source = std::exchange(other.m_source, nullptr);
        m_block = std::exchange(other.m_block, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }

    std::vector<uint8_t> m_heap;
    BlockSource* m_source = nullptr;
    uint8_t* m_block = nullptr;
    size_t m_size = 0;
};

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
