#pragma once

// What the harmonic tests' records (the 3-2 and the 3-12 test) do alike: their frames behind a lock, the
// path they were read from or written to, their settings file of one settings block, and their test-data
// files through the test store. A record gives its file's layout and reads and writes its own header
// fields; the store refuses damaged files and keeps the last whole frame.
//
// Threads: the capture thread appends frames while the windows read them; every access to the frame list
// goes through the record's lock, and readers take a copy of the list (frames themselves never change).

#include "views/kit/harmonic/core/HarmonicFrame.h"
#include "views/kit/test/core/TestStore.h"

#include "base/bytes/File.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace overtonia {

// Why Read refused a file.
enum class ReadStatus {
    ok,
    cannotOpen,
    badHeader, // too short for the header, wrong magic or header size
    badUnits,  // the test's own header fields refused (unit count, entry counts), or frames without a unit
};

// What a record's Write returns for a test without its evaluation (a unit not judged): nothing is
// written, as a file's verdict is that evaluation's.
inline constexpr int kWriteNotEvaluated = -2;

// How a header's frames are cut: the units each frame holds and the entry counts of its blocks.
struct FrameShape {
    uint32_t units = 0, a = 0, b = 0;
};

template <class S> class TestRecord {
public:
    virtual ~TestRecord() = default;

    void Clear()
    {
        std::scoped_lock lock(m_framesLock);
        m_frames.clear();
    }
    // A copy of the frame list, safe to keep while capture goes on.
    FrameList Frames() const
    {
        std::scoped_lock lock(m_framesLock);
        return m_frames;
    }
    size_t FrameCount() const
    {
        std::scoped_lock lock(m_framesLock);
        return m_frames.size();
    }
    // Appends a frame made elsewhere (the analyser, a file, a test); a null one is not appended.
    void AppendFrame(std::shared_ptr<const HarmonicFrame> frame)
    {
        if (!frame)
            return;
        std::scoped_lock lock(m_framesLock);
        m_frames.push_back(std::move(frame));
    }

    // Header and frames; the frames end at the last one the file holds whole.
    ReadStatus Read(const std::string& path)
    {
        Clear();
        SetPath(path);
        auto view = bytes::MappedView::Map(path);
        if (!view)
            return ReadStatus::cannotOpen;
        return ReadBytes(view->bytes(), true);
    }
    // The header alone (the stored tests' use).
    ReadStatus ReadHeader(const std::string& path)
    {
        Clear();
        SetPath(path);
        const auto head = testkit::ReadFileHead(path, Format().headerSize);
        if (!head)
            return ReadStatus::cannotOpen;
        return ReadBytes(*head, false);
    }
    // Reads from bytes in memory (what Read does after opening; the fuzz targets' way in).
    ReadStatus ReadBytes(std::span<const uint8_t> file, bool withFrames)
    {
        const testkit::TestStore store(Format());
        testkit::TestData data;
        switch (store.ReadBytes(file, withFrames, data)) {
        case testkit::StoreStatus::ok:
            break;
        case testkit::StoreStatus::cannotOpen:
            return ReadStatus::cannotOpen;
        case testkit::StoreStatus::badHeader:
            return store.Recognises(file) ? ReadStatus::badUnits : ReadStatus::badHeader;
        case testkit::StoreStatus::badFrames:
            return ReadStatus::badUnits;
        }
        const FrameShape shape = TakeHeader(data.header);
        if (!withFrames)
            return ReadStatus::ok;
        FrameList frames;
        frames.reserve(data.frames.size());
        for (auto& bytes : data.frames)
            frames.push_back(HarmonicFrame::FromBytes(std::move(bytes), shape.units, shape.a, shape.b));
        std::scoped_lock lock(m_framesLock);
        m_frames = std::move(frames);
        return ReadStatus::ok;
    }
    // An entry of the folder index: its path, and its header's fields where the store read the header.
    void ReadEntry(const testkit::TestFolderIndex::Entry& entry)
    {
        Clear();
        SetPath(entry.path);
        if (entry.status == testkit::StoreStatus::ok)
            ReadBytes(entry.data.header, false);
    }

    bool SaveConfigFile(const S& settings, const std::string& path)
    {
        m_settings = settings;
        const auto block = settings.Encode();
        return bytes::WriteFileAtomically(path, block);
    }
    bool LoadConfigFile(const std::string& path)
    {
        auto file = bytes::File::Open(path, bytes::File::Access::read);
        if (!file)
            return false;
        decltype(m_settings.Encode()) block{};
        // A settings file is exactly one block; a shorter one is not a settings file.
        if (!file->readAt(0, block))
            return false;
        m_settings = *S::Decode(block);
        return true;
    }

    const S& Settings() const { return m_settings; }
    std::string GetFileName() const { return m_fileName; }
    std::string GetFilePath() const { return m_path; }

protected:
    virtual testkit::TestFileFormat Format() const = 0;
    // Reads the record's fields from a header the store took (its shared fields and its layout's own
    // check passed); the shape of its frames.
    virtual FrameShape TakeHeader(std::span<const uint8_t> header) = 0;

    // Writes frames under header (the store stamps its magic, frame count and header size) and keeps
    // the path. 0 on success, -1 without frames, else the system's error number; the file is replaced
    // whole, so a failed write leaves what was there.
    int WriteFrames(const std::string& path, std::span<const uint8_t> header, const FrameList& frames)
    {
        if (frames.empty())
            return -1;
        SetPath(path);
        std::vector<std::span<const uint8_t>> bytes;
        bytes.reserve(frames.size());
        for (const auto& frame : frames)
            bytes.push_back(frame->bytes());
        return testkit::TestStore(Format()).Write(path, header, bytes);
    }
    void SetPath(const std::string& path)
    {
        m_path = path;
        const size_t slash = path.find_last_of("/\\");
        m_fileName = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    }

    S m_settings;

private:
    mutable std::mutex m_framesLock;
    FrameList m_frames;
    std::string m_fileName, m_path;
};

} // namespace overtonia
