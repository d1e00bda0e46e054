#include "data/Qw75ReportRows.h"

#include <stdexcept>

namespace data {

namespace {

// 256 KiB each: a recording of 100000 frames of twenty cells fills a few hundred blocks.
constexpr size_t kTextBlock = size_t{1} << 16;
constexpr size_t kViewBlock = size_t{1} << 14;

} // namespace

template <class T> void ReportRows::Blocks<T>::Clear()
{
    blocks.clear();
    blocks.shrink_to_fit();
    next = nullptr;
    left = 0;
}

template <class T> T* ReportRows::Blocks<T>::Grow(size_t size, size_t minimum)
{
    const size_t n = std::max(size, minimum);
    blocks.push_back(std::make_unique_for_overwrite<T[]>(n));
    next = blocks.back().get();
    left = n;
    return next;
}

void ReportRows::Assign(size_t count)
{
    m_text.Clear();
    m_views.Clear();
    m_open = nullptr;
    m_rows.clear();
    m_rows.resize(count);
}

void ReportRows::Clear()
{
    m_text.Clear();
    m_views.Clear();
    m_open = nullptr;
    m_rows.clear();
    m_rows.shrink_to_fit();
}

void ReportRows::Begin(size_t row)
{
    m_open = row < m_rows.size() ? &m_rows[row] : nullptr;
    if (m_open)
        *m_open = {m_views.next, 0};
}

void ReportRows::Append(std::wstring_view cell)
{
    if (!m_open)
        return;
    const wchar_t* text = nullptr;
    if (!cell.empty()) {
        if (m_text.left < cell.size())
            m_text.Grow(cell.size(), kTextBlock);
        text = std::copy(cell.begin(), cell.end(), m_text.next) - cell.size();
        m_text.next += cell.size();
        m_text.left -= cell.size();
    }
    // A row's views are one run: when the block is full, the open row moves to a new one, which leaves
    // room for at least as many cells again.
    if (m_views.left == 0) {
        const size_t count = m_open->count;
        std::wstring_view* moved = m_views.Grow(2 * (count + 1), kViewBlock);
        std::copy_n(m_open->first, count, moved);
        m_open->first = moved;
        m_views.next += count;
        m_views.left -= count;
    }
    *m_views.next++ = std::wstring_view(text, cell.size());
    --m_views.left;
    ++m_open->count;
}

ReportRow ReportRows::at(size_t row) const
{
    if (row >= m_rows.size())
        throw std::out_of_range("ReportRows::at");
    return (*this)[row];
}

} // namespace data
