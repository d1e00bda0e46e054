#pragma once

// The text cells of a report's frame table, one row per frame. A long recording gives millions of short
// cells; kept as one string each, every cell would cost an allocation when it is made and a free when the
// table goes. Here the characters of all cells share large blocks, and so do the cells' views, one
// allocation per block: a row is a run of views into the character blocks.
//
// Rows are filled one at a time: Begin a row, then Append its cells. A row can be begun in any order, and a
// row begun again starts empty. The views a row gives stay valid until Assign, Clear or destruction.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace data {

// One row's cells, in order.
class ReportRow : public std::span<const std::wstring_view> {
public:
    using std::span<const std::wstring_view>::span;

    // The cells as strings of their own (for a copy that outlives the table).
    std::vector<std::wstring> Texts() const { return {begin(), end()}; }

    friend bool operator==(const ReportRow& row, const std::vector<std::wstring>& texts)
    {
        return row.size() == texts.size() && std::equal(row.begin(), row.end(), texts.begin());
    }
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
    // Adds one cell to the row begun last; nothing without one.
    void Append(std::wstring_view cell);

    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    ReportRow operator[](size_t row) const { return {m_rows[row].first, m_rows[row].count}; }
    // Throws std::out_of_range for a row outside the table.
    ReportRow at(size_t row) const;
    ReportRow back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Range {
        std::wstring_view* first = nullptr;
        size_t count = 0;
    };
    template <class T> struct Blocks {
        std::vector<std::unique_ptr<T[]>> blocks;
        T* next = nullptr; // the first free element of the newest block
        size_t left = 0;   // free elements from next on
        void Clear();
        // A new block of at least size elements (and never fewer than minimum).
        T* Grow(size_t size, size_t minimum);
    };

    std::vector<Range> m_rows;
    Range* m_open = nullptr; // the row Begin started
    Blocks<wchar_t> m_text;
    Blocks<std::wstring_view> m_views;
};

} // namespace data
