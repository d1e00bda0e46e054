/*
 * Presents several record files as one continuous run of frames. Open sets up the memory record,
 * its parser and pool, has CheckFileList order the files and test their times, then compares the
 * headers and adds up the frame counts. GetFrame reads by overall index, while NextFrame, SeekTo
 * and Rewind share a cursor made of the overall position, the current file, the index in it and
 * the frames up to its end. Open loaders are cached by path. One frame is held at a time, so a
 * read by either route releases the frame returned before it.
 */
#include "views/kit/report/core/MultiFileReader.h"

#include "app/record/MemRecord.h"
#include "app/record/RecordParser.h"
#include "app/shell/services/RecallAllocator.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

namespace tabulon {

namespace {

// Above this many bytes in all record files no file stays mapped between reads, so that the address
// space the mappings take stays bounded.
constexpr uint64_t kKeepMappedLimit = uint64_t{1} << 31;
// Gap tolerance of analyser recordings.
constexpr int64_t kQwGapTolerance = 3000;

std::string ExtensionOf(const std::string& path)
{
    // Without a dot the result is empty, otherwise it is what follows the last one, with its case
    // kept: "a.b.qwd" gives "qwd".
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string BaseNameOf(const std::string& path)
{
    // A slash counts as separator only when the path holds no backslash.
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos)
        cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool IsMiniModel(const QwInfo* info)
{
    // Without information or a device name the answer is false.
    const auto name = info ? info->text(qwinfo::device_name) : std::nullopt;
    return name && (name->find("mini") != std::string::npos || name->find("Mini") != std::string::npos ||
                    name->find("MINI") != std::string::npos);
}

// The element count of a record file: what its loader found in the file, else its information's.
uint32_t FileChannels(const record::IFileLoad& loader, const QwInfo& info)
{
    const uint32_t declared = loader.GetChannelCount();
    return declared != 0 ? declared : info.get(qwinfo::channel);
}

// Maps a loader for the length of a scope; the unmap does nothing while files stay mapped.
class MapScope {
public:
    explicit MapScope(record::IFileLoad& loader) : m_loader(loader) { m_loader.MapFile(); }
    // Runs on early returns too, so the error exits of the callers need no unmap of their own.
    ~MapScope() { m_loader.UnmapFile(); }
    // A copy would unmap the same loader twice.
    MapScope(const MapScope&) = delete;
    MapScope& operator=(const MapScope&) = delete;

private:
    // Only a reference is kept, so the caller must hold its loader pointer for longer than this
    // scope.
    record::IFileLoad& m_loader;
};

} // namespace

int64_t SystemTimeToMilliseconds(const QwFrameTime& time)
{
    // The structure counts years from 1900 and months from 0, so January 2024 is entered as 124
    // and 0.
    std::tm tm{};
    tm.tm_year = time.year - 1900;
    tm.tm_mon = time.month - 1;
    tm.tm_mday = time.day;
    tm.tm_hour = time.hour;
    tm.tm_min = time.minute;
    tm.tm_sec = time.second;
    // Makes mktime read the fields as standard time throughout the year, so two clock readings one
    // second apart come out 1000 apart even around a daylight-saving change.
    tm.tm_isdst = 0;
    return static_cast<int64_t>(std::mktime(&tm)) * 1000 + time.milliseconds;
}

// Returns the first fault found. Faults of the list itself leave m_files as it was; from the model
// check on it already holds the sorted list, which Open relies on to look for the damaged file
// after a time fault.
int base_multi_file_reader::CheckFileList(const std::vector<std::string>& input)
{
    if (input.empty())
        return kReaderEmptyList;
    const std::string reference = ExtensionOf(input.front());
    uint64_t total = 0;
    // Base names by their length, then in byte order; each keeps the path seen last, or every path picked
    // under it in the order of the full paths.
    std::map<size_t, std::map<std::string, std::vector<std::string>>> byLength;
    for (const std::string& path : input) {
        if (path.empty())
            return kReaderEmptyPath;
        // The first path sets the extension and the comparison is case-sensitive; if it has none,
        // the others are not compared.
        if (!reference.empty() && (path.rfind('.') == std::string::npos || ExtensionOf(path) != reference))
            return kReaderOtherExtension;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return kReaderMissingFile;
        if (st.st_size == 0)
            return kReaderEmptyFile;
        total += static_cast<uint64_t>(st.st_size);
        // Sorting by length before bytes puts numbered names in numeric order without parsing
        // them: "r_2.qwd" has 7 characters and comes before "r_10.qwd" with 8, where plain byte
        // order would reverse them.
        const std::string base = BaseNameOf(path);
        auto& paths = byLength[base.size()][base];
        if (m_keepEveryPath)
            paths.push_back(path);
        else
            paths.assign(1, path);
    }
    // Has to be decided before the first GetLoader call, since a loader receives its unmap flag
    // once, when it is created.
    if (total >= kKeepMappedLimit)
        m_keepMapped = false;
    m_files.clear();
    for (const auto& [length, names] : byLength)
        for (auto [name, paths] : names) {
            // The structured binding is a copy, which is why it can be sorted although the map is
            // read as const.
            std::sort(paths.begin(), paths.end());
            m_files.insert(m_files.end(), paths.begin(), paths.end());
        }

    bool mini = false;
    const bool checkModel = GetDeviceMiniFlag(&mini);
    // The fault is named from the device's side: a mini device complains about a file that is not
    // mini, another device about a file that is.
    const int modelFault = mini ? kReaderNotMiniFile : kReaderNotMiniDevice;
    if (checkModel && IsMiniFile(m_files.front()) != mini)
        return modelFault;
    // The first file's frame spacing sets the expected gap for every join.
    const int64_t expected = GetExpectedGap(m_files.front());
    for (size_t k = 1; k < m_files.size(); ++k) {
        if (checkModel && IsMiniFile(m_files[k]) != mini)
            return modelFault;
        // With an expected gap of 1100 and a tolerance of 3000, gaps from 0 to 4100 ms pass. An
        // overlap is refused before the tolerance is applied, even one of a millisecond.
        const int64_t gap = GetFileStartTime(m_files[k]) - GetFileEndTime(m_files[k - 1]);
        if (gap < 0)
            return kReaderNotContinuous;
        const int64_t off = gap - expected;
        if ((off < 0 ? -off : off) > m_tolerance)
            return kReaderNotContinuous;
    }
    return kReaderOk;
}

QW_multi_file_reader::QW_multi_file_reader() = default;

QW_multi_file_reader::~QW_multi_file_reader()
{
    // The header and the last frame go back to the memory record before its pool is destroyed. The
    // memory record then goes before the allocator and the parser, whose raw pointers it was
    // given.
    if (m_memRecord) {
        if (m_fileInfo)
            m_memRecord->FreeHeader(m_fileInfo);
        if (m_current)
            m_memRecord->FreeFrame(m_current);
        m_memRecord->DestroyPool();
    }
    m_memRecord.reset();
    m_allocator.reset();
    m_parser.reset();
    for (auto& [path, loader] : m_loaders)
        loader->Close();
    m_loaders.clear();
}

int QW_multi_file_reader::Open(const std::vector<std::string>& files, const QwInfo* device)
{
    if (files.empty())
        return kReaderEmptyList;
    if (m_device.Assign(device) == 0)
        return kReaderNoDeviceInfo;
    m_deviceMini = IsMiniModel(m_device.record());
    const std::string& first = files.front();
    // The first path picked decides the kind for all files, by a case-sensitive ".qwd"; GetLoader
    // and the probes create their loaders from it.
    m_kind = first.size() >= 4 && first.compare(first.size() - 4, 4, ".qwd") == 0 ? 0 : 1;
    m_memRecord = record::CreateMemRecord(&m_device, first, m_kind);
    m_parser = record::CreateRecordInfoParser(m_kind, &m_device);
    if (!m_memRecord || !m_parser)
        return kReaderCannotOpen;
    m_memRecord->SetRecordParser(m_parser.get());
    m_allocator = std::make_unique<RecallAllocator>();
    m_memRecord->CreatePool(m_allocator.get());
    // Parser, pool and tolerance must be set before CheckFileList, which already reads frame times
    // through the memory record and compares gaps.
    m_tolerance = kQwGapTolerance;

    if (const int checked = CheckFileList(files); checked != kReaderOk) {
        // A damaged file's frame times do not read, so among good files it looks like a gap in time: it is
        // named as the file that does not read. An empty one is refused before it is read, and named too.
        if (checked == kReaderEmptyFile)
            m_failure = FirstUnreadableFile(files);
        if (checked == kReaderNotContinuous) {
            m_failure = FirstUnreadableFile(m_files);
            if (!m_failure.empty())
                return kReaderCannotOpen;
        }
        return checked;
    }

    const uint32_t deviceChannels = m_device.record()->get(qwinfo::channel);
    const auto firstLoader = GetLoader(m_files.front());
    if (!firstLoader || !firstLoader->IsOpen()) {
        m_failure = FirstUnreadableFile({m_files.front()});
        return kReaderCannotOpen;
    }
    {
        MapScope map(*firstLoader);
        // This header stays in m_fileInfo until the destructor frees it; those of the later files
        // are freed within the loop.
        if (!m_memRecord->ReadHeader(firstLoader.get(), &m_fileInfo))
            return kReaderCannotOpen;
        m_frameCount += firstLoader->GetRecordCount();
    }
    // The memory record lays the file's information out for the analyser's element count, so the count
    // the file itself declares is the one compared.
    if (m_fileInfo && FileChannels(*firstLoader, *m_fileInfo) != deviceChannels)
        return kReaderHeaderMismatch;

    for (size_t k = 1; k < m_files.size(); ++k) {
        const auto loader = GetLoader(m_files[k]);
        if (!loader || !loader->IsOpen()) {
            m_failure = FirstUnreadableFile({m_files[k]});
            return kReaderCannotOpen;
        }
        MapScope map(*loader);
        const QwInfo* header = nullptr;
        if (!m_memRecord->ReadHeader(loader.get(), &header))
            return kReaderCannotOpen;
        if (!header)
            return kReaderEmptyHeader;
        // Both values are copied out first, because the header must not be read once FreeHeader
        // has taken it back.
        const uint32_t channels = FileChannels(*loader, *header);
        const uint8_t mode = header->get(qwinfo::meas_mode);
        m_memRecord->FreeHeader(header);
        if (m_fileInfo && (channels != FileChannels(*firstLoader, *m_fileInfo) ||
                           mode != m_fileInfo->get(qwinfo::meas_mode)))
            return kReaderHeaderMismatch;
        m_frameCount += loader->GetRecordCount();
    }
    return kReaderOk;
}

std::shared_ptr<record::IFileLoad> QW_multi_file_reader::GetLoader(const std::string& path)
{
    // Only loaders that opened are cached, so a path that failed is tried again on the next call.
    if (const auto found = m_loaders.find(path); found != m_loaders.end())
        return found->second;
    std::shared_ptr<record::IFileLoad> loader = record::CreateFileLoad(m_kind);
    if (!loader)
        return nullptr;
    loader->SetUnmapFlag(m_keepMapped ? 0 : 1);
    loader->SetFileName(path);
    if (!loader->Open())
        return nullptr;
    m_loaders.emplace(path, loader);
    return loader;
}

int64_t QW_multi_file_reader::GetExpectedGap(const std::string& path)
{
    const auto loader = GetLoader(path);
    if (!loader || !m_memRecord)
        return 0;
    MapScope map(*loader);
    const uint32_t n = loader->GetRecordCount();
    // Without two frames there is no interval to measure, so only the fixed second remains.
    if (n < 2)
        return 1000;
    // At most ten intervals, those between the first eleven frames, are averaged; a file of two
    // frames uses its single one.
    const uint32_t last = std::min<uint32_t>(n - 1, 10);
    int64_t sum = 0;
    int64_t previous = 0;
    for (uint32_t k = 0; k <= last; ++k) {
        QwFrameTime time;
        const int64_t now =
            m_memRecord->ReadFrameTime(loader.get(), k, &time) ? SystemTimeToMilliseconds(time) : 0;
        if (k > 0)
            sum += now - previous;
        previous = now;
    }
    // Frames 500 ms apart give 5000 / 10 + 1000 = 1500.
    return sum / last + 1000;
}

std::string QW_multi_file_reader::FirstUnreadableFile(const std::vector<std::string>& files) const
{
    for (const std::string& path : files) {
        // A fresh loader is used instead of the cache, since GetLoader discards a loader that
        // fails to open and its reason with it.
        const std::unique_ptr<record::IFileLoad> probe = record::CreateFileLoad(m_kind);
        if (!probe)
            return {};
        probe->SetFileName(path);
        if (probe->Open() != 1) {
            const std::string why = probe->GetFailure();
            // A loader that gives no reason ends the search with an empty result, which Open takes
            // as no file to name.
            return why.empty() ? std::string() : path + ": " + why;
        }
        if (probe->GetRecordCount() == 0)
            return path + ": holds no record";
    }
    return {};
}

// 0 stands for a time that could not be read. Next to a real time it produces a huge or negative
// gap, which CheckFileList reports as not continuous.
int64_t QW_multi_file_reader::FrameTimeOf(const std::string& path, bool last)
{
    const auto loader = GetLoader(path);
    if (!loader || !m_memRecord)
        return 0;
    MapScope map(*loader);
    const uint32_t n = loader->GetRecordCount();
    QwFrameTime time;
    if (!m_memRecord->ReadFrameTime(loader.get(), last ? n - 1 : 0, &time))
        return 0;
    return SystemTimeToMilliseconds(time);
}

int64_t QW_multi_file_reader::GetFileStartTime(const std::string& path)
{
    return FrameTimeOf(path, false);
}

int64_t QW_multi_file_reader::GetFileEndTime(const std::string& path)
{
    return FrameTimeOf(path, true);
}

bool QW_multi_file_reader::IsMiniFile(const std::string& path)
{
    const auto loader = GetLoader(path);
    // An indexed file counts as a mini file; one that does not open counts as not mini.
    return loader && loader->IsIndexedFile() != 0;
}

bool QW_multi_file_reader::GetDeviceMiniFlag(bool* out)
{
    if (out)
        *out = m_deviceMini;
    // Returning true makes CheckFileList compare the model of each file with the device.
    return true;
}

QW_FRAME* QW_multi_file_reader::ReadFrameAt(record::IFileLoad& loader, uint32_t index)
{
    if (!loader.IsOpen() || !m_memRecord)
        return nullptr;
    // The previous frame is released before the read, so a caller's pointer is good only until the
    // next read, even if that one fails.
    if (m_current) {
        m_memRecord->FreeFrame(m_current);
        m_current = nullptr;
    }
    QW_FRAME* frame = nullptr;
    if (!m_memRecord->ReadFrame(&loader, index, &frame) || !frame)
        return nullptr;
    m_current = frame;
    // Replaced with the total over all files, so the frame describes the joined recording.
    frame->record_count = m_frameCount;
    return frame;
}

QW_FRAME* QW_multi_file_reader::GetFrame(uint32_t index)
{
    if (index >= m_frameCount)
        return nullptr;
    uint32_t base = 0;
    for (size_t k = 0; k < m_files.size(); ++k) {
        const auto loader = GetLoader(m_files[k]);
        if (!loader)
            return nullptr;
        const uint32_t count = loader->GetRecordCount();
        // The base never exceeds the index here, so the unsigned difference cannot wrap. With
        // files of 100 and 50 frames, index 120 fails 120 < 100, then reads frame 20 of the second
        // file and is numbered 121. The sequential cursor does not move.
        if (index - base < count) {
            // The file sequential reading holds stays mapped; any other one is mapped only for this read
            // when views are dropped on unmap.
            const bool held = static_cast<int32_t>(k) == m_currentFile;
            loader->MapFile();
            QW_FRAME* frame = ReadFrameAt(*loader, index - base);
            if (!held)
                loader->UnmapFile();
            if (frame)
                frame->frame_number = index + 1;
            return frame;
        }
        base += count;
    }
    return nullptr;
}

QW_FRAME* QW_multi_file_reader::NextFrame()
{
    if (m_cursor >= m_frameCount)
        return nullptr;
    std::shared_ptr<record::IFileLoad> loader;
    // With files of 100 and 50 frames, the cursor reaches 100 after the first file, equals the
    // frames through it, and the next call enters the second file, raising that sum to 150. After
    // Rewind the current file is -1, so the same branch enters file 0.
    if (m_currentFile >= 0 && m_cursor < m_framesThroughCurrent) {
        loader = GetLoader(m_files[static_cast<size_t>(m_currentFile)]);
    } else {
        if (m_currentFile >= 0)
            if (const auto held = GetLoader(m_files[static_cast<size_t>(m_currentFile)]))
                held->UnmapFile();
        ++m_currentFile;
        if (static_cast<size_t>(m_currentFile) >= m_files.size())
            return nullptr;
        loader = GetLoader(m_files[static_cast<size_t>(m_currentFile)]);
        if (loader) {
            loader->MapFile();
            m_framesThroughCurrent += loader->GetRecordCount();
        }
        m_indexInFile = 0;
    }
    if (!loader)
        return nullptr;
    // The cursor advances before the read, so a frame that cannot be read is passed over by the
    // next call; null does not only mean the end.
    ++m_cursor;
    const uint32_t index = m_indexInFile++;
    QW_FRAME* frame = ReadFrameAt(*loader, index);
    if (frame)
        frame->frame_number = m_cursor;
    return frame;
}

void QW_multi_file_reader::Rewind()
{
    // The file sequential reading held is let go (its view is dropped when views are not kept).
    if (m_currentFile >= 0 && static_cast<size_t>(m_currentFile) < m_files.size())
        if (const auto held = GetLoader(m_files[static_cast<size_t>(m_currentFile)]))
            held->UnmapFile();
    m_cursor = 0;
    m_currentFile = -1;
    m_indexInFile = 0;
    m_framesThroughCurrent = 0;
}

void QW_multi_file_reader::SeekTo(uint32_t index)
{
    // Lets go of the file held so far and resets the cursor, so an index past the end leaves
    // reading at the first frame.
    Rewind();
    if (index >= m_frameCount)
        return;
    uint32_t base = 0;
    for (size_t k = 0; k < m_files.size(); ++k) {
        const auto loader = GetLoader(m_files[k]);
        if (!loader)
            return;
        const uint32_t count = loader->GetRecordCount();
        if (index - base < count) {
            // As NextFrame does on entering a file: it stays mapped while sequential reading holds it.
            loader->MapFile();
            // Leaves the state NextFrame would have after reading `index` frames. For files of 100
            // and 50 frames and index 120: file 1, 150 frames through it, 20 within it, cursor
            // 120; the next frame is numbered 121.
            m_currentFile = static_cast<int32_t>(k);
            m_framesThroughCurrent = base + count;
            m_indexInFile = index - base;
            m_cursor = index;
            return;
        }
        base += count;
    }
}

} // namespace tabulon
