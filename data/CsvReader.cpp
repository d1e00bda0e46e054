#include "data/CsvReader.h"

#include <cstring>

namespace data {

namespace {
// The index scan looks for LF in windows of this size, never past the end of the file.
constexpr uint64_t kScanWindow = 12288;
} // namespace

bool csv_reader::Open(const std::string& path)
{
    m_offsets.clear();
    m_view.reset();
    m_file.reset();
    m_line = 0;
    if (path.empty())
        return false;
    m_file = bytes::File::Open(path, bytes::File::Access::read);
    if (!m_file)
        return false;
    if (!Remap()) {
        m_file.reset();
        return false;
    }
    BuildIndex();
    return true;
}

bool csv_reader::Remap()
{
    if (m_view)
        return true;
    if (!m_file)
        return false;
    m_view = bytes::MappedView::Map(*m_file);
    if (!m_view)
        return false;
    // The index was built over the size first mapped; a file that changed size since is not read.
    if (!m_offsets.empty() && m_view->size() != m_mappedSize) {
        m_view.reset();
        return false;
    }
    m_mappedSize = m_view->size();
    return true;
}

void csv_reader::BuildIndex()
{
    const uint64_t size = m_view->size();
    const auto* base = reinterpret_cast<const char*>(m_view->bytes().data());
    uint64_t lineStart = 0;
    uint64_t pos = 0;
    while (pos < size) {
        const uint64_t window = size - pos < kScanWindow ? size - pos : kScanWindow;
        const void* hit = std::memchr(base + pos, '\n', static_cast<size_t>(window));
        if (!hit) {
            pos += window;
            continue;
        }
        const uint64_t at = static_cast<uint64_t>(static_cast<const char*>(hit) - base);
        m_offsets.push_back(lineStart);
        lineStart = at + 1;
        pos = at + 1;
    }
    // A last line without LF is a line of its own, not a tail of the one before.
    if (lineStart < size)
        m_offsets.push_back(lineStart);
    m_offsets.push_back(size);
}

bool csv_reader::NextLine(const char** start, size_t* length)
{
    if (!m_view || m_offsets.empty() || m_line + 1 >= m_offsets.size())
        return false;
    const auto* base = reinterpret_cast<const char*>(m_view->bytes().data());
    const uint64_t begin = m_offsets[m_line];
    uint64_t end = m_offsets[m_line + 1];
    if (end > begin && base[end - 1] == '\n')
        --end;
    *start = base + begin;
    *length = static_cast<size_t>(end - begin);
    ++m_line;
    return true;
}

bool csv_reader::SplitLine(std::vector<const char*>& fields)
{
    fields.clear();
    const char* line = nullptr;
    size_t length = 0;
    if (!NextLine(&line, &length))
        return false;
    const char* fieldStart = line;
    for (size_t k = 0; k < length; ++k) {
        if (line[k] == m_separator || line[k] == m_terminator) {
            fields.push_back(fieldStart);
            fieldStart = line + k + 1;
        }
    }
    fields.push_back(line + length);
    return true;
}

} // namespace data
