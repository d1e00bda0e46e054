/*
 * Turns a ZIP archive into a folder tree and a folder tree back into a ZIP archive, with the small
 * folder helpers both directions use. Unpacking walks the archive's directory once, and each entry
 * passes the name, flag, method and size checks before anything is made for it on disk. Packing
 * lists the folder first, writes the entries to a temporary file and puts that in the archive's
 * place as its last step. Descriptors and ZIP handles belong to scope guards, so the early returns
 * release them. Failures in both directions are told by a false result and one sentence in the
 * caller's optional string.
 */
#include "compat/package/FolderPacker.h"

#include "compat/package/SiblingFile.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace compat::package {

namespace {

// 262144 bytes, held on the heap by both directions; the value also has to fit the unsigned and
// int byte counts that minizip's calls work with.
constexpr std::size_t kBufferSize = 256 * 1024;
constexpr std::size_t kMaxNameBytes = 1024;

// Callers may pass a null `why` when only the result matters, so messages go through here rather
// than being assigned directly.
void SetWhy(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
}

struct UnzCloser {
    // Also closes an entry still open for reading, so a return from the middle of an entry leaks
    // nothing.
    void operator()(void* handle) const { unzClose(handle); }
};
using UnzHandle = std::unique_ptr<void, UnzCloser>;

struct ZipCloser {
    // A deleter cannot report a failed close. It serves early exits only; Pack takes the handle
    // back and calls zipClose itself where the result counts.
    void operator()(void* handle) const { zipClose(handle, nullptr); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

// Sole owner of a descriptor; a negative value means there is none. Copying is deleted because two
// owners would close the same number twice, perhaps after it had been given to another file.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Closes now and tells whether the close (the last chance for a write error to show) succeeded.
    bool Close()
    {
        int fd = m_fd;
        // Cleared before the close, so the destructor does not close the number again even when
        // this close reports an error.
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// write may take fewer bytes than asked: of 262144 bytes it may take 100000, and the loop goes on
// with the remaining 162144. A call interrupted by a signal is repeated; any other error ends the
// loop with part of the data written. A size of zero succeeds without a call.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Checks an entry name and splits it into its components. Directory entries end with '/'.
bool SplitEntryName(const std::string& name, std::vector<std::string>& parts, bool& isFolder,
                    std::string& why)
{
    // This check has to come first, since front() and back() need at least one character.
    if (name.empty()) {
        why = "an entry has an empty name";
        return false;
    }
    if (name.front() == '/') {
        why = "entry \"" + name + "\" has an absolute name";
        return false;
    }
    // Only '/' separates components here, so a name such as "a\..\b" would otherwise pass as one
    // harmless-looking component.
    if (name.find('\\') != std::string::npos) {
        why = "entry \"" + name + "\" holds a backslash";
        return false;
    }
    isFolder = name.back() == '/';
    // The one closing slash is dropped before splitting, or "word/" would yield an empty last
    // component and be refused. "word/media/a.png" gives three parts, "word/" gives one; "a//b",
    // "a/./b" and "a/../b" are refused.
    std::string body = isFolder ? name.substr(0, name.size() - 1) : name;
    parts.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t slash = body.find('/', start);
        std::string part = body.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") {
            why = "entry \"" + name + "\" leaves or repeats its folder";
            return false;
        }
        parts.push_back(std::move(part));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

// Makes the folders of `parts` (all of them, or all but the last) under the base, refusing to pass
// through anything but a real folder.
bool MakeFolders(const std::string& base, const std::vector<std::string>& parts, std::size_t count,
                 std::string& path)
{
    // On success `path` holds the deepest folder made; with a count of zero, as for a file at the
    // archive's root, it is the base itself.
    path = base;
    for (std::size_t i = 0; i < count; ++i) {
        path += '/';
        path += parts[i];
        // Entries share folders, so one that exists already is no error. What stands there may
        // still be a file or a link, which the lstat below finds out, as it does not follow links.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

} // namespace

// Stops at the first entry that breaks a rule. Entries unpacked before it stay in the folder, so
// after a false result the caller has to discard the folder's contents.
bool FolderPacker::Unpack(const std::string& archive, const std::string& folder, const UnpackLimits& limits,
                          std::string* why)
{
    if (archive.empty() || folder.empty()) {
        SetWhy(why, "no archive or no folder given");
        return false;
    }
    struct stat ast {};
    if (::stat(archive.c_str(), &ast) != 0 || !S_ISREG(ast.st_mode)) {
        SetWhy(why, "the archive " + archive + " does not exist");
        return false;
    }
    if (!FolderExists(folder) && !CreateFolderChain(folder)) {
        SetWhy(why, "the folder " + folder + " cannot be made");
        return false;
    }
    UnzHandle zip(unzOpen64(archive.c_str()));
    if (!zip) {
        SetWhy(why, archive + " is not a ZIP archive");
        return false;
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) {
        SetWhy(why, archive + ": the archive directory cannot be read");
        return false;
    }
    if (global.number_entry > limits.maxEntries) {
        SetWhy(why, archive + " holds too many entries");
        return false;
    }
    // Closing slashes go, since paths are built as base + '/' + part: "/tmp/x//" becomes "/tmp/x",
    // while "/" stays.
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();

    std::vector<char> buffer(kBufferSize);
    std::uint64_t total = 0;
    std::uint64_t seen = 0;
    int rc = unzGoToFirstFile(zip.get());
    while (rc == UNZ_OK) {
        // Counted again during the walk, so the limit does not rest on the number of entries the
        // archive states about itself.
        if (++seen > limits.maxEntries) {
            SetWhy(why, archive + " holds too many entries");
            return false;
        }
        unz_file_info64 info{};
        // One byte more than the longest name accepted, and zeroed, so a name of exactly 1024
        // bytes still ends in a NUL for strlen.
        char name[kMaxNameBytes + 1] = {};
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            SetWhy(why, archive + ": an entry record cannot be read");
            return false;
        }
        // The stated length is compared with the length up to the first NUL: "a.txt", a NUL and
        // "x" state 7 bytes but measure 5, and are refused. Without this the name checked could
        // differ from the name stored.
        if (info.size_filename > kMaxNameBytes || std::strlen(name) != info.size_filename) {
            SetWhy(why, archive + ": an entry name is too long or holds a NUL");
            return false;
        }
        std::string entry(name, info.size_filename);
        std::vector<std::string> parts;
        bool isFolder = false;
        std::string reason;
        if (!SplitEntryName(entry, parts, isFolder, reason)) {
            SetWhy(why, archive + ": " + reason);
            return false;
        }
        if (info.flag & 1u) {
            SetWhy(why, archive + ": entry \"" + entry + "\" is encrypted");
            return false;
        }
        // Stored (0) and deflated entries are the only ones accepted.
        if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
            SetWhy(why, archive + ": entry \"" + entry + "\" uses an unknown compression method");
            return false;
        }
        // A first refusal by the stated size, before any file is made. With a total limit of 8 MiB
        // and 6 MiB already unpacked, an entry stating 3 MiB is refused. The entry limit is tested
        // first, so a huge stated size does not reach the addition.
        if (info.uncompressed_size > limits.maxEntryBytes ||
            total + info.uncompressed_size > limits.maxTotalBytes) {
            SetWhy(why, archive + ": entry \"" + entry + "\" is too large");
            return false;
        }
        std::string path;
        if (isFolder) {
            if (!MakeFolders(base, parts, parts.size(), path)) {
                SetWhy(why, archive + ": folder entry \"" + entry + "\" cannot be made");
                return false;
            }
        } else {
            if (!MakeFolders(base, parts, parts.size() - 1, path)) {
                SetWhy(why, archive + ": the folder of entry \"" + entry + "\" cannot be made");
                return false;
            }
            path += '/';
            path += parts.back();
            // O_EXCL refuses a second entry of the same name; O_NOFOLLOW any link in the last place.
            Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (out.get() < 0) {
                SetWhy(why, archive + ": entry \"" + entry + "\" cannot be written (named twice?)");
                return false;
            }
            if (unzOpenCurrentFile(zip.get()) != UNZ_OK) {
                SetWhy(why, archive + ": entry \"" + entry + "\" cannot be opened");
                return false;
            }
            std::uint64_t written = 0;
            bool ok = true;
            while (true) {
                int n = unzReadCurrentFile(zip.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
                if (n < 0) {
                    ok = false;
                    reason = "is damaged";
                    break;
                }
                if (n == 0)
                    break;
                // Counted before the write, so the chunk that passes a limit does not reach the
                // disk.
                written += static_cast<std::uint64_t>(n);
                // The sizes in the directory may lie: count what really comes out.
                if (written > info.uncompressed_size || written > limits.maxEntryBytes ||
                    total + written > limits.maxTotalBytes) {
                    ok = false;
                    reason = "is larger than it says or too large";
                    break;
                }
                if (!WriteAll(out.get(), buffer.data(), static_cast<std::size_t>(n))) {
                    ok = false;
                    reason = "cannot be written to disk";
                    break;
                }
            }
            // Called after a failed read as well, to end the entry. minizip compares the CRC here
            // once all the data has been read, which is why the loop above goes on until a read
            // returns 0.
            int closeRc = unzCloseCurrentFile(zip.get());
            if (ok && closeRc != UNZ_OK) {
                ok = false;
                reason = "fails its CRC check";
            }
            // Closed by hand because the destructor would drop the result, and a write error can
            // show up as late as this.
            if (ok && !out.Close()) {
                ok = false;
                reason = "cannot be written to disk";
            }
            if (!ok) {
                SetWhy(why, archive + ": entry \"" + entry + "\" " + reason);
                return false;
            }
            // Added only when the entry is complete; during the entry the loop tests total +
            // written instead.
            total += written;
        }
        rc = unzGoToNextFile(zip.get());
    }
    // Running out of entries is the one normal end; any other code means the walk broke off early.
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        SetWhy(why, archive + ": the archive directory is damaged");
        return false;
    }
    return true;
}

// Until ReplaceWithSibling runs, the writing goes to the temporary file, so an error in reading or
// compressing does not touch an archive that already has this name.
bool FolderPacker::Pack(const std::string& folder, const std::string& archive, std::string* why,
                        FolderEntries folders)
{
    if (folder.empty() || archive.empty()) {
        SetWhy(why, "no folder or no archive given");
        return false;
    }
    if (!FolderExists(folder)) {
        SetWhy(why, "the folder " + folder + " does not exist");
        return false;
    }
    fs::path target(archive);
    fs::path targetFolder = target.parent_path();
    if (!targetFolder.empty() && !FolderExists(targetFolder.string()) &&
        !CreateFolderChain(targetFolder.string())) {
        SetWhy(why, "the folder of " + archive + " cannot be made");
        return false;
    }

    std::string base = folder;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec))
            names.push_back(fs::relative(it->path(), base, ec).generic_string());
        else if (folders == FolderEntries::Store && !it->is_symlink(ec) && it->is_directory(ec))
            names.push_back(fs::relative(it->path(), base, ec).generic_string() + "/");
    }
    if (ec) {
        SetWhy(why, "the folder " + folder + " cannot be read");
        return false;
    }
    // The content types part goes first; by plain byte order a name starting with a capital letter
    // would precede its '['. The rest is sorted so that the order does not depend on how the file
    // system lists the folder, and "word/" comes before "word/document.xml".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        bool aTypes = a == "[Content_Types].xml";
        bool bTypes = b == "[Content_Types].xml";
        if (aTypes != bTypes)
            return aTypes;
        return a < b;
    });

    // Made after the names are collected, so the temporary file is not packed into itself when the
    // archive lies inside the folder.
    std::string temp = CreateSiblingFile(archive);
    if (temp.empty()) {
        SetWhy(why, archive + " cannot be created");
        return false;
    }
    bool ok = true;
    {
        ZipHandle zip(zipOpen64(temp.c_str(), APPEND_STATUS_CREATE));
        if (!zip) {
            ::unlink(temp.c_str());
            SetWhy(why, archive + " cannot be created");
            return false;
        }
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        zip_fileinfo info{};
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        // tm_year counts from 1900, so 124 becomes 2024. The month stays as it is, since both
        // structures count it from 0. All entries carry this one time.
        info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
        std::vector<char> buffer(kBufferSize);
        for (const std::string& name : names) {
            if (name.back() == '/') {
                // A folder entry: stored, no data, with the folder attribute that readers of other
                // systems look for.
                zip_fileinfo folderInfo = info;
                folderInfo.external_fa = 0x10;
                if (zipOpenNewFileInZip64(zip.get(), name.c_str(), &folderInfo, nullptr, 0, nullptr, 0,
                                          nullptr, 0, 0, 0) != ZIP_OK ||
                    zipCloseFileInZip(zip.get()) != ZIP_OK) {
                    ok = false;
                    SetWhy(why, archive + ": entry " + name + " cannot be added");
                    break;
                }
                continue;
            }
            std::string path = base + "/" + name;
            Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            struct stat st {};
            if (in.get() < 0 || ::fstat(in.get(), &st) != 0) {
                ok = false;
                SetWhy(why, path + " cannot be read");
                break;
            }
            // minizip has to know before the data comes whether the entry needs 64-bit size
            // fields; sizes from 4294967295 bytes up do not fit the 32-bit ones.
            int zip64 = st.st_size >= 0xFFFFFFFFll ? 1 : 0;
            if (zipOpenNewFileInZip64(zip.get(), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_DEFAULT_COMPRESSION, zip64) != ZIP_OK) {
                ok = false;
                SetWhy(why, archive + ": entry " + name + " cannot be added");
                break;
            }
            // An empty file ends at the first read and still gets its entry. A failure clears
            // `ok`, which ends the loop but not the function, so the entry and the archive are
            // still closed below.
            while (ok) {
                ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    ok = false;
                    SetWhy(why, path + " cannot be read");
                } else if (n == 0) {
                    break;
                } else if (zipWriteInFileInZip(zip.get(), buffer.data(), static_cast<unsigned>(n)) !=
                           ZIP_OK) {
                    ok = false;
                    SetWhy(why, archive + " cannot be written");
                }
            }
            // The close stands left of `ok` so that it runs after a failure too; `ok` then keeps
            // the first reason from being overwritten.
            if (zipCloseFileInZip(zip.get()) != ZIP_OK && ok) {
                ok = false;
                SetWhy(why, archive + " cannot be written");
            }
            if (!ok)
                break;
        }
        // Released first, or the deleter would close the handle a second time. zipClose writes the
        // archive's central directory, so a full disk may show only here.
        void* raw = zip.release();
        if (zipClose(raw, nullptr) != ZIP_OK && ok) {
            ok = false;
            SetWhy(why, archive + " cannot be written");
        }
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (!ReplaceWithSibling(temp, archive)) {
        SetWhy(why, archive + " cannot be replaced");
        return false;
    }
    return true;
}

// True when nothing is left at the path, including when there was nothing to begin with. The
// status is taken without following links, so a dangling link still counts as present.
bool DeleteFolderTree(const std::string& path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
    return !fs::exists(fs::symlink_status(path, ec));
}

bool CreateFolderChain(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories returns false for a folder that already exists, so the answer comes from
    // looking at the path afterwards.
    return FolderExists(path);
}

// Follows links, so a link to a folder counts as a folder here, unlike in MakeFolders.
bool FolderExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdtemp replaces the six X's in place and creates the folder for this user only, so the name
// cannot clash with an existing one. The caller owns the folder and removes it; an empty string
// means that none was made.
std::string MakeUniqueTempFolder(const std::string& stem)
{
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec)
        tmp = "/tmp";
    std::string pattern = (tmp / (stem + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

} // namespace compat::package
