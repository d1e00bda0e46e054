#pragma once

// The line reader of the instruments' CSV files: the whole file mapped read-only and indexed once by line
// start, lines split in place into field starts without copying. The power-meter recordings and the
// ride-through recordings read through it.
//
// A field ends at the separator or at a CR, a line at its LF. Split gives the starts of the closed fields
// and then the line's end, so field k's text runs from entry k to one byte before entry k + 1; a field that
// no separator closes is not counted (a line without its CR loses its last field). A last line without LF
// is a line of its own.
//
// Threads: one user at a time; the mapping may be dropped between uses (Unmap) and is rebuilt by Remap.

#include "base/bytes/File.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace data {

class csv_reader {
public:
    csv_reader() = default;
    csv_reader(const csv_reader&) = delete;
    csv_reader& operator=(const csv_reader&) = delete;

    // Opens, maps and indexes path (UTF-8). False for an empty path or a file that cannot be opened or
    // mapped; the reader then has no lines.
    bool Open(const std::string& path);

    void SetSeparator(char separator) { m_separator = separator; }

    // Number of lines (a last line without LF included).
    size_t LineCount() const { return m_offsets.empty() ? 0 : m_offsets.size() - 1; }
    size_t LineIndex() const { return m_line; }
    void SetLineIndex(size_t line) { m_line = line; }
    bool HasLines() const { return !m_offsets.empty(); }

    // The line at the index without its LF, advancing the index; false when the index has reached the
    // last line or the file is not mapped.
    bool NextLine(const char** start, size_t* length);
    // Splits the next line: the starts of its closed fields, then its end. False as NextLine.
    bool SplitLine(std::vector<const char*>& fields);

    bool IsMapped() const { return m_view.has_value(); }
    // Drops the view; the file stays open and the index stays.
    void Unmap() { m_view.reset(); }
    // Maps the file again when it was dropped; false when it cannot be.
    bool Remap();

private:
    void BuildIndex();

    std::optional<bytes::File> m_file;
    std::optional<bytes::MappedView> m_view;
    uint64_t m_mappedSize = 0;
    std::vector<uint64_t> m_offsets; // line starts, then the file size
    size_t m_line = 0;
    char m_separator = ',';
    char m_terminator = '\r';
};

} // namespace data
