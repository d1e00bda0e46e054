/*
 * Reads and writes test-data files through one format description, and keeps a numbered list of
 * those found in a folder. Both readers end in ReadBytes, which accepts a header only after the
 * shared fields match and the format's own frameSize function gives a length; Read hands it the
 * mapped file, ReadHeader just the first bytes. Write checks its input before it begins the
 * replacement file, then appends header and frames and commits. The folder index loads headers
 * alone and stores each status beside its path, so a file that fails to load is still listed.
 */
#include "views/kit/test/core/TestStore.h"

#include "base/bytes/Codec.h"
#include "base/bytes/File.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace testkit {
namespace {

template <class T> T Get(std::span<const uint8_t> in, size_t at)
{
    return bytes::readAt<T>(in, at).value_or(T{});
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::optional<std::vector<uint8_t>> ReadFileHead(const std::string& path, size_t size)
{
    auto file = bytes::File::Open(path, bytes::File::Access::read);
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> head(size);
    const int64_t got = file->readSomeAt(0, head);
    if (got < 0)
        return std::nullopt;
    // A file shorter than size gives fewer bytes, and the cut keeps the zero filling from passing
    // as file content.
    head.resize(static_cast<size_t>(got));
    return head;
}

TestStore::TestStore(TestFileFormat format) : m_format(std::move(format)) {}

StoreStatus TestStore::ReadBytes(std::span<const uint8_t> file, bool withFrames, TestData& out) const
{
    out = TestData{};
    if (!Recognises(file))
        return StoreStatus::badHeader;
    const auto header = file.first(m_format.headerSize);
    const std::optional<uint64_t> frameSize = m_format.frameSize(header);
    if (!frameSize)
        return StoreStatus::badHeader;
    out.header.assign(header.begin(), header.end());
    out.frameSize = *frameSize;
    if (!withFrames)
        return StoreStatus::ok;
    const uint64_t claimed = Get<uint32_t>(file, kFrameCountAt);
    // Settled before the division below, which needs a frame size above zero.
    if (*frameSize == 0)
        return claimed == 0 ? StoreStatus::ok : StoreStatus::badFrames;
    // The claim is capped by the whole frames present, which also bounds the reserve. With a
    // 3176-byte header, 4136-byte frames and a claim of 3, a file of 13516 bytes has 10340 left
    // after the header, so 2 frames are kept and the half frame is dropped.
    const uint64_t held = std::min<uint64_t>(claimed, (file.size() - m_format.headerSize) / *frameSize);
    out.frames.reserve(static_cast<size_t>(held));
    for (uint64_t f = 0; f < held; ++f) {
        const auto part = file.subspan(static_cast<size_t>(m_format.headerSize + f * *frameSize),
                                       static_cast<size_t>(*frameSize));
        out.frames.emplace_back(part.begin(), part.end());
    }
    return StoreStatus::ok;
}

StoreStatus TestStore::Read(const std::string& path, TestData& out) const
{
    out = TestData{};
    auto view = bytes::MappedView::Map(path);
    if (!view)
        return StoreStatus::cannotOpen;
    return ReadBytes(view->bytes(), true, out);
}

StoreStatus TestStore::ReadHeader(const std::string& path, TestData& out) const
{
    out = TestData{};
    const auto head = ReadFileHead(path, m_format.headerSize);
    if (!head)
        return StoreStatus::cannotOpen;
    // Without frames the claimed count is not checked, so a header that Read refuses as badFrames
    // comes back ok here.
    return ReadBytes(*head, false, out);
}

bool TestStore::Recognises(std::span<const uint8_t> file) const
{
    return file.size() >= m_format.headerSize && Get<uint16_t>(file, kMagicAt) == m_format.magic &&
           Get<uint32_t>(file, kHeaderSizeAt) == m_format.headerSize;
}

void TestStore::Stamp(std::span<uint8_t> header, uint32_t frames) const
{
    bytes::writeAt(header, kMagicAt, m_format.magic);
    bytes::writeAt(header, kFrameCountAt, frames);
    bytes::writeAt(header, kHeaderSizeAt, m_format.headerSize);
}

int TestStore::Write(const std::string& path, std::span<const uint8_t> header,
                     const std::vector<std::span<const uint8_t>>& frames) const
{
    if (header.size() != m_format.headerSize)
        return EINVAL;
    std::vector<uint8_t> head(header.begin(), header.end());
    // Stamped on a copy and before frameSize is asked, so the format judges the header exactly as
    // it will be written.
    Stamp(head, static_cast<uint32_t>(frames.size()));
    const std::optional<uint64_t> frameSize = m_format.frameSize(head);
    // A frame of another length would shift every frame behind it: the file would read back as other data.
    if (!frameSize || (*frameSize == 0 && !frames.empty()) ||
        std::any_of(frames.begin(), frames.end(), [&](const auto& f) { return f.size() != *frameSize; }))
        return EINVAL;
    auto file = bytes::ReplaceFile::Begin(path);
    if (!file)
        return errno != 0 ? errno : EIO;
    bool ok = file->append(head);
    for (size_t i = 0; ok && i < frames.size(); ++i)
        ok = file->append(frames[i]);
    // A failed append skips the commit. EIO stands in when errno is zero, so a failure cannot
    // return 0, which means success.
    if (!ok || !file->commit())
        return errno != 0 ? errno : EIO;
    return 0;
}

TestFolderIndex::Entry TestFolderIndex::Load(const std::string& path) const
{
    Entry entry;
    entry.path = path;
    entry.name = NameOf(path);
    entry.status = m_store.ReadHeader(path, entry.data);
    return entry;
}

int TestFolderIndex::Rescan(const std::string& folder)
{
    m_entries.clear();
    const std::string& suffix = m_store.Format().suffix;
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = item.path().filename().string();
        // The name must be longer than the suffix, so a file named just ".ihd_3_12" is left out.
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            !item.is_directory(error))
            paths.push_back(item.path().string());
    }
    // Directory iteration has no specified order; sorting makes the indices repeatable. The
    // comparison is by character, so "10" comes before "2".
    std::sort(paths.begin(), paths.end());
    int index = 0;
    for (const std::string& path : paths)
        m_entries.emplace(index++, Load(path));
    return index;
}

const TestFolderIndex::Entry* TestFolderIndex::Find(int index) const
{
    const auto it = m_entries.find(index);
    return it == m_entries.end() ? nullptr : &it->second;
}

int TestFolderIndex::Add(const std::string& path)
{
    // Gaps are not refilled: with 0 removed from 0 to 2, the next index is 3. Removing the highest
    // entry does free its number.
    const int index = m_entries.empty() ? 0 : m_entries.rbegin()->first + 1;
    m_entries.emplace(index, Load(path));
    return index;
}

TestFolderIndex::Removal TestFolderIndex::Remove(int index)
{
    const auto it = m_entries.find(index);
    if (it == m_entries.end())
        return Removal::noEntry;
    // A file already gone counts as deleted, so its entry can still be cleared.
    if (std::remove(it->second.path.c_str()) != 0 && errno != ENOENT)
        return Removal::notDeleted;
    // The other entries keep their indices, but a pointer Find gave for this one is no longer
    // valid.
    m_entries.erase(it);
    return Removal::removed;
}

} // namespace testkit
