/*
 * Moves bytes at explicit 64-bit offsets through an owned descriptor, maps files read-only and
 * swaps new contents into place by rename. The read and write loops carry on until the whole range
 * is moved, and the replacement and whole-file helpers build on them. A replacement runs from a
 * temporary file through appends at a running offset to a single commit. Its done flag marks when
 * the temporary file is no longer the object's to remove.
 */
#include "base/bytes/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <utility>

namespace bytes {

std::optional<File> File::Open(const std::string& path, Access access)
{
    int flags = O_CLOEXEC;
    switch (access) {
    case Access::read:
        flags |= O_RDONLY;
        break;
    case Access::readWrite:
        flags |= O_RDWR;
        break;
    case Access::create:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    case Access::update:
        flags |= O_RDWR | O_CREAT;
        break;
    }
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0)
        return std::nullopt;
    return File(Fd(fd));
}

int64_t File::size() const
{
    struct stat st {};
    if (::fstat(m_fd.get(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

// pread may return fewer bytes than asked, so the loop goes on until out is full or a read gives
// 0. With 4 bytes left and 8 asked, the first pass reads 4, the second reads 0, and the result is
// 4.
int64_t File::readSomeAt(uint64_t offset, MutableBytes out) const
{
    uint64_t done = 0;
    while (done < out.size()) {
        // off_t is signed: a larger offset would turn negative in the cast below.
        if (offset + done > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
            errno = EOVERFLOW;
            return -1;
        }
        ssize_t n =
            ::pread(m_fd.get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool File::readAt(uint64_t offset, MutableBytes out) const
{
    int64_t n = readSomeAt(offset, out);
    if (n < 0)
        return false;
    if (static_cast<uint64_t>(n) != out.size()) {
        // errno 0 tells the caller that the file was merely short, since no system call failed.
        errno = 0;
        return false;
    }
    return true;
}

bool File::writeAt(uint64_t offset, Bytes in)
{
    uint64_t done = 0;
    while (done < in.size()) {
        if (offset + done > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
            errno = EOVERFLOW;
            return false;
        }
        ssize_t n =
            ::pwrite(m_fd.get(), in.data() + done, in.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno and would make the loop spin, so it counts as an I/O
        // error.
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<uint64_t>(n);
    }
    return true;
}

bool File::sync()
{
    return ::fsync(m_fd.get()) == 0;
}

// ---------------------------------------------------------------------------------------------------

std::optional<MappedView> MappedView::Map(const File& file)
{
    int64_t size = file.size();
    if (size < 0)
        return std::nullopt;
    // mmap refuses a length of 0, so an empty file gets a view with a null address, which the
    // destructor skips.
    if (size == 0)
        return MappedView();
    // Matters where size_t is 32 bits: the cast below would cut the size and map only part of the
    // file.
    if (static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max()) {
        errno = EFBIG;
        return std::nullopt;
    }
    void* data = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, file.fd(), 0);
    if (data == MAP_FAILED)
        return std::nullopt;
    return MappedView(data, static_cast<size_t>(size));
}

std::optional<MappedView> MappedView::Map(const std::string& path)
{
    auto file = File::Open(path, File::Access::read);
    if (!file)
        return std::nullopt;
    // The descriptor closes on return, but a mapping stays valid without it.
    return Map(*file);
}

MappedView::~MappedView()
{
    if (m_data)
        ::munmap(m_data, m_size);
}

MappedView::MappedView(MappedView&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

MappedView& MappedView::operator=(MappedView&& other) noexcept
{
    // Without this check, self-assignment would unmap the bytes and then keep their stale address.
    if (this != &other) {
        if (m_data)
            ::munmap(m_data, m_size);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

// ---------------------------------------------------------------------------------------------------

std::optional<ReplaceFile> ReplaceFile::Begin(const std::string& target)
{
    std::string temp = target + ".XXXXXX";
    // mkostemp writes the chosen name over the six X's in place, so temp holds the real path from
    // here on.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    File file{Fd(fd)};
    struct stat st {};
    // mkostemp creates the file with mode 0600, so the mode is set explicitly. fchmod ignores the
    // umask, so a new target gets exactly 0644.
    mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    if (::fchmod(file.fd(), mode) != 0) {
        // unlink may change errno, and the caller needs the one from fchmod.
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return std::nullopt;
    }
    return ReplaceFile(target, std::move(temp), std::move(file));
}

// Marks the source as done, so that its destructor does not unlink the temporary file that now
// belongs to this object. Begin relies on this when its result moves into the optional.
ReplaceFile::ReplaceFile(ReplaceFile&& other) noexcept
    : m_target(std::move(other.m_target)), m_temp(std::move(other.m_temp)), m_file(std::move(other.m_file)),
      m_written(other.m_written), m_done(std::exchange(other.m_done, true))
{
}

ReplaceFile::~ReplaceFile()
{
    if (!m_done)
        ::unlink(m_temp.c_str());
}

bool ReplaceFile::append(Bytes in)
{
    if (m_done || !m_file.writeAt(m_written, in))
        return false;
    // Advances only after a complete write; after a failed append the next one starts at the same
    // offset.
    m_written += in.size();
    return true;
}

bool ReplaceFile::commit()
{
    if (m_done)
        return false;
    // The order matters: the data is synced and the close checked before the rename, so a write
    // error found by either leaves the target untouched.
    bool ok = m_file.sync() && m_file.close() && ::rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (!ok) {
        int saved = errno;
        ::unlink(m_temp.c_str());
        errno = saved;
    }
    // Set on failure too, because the temporary file has been unlinked by then; later append and
    // commit calls return false.
    m_done = true;
    return ok;
}

// ---------------------------------------------------------------------------------------------------

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    auto file = File::Open(path, File::Access::read);
    if (!file)
        return std::nullopt;
    std::string out;
    uint64_t offset = 0;
    uint8_t chunk[0x10000];
    // Reads until a read gives 0 bytes instead of trusting size(). A file of 70000 bytes comes as
    // 65536, then 4464, then 0.
    for (;;) {
        int64_t n = file->readSomeAt(offset, chunk);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        out.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    return out;
}

bool WriteFileAtomically(const std::string& path, Bytes content)
{
    auto replace = ReplaceFile::Begin(path);
    // Stops at the first failure, so commit never follows a failed append; the destructor of
    // replace then removes the temporary file.
    return replace && replace->append(content) && replace->commit();
}

} // namespace bytes
