/*
 * Turns wide text into 8-bit text and writes each line at a running offset, so lines land back to
 * back.
 */
#include "views/kit/testview/CsvLineWriter.h"

#include "base/TextConvert.h"

namespace lvrt {

std::optional<CsvLineWriter> CsvLineWriter::Create(const std::string& path)
{
    auto file = bytes::File::Open(path, bytes::File::Access::create);
    if (!file)
        return std::nullopt;
    return CsvLineWriter(std::move(*file));
}

bool CsvLineWriter::WriteLine(const std::wstring& line)
{
    return WriteRawLine(Unicode2MBCS(line.c_str()));
}

bool CsvLineWriter::WriteRawLine(const std::string& line)
{
    std::string out = line;
    out += '\n';
    const bytes::Bytes data{reinterpret_cast<const uint8_t*>(out.data()), out.size()};
    if (!m_file.writeAt(m_offset, data))
        return false;
    // Counts the line feed too: "ab" advances it by 3. After a failed write it stays at that
    // line's start.
    m_offset += out.size();
    return true;
}

} // namespace lvrt
