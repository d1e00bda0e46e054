#pragma once

// An open file with 64-bit positioned reads and writes, a read-only mapped view of its bytes, and the
// atomic replacement of a file by new contents. Every file the suite reads or writes by descriptor goes
// through these, so that each descriptor has one owner and each write is checked to the last byte.
//
// Errors: the factories return std::nullopt and leave errno as the failing call set it; positioned reads
// and writes return false (errno set) when the whole range could not be moved.

#include "base/bytes/Codec.h"
#include "base/bytes/Fd.h"

#include <cstdint>
#include <optional>
#include <string>

namespace bytes {

class MappedView;

class ORVIX_EXPORT File {
public:
    enum class Access {
        read,      // existing file, read only
        readWrite, // existing file, read and write
        create,    // created if missing, truncated, read and write
        update,    // created if missing, kept as it is, read and write
    };

    // Opens path (UTF-8) close-on-exec. New files get mode 0644 (less the umask).
    static std::optional<File> Open(const std::string& path, Access access);
    // Takes an open descriptor.
    explicit File(Fd fd) : m_fd(std::move(fd)) {}

    int fd() const { return m_fd.get(); }
    // The file's size in bytes, or -1 when it cannot be read.
    int64_t size() const;

    // Reads up to out.size() bytes at offset: the count (short only at the end of the file), or -1.
    int64_t readSomeAt(uint64_t offset, MutableBytes out) const;
    // Reads exactly out.size() bytes at offset; false at a short file (errno 0) or an error.
    bool readAt(uint64_t offset, MutableBytes out) const;
    // Writes all of in at offset.
    bool writeAt(uint64_t offset, Bytes in);
    // Flushes the file's data to the disk.
    bool sync();
    // Closes the file, reporting close's result.
    bool close() { return m_fd.close() == 0; }

private:
    Fd m_fd;
};

// A read-only view of a whole file mapped into memory; unmapped when it goes. A file that another writer
// shortens while it is mapped makes reads past its new end fault, so views serve files this process wrote
// or the user handed it to read, whose size was checked when mapped.
class ORVIX_EXPORT MappedView {
public:
    // Maps the file as it is now (size() bytes). An empty file gives an empty view.
    static std::optional<MappedView> Map(const File& file);
    // Opens and maps path.
    static std::optional<MappedView> Map(const std::string& path);

    MappedView() = default;
    ~MappedView();
    MappedView(MappedView&& other) noexcept;
    MappedView& operator=(MappedView&& other) noexcept;
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    Bytes bytes() const { return {static_cast<const uint8_t*>(m_data), m_size}; }
    size_t size() const { return m_size; }

private:
    MappedView(void* data, size_t size) : m_data(data), m_size(size) {}
    void* m_data = nullptr;
    size_t m_size = 0;
};

// Replaces a file atomically: the new contents go into a temporary file beside the target (so that the
// rename stays on one file system), which takes the target's place on commit(). Readers see either the
// old file or the whole new one, never a part; a writer that fails or gives up leaves the target as it
// was and removes the temporary file.
class ORVIX_EXPORT ReplaceFile {
public:
    // Starts replacing target. The new file gets the target's permission bits, or 0644 for a new target.
    static std::optional<ReplaceFile> Begin(const std::string& target);

    ~ReplaceFile();
    ReplaceFile(ReplaceFile&& other) noexcept;
    ReplaceFile& operator=(ReplaceFile&&) = delete;
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    File& file() { return m_file; }
    // Appends to the new contents.
    bool append(Bytes in);
    // Syncs, closes and renames the new file over the target. False (target unchanged) on any failure.
    bool commit();

private:
    ReplaceFile(std::string target, std::string temp, File file)
        : m_target(std::move(target)), m_temp(std::move(temp)), m_file(std::move(file))
    {
    }
    std::string m_target;
    std::string m_temp;
    File m_file;
    uint64_t m_written = 0;
    bool m_done = false;
};

// Reads a whole file; nullopt when it cannot be opened or read.
ORVIX_EXPORT std::optional<std::string> ReadWholeFile(const std::string& path);
// Replaces path by content atomically (ReplaceFile).
ORVIX_EXPORT bool WriteFileAtomically(const std::string& path, Bytes content);

} // namespace bytes
