#include "views/PMTabulon/core/PmMultiFileReader.h"

#include <algorithm>
#include <fstream>

namespace pmtabulon {

namespace {
// Allowed deviation of the gap between two segments from the expected step.
constexpr int64_t kSegmentTolerance = 10000;
// Header columns of a usable file: date, time and at least one value.
constexpr size_t kMinColumns = 3;

// True for a file written in UTF-16 (what spreadsheet programs save as "Unicode text"), told by its
// byte-order mark or, without one, by its byte pattern in the first 512 bytes: the file's text is the
// columns' Latin names, digits and separators, each a code unit with one NUL byte, so at least half of
// the code units have a NUL at the same place (the second byte little-endian, the first big-endian) and
// hardly any at the other. The instrument's code page and UTF-8 hold no such pattern; a stray NUL in
// such a file (a cut write, a byte the meter sent) leaves it theirs.
bool WrittenInUtf16(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char start[512];
    in.read(start, sizeof start);
    const auto got = static_cast<size_t>(in.gcount());
    if (got >= 2 &&
        ((start[0] == '\xFF' && start[1] == '\xFE') || (start[0] == '\xFE' && start[1] == '\xFF')))
        return true;
    const size_t units = got / 2;
    size_t first = 0, second = 0; // NULs in the first and the second byte of each code unit
    for (size_t u = 0; u < units; ++u) {
        first += start[2 * u] == '\0' ? 1 : 0;
        second += start[2 * u + 1] == '\0' ? 1 : 0;
    }
    const size_t most = std::max(first, second), least = std::min(first, second);
    return units >= 2 && most * 2 >= units && least * 8 <= units;
}
} // namespace

std::shared_ptr<PM_data_file> PM_mutil_file_reader::File(const std::string& path)
{
    auto& file = m_cache[path];
    if (!file)
        file = std::make_shared<PM_data_file>(path, !KeepsFilesMapped());
    return file;
}

int PM_mutil_file_reader::Open(const std::vector<std::string>& paths)
{
    m_tolerance = kSegmentTolerance;
    // Before the continuity test, which would read such a file's times as a gap.
    for (const std::string& path : paths)
        if (WrittenInUtf16(path)) {
            m_failure = path + ": 文件为UTF-16编码(Unicode文本),请以仪器的编码或UTF-8保存后再加载";
            return tabulon::kReaderCannotOpen;
        }
    if (const int checked = CheckFileList(paths); checked != tabulon::kReaderOk)
        return checked;
    for (size_t k = 0; k < m_files.size(); ++k) {
        const auto file = File(m_files[k]);
        file->Rewind();
        std::vector<std::string> names;
        file->ReadHeader(names);
        if (names.size() < kMinColumns) {
            file->Unmap();
            return tabulon::kReaderEmptyHeader;
        }
        if (k == 0)
            m_header = names;
        else if (names != m_header) {
            file->Unmap();
            return tabulon::kReaderHeaderMismatch;
        }
        m_frameCount += static_cast<uint32_t>(file->DataLines());
        file->Unmap();
    }
    return tabulon::kReaderOk;
}

int64_t PM_mutil_file_reader::GetExpectedGap(const std::string& path)
{
    const auto file = File(path);
    file->Rewind();
    PMCsvRecord record;
    int64_t sum = 0;
    int64_t differences = 0;
    if (file->HasMore() && file->ReadRecord(record)) {
        int64_t previous = tabulon::SystemTimeToMilliseconds(record.time);
        for (int k = 0; k < 10 && file->HasMore(); ++k) {
            file->ReadRecord(record);
            const int64_t now = tabulon::SystemTimeToMilliseconds(record.time);
            sum += now - previous;
            previous = now;
            ++differences;
        }
    }
    file->Unmap();
    return differences > 0 ? sum / differences + 1000 : 1000;
}

int64_t PM_mutil_file_reader::FileTime(const std::string& path, bool last)
{
    const auto file = File(path);
    file->Rewind();
    const size_t lines = file->DataLines();
    int64_t time = 0;
    if (lines > 0) {
        if (last)
            file->SeekLine(lines);
        PMCsvRecord record;
        file->ReadRecord(record);
        time = tabulon::SystemTimeToMilliseconds(record.time);
    }
    file->Unmap();
    return time;
}

int64_t PM_mutil_file_reader::GetFileStartTime(const std::string& path)
{
    return FileTime(path, false);
}

int64_t PM_mutil_file_reader::GetFileEndTime(const std::string& path)
{
    return FileTime(path, true);
}

void PM_mutil_file_reader::RestartSequential()
{
    if (m_currentFile >= 0)
        File(m_files[static_cast<size_t>(m_currentFile)])->Unmap();
    m_framesRead = 0;
    m_currentFile = -1;
    m_framesThrough = 0;
}

void PM_mutil_file_reader::ReadNextFrame(PMCsvRecord& record)
{
    if (m_framesRead >= m_frameCount)
        return;
    if (m_framesRead < m_framesThrough) {
        File(m_files[static_cast<size_t>(m_currentFile)])->ReadRecord(record);
    } else {
        if (m_currentFile >= 0)
            File(m_files[static_cast<size_t>(m_currentFile)])->Unmap();
        std::shared_ptr<PM_data_file> file;
        while (static_cast<size_t>(++m_currentFile) < m_files.size()) {
            file = File(m_files[static_cast<size_t>(m_currentFile)]);
            if (file->DataLines() > 0)
                break;
        }
        if (static_cast<size_t>(m_currentFile) >= m_files.size())
            return;
        file->Rewind();
        m_framesThrough += static_cast<uint32_t>(file->DataLines());
        file->ReadRecord(record);
    }
    ++m_framesRead;
}

void PM_mutil_file_reader::ReadFrameAt(uint32_t n, PMCsvRecord& record)
{
    if (n >= m_frameCount)
        return;
    uint32_t before = 0;
    for (size_t k = 0; k < m_files.size(); ++k) {
        const auto file = File(m_files[k]);
        const auto lines = static_cast<uint32_t>(file->DataLines());
        if (n < before + lines) {
            // Sequential reading of this file goes on where it stood, and keeps its mapping.
            const bool sequential = static_cast<int32_t>(k) == m_currentFile;
            const size_t line = file->Line();
            file->Rewind();
            file->SeekLine(1 + (n - before));
            file->ReadRecord(record);
            if (sequential)
                file->SeekLine(line);
            else
                file->Unmap();
            return;
        }
        before += lines;
    }
}

} // namespace pmtabulon
