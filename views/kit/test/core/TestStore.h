#pragma once

// The test-data file of a compliance test and the folder that keeps a test's files: a fixed-size header,
// then whole frames of one size, each test's layout given as a format (block sizes, magic, suffix), so one
// reader refuses damaged files the same way for every test.
//
// Every test-data file of the suite shares these header fields (little-endian): 0 uint16 magic, 16 uint32
// frame count, 20 uint32 header size. The rest of the header is the test's own, and it alone says how long
// a frame is.
//
// Threads: a store and an index are plain values; use each from one thread at a time.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace testkit {

inline constexpr size_t kMagicAt = 0;
inline constexpr size_t kFrameCountAt = 16;
inline constexpr size_t kHeaderSizeAt = 20;

struct TestFileFormat {
    uint16_t magic = 0;
    uint32_t headerSize = 0;
    // The test-data files' suffix with its dot (".ihd_3_2").
    std::string suffix;
    // The size of one frame as the header (headerSize bytes) describes it: 0 for a header that describes no
    // frame (a file of it must claim none), nullopt for a header whose own fields are not this format's.
    std::function<std::optional<uint64_t>(std::span<const uint8_t> header)> frameSize;
};

// A file's first size bytes, fewer where the file is shorter; nothing where it cannot be opened or read.
std::optional<std::vector<uint8_t>> ReadFileHead(const std::string& path, size_t size);

enum class StoreStatus {
    ok,
    cannotOpen,
    badHeader, // shorter than the header, wrong magic or header size, or header fields the format refuses
    badFrames, // frames claimed by a header that describes none
};

struct TestData {
    std::vector<uint8_t> header;
    uint64_t frameSize = 0;
    // The frames the file holds whole, at most as many as the header claims: a file cut short (a write
    // that ended with the machine) keeps every frame before the cut.
    std::vector<std::vector<uint8_t>> frames;
};

class TestStore {
public:
    explicit TestStore(TestFileFormat format);

    const TestFileFormat& Format() const { return m_format; }

    // Header and frames.
    StoreStatus Read(const std::string& path, TestData& out) const;
    // The header alone, for the folder index: the frames are not read.
    StoreStatus ReadHeader(const std::string& path, TestData& out) const;
    // What Read and ReadHeader do after reading the file (the fuzz targets' way in).
    StoreStatus ReadBytes(std::span<const uint8_t> file, bool withFrames, TestData& out) const;

    // Writes header and frames, the header's magic, frame count and header size filled in. The file is
    // replaced whole: a failed write leaves what was there. 0, EINVAL for a header of another size or for a
    // frame of another size than the header describes (nothing is written), else the system's error number.
    int Write(const std::string& path, std::span<const uint8_t> header,
              const std::vector<std::span<const uint8_t>>& frames) const;

    // The header's magic, frame count and header size.
    void Stamp(std::span<uint8_t> header, uint32_t frames) const;

    // Whether the file is at least a header long with this format's magic and header size: a file the store
    // refuses as badHeader although it is recognised is refused for the test's own header fields.
    bool Recognises(std::span<const uint8_t> file) const;

private:
    TestFileFormat m_format;
};

// The tests stored in one folder: index (0.., in name order) to an entry that holds only the header.
class TestFolderIndex {
public:
    struct Entry {
        std::string path;
        std::string name;
        StoreStatus status = StoreStatus::cannotOpen;
        TestData data; // the header alone
    };
    enum class Removal { removed, noEntry, notDeleted };

    explicit TestFolderIndex(TestStore store) : m_store(std::move(store)) {}

    // Lists every file with the store's suffix directly in folder; an unreadable or damaged file still gets
    // an entry with its status, so the user sees it. Returns the count; 0 for a folder that cannot be read.
    int Rescan(const std::string& folder);
    int Count() const { return static_cast<int>(m_entries.size()); }
    const Entry* Find(int index) const;
    // A file added by hand (a test from elsewhere): its index, one above the highest so far.
    int Add(const std::string& path);
    // Deletes the entry's file, then the entry. A file the system refuses to delete keeps its entry, so the
    // list never hides a test still on the disk.
    Removal Remove(int index);
    const std::map<int, Entry>& Entries() const { return m_entries; }

private:
    Entry Load(const std::string& path) const;

    TestStore m_store;
    std::map<int, Entry> m_entries;
};

} // namespace testkit
