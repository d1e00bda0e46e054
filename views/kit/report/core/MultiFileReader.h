#pragma once

// Multi-file readers: one recording, split by the analyser over several record files (binary .qwd files
// or instrument CSV files), read as one sequence of frames numbered from 1. base_multi_file_reader checks
// a picked file list (paths, extensions, sizes), orders it by name and tests the model and the continuity
// of the files through its six operations; QW_multi_file_reader implements them over the record-file
// loaders and memory records of the record code.
//
// Lifetime: a reader is reference-counted. The import tool holds one reference to the reader of its last
// import and every view that took the reader holds one of its own, so a new import drops only the tool's
// reference and never a reader a view still reads (ReaderRef holds a reference).
//
// Threads: Open runs on the import tool's worker; afterwards the reader is used by one thread at a time
// (the user-interface thread, or a worker behind a modal dialog). It has no lock: its single current-frame
// slot means a frame handed out is valid only until the next GetFrame or NextFrame.

#include "app/record/FileLoad.h"
#include "app/record/Frame.h"
#include "base/RefCounter.h"
#include "base/records/QwInfoWrapper.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IAllocator;

namespace record {
class IQwMemRecord;
class IRecordParser;
} // namespace record

namespace tabulon {

// Result codes of QW_multi_file_reader::Open (1 to 6, 10 and 11 from CheckFileList).
enum ReaderResult : int {
    kReaderOk = 0,
    kReaderEmptyList = 1,
    kReaderEmptyPath = 2,
    kReaderOtherExtension = 3,
    kReaderMissingFile = 4,
    kReaderEmptyFile = 5,
    kReaderNotContinuous = 6,
    kReaderEmptyHeader = 7,
    kReaderHeaderMismatch = 8,
    kReaderCannotOpen = 9,
    kReaderNotMiniDevice = 10,
    kReaderNotMiniFile = 11,
    kReaderNoDeviceInfo = 12,
};

// Milliseconds since 1970 of a frame time read as local time (daylight-saving flag 0; day of week not
// used), plus its milliseconds.
ORVIX_EXPORT int64_t SystemTimeToMilliseconds(const QwFrameTime& time);

class ORVIX_EXPORT base_multi_file_reader : public Utility::RefCounter {
public:
    base_multi_file_reader() = default;
    ~base_multi_file_reader() override = default;
    base_multi_file_reader(const base_multi_file_reader&) = delete;
    base_multi_file_reader& operator=(const base_multi_file_reader&) = delete;

    virtual uint32_t GetFrameCount() = 0;
    // Milliseconds expected between the last frame of one file and the first of the next.
    virtual int64_t GetExpectedGap(const std::string& path) = 0;
    virtual int64_t GetFileStartTime(const std::string& path) = 0;
    virtual int64_t GetFileEndTime(const std::string& path) = 0;
    virtual bool IsMiniFile(const std::string& path) = 0;
    // True when the model check applies; *out: the analyser is a mini model.
    virtual bool GetDeviceMiniFlag(bool* out) = 0;

    // Checks the picked paths (UTF-8) and fills the file list in the order of their base names (shorter
    // names first, then byte-wise), so that rec9 comes before rec10; a base name picked twice keeps the
    // path seen last unless m_keepEveryPath. Then the model and continuity tests. Returns a ReaderResult.
    int CheckFileList(const std::vector<std::string>& input);

    const std::vector<std::string>& GetFileList() const { return m_files; }
    int64_t GetGapTolerance() const { return m_tolerance; }
    // Milliseconds by which the gap between consecutive files may differ from the expected one (30000
    // unless set before the check).
    void SetGapTolerance(int64_t ms) { m_tolerance = ms; }
    // False when the files together hold 2^31 bytes or more: then no file stays mapped between reads.
    bool KeepsFilesMapped() const { return m_keepMapped; }
    // After an Open that returned 9 (or 5): the file that does not read and why ("<path>: <reason>"), or ""
    // when no file could be named.
    const std::string& Failure() const { return m_failure; }

protected:
    std::vector<std::string> m_files;
    // Files of one name in different folders are all read (ordered by full path) instead of the one seen
    // last; the continuity test then judges them.
    bool m_keepEveryPath = false;
    int64_t m_tolerance = 30000;
    bool m_keepMapped = true;
    std::string m_failure;
};

class ORVIX_EXPORT QW_multi_file_reader final : public base_multi_file_reader {
public:
    QW_multi_file_reader();

    // Opens the picked files (UTF-8 paths) for the analyser whose information is given (copied). Called
    // once per reader. A result of 7, 8 or 9 keeps the frames of the files accepted before it.
    int Open(const std::vector<std::string>& files, const QwInfo* device);

    uint32_t GetFrameCount() override { return m_frameCount; }
    int64_t GetExpectedGap(const std::string& path) override;
    int64_t GetFileStartTime(const std::string& path) override;
    int64_t GetFileEndTime(const std::string& path) override;
    bool IsMiniFile(const std::string& path) override;
    bool GetDeviceMiniFlag(bool* out) override;

    // The frame of 0-based absolute index, numbered index + 1; null past the end or when it cannot be
    // read. In a set of 2^31 bytes or more the file is mapped for the read and its view dropped after it
    // (unless sequential reading holds that file), so every index below the count reads.
    QW_FRAME* GetFrame(uint32_t index);
    // The next frame in sequence; null past the end.
    QW_FRAME* NextFrame();
    bool HasMoreFrames() const { return m_cursor < m_frameCount; }
    void Rewind();
    // Sequential reading goes on at the 0-based absolute index: the next NextFrame reads it (past the
    // end: none).
    void SeekTo(uint32_t index);
    // The analyser's information the reader was opened for, or null before Open.
    const QwInfo* GetDeviceInfo() const { return m_device.record(); }
    // The device information of the first file's header, or null.
    const QwInfo* GetFileInfo() const { return m_fileInfo; }
    // The recording came from instrument CSV files.
    bool IsCsvRecording() const { return m_kind == 1; }

private:
    ~QW_multi_file_reader() override;
    std::shared_ptr<record::IFileLoad> GetLoader(const std::string& path);
    int64_t FrameTimeOf(const std::string& path, bool last);
    // "<path>: <reason>" of the first of files that does not read as a record file or holds no record,
    // else "".
    std::string FirstUnreadableFile(const std::vector<std::string>& files) const;
    QW_FRAME* ReadFrameAt(record::IFileLoad& loader, uint32_t index);

    std::map<std::string, std::shared_ptr<record::IFileLoad>> m_loaders;
    int m_kind = 0;
    CQwInfoWrapper m_device;
    std::unique_ptr<IAllocator> m_allocator;
    std::unique_ptr<record::IRecordParser> m_parser;
    std::unique_ptr<record::IQwMemRecord> m_memRecord;
    const QwInfo* m_fileInfo = nullptr;
    QW_FRAME* m_current = nullptr;
    uint32_t m_frameCount = 0;
    uint32_t m_cursor = 0;
    int32_t m_currentFile = -1;
    uint32_t m_indexInFile = 0;
    uint32_t m_framesThroughCurrent = 0;
    bool m_deviceMini = false;
};

// A counted reference to a reader (null allowed).
template <class Reader> class ReaderRef {
public:
    ReaderRef() = default;
    // Takes a reference of its own to reader.
    explicit ReaderRef(Reader* reader) : m_reader(reader)
    {
        if (m_reader)
            m_reader->AddRef();
    }
    ReaderRef(const ReaderRef& other) : ReaderRef(other.m_reader) {}
    ReaderRef& operator=(const ReaderRef& other)
    {
        ReaderRef copy(other);
        std::swap(m_reader, copy.m_reader);
        return *this;
    }
    ~ReaderRef()
    {
        if (m_reader)
            m_reader->Release();
    }
    Reader* get() const { return m_reader; }
    Reader* operator->() const { return m_reader; }
    Reader& operator*() const { return *m_reader; }
    explicit operator bool() const { return m_reader != nullptr; }
    void reset() { *this = ReaderRef(); }

private:
    Reader* m_reader = nullptr;
};

using QwReaderRef = ReaderRef<QW_multi_file_reader>;

} // namespace tabulon
