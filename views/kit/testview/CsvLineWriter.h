#pragma once

// Writes a CSV file line by line in the system's ANSI code page (GBK), each line ended by one line feed,
// as the instrument's own tools read the suite's exports. The writer only reports: a failed write returns
// false and the caller tells the user (kWriteFailedText) and stops; nothing is retried.

#include "base/bytes/File.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lvrt {

// The text the callers show when a line could not be written.
inline constexpr const wchar_t* kWriteFailedText = L"写入文件失败";

class CsvLineWriter {
public:
    // Creates the file (an existing one is replaced from the start); nullopt when it cannot be created.
    static std::optional<CsvLineWriter> Create(const std::string& path);

    // Appends the line (without its line feed) converted to GBK, then "\n". False when not all bytes were
    // written.
    bool WriteLine(const std::wstring& line);
    // Appends 8-bit text as it stands (ASCII numbers need no conversion), then "\n".
    bool WriteRawLine(const std::string& line);
    bool Close() { return m_file.close(); }
    uint64_t bytesWritten() const { return m_offset; }

private:
    explicit CsvLineWriter(bytes::File file) : m_file(std::move(file)) {}
    bytes::File m_file;
    uint64_t m_offset = 0;
};

} // namespace lvrt
