/*
 * Writes a recording to disk as numbered files and builds the device information that each of them
 * carries. The first record opens a file under its hidden name, with the device information placed
 * behind the space left for the header. Records then follow at m_end, while their places and times
 * collect in m_index. finish writes that index behind the last record, then the header, and
 * renames the file at the very end. add calls finish itself when a limit is reached, and the
 * destructor calls it for a file still open.
 */
#include "sim/qw750/RecordWriter.h"

#include "sim/ByteWriter.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim::qw750 {

namespace {

// pwrite takes its position as an argument, so finish can go back to offset 0 for the header
// without seeking. After a short write, data, size and offset move on together and the loop writes
// the rest.
bool WriteAll(int fd, std::uint64_t offset, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, since retrying a write that makes no progress could loop
        // forever.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Stores eight 16-bit fields, low byte first: the year 2024 (0x07E8) becomes E8 07. These 16 bytes
// and the two words before them fill the 24-byte index entry.
void PutTime(ByteWriter& w, std::size_t at, const RecordWriter::Time& t)
{
    const std::uint16_t fields[] = {t.year, t.month, t.weekday, t.day, t.hour, t.minute, t.second, t.ms};
    for (std::size_t i = 0; i < 8; ++i) {
        w.u8(at + 2 * i, static_cast<std::uint8_t>(fields[i]));
        w.u8(at + 2 * i + 1, static_cast<std::uint8_t>(fields[i] >> 8));
    }
}

} // namespace

RecordWriter::Time RecordWriter::Time::Now()
{
    return At(std::chrono::system_clock::now());
}

RecordWriter::Time RecordWriter::Time::At(std::chrono::system_clock::time_point now)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // std::tm holds nothing below a second, so the milliseconds come from the time since the
    // epoch: 1700000000123 ms leaves 123.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    Time t;
    t.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    t.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    t.weekday = static_cast<std::uint16_t>(local.tm_wday);
    t.day = static_cast<std::uint16_t>(local.tm_mday);
    t.hour = static_cast<std::uint16_t>(local.tm_hour);
    t.minute = static_cast<std::uint16_t>(local.tm_min);
    t.second = static_cast<std::uint16_t>(local.tm_sec);
    t.ms = static_cast<std::uint16_t>(ms);
    return t;
}

RecordWriter::RecordWriter(std::string folder, std::string name, std::uint64_t limitBytes,
                           std::vector<std::uint8_t> deviceInfo, std::uint32_t recordsPerFile)
    : m_folder(std::move(folder)), m_name(std::move(name)), m_limit(limitBytes),
      m_recordsPerFile(recordsPerFile), m_deviceInfo(std::move(deviceInfo))
{
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
}

RecordWriter::~RecordWriter()
{
    // A destructor cannot return the message, so a caller that must know whether the last file was
    // completed has to call finish first.
    std::string ignored;
    finish(ignored);
}

std::string RecordWriter::path(bool hidden) const
{
    char number[16];
    std::snprintf(number, sizeof number, "_%04d.qwd", m_number);
    return m_folder + (hidden ? "." : "") + m_name + number;
}

bool RecordWriter::open(std::string& error)
{
    // Counting up before the file is created starts the names at _0001, and a failed attempt uses
    // up its number.
    ++m_number;
    m_fd.reset(::open(path(true).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!m_fd) {
        error = "cannot create " + path(true) + ": " + std::strerror(errno);
        return false;
    }
    m_index.clear();
    // The first record goes behind the header and the device information. Seven elements without a
    // motor give 3939 bytes of information, so that record starts at 4387.
    m_end = kHeaderSize + m_deviceInfo.size();
    if (!WriteAll(m_fd.get(), kHeaderSize, m_deviceInfo.data(), m_deviceInfo.size())) {
        error = "cannot write " + path(true) + ": " + std::strerror(errno);
        m_fd.reset();
        return false;
    }
    return true;
}

bool RecordWriter::add(std::span<const std::uint8_t> record, const Time& time, std::string& error)
{
    // With a record count set, the byte limit is not consulted. Otherwise the sum is the size the
    // finished file would have with this record, its index entry included.
    const std::uint64_t grows = record.size() + kIndexEntrySize;
    const bool full = m_recordsPerFile != 0 ? m_index.size() >= m_recordsPerFile
                                            : m_end + m_index.size() * kIndexEntrySize + grows > m_limit;
    if (m_fd && !m_index.empty() && full)
        if (!finish(error))
            return false;
    if (!m_fd && !open(error))
        return false;
    // Offsets and lengths are stored in 32 bits, so this holds whichever limit is in use, and it
    // counts the index still to be written.
    if (m_end + grows + m_index.size() * kIndexEntrySize > 0xFFFFFFFFull) {
        error = "a record file cannot grow past 4 GiB";
        return false;
    }
    if (!WriteAll(m_fd.get(), m_end, record.data(), record.size())) {
        error = "cannot write " + path(true) + ": " + std::strerror(errno);
        return false;
    }
    // Only a completely written record is indexed and moves m_end. After a failed write the next
    // record therefore overwrites the partial bytes.
    m_index.push_back({static_cast<std::uint32_t>(m_end), static_cast<std::uint32_t>(record.size()), time});
    m_end += record.size();
    return true;
}

bool RecordWriter::finish(std::string& error)
{
    if (!m_fd)
        return true;
    std::vector<std::uint8_t> index(m_index.size() * kIndexEntrySize);
    ByteWriter iw(index);
    for (std::size_t i = 0; i < m_index.size(); ++i) {
        iw.u32(i * kIndexEntrySize, m_index[i].offset);
        iw.u32(i * kIndexEntrySize + 4, m_index[i].length);
        PutTime(iw, i * kIndexEntrySize + 8, m_index[i].time);
    }
    std::vector<std::uint8_t> header(kHeaderSize);
    ByteWriter hw(header);
    hw.u32(0, kMagic);
    hw.u32(4, 2);
    hw.u32(60, static_cast<std::uint32_t>(m_deviceInfo.size()));
    hw.u32(440, static_cast<std::uint32_t>(m_index.size()));
    // m_end has not moved since the last record, so it is the offset at which the index starts.
    hw.u32(444, static_cast<std::uint32_t>(m_end));
    const bool written = WriteAll(m_fd.get(), m_end, index.data(), index.size()) &&
                         WriteAll(m_fd.get(), 0, header.data(), header.size()) && ::fsync(m_fd.get()) == 0;
    // The descriptor is given up on failure as well: the next add then opens a new file, and open
    // clears the entries of the lost one.
    m_fd.reset();
    if (!written || ::rename(path(true).c_str(), path(false).c_str()) != 0) {
        error = "cannot complete " + path(false) + ": " + std::strerror(errno);
        ::unlink(path(true).c_str());
        return false;
    }
    m_files.push_back(path(false));
    m_index.clear();
    return true;
}

// ---- Device information

namespace {

constexpr std::uint32_t kInfoMagic = 0x11223344;
constexpr std::size_t kBlockHeader = 28;

// Appends one block: seven header words, then the data. Both stored positions count from the start
// of the blob, not of the file: after a first block of 28 + 84 = 112 bytes, the next one's data
// starts at 140.
void PutBlock(std::vector<std::uint8_t>& blob, std::uint32_t type, const std::vector<std::uint8_t>& data,
              std::uint32_t count)
{
    const std::size_t at = blob.size();
    blob.resize(at + kBlockHeader + data.size());
    ByteWriter w(blob);
    const std::size_t dataOffset = at + kBlockHeader;
    w.u32(at + 0, kInfoMagic);
    w.u32(at + 4, type);
    w.u32(at + 8, static_cast<std::uint32_t>(dataOffset + data.size())); // the next block
    w.u32(at + 12, 16);
    w.u32(at + 16, static_cast<std::uint32_t>(data.size()));
    w.u32(at + 20, count);
    w.u32(at + 24, static_cast<std::uint32_t>(dataOffset));
    std::memcpy(blob.data() + dataOffset, data.data(), data.size());
}

} // namespace

std::vector<std::uint8_t> DeviceInfoBlob(const DeviceInfoSettings& s)
{
    // Section sizes of the instrument's records.
    constexpr std::size_t kGeneral = 84, kElement = 184, kMeasure = 28, kConfig = 1856, kGroup = 296;
    constexpr std::pair<std::uint32_t, std::size_t> kFixedTail[] = {
        {6, 20}, {7, 112}, {8, 20}, {9, 52}, {10, 227}};
    const std::uint32_t motors = s.motor ? 1 : 0;

    std::vector<std::uint8_t> general(kGeneral);
    ByteWriter g(general);
    g.u32(20, s.elements);
    g.u32(24, s.elements);
    g.u32(28, motors);
    g.u32(32, s.elements / 2);

    std::vector<std::uint8_t> measure(kMeasure);
    ByteWriter m(measure);
    m.u32(0, s.intervalMs);
    m.u8(11, s.storageMode);
    m.u32(20, s.fftPoints);
    m.u32(24, s.fftRate);

    std::vector<std::uint8_t> config(kConfig);
    // One common harmonic setting, orders 1 to 50.
    ByteWriter c(config);
    c.u8(1841, 1);
    c.u32(1844, 50);

    std::vector<std::uint8_t> elements(kElement * s.elements);
    ByteWriter e(elements);
    for (std::uint32_t i = 0; i < s.elements; ++i) {
        const std::size_t at = kElement * i;
        // The per-element lists may be shorter than the element count: an element without an entry
        // is taken as installed, with 600 V, 5 A and wiring 0.
        const bool installed = i < s.installed.size() ? s.installed[i] != 0 : true;
        const float u = i < s.voltageRange.size() ? s.voltageRange[i] : 600.0f;
        const float a = i < s.currentRange.size() ? s.currentRange[i] : 5.0f;
        e.u32(at + 0, installed ? 0u : 0xFFFFFFFFu);
        e.f32(at + 4, u);
        e.f32(at + 8, a);
        e.f32(at + 16, 1.5f);
        e.f32(at + 20, 0.01f);
        e.u32(at + 32, static_cast<std::uint32_t>(i < s.wiring.size() ? s.wiring[i] : 0));
        e.f64(at + 64, 1.0);
        e.f64(at + 72, 1.0);
        e.f64(at + 80, 1.0);
        // The two ranges are stored a second time as doubles, from the same values as the floats
        // above, so both copies must change together.
        e.f64(at + 152, u);
        e.f64(at + 160, a);
    }

    std::vector<std::uint8_t> blob;
    PutBlock(blob, 1, general, 1);
    PutBlock(blob, 3, measure, 1);
    PutBlock(blob, 4, config, 1);
    PutBlock(blob, 2, elements, s.elements);
    if (motors) {
        std::vector<std::uint8_t> group(kGroup);
        PutBlock(blob, 5, group, motors);
    }
    // These sections are written as zeros, and only their types and sizes carry meaning here.
    for (const auto& [type, size] : kFixedTail)
        PutBlock(blob, type, std::vector<std::uint8_t>(size), 1);
    return blob;
}

} // namespace sim::qw750
