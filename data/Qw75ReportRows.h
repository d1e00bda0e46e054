#pragma once

// The text cells of a report's frame table, one row per frame, as UTF-8 (as the table keeps them). A long
// recording gives millions of short cells; kept as one string each, every cell would cost an allocation
// when it is made and a free when the table goes, and four bytes a character. Here the cells of a row are
// one run of characters with the end of each cell, and the runs of all rows share large blocks: one
// allocation per block.
//
// Rows are filled one at a time: Begin a row, then Append its cells. A row can be begun in any order, and a
// row begun again starts empty. The texts a row gives stay valid until Assign, Clear or destruction.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace data {

// One row's cells, in order.
class ReportRow {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        std::string_view operator*() const { return (*m_row)[m_at]; }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++m_at;
            return was;
        }
        bool operator==(const const_iterator& other) const = default;

    private:
        friend class ReportRow;
        const_iterator(const ReportRow* row, size_t at) : m_row(row), m_at(at) {}
        const ReportRow* m_row = nullptr;
        size_t m_at = 0;
    };

    ReportRow() = default;
    ReportRow(const char* text, const uint32_t* ends, size_t count)
        : m_text(text), m_ends(ends), m_count(count)
    {
    }

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // Cell i's UTF-8 text.
    std::string_view operator[](size_t i) const
    {
        const uint32_t begin = i == 0 ? 0 : m_ends[i - 1];
        return {m_text + begin, m_ends[i] - begin};
    }
    // Cell i as a wide string.
    std::wstring Text(size_t i) const;
    // Every cell as a wide string (for a copy that outlives the table).
    std::vector<std::wstring> Texts() const;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_count}; }

    friend bool operator==(const ReportRow& row, const std::vector<std::wstring>& texts);

private:
    const char* m_text = nullptr;
    const uint32_t* m_ends = nullptr; // each cell's end, from the row's first character
    size_t m_count = 0;
};

class ReportRows {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ReportRow;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ReportRow;

        const_iterator() = default;
        ReportRow operator*() const { return (*m_rows)[m_at]; }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++m_at;
            return was;
        }
        bool operator==(const const_iterator& other) const = default;

    private:
        friend class ReportRows;
        const_iterator(const ReportRows* rows, size_t at) : m_rows(rows), m_at(at) {}
        const ReportRows* m_rows = nullptr;
        size_t m_at = 0;
    };

    ReportRows() = default;
    ReportRows(const ReportRows&) = delete;
    ReportRows& operator=(const ReportRows&) = delete;

    // Drops every cell and makes count empty rows.
    void Assign(size_t count);
    // Drops every row and cell and gives back their memory.
    void Clear();

    // Starts row (emptying it); the next Appends go to it.
    void Begin(size_t row);
    // Adds one cell to the row begun last (in UTF-8); nothing without one.
    void Append(std::wstring_view cell);

    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    ReportRow operator[](size_t row) const
    {
        const Range& r = m_rows[row];
        return {r.text, r.ends, r.count};
    }
    // Throws std::out_of_range for a row outside the table.
    ReportRow at(size_t row) const;
    ReportRow back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Range {
        char* text = nullptr;
        uint32_t* ends = nullptr;
        uint32_t count = 0;
    };
    template <class T> struct Blocks {
        std::vector<std::unique_ptr<T[]>> blocks;
        T* next = nullptr; // the first free element of the newest block
        size_t left = 0;   // free elements from next on
        void Clear();
        // Makes room for more elements after the run of used elements that starts at run, moving the run to
        // a new block when the newest has too little left; returns where the run now starts.
        T* Reserve(T* run, size_t used, size_t more, size_t blockSize);
    };

    std::vector<Range> m_rows;
    Range* m_open = nullptr; // the row Begin started
    Blocks<char> m_text;
    Blocks<uint32_t> m_ends;
};

} // namespace data
