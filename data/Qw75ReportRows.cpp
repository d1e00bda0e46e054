/*
 * Packs table cells into large shared blocks, UTF-8 characters in one set and cell end offsets in
 * another, and decodes them to wide strings on request. Begin points a row at the first free
 * character and offset, and Append encodes each cell straight behind the row's last one, moving
 * the row's run to a fresh block when the newest is too full. Assign has to come first, since it
 * makes the rows that Begin can open.
 */
#include "data/Qw75ReportRows.h"

#include <algorithm>
#include <stdexcept>

namespace data {

namespace {

// 256 KiB each: a recording of 100000 frames of twenty cells fills about a hundred blocks.
constexpr size_t kTextBlock = size_t{1} << 18;
constexpr size_t kEndBlock = size_t{1} << 16;

// The encoding of bytes::AppendUtf8, into a buffer already long enough.
char* PutUtf8(char* out, std::wstring_view text)
{
    for (const wchar_t w : text) {
        const auto c = static_cast<uint32_t>(w);
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | (c >> 18));
            *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring Widen(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the length: for 0xC2 0xB0, 0xC2 >> 5 is 6, so two bytes, and
        // 0x02 << 6 | 0x30 gives 0xB0.
        const size_t n = c < 0x80 ? 1 : c >> 5 == 6 ? 2 : c >> 4 == 14 ? 3 : 4;
        uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < n && i + k < text.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += static_cast<wchar_t>(cp);
        i += n;
    }
    return out;
}

} // namespace

std::wstring ReportRow::Text(size_t i) const
{
    return Widen((*this)[i]);
}

std::vector<std::wstring> ReportRow::Texts() const
{
    std::vector<std::wstring> texts;
    texts.reserve(m_count);
    for (size_t i = 0; i < m_count; ++i)
        texts.push_back(Text(i));
    return texts;
}

bool operator==(const ReportRow& row, const std::vector<std::wstring>& texts)
{
    return row.Texts() == texts;
}

template <class T> void ReportRows::Blocks<T>::Clear()
{
    blocks.clear();
    blocks.shrink_to_fit();
    next = nullptr;
    left = 0;
}

template <class T> T* ReportRows::Blocks<T>::Reserve(T* run, size_t used, size_t more, size_t blockSize)
{
    if (left >= more)
        return run;
    // A row is one run: it moves whole to a block with room for at least as much again.
    const size_t size = std::max(blockSize, 2 * (used + more));
    // Older blocks are kept because finished rows still point into them; the space left free in
    // them is not used again.
    blocks.push_back(std::make_unique_for_overwrite<T[]>(size));
    T* moved = blocks.back().get();
    std::copy_n(run, used, moved);
    next = moved + used;
    left = size - used;
    return moved;
}

void ReportRows::Assign(size_t count)
{
    m_text.Clear();
    m_ends.Clear();
    // The open row is a pointer into m_rows, so it must not outlive the rows dropped below; until
    // the next Begin, Append does nothing.
    m_open = nullptr;
    m_rows.clear();
    m_rows.resize(count);
}

void ReportRows::Clear()
{
    m_text.Clear();
    m_ends.Clear();
    m_open = nullptr;
    m_rows.clear();
    m_rows.shrink_to_fit();
}

void ReportRows::Begin(size_t row)
{
    // A row outside the table leaves none open, so its cells are dropped instead of joining the
    // row begun before.
    m_open = row < m_rows.size() ? &m_rows[row] : nullptr;
    if (m_open)
        *m_open = {m_text.next, m_ends.next, 0};
}

void ReportRows::Append(std::wstring_view cell)
{
    if (!m_open)
        return;
    const uint32_t count = m_open->count;
    // Ends count from the row's first character, so they hold when the text moves: cells "ab" and
    // "c" store 2 and 3, and the next cell starts at 3.
    const uint32_t used = count == 0 ? 0 : m_open->ends[count - 1];
    // Room for the longest encoding, so that one pass both encodes and counts.
    const size_t most = 4 * cell.size();
    if (m_text.left < most)
        m_open->text = m_text.Reserve(m_open->text, used, most, kTextBlock);
    // Text and ends fill up at different rates, so either run may change blocks without the other.
    if (m_ends.left == 0)
        m_open->ends = m_ends.Reserve(m_open->ends, count, 1, kEndBlock);
    const auto size = static_cast<size_t>(PutUtf8(m_text.next, cell) - m_text.next);
    m_text.next += size;
    m_text.left -= size;
    *m_ends.next++ = used + static_cast<uint32_t>(size);
    --m_ends.left;
    ++m_open->count;
}

ReportRow ReportRows::at(size_t row) const
{
    // operator[] does not check its index, so the bound is tested here first.
    if (row >= m_rows.size())
        throw std::out_of_range("ReportRows::at");
    return (*this)[row];
}

} // namespace data
