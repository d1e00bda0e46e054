#include "base/FileCompare.h"

#include "base/FileHelpers.h"
#include "base/Md5.h"
#include "base/TextConvert.h"
#include "base/bytes/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>

namespace {

constexpr uint32_t kRegionSize = 0x80000;    // each of the two work regions, and the small-file limit
constexpr uint32_t kChunk = 0x10000;         // reads and views of 64 KiB
constexpr uint64_t kMappedLimit = 0x6400000; // 100 MiB: above this, digests
constexpr uint32_t kCacheBudget = 0x500000;  // 5 MiB of cached contents per object

// The two work regions start on a page boundary: the kernel copies file pages into a page-aligned buffer
// markedly faster than into one that starts a few bytes past a boundary (what the allocator hands out for
// large blocks).
constexpr size_t kPageAlignment = 4096;

struct FreeRegion {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Region = std::unique_ptr<uint8_t[], FreeRegion>;

Region allocateRegion()
{
    return Region(static_cast<uint8_t*>(std::aligned_alloc(kPageAlignment, kRegionSize)));
}

struct CachedFile {
    uint32_t size;
    std::unique_ptr<uint8_t[]> contents;
};

// An open file for reading, read in positioned pieces.
class ReadFile {
public:
    explicit ReadFile(const std::string& path) : m_file(bytes::File::Open(path, bytes::File::Access::read))
    {
        if (m_file)
            ::posix_fadvise(m_file->fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    bool ok() const { return m_file.has_value(); }

    // Reads up to size bytes at offset; the count, 0 at the end, -1 on failure.
    ssize_t readAt(void* buffer, size_t size, uint64_t offset)
    {
        return m_file->readSomeAt(offset, {static_cast<uint8_t*>(buffer), size});
    }
    // Reads exactly size bytes at offset.
    bool readAll(void* buffer, size_t size, uint64_t offset)
    {
        return m_file->readAt(offset, {static_cast<uint8_t*>(buffer), size});
    }

private:
    std::optional<bytes::File> m_file;
};

} // namespace

struct FFCObject {
    Region stream; // first region: 64 KiB pieces of a file being streamed
    Region whole;  // second region: a whole small file
    std::unordered_map<std::string, CachedFile> cache;
    uint32_t budget = kCacheBudget;
    uint32_t use = 0;

    const uint8_t* cached(const std::string& path, uint32_t size)
    {
        auto it = cache.find(path);
        if (it != cache.end())
            return it->second.size == size ? it->second.contents.get() : nullptr;
        if (size >= budget - use)
            return nullptr;
        std::unique_ptr<uint8_t[]> contents(new (std::nothrow) uint8_t[size]);
        if (!contents)
            return nullptr;
        ReadFile file(path);
        if (!file.ok() || !file.readAll(contents.get(), size, 0))
            return nullptr;
        const uint8_t* p = contents.get();
        cache.emplace(path, CachedFile{size, std::move(contents)});
        use += size;
        return p;
    }

    // Streams the file in 64 KiB reads against known contents of the same size.
    bool streamEquals(const std::string& path, const uint8_t* known, uint32_t size)
    {
        ReadFile file(path);
        if (!file.ok())
            return false;
        uint64_t offset = 0;
        for (;;) {
            ssize_t n = file.readAt(stream.get(), kChunk, offset);
            if (n < 0)
                return false;
            if (n == 0)
                return offset == size; // a file that shrank meanwhile is not equal
            if (offset + static_cast<uint64_t>(n) > size ||
                std::memcmp(stream.get(), known + offset, static_cast<size_t>(n)) != 0)
                return false;
            offset += static_cast<uint64_t>(n);
        }
    }

    bool compareSmall(const std::string& a, const std::string& b, uint32_t size)
    {
        const uint8_t* ca = cached(a, size);
        const uint8_t* cb = cached(b, size);
        if (ca && cb)
            return std::memcmp(ca, cb, size) == 0;
        if (ca)
            return streamEquals(b, ca, size);
        if (cb)
            return streamEquals(a, cb, size);
        ReadFile first(a);
        if (!first.ok() || !first.readAll(whole.get(), size, 0))
            return false;
        return streamEquals(b, whole.get(), size);
    }

    // Medium files: 64 KiB at a time from each file (never a whole file in memory), the tail first.
    bool compareMedium(const std::string& a, const std::string& b, uint64_t size)
    {
        ReadFile fa(a), fb(b);
        if (!fa.ok() || !fb.ok())
            return false;
        uint8_t* pa = stream.get();
        uint8_t* pb = whole.get();
        uint64_t tail = size % kChunk;
        if (tail) {
            uint64_t at = size - tail;
            if (!fa.readAll(pa, tail, at) || !fb.readAll(pb, tail, at) || std::memcmp(pa, pb, tail) != 0)
                return false;
        }
        for (uint64_t at = 0; at + kChunk <= size; at += kChunk)
            if (!fa.readAll(pa, kChunk, at) || !fb.readAll(pb, kChunk, at) ||
                std::memcmp(pa, pb, kChunk) != 0)
                return false;
        return true;
    }

    static bool compareDigests(const std::string& a, const std::string& b)
    {
        Utility::Md5Digest da, db;
        return Utility::Md5OfFile(a, da) && Utility::Md5OfFile(b, db) && da == db;
    }
};

FFCObject* FH_CreateFFCObject()
{
    auto* object = new (std::nothrow) FFCObject;
    if (!object)
        return nullptr;
    object->stream = allocateRegion();
    object->whole = allocateRegion();
    if (!object->stream || !object->whole) {
        delete object;
        return nullptr;
    }
    return object;
}

void FH_FreeFFCObject(FFCObject* object)
{
    delete object;
}

void FH_ResetFFCCache(FFCObject* object)
{
    if (!object)
        return;
    object->cache.clear();
    object->use = 0;
}

int FH_FastFileCompare(FFCObject* object, const wchar_t* pathA, const wchar_t* pathB)
{
    if (!object)
        return 0;
    std::wstring fullA, fullB;
    if (!GetFileFullPathHelper(pathA, &fullA) || !GetFileFullPathHelper(pathB, &fullB))
        return 0;
    if (fullA == fullB)
        return 1; // the same file; nothing is read
    std::string a = wcpWideChar2MultiByte(fullA.c_str(), kCodePageUtf8);
    std::string b = wcpWideChar2MultiByte(fullB.c_str(), kCodePageUtf8);
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0 || S_ISDIR(sa.st_mode) ||
        S_ISDIR(sb.st_mode))
        return 0;
    uint64_t size = static_cast<uint64_t>(sa.st_size);
    if ((size >> 32) != 0 || (static_cast<uint64_t>(sb.st_size) >> 32) != 0 ||
        size != static_cast<uint64_t>(sb.st_size))
        return 0;
    if (size == 0)
        return 1;
    if (size <= kRegionSize)
        return object->compareSmall(a, b, static_cast<uint32_t>(size)) ? 1 : 0;
    if (size <= kMappedLimit)
        return object->compareMedium(a, b, size) ? 1 : 0;
    return FFCObject::compareDigests(a, b) ? 1 : 0;
}
