#pragma once

// The test's raw samples outside the process's heap: one file in the test-data folder, mapped whole, with
// seven regions of 8-byte samples (U1, U2, U3, I1, I2, I3, Udc), filled by the parse and read by the wave
// pane, the interval statistics and the raw-wave export.
//
// Size: [LVRT] CacheMiB of Config/App.ini (800 MiB when missing). A file of at least 710 MiB keeps the
// instrument tools' layout (10 MiB unused, then seven regions of 100 MiB); a smaller one (tests, small
// disks) splits the whole file into seven equal regions. An append that would pass the end of its region
// is refused (the flow then tells the user the recording is too long for the cache), so a region never
// runs into the next. Only the first three-phase group and the DC voltage have regions: a curve of another
// group is refused.
//
// Threads: no lock of its own; its owner serialises every operation (the test flow under the wave pane's
// lock). The raw-wave export may write on a worker: its questions are asked on the user-interface thread
// (AskRawWaveTarget), the lines written elsewhere (WriteRawWave), reading the samples under the owner's lock.

#include "views/kit/testview/CsvLineWriter.h"
#include "views/kit/testview/WaveCurve.h"

#include "base/bytes/File.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lvrt {

// Told the progress of a long operation in percent (0..100).
class IPercent {
public:
    virtual void SetPercent(int percent) = 0;

protected:
    ~IPercent() = default;
};

// A raw-wave export's file, chosen by the user and created, not yet written.
struct RawWaveTarget {
    std::string path;
    CsvLineWriter writer;
};

// How writing a raw-wave export ended.
enum class RawWaveWritten {
    Done,
    Cancelled,   // asked to stop; the partial file is deleted
    ReadFailed,  // a channel holds fewer samples than U1: the lines before it stay
    WriteFailed, // the file took no more bytes (the caller shows kWriteFailedText)
};

class CWaveCacheFile {
public:
    static constexpr int kRegionCount = 7;
    static constexpr uint64_t kMiB = 1024 * 1024;
    static constexpr uint64_t kDefaultCacheMiB = 800;
    // The refused append's text (our own; the flow shows its message about the recording).
    static constexpr const char* kRegionFullText = "超过缓存区域大小";

    CWaveCacheFile() = default;
    ~CWaveCacheFile();
    CWaveCacheFile(const CWaveCacheFile&) = delete;
    CWaveCacheFile& operator=(const CWaveCacheFile&) = delete;

    // [LVRT] CacheMiB of <config folder>/App.ini in bytes; 800 MiB when missing or 0.
    static uint64_t ConfiguredSize();

    // The mapped file. create: a new file of `size` bytes (space reserved on the disk now, so that a full
    // disk fails here rather than as a fault while the mapping is written); otherwise the existing file.
    // True at once when already open. Failures keep the text (GetLastErrorText) and leave the object closed.
    bool OpenFile(const std::string& path, bool create, uint64_t size);
    // Moves bytes at the write (read) position and advances it.
    bool Write(const void* data, uint32_t length, uint32_t* written);
    bool Read(void* out, uint32_t length, uint32_t* read);
    void SetWritePos(uint64_t pos) { m_writePos = pos; }
    void SetReadPos(uint64_t pos) { m_readPos = pos; }
    // Unmaps and closes; the region table and counts stay.
    void Close();
    bool IsOpen() const { return m_opened; }
    bool IsFull() const { return m_full; }
    uint64_t FileSize() const { return m_fileSize; }
    const std::string& GetLastErrorText() const { return m_lastError; }
    const std::string& Path() const { return m_path; }

    // Deletes a file of that name and creates the cache (size: ConfiguredSize() unless given); a failure
    // asks "创建缓存文件失败..." and returns false. On an open cache only the counts go back to 0.
    bool CreateWaveCache(const std::string& path, uint64_t size = 0);

    // The region of a curve: kinds 5 and 7 with phase 0..3 -> 0..3, kind 6 with phase 0..2 -> 4..6, the
    // DC voltage (group -1) and group 1 only; -1 otherwise.
    static int RegionOf(const WaveShowItem& curve);
    // Samples a region holds at most, and holds now.
    uint32_t RegionCapacity() const { return m_regionCapacity; }
    uint32_t SampleCount(int region) const;

    bool AppendSamples(const WaveShowItem* curve, const double* samples, uint32_t count, uint32_t* total);
    bool ReadSample(const WaveShowItem* curve, uint32_t index, double* value);
    // Maximum, minimum and mean of samples first..last (last beyond the count: up to the last sample).
    WaveStatistics GetStatistics(const WaveShowItem* curve, uint32_t first, uint32_t last);
    // Asks for a file name (defaultName first) and writes the header and one line per U1 sample, "%.5f"
    // each. Every failure is told to the user; true when the whole file was written. All on the calling
    // thread: AskRawWaveTarget and WriteRawWave are its two halves.
    bool ExportRawWave(const std::wstring& defaultName, IPercent* progress);
    // The export's questions, on the user-interface thread: the cache must hold a test, the file is asked
    // for (defaultName first), an existing file is replaced only when the user agrees, and it is created.
    // nullopt when one of them ends the export; the user has been told why.
    std::optional<RawWaveTarget> AskRawWaveTarget(const std::wstring& defaultName);
    // Writes the header and the lines into the target and closes it; on any thread, telling the user
    // nothing. `lock`, when given, is held while a block of rows is read and never while the file is
    // written, so the owner's other users of the cache wait at most one block. `cancel`, when given, is
    // looked at before each block: true ends the write and deletes the partial file. Progress: after line
    // i (i > 0, a multiple of 100) i * 100 / count, at the end 100.
    RawWaveWritten WriteRawWave(RawWaveTarget target, IPercent* progress, std::mutex* lock = nullptr,
                                const std::atomic<bool>* cancel = nullptr);

private:
    bool Fail(std::string text);
    void SetLayout();
    bool ReadRegionSample(int region, uint32_t index, double* value);

    bytes::File m_file{bytes::Fd()};
    void* m_map = nullptr;
    uint64_t m_fileSize = 0;
    uint64_t m_writePos = 0;
    uint64_t m_readPos = 0;
    bool m_opened = false;
    bool m_full = false;
    std::string m_lastError;
    std::string m_path;

    std::array<uint64_t, kRegionCount> m_regionOffset{};
    std::array<uint32_t, kRegionCount> m_regionCount{};
    uint32_t m_regionCapacity = 0;
    std::vector<double> m_readBuffer;
};

} // namespace lvrt
