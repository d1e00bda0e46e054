/*
 * Opens a set of picked record files as one sequence of frames, after checking that they belong
 * together. Open goes from the list check to loading the set and then to comparing element counts,
 * and marks the reader opened only when all three pass. The remaining methods answer questions
 * about a single file by opening it through the same record set and reading times from its record
 * index.
 */
#include "views/kit/report/core/Qw75Reader.h"

#include <algorithm>
#include <filesystem>

namespace tabulon {

namespace {

// Gap tolerance between two files of one recording, as for the analysers' recordings.
constexpr int64_t kGapTolerance = 3000;

} // namespace

int64_t RecordTimeToMilliseconds(const data::Qw75RecordTime& time)
{
    // Zeroed first, so that a field not copied below cannot hold a stray value.
    QwFrameTime frame{};
    frame.year = time.year;
    frame.month = time.month;
    frame.day = time.day;
    frame.hour = time.hour;
    frame.minute = time.minute;
    frame.second = time.second;
    frame.milliseconds = time.milliseconds;
    return SystemTimeToMilliseconds(frame);
}

QW75_multi_file_reader::QW75_multi_file_reader() = default;
QW75_multi_file_reader::~QW75_multi_file_reader() = default;

int QW75_multi_file_reader::Open(const IQwInfo* host, const std::vector<std::string>& files)
{
    m_host = host;
    m_tolerance = kGapTolerance;
    const int checked = CheckFileList(files);
    // A damaged file's record times do not read, so among good files it looks like a gap in time, and an
    // empty one is refused before it is read: either is named as the file that does not read.
    if (checked == kReaderNotContinuous || checked == kReaderEmptyFile) {
        m_failure = FirstUnreadableFile(files);
        if (!m_failure.empty())
            return kReaderCannotOpen;
    }
    // A list whose files all read keeps its first result, so a real gap in time is still reported
    // as not continuous.
    if (checked != kReaderOk)
        return checked;
    m_records.keepMapped = KeepsFilesMapped();
    if (!m_records.LoadFileSet(m_files, &m_fileInfo, m_failure))
        return kReaderCannotOpen;
    // Every file of one recording describes the same elements.
    for (size_t k = 1; k < m_files.size(); ++k) {
        // The loop starts at 1 because m_fileInfo already stands for file 0. A file that does not
        // open gives an empty blob, and the test on loader comes first, so Deserialize is not
        // tried on it.
        const auto loader = m_records.OpenFile(m_files[k]);
        CQwInfo info;
        const bytes::Bytes blob = loader ? loader->GetDeviceInfo() : bytes::Bytes{};
        if (!loader || !info.Deserialize(blob.data(), blob.size())) {
            m_failure = m_files[k] + ": the device information does not read";
            return kReaderCannotOpen;
        }
        if (info.ElementCount() != m_fileInfo.ElementCount())
            return kReaderHeaderMismatch;
    }
    m_frameCount = static_cast<uint32_t>(m_records.GetRecordCount());
    // Set last, so that any earlier return leaves IsOpened false.
    m_opened = true;
    return kReaderOk;
}

// Tries the files in the order given and stops at the first failure. A size that cannot be read is
// not taken for an empty file; the probe's Open then supplies the reason.
std::string QW75_multi_file_reader::FirstUnreadableFile(const std::vector<std::string>& files)
{
    for (const std::string& path : files) {
        std::error_code error;
        if (std::filesystem::file_size(path, error) == 0 && !error)
            return path + ": empty file";
        data::CFileLoad_75 probe;
        probe.SetFileName(path);
        if (probe.Open() != 1)
            return path + ": " + probe.GetFailure();
    }
    return {};
}

int QW75_multi_file_reader::FrameCountOf(const std::string& path)
{
    const auto loader = m_records.OpenFile(path);
    return loader ? loader->GetRecordCount() : 0;
}

// The mean of up to ten leading intervals plus one second. For 25 records 500 ms apart, last is
// 10, the sum 5000, and the answer 5000 / 10 + 1000 = 1500. Fewer than two records have no
// interval, which also keeps last from being a zero divisor.
int64_t QW75_multi_file_reader::GetExpectedGap(const std::string& path)
{
    const auto loader = m_records.OpenFile(path);
    if (!loader)
        return 0;
    const int n = loader->GetRecordCount();
    if (n < 2)
        return 1000;
    const int last = std::min(n - 1, 10);
    int64_t sum = 0;
    int64_t previous = 0;
    for (int k = 0; k <= last; ++k) {
        data::Qw75RecordTime time;
        const int64_t now =
            loader->GetRecordIndexInfo(time, static_cast<uint64_t>(k)) ? RecordTimeToMilliseconds(time) : 0;
        if (k > 0)
            sum += now - previous;
        previous = now;
    }
    return sum / last + 1000;
}

// 0 means that no time was found: the file does not open, holds no records, or its index entry
// does not read.
int64_t QW75_multi_file_reader::RecordTimeOf(const std::string& path, bool last)
{
    const auto loader = m_records.OpenFile(path);
    if (!loader || loader->GetRecordCount() == 0)
        return 0;
    data::Qw75RecordTime time;
    const uint64_t index = last ? static_cast<uint64_t>(loader->GetRecordCount() - 1) : 0;
    return loader->GetRecordIndexInfo(time, index) ? RecordTimeToMilliseconds(time) : 0;
}

int64_t QW75_multi_file_reader::GetFileStartTime(const std::string& path)
{
    return RecordTimeOf(path, false);
}

int64_t QW75_multi_file_reader::GetFileEndTime(const std::string& path)
{
    return RecordTimeOf(path, true);
}

} // namespace tabulon
