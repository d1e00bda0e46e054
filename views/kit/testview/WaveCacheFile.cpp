/*
 * Stores test samples in a memory-mapped file divided into one region per channel, and reads them
 * back singly, as statistics or as a CSV export. Creating the cache reserves and maps the file,
 * then lays out the regions; only after that can samples be appended. A curve is first turned into
 * a region number, then region offset plus sample index gives the byte position for the shared
 * Write and Read. The per-region counts decide what is readable, so resetting them empties the
 * cache without touching the file.
 */
#include "views/kit/testview/WaveCacheFile.h"

#include "views/kit/testview/CsvLineWriter.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/winmsg/WinMsg.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>

namespace lvrt {

namespace wm = compat::winmsg;

namespace {

// The instrument tools' layout: 10 MiB unused, then 100 MiB per region in this order of regions.
constexpr uint64_t kBaseOffset = 0xA00000;
// 100 MiB, which is 13107200 samples of 8 bytes.
constexpr uint64_t kRegionBytes = 0x6400000;
constexpr uint64_t kFullLayoutBytes = kBaseOffset + CWaveCacheFile::kRegionCount * kRegionBytes;
// Lists the region number at each place in the file, so region 3 comes last: in the full layout
// region 4 starts at 310 MiB and region 3 at 610 MiB.
constexpr std::array<int, CWaveCacheFile::kRegionCount> kRegionOrder = {0, 1, 2, 4, 5, 6, 3};
constexpr uint32_t kStatisticsChunk = 5000;

// The format must take one %s and then one %u; a text longer than the buffer is cut at 1023 bytes.
std::string Format(const char* format, const std::string& path, unsigned code)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, path.c_str(), code);
    return buffer;
}

} // namespace

// Deletes the file only if CreateWaveCache made it, since m_path is set nowhere else; a file
// merely opened through OpenFile stays on the disk.
CWaveCacheFile::~CWaveCacheFile()
{
    Close();
    if (!m_path.empty()) {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
        m_path.clear();
    }
}

uint64_t CWaveCacheFile::ConfiguredSize()
{
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    const unsigned mib =
        GetPrivateProfileInt("LVRT", "CacheMiB", static_cast<int>(kDefaultCacheMiB), ini.c_str());
    // kDefaultCacheMiB makes the whole expression 64-bit, so 4096 MiB gives 4294967296 and does
    // not wrap to 0.
    return (mib == 0 ? kDefaultCacheMiB : mib) * kMiB;
}

// Always returns false, so that a failing caller can store its text and return in one statement.
bool CWaveCacheFile::Fail(std::string text)
{
    m_lastError = std::move(text);
    return false;
}

bool CWaveCacheFile::OpenFile(const std::string& path, bool create, uint64_t size)
{
    if (m_opened)
        return true;
    // The file stays in a local until the mapping succeeds, so an early return leaves m_file,
    // m_map and m_opened untouched.
    std::optional<bytes::File> file;
    if (create) {
        file = bytes::File::Open(path, bytes::File::Access::create);
        if (!file)
            return Fail(Format("创建文件失败，目标文件%s，LastErrorCode:%u", path, unsigned(errno)));
        // Reserve the blocks now: a mapping written over a disk that has run full faults instead of
        // failing a call.
        const int rc = size ? posix_fallocate(file->fd(), 0, static_cast<off_t>(size)) : EINVAL;
        // posix_fallocate returns its error number and does not set errno, so rc goes into the
        // text. A size of 0 counts as EINVAL, as an empty file cannot be mapped.
        if (rc != 0)
            return Fail(Format("创建映射文件失败，目标文件%s，错误码:%u", path, unsigned(rc)));
        m_fileSize = size;
    } else {
        file = bytes::File::Open(path, bytes::File::Access::readWrite);
        if (!file)
            return Fail(Format("打开文件失败, 目标文件 is %s， LastErrorCode:%u", path, unsigned(errno)));
        const int64_t existing = file->size();
        if (existing <= 0)
            return Fail("文件大小为0，无法打开进行映射操作！");
        m_fileSize = static_cast<uint64_t>(existing);
    }
    // MAP_SHARED carries the writes through to the file; a private mapping would keep them in
    // memory.
    void* map = mmap(nullptr, m_fileSize, PROT_READ | PROT_WRITE, MAP_SHARED, file->fd(), 0);
    if (map == MAP_FAILED) {
        m_fileSize = 0;
        return Fail(Format("创建映射文件失败，目标文件%s，LastErrorCode:%u", path, unsigned(errno)));
    }
    m_map = map;
    m_file = std::move(*file);
    m_opened = true;
    return true;
}

void CWaveCacheFile::Close()
{
    // munmap needs the length that was mapped, so m_fileSize must not change while a mapping
    // exists. The null check lets Close run twice, as it does when the destructor follows an
    // explicit call.
    if (m_map)
        munmap(m_map, m_fileSize);
    m_map = nullptr;
    m_file = bytes::File(bytes::Fd());
    m_opened = false;
    m_writePos = 0;
}

bool CWaveCacheFile::Write(const void* data, uint32_t length, uint32_t* written)
{
    // Cleared first, so every refusal below reports 0 bytes; a write is done whole or not at all.
    if (written)
        *written = 0;
    if (!data)
        return Fail("参数错误: p 不能为 NULL");
    if (!m_opened)
        return Fail("文件未打开，先保证OpenFile被成功调用");
    // With 100 bytes mapped and the position at 96, writing 8 bytes is refused, and after that so
    // is a write of 4 that would still fit.
    if (m_full || m_writePos + length > m_fileSize) {
        // Once a write would have passed the end, the cache is spent for this test.
        m_full = true;
        return Fail("文件大小不够");
    }
    std::memcpy(static_cast<char*>(m_map) + m_writePos, data, length);
    m_writePos += length;
    if (written)
        *written = length;
    return true;
}

bool CWaveCacheFile::Read(void* out, uint32_t length, uint32_t* read)
{
    if (read)
        *read = 0;
    if (!out)
        return Fail("Error param: p is NULL");
    if (!m_opened)
        return Fail("not Init or Init Failed");
    // A zero length or a range past the end returns false without a new error text, so
    // GetLastErrorText may still hold an older one.
    if (length == 0 || m_readPos + length > m_fileSize)
        return false;
    std::memcpy(out, static_cast<const char*>(m_map) + m_readPos, length);
    m_readPos += length;
    if (read)
        *read = length;
    return true;
}

void CWaveCacheFile::SetLayout()
{
    const bool full = m_fileSize >= kFullLayoutBytes;
    const uint64_t base = full ? kBaseOffset : 0;
    // Rounding down to a multiple of 8 keeps each region start aligned for doubles: 800 bytes / 7
    // = 114, rounded to 112, gives 14 samples per region.
    const uint64_t regionBytes = full ? kRegionBytes : (m_fileSize / kRegionCount) / 8 * 8;
    for (std::size_t k = 0; k < kRegionOrder.size(); ++k)
        m_regionOffset[static_cast<std::size_t>(kRegionOrder[k])] = base + k * regionBytes;
    m_regionCapacity = static_cast<uint32_t>(regionBytes / 8);
    m_regionCount.fill(0);
}

bool CWaveCacheFile::CreateWaveCache(const std::string& path, uint64_t size)
{
    // On an open cache path and size are ignored; the file and its mapping are used again.
    if (!m_opened) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (!OpenFile(path, true, size ? size : ConfiguredSize())) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored); // a file whose space could not be reserved
            wm::MessageBox(nullptr,
                           L"创建缓存文件失败，请检查磁盘是否已满！\r\n请尝试更换数据缓存目录再进行测试。",
                           L"操作提示", wm::MB_OK);
            return false;
        }
        // Stored only on success, as the destructor deletes whatever file is named here.
        m_path = path;
    }
    SetLayout();
    return true;
}

int CWaveCacheFile::RegionOf(const WaveShowItem& curve)
{
    if (curve.group != 1 && curve.group != -1)
        return -1;
    if ((curve.kind == kKindVoltageWave || curve.kind == kKindDcVoltageWave) && curve.phase >= 0 &&
        curve.phase <= 3)
        return curve.phase;
    // Currents start at 4 because region 3 belongs to the DC voltage, which arrives as phase 3 of
    // a voltage kind.
    if (curve.kind == kKindCurrentWave && curve.phase >= 0 && curve.phase <= 2)
        return 4 + curve.phase;
    return -1;
}

uint32_t CWaveCacheFile::SampleCount(int region) const
{
    return region >= 0 && region < kRegionCount ? m_regionCount[static_cast<std::size_t>(region)] : 0;
}

bool CWaveCacheFile::AppendSamples(const WaveShowItem* curve, const double* samples, uint32_t count,
                                   uint32_t* total)
{
    if (!curve || !samples || !m_opened)
        return false;
    const int region = RegionOf(*curve);
    if (region < 0)
        return false;
    const auto r = static_cast<std::size_t>(region);
    // The sum is 64-bit so that a large count cannot wrap past the check. With 13107000 samples
    // held of 13107200, 200 more fit exactly, while 201 are refused with none stored.
    if (uint64_t(m_regionCount[r]) + count > m_regionCapacity)
        return Fail(kRegionFullText);
    const uint64_t pos = m_regionOffset[r] + uint64_t(m_regionCount[r]) * 8;
    if (pos > m_fileSize)
        return Fail("超过文件大小");
    // Set on each append, since appends to different regions alternate and the write position is
    // shared.
    m_writePos = pos;
    uint32_t written = 0;
    if (!Write(samples, count * 8, &written) || written != count * 8)
        return false;
    // Counted only after the write has succeeded, so a failed append leaves nothing readable
    // behind.
    m_regionCount[r] += count;
    if (total)
        *total = m_regionCount[r];
    return true;
}

// The region is not checked here: callers must pass 0..6. The index is compared with the samples
// held, not with the capacity, so leftovers of an earlier recording are not returned.
bool CWaveCacheFile::ReadRegionSample(int region, uint32_t index, double* value)
{
    const auto r = static_cast<std::size_t>(region);
    if (index >= m_regionCount[r])
        return false;
    const uint64_t pos = m_regionOffset[r] + uint64_t(index) * 8;
    if (pos > m_fileSize)
        return Fail("超过文件大小");
    m_readPos = pos;
    uint32_t read = 0;
    return Read(value, 8, &read) && read == 8;
}

bool CWaveCacheFile::ReadSample(const WaveShowItem* curve, uint32_t index, double* value)
{
    if (!curve || !value || !m_opened)
        return false;
    const int region = RegionOf(*curve);
    return region >= 0 && ReadRegionSample(region, index, value);
}

// The result is marked valid only once the whole range has been read; on a failed read the
// extremes may cover just a part, so callers must look at valid first.
WaveStatistics CWaveCacheFile::GetStatistics(const WaveShowItem* curve, uint32_t first, uint32_t last)
{
    WaveStatistics stats;
    if (!curve || !m_opened)
        return stats;
    const int region = RegionOf(*curve);
    if (region < 0)
        return stats;
    const auto r = static_cast<std::size_t>(region);
    if (first >= m_regionCount[r] || last < first)
        return stats;
    // With 6 samples held, a request for 2..9 becomes 2..5 and n is 4. The subtraction cannot
    // wrap, as first below the count means that the count is at least 1.
    last = std::min(last, m_regionCount[r] - 1);
    const uint64_t pos = m_regionOffset[r] + uint64_t(first) * 8;
    if (pos > m_fileSize) {
        Fail("超过文件大小");
        return stats;
    }
    m_readPos = pos;
    const uint64_t n = uint64_t(last) - first + 1;
    double sum = 0;
    // Goes through the range in pieces to bound the buffer: 12000 samples are read as 5000, 5000
    // and 2000. Read advances the position itself, so it is set only once, before the loop.
    for (uint64_t done = 0; done < n;) {
        const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(kStatisticsChunk, n - done));
        if (m_readBuffer.size() < chunk)
            m_readBuffer.resize(chunk);
        uint32_t read = 0;
        if (!Read(m_readBuffer.data(), chunk * 8, &read) || read != chunk * 8)
            return stats;
        for (uint32_t i = 0; i < chunk; ++i) {
            const double v = m_readBuffer[i];
            stats.maximum = std::max(stats.maximum, v);
            stats.minimum = std::min(stats.minimum, v);
            sum += v;
        }
        done += chunk;
    }
    stats.valid = 1;
    stats.mean = sum / static_cast<double>(n);
    return stats;
}

bool CWaveCacheFile::ExportRawWave(const std::wstring& defaultName, IPercent* progress)
{
    std::optional<RawWaveTarget> target = AskRawWaveTarget(defaultName);
    if (!target)
        return false;
    // Passes neither lock nor cancel flag, so the caller must keep others off the cache until this
    // returns.
    const RawWaveWritten end = WriteRawWave(std::move(*target), progress);
    if (end == RawWaveWritten::WriteFailed)
        wm::MessageBox(nullptr, kWriteFailedText, L"提示", wm::MB_OK);
    return end == RawWaveWritten::Done;
}

std::optional<RawWaveTarget> CWaveCacheFile::AskRawWaveTarget(const std::wstring& defaultName)
{
    if (!m_opened) {
        wm::MessageBox(nullptr, L"请先进行测试后在导出原始电压波形！", L"提示", wm::MB_OK);
        return std::nullopt;
    }
    wm::FileQuestion question;
    question.kind = wm::FileQuestionKind::SaveFile;
    question.start = defaultName;
    question.filter = L"(*.csv)";
    question.confirmOverwrite = false; // asked below in the instrument tools' words
    question.name = L"ExportRawWave";
    const std::vector<std::wstring> chosen = wm::AskFiles(question);
    if (chosen.empty())
        return std::nullopt;
    std::string path = Utility::wstringToString(chosen.front());
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec) &&
        wm::MessageBox(nullptr, L"文件已存在是否替换？", L"提示", wm::MB_OKCANCEL) != wm::IDOK)
        return std::nullopt;
    // Created here so that a failure can be told on this thread; WriteRawWave shows no messages.
    auto writer = CsvLineWriter::Create(path);
    if (!writer) {
        wm::MessageBox(nullptr, L"创建文件失败", L"提示", wm::MB_OK);
        return std::nullopt;
    }
    return RawWaveTarget{std::move(path), std::move(*writer)};
}

RawWaveWritten CWaveCacheFile::WriteRawWave(RawWaveTarget target, IPercent* progress, std::mutex* lock,
                                            const std::atomic<bool>* cancel)
{
    // Rows read under the lock at a time: short enough that the wave pane's repaint hardly waits.
    constexpr uint32_t kBlockRows = 1000;
    // Region numbers in the order of the header line: I1 is region 4, and Udc, region 3, comes
    // last.
    static constexpr std::array<int, kRegionCount> kColumns = {0, 1, 2, 4, 5, 6, 3};
    std::unique_lock<std::mutex> held;
    if (lock)
        held = std::unique_lock<std::mutex>(*lock);
    // Taken once under the lock, so samples appended during the export are left out. If the counts
    // are reset meanwhile, the next block's read fails and the export ends as ReadFailed.
    const uint32_t count = m_regionCount[0];
    // A channel the recording does not hold (a raw-wave recording has no DC voltage) stays an empty
    // column; one that holds fewer samples than U1 ends the export at its last sample.
    std::array<bool, kRegionCount> present{};
    for (std::size_t c = 0; c < kColumns.size(); ++c)
        present[c] = m_regionCount[static_cast<std::size_t>(kColumns[c])] != 0;
    if (held)
        held.unlock();

    CsvLineWriter& writer = target.writer;
    if (!writer.WriteLine(L"U1,U2,U3,I1,I2,I3,Udc")) {
        writer.Close();
        return RawWaveWritten::WriteFailed;
    }
    // Row by row, seven values each: column c of row r is at r * 7 + c.
    std::vector<double> block(std::size_t(kBlockRows) * kColumns.size());
    // 2500 samples go out as blocks of 1000, 1000 and 500; with no U1 samples only the header is
    // written.
    for (uint32_t first = 0; first < count; first += kBlockRows) {
        const uint32_t rows = std::min(kBlockRows, count - first);
        uint32_t read = rows; // rows of the block whose every sample was read
        {
            if (lock)
                held = std::unique_lock<std::mutex>(*lock);
            // Looked at with the lock held, before the block touches the cache. The writer is
            // closed before its file is removed, and returning releases the lock.
            if (cancel && cancel->load()) {
                writer.Close();
                std::error_code ec;
                if (std::filesystem::is_regular_file(target.path, ec))
                    std::filesystem::remove(target.path, ec);
                return RawWaveWritten::Cancelled;
            }
            // The break leaves only the column loop; the changed read then ends the row loop
            // through its condition.
            for (uint32_t r = 0; r < rows && read == rows; ++r)
                for (std::size_t c = 0; c < kColumns.size(); ++c)
                    if (present[c] && !ReadRegionSample(kColumns[c], first + r,
                                                        &block[std::size_t(r) * kColumns.size() + c])) {
                        read = r;
                        break;
                    }
            if (held)
                held.unlock();
        }
        for (uint32_t r = 0; r < read; ++r) {
            std::string line;
            for (std::size_t c = 0; c < kColumns.size(); ++c) {
                if (c)
                    line += ',';
                // The comma is already in the line, so skipping the value leaves the column empty
                // and the later ones in place.
                if (!present[c])
                    continue;
                char value[64];
                std::snprintf(value, sizeof value, "%.5f", block[std::size_t(r) * kColumns.size() + c]);
                line += value;
            }
            if (!writer.WriteRawLine(line)) {
                writer.Close();
                return RawWaveWritten::WriteFailed;
            }
            // Row number within the whole export: with 2500 rows, row 100 reports 4 percent.
            const uint32_t i = first + r;
            if (i > 0 && i % 100 == 0 && progress)
                progress->SetPercent(static_cast<int>(uint64_t(i) * 100 / count));
        }
        // Checked after the complete rows of the block have been written, so these stay in the
        // file.
        if (read != rows) {
            writer.Close();
            return RawWaveWritten::ReadFailed;
        }
    }
    if (progress)
        progress->SetPercent(100);
    // A failing Close also counts as WriteFailed, so a progress of 100 alone does not mean that
    // the file is complete.
    return writer.Close() ? RawWaveWritten::Done : RawWaveWritten::WriteFailed;
}

} // namespace lvrt
